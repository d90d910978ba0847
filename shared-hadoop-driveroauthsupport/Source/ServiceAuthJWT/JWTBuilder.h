#pragma once

#include <map>
#include <memory>
#include <string>

#include <openssl/x509.h>

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverOAuthSupport
{
    /// A JWS in compact form: the base64url header, claim set and signature, and the three
    /// joined with ".".
    struct SignedJWT
    {
        std::string m_header;
        std::string m_claimset;
        std::string m_signature;
        std::string m_token;
    };

    /// Builds and signs a JWT client assertion with an RSA key (RS256, RS384 or RS512,
    /// RSASSA-PKCS1-v1_5). The header and claim set are written as JSON with every name and
    /// value escaped; claims are JSON strings. Empty "exp", "nbf", "iat" and "jti" claims are
    /// filled in (now + 300 s, now, now, a random version-4 UUID). Only RSA keys sign. The
    /// token and the signature never reach a log.
    class JWTBuilder
    {
    public:
        /// Seconds an "exp" the builder fills lies ahead.
        static constexpr std::int64_t DEFAULT_LIFETIME_SECONDS = 300;

        JWTBuilder(Support::ILogger* in_log, std::string in_keyFile, std::string in_keyPassphrase);
        virtual ~JWTBuilder();

        JWTBuilder(const JWTBuilder&) = delete;
        JWTBuilder& operator=(const JWTBuilder&) = delete;

        /// "RS384" and "RS512" (any case) keep their name and digest; anything else becomes
        /// "RS256" with SHA-256 (with a warning unless it was "RS256").
        virtual void AssignSigningAlgorithm(const std::string& in_algorithm);

        /// base64url of {"alg":..,"typ":"JWT", then the map's members in key order}.
        virtual std::string BuildJWTHeader(const std::map<std::string, std::string>& in_headers);

        /// base64url of the claims in key order, empty time and "jti" claims filled in.
        virtual std::string BuildJWTClaimset(const std::map<std::string, std::string>& in_claims);

        /// base64url of the signature of header "." claim set; "OAuthSignJwtFail" when the
        /// key is not RSA or signing fails.
        virtual std::string SignEncodeSignature(const std::string& in_header, const std::string& in_claimset);

        /// The private key (the caller frees it); certificate and chain when the source has
        /// them.
        virtual void ObtainCertificatesKey(X509*& out_certificate, EVP_PKEY*& out_key, STACK_OF(X509)*& out_chain) = 0;

        std::unique_ptr<SignedJWT> BuildJWT(
            const std::map<std::string, std::string>& in_headers,
            const std::map<std::string, std::string>& in_claims);

        const std::string& GetSigningAlgorithm() const
        {
            return m_signingAlgorithm;
        }

        /// A random version-4 UUID in lower-case canonical text.
        static std::string NewRandomUuid();

    protected:
        const EVP_MD* m_digest;
        std::string m_signingAlgorithm;
        std::string m_keyFile;
        /// A secret.
        std::string m_keyPassphrase;
        Support::ILogger* m_log;
    };

    /// A JWTBuilder whose key is a PEM private key file, encrypted or not.
    class JWTBuilderFromPem : public JWTBuilder
    {
    public:
        JWTBuilderFromPem(Support::ILogger* in_log, std::string in_keyFile, std::string in_keyPassphrase);
        ~JWTBuilderFromPem() override;

        /// "OAuthKeyOpenFail" when the file cannot be opened, "OAuthPEMPrivateKeyParseFail"
        /// when it holds no key the pass phrase opens.
        void ObtainCertificatesKey(X509*& out_certificate, EVP_PKEY*& out_key, STACK_OF(X509)*& out_chain) override;
    };
}

/*
 * Turns a map of headers, a map of claims and a PEM private key into a signed compact JWT.
 * BuildJWT encodes the header, then the claim set, and the signature covers exactly those two
 * encoded strings, so neither may change afterwards. The signing step gets its key through the
 * virtual ObtainCertificatesKey, so a subclass chooses the key source while the base class frees
 * what it hands over. The digest and the algorithm name are a pair: the header announces the name
 * and the signature uses the digest, so they have to be set together and before BuildJWT.
 */
#include "shared-hadoop-driveroauthsupport/Source/ServiceAuthJWT/JWTBuilder.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const char* JWT_BUILDER_CLASS = "JWTBuilder";
        constexpr const char* JWT_BUILDER_FROM_PEM_CLASS = "JWTBuilderFromPem";

        std::string JwtBase64Url(const std::string& in_text)
        {
            return OAuthBase64UrlEncode(reinterpret_cast<const std::uint8_t*>(in_text.data()), in_text.size());
        }

        // Passes explicit lengths, so a text with an embedded zero byte is written whole, and
        // leaves quoting and escaping to the writer.
        void JwtWriteMember(rapidjson::Writer<rapidjson::StringBuffer>& io_writer, const std::string& in_name,
                            const std::string& in_value)
        {
            io_writer.Key(in_name.c_str(), static_cast<rapidjson::SizeType>(in_name.size()));
            io_writer.String(in_value.c_str(), static_cast<rapidjson::SizeType>(in_value.size()));
        }

        // Reads the newest entry of the thread's OpenSSL error queue without removing it. The
        // callers clear the queue afterwards, so a later failure does not report an old entry.
        std::string JwtOpenSslErrorText()
        {
            const unsigned long code = ERR_peek_last_error();
            char text[256] = {0};
            ERR_error_string_n(code, text, sizeof(text));
            return text;
        }

        /// The OpenSSL pass-phrase callback: copies the pass phrase (no terminating zero).
        int JwtPassphraseCallback(char* out_buffer, int in_size, int, void* in_passphrase)
        {
            if ((nullptr == in_passphrase) || (in_size <= 0))
            {
                return 0;
            }
            const std::string& passphrase = *static_cast<const std::string*>(in_passphrase);
            // OpenSSL learns the length from the return value, not from a terminator; the minimum
            // keeps the copy inside the buffer it supplied.
            const std::size_t count = std::min(static_cast<std::size_t>(in_size), passphrase.size());
            passphrase.copy(out_buffer, count);
            return static_cast<int>(count);
        }
    }

    // Starts with a matching RS256 and SHA-256 pair, so the builder can sign without a call to
    // AssignSigningAlgorithm. The digest pointer refers to a static OpenSSL object and is not
    // freed.
    JWTBuilder::JWTBuilder(Support::ILogger* in_log, std::string in_keyFile, std::string in_keyPassphrase) :
        m_digest(EVP_sha256()),
        m_signingAlgorithm("RS256"),
        m_keyFile(std::move(in_keyFile)),
        m_keyPassphrase(std::move(in_keyPassphrase)),
        m_log(in_log)
    {
    }

    JWTBuilder::~JWTBuilder()
    {
        // Wipes the pass phrase before the string gives its memory back; unlike a plain memset,
        // this call is not optimised away.
        OPENSSL_cleanse(m_keyPassphrase.data(), m_keyPassphrase.size());
    }

    void JWTBuilder::AssignSigningAlgorithm(const std::string& in_algorithm)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, JWT_BUILDER_CLASS);
        if (Support::EqualsNoCase(in_algorithm, "RS384"))
        {
            m_digest = EVP_sha384();
            m_signingAlgorithm = in_algorithm;
        }
        else if (Support::EqualsNoCase(in_algorithm, "RS512"))
        {
            m_digest = EVP_sha512();
            m_signingAlgorithm = in_algorithm;
        }
        else
        {
            // An empty name also lands here and is warned about, as "ES256" would be; "rs256"
            // passes silently and is stored in upper case.
            if (!Support::EqualsNoCase(in_algorithm, "RS256"))
            {
                KELVO_LOG_WARNING(m_log, OAUTH_NAMESPACE, JWT_BUILDER_CLASS,
                                  "The signing algorithm: %s is not supported, using the default RS256", in_algorithm.c_str());
            }
            m_digest = EVP_sha256();
            m_signingAlgorithm = "RS256";
        }
    }

    std::string JWTBuilder::BuildJWTHeader(const std::map<std::string, std::string>& in_headers)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        JwtWriteMember(writer, "alg", m_signingAlgorithm);
        JwtWriteMember(writer, "typ", "JWT");
        for (const auto& [name, value] : in_headers)
        {
            JwtWriteMember(writer, name, value);
        }
        writer.EndObject();
        const std::string json(buffer.GetString(), buffer.GetSize());
        const std::string encoded = JwtBase64Url(json);
        KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, JWT_BUILDER_CLASS, "JWT header: %s \nEncoded header: %s", json.c_str(),
                        encoded.c_str());
        return encoded;
    }

    // Formats 16 random bytes as 32 hexadecimal digits and 4 hyphens, 36 characters in all.
    std::string JWTBuilder::NewRandomUuid()
    {
        std::uint8_t bytes[16];
        // Only a result of 1 means the buffer was filled; after anything else its bytes must not
        // be used.
        if (1 != RAND_bytes(bytes, sizeof(bytes)))
        {
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthSignJwtFail");
        }
        // Forces the version nibble to 4 and the two variant bits to binary 10, leaving the other
        // bits random. For example 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
        bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
        bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
        static constexpr char HEX_DIGITS[] = "0123456789abcdef";
        std::string text;
        for (std::size_t i = 0; i < sizeof(bytes); ++i)
        {
            // Hyphens go before bytes 4, 6, 8 and 10, which gives digit groups of 8-4-4-4-12.
            if ((4 == i) || (6 == i) || (8 == i) || (10 == i))
            {
                text.push_back('-');
            }
            text.push_back(HEX_DIGITS[bytes[i] >> 4]);
            text.push_back(HEX_DIGITS[bytes[i] & 0x0F]);
        }
        return text;
    }

    std::string JWTBuilder::BuildJWTClaimset(const std::map<std::string, std::string>& in_claims)
    {
        // The clock is read once, so the filled times agree with each other: with now at 1000,
        // "iat" and "nbf" become "1000" and "exp" becomes "1300".
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        for (const auto& [name, value] : in_claims)
        {
            std::string filled = value;
            // Only a claim that is in the map with an empty value is filled. A claim missing from
            // the map is not added, and a value that is set is kept as given.
            if (filled.empty())
            {
                if ("exp" == name)
                {
                    filled = std::to_string(now + DEFAULT_LIFETIME_SECONDS);
                }
                else if (("nbf" == name) || ("iat" == name))
                {
                    filled = std::to_string(now);
                }
                else if ("jti" == name)
                {
                    filled = NewRandomUuid();
                }
                else
                {
                    // Any other empty claim is still written, as an empty string.
                    KELVO_LOG_WARNING(m_log, OAUTH_NAMESPACE, JWT_BUILDER_CLASS,
                                      "the value of %s is set to empty in the jwt, this may cause failure of authentication.",
                                      name.c_str());
                }
            }
            JwtWriteMember(writer, name, filled);
        }
        writer.EndObject();
        const std::string json(buffer.GetString(), buffer.GetSize());
        const std::string encoded = JwtBase64Url(json);
        KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, JWT_BUILDER_CLASS, "JWT claimset: %s \nEncoded claimset: %s", json.c_str(),
                        encoded.c_str());
        return encoded;
    }

    std::string JWTBuilder::SignEncodeSignature(const std::string& in_header, const std::string& in_claimset)
    {
        const std::string input = in_header + "." + in_claimset;
        // These start as null because both cleanup paths free all of them, however far the work
        // got, and the OpenSSL free functions accept null.
        X509* certificate = nullptr;
        EVP_PKEY* key = nullptr;
        STACK_OF(X509)* chain = nullptr;
        EVP_MD_CTX* context = nullptr;
        std::vector<std::uint8_t> signature;
        bool ok = false;
        try
        {
            // Fills the pointers by reference inside the try block, so objects handed over before
            // an exception are still freed.
            ObtainCertificatesKey(certificate, key, chain);
            // RS256, RS384 and RS512 are RSA signatures: a key of another kind would sign
            // something the algorithm named in the header does not describe.
            if ((nullptr != key) && (EVP_PKEY_RSA == EVP_PKEY_get_base_id(key)))
            {
                // This is the largest size a signature can have, 256 bytes for a 2048-bit key.
                // EVP_DigestSign takes it as the buffer's capacity and replaces it with the length
                // actually written.
                std::size_t length = static_cast<std::size_t>(EVP_PKEY_get_size(key));
                signature.resize(length);
                context = EVP_MD_CTX_new();
                // The chain stops at the first step that fails and leaves ok false. With no key
                // context options set, an RSA key signs with PKCS #1 v1.5 padding, which the RS
                // algorithms require.
                ok = (nullptr != context) && (1 == EVP_DigestSignInit(context, nullptr, m_digest, nullptr, key)) &&
                     (1 == EVP_DigestSign(context, signature.data(), &length,
                                          reinterpret_cast<const unsigned char*>(input.data()), input.size()));
                signature.resize(ok ? length : 0);
            }
            else
            {
                KELVO_LOG_ERROR(m_log, OAUTH_NAMESPACE, JWT_BUILDER_CLASS,
                                "The private key is not an RSA key; %s needs one.", m_signingAlgorithm.c_str());
            }
        }
        catch (...)
        {
            // The handles are raw, so the exception path has to release them itself before passing
            // the exception on.
            EVP_MD_CTX_free(context);
            sk_X509_pop_free(chain, X509_free);
            X509_free(certificate);
            EVP_PKEY_free(key);
            throw;
        }
        EVP_MD_CTX_free(context);
        sk_X509_pop_free(chain, X509_free);
        X509_free(certificate);
        EVP_PKEY_free(key);
        // Reached after the cleanup, so throwing leaks nothing. It covers a missing or non-RSA key
        // as well as a failed OpenSSL call.
        if (!ok)
        {
            KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, JWT_BUILDER_CLASS, "Raw error message: %s", JwtOpenSslErrorText().c_str());
            ERR_clear_error();
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthSignJwtFail");
        }
        return OAuthBase64UrlEncode(signature.data(), signature.size());
    }

    std::unique_ptr<SignedJWT> JWTBuilder::BuildJWT(
        const std::map<std::string, std::string>& in_headers,
        const std::map<std::string, std::string>& in_claims)
    {
        auto jwt = std::make_unique<SignedJWT>();
        jwt->m_header = BuildJWTHeader(in_headers);
        jwt->m_claimset = BuildJWTClaimset(in_claims);
        // Signs the stored strings instead of building them again: a second claim set could carry
        // another time or "jti", and the signature would no longer match the token.
        jwt->m_signature = SignEncodeSignature(jwt->m_header, jwt->m_claimset);
        jwt->m_token = jwt->m_header + "." + jwt->m_claimset + "." + jwt->m_signature;
        return jwt;
    }

    JWTBuilderFromPem::JWTBuilderFromPem(Support::ILogger* in_log, std::string in_keyFile, std::string in_keyPassphrase) :
        JWTBuilder(in_log, std::move(in_keyFile), std::move(in_keyPassphrase))
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, JWT_BUILDER_FROM_PEM_CLASS, "JWTBuilderFromPem");
    }

    JWTBuilderFromPem::~JWTBuilderFromPem()
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, JWT_BUILDER_FROM_PEM_CLASS, "~JWTBuilderFromPem");
    }

    // Sets only the key. The certificate and chain arguments stay as the caller passed them, which
    // is null in SignEncodeSignature.
    void JWTBuilderFromPem::ObtainCertificatesKey(X509*&, EVP_PKEY*& out_key, STACK_OF(X509)*&)
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, JWT_BUILDER_FROM_PEM_CLASS, "ObtainCertificatesKey");
        BIO* const file = BIO_new_file(m_keyFile.c_str(), "rb");
        if (nullptr == file)
        {
            KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, JWT_BUILDER_FROM_PEM_CLASS, "Raw error message: %s",
                            JwtOpenSslErrorText().c_str());
            ERR_clear_error();
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthKeyOpenFail", {m_keyFile});
        }
        // The callback is given even without a pass phrase, because OpenSSL's default callback
        // would prompt on the terminal. With a null argument ours returns a length of 0.
        out_key = PEM_read_bio_PrivateKey(file, nullptr, &JwtPassphraseCallback,
                                          m_keyPassphrase.empty() ? nullptr : &m_keyPassphrase);
        // Closed before the result is checked, so the file is released on success and failure
        // alike.
        BIO_free(file);
        // A wrong pass phrase and a file without a readable private key both end here; the caller
        // has no key to free.
        if (nullptr == out_key)
        {
            ERR_clear_error();
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthPEMPrivateKeyParseFail", {m_keyFile});
        }
    }
}

#pragma once

// A loopback identity provider for the OAuth tests: the token endpoint (client credentials
// with form or Basic secrets or a signed client assertion, rotating refresh tokens,
// authorization codes checked for S256, the exact redirect URI and single use), the
// authorization endpoint (a 302 carrying a code), the service's token exchange, the cloud
// instance-metadata endpoint over plain HTTP, the metadata document and its key set (empty,
// or the key that signs its tokens once EnableSignedTokens was called), a SAML sign-in page
// that posts a token to the driver's local listener, and an Oracle Cloud console that checks
// the public key (JWK) and nonce of the login address and mints a security token for it;
// services in other processes ask about the tokens they are shown at its introspection
// endpoint.
// It speaks HTTPS with a certificate of a run-time test CA, records every request, and
// answers from a script of raw replies first when a test queued any. Nothing here waits on
// time.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <jwt.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "shared-thriftextension/HttpTestSupport.h"
#include "shared-thriftextension/TlsTestSupport.h"

namespace KelvoTest
{
    /// base64url without padding of the bytes.
    inline std::string IdpBase64Url(const std::string& in_bytes)
    {
        static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::string text;
        std::size_t i = 0;
        for (; i + 2 < in_bytes.size(); i += 3)
        {
            const std::uint32_t n = (static_cast<std::uint8_t>(in_bytes[i]) << 16) |
                                    (static_cast<std::uint8_t>(in_bytes[i + 1]) << 8) | static_cast<std::uint8_t>(in_bytes[i + 2]);
            text += {ALPHABET[(n >> 18) & 63], ALPHABET[(n >> 12) & 63], ALPHABET[(n >> 6) & 63], ALPHABET[n & 63]};
        }
        if (i + 1 == in_bytes.size())
        {
            const std::uint32_t n = static_cast<std::uint8_t>(in_bytes[i]) << 16;
            text += {ALPHABET[(n >> 18) & 63], ALPHABET[(n >> 12) & 63]};
        }
        else if (i + 2 == in_bytes.size())
        {
            const std::uint32_t n = (static_cast<std::uint8_t>(in_bytes[i]) << 16) | (static_cast<std::uint8_t>(in_bytes[i + 1]) << 8);
            text += {ALPHABET[(n >> 18) & 63], ALPHABET[(n >> 12) & 63], ALPHABET[(n >> 6) & 63]};
        }
        return text;
    }

    /// A JWT-shaped token with the claims (string values) and an unusable signature: what a
    /// foreign identity provider's token looks like to a reader that does not verify it.
    inline std::string IdpUnsignedToken(const std::map<std::string, std::string>& in_claims)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        for (const auto& [name, value] : in_claims)
        {
            writer.Key(name.c_str());
            writer.String(value.c_str());
        }
        writer.EndObject();
        return IdpBase64Url("{\"alg\":\"RS256\",\"typ\":\"JWT\"}") + "." + IdpBase64Url(buffer.GetString()) + ".c2ln";
    }

    /// "%XX" and "+" decoded.
    inline std::string IdpUrlDecode(const std::string& in_text)
    {
        std::string out;
        for (std::size_t i = 0; i < in_text.size(); ++i)
        {
            if (('%' == in_text[i]) && (i + 2 < in_text.size()))
            {
                out.push_back(static_cast<char>(std::stoi(in_text.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            }
            else
            {
                out.push_back(('+' == in_text[i]) ? ' ' : in_text[i]);
            }
        }
        return out;
    }

    /// The name=value pairs of a query or form body, decoded unless asked not to; the first
    /// of a name wins.
    inline std::map<std::string, std::string> IdpParseForm(const std::string& in_text, bool in_decode = true)
    {
        std::map<std::string, std::string> fields;
        std::size_t start = 0;
        while (start < in_text.size())
        {
            std::size_t end = in_text.find('&', start);
            end = (std::string::npos == end) ? in_text.size() : end;
            const std::string pair = in_text.substr(start, end - start);
            const std::size_t equals = pair.find('=');
            const std::string rawValue = (std::string::npos == equals) ? std::string() : pair.substr(equals + 1);
            const std::string name = in_decode ? IdpUrlDecode(pair.substr(0, equals)) : pair.substr(0, equals);
            const std::string value = in_decode ? IdpUrlDecode(rawValue) : rawValue;
            fields.emplace(name, value);
            start = end + 1;
        }
        return fields;
    }

    /// A JSON object of string members and an optional integer "expires_in".
    inline std::string IdpJson(const std::map<std::string, std::string>& in_members, long long in_expiresIn = -1)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        for (const auto& [name, value] : in_members)
        {
            writer.Key(name.c_str());
            writer.String(value.c_str());
        }
        if (in_expiresIn >= 0)
        {
            writer.Key("expires_in");
            writer.Int64(in_expiresIn);
        }
        writer.EndObject();
        return buffer.GetString();
    }

    /// An HTTP response with a JSON body that closes the connection.
    inline std::string IdpJsonResponse(const std::string& in_body, const std::string& in_status = "200 OK",
                                       const std::string& in_headers = std::string())
    {
        return HttpLengthResponse(in_body, in_status, "Content-Type: application/json\r\nConnection: close\r\n" + in_headers);
    }

    /// The request in the bytes when they hold a complete one (head and Content-Length body).
    inline bool IdpParseRequest(const std::string& in_bytes, HttpRecordedRequest& out_request)
    {
        const std::size_t end = in_bytes.find("\r\n\r\n");
        if (std::string::npos == end)
        {
            return false;
        }
        HttpRecordedRequest request;
        HttpParseHead(in_bytes.substr(0, end), request);
        const std::size_t length = std::stoul("0" + request.Header("Content-Length"));
        if (in_bytes.size() < end + 4 + length)
        {
            return false;
        }
        request.m_body = in_bytes.substr(end + 4, length);
        out_request = request;
        return true;
    }

    /// Standard Base64 (with padding) of the bytes, and back (false for bad text).
    inline std::string IdpBase64(const std::string& in_bytes)
    {
        std::string text(4 * ((in_bytes.size() + 2) / 3) + 1, '\0');
        const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                           reinterpret_cast<const unsigned char*>(in_bytes.data()), static_cast<int>(in_bytes.size()));
        text.resize(static_cast<std::size_t>(length));
        return text;
    }

    inline bool IdpBase64Decode(const std::string& in_text, std::string& out_bytes)
    {
        if (in_text.empty() || (0 != in_text.size() % 4))
        {
            return false;
        }
        std::string bytes(in_text.size(), '\0');
        const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                           reinterpret_cast<const unsigned char*>(in_text.data()), static_cast<int>(in_text.size()));
        if (length < 0)
        {
            return false;
        }
        std::size_t size = static_cast<std::size_t>(length);
        for (std::size_t i = in_text.size(); (i > 0) && ('=' == in_text[i - 1]); --i)
        {
            --size;
        }
        bytes.resize(size);
        out_bytes = bytes;
        return true;
    }

    /// The RSA public key of a modulus and exponent (big-endian bytes); null when unusable.
    inline std::shared_ptr<EVP_PKEY> IdpRsaPublicKey(const std::string& in_modulus, const std::string& in_exponent)
    {
        BIGNUM* n = BN_bin2bn(reinterpret_cast<const unsigned char*>(in_modulus.data()), static_cast<int>(in_modulus.size()), nullptr);
        BIGNUM* e = BN_bin2bn(reinterpret_cast<const unsigned char*>(in_exponent.data()), static_cast<int>(in_exponent.size()), nullptr);
        OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, n);
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, e);
        OSSL_PARAM* parameters = OSSL_PARAM_BLD_to_param(builder);
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        EVP_PKEY* key = nullptr;
        if ((nullptr == context) || (1 != EVP_PKEY_fromdata_init(context)) ||
            (1 != EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, parameters)))
        {
            key = nullptr;
        }
        EVP_PKEY_CTX_free(context);
        OSSL_PARAM_free(parameters);
        OSSL_PARAM_BLD_free(builder);
        BN_free(n);
        BN_free(e);
        return std::shared_ptr<EVP_PKEY>(key, &EVP_PKEY_free);
    }

    /// The big-endian bytes of one RSA parameter of the key.
    inline std::string IdpRsaParameter(EVP_PKEY* in_key, const char* in_name)
    {
        BIGNUM* number = nullptr;
        EVP_PKEY_get_bn_param(in_key, in_name, &number);
        std::string bytes(static_cast<std::size_t>(BN_num_bytes(number)), '\0');
        BN_bn2bin(number, reinterpret_cast<unsigned char*>(bytes.data()));
        BN_free(number);
        return bytes;
    }

    /// The PEM text of a public key.
    inline std::string IdpPublicPem(EVP_PKEY* in_key)
    {
        BIO* const memory = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(memory, in_key);
        char* data = nullptr;
        const long size = BIO_get_mem_data(memory, &data);
        std::string pem(data, static_cast<std::size_t>(size));
        BIO_free(memory);
        return pem;
    }

    /// The claims of a JWT's payload, without checking its signature; empty when unreadable.
    inline rapidjson::Document IdpTokenClaims(const std::string& in_token)
    {
        rapidjson::Document claims;
        const std::size_t first = in_token.find('.');
        const std::size_t second = in_token.find('.', first + 1);
        if ((std::string::npos == first) || (std::string::npos == second))
        {
            return claims;
        }
        std::string payload = in_token.substr(first + 1, second - first - 1);
        std::replace(payload.begin(), payload.end(), '-', '+');
        std::replace(payload.begin(), payload.end(), '_', '/');
        while (0 != payload.size() % 4)
        {
            payload.push_back('=');
        }
        std::string json;
        if (IdpBase64Decode(payload, json))
        {
            claims.Parse(json.c_str());
        }
        return claims;
    }

    /// A fresh RSA key pair, written as PEM files into the folder.
    struct IdpRsaKey
    {
        std::shared_ptr<EVP_PKEY> m_key;
        std::string m_privateFile;
        std::string m_publicPem;

        static IdpRsaKey Make(const std::string& in_folder, const std::string& in_name)
        {
            IdpRsaKey result;
            result.m_key.reset(EVP_RSA_gen(2048), &EVP_PKEY_free);
            result.m_privateFile = in_folder + "/" + in_name + ".pem";
            std::FILE* const file = std::fopen(result.m_privateFile.c_str(), "w");
            PEM_write_PrivateKey(file, result.m_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            std::fclose(file);
            BIO* const memory = BIO_new(BIO_s_mem());
            PEM_write_bio_PUBKEY(memory, result.m_key.get());
            char* data = nullptr;
            const long size = BIO_get_mem_data(memory, &data);
            result.m_publicPem.assign(data, static_cast<std::size_t>(size));
            BIO_free(memory);
            return result;
        }
    };

    /// The identity provider's server certificate and protocol bounds (for the TLS failure
    /// tests).
    struct IdpServerOptions
    {
        std::string m_dnsName = "localhost";
        int m_notBeforeDays = -1;
        int m_notAfterDays = 365;
        int m_maxTlsVersion = 0;
    };

    /// The identity provider. Its HTTPS side listens on a free loopback port under the name
    /// "localhost"; the instance-metadata side on another port over plain HTTP.
    class LoopbackIdentityProvider
    {
    public:
        LoopbackIdentityProvider() : LoopbackIdentityProvider(IdpServerOptions())
        {
        }

        explicit LoopbackIdentityProvider(const IdpServerOptions& in_options) : m_ca("Kelvo IdP Test Root")
        {
            TestCertificateOptions certificate;
            certificate.m_commonName = in_options.m_dnsName;
            certificate.m_dnsNames = {in_options.m_dnsName};
            certificate.m_notBeforeDays = in_options.m_notBeforeDays;
            certificate.m_notAfterDays = in_options.m_notAfterDays;
            m_certificate = m_ca.IssueServer("idp", certificate);
            LoopbackTlsServer::Options tls;
            tls.m_chainFile = m_certificate.m_chainFile;
            tls.m_keyFile = m_certificate.m_keyFile;
            tls.m_maxVersion = in_options.m_maxTlsVersion;
            m_tls = std::make_unique<LoopbackTlsServer>(tls, [this](const std::string& in_received, bool& out_close) {
                HttpRecordedRequest request;
                if (!IdpParseRequest(in_received, request))
                {
                    return std::string();
                }
                out_close = true;
                return Handle(request);
            });
            m_http.SetHandler([this](const HttpRecordedRequest& in_request) {
                return LoopbackHttpServer::Reply{Handle(in_request), true};
            });
        }

        LoopbackIdentityProvider(const LoopbackIdentityProvider&) = delete;
        LoopbackIdentityProvider& operator=(const LoopbackIdentityProvider&) = delete;

        std::uint16_t Port() const
        {
            return m_tls->Port();
        }

        /// "localhost:PORT" of the HTTPS side.
        std::string HostPort() const
        {
            return "localhost:" + std::to_string(Port());
        }

        std::string Url(const std::string& in_path) const
        {
            return "https://" + HostPort() + in_path;
        }

        /// The plain-HTTP instance-metadata address.
        std::string MetadataUrl() const
        {
            return "http://localhost:" + std::to_string(m_http.Port()) + "/metadata/identity/oauth2/token";
        }

        /// The CA file that trusts the HTTPS side.
        const std::string& CaFile() const
        {
            return m_ca.Root().m_certFile;
        }

        TestCertificateAuthority& Authority()
        {
            return m_ca;
        }

        const std::string& Folder() const
        {
            return m_ca.Folder();
        }

        // Script --------------------------------------------------------------------------

        /// A raw reply for the next request, before any endpoint logic.
        void AddReply(std::string in_response)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_replies.push_back(std::move(in_response));
        }

        void AddClient(const std::string& in_id, const std::string& in_secret)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_secrets[in_id] = in_secret;
        }

        /// The client authenticates with assertions signed by the key.
        void AddAssertionClient(const std::string& in_id, const std::string& in_publicPem)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_publicKeys[in_id] = in_publicPem;
        }

        /// A refresh token the provider accepts (for a client).
        void AddRefreshToken(const std::string& in_token, const std::string& in_clientId)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_refreshTokens[in_token] = in_clientId;
        }

        /// What the authorization endpoint does for the browser: a new code for the client,
        /// the redirect URI and the S256 challenge.
        std::string IssueCode(const std::string& in_clientId, const std::string& in_redirectUri, const std::string& in_challenge)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const std::string code = "code-" + std::to_string(++m_counter);
            m_codes[code] = Grant{in_clientId, in_redirectUri, in_challenge, false};
            return code;
        }

        /// The S256 challenge of a verifier.
        static std::string S256(const std::string& in_verifier)
        {
            unsigned char digest[SHA256_DIGEST_LENGTH];
            SHA256(reinterpret_cast<const unsigned char*>(in_verifier.data()), in_verifier.size(), digest);
            return IdpBase64Url(std::string(reinterpret_cast<const char*>(digest), sizeof(digest)));
        }

        /// Lifetime of the tokens it issues; of instance-metadata tokens by resource.
        void SetExpiresIn(long long in_seconds)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_expiresIn = in_seconds;
        }

        void SetResourceExpiresIn(const std::string& in_resource, long long in_seconds)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_resourceExpiresIn[in_resource] = in_seconds;
        }

        /// The "iss" of the tokens it issues.
        void SetIssuer(const std::string& in_issuer)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_issuer = in_issuer;
        }

        /// Every request so far, in order.
        std::vector<HttpRecordedRequest> Requests() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_requests;
        }

        /// The decoded form of each request (query for GET, body for POST).
        std::vector<std::map<std::string, std::string>> Forms() const
        {
            std::vector<std::map<std::string, std::string>> forms;
            for (const HttpRecordedRequest& request : Requests())
            {
                const std::size_t query = request.m_requestLine.find('?');
                const std::size_t space = request.m_requestLine.rfind(' ');
                forms.push_back(IdpParseForm((0 == request.m_requestLine.rfind("GET ", 0)) && (std::string::npos != query)
                                                 ? request.m_requestLine.substr(query + 1, space - query - 1)
                                                 : request.m_body));
            }
            return forms;
        }

        /// Tokens it issued, in order.
        std::vector<std::string> IssuedTokens() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_issued;
        }

        // Signed and opaque tokens, revocation -------------------------------------------

        /// From now on the tokens it issues are RS256 JWTs with an "exp" claim, signed by a
        /// key of its own that "/jwks" (and Jwks) publish.
        void EnableSignedTokens()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signingKey.reset(EVP_RSA_gen(2048), &EVP_PKEY_free);
        }

        /// From now on the tokens it issues are opaque (not JWTs); a service checks them
        /// with IsLive.
        void SetOpaqueTokens(bool in_opaque)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_opaqueTokens = in_opaque;
        }

        /// The key set document ("keys" empty until EnableSignedTokens).
        std::string Jwks() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return JwksLocked();
        }

        /// The token was issued here and not revoked.
        bool IsLive(const std::string& in_token) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return IsLiveLocked(in_token);
        }

        bool IsRevoked(const std::string& in_token) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return 0 != m_revoked.count(in_token);
        }

        /// Every token issued so far stops being accepted.
        void RevokeAll()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_revoked.insert(m_issued.begin(), m_issued.end());
        }

        // SAML page and Oracle Cloud console ------------------------------------------------

        /// The SAML sign-in page; the service adds "?port=" and the listener's port.
        std::string SamlUrl() const
        {
            return Url("/saml");
        }

        /// The SAML tokens the page has handed out.
        bool IsSamlToken(const std::string& in_token) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return 0 != m_samlTokens.count(in_token);
        }

        /// The console's sign-in address (the driver appends its login query).
        std::string OciConsoleUrl() const
        {
            return Url("/oci/authorize");
        }

        /// The public key the console minted the security token for; null for a token it
        /// did not mint.
        std::shared_ptr<EVP_PKEY> OciKeyForToken(const std::string& in_token) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = m_ociKeys.find(in_token);
            return (m_ociKeys.end() == found) ? std::shared_ptr<EVP_PKEY>() : found->second;
        }

        /// The nonces of the console's sign-ins, in order.
        std::vector<std::string> OciNonces() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_ociNonces;
        }

    private:
        std::string Handle(const HttpRecordedRequest& in_request)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(in_request);
            if (!m_replies.empty())
            {
                std::string reply = m_replies.front();
                m_replies.pop_front();
                return reply;
            }
            const std::string& line = in_request.m_requestLine;
            const std::size_t space = line.find(' ');
            const std::string method = line.substr(0, space);
            const std::string target = line.substr(space + 1, line.rfind(' ') - space - 1);
            const std::size_t question = target.find('?');
            const std::string path = target.substr(0, question);
            const std::map<std::string, std::string> query =
                IdpParseForm((std::string::npos == question) ? std::string() : target.substr(question + 1));
            const std::map<std::string, std::string> form = IdpParseForm(in_request.m_body);
            if (("GET" == method) && ("/authorize" == path))
            {
                return Authorize(query);
            }
            if (("POST" == method) && ("/token" == path))
            {
                return Token(in_request, form);
            }
            if (("POST" == method) && ("/oidc/v1/token" == path))
            {
                return Exchange(form);
            }
            if (("GET" == method) && ("/metadata/identity/oauth2/token" == path))
            {
                return InstanceMetadata(in_request, query);
            }
            if (("GET" == method) && ("/.well-known/openid-configuration" == path))
            {
                return IdpJsonResponse(IdpJson({{"issuer", m_issuer},
                                                {"authorization_endpoint", Url("/authorize")},
                                                {"token_endpoint", Url("/token")},
                                                {"jwks_uri", Url("/jwks")}}));
            }
            if (("GET" == method) && ("/jwks" == path))
            {
                return IdpJsonResponse(JwksLocked());
            }
            if (("POST" == method) && ("/introspect" == path))
            {
                return Introspect(form);
            }
            if (("GET" == method) && ("/saml" == path))
            {
                return SamlPage(query);
            }
            if (("GET" == method) && ("/oci/authorize" == path))
            {
                return OciConsole((std::string::npos == question) ? std::string() : target.substr(question + 1));
            }
            return IdpJsonResponse(IdpJson({{"error", "not_found"}}), "404 Not Found");
        }

        /// What a service in another process asks about a token it was shown (RFC 7662):
        /// "active" for a live access token ("token_use" "access"), a SAML token the page
        /// handed out ("saml") or a security token the console minted ("oci", with the
        /// public key's "n" and "e" in base64url).
        std::string Introspect(const std::map<std::string, std::string>& in_form)
        {
            const auto found = in_form.find("token");
            const std::string token = (in_form.end() == found) ? std::string() : found->second;
            if (0 != m_samlTokens.count(token))
            {
                return IdpJsonResponse("{\"active\":true,\"token_use\":\"saml\"}");
            }
            const auto oci = m_ociKeys.find(token);
            if (m_ociKeys.end() != oci)
            {
                return IdpJsonResponse(
                    "{\"active\":true,\"token_use\":\"oci\",\"n\":\"" +
                    IdpBase64Url(IdpRsaParameter(oci->second.get(), OSSL_PKEY_PARAM_RSA_N)) + "\",\"e\":\"" +
                    IdpBase64Url(IdpRsaParameter(oci->second.get(), OSSL_PKEY_PARAM_RSA_E)) + "\"}");
            }
            return IdpJsonResponse(IsLiveLocked(token) ? "{\"active\":true,\"token_use\":\"access\"}" : "{\"active\":false}");
        }

        bool IsLiveLocked(const std::string& in_token) const
        {
            return (0 == m_revoked.count(in_token)) &&
                   (m_issued.end() != std::find(m_issued.begin(), m_issued.end(), in_token));
        }

        static std::string Error(const std::string& in_error, const std::string& in_status = "400 Bad Request")
        {
            return IdpJsonResponse(IdpJson({{"error", in_error}}), in_status);
        }

        std::string JwksLocked() const
        {
            if (!m_signingKey)
            {
                return "{\"keys\":[]}";
            }
            return "{\"keys\":[{\"kty\":\"RSA\",\"kid\":\"idp-1\",\"use\":\"sig\",\"alg\":\"RS256\",\"n\":\"" +
                   IdpBase64Url(IdpRsaParameter(m_signingKey.get(), OSSL_PKEY_PARAM_RSA_N)) + "\",\"e\":\"" +
                   IdpBase64Url(IdpRsaParameter(m_signingKey.get(), OSSL_PKEY_PARAM_RSA_E)) + "\"}]}";
        }

        /// A new token as the mode asks: opaque, signed or unsigned.
        std::string NewToken(const std::string& in_subject, long long in_expiresIn)
        {
            const std::string number = std::to_string(++m_counter);
            if (m_opaqueTokens)
            {
                return "opaque-" + number;
            }
            if (!m_signingKey)
            {
                return IdpUnsignedToken({{"iss", m_issuer}, {"sub", in_subject}, {"n", number}});
            }
            BIO* const memory = BIO_new(BIO_s_mem());
            PEM_write_bio_PrivateKey(memory, m_signingKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
            char* data = nullptr;
            const long size = BIO_get_mem_data(memory, &data);
            const std::string pem(data, static_cast<std::size_t>(size));
            BIO_free(memory);
            const long long now =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
            jwt_t* jwt = nullptr;
            jwt_new(&jwt);
            jwt_add_grant(jwt, "iss", m_issuer.c_str());
            jwt_add_grant(jwt, "sub", in_subject.c_str());
            jwt_add_grant(jwt, "n", number.c_str());
            jwt_add_grant_int(jwt, "exp", now + ((in_expiresIn >= 0) ? in_expiresIn : 3600));
            jwt_set_alg(jwt, JWT_ALG_RS256, reinterpret_cast<const unsigned char*>(pem.data()), static_cast<int>(pem.size()));
            char* const encoded = jwt_encode_str(jwt);
            const std::string token = (nullptr != encoded) ? std::string(encoded) : std::string();
            std::free(encoded);
            jwt_free(jwt);
            return token;
        }

        std::string SamlPage(const std::map<std::string, std::string>& in_query)
        {
            const auto port = in_query.find("port");
            if ((in_query.end() == port) || port->second.empty() ||
                (std::string::npos != port->second.find_first_not_of("0123456789")))
            {
                return Error("invalid_request");
            }
            const std::string token = "saml-" + std::to_string(++m_counter);
            m_samlTokens.insert(token);
            // What a SAML post binding does: the page posts the outcome to the listener.
            const std::string page = "<html><body onload=\"document.forms[0].submit()\">"
                                     "<form method=\"post\" action=\"http://localhost:" + port->second + "/\">"
                                     "<input type=\"hidden\" name=\"token\" value=\"" + token + "\">"
                                     "<input type=\"hidden\" name=\"status\" value=\"true\">"
                                     "<input type=\"hidden\" name=\"message\" value=\"signed in\">"
                                     "</form></body></html>";
            return HttpLengthResponse(page, "200 OK", "Content-Type: text/html\r\nConnection: close\r\n");
        }

        /// The console: the query as the driver sent it (the public key unencoded).
        std::string OciConsole(const std::string& in_query)
        {
            // The public key's Base64 text comes unencoded: "+" is not a blank here.
            const std::map<std::string, std::string> raw = IdpParseForm(in_query, false);
            const auto value = [&](const char* in_name) {
                const auto found = raw.find(in_name);
                return (raw.end() == found) ? std::string() : found->second;
            };
            const std::string redirect = IdpUrlDecode(value("redirect_uri"));
            std::string jwkText;
            if (("login" != value("action")) || ("iaas_console" != value("client_id")) ||
                ("token+id_token" != value("response_type")) || ("openid" != value("scope")) || value("nonce").empty() ||
                (0 != redirect.rfind("http://localhost:", 0)) || !IdpBase64Decode(value("public_key"), jwkText))
            {
                return Error("invalid_request");
            }
            rapidjson::Document jwk;
            jwk.Parse(jwkText.c_str());
            const auto member = [&](const char* in_name) {
                return (jwk.IsObject() && jwk.HasMember(in_name) && jwk[in_name].IsString()) ? std::string(jwk[in_name].GetString())
                                                                                              : std::string();
            };
            std::string modulus;
            std::string exponent;
            if (("RSA" != member("kty")) || ("Ignored" != member("kid")) || !IdpBase64Decode(member("n"), modulus) ||
                !IdpBase64Decode(member("e"), exponent) || (256 != modulus.size()))
            {
                return Error("invalid_key");
            }
            std::shared_ptr<EVP_PKEY> key = IdpRsaPublicKey(modulus, exponent);
            if (!key)
            {
                return Error("invalid_key");
            }
            const long long now =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
            const std::string number = std::to_string(++m_counter);
            // The security token carries its expiry; the identity token the flow's nonce.
            const std::string securityToken =
                IdpBase64Url("{\"alg\":\"RS256\"}") + "." +
                IdpBase64Url("{\"sub\":\"oci-user\",\"n\":\"" + number + "\",\"exp\":" + std::to_string(now + 3600) + "}") + ".c2ln";
            const std::string idToken = IdpUnsignedToken({{"nonce", value("nonce")}, {"sub", "oci-user"}});
            m_ociKeys[securityToken] = key;
            m_ociNonces.push_back(value("nonce"));
            return "HTTP/1.1 302 Found\r\nLocation: " + redirect + "/#security_token=" + securityToken + "&id_token=" + idToken +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }

        std::string Issue(const std::string& in_subject, bool in_withRefresh, long long in_expiresIn, const std::string& in_clientId)
        {
            const std::string token = NewToken(in_subject, in_expiresIn);
            m_issued.push_back(token);
            std::map<std::string, std::string> members{{"access_token", token}, {"token_type", "Bearer"}};
            if (in_withRefresh)
            {
                const std::string refresh = "refresh-" + std::to_string(++m_counter);
                m_refreshTokens[refresh] = in_clientId;
                members["refresh_token"] = refresh;
            }
            return IdpJsonResponse(IdpJson(members, in_expiresIn));
        }

        std::string Authorize(const std::map<std::string, std::string>& in_query)
        {
            const auto value = [&](const char* in_name) {
                const auto found = in_query.find(in_name);
                return (in_query.end() == found) ? std::string() : found->second;
            };
            if (("S256" != value("code_challenge_method")) || value("code_challenge").empty() || value("redirect_uri").empty())
            {
                return Error("invalid_request");
            }
            const std::string code = "code-" + std::to_string(++m_counter);
            m_codes[code] = Grant{value("client_id"), value("redirect_uri"), value("code_challenge"), false};
            return "HTTP/1.1 302 Found\r\nLocation: " + value("redirect_uri") + "?code=" + code + "&state=" + value("state") +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }

        /// The client the request authenticates (form secret, Basic or assertion); empty when
        /// none does.
        std::string AuthenticateClient(const HttpRecordedRequest& in_request, const std::map<std::string, std::string>& in_form)
        {
            const auto field = [&](const char* in_name) {
                const auto found = in_form.find(in_name);
                return (in_form.end() == found) ? std::string() : found->second;
            };
            const std::string authorization = in_request.Header("Authorization");
            if (0 == authorization.rfind("Basic ", 0))
            {
                std::string decoded(authorization.size(), '\0');
                const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                                   reinterpret_cast<const unsigned char*>(authorization.data() + 6),
                                                   static_cast<int>(authorization.size() - 6));
                decoded.resize((length > 0) ? static_cast<std::size_t>(length) : 0);
                while (!decoded.empty() && ('\0' == decoded.back()))
                {
                    decoded.pop_back();
                }
                const std::size_t colon = decoded.find(':');
                const std::string id = decoded.substr(0, colon);
                const auto secret = m_secrets.find(id);
                return ((std::string::npos != colon) && (m_secrets.end() != secret) && (secret->second == decoded.substr(colon + 1)))
                           ? id
                           : std::string();
            }
            if (!field("client_assertion").empty())
            {
                return VerifyAssertion(field("client_assertion"), field("client_assertion_type"));
            }
            const auto secret = m_secrets.find(field("client_id"));
            return ((m_secrets.end() != secret) && (secret->second == field("client_secret"))) ? field("client_id") : std::string();
        }

        /// The client of a valid assertion: signed by its key, iss = sub = client, aud the
        /// token endpoint, not expired, jti never seen before.
        std::string VerifyAssertion(const std::string& in_assertion, const std::string& in_type)
        {
            if ("urn:ietf:params:oauth:client-assertion-type:jwt-bearer" != in_type)
            {
                return std::string();
            }
            for (const auto& [client, pem] : m_publicKeys)
            {
                jwt_t* jwt = nullptr;
                if ((0 != jwt_decode(&jwt, in_assertion.c_str(), reinterpret_cast<const unsigned char*>(pem.data()),
                                     static_cast<int>(pem.size()))) ||
                    (nullptr == jwt))
                {
                    continue;
                }
                char* const grants = jwt_get_grants_json(jwt, nullptr);
                rapidjson::Document claims;
                claims.Parse(grants);
                std::free(grants);
                jwt_free(jwt);
                const auto text = [&](const char* in_name) {
                    return (claims.IsObject() && claims.HasMember(in_name) && claims[in_name].IsString())
                               ? std::string(claims[in_name].GetString())
                               : std::string();
                };
                const long long now =
                    std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
                const std::string exp = text("exp");
                const bool valid = (text("iss") == client) && (text("sub") == client) && (text("aud") == Url("/token")) &&
                                   !exp.empty() && (std::stoll(exp) > now) && !text("jti").empty() &&
                                   m_seenJtis.insert(text("jti")).second;
                return valid ? client : std::string();
            }
            return std::string();
        }

        std::string Token(const HttpRecordedRequest& in_request, const std::map<std::string, std::string>& in_form)
        {
            const auto field = [&](const char* in_name) {
                const auto found = in_form.find(in_name);
                return (in_form.end() == found) ? std::string() : found->second;
            };
            const std::string grant = field("grant_type");
            if ("client_credentials" == grant)
            {
                const std::string client = AuthenticateClient(in_request, in_form);
                return client.empty() ? Error("invalid_client", "401 Unauthorized") : Issue(client, false, m_expiresIn, client);
            }
            if ("refresh_token" == grant)
            {
                const auto found = m_refreshTokens.find(field("refresh_token"));
                if ((m_refreshTokens.end() == found) || (!found->second.empty() && (found->second != field("client_id"))))
                {
                    return Error("invalid_grant");
                }
                const std::string client = found->second;
                // Rotation: a refresh token works once.
                m_refreshTokens.erase(found);
                return Issue(client, true, m_expiresIn, client);
            }
            if ("authorization_code" == grant)
            {
                const auto found = m_codes.find(field("code"));
                if ((m_codes.end() == found) || found->second.m_used)
                {
                    return Error("invalid_grant");
                }
                found->second.m_used = true;
                const Grant& code = found->second;
                if ((code.m_redirectUri != field("redirect_uri")) || (code.m_clientId != field("client_id")) ||
                    (code.m_challenge != S256(field("code_verifier"))))
                {
                    return Error("invalid_grant");
                }
                return Issue(code.m_clientId, true, m_expiresIn, code.m_clientId);
            }
            if ("urn:ietf:params:oauth:grant-type:jwt-bearer" == grant)
            {
                // An OpenID Connect provider renewing a token it is shown: a new one and a
                // refresh token for later renewals.
                return field("assertion").empty() ? Error("invalid_grant") : Issue("bearer", true, m_expiresIn, std::string());
            }
            return Error("unsupported_grant_type");
        }

        std::string Exchange(const std::map<std::string, std::string>& in_form)
        {
            const auto assertion = in_form.find("assertion");
            const auto grant = in_form.find("grant_type");
            if ((in_form.end() == assertion) || assertion->second.empty() || (in_form.end() == grant) ||
                ("urn:ietf:params:oauth:grant-type:jwt-bearer" != grant->second))
            {
                return Error("invalid_grant");
            }
            const std::string issuer = m_issuer;
            m_issuer = "https://" + HostPort() + "/oidc";
            std::string reply = Issue("exchanged", false, m_expiresIn, std::string());
            m_issuer = issuer;
            return reply;
        }

        std::string InstanceMetadata(const HttpRecordedRequest& in_request, const std::map<std::string, std::string>& in_query)
        {
            if ("true" != in_request.Header("Metadata"))
            {
                return Error("invalid_request");
            }
            const auto resource = in_query.find("resource");
            if (in_query.end() == resource)
            {
                return Error("invalid_resource");
            }
            const auto lifetime = m_resourceExpiresIn.find(resource->second);
            return Issue(resource->second, false, (m_resourceExpiresIn.end() == lifetime) ? m_expiresIn : lifetime->second,
                         std::string());
        }

        struct Grant
        {
            std::string m_clientId;
            std::string m_redirectUri;
            std::string m_challenge;
            bool m_used;
        };

        TestCertificateAuthority m_ca;
        TestCertificate m_certificate;
        mutable std::mutex m_mutex;
        std::deque<std::string> m_replies;
        std::vector<HttpRecordedRequest> m_requests;
        std::map<std::string, std::string> m_secrets;
        std::map<std::string, std::string> m_publicKeys;
        std::map<std::string, std::string> m_refreshTokens;
        std::map<std::string, Grant> m_codes;
        std::map<std::string, long long> m_resourceExpiresIn;
        std::set<std::string> m_seenJtis;
        std::shared_ptr<EVP_PKEY> m_signingKey;
        bool m_opaqueTokens = false;
        std::set<std::string> m_revoked;
        std::set<std::string> m_samlTokens;
        std::map<std::string, std::shared_ptr<EVP_PKEY>> m_ociKeys;
        std::vector<std::string> m_ociNonces;
        std::vector<std::string> m_issued;
        std::string m_issuer = "https://idp.test/";
        long long m_expiresIn = 3600;
        long long m_counter = 0;
        // Last: the servers stop (and join their threads) before the state they use goes.
        LoopbackHttpServer m_http;
        std::unique_ptr<LoopbackTlsServer> m_tls;
    };
}

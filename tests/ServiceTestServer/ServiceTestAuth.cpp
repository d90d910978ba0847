/*
 * Builds the sign-in gates of the test server: callables that look at one HTTP request and return
 * either acceptance, with optional reply headers, or a complete HTTP reply. The three makers cover
 * bearer tokens, a SAML-style trade of a token for a cookie, and signed requests; a fourth
 * function picks one by mode and wires its callbacks to an identity provider reached over HTTP. A
 * gate first uses up a scripted refusal if one is queued, then checks the credentials, then counts
 * the outcome. Counters, queued refusals, live cookies and used tokens sit in one shared state
 * whose mutex is taken for short steps and released before the deciding helper, which locks it
 * again.
 */
#include "ServiceTestServer/ServiceTestAuth.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include <jwt.h>
#include <rapidjson/document.h>

#include "shared-hadoop-driveroauthsupport/IdentityProviderTestSupport.h"
#include "shared-thriftextension/CurlTestSupport.h"

namespace KelvoTest
{
    namespace
    {
        constexpr const char* SERVICE_AUTH_COOKIE = "hive.server2.auth";

        std::string ServiceAuthRefusal(int in_status)
        {
            // Statuses other than 401 and 403 get a generic reason phrase, so a scripted 503 goes
            // out as "503 Refused".
            const std::string reason = (401 == in_status) ? "Unauthorized" : ((403 == in_status) ? "Forbidden" : "Refused");
            return HttpLengthResponse("", std::to_string(in_status) + " " + reason);
        }

        /// A scripted refusal, when one is queued; counts it.
        bool ServiceAuthTakeRefusal(ServiceAuthState& io_state, ServiceHttpGateResult& out_result)
        {
            // Looking at the queue and popping it happen under one lock, so two simultaneous
            // requests cannot consume the same entry.
            std::lock_guard<std::mutex> lock(io_state.m_mutex);
            if (io_state.m_refusals.empty())
            {
                return false;
            }
            // The front is read before the pop destroys it. With 403 and 503 queued, the first
            // request gets 403, the second 503 and the third reaches the real check.
            out_result.m_reply = ServiceAuthRefusal(io_state.m_refusals.front());
            io_state.m_refusals.pop_front();
            ++io_state.m_refused;
            return true;
        }

        // Takes the state's mutex itself, and std::mutex is not recursive, so a caller must not
        // hold that lock here. in_headers is used on acceptance alone and must consist of whole
        // header lines ending in CRLF, as the SAML gate passes them.
        ServiceHttpGateResult ServiceAuthDecide(ServiceAuthState& io_state, bool in_accepted, std::string in_headers = std::string())
        {
            std::lock_guard<std::mutex> lock(io_state.m_mutex);
            ServiceHttpGateResult result;
            if (in_accepted)
            {
                ++io_state.m_accepted;
                result.m_headers = std::move(in_headers);
            }
            else
            {
                ++io_state.m_refused;
                result.m_reply = ServiceAuthRefusal(401);
            }
            return result;
        }

        std::string ServiceAuthBearer(const HttpRecordedRequest& in_request)
        {
            const std::string authorization = in_request.Header("Authorization");
            // rfind with position 0 can match at the very start and nowhere else, which makes it a
            // prefix test. "Bearer abc" gives "abc"; another scheme or an absent token gives an
            // empty string, which the gates treat as no token.
            return (0 == authorization.rfind("Bearer ", 0)) ? authorization.substr(7) : std::string();
        }

        /// base64url text to bytes.
        bool ServiceAuthBase64UrlDecode(std::string in_text, std::string& out_bytes)
        {
            std::replace(in_text.begin(), in_text.end(), '-', '+');
            std::replace(in_text.begin(), in_text.end(), '_', '/');
            // base64url text usually comes without padding, while the decoder is given the padded
            // form. A 256-byte modulus arrives as 342 characters, 342 % 4 is 2, so two '=' bring
            // it to 344.
            while (0 != in_text.size() % 4)
            {
                in_text.push_back('=');
            }
            return IdpBase64Decode(in_text, out_bytes);
        }

        /// The JWT verifies with a key of the set and has not expired.
        bool ServiceAuthVerifyJwt(const std::string& in_token, const std::string& in_jwks)
        {
            rapidjson::Document keys;
            keys.Parse(in_jwks.c_str());
            // A text that does not parse leaves the document null, so it fails the object test
            // here and the token is refused.
            if (!keys.IsObject() || !keys.HasMember("keys") || !keys["keys"].IsArray())
            {
                return false;
            }
            for (const auto& key : keys["keys"].GetArray())
            {
                std::string modulus;
                std::string exponent;
                if (!key.IsObject() || !key.HasMember("n") || !key.HasMember("e") || !key["n"].IsString() ||
                    !key["e"].IsString() || !ServiceAuthBase64UrlDecode(key["n"].GetString(), modulus) ||
                    !ServiceAuthBase64UrlDecode(key["e"].GetString(), exponent))
                {
                    // An entry without a usable modulus and exponent, such as an elliptic-curve
                    // key, is passed over so that it does not spoil the rest of the set.
                    continue;
                }
                const std::shared_ptr<EVP_PKEY> publicKey = IdpRsaPublicKey(modulus, exponent);
                if (!publicKey)
                {
                    continue;
                }
                const std::string pem = IdpPublicPem(publicKey.get());
                jwt_t* jwt = nullptr;
                // Decoding with a key also checks the signature, so a failure usually means that
                // another key signed the token. The keys are simply tried in turn; the token's key
                // id is not consulted.
                if ((0 != jwt_decode(&jwt, in_token.c_str(), reinterpret_cast<const unsigned char*>(pem.data()),
                                     static_cast<int>(pem.size()))) ||
                    (nullptr == jwt))
                {
                    continue;
                }
                // libjwt returns 0 for a missing integer claim, so a token without "exp" counts as
                // expired. Both values must be read before jwt_free.
                const long expiry = jwt_get_grant_int(jwt, "exp");
                const bool algorithmOk = (JWT_ALG_RS256 == jwt_get_alg(jwt));
                jwt_free(jwt);
                const long long now =
                    std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
                // The first key that verifies the signature settles the answer, and later keys are
                // not tried. The comparison is strict: a token expiring at second 1000 is already
                // refused at second 1000.
                return algorithmOk && (expiry > now);
            }
            return false;
        }

        /// The value of one name="value" entry of a Signature header.
        std::string ServiceAuthSignatureField(const std::string& in_header, const std::string& in_name)
        {
            // The opening quote is part of the prefix, so the value starts right after it. In
            // keyId="ST$abc" the prefix has 7 characters and the closing quote is at index 13,
            // which leaves 13 - 0 - 7 = 6 characters: ST$abc. A missing field or closing quote
            // gives an empty string.
            const std::string prefix = in_name + "=\"";
            const std::size_t start = in_header.find(prefix);
            if (std::string::npos == start)
            {
                return std::string();
            }
            const std::size_t end = in_header.find('"', start + prefix.size());
            return (std::string::npos == end) ? std::string() : in_header.substr(start + prefix.size(), end - start - prefix.size());
        }
    }

    ServiceHttpGate MakeServiceBearerGate(std::shared_ptr<ServiceAuthState> in_state,
                                          std::function<std::string()> in_jwks,
                                          std::function<bool(const std::string&)> in_isLiveOpaque,
                                          std::function<bool(const std::string&)> in_isRevoked)
    {
        // Captures by value, so the gate shares ownership of the state and keeps its own copies of
        // the callbacks after this function returns.
        return [=](const HttpRecordedRequest& in_request) {
            ServiceHttpGateResult scripted;
            if (ServiceAuthTakeRefusal(*in_state, scripted))
            {
                return scripted;
            }
            const std::string token = ServiceAuthBearer(in_request);
            bool accepted = false;
            // The empty test comes first, so the callbacks are never asked about an empty token.
            // Revocation is checked for both token forms, since a revoked JWT would still verify
            // by its signature.
            if (!token.empty() && !in_isRevoked(token))
            {
                // A compact JWT has three parts and therefore exactly two dots; other tokens are
                // treated as opaque. The key set is fetched anew for each JWT, so a change of keys
                // takes effect at the next request.
                accepted = (2 == std::count(token.begin(), token.end(), '.')) ? ServiceAuthVerifyJwt(token, in_jwks())
                                                                               : in_isLiveOpaque(token);
            }
            return ServiceAuthDecide(*in_state, accepted);
        };
    }

    // Tries a live cookie, then an unused token, then the redirect to sign in, and refuses with
    // 401 when none applies. A stale cookie or a used token does not end the check; it falls
    // through to the next step.
    ServiceHttpGate MakeServiceSamlGate(std::shared_ptr<ServiceAuthState> in_state,
                                        std::string in_samlUrl,
                                        std::function<bool(const std::string&)> in_isSamlToken)
    {
        return [=](const HttpRecordedRequest& in_request) {
            ServiceHttpGateResult scripted;
            if (ServiceAuthTakeRefusal(*in_state, scripted))
            {
                return scripted;
            }
            const std::string cookies = in_request.Header("Cookie");
            const std::string prefix = std::string(SERVICE_AUTH_COOKIE) + "=";
            const std::size_t at = cookies.find(prefix);
            if (std::string::npos != at)
            {
                const std::size_t end = cookies.find(';', at);
                // For "hive.server2.auth=cookie-1; x=2" the prefix has 18 characters and the
                // semicolon is at index 26, so 26 - 0 - 18 = 8 characters remain: cookie-1.
                // Without a semicolon the value runs to the end of the header.
                const std::string value = cookies.substr(at + prefix.size(), (std::string::npos == end) ? std::string::npos
                                                                                                      : end - at - prefix.size());
                bool live = false;
                {
                    // The inner block releases the mutex before ServiceAuthDecide takes it again;
                    // holding it across that call would deadlock.
                    std::lock_guard<std::mutex> lock(in_state->m_mutex);
                    live = 0 != in_state->m_liveCookies.count(value);
                }
                if (live)
                {
                    return ServiceAuthDecide(*in_state, true);
                }
            }
            const std::string token = ServiceAuthBearer(in_request);
            bool firstUse = false;
            // The token callback runs before the lock is taken, so a slow identity provider does
            // not hold up other requests on the state's mutex.
            if (!token.empty() && in_isSamlToken(token))
            {
                // The token is traded once for the cookie.
                std::lock_guard<std::mutex> lock(in_state->m_mutex);
                // insert tests and records in one step under the lock, so of two simultaneous
                // requests with the same token just one sees true and gets a cookie.
                firstUse = in_state->m_usedTokens.insert(token).second;
            }
            if (firstUse)
            {
                std::string cookie;
                long long maxAge = 0;
                {
                    std::lock_guard<std::mutex> lock(in_state->m_mutex);
                    // The counter is raised under the lock, which keeps cookie names distinct
                    // among concurrent sign-ins.
                    cookie = "cookie-" + std::to_string(++in_state->m_counter);
                    in_state->m_liveCookies.insert(cookie);
                    maxAge = in_state->m_cookieMaxAge;
                }
                // A maximum age of 3600 adds "; Max-Age=3600"; zero or less leaves the attribute
                // out, which makes it a session cookie. The age is sent to the client but not
                // stored with the live cookie.
                return ServiceAuthDecide(*in_state, true,
                                         "Set-Cookie: " + prefix + cookie +
                                             ((maxAge > 0) ? "; Max-Age=" + std::to_string(maxAge) : std::string()) +
                                             "; Path=/\r\n");
            }
            const std::string port = in_request.Header("X-Hive-Token-Response-Port");
            if (!port.empty())
            {
                ServiceHttpGateResult redirect;
                // The client's response port is handed on in the query, so port 8030 gives
                // "?port=8030". This reply bypasses ServiceAuthDecide and so counts as neither
                // accepted nor refused.
                redirect.m_reply = "HTTP/1.1 302 Found\r\nLocation: " + in_samlUrl + "?port=" + port +
                                   "\r\nContent-Length: 0\r\n\r\n";
                return redirect;
            }
            return ServiceAuthDecide(*in_state, false);
        };
    }

    ServiceHttpGate MakeServiceOciSignatureGate(std::shared_ptr<ServiceAuthState> in_state,
                                                std::function<std::shared_ptr<EVP_PKEY>(const std::string&)> in_keyForToken)
    {
        return [=](const HttpRecordedRequest& in_request) {
            ServiceHttpGateResult scripted;
            if (ServiceAuthTakeRefusal(*in_state, scripted))
            {
                return scripted;
            }
            const std::string authorization = in_request.Header("Authorization");
            const std::string keyId = ServiceAuthSignatureField(authorization, "keyId");
            std::string signature;
            // The key id carries the token after the three characters "ST$". Any other key id
            // leaves the key null, which the next test turns into a refusal.
            const std::shared_ptr<EVP_PKEY> key =
                (0 == keyId.rfind("ST$", 0)) ? in_keyForToken(keyId.substr(3)) : std::shared_ptr<EVP_PKEY>();
            if (!key || !IdpBase64Decode(ServiceAuthSignatureField(authorization, "signature"), signature))
            {
                return ServiceAuthDecide(*in_state, false);
            }
            const std::string& line = in_request.m_requestLine;
            const std::size_t space = line.find(' ');
            // Takes what lies between the first and last space of the request line. In "POST
            // /cliservice HTTP/1.1" these are at 4 and 16, so 16 - 4 - 1 = 11 characters give
            // "/cliservice".
            const std::string path = line.substr(space + 1, line.rfind(' ') - space - 1);
            // Must equal the text the client signed byte for byte, including field order,
            // lower-case names and no final newline. The length comes from the body as received,
            // so a body of another length no longer matches the signature.
            const std::string signingText = "(request-target): post " + path + "\ndate: " + in_request.Header("date") +
                                            "\nhost: " + in_request.Header("Host") +
                                            "\nx-content-sha256: " + in_request.Header("x-content-sha256") +
                                            "\ncontent-type: application/x-thrift\ncontent-length: " +
                                            std::to_string(in_request.m_body.size());
            EVP_MD_CTX* const context = EVP_MD_CTX_new();
            // OpenSSL returns 1 for a match, 0 for a mismatch and possibly a negative value for an
            // error, so comparing with 1 turns errors into refusals too.
            const bool verified =
                (1 == EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key.get())) &&
                (1 == EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                       reinterpret_cast<const unsigned char*>(signingText.data()), signingText.size()));
            EVP_MD_CTX_free(context);
            return ServiceAuthDecide(*in_state, verified);
        };
    }

    std::string ServiceRemoteIdentityProvider::Jwks() const
    {
        const CurlTestPage page = CurlTestFetch(m_baseUrl + "/jwks", m_caFile);
        // Any other status becomes an empty key set, against which no JWT verifies.
        return (200 == page.m_status) ? page.m_body : std::string("{\"keys\":[]}");
    }

    ServiceTokenIntrospection ServiceRemoteIdentityProvider::Introspect(const std::string& in_token) const
    {
        ServiceTokenIntrospection result;
        CURL* const curl = curl_easy_init();
        // The token travels in a form body, where a raw '+' or '&' would change its meaning. The
        // curl handle serves this escaping alone, and the escaped text is copied into form before
        // it is freed.
        char* const escaped = curl_easy_escape(curl, in_token.c_str(), static_cast<int>(in_token.size()));
        const std::string form = "token=" + std::string((nullptr != escaped) ? escaped : "");
        curl_free(escaped);
        curl_easy_cleanup(curl);
        const CurlTestPage page = CurlTestFetch(m_baseUrl + "/introspect", m_caFile, &form);
        rapidjson::Document answer;
        answer.Parse(page.m_body.c_str());
        // A failed request, an unreadable answer and an inactive token all return the result as it
        // was constructed.
        if ((200 != page.m_status) || !answer.IsObject() || !answer.HasMember("active") || !answer["active"].IsBool() ||
            !answer["active"].GetBool())
        {
            return result;
        }
        // A missing or non-string member reads as an empty string, so the code below needs no
        // presence checks.
        const auto text = [&](const char* in_name) {
            return (answer.HasMember(in_name) && answer[in_name].IsString()) ? std::string(answer[in_name].GetString())
                                                                             : std::string();
        };
        result.m_active = true;
        result.m_use = text("token_use");
        std::string modulus;
        std::string exponent;
        // A key is built for the "oci" use alone; for other uses m_key keeps its initial value.
        if (("oci" == result.m_use) && ServiceAuthBase64UrlDecode(text("n"), modulus) &&
            ServiceAuthBase64UrlDecode(text("e"), exponent))
        {
            result.m_key = IdpRsaPublicKey(modulus, exponent);
        }
        return result;
    }

    // The callbacks share ownership of the provider, so it lives as long as the gate. An unknown
    // mode throws here, when the gate is made, not at the first request.
    ServiceHttpGate MakeServiceRemoteGate(const std::string& in_mode, std::shared_ptr<ServiceAuthState> in_state,
                                          std::shared_ptr<const ServiceRemoteIdentityProvider> in_provider)
    {
        if ("bearer" == in_mode)
        {
            return MakeServiceBearerGate(
                std::move(in_state), [in_provider] { return in_provider->Jwks(); },
                [in_provider](const std::string& in_token) {
                    const ServiceTokenIntrospection answer = in_provider->Introspect(in_token);
                    return answer.m_active && ("access" == answer.m_use);
                },
                [in_provider](const std::string& in_token) { return !in_provider->Introspect(in_token).m_active; });
        }
        if ("saml" == in_mode)
        {
            return MakeServiceSamlGate(std::move(in_state), in_provider->SamlUrl(), [in_provider](const std::string& in_token) {
                const ServiceTokenIntrospection answer = in_provider->Introspect(in_token);
                // Checking the use keeps an active access token from being traded for a cookie.
                return answer.m_active && ("saml" == answer.m_use);
            });
        }
        if ("oci" == in_mode)
        {
            return MakeServiceOciSignatureGate(std::move(in_state), [in_provider](const std::string& in_token) {
                return in_provider->Introspect(in_token).m_key;
            });
        }
        throw std::runtime_error("unknown sign-in mode \"" + in_mode + "\"");
    }
}

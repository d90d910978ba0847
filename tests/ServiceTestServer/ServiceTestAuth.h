#pragma once
// Sign-in modes of the service test server's HTTP side, as gates (ServiceServerOptions::
// m_httpGate): bearer tokens checked against an identity provider's key set, the SAML
// redirect and cookie, and Oracle Cloud request signatures. Each refuses with 401 and counts
// what it accepted and refused; the test may script refusals of its own (403 and the like).
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <openssl/types.h>

#include "ServiceTestServer/ServiceTestServer.h"

namespace KelvoTest
{
    /// What a gate shares with the test. Every member is used under m_mutex.
    class ServiceAuthState
    {
    public:
        /// The next request is refused with this status (e.g. 403), before any check.
        void AddRefusal(int in_status)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_refusals.push_back(in_status);
        }

        int Accepted() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_accepted;
        }

        int Refused() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_refused;
        }

        /// SAML: the cookies handed out so far stop being accepted.
        void RevokeCookies()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_liveCookies.clear();
        }

        /// SAML: the lifetime of the cookies handed out ("Max-Age"); 0 for session cookies.
        void SetCookieMaxAge(long long in_seconds)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cookieMaxAge = in_seconds;
        }

        mutable std::mutex m_mutex;
        std::deque<int> m_refusals;
        std::set<std::string> m_liveCookies;
        /// SAML tokens already traded for a cookie.
        std::set<std::string> m_usedTokens;
        long long m_cookieMaxAge = 3600;
        int m_accepted = 0;
        int m_refused = 0;
        int m_counter = 0;
    };

    /// Bearer tokens: a JWT must verify (RS256) with a key of the key set in_jwks returns,
    /// not be expired and not be revoked (in_isRevoked); any other token passes when
    /// in_isLiveOpaque says so.
    ServiceHttpGate MakeServiceBearerGate(std::shared_ptr<ServiceAuthState> in_state,
                                          std::function<std::string()> in_jwks,
                                          std::function<bool(const std::string&)> in_isLiveOpaque,
                                          std::function<bool(const std::string&)> in_isRevoked);

    /// SAML: a live "hive.server2.auth" cookie passes; a bearer token that in_isSamlToken
    /// knows passes once and gets a new cookie; a request without either that names the driver's
    /// listener port ("X-Hive-Token-Response-Port") is redirected to in_samlUrl with
    /// "?port=" and that port; anything else gets 401.
    ServiceHttpGate MakeServiceSamlGate(std::shared_ptr<ServiceAuthState> in_state,
                                        std::string in_samlUrl,
                                        std::function<bool(const std::string&)> in_isSamlToken);

    /// Oracle Cloud: the request signature must verify with the public key that
    /// in_keyForToken gives for the security token of its keyId ("ST$" and the token).
    ServiceHttpGate MakeServiceOciSignatureGate(std::shared_ptr<ServiceAuthState> in_state,
                                                std::function<std::shared_ptr<EVP_PKEY>(const std::string&)> in_keyForToken);

    /// What an identity provider in another process says about a token (RFC 7662).
    struct ServiceTokenIntrospection
    {
        bool m_active = false;
        /// "access", "saml" or "oci".
        std::string m_use;
        /// An Oracle Cloud security token's public key; null for other tokens.
        std::shared_ptr<EVP_PKEY> m_key;
    };

    /// The identity provider as a service in another process reaches it: over HTTPS at its
    /// base address, checked against the CA file. An unreachable or unreadable answer is an
    /// empty key set or an inactive token, so the gate refuses.
    class ServiceRemoteIdentityProvider
    {
    public:
        ServiceRemoteIdentityProvider(std::string in_baseUrl, std::string in_caFile) :
            m_baseUrl(std::move(in_baseUrl)), m_caFile(std::move(in_caFile))
        {
        }

        /// The key set at "/jwks".
        std::string Jwks() const;
        /// The answer of "/introspect" about the token.
        ServiceTokenIntrospection Introspect(const std::string& in_token) const;
        std::string SamlUrl() const
        {
            return m_baseUrl + "/saml";
        }

    private:
        std::string m_baseUrl;
        std::string m_caFile;
    };

    /// The gate of a mode ("bearer", "saml" or "oci") whose tokens the remote identity
    /// provider vouches for; throws std::runtime_error for another mode.
    ServiceHttpGate MakeServiceRemoteGate(const std::string& in_mode, std::shared_ptr<ServiceAuthState> in_state,
                                          std::shared_ptr<const ServiceRemoteIdentityProvider> in_provider);
}

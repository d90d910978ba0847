#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DSI/ConnectionSettingsRequest.h"
#include "Support/SQLState.h"
#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/Core/DSConnectionSettingProperties.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    class IDSKerberosTokenFactory;
    class Proxy;
}

namespace Kelvo::DriverOAuthSupport
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    /// The OAuth keys of one connection, carried from the connection string or DSN to the
    /// token providers, the OAuth requests and the browser sign-in.
    ///
    /// The connection fills it in two steps: UpdateConnectionSettings (connection completion)
    /// chooses the keys of the connection's flow and writes their defaults, and Load reads
    /// exactly those keys, the client-secret and access-token pairs (decrypting a secret that
    /// is only given encrypted), the TLS settings of the OAuth endpoints, the proxy and the
    /// token-refresh SQLSTATE.
    ///
    /// Flow types: 0 JWT client assertion, 2 access token given by the application, 5 client
    /// credentials, 6 browser authorization code with PKCE, 7 managed identity, 8 token
    /// exchange.
    ///
    /// Secrets (client secret, tokens, pass phrases) live in m_values and the pairs; nothing
    /// here logs a value. Not synchronised: the connection's calls use it one at a time.
    class OAuthSettings
    {
    public:
        /// The text value of every OAuth key, by exact key. Absent and empty mean the same.
        using ValueMap = std::map<kelvo_wstring, kelvo_wstring>;

        OAuthSettings();

        /// Chooses the keys of the flow (UpdateRequiredAndOptionalKeys) and records them in
        /// the response map for connection completion: required keys that are missing as
        /// required, the others as optional, the secret pairs through the driver-support
        /// UID/PWD rules (when a fallback key set is given), and the "OAuth_" TLS keys.
        void UpdateConnectionSettings(
            std::int32_t in_flowType,
            const DSI::DSIConnSettingRequestMap& in_request,
            DSI::DSIConnSettingResponseMap& io_response,
            Support::ILogger* in_logger,
            const DriverSupport::DSUidPwdSettingKeys& in_credentialKeys,
            const DriverSupport::DSUidPwdSettingKeys* in_fallbackKeys,
            const DriverSupport::DSConnectionSettingProperties& in_properties);

        /// Fills m_requiredKeys and m_optionalKeys for the flow and writes the flow's
        /// defaults into m_values (replacing what an earlier Load put there).
        void UpdateRequiredAndOptionalKeys(
            std::int32_t in_flowType,
            const DSI::DSIConnSettingRequestMap& in_request,
            Support::ILogger* in_logger,
            const DriverSupport::DSUidPwdSettingKeys* in_fallbackKeys);

        /// Reads the chosen keys (a missing required key raises the reader's error; an absent
        /// optional key keeps its default, else becomes empty), the secret pairs, the TLS
        /// settings with TLS always on, the proxy (only with a proxy key set), normalises
        /// "Auth_JWT_Alg" and keeps the token-refresh SQLSTATE. Relaxed certificate checks of
        /// the OAuth endpoints are warned about.
        void Load(
            const DSI::DSIConnSettingRequestMap& in_settings,
            Support::ILogger* in_logger,
            const DriverSupport::DSUidPwdSettingKeys& in_credentialKeys,
            const DriverSupport::DSUidPwdSettingKeys* in_fallbackKeys,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            Support::SQLState in_tokenRefreshSqlState,
            const DriverSupport::DSProxySettingKeys* in_proxyKeys,
            const DriverSupport::DSSSLSettingKeys& in_sslKeys);

        /// "RS256", "RS384" or "RS512" for the text: a number 0 to 2 picks by index (with a
        /// deprecation warning; another number warns and gives "RS256"), an exact name stays,
        /// anything else warns and gives "RS256". An empty text is the default "RS256".
        static kelvo_string RectifySigningAlgorithmName(const kelvo_string& in_algorithm, Support::ILogger* in_logger);

        /// For a non-empty value: "1" or "true" in any case. Without a value: true only for
        /// "OAuthIgnoreDriverNoPrompt".
        bool IsSettingTrue(const kelvo_wstring& in_key) const;

        /// "OAuthWebserverTimeout" in seconds; 120 when empty. Text that is not an unsigned
        /// 32-bit number raises the number conversion error.
        std::uint32_t GetWebServerTimeout() const;

        /// The value of the key, or the empty string.
        kelvo_wstring GetValue(const kelvo_wstring& in_key) const;

        /// True when the key has a non-empty value.
        bool HasValue(const kelvo_wstring& in_key) const;

        /// The TLS key set of the OAuth endpoints: prefix "OAuth_" with the bare names as
        /// aliases, TLS forced, no two-way TLS; "AllowDetailedSSLErrorMessages" and "SSL" off
        /// by default and "UseWincrypt" as asked (the connect flow leaves it off, the
        /// re-read of the OAuth parameters and the setup dialogs turn it on).
        static const DriverSupport::DSSSLSettingKeys& GetSslKeys(bool in_defaultUseWincrypt);

        bool m_useBasicAuth;
        Support::SQLState m_tokenRefreshSqlState;
        DriverSupport::DSSSLSettings m_sslSettings;
        /// Client ID and client secret.
        DriverSupport::DSUidPwdSettings m_clientCredential;
        /// "UID" and the access token.
        DriverSupport::DSUidPwdSettings m_accessTokenCredential;
        /// Client ID of the browser flow and the authorization code; the owner fills it.
        DriverSupport::DSUidPwdSettings m_browserCredential;
        /// Null without a proxy key set given to Load or without a proxy.
        std::shared_ptr<DriverSupport::Proxy> m_proxySettings;
        /// Not owned; the owner stores its proxy token factory here.
        DriverSupport::IDSKerberosTokenFactory* m_proxyKerberosTokenFactory;
        ValueMap m_values;
        std::map<std::string, std::string> m_jwtClaims;
        std::map<std::string, std::string> m_jwtHeaders;
        /// The keys Load reads, in order; a key may occur twice.
        std::vector<kelvo_wstring> m_requiredKeys;
        std::vector<kelvo_wstring> m_optionalKeys;

    private:
        void AddRetryKeys();
        void SetDefault(const char16_t* in_key, const char16_t* in_value);
        void AddOptional(std::initializer_list<const char16_t*> in_keys);
        void WarnAboutRelaxedCertificateChecks(Support::ILogger* in_logger) const;
    };
}

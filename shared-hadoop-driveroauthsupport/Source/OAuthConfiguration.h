#pragma once

#include <memory>

#include "shared-driversupport/Source/Resources/Dialogs/DSEncryptedConfiguration.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSSSLConfiguration.h"

namespace Kelvo::DriverOAuthSupport
{
    /// The OAuth part of a DSN's model while the setup dialogs edit it: the client secret,
    /// the access token and the TLS keys of the OAuth endpoints; the plain OAuth keys stay in
    /// the DSN map itself.
    class OAuthConfiguration
    {
    public:
        /// in_settings and in_logger must outlive the object; in_keySet is copied (its
        /// encryption scheme serves both secrets).
        OAuthConfiguration(
            DriverSupport::DSNSettingsMap* in_settings,
            Support::ILogger* in_logger,
            const DriverSupport::DSUidPwdSettingKeys& in_keySet,
            std::int32_t in_requestType);

        ~OAuthConfiguration();

        OAuthConfiguration(const OAuthConfiguration&) = delete;
        OAuthConfiguration& operator=(const OAuthConfiguration&) = delete;

        /// The TLS keys, then the client secret, then the access token.
        void InitializeAfterLoad();

        /// The client secret, then the TLS keys, then the access token.
        void FinalizeBeforeSave();

        DriverSupport::DSUidPwdConfiguration& GetClientSecretConfig();
        DriverSupport::DSSSLConfiguration& GetSSLConfig();
        DriverSupport::DSUidPwdConfiguration& GetTokenConfig();

        /// The value of the key, or a NULL text when absent; never adds a key.
        const Support::kelvo_wstring& GetConfigurationValue(const Support::kelvo_wstring& in_key) const;

    private:
        DriverSupport::DSUidPwdSettingKeys m_clientSecretKeys;
        DriverSupport::DSUidPwdSettingKeys m_tokenKeys;
        std::unique_ptr<DriverSupport::DSUidPwdConfiguration> m_clientSecretConfig;
        std::unique_ptr<DriverSupport::DSSSLConfiguration> m_sslConfig;
        std::unique_ptr<DriverSupport::DSUidPwdConfiguration> m_tokenConfig;
        DriverSupport::DSNSettingsMap* m_configMap;
        Support::ILogger* m_log;
    };
}

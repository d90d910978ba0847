#include "shared-hadoop-driveroauthsupport/Source/OAuthConfiguration.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"

#include "Support/KelvoLogging.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const char* OAUTH_CONFIGURATION_NAMESPACE = "Kelvo::DriverOAuthSupport";
        constexpr const char* OAUTH_CONFIGURATION_CLASS = "OAuthConfiguration";

        /// A copy of the caller's key set with the keys of one secret, no prefix, no fallback.
        DriverSupport::DSUidPwdSettingKeys SecretKeys(
            const DriverSupport::DSUidPwdSettingKeys& in_keySet,
            const Support::kelvo_wstring& in_userKey,
            const char16_t* in_secretKey,
            const char16_t* in_encryptedKey,
            bool in_userRequired)
        {
            DriverSupport::DSUidPwdSettingKeys keys = in_keySet;
            keys.m_uidKey = in_userKey;
            keys.m_pwdKey = Support::kelvo_wstring(in_secretKey);
            keys.m_encryptedPwdKey = Support::kelvo_wstring(in_encryptedKey);
            keys.m_keyPrefix = Support::kelvo_wstring();
            keys.m_alternateKeys = nullptr;
            keys.m_uidRequired = in_userRequired;
            keys.m_pwdRequired = true;
            return keys;
        }

        void NameDialogs(DriverSupport::DSUidPwdConfiguration& io_configuration)
        {
            io_configuration.SetParentDlgName(Support::kelvo_wstring(u"OAuth Options dialog"));
            io_configuration.SetPasswordOptionsButtonName(Support::kelvo_wstring(u"Encryption Options button"));
        }
    }

    OAuthConfiguration::OAuthConfiguration(
        DriverSupport::DSNSettingsMap* in_settings,
        Support::ILogger* in_logger,
        const DriverSupport::DSUidPwdSettingKeys& in_keySet,
        std::int32_t in_requestType) :
        m_clientSecretKeys(
            SecretKeys(in_keySet, Keys::Auth_Client_ID.Name(), Keys::Auth_Client_Secret.m_name, Keys::Auth_Client_Secret.m_encryptedKey, true)),
        m_tokenKeys(SecretKeys(in_keySet, Keys::UID.Name(), Keys::Auth_AccessToken.m_name, Keys::Auth_AccessToken.m_encryptedKey, false)),
        m_configMap(in_settings),
        m_log(in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_CONFIGURATION_NAMESPACE, OAUTH_CONFIGURATION_CLASS);
        // The OAuth endpoints' TLS keys as the connection reads them.
        m_sslConfig = std::make_unique<DriverSupport::DSSSLConfiguration>(
            m_configMap, m_log, true, &OAuthSettings::GetSslKeys(true), in_requestType);
        m_clientSecretConfig =
            std::make_unique<DriverSupport::DSUidPwdConfiguration>(m_configMap, m_log, in_requestType, m_clientSecretKeys);
        m_tokenConfig = std::make_unique<DriverSupport::DSUidPwdConfiguration>(m_configMap, m_log, in_requestType, m_tokenKeys);
        NameDialogs(*m_clientSecretConfig);
        NameDialogs(*m_tokenConfig);
        if (nullptr != m_sslConfig->GetClientKeyPwdConfiguration())
        {
            m_sslConfig->GetClientKeyPwdConfiguration()->SetParentDlgName(
                Support::kelvo_wstring(u"SSL Options dialog in the OAuth Options dialog"));
        }
    }

    OAuthConfiguration::~OAuthConfiguration()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_CONFIGURATION_NAMESPACE, OAUTH_CONFIGURATION_CLASS);
        m_tokenConfig.reset();
        m_sslConfig.reset();
        m_clientSecretConfig.reset();
    }

    void OAuthConfiguration::InitializeAfterLoad()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_CONFIGURATION_NAMESPACE, OAUTH_CONFIGURATION_CLASS);
        m_sslConfig->InitializeAfterLoad();
        m_clientSecretConfig->InitializeAfterLoad();
        m_tokenConfig->InitializeAfterLoad();
    }

    void OAuthConfiguration::FinalizeBeforeSave()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_CONFIGURATION_NAMESPACE, OAUTH_CONFIGURATION_CLASS);
        m_clientSecretConfig->FinalizeBeforeSave();
        m_sslConfig->FinalizeBeforeSave();
        m_tokenConfig->FinalizeBeforeSave();
    }

    DriverSupport::DSUidPwdConfiguration& OAuthConfiguration::GetClientSecretConfig()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_CONFIGURATION_NAMESPACE, OAUTH_CONFIGURATION_CLASS);
        return *m_clientSecretConfig;
    }

    DriverSupport::DSSSLConfiguration& OAuthConfiguration::GetSSLConfig()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_CONFIGURATION_NAMESPACE, OAUTH_CONFIGURATION_CLASS);
        return *m_sslConfig;
    }

    DriverSupport::DSUidPwdConfiguration& OAuthConfiguration::GetTokenConfig()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_CONFIGURATION_NAMESPACE, OAUTH_CONFIGURATION_CLASS);
        return *m_tokenConfig;
    }

    const Support::kelvo_wstring& OAuthConfiguration::GetConfigurationValue(const Support::kelvo_wstring& in_key) const
    {
        static const Support::kelvo_wstring& s_null = *new Support::kelvo_wstring();
        const auto found = m_configMap->find(in_key);
        return (found == m_configMap->end()) ? s_null : found->second;
    }
}

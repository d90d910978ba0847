#include "shared-driversupport/Source/Resources/Dialogs/DSEncryptedConfiguration.h"

#include "DSI/ODBCInstaller.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* ENCRYPTED_CLASS_NAME = "DSEncryptedConfiguration";
        constexpr const char* UIDPWD_CLASS_NAME = "DSUidPwdConfiguration";

        bool IsDsnSetupRequest(std::int32_t in_requestType)
        {
            return (DSDSNConfiguration::REQUEST_ADD_DSN == in_requestType) ||
                   (DSDSNConfiguration::REQUEST_CONFIG_DSN == in_requestType);
        }

        /// A concatenation where a NULL side gives the other side unchanged.
        kelvo_wstring Join(const kelvo_wstring& in_left, const kelvo_wstring& in_right)
        {
            if (in_left.IsNull())
            {
                return in_right;
            }
            if (in_right.IsNull())
            {
                return in_left;
            }
            return in_left + in_right;
        }

        DSEncryptedConfigSetting MakeEncryptedKeySet(const DSUidPwdSettingKeys& in_keySet)
        {
            DSEncryptedConfigSetting keySet(in_keySet.m_encryptionSettings,
                                            DSUidPwdConfiguration::PrefixedKey(in_keySet, in_keySet.m_pwdKey),
                                            DSUidPwdConfiguration::PrefixedKey(in_keySet, in_keySet.m_encryptedPwdKey),
                                            in_keySet.m_pwdRequired);
            if (nullptr != in_keySet.m_alternateKeys)
            {
                keySet.m_thirdKey = DSUidPwdConfiguration::PrefixedKey(*in_keySet.m_alternateKeys,
                                                                       in_keySet.m_alternateKeys->m_pwdKey);
            }
            return keySet;
        }
    }

    std::atomic<bool> DSEncryptedConfiguration::s_defaultEncryption{false};
    std::atomic<bool> DSEncryptedConfiguration::s_finalizeForAllDialogs{false};
    std::atomic<bool> DSEncryptedConfiguration::s_removePlainValueOnSave{false};

    DSEncryptedConfiguration::DSEncryptedConfiguration(
        DSNSettingsMap* in_settings,
        Support::ILogger* in_logger,
        std::int32_t in_requestType,
        const DSEncryptedConfigSetting& in_keySet) :
        m_settings(in_settings),
        m_logger(in_logger),
        m_keySet(in_keySet),
        m_buttonName(u"Encryption Options button"),
        m_dialogTitle(u"Encryption Options"),
        m_requestType(in_requestType)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, ENCRYPTED_CLASS_NAME);
        const bool defaultEncryption = s_defaultEncryption.load();
        if (DSDSNConfiguration::REQUEST_CONNECTION_PROMPT == in_requestType)
        {
            m_parentDialogName = kelvo_wstring(u"Connection dialog");
            if (defaultEncryption)
            {
                m_encrypt = false;
            }
        }
        else if (IsDsnSetupRequest(in_requestType))
        {
            m_parentDialogName = kelvo_wstring(u"DSN Setup dialog");
            if (defaultEncryption)
            {
                // Encrypted by default only for the user's own DSNs: a machine DSN is read by
                // other users, whom the user's key does not serve.
                std::uint16_t mode = DSI::ODBCInstaller::MODE_BOTH_DSN;
                m_encrypt = DSI::ODBCInstaller::GetConfigMode(mode, m_logger) &&
                            (DSI::ODBCInstaller::MODE_USER_DSN == mode);
            }
        }
        else if (defaultEncryption)
        {
            m_encrypt = false;
        }
    }

    DSEncryptedConfiguration::~DSEncryptedConfiguration() = default;

    void DSEncryptedConfiguration::InitializeAfterLoad()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, ENCRYPTED_CLASS_NAME);
        const std::string plainKey = m_keySet.m_plainKey.GetAsUTF8();
        const std::string encryptedKey = m_keySet.m_encryptedKey.GetAsUTF8();
        if (m_settings->count(m_keySet.m_plainKey) > 0)
        {
            KELVO_LOG_INFO(m_logger, DS_NAMESPACE, ENCRYPTED_CLASS_NAME,
                           "The %s attribute exists. Since %s connection attribute takes precedence over %s the %s "
                           "attribute will not be read.",
                           plainKey.c_str(), plainKey.c_str(), encryptedKey.c_str(), encryptedKey.c_str());
            return;
        }
        const auto encrypted = m_settings->find(m_keySet.m_encryptedKey);
        if (encrypted == m_settings->end())
        {
            KELVO_LOG_INFO(m_logger, DS_NAMESPACE, ENCRYPTED_CLASS_NAME, "The %s attribute does not exist.", encryptedKey.c_str());
            return;
        }
        m_encrypt = true;
        try
        {
            kelvo_string plain;
            m_forAllUsers = DSCryptoUtils::DecryptValue(encrypted->second.GetAsUTF8(), plain, m_keySet.m_encryptionSettings);
            SetConfigVal(kelvo_wstring::CreateFromUTF8(plain));
            m_settings->erase(m_keySet.m_encryptedKey);
        }
        catch (const Support::ErrorException& exception)
        {
            // The stored text stays in the map: the next save keeps it as it was instead of
            // dropping a secret this user cannot read.
            KELVO_LOG_ERROR(m_logger, DS_NAMESPACE, ENCRYPTED_CLASS_NAME, "Error occurred while decrypting the config value. Error: %s",
                            GetErrorExceptionLogText(exception).c_str());
        }
    }

    void DSEncryptedConfiguration::FinalizeBeforeSave()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, ENCRYPTED_CLASS_NAME);
        const bool keepPlainValue = m_keepPlainValueOnce;
        m_keepPlainValueOnce = false;
        m_droppedOnSave = false;
        if (!s_finalizeForAllDialogs.load() && !IsDsnSetupRequest(m_requestType))
        {
            return;
        }
        if (m_encrypt)
        {
            const auto plain = m_settings->find(m_keySet.m_plainKey);
            if ((plain != m_settings->end()) && !keepPlainValue)
            {
                kelvo_string stored;
                DSCryptoUtils::EncryptValue(plain->second.IsNull() ? std::string() : plain->second.GetAsUTF8(), stored,
                                            m_keySet.m_encryptionSettings, m_forAllUsers);
                (*m_settings)[m_keySet.m_encryptedKey] = kelvo_wstring::CreateFromUTF8(stored);
                m_settings->erase(plain);
            }
        }
        else
        {
            m_settings->erase(m_keySet.m_encryptedKey);
        }
        if (keepPlainValue)
        {
            return;
        }
        // A DSN is stored in a file other programs read: a secret never goes there in clear.
        if (IsDsnSetupRequest(m_requestType) ||
            (s_removePlainValueOnSave.load() && (DSDSNConfiguration::REQUEST_CONNECTION_PROMPT != m_requestType)))
        {
            const auto plain = m_settings->find(m_keySet.m_plainKey);
            if (plain == m_settings->end())
            {
                return;
            }
            m_droppedOnSave = !plain->second.IsNull() && (0 < plain->second.GetLength());
            m_settings->erase(plain);
        }
    }

    const kelvo_wstring& DSEncryptedConfiguration::GetConfigVal() const
    {
        auto found = m_settings->find(m_keySet.m_plainKey);
        if ((found == m_settings->end()) && !m_keySet.m_thirdKey.IsNull())
        {
            found = m_settings->find(m_keySet.m_thirdKey);
        }
        return (found == m_settings->end()) ? kelvo_wstring::GetEmptyString() : found->second;
    }

    void DSEncryptedConfiguration::SetConfigVal(const kelvo_wstring& in_value)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, ENCRYPTED_CLASS_NAME);
        (*m_settings)[m_keySet.m_plainKey] = in_value;
    }

    kelvo_wstring DSEncryptedConfiguration::ShowConfigNotSavedInfoMsg(void* /* in_owner */)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, ENCRYPTED_CLASS_NAME);
        if (m_encrypt || !IsDsnSetupRequest(m_requestType))
        {
            return kelvo_wstring();
        }
        const auto plain = m_settings->find(m_keySet.m_plainKey);
        if (m_optional && ((plain == m_settings->end()) || plain->second.IsNull() || (0 == plain->second.GetLength())))
        {
            return kelvo_wstring();
        }
        const kelvo_wstring& key = m_keySet.m_plainKey;
        const kelvo_wstring text =
            kelvo_wstring(u"The value of the ") + key + kelvo_wstring(u" configuration is not being saved. To save an encrypted version of the ") +
            key + kelvo_wstring(u" configuration value, you must select one of the encryption options.") +
            kelvo_wstring(u" You can access the encryption options by going to the ") + Join(m_parentDialogName, kelvo_wstring(u"")) +
            kelvo_wstring(u" and selecting the ") + m_buttonName + kelvo_wstring(u".");
        KELVO_LOG_WARNING(m_logger, DS_NAMESPACE, ENCRYPTED_CLASS_NAME, "%s", text.GetAsUTF8().c_str());
        return text;
    }

    void DSEncryptedConfiguration::EnableDefaultEncryption()
    {
        s_defaultEncryption.store(true);
    }

    void DSEncryptedConfiguration::EnableFinalizeForAllDialogs()
    {
        s_finalizeForAllDialogs.store(true);
    }

    void DSEncryptedConfiguration::SetRemovePlainValueOnSave(bool in_remove)
    {
        s_removePlainValueOnSave.store(in_remove);
    }

    bool DSEncryptedConfiguration::IsFinalizeForAllDialogsEnabled()
    {
        return s_finalizeForAllDialogs.load();
    }

    DSUidPwdConfiguration::DSUidPwdConfiguration(
        DSNSettingsMap* in_settings,
        Support::ILogger* in_logger,
        std::int32_t in_requestType,
        const DSUidPwdSettingKeys& in_keySet) :
        DSEncryptedConfiguration(in_settings, in_logger, in_requestType, MakeEncryptedKeySet(in_keySet)),
        m_uidPwdKeys(in_keySet)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, UIDPWD_CLASS_NAME);
        SetEncryptionOptionsButtonName(kelvo_wstring(u"Password Options button"));
        SetEncryptionOptionsDialogTitle(kelvo_wstring(u"Password Options"));
    }

    DSUidPwdConfiguration::~DSUidPwdConfiguration() = default;

    kelvo_wstring DSUidPwdConfiguration::PrefixedKey(const DSUidPwdSettingKeys& in_keySet, const kelvo_wstring& in_key)
    {
        return Join(in_keySet.m_keyPrefix, in_key);
    }

    const kelvo_wstring& DSUidPwdConfiguration::GetUid() const
    {
        auto found = m_settings->find(PrefixedKey(m_uidPwdKeys, m_uidPwdKeys.m_uidKey));
        if ((found == m_settings->end()) && (nullptr != m_uidPwdKeys.m_alternateKeys))
        {
            const DSUidPwdSettingKeys& fallback = *m_uidPwdKeys.m_alternateKeys;
            found = m_settings->find(PrefixedKey(fallback, fallback.m_uidKey));
        }
        return (found == m_settings->end()) ? kelvo_wstring::GetEmptyString() : found->second;
    }

    void DSUidPwdConfiguration::SetUid(const kelvo_wstring& in_value)
    {
        (*m_settings)[PrefixedKey(m_uidPwdKeys, m_uidPwdKeys.m_uidKey)] = in_value;
    }

    kelvo_wstring DSUidPwdConfiguration::ShowPwdNotSavedInfoMsg(void* in_owner)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, UIDPWD_CLASS_NAME);
        return ShowConfigNotSavedInfoMsg(in_owner);
    }
}

#pragma once

#include <atomic>
#include <cstdint>

#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDSNConfiguration.h"

namespace Kelvo::DriverSupport
{
    /// One secret setting of a DSN model's map: plain in memory under its plain key, stored
    /// only encrypted (for the current user or the whole machine) under its encrypted key, or
    /// not at all when the user turns encryption off.
    class DSEncryptedConfiguration
    {
    public:
        /// in_settings and in_logger (may be null) must outlive the object.
        DSEncryptedConfiguration(
            DSNSettingsMap* in_settings,
            Support::ILogger* in_logger,
            std::int32_t in_requestType,
            const DSEncryptedConfigSetting& in_keySet);

        virtual ~DSEncryptedConfiguration();

        DSEncryptedConfiguration(const DSEncryptedConfiguration&) = delete;
        DSEncryptedConfiguration& operator=(const DSEncryptedConfiguration&) = delete;

        /// Makes the plain value from the encrypted one when only that was stored. A value
        /// that cannot be decrypted (another user's, or changed) is logged and kept encrypted,
        /// so the next save stores it as it was.
        void InitializeAfterLoad();

        /// Turns the plain value into what is stored: encrypted, or nothing.
        void FinalizeBeforeSave();

        /// The plain value (or the alternative key's), else the empty text.
        const kelvo_wstring& GetConfigVal() const;
        void SetConfigVal(const kelvo_wstring& in_value);

        void GetDefaultDriverProperties(DSNPropertyList& /* out_properties */) const
        {
        }

        std::int32_t GetConfigType() const
        {
            return m_requestType;
        }

        Support::ILogger* GetLog() const
        {
            return m_logger;
        }

        bool IsEncryptConfigVal() const
        {
            return m_encrypt;
        }

        void SetEncryptConfigVal(bool in_encrypt)
        {
            m_encrypt = in_encrypt;
        }

        bool IsDPAPIEncryptForAllUsers() const
        {
            return m_forAllUsers;
        }

        void SetIsDPAPIEncryptForAllUsers(bool in_forAllUsers)
        {
            m_forAllUsers = in_forAllUsers;
        }

        void SetConfigOptional()
        {
            m_optional = true;
        }

        /// Keeps the plain value through the next FinalizeBeforeSave (a test connection from
        /// the setup dialog), without touching the process-wide switch; false withdraws it.
        void KeepPlainValueForNextSave(bool in_keep = true)
        {
            m_keepPlainValueOnce = in_keep;
        }

        void SetParentDlgName(const kelvo_wstring& in_name)
        {
            m_parentDialogName = in_name;
        }

        void SetEncryptionOptionsButtonName(const kelvo_wstring& in_name)
        {
            m_buttonName = in_name;
        }

        void SetEncryptionOptionsDialogTitle(const kelvo_wstring& in_title)
        {
            m_dialogTitle = in_title;
        }

        const kelvo_wstring& GetEncryptionOptionsDialogTitle() const
        {
            return m_dialogTitle;
        }

        const kelvo_wstring& GetPlainKey() const
        {
            return m_keySet.m_plainKey;
        }

        const kelvo_wstring& GetEncryptedKey() const
        {
            return m_keySet.m_encryptedKey;
        }

        /// Whether the last FinalizeBeforeSave removed a non-empty value without storing it
        /// in any form (a DSN whose secrets are not encrypted keeps none).
        bool WasValueDroppedOnSave() const
        {
            return m_droppedOnSave;
        }

        /// The "Configuration Value Not Saved" text when the value will not be saved, else
        /// the empty text. The dialog layer shows it in a warning box owned by in_owner; here
        /// it is also logged as a warning.
        virtual kelvo_wstring ShowConfigNotSavedInfoMsg(void* in_owner);

        static void EnableDefaultEncryption();
        static void EnableFinalizeForAllDialogs();
        static void SetRemovePlainValueOnSave(bool in_remove);
        static bool IsFinalizeForAllDialogsEnabled();

    protected:
        DSNSettingsMap* m_settings;
        Support::ILogger* m_logger;

    private:
        DSEncryptedConfigSetting m_keySet;
        kelvo_wstring m_parentDialogName;
        kelvo_wstring m_buttonName;
        kelvo_wstring m_dialogTitle;
        std::int32_t m_requestType;
        bool m_encrypt = true;
        bool m_forAllUsers = false;
        bool m_optional = false;
        bool m_keepPlainValueOnce = false;
        bool m_droppedOnSave = false;

        static std::atomic<bool> s_defaultEncryption;
        static std::atomic<bool> s_finalizeForAllDialogs;
        static std::atomic<bool> s_removePlainValueOnSave;
    };

    /// A user name and its password; both keys may carry a prefix and fall back (one level)
    /// to another key set's keys.
    class DSUidPwdConfiguration : public DSEncryptedConfiguration
    {
    public:
        DSUidPwdConfiguration(
            DSNSettingsMap* in_settings,
            Support::ILogger* in_logger,
            std::int32_t in_requestType,
            const DSUidPwdSettingKeys& in_keySet);

        ~DSUidPwdConfiguration() override;

        const kelvo_wstring& GetUid() const;
        void SetUid(const kelvo_wstring& in_value);

        const kelvo_wstring& GetPwd() const
        {
            return GetConfigVal();
        }

        void SetPwd(const kelvo_wstring& in_value)
        {
            SetConfigVal(in_value);
        }

        void SetPwdOptional()
        {
            SetConfigOptional();
        }

        void SetPasswordOptionsButtonName(const kelvo_wstring& in_name)
        {
            SetEncryptionOptionsButtonName(in_name);
        }

        const DSUidPwdSettingKeys& GetKeySet() const
        {
            return m_uidPwdKeys;
        }

        virtual kelvo_wstring ShowPwdNotSavedInfoMsg(void* in_owner);

        /// The three key names of a set, prefixed.
        static kelvo_wstring PrefixedKey(const DSUidPwdSettingKeys& in_keySet, const kelvo_wstring& in_key);

    private:
        DSUidPwdSettingKeys m_uidPwdKeys;
    };
}

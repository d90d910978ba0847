#pragma once

#include "shared-driversupport/Source/Resources/Dialogs/DSEncryptedConfiguration.h"

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_wstring;

    /// The OCI sign-in settings of a DSN: the OCI configuration file, the profile in it, the
    /// optional pass phrase of the key file (a secret, stored encrypted) and whether the
    /// sign-in ignores SQL_DRIVER_NOPROMPT.
    class TEOCIConfiguration : public DriverSupport::DSUidPwdConfiguration
    {
    public:
        /// The pass phrase's keys: no user key, "keyFilePassword", "EncryptedKeyFilePassword".
        static DriverSupport::DSUidPwdSettingKeys MakeKeySet();

        /// in_settings and in_logger must outlive the object.
        TEOCIConfiguration(DriverSupport::DSNSettingsMap* in_settings, Support::ILogger* in_logger,
                           std::int32_t in_requestType, const DriverSupport::DSUidPwdSettingKeys& in_keySet);

        ~TEOCIConfiguration() override;

        /// The stored value, empty when absent (nothing is added).
        const kelvo_wstring& GetValue(const kelvo_wstring& in_key) const;

        void SetOCIConfigFile(const kelvo_wstring& in_value);
        void SetOCIProfile(const kelvo_wstring& in_value);
        void SetOCIKeyFilePassword(const kelvo_wstring& in_value);
        void SetIgnoreSQLDriverNoPrompt(const kelvo_wstring& in_value);

        /// The base's defaults, then OCIIgnoreDriverNoPrompt "0".
        void GetDefaultDriverProperties(DriverSupport::DSNPropertyList& out_properties) const;

    private:
        void Set(const char16_t* in_key, const kelvo_wstring& in_value);
    };
}

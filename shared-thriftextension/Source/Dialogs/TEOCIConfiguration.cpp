/*
 * Gives typed access to the OCI sign-in entries of a DSN settings map that it does not own. Plain
 * settings are written straight into the map, while the key file's pass phrase goes through the
 * base class, which is told by the key set which entries hold it. Reads do not change the map.
 */
#include "shared-thriftextension/Source/Dialogs/TEOCIConfiguration.h"
#include "shared-thriftextension/Source/Utils/TESettingKeys.h"

#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* OCI_CONFIGURATION_CLASS = "TEOCIConfiguration";
    }

    // Static, because the key set is needed as a constructor argument before an object exists. The
    // user key is left as the structure's default, since a key file has a pass phrase but no user
    // name.
    DriverSupport::DSUidPwdSettingKeys TEOCIConfiguration::MakeKeySet()
    {
        DriverSupport::DSUidPwdSettingKeys keys;
        keys.m_encryptionSettings = DriverSupport::DSEncryptionSettings::ForStoredPasswords();
        keys.m_pwdKey = Keys::keyFilePassword.Name();
        keys.m_encryptedPwdKey = Keys::EncryptedKeyFilePassword.Name();
        return keys;
    }

    TEOCIConfiguration::TEOCIConfiguration(DriverSupport::DSNSettingsMap* in_settings, Support::ILogger* in_logger,
                                           std::int32_t in_requestType, const DriverSupport::DSUidPwdSettingKeys& in_keySet) :
        DSUidPwdConfiguration(in_settings, in_logger, in_requestType, in_keySet)
    {
        // A key file may have no pass phrase, so an empty one has to be acceptable.
        SetPwdOptional();
        SetParentDlgName(kelvo_wstring(u"OCI Options dialog"));
    }

    TEOCIConfiguration::~TEOCIConfiguration()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DriverSupport::DS_NAMESPACE, OCI_CONFIGURATION_CLASS);
    }

    // Returns a reference and not a copy: for a present key it refers to the map's own entry, so a
    // later Set of that key shows through it, and erasing the entry would leave it dangling.
    const kelvo_wstring& TEOCIConfiguration::GetValue(const kelvo_wstring& in_key) const
    {
        // Uses find because operator[] would add an empty entry for a key that was merely looked
        // up.
        const auto found = m_settings->find(in_key);
        return (m_settings->end() != found) ? found->second : kelvo_wstring::GetEmptyString();
    }

    // Inserts the key or overwrites its value. An empty value is stored as an empty entry; the key
    // is not removed.
    void TEOCIConfiguration::Set(const char16_t* in_key, const kelvo_wstring& in_value)
    {
        (*m_settings)[kelvo_wstring(in_key)] = in_value;
    }

    void TEOCIConfiguration::SetOCIConfigFile(const kelvo_wstring& in_value)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DriverSupport::DS_NAMESPACE, OCI_CONFIGURATION_CLASS);
        Set(Keys::OCIConfigFile.m_name, in_value);
    }

    void TEOCIConfiguration::SetOCIProfile(const kelvo_wstring& in_value)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DriverSupport::DS_NAMESPACE, OCI_CONFIGURATION_CLASS);
        Set(Keys::OCIProfile.m_name, in_value);
    }

    void TEOCIConfiguration::SetOCIKeyFilePassword(const kelvo_wstring& in_value)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DriverSupport::DS_NAMESPACE, OCI_CONFIGURATION_CLASS);
        // Goes through the base and not through Set, so that the base's password handling applies
        // to the secret.
        SetPwd(in_value);
    }

    void TEOCIConfiguration::SetIgnoreSQLDriverNoPrompt(const kelvo_wstring& in_value)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DriverSupport::DS_NAMESPACE, OCI_CONFIGURATION_CLASS);
        Set(Keys::OCIIgnoreDriverNoPrompt.m_name, in_value);
    }

    void TEOCIConfiguration::GetDefaultDriverProperties(DriverSupport::DSNPropertyList& out_properties) const
    {
        // The base fills the list first and this class appends to it, so the order of the
        // properties is fixed.
        DSUidPwdConfiguration::GetDefaultDriverProperties(out_properties);
        out_properties.emplace_back(Keys::OCIIgnoreDriverNoPrompt.Name(), kelvo_wstring(Keys::OCIIgnoreDriverNoPrompt.m_dsnDefault));
    }
}

/*
 * Key sets are built by default member initializers, so a default-constructed OAuthKeySets is
 * complete without any further call. The two free functions flatten what a test produced, a
 * logger's entries or a folder tree, into strings that can be compared or searched. They keep no
 * state between calls, so a result shows the log or folder as it stood when asked.
 */
#pragma once

// Fixtures of the OAuth support tests: the key sets the driver hands to the OAuth settings,
// and the texts a recording logger received of one kind.

#include <string>
#include <vector>

#include "Support/RecordingLogger.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"

namespace KelvoTest
{
    /// The driver's credential and proxy key sets.
    struct OAuthKeySets
    {
        // Static because the default member initializers below call it while the object is still
        // being built. The one flag makes user id and password both required or both optional.
        static Kelvo::DriverSupport::DSUidPwdSettingKeys MakeKeys(const char16_t* in_uid, const char16_t* in_pwd,
                                                                  const char16_t* in_encryptedPwd, bool in_required)
        {
            Kelvo::DriverSupport::DSUidPwdSettingKeys keys;
            keys.m_encryptionSettings = Kelvo::DriverSupport::DSEncryptionSettings::ForStoredPasswords();
            keys.m_keyPrefix = Kelvo::Support::kelvo_wstring(u"");
            keys.m_uidKey = Kelvo::Support::kelvo_wstring(in_uid);
            keys.m_pwdKey = Kelvo::Support::kelvo_wstring(in_pwd);
            keys.m_encryptedPwdKey = Kelvo::Support::kelvo_wstring(in_encryptedPwd);
            keys.m_uidRequired = in_required;
            keys.m_pwdRequired = in_required;
            return keys;
        }

        Kelvo::DriverSupport::DSUidPwdSettingKeys m_credentials = MakeKeys(u"UID", u"PWD", u"EncryptedPWD", true);
        // The lambda runs at once, since the proxy set needs assignments a plain initializer
        // cannot hold. Unlike m_credentials, its user id and password are optional.
        Kelvo::DriverSupport::DSProxySettingKeys m_proxy = [] {
            Kelvo::DriverSupport::DSProxySettingKeys keys;
            keys.m_credentialKeys = MakeKeys(u"ProxyUID", u"ProxyPWD", u"ProxyEncryptedPWD", false);
            keys.m_useProxyKey = Kelvo::Support::kelvo_wstring(u"UseProxy");
            keys.m_proxyHostKey = Kelvo::Support::kelvo_wstring(u"ProxyHost");
            keys.m_proxyPortKey = Kelvo::Support::kelvo_wstring(u"ProxyPort");
            keys.m_nonProxyHostsKey = Kelvo::Support::kelvo_wstring(u"ProxyIgnoreList");
            keys.m_proxyAuthTypeKey = Kelvo::Support::kelvo_wstring(u"ProxyAuthType");
            keys.m_krbRealmKey = Kelvo::Support::kelvo_wstring(u"ProxyKrbRealm");
            keys.m_krbServiceNameKey = Kelvo::Support::kelvo_wstring(u"ProxyKrbServiceName");
            keys.m_krbHostFqdnKey = Kelvo::Support::kelvo_wstring(u"ProxyKrbHostFQDN");
            return keys;
        }();
    };

    /// The messages of one logger operation ("LogWarning", "LogTrace", ...), in order, from
    /// the entry in_from on.
    inline std::vector<std::string> MessagesOf(const RecordingLogger& in_logger, const std::string& in_operation,
                                               std::size_t in_from = 0)
    {
        // in_from counts entries of all operations, not matches: with a trace followed by two
        // warnings, "LogWarning" from 2 gives the second warning only. A start at or past the end
        // gives an empty vector.
        std::vector<std::string> messages;
        const std::vector<RecordingLogger::Entry> entries = in_logger.Entries();
        for (std::size_t i = in_from; i < entries.size(); ++i)
        {
            const RecordingLogger::Entry& entry = entries[i];
            if (in_operation == entry.m_operation)
            {
                messages.push_back(entry.m_message);
            }
        }
        return messages;
    }

    /// Every file of the folder, concatenated.
    inline std::string ReadFolderText(const std::filesystem::path& in_folder)
    {
        std::string text;
        // The iteration order is unspecified and nothing separates the files, so search the text
        // for a fragment rather than compare it whole. A folder that does not exist throws.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(in_folder))
        {
            if (entry.is_regular_file())
            {
                text += ReadFileText(entry.path().string());
            }
        }
        return text;
    }
}

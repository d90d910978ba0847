/*
 * Serves the proxy settings out of the settings map kept by the base class, under key names taken
 * from a key set instead of fixed in the code. The text getters share one lookup that leaves the
 * map unchanged, while the setters create or overwrite an entry. The authentication type is stored
 * as text like the rest, but is read back as a number from 0 to 2. User name and password go
 * through the base class, which receives its own part of the same key set.
 */
#include "shared-driversupport/Source/Resources/Dialogs/DSProxyConfiguration.h"

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* PROXY_CLASS_NAME = "DSProxyConfiguration";
    }

    // The base class gets only the credential keys, while a pointer to the whole key set is kept
    // for the proxy keys. No copy is made, so a temporary key set must not be passed.
    DSProxyConfiguration::DSProxyConfiguration(
        DSNSettingsMap* in_settings,
        Support::ILogger* in_logger,
        std::int32_t in_requestType,
        const DSProxySettingKeys& in_keySet) :
        DSUidPwdConfiguration(in_settings, in_logger, in_requestType, in_keySet.m_credentialKeys),
        m_proxyKeys(&in_keySet)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, PROXY_CLASS_NAME);
        // The key set decides whether an empty password is acceptable; the password is made
        // optional only when the set does not require one.
        if (!in_keySet.m_credentialKeys.m_pwdRequired)
        {
            SetPwdOptional();
        }
        SetParentDlgName(kelvo_wstring(u"Proxy Options dialog"));
    }

    DSProxyConfiguration::~DSProxyConfiguration() = default;

    // Uses find rather than operator[], so asking for an absent setting does not add it and the
    // method can be const. A found value is the map's own string, so a later setter call for the
    // same key changes what the caller's reference shows.
    const kelvo_wstring& DSProxyConfiguration::Get(const kelvo_wstring& in_key) const
    {
        const auto found = m_settings->find(in_key);
        return (found == m_settings->end()) ? kelvo_wstring::GetEmptyString() : found->second;
    }

    const kelvo_wstring& DSProxyConfiguration::GetUseProxy() const
    {
        return Get(m_proxyKeys->m_useProxyKey);
    }

    const kelvo_wstring& DSProxyConfiguration::GetProxyHost() const
    {
        return Get(m_proxyKeys->m_proxyHostKey);
    }

    const kelvo_wstring& DSProxyConfiguration::GetProxyPort() const
    {
        return Get(m_proxyKeys->m_proxyPortKey);
    }

    const kelvo_wstring& DSProxyConfiguration::GetProxyIgnoreList() const
    {
        return Get(m_proxyKeys->m_nonProxyHostsKey);
    }

    const kelvo_wstring& DSProxyConfiguration::GetProxyKrbRealm() const
    {
        return Get(m_proxyKeys->m_krbRealmKey);
    }

    const kelvo_wstring& DSProxyConfiguration::GetProxyKrbServiceName() const
    {
        return Get(m_proxyKeys->m_krbServiceNameKey);
    }

    const kelvo_wstring& DSProxyConfiguration::GetProxyKrbHostFQDN() const
    {
        return Get(m_proxyKeys->m_krbHostFqdnKey);
    }

    // Like the other setters, this one works whether or not the key is already in the map, because
    // operator[] creates a missing entry. The text is stored as given, without any check.
    void DSProxyConfiguration::SetUseProxy(const kelvo_wstring& in_value)
    {
        (*m_settings)[m_proxyKeys->m_useProxyKey] = in_value;
    }

    void DSProxyConfiguration::SetProxyHost(const kelvo_wstring& in_value)
    {
        (*m_settings)[m_proxyKeys->m_proxyHostKey] = in_value;
    }

    void DSProxyConfiguration::SetProxyPort(const kelvo_wstring& in_value)
    {
        (*m_settings)[m_proxyKeys->m_proxyPortKey] = in_value;
    }

    void DSProxyConfiguration::SetProxyIgnoreList(const kelvo_wstring& in_value)
    {
        (*m_settings)[m_proxyKeys->m_nonProxyHostsKey] = in_value;
    }

    // Accepts any text, even outside the known types; GetProxyAuthType narrows it when it is read.
    void DSProxyConfiguration::SetProxyAuthType(const kelvo_wstring& in_value)
    {
        (*m_settings)[m_proxyKeys->m_proxyAuthTypeKey] = in_value;
    }

    void DSProxyConfiguration::SetProxyKrbRealm(const kelvo_wstring& in_value)
    {
        (*m_settings)[m_proxyKeys->m_krbRealmKey] = in_value;
    }

    void DSProxyConfiguration::SetProxyKrbServiceName(const kelvo_wstring& in_value)
    {
        (*m_settings)[m_proxyKeys->m_krbServiceNameKey] = in_value;
    }

    void DSProxyConfiguration::SetProxyKrbHostFQDN(const kelvo_wstring& in_value)
    {
        (*m_settings)[m_proxyKeys->m_krbHostFqdnKey] = in_value;
    }

    std::int32_t DSProxyConfiguration::GetProxyAuthType()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, PROXY_CLASS_NAME);
        // This operator[] is what adds an absent key, and the reason the method is not const; the
        // fresh entry then ends in the test below.
        const kelvo_wstring& value = (*m_settings)[m_proxyKeys->m_proxyAuthTypeKey];
        if (value.IsNull() || (0 == value.GetLength()))
        {
            return 0;
        }
        try
        {
            const std::int16_t type = Support::NumberConverter::ConvertStringToInt16(value.GetAsUTF8(), true);
            // Numbers that convert but are not a known type become 0 without a log entry: "2"
            // gives 2, "5" gives 0. Only text that makes the converter throw reaches the handler
            // below.
            return ((1 == type) || (2 == type)) ? type : 0;
        }
        catch (const Support::ErrorException&)
        {
            KELVO_LOG_ERROR(m_logger, DS_NAMESPACE, PROXY_CLASS_NAME, "%s", "Unrecognized ProxyAuthType, default to No Auth");
            return 0;
        }
    }

    // Appends to the list without clearing it, the base class's defaults first. The Kerberos
    // defaults are added only where the key set offers an authentication type, so other drivers do
    // not get settings their dialog cannot show.
    void DSProxyConfiguration::GetDefaultDriverProperties(DSNPropertyList& out_properties) const
    {
        DSUidPwdConfiguration::GetDefaultDriverProperties(out_properties);
        out_properties.emplace_back(m_proxyKeys->m_useProxyKey, kelvo_wstring(m_proxyKeys->m_useProxyDefault ? u"1" : u"0"));
        if (m_proxyKeys->m_authTypeOffered)
        {
            out_properties.emplace_back(m_proxyKeys->m_krbServiceNameKey, kelvo_wstring(u"HTTP"));
            out_properties.emplace_back(m_proxyKeys->m_krbHostFqdnKey, kelvo_wstring(u"_HOST"));
        }
    }

    kelvo_wstring DSProxyConfiguration::ShowPwdNotSavedInfoMsg(void* in_owner)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, PROXY_CLASS_NAME);
        // The comparison is with the exact text, so "0", "true" or a missing entry all return here
        // and the base class's message code does not run.
        if (GetUseProxy() != kelvo_wstring(u"1"))
        {
            return kelvo_wstring();
        }
        return DSUidPwdConfiguration::ShowPwdNotSavedInfoMsg(in_owner);
    }
}

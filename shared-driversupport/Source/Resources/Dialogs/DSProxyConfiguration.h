#pragma once

#include "shared-driversupport/Source/Resources/Dialogs/DSEncryptedConfiguration.h"

namespace Kelvo::DriverSupport
{
    /// The HTTP proxy page of a DSN: whether a proxy is used, where it is, what it skips and
    /// how the driver signs in to it; the proxy password is an encrypted setting.
    class DSProxyConfiguration : public DSUidPwdConfiguration
    {
    public:
        /// in_keySet must outlive the object.
        DSProxyConfiguration(
            DSNSettingsMap* in_settings,
            Support::ILogger* in_logger,
            std::int32_t in_requestType,
            const DSProxySettingKeys& in_keySet);

        ~DSProxyConfiguration() override;

        const kelvo_wstring& GetUseProxy() const;
        const kelvo_wstring& GetProxyHost() const;
        const kelvo_wstring& GetProxyPort() const;
        const kelvo_wstring& GetProxyIgnoreList() const;
        const kelvo_wstring& GetProxyKrbRealm() const;
        const kelvo_wstring& GetProxyKrbServiceName() const;
        const kelvo_wstring& GetProxyKrbHostFQDN() const;

        void SetUseProxy(const kelvo_wstring& in_value);
        void SetProxyHost(const kelvo_wstring& in_value);
        void SetProxyPort(const kelvo_wstring& in_value);
        void SetProxyIgnoreList(const kelvo_wstring& in_value);
        void SetProxyAuthType(const kelvo_wstring& in_value);
        void SetProxyKrbRealm(const kelvo_wstring& in_value);
        void SetProxyKrbServiceName(const kelvo_wstring& in_value);
        void SetProxyKrbHostFQDN(const kelvo_wstring& in_value);

        /// 0 none, 1 basic, 2 Kerberos; anything else is 0 (an unreadable value is logged).
        /// An absent key is added empty.
        std::int32_t GetProxyAuthType();

        bool IsProxyIgnoreListSupported() const
        {
            return m_proxyKeys->m_ignoreListOffered;
        }

        bool IsProxyAuthTypeSupported() const
        {
            return m_proxyKeys->m_authTypeOffered;
        }

        void GetDefaultDriverProperties(DSNPropertyList& out_properties) const;

        /// The password warning, only while a proxy is used ("UseProxy" exactly "1").
        kelvo_wstring ShowPwdNotSavedInfoMsg(void* in_owner) override;

    private:
        const kelvo_wstring& Get(const kelvo_wstring& in_key) const;

        const DSProxySettingKeys* m_proxyKeys;
    };
}

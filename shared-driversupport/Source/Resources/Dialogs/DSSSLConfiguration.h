#pragma once

#include <memory>

#include "shared-driversupport/Source/Resources/Dialogs/DSEncryptedConfiguration.h"

namespace Kelvo::DriverSupport
{
    /// The TLS page of a DSN: TLS on or off, how the server certificate is checked, the
    /// minimum version and the client certificate, key and key pass phrase of two-way TLS.
    /// Keys may carry a prefix and fall back to another prefix (an AOSS endpoint falls back
    /// to the main endpoint's keys). An absent TrustedCerts stays absent: the connection then
    /// uses the system bundle or the one beside the driver, so no library path enters a DSN.
    class DSSSLConfiguration
    {
    public:
        /// in_settings, in_logger and in_keySet (may be null) must outlive the object.
        DSSSLConfiguration(
            DSNSettingsMap* in_settings,
            Support::ILogger* in_logger,
            bool in_minTlsOffered,
            const DSSSLSettingKeys* in_keySet,
            std::int32_t in_requestType);

        ~DSSSLConfiguration();

        DSSSLConfiguration(const DSSSLConfiguration&) = delete;
        DSSSLConfiguration& operator=(const DSSSLConfiguration&) = delete;

        const kelvo_wstring& GetSsl() const;
        const kelvo_wstring& GetTrustedCerts() const;
        const kelvo_wstring& GetAllowHostNameCNMismatch() const;
        const kelvo_wstring& GetAllowSelfSignedServerCert() const;
        const kelvo_wstring& GetUseSystemTrustStore() const;
        const kelvo_wstring& GetCheckCertRevocation() const;
        const kelvo_wstring& GetAcceptUndeterminedRevocation() const;
        const kelvo_wstring& GetMinTlsVer() const;
        const kelvo_wstring& GetTwoWaySSL() const;
        const kelvo_wstring& GetClientCert() const;
        const kelvo_wstring& GetClientPrivateKeyFile() const;
        const kelvo_wstring& GetClientPrivateKeyPassword() const;

        /// in_explicitChoice: the user clicked "Enable SSL"; it does not change what is stored.
        void SetSsl(const kelvo_wstring& in_value, bool in_explicitChoice = false);
        void SetTrustedCerts(const kelvo_wstring& in_value);
        void SetAllowHostNameCNMismatch(const kelvo_wstring& in_value);
        void SetAllowSelfSignedServerCert(const kelvo_wstring& in_value);
        void SetUseSystemTrustStore(const kelvo_wstring& in_value);
        void SetCheckCertRevocation(const kelvo_wstring& in_value);
        void SetAcceptUndeterminedRevocation(const kelvo_wstring& in_value);
        void SetMinTlsVer(const kelvo_wstring& in_value);
        void SetTwoWaySSL(const kelvo_wstring& in_value);
        void SetClientCert(const kelvo_wstring& in_value);
        void SetClientPrivateKeyFile(const kelvo_wstring& in_value);
        void SetClientPrivateKeyPassword(const kelvo_wstring& in_value);

        /// The pass-phrase setting, null when the endpoint offers no two-way TLS.
        DSUidPwdConfiguration* GetClientKeyPwdConfiguration() const
        {
            return m_passPhrase.get();
        }

        bool IsForcedSSL() const
        {
            return (nullptr != m_keySet) && m_keySet->m_sslForced;
        }

        bool IsEnableMinTlsDlgElement() const
        {
            return m_minTlsOffered;
        }

        Support::ILogger* GetLog() const
        {
            return m_logger;
        }

        void GetDefaultDriverProperties(DSNPropertyList& out_properties) const;
        void InitializeAfterLoad();
        void FinalizeBeforeSave();
        kelvo_wstring ShowPwdNotSavedInfoMsg(void* in_owner);

    private:
        /// Prefix + name (the bare name without a key set).
        kelvo_wstring KeyOf(const char16_t* in_name) const;
        const kelvo_wstring& Get(const char16_t* in_name) const;
        void Set(const char16_t* in_name, const kelvo_wstring& in_value);
        bool OffersTwoWay() const;

        std::unique_ptr<DSUidPwdConfiguration> m_passPhrase;
        DSNSettingsMap* m_settings;
        Support::ILogger* m_logger;
        const DSSSLSettingKeys* m_keySet;
        bool m_minTlsOffered;
    };
}

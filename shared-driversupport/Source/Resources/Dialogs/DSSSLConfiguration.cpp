/*
 * Reads and writes the TLS settings of one endpoint in a settings map that the caller owns. Keys
 * are built from the key set's prefix; reads may fall back to a second prefix, writes do not. When
 * the endpoint offers two-way TLS and names keys for the client key, a pass-phrase helper is
 * created with the object and takes part in defaults, loading and saving. InitializeAfterLoad
 * belongs after the map is filled, FinalizeBeforeSave before it is written out.
 */
#include "shared-driversupport/Source/Resources/Dialogs/DSSSLConfiguration.h"
#include "shared-driversupport/Source/Core/DSSettingKeys.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

#include "Support/KelvoLogging.h"
#include "shared-driversupport/Include/DSSSLHelperMethods.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* SSL_CLASS_NAME = "DSSSLConfiguration";
    }

    DSSSLConfiguration::DSSSLConfiguration(
        DSNSettingsMap* in_settings,
        Support::ILogger* in_logger,
        bool in_minTlsOffered,
        const DSSSLSettingKeys* in_keySet,
        std::int32_t in_requestType) :
        m_settings(in_settings),
        m_logger(in_logger),
        m_keySet(in_keySet),
        m_minTlsOffered(in_minTlsOffered)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, SSL_CLASS_NAME);
        // The helper is built in the body because m_passPhrase is declared before m_settings,
        // m_logger and m_keySet: in the initializer list it would be built from members that have
        // no value yet.
        if (OffersTwoWay() && (nullptr != m_keySet->m_clientKeyKeys))
        {
            m_passPhrase = std::make_unique<DSUidPwdConfiguration>(m_settings, m_logger, in_requestType, *m_keySet->m_clientKeyKeys);
            if (!m_keySet->m_clientKeyKeys->m_pwdRequired)
            {
                m_passPhrase->SetPwdOptional();
            }
            m_passPhrase->SetParentDlgName(kelvo_wstring(u"SSL Options dialog"));
        }
    }

    // Defined here rather than in the header, so code that includes the header need not be able to
    // delete a DSUidPwdConfiguration.
    DSSSLConfiguration::~DSSSLConfiguration() = default;

    // False without a key set, so such a configuration gets no pass-phrase helper and
    // FinalizeBeforeSave removes its pass-phrase entries.
    bool DSSSLConfiguration::OffersTwoWay() const
    {
        return (nullptr != m_keySet) && m_keySet->m_twoWayAllowed;
    }

    // A missing key set and a null prefix both give the bare name. With the prefix "X_", the name
    // "SSL" becomes "X_SSL".
    kelvo_wstring DSSSLConfiguration::KeyOf(const char16_t* in_name) const
    {
        if ((nullptr == m_keySet) || m_keySet->m_keyPrefix.IsNull())
        {
            return kelvo_wstring(in_name);
        }
        return m_keySet->m_keyPrefix + kelvo_wstring(in_name);
    }

    // Looks under the endpoint's own key first, then under the alias prefix if the key set has
    // one. With own prefix "X_" and an alias that points to a null string, "SSL" is sought as
    // "X_SSL" and then as "SSL". An own entry that is present but empty counts as found and stops
    // the fallback. The result refers to the map's entry or to the shared empty string, so copy it
    // before that entry is erased.
    const kelvo_wstring& DSSSLConfiguration::Get(const char16_t* in_name) const
    {
        auto found = m_settings->find(KeyOf(in_name));
        if ((found == m_settings->end()) && (nullptr != m_keySet) && (nullptr != m_keySet->m_aliasPrefix))
        {
            const kelvo_wstring& fallback = *m_keySet->m_aliasPrefix;
            found = m_settings->find(fallback.IsNull() ? kelvo_wstring(in_name) : fallback + kelvo_wstring(in_name));
        }
        return (found == m_settings->end()) ? kelvo_wstring::GetEmptyString() : found->second;
    }

    // Writes under the own prefix even when the value was read through the fallback. From then on
    // Get finds this entry and no longer consults the alias for that name.
    void DSSSLConfiguration::Set(const char16_t* in_name, const kelvo_wstring& in_value)
    {
        (*m_settings)[KeyOf(in_name)] = in_value;
    }

    // clang-format off
    const kelvo_wstring& DSSSLConfiguration::GetSsl() const { return Get(Keys::SSL.m_name); }
    const kelvo_wstring& DSSSLConfiguration::GetTrustedCerts() const { return Get(Keys::TrustedCerts.m_name); }
    const kelvo_wstring& DSSSLConfiguration::GetAllowHostNameCNMismatch() const { return Get(Keys::AllowHostNameCNMismatch.m_name); }
    const kelvo_wstring& DSSSLConfiguration::GetAllowSelfSignedServerCert() const { return Get(Keys::AllowSelfSignedServerCert.m_name); }
    const kelvo_wstring& DSSSLConfiguration::GetUseSystemTrustStore() const { return Get(Keys::UseSystemTrustStore.m_name); }
    const kelvo_wstring& DSSSLConfiguration::GetCheckCertRevocation() const { return Get(Keys::CheckCertRevocation.m_name); }
    const kelvo_wstring& DSSSLConfiguration::GetAcceptUndeterminedRevocation() const { return Get(Keys::AcceptUndeterminedRevocation.m_name); }
    const kelvo_wstring& DSSSLConfiguration::GetMinTlsVer() const { return Get(Keys::Min_TLS.m_name); }
    const kelvo_wstring& DSSSLConfiguration::GetTwoWaySSL() const { return Get(Keys::TwoWaySSL.m_name); }
    const kelvo_wstring& DSSSLConfiguration::GetClientCert() const { return Get(Keys::ClientCert.m_name); }
    const kelvo_wstring& DSSSLConfiguration::GetClientPrivateKeyFile() const { return Get(Keys::ClientPrivateKey.m_name); }
    const kelvo_wstring& DSSSLConfiguration::GetClientPrivateKeyPassword() const { return Get(Keys::ClientPrivateKeyPWD.m_name); }

    void DSSSLConfiguration::SetSsl(const kelvo_wstring& in_value, bool /* in_explicitChoice */) { Set(Keys::SSL.m_name, in_value); }
    void DSSSLConfiguration::SetTrustedCerts(const kelvo_wstring& in_value) { Set(Keys::TrustedCerts.m_name, in_value); }
    void DSSSLConfiguration::SetAllowHostNameCNMismatch(const kelvo_wstring& in_value) { Set(Keys::AllowHostNameCNMismatch.m_name, in_value); }
    void DSSSLConfiguration::SetAllowSelfSignedServerCert(const kelvo_wstring& in_value) { Set(Keys::AllowSelfSignedServerCert.m_name, in_value); }
    void DSSSLConfiguration::SetUseSystemTrustStore(const kelvo_wstring& in_value) { Set(Keys::UseSystemTrustStore.m_name, in_value); }
    void DSSSLConfiguration::SetCheckCertRevocation(const kelvo_wstring& in_value) { Set(Keys::CheckCertRevocation.m_name, in_value); }
    void DSSSLConfiguration::SetAcceptUndeterminedRevocation(const kelvo_wstring& in_value) { Set(Keys::AcceptUndeterminedRevocation.m_name, in_value); }
    void DSSSLConfiguration::SetMinTlsVer(const kelvo_wstring& in_value) { Set(Keys::Min_TLS.m_name, in_value); }
    void DSSSLConfiguration::SetTwoWaySSL(const kelvo_wstring& in_value) { Set(Keys::TwoWaySSL.m_name, in_value); }
    void DSSSLConfiguration::SetClientCert(const kelvo_wstring& in_value) { Set(Keys::ClientCert.m_name, in_value); }
    void DSSSLConfiguration::SetClientPrivateKeyFile(const kelvo_wstring& in_value) { Set(Keys::ClientPrivateKey.m_name, in_value); }
    void DSSSLConfiguration::SetClientPrivateKeyPassword(const kelvo_wstring& in_value) { Set(Keys::ClientPrivateKeyPWD.m_name, in_value); }
    // clang-format on

    void DSSSLConfiguration::GetDefaultDriverProperties(DSNPropertyList& out_properties) const
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, SSL_CLASS_NAME);
        // Entries are appended, so what the list already holds stays. TLS defaults to on only when
        // a key set asks for it. No default is listed for TrustedCerts, which leaves an absent
        // entry absent.
        out_properties.emplace_back(KeyOf(Keys::SSL.m_name), SwitchText((nullptr != m_keySet) && m_keySet->m_defaultSsl));
        out_properties.emplace_back(KeyOf(Keys::AllowHostNameCNMismatch.m_name), SwitchText(false));
        out_properties.emplace_back(KeyOf(Keys::AllowSelfSignedServerCert.m_name), SwitchText(false));
        out_properties.emplace_back(KeyOf(Keys::UseSystemTrustStore.m_name), SwitchText(DSProductSettings::UseSystemTrustStore()));
        out_properties.emplace_back(KeyOf(Keys::CheckCertRevocation.m_name),
                                    SwitchText(DSProductSettings::IsCheckCertRevocationEnabled()));
        // False is the default that gets listed if GetBoolSetting leaves the variable alone.
        bool allowInvalidCaCert = false;
        DSProductSettings::GetBoolSetting(KeyOf(Keys::AllowInvalidCACert.m_name), allowInvalidCaCert);
        out_properties.emplace_back(KeyOf(Keys::AllowInvalidCACert.m_name), SwitchText(allowInvalidCaCert));
        if (OffersTwoWay())
        {
            out_properties.emplace_back(KeyOf(Keys::TwoWaySSL.m_name), SwitchText(false));
        }
        if (m_minTlsOffered)
        {
            out_properties.emplace_back(KeyOf(Keys::Min_TLS.m_name), DSSSLHelperMethods::GetDefaultMinTlsText());
        }
        if (m_passPhrase)
        {
            m_passPhrase->GetDefaultDriverProperties(out_properties);
        }
    }

    void DSSSLConfiguration::InitializeAfterLoad()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, SSL_CLASS_NAME);
        if (m_passPhrase)
        {
            m_passPhrase->InitializeAfterLoad();
        }
    }

    void DSSSLConfiguration::FinalizeBeforeSave()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, SSL_CLASS_NAME);
        // With two-way TLS offered, the helper prepares the pass phrase and the return keeps the
        // erase calls below from dropping it. This holds even while the TwoWaySSL switch is off,
        // since the test is on what the endpoint offers, not on what the user chose.
        if (OffersTwoWay())
        {
            if (m_passPhrase)
            {
                m_passPhrase->FinalizeBeforeSave();
            }
            return;
        }
        // An endpoint without two-way TLS never stores a pass phrase.
        m_settings->erase(KeyOf(Keys::ClientPrivateKeyPWD.m_name));
        // The plain and the encrypted entry both go. Erasing an absent key does nothing, and
        // entries under the alias prefix are not touched.
        m_settings->erase(KeyOf(Keys::EncryptedClientPrivateKeyPWD.m_name));
    }

    kelvo_wstring DSSSLConfiguration::ShowPwdNotSavedInfoMsg(void* in_owner)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, SSL_CLASS_NAME);
        // These reads go through Get, so a "1" inherited from the alias prefix counts too. An
        // absent switch, "0" or other text ends here without calling the helper.
        if ((GetSsl() != kelvo_wstring(u"1")) || (GetTwoWaySSL() != kelvo_wstring(u"1")) || !m_passPhrase)
        {
            return kelvo_wstring();
        }
        return m_passPhrase->ShowPwdNotSavedInfoMsg(in_owner);
    }
}

#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "DriverCommon/TolvaSettingKeys.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSCustomPropertiesConfiguration.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDSNConfiguration.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSEncryptedConfiguration.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSProxyConfiguration.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSSSLConfiguration.h"

namespace Kelvo::DriverOAuthSupport
{
    class OAuthConfiguration;
}

namespace Kelvo::ThriftExtension
{
    class TEOCIConfiguration;
}

namespace Kelvo::Tolva
{
    using DriverSupport::DSNPropertyList;
    using DriverSupport::DSNSettingsMap;
    using Support::kelvo_wstring;

    /// The driver's DSN model: every key with the driver's default, the pages that own groups
    /// of keys (credentials, JWT key file, TLS, proxy, the AOSS endpoint's credentials and TLS,
    /// OCI, OAuth, server-side properties and HTTP headers), the normalisation of older keys
    /// after a load, and the clean-up that keeps a connection prompt's answer to what the user
    /// actually set.
    class TolvaConfiguration : public DriverSupport::DSDSNConfiguration
    {
    public:
        /// in_serverSideProperties and in_httpProperties (may be null: the owned sets are used)
        /// are not owned and must outlive the object; in_logger may be null.
        TolvaConfiguration(
            const kelvo_wstring& in_driverName,
            std::int32_t in_requestType,
            Support::ILogger* in_logger,
            bool in_editFlag,
            DriverSupport::DSServerSidePropertiesConfiguration* in_serverSideProperties = nullptr,
            DriverSupport::DSHTTPPropertiesConfiguration* in_httpProperties = nullptr);

        ~TolvaConfiguration() override;

        /// The value the DSN model writes for the key in a new data source: the row's default,
        /// or the product's where it decides (the port, server type and mechanism, say); NULL
        /// when none is written.
        static kelvo_wstring GetDsnDefault(const TolvaSettingKey& in_key);

        /// The rows whose default the prompt's clean-up removes when a value equals it (every
        /// row with a default the product does not decide), in row order.
        static const std::vector<const TolvaSettingKey*>& GetCleanedUpDefaults();

        void GetDefaultDriverProperties(DSNPropertyList& out_properties) override;

        /// The base's name check, then the names of the two property sets in use.
        void SetDSN(const kelvo_wstring& in_name) override;

        /// The password-not-saved notices that apply to what the user chose.
        virtual void ShowPwdNotSavedInfoMsg(void* in_parentWindow);

        /// After every load: older keys mapped, server-type names turned into numbers, the
        /// prompt's snapshot taken, then the pages' own after-load steps.
        virtual void MapLegacyKeys();

        /// The prompt's clean-up: empty keys the prompt did not bring, values equal to their
        /// default, Kerberos keys without a Kerberos mechanism and the OAuth flow without OAuth.
        void CleanUpConfigs();

        /// The pages' after-load steps again (after a connection test changed their keys).
        void InitializeConfigsAfterLoad();

        /// Every secret of the pages stays plain through the next save (a test connection),
        /// or, with false, no longer does.
        void KeepPlainValuesForNextSave(bool in_keep);

        /// The keys of the secrets the last save removed without storing them (their DSN keeps
        /// secrets only encrypted, and encryption was off), in the pages' order.
        std::vector<kelvo_wstring> GetSecretsDroppedOnSave();

        /// The plain keys of the secrets the pages keep (stored encrypted or not at all).
        std::vector<kelvo_wstring> GetSecretKeys();

        /// The keys with a value a save writes as it stands although their names say they
        /// hold a secret (keys no page and no property list keeps), in key order.
        std::vector<kelvo_wstring> GetSecretsStoredInClear();

        /// Whether the key is a secret of a property list (a server-side property or an HTTP
        /// header whose name says it holds a secret): stored only encrypted, under
        /// DSConnectionUtils::GetEncryptedPropertyKey, or not at all.
        static bool IsPropertyListSecret(const kelvo_wstring& in_key);

        DriverSupport::DSUidPwdConfiguration& GetUidPwdConfig();
        DriverSupport::DSUidPwdConfiguration& GetJWTKeyConfig();
        DriverSupport::DSSSLConfiguration& GetSSLConfig();
        DriverSupport::DSProxyConfiguration& GetProxyConfig();
        DriverSupport::DSUidPwdConfiguration& GetAOSSUidPwdConfig();
        DriverSupport::DSSSLConfiguration& GetAOSSSSLConfig();
        ThriftExtension::TEOCIConfiguration& GetCOIConfig();
        DriverOAuthSupport::OAuthConfiguration& GetOAuthConfig();
        DriverSupport::DSServerSidePropertiesConfiguration& GetServerSidePropertiesConfig();
        DriverSupport::DSHTTPPropertiesConfiguration& GetHTTPPropertiesConfig();

        /// The values the prompt loaded (empty except after a load for the prompt).
        const DSNSettingsMap& GetLoadedSnapshot() const
        {
            return m_snapshot;
        }

        // One getter per key (the value, or the empty text without adding the key) and one
        // setter where the dialogs write the key.
#define TOLVA_CONFIGURATION_GETTER(KeyName)                                                                           \
    const kelvo_wstring& Get##KeyName() const                                                                          \
    {                                                                                                                  \
        return GetValue(kelvo_wstring::CreateFromUTF8(#KeyName));                                                      \
    }
#define TOLVA_CONFIGURATION_KEY(KeyName)                                                                              \
    TOLVA_CONFIGURATION_GETTER(KeyName)                                                                                \
    void Set##KeyName(const kelvo_wstring& in_value)                                                                   \
    {                                                                                                                  \
        SetValue(kelvo_wstring::CreateFromUTF8(#KeyName), in_value);                                                   \
    }

        TOLVA_CONFIGURATION_KEY(AsyncExecPollInterval)
        TOLVA_CONFIGURATION_KEY(AuthMech)
        TOLVA_CONFIGURATION_KEY(AutoReconnect)
        TOLVA_CONFIGURATION_GETTER(Auth_Flow)
        TOLVA_CONFIGURATION_GETTER(Auth_KID)
        TOLVA_CONFIGURATION_KEY(BinaryColumnLength)
        TOLVA_CONFIGURATION_KEY(CaseInsensitiveMetadataFilter)
        TOLVA_CONFIGURATION_KEY(Catalog)
        TOLVA_CONFIGURATION_KEY(DecimalColumnScale)
        TOLVA_CONFIGURATION_KEY(DefaultStringColumnLength)
        TOLVA_CONFIGURATION_KEY(DelegateKrbCreds)
        TOLVA_CONFIGURATION_KEY(DelegationUID)
        TOLVA_CONFIGURATION_KEY(DriverConfigTakePrecedence)
        TOLVA_CONFIGURATION_KEY(EnableAsyncExec)
        TOLVA_CONFIGURATION_GETTER(EnableOIDCDiscovery)
        TOLVA_CONFIGURATION_GETTER(EnableSamlCookieCaching)
        TOLVA_CONFIGURATION_KEY(EnableTempTable)
        TOLVA_CONFIGURATION_KEY(EnableTranslationForCTAS)
        TOLVA_CONFIGURATION_KEY(FastSQLPrepare)
        TOLVA_CONFIGURATION_KEY(GetTablesWithQuery)
        TOLVA_CONFIGURATION_KEY(HDFSTempTableDir)
        TOLVA_CONFIGURATION_KEY(HDFSUser)
        TOLVA_CONFIGURATION_KEY(Host)
        TOLVA_CONFIGURATION_KEY(IgnoreTablesMetadataFromAllSchemas)
        TOLVA_CONFIGURATION_KEY(InvalidSessionAutoRecover)
        TOLVA_CONFIGURATION_KEY(KrbHostFQDN)
        TOLVA_CONFIGURATION_KEY(KrbRealm)
        TOLVA_CONFIGURATION_KEY(KrbServiceName)
        TOLVA_CONFIGURATION_KEY(MaxBytesPerFetchRequest)
        TOLVA_CONFIGURATION_GETTER(OIDCDiscoveryEndpoint)
        TOLVA_CONFIGURATION_KEY(Port)
        TOLVA_CONFIGURATION_KEY(QueryTimeoutOverride)
        TOLVA_CONFIGURATION_KEY(RowsFetchedPerBlock)
        TOLVA_CONFIGURATION_KEY(Schema)
        TOLVA_CONFIGURATION_KEY(ServiceDiscoveryMode)
        TOLVA_CONFIGURATION_KEY(ServicePrincipalCanonicalization)
        TOLVA_CONFIGURATION_KEY(ShowSystemTable)
        TOLVA_CONFIGURATION_KEY(SocketTimeout)
        TOLVA_CONFIGURATION_KEY(SparkServerType)
        TOLVA_CONFIGURATION_KEY(TempTableTTL)
        TOLVA_CONFIGURATION_KEY(ThriftTransport)
        TOLVA_CONFIGURATION_GETTER(UseJWTAssertion)
        TOLVA_CONFIGURATION_KEY(UseNativeQuery)
        TOLVA_CONFIGURATION_KEY(UseOnlySSPI)
        TOLVA_CONFIGURATION_KEY(UseUnicodeSqlCharacterTypes)
        TOLVA_CONFIGURATION_KEY(WebHDFSHost)
        TOLVA_CONFIGURATION_KEY(WebHDFSPort)
        TOLVA_CONFIGURATION_GETTER(ZKNamespace)

#undef TOLVA_CONFIGURATION_KEY
#undef TOLVA_CONFIGURATION_GETTER

        /// The server type to act on: a number as it stands, a known name as its number,
        /// anything else 3 (what the main dialog shows for it).
        std::int32_t GetServerTypeNumber() const;

    protected:
        /// CheckStorableEntry over the server-side properties, the HTTP headers and the HTTP
        /// path as they will be written (either list may be null).
        static void CheckPropertyListsStorable(
            DriverSupport::DSServerSidePropertiesConfiguration* in_serverSide,
            DriverSupport::DSHTTPPropertiesConfiguration* in_http,
            bool in_checkLength);

        /// The server-side properties and HTTP headers as they will be written.
        void CheckDriverSpecificStorable() const override;
        void FinalizeBeforeSave() override;
        void InitializeAfterLoad(const Support::ConnectionSettingMap& in_connectionSettings) override;
        void InitializeAfterLoad(const kelvo_wstring& in_attributes) override;
        void SaveDriverSpecific(Support::ConnectionSettingMap& io_connectionSettings) override;
        void SaveDriverSpecific() override;

        /// Whether a save stores the property lists' secrets encrypted: as the password is
        /// (a system data source by default keeps neither).
        virtual bool StoresPropertySecretsEncrypted();

    private:
        /// The property lists' secrets as the save stores them: encrypted into the map, or
        /// left out (and told of); either way never written by the lists in clear.
        void FinalizePropertySecrets();

        /// After a load for a DSN request: the property lists' secrets stored encrypted back
        /// in clear, in the map and in their list (a prompt keeps the stored form).
        void DecryptPropertySecrets();

        /// The keys of the property lists' secrets that hold a value, in key order.
        std::vector<kelvo_wstring> GetPropertySecretsWithValue();

        /// The property lists (the server-side properties, then the HTTP headers).
        std::vector<DriverSupport::DSCustomPropertiesConfiguration*> GetPropertyLists();

        /// The pages that keep a secret (a page without one is left out).
        std::vector<DriverSupport::DSEncryptedConfiguration*> GetSecretPages();

        /// The value; an absent key is not added.
        bool HasValue(const kelvo_wstring& in_key, kelvo_wstring& out_value);
        void RemoveKey(const char16_t* in_key);

        std::unique_ptr<DriverSupport::DSUidPwdConfiguration> m_uidPwdConfig;
        std::unique_ptr<DriverSupport::DSUidPwdConfiguration> m_jwtKeyConfig;
        std::unique_ptr<DriverSupport::DSSSLConfiguration> m_sslConfig;
        std::unique_ptr<DriverSupport::DSProxyConfiguration> m_proxyConfig;
        std::unique_ptr<DriverSupport::DSUidPwdConfiguration> m_aossUidPwdConfig;
        std::unique_ptr<DriverSupport::DSSSLConfiguration> m_aossSslConfig;
        std::unique_ptr<ThriftExtension::TEOCIConfiguration> m_ociConfig;
        std::unique_ptr<DriverSupport::DSServerSidePropertiesConfiguration> m_ownedServerSideProperties;
        std::unique_ptr<DriverSupport::DSHTTPPropertiesConfiguration> m_ownedHttpProperties;
        std::unique_ptr<DriverOAuthSupport::OAuthConfiguration> m_oauthConfig;
        DriverSupport::DSServerSidePropertiesConfiguration* m_serverSideProperties;
        DriverSupport::DSHTTPPropertiesConfiguration* m_httpProperties;
        DSNSettingsMap m_snapshot;
        /// The newer keys of the older names, as far as the load was given them (not filled in
        /// by a default): a default must not hide the older key's value.
        std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess> m_givenNewerKeys;
        /// One page for each secret of the key table with an encrypted form that no page above
        /// keeps (the OAuth refresh token, say).
        std::vector<std::unique_ptr<DriverSupport::DSEncryptedConfiguration>> m_rowSecretPages;
        struct PropertySecret
        {
            DriverSupport::DSCustomPropertiesConfiguration* m_list;
            kelvo_wstring m_name;
            kelvo_wstring m_value;
        };
        /// The property lists' secrets the last save left out of their lists, put back after
        /// the lists were written.
        std::vector<PropertySecret> m_propertySecretsLeftOut;
        /// The keys of the property lists' secrets the last save dropped without storing them.
        std::vector<kelvo_wstring> m_propertySecretsDropped;
        bool m_keepPropertySecretsPlainOnce = false;
        Support::ILogger* m_logger;
    };
}

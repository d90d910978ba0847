/*
 * Keeps the settings of one DSN or connection prompt in a single map while the setup pages edit
 * them; the pages for passwords, TLS, proxy, OAuth and OCI all work on a pointer to that map.
 * Server-side and HTTP properties live in two separate lists, whose secrets are moved between
 * clear and encrypted form here. A load puts the defaults in, runs InitializeAfterLoad to fill the
 * lists and ends in MapLegacyKeys, which settles the map before the pages read it. A save needs
 * FinalizeBeforeSave first and SaveDriverSpecific after it, because the first records which list
 * secrets the second must leave out. A connection prompt also gets its map trimmed against a
 * snapshot taken at load.
 */
#include "Setup/TolvaConfiguration.h"
#include "Setup/TolvaDialogHelpers.h"

#include <algorithm>
#include <array>

#include "DriverCommon/TolvaSettingKeys.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Dialogs/Dialog.h"
#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"
#include "Support/PlatformAbstraction/SettingSecrets.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Include/DSSSLHelperMethods.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthConfiguration.h"
#include "shared-thriftextension/Source/Dialogs/TEOCIConfiguration.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* CONFIGURATION_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* CONFIGURATION_CLASS = "TolvaConfiguration";

        /// The DSN defaults the product decides (its product file, or the OCI variant) instead
        /// of the row; each row's own default is the standard product's.
        struct ProductDsnDefault
        {
            // Compared by address in FindProductDsnDefault, so it must point at the row object in
            // Keys and not at a copy.
            const TolvaSettingKey* m_key;
            // Called on every lookup, so the answer follows the product settings at that moment. A
            // null string means the key has no default.
            kelvo_wstring (*m_value)();
        };

        // Gives the text for the OCI driver and a null string otherwise, which
        // GetDefaultDriverProperties skips, so no entry is written for the key.
        kelvo_wstring OnlyForOci(const char16_t* in_value)
        {
            return TolvaUtils::IsOCIDriver() ? kelvo_wstring(in_value) : kelvo_wstring();
        }

        // An entry here replaces the row's own default completely, even when its function answers
        // null: Catalog is "hive" for OCI and has no default at all elsewhere, whatever its row
        // says. Being listed also takes the key out of GetCleanedUpDefaults, so CleanUpConfigs
        // does not remove it for equalling a default.
        const ProductDsnDefault PRODUCT_DSN_DEFAULTS[] = {
            {&Keys::AuthMech,
             [] { return Support::NumberConverter::ConvertUInt32ToWString(TolvaUtils::GetDefaultAuthMech()); }},
            {&Keys::Catalog, [] { return OnlyForOci(u"hive"); }},
            {&Keys::DefaultStringColumnLength,
             [] { return Support::NumberConverter::ConvertInt32ToWString(TolvaUtils::GetDefaultStringColumnLength()); }},
            {&Keys::GetTablesWithQuery,
             [] {
                 bool tablesWithQuery = false;
                 // Only a setting that is both found and true gives "1"; a missing one counts as
                 // "0".
                 const bool found = TolvaUtils::GetProductBoolSetting(kelvo_wstring(u"get-tbls-with-query"), tablesWithQuery);
                 return kelvo_wstring((found && tablesWithQuery) ? u"1" : u"0");
             }},
            {&Keys::HTTPPath, [] { return OnlyForOci(u"cliservice"); }},
            {&Keys::Port, [] { return TolvaUtils::GetDefaultPort(); }},
            {&Keys::SparkServerType, [] { return TolvaUtils::GetDefaultServerType(); }},
            // The OCI variant always uses TLS.
            {&Keys::SSL, [] { return kelvo_wstring(TolvaUtils::IsOCIDriver() ? u"1" : u"0"); }},
            {&Keys::ThriftTransport, [] { return OnlyForOci(u"2"); }},
            // The TLS defaults the product file may change.
            {&Keys::AllowInvalidCACert,
             [] {
                 // The call's result is not looked at, so false is the answer whenever it leaves
                 // the variable alone.
                 bool allow = false;
                 DriverSupport::DSProductSettings::GetBoolSetting(Keys::AllowInvalidCACert.Name(), allow);
                 return DriverSupport::SwitchText(allow);
             }},
            {&Keys::CheckCertRevocation,
             [] { return DriverSupport::SwitchText(DriverSupport::DSProductSettings::IsCheckCertRevocationEnabled()); }},
            {&Keys::Min_TLS, [] { return DriverSupport::DSSSLHelperMethods::GetDefaultMinTlsText(); }},
            {&Keys::UseSystemTrustStore,
             [] { return DriverSupport::SwitchText(DriverSupport::DSProductSettings::UseSystemTrustStore()); }},
        };

        // Null means the product has no say in this key and the row's own default holds.
        const ProductDsnDefault* FindProductDsnDefault(const TolvaSettingKey& in_key)
        {
            for (const ProductDsnDefault& entry : PRODUCT_DSN_DEFAULTS)
            {
                if (entry.m_key == &in_key)
                {
                    return &entry;
                }
            }
            return nullptr;
        }

        /// Newer keys and the older names whose values they take when not given themselves.
        /// (The older names of secrets are the base's legacy keys, which never keep both.)
        constexpr std::pair<const char16_t*, const char16_t*> LEGACY_KEYS[] = {
            {Keys::AllowHostNameCNMismatch.m_name, Keys::AllowHostNameCNMismatch.m_aliases[0]},
        };

        /// The keys a Kerberos mechanism needs and nothing else reads.
        constexpr const char16_t* KERBEROS_KEYS[] = {Keys::KrbHostFQDN.m_name, Keys::KrbRealm.m_name,
                                                     Keys::KrbServiceName.m_name, Keys::DelegateKrbCreds.m_name,
                                                     Keys::ServicePrincipalCanonicalization.m_name};

        kelvo_wstring Key(const char16_t* in_key)
        {
            return kelvo_wstring(in_key);
        }

        /// Whether the key is where a property list's secret is stored encrypted.
        bool IsStoredPropertySecret(const kelvo_wstring& in_key)
        {
            // The marker alone is not enough: what follows it must itself be the full key of a
            // list secret, prefix included. A marked key with an ordinary name after it is left
            // alone by the decryption.
            const kelvo_wstring marker(DriverSupport::DSConnectionUtils::ENCRYPTED_PROPERTY_PREFIX);
            return in_key.StartsWith(marker) && TolvaConfiguration::IsPropertyListSecret(in_key.Substr(marker.GetLength()));
        }

        // Covers just the keys with a fixed row default, not the whole key table. A key whose
        // default the product decides, such as AuthMech, answers false, and so CleanUpConfigs may
        // drop it when it is empty.
        bool IsTableKey(const kelvo_wstring& in_key)
        {
            for (const TolvaSettingKey* const key : TolvaConfiguration::GetCleanedUpDefaults())
            {
                // Exact spelling: a key the user typed in another case is not the table's.
                if (in_key == key->Name())
                {
                    return true;
                }
            }
            return false;
        }

    }

    // Asks the product's table first and the row second. Null stands for no default, which callers
    // must keep apart from a default that is an empty text. HTTPPath, for example, gives
    // "cliservice" for OCI and null for the standard driver.
    kelvo_wstring TolvaConfiguration::GetDsnDefault(const TolvaSettingKey& in_key)
    {
        if (const ProductDsnDefault* const product = FindProductDsnDefault(in_key))
        {
            return product->m_value();
        }
        return (nullptr == in_key.m_dsnDefault) ? kelvo_wstring() : kelvo_wstring(in_key.m_dsnDefault);
    }

    // Lists the keys that CleanUpConfigs may remove when they hold their default. Every key here
    // has a non-null m_dsnDefault, and CleanUpConfigs relies on that when it builds a string from
    // it without a check.
    const std::vector<const TolvaSettingKey*>& TolvaConfiguration::GetCleanedUpDefaults()
    {
        // Built once, on the first call, and deliberately kept on the heap without a delete, so
        // the returned reference stays valid even while static objects are being destroyed at
        // exit.
        static const std::vector<const TolvaSettingKey*>* const s_keys = [] {
            auto* const keys = new std::vector<const TolvaSettingKey*>();
            for (const TolvaSettingKey* const key : GetTolvaSettingKeys())
            {
                // The support library's keys (TLS, proxy, ...) go as their pages leave them.
                if ((nullptr != key->m_dsnDefault) && (nullptr == FindProductDsnDefault(*key)) &&
                    (TolvaSettingReader::SUPPORT != key->m_reader))
                {
                    keys->push_back(key);
                }
            }
            return keys;
        }();
        return *s_keys;
    }

    // The pages take the address of the base's settings map, which exists by then because the base
    // is constructed first. Lists passed in are used but not owned, so they must outlive this
    // object; a null one is replaced by the owned list, which is made in either case. Members
    // initialise in declaration order, so the owned lists have to be declared ahead of the raw
    // pointers that fall back on them.
    TolvaConfiguration::TolvaConfiguration(
        const kelvo_wstring& in_driverName,
        std::int32_t in_requestType,
        Support::ILogger* in_logger,
        bool in_editFlag,
        DriverSupport::DSServerSidePropertiesConfiguration* in_serverSideProperties,
        DriverSupport::DSHTTPPropertiesConfiguration* in_httpProperties) :
        DSDSNConfiguration(in_driverName, in_logger, in_requestType, in_editFlag, nullptr, nullptr,
                           DriverSupport::IsTurkishDefaultLocale()),
        m_uidPwdConfig(std::make_unique<DriverSupport::DSUidPwdConfiguration>(&GetSettings(), in_logger, in_requestType,
                                                                              *TolvaUtils::GetUidPwdKeySet())),
        m_jwtKeyConfig(std::make_unique<DriverSupport::DSUidPwdConfiguration>(&GetSettings(), in_logger, in_requestType,
                                                                              *TolvaUtils::GetJWTKeyFileKeySet())),
        m_sslConfig(std::make_unique<DriverSupport::DSSSLConfiguration>(&GetSettings(), in_logger, true,
                                                                        TolvaUtils::GetSSLKeySet(), in_requestType)),
        m_proxyConfig(std::make_unique<DriverSupport::DSProxyConfiguration>(&GetSettings(), in_logger, in_requestType,
                                                                            *TolvaUtils::GetProxyKeySet())),
        m_aossUidPwdConfig(std::make_unique<DriverSupport::DSUidPwdConfiguration>(
            &GetSettings(), in_logger, in_requestType, *TolvaUtils::GetAOSSUidPwdKeySet())),
        m_aossSslConfig(std::make_unique<DriverSupport::DSSSLConfiguration>(&GetSettings(), in_logger, true,
                                                                            TolvaUtils::GetAOSSSSLKeySet(), in_requestType)),
        m_ociConfig(std::make_unique<ThriftExtension::TEOCIConfiguration>(
            &GetSettings(), in_logger, in_requestType, ThriftExtension::TEOCIConfiguration::MakeKeySet())),
        m_ownedServerSideProperties(std::make_unique<DriverSupport::DSServerSidePropertiesConfiguration>()),
        m_ownedHttpProperties(std::make_unique<DriverSupport::DSHTTPPropertiesConfiguration>()),
        m_oauthConfig(std::make_unique<DriverOAuthSupport::OAuthConfiguration>(
            &GetSettings(), in_logger, *TolvaUtils::GetOAuthClientKeySet(), in_requestType)),
        m_serverSideProperties((nullptr != in_serverSideProperties) ? in_serverSideProperties
                                                                    : m_ownedServerSideProperties.get()),
        m_httpProperties((nullptr != in_httpProperties) ? in_httpProperties : m_ownedHttpProperties.get()),
        m_snapshot(GetSettings().key_comp()),
        m_givenNewerKeys(GetSettings().key_comp()),
        m_logger(in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CONFIGURATION_NAMESPACE, CONFIGURATION_CLASS);
        // These starting values go to the owned lists only. A list the caller passed in keeps what
        // the caller set.
        m_ownedServerSideProperties->m_applySSPWithQueries = kelvo_wstring(u"1");
        m_ownedServerSideProperties->m_lcaseSspKeyName = kelvo_wstring();
        m_ownedServerSideProperties->m_applySSPWithQueriesSupported = true;
        m_ownedHttpProperties->m_httpPath = kelvo_wstring();
        m_aossUidPwdConfig->SetParentDlgName(kelvo_wstring(u"AOSS Options dialog"));
        // A TLS page may have no pass phrase page, so the pointer is tested here as it is in
        // GetSecretPages.
        if (DriverSupport::DSUidPwdConfiguration* const passPhrase = m_aossSslConfig->GetClientKeyPwdConfiguration())
        {
            passPhrase->SetParentDlgName(kelvo_wstring(u"SSL Options dialog in the AOSS Options dialog"));
        }
        // Every other secret of the key table with an encrypted form gets a page of its own.
        {
            // Taken before the loop adds anything, so it holds the keys of the fixed pages only. A
            // row whose name one of them covers, in any letter case, is skipped; otherwise two
            // pages would manage the same key.
            const std::vector<kelvo_wstring> pageKeys = GetSecretKeys();
            for (const TolvaSettingKey* const row : GetTolvaSettingKeys())
            {
                // A secret row without an encrypted key gets no page, since there is no name to
                // store its encrypted form under. Such a key can turn up in
                // GetSecretsStoredInClear instead.
                if (!row->IsSecret() || (nullptr == row->m_encryptedKey) ||
                    std::any_of(pageKeys.begin(), pageKeys.end(),
                                [&](const kelvo_wstring& in_key) { return in_key.CaseInsensitiveEquals(row->Name()); }))
                {
                    continue;
                }
                m_rowSecretPages.push_back(std::make_unique<DriverSupport::DSEncryptedConfiguration>(
                    &GetSettings(), in_logger, in_requestType,
                    DriverSupport::DSEncryptedConfigSetting(*TolvaUtils::GetDefaultEncryptionParameters(), row->Name(),
                                                            Key(row->m_encryptedKey), false)));
                m_rowSecretPages.back()->SetConfigOptional();
            }
        }
        // A secret given under a name the connection also reads for it is the secret's own
        // key from the load on: encrypted or left out as that key is, never stored in clear
        // under the other name. An alias that is itself a secret's key keeps its own rule.
        const std::vector<kelvo_wstring> secretKeys = GetSecretKeys();
        // Asked after the row pages were added, so their keys count as secret keys too.
        const auto isSecretKey = [&](const char16_t* in_key) {
            return std::any_of(secretKeys.begin(), secretKeys.end(), [&](const kelvo_wstring& in_secret) {
                return in_secret.CaseInsensitiveEquals(Key(in_key));
            });
        };
        for (const auto aliases :
             {TolvaUtils::GetConnectionSettingAliases(), TolvaUtils::GetClientCredentialsSettingAliases()})
        {
            for (const TolvaSettingAlias& alias : aliases)
            {
                // Both tests matter. An alias of an ordinary setting fails the first and stays as
                // it is; an alias that has a secret page of its own fails the second, because
                // turning it into the other key would bypass that page.
                if (isSecretKey(alias.m_key) && !isSecretKey(alias.m_alias))
                {
                    AddLegacyKey(Key(alias.m_key), Key(alias.m_alias));
                }
            }
        }
    }

    // The pages are released here, in the body, so that the base's settings map they point to is
    // still alive. Lists the caller passed in are not deleted. Adding a page means adding its
    // reset at the matching place.
    TolvaConfiguration::~TolvaConfiguration()
    {
        // The pages go in the reverse order of their making.
        m_rowSecretPages.clear();
        m_oauthConfig.reset();
        m_ownedHttpProperties.reset();
        m_ownedServerSideProperties.reset();
        m_ociConfig.reset();
        m_aossSslConfig.reset();
        m_aossUidPwdConfig.reset();
        m_proxyConfig.reset();
        m_sslConfig.reset();
        m_jwtKeyConfig.reset();
        m_uidPwdConfig.reset();
    }

    // Appends name and value pairs without touching the settings map, and must be called before
    // the defaults go into that map: it first notes which newer keys are already there, and a
    // default present by then would pass for a given value. The rows' defaults come first, and a
    // page's default is added only where no row supplies one.
    void TolvaConfiguration::GetDefaultDriverProperties(DSNPropertyList& out_properties)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CONFIGURATION_NAMESPACE, CONFIGURATION_CLASS);
        // Asked just before the defaults fill the map: what is there now was given.
        m_givenNewerKeys.clear();
        for (const auto& [newer, older] : LEGACY_KEYS)
        {
            if (0 != GetSettings().count(Key(newer)))
            {
                m_givenNewerKeys.insert(Key(newer));
            }
        }
        // Every row's default, as the product decides it where it does.
        for (const TolvaSettingKey* const key : GetTolvaSettingKeys())
        {
            const kelvo_wstring value = GetDsnDefault(*key);
            // Only null is left out. An empty text is a default like any other and is written.
            if (!value.IsNull())
            {
                out_properties.emplace_back(key->Name(), value);
            }
        }
        // The pages' defaults of the keys no row gives one (a row's default is the one
        // written, the same value as the page's).
        DSNPropertyList pageDefaults;
        m_uidPwdConfig->GetDefaultDriverProperties(pageDefaults);
        m_sslConfig->GetDefaultDriverProperties(pageDefaults);
        m_proxyConfig->GetDefaultDriverProperties(pageDefaults);
        m_ociConfig->GetDefaultDriverProperties(pageDefaults);
        for (auto& entry : pageDefaults)
        {
            const auto rows = GetTolvaSettingKeys();
            // A row that exists but has a null default does not count as writing the key. Outside
            // OCI the HTTPPath row gives null, so a page's default under that name would still go
            // through.
            const bool rowWrites = std::any_of(rows.begin(), rows.end(), [&](const TolvaSettingKey* in_key) {
                return in_key->Name().CaseInsensitiveEquals(entry.first) && !GetDsnDefault(*in_key).IsNull();
            });
            if (!rowWrites)
            {
                out_properties.push_back(std::move(entry));
            }
        }
        // The HTTP path is also held in a field of the HTTP list, outside the settings map, and
        // the TLS switch is handed to its page. Both get the same values as the OCI defaults
        // above, "cliservice" and "1", so that the pages and the map agree.
        if (TolvaUtils::IsOCIDriver())
        {
            m_httpProperties->m_httpPath = GetDsnDefault(Keys::HTTPPath);
            m_sslConfig->SetSsl(Key(u"1"), false);
        }
    }

    // The lists load from and save to odbc.ini without being given a name at that point, so they
    // have to learn it here. Renaming the base alone would leave them working under the previous
    // name.
    void TolvaConfiguration::SetDSN(const kelvo_wstring& in_name)
    {
        DSDSNConfiguration::SetDSN(in_name);
        m_serverSideProperties->SetDSN(in_name);
        m_httpProperties->SetDSN(in_name);
    }

    // Finishes a load from connection settings. The set of given newer keys is rebuilt from what
    // the connection brought, replacing the one GetDefaultDriverProperties took, so a newer key
    // that is in the map only as a default no longer hides its older name.
    void TolvaConfiguration::InitializeAfterLoad(const Support::ConnectionSettingMap& in_connectionSettings)
    {
        // The connection's own keys were given; the defaults came first.
        m_givenNewerKeys.clear();
        for (const auto& [newer, older] : LEGACY_KEYS)
        {
            if (0 != in_connectionSettings.count(Key(newer)))
            {
                m_givenNewerKeys.insert(Key(newer));
            }
        }
        // The lists are filled from the connection settings for a prompt only. This has to come
        // before MapLegacyKeys, which runs for every request type.
        if (REQUEST_CONNECTION_PROMPT == GetRequestType())
        {
            m_httpProperties->LoadFromConnectionSettings(in_connectionSettings);
            m_serverSideProperties->LoadFromConnectionSettings(in_connectionSettings);
        }
        MapLegacyKeys();
    }

    // Finishes a load for an installer request. Configuring reads the lists from odbc.ini; adding
    // takes them from the settings map, and only when attributes were given, since null attributes
    // bring no properties. The given newer keys stay as GetDefaultDriverProperties noted them.
    void TolvaConfiguration::InitializeAfterLoad(const kelvo_wstring& in_attributes)
    {
        const std::int32_t requestType = GetRequestType();
        if (REQUEST_CONFIG_DSN == requestType)
        {
            m_serverSideProperties->LoadFromOdbcIni();
            m_httpProperties->LoadFromOdbcIni();
        }
        else if (((REQUEST_ADD_DSN == requestType) || (4 == requestType)) && !in_attributes.IsNull())
        {
            m_serverSideProperties->LoadFromDSNConfiguration(GetSettings());
            m_httpProperties->LoadFromDSNConfiguration(GetSettings());
        }
        // Comes after the lists are filled, because the decryption at its end writes into them and
        // a later load could undo that.
        MapLegacyKeys();
    }

    void TolvaConfiguration::SaveDriverSpecific(Support::ConnectionSettingMap& io_connectionSettings)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CONFIGURATION_NAMESPACE, CONFIGURATION_CLASS);
        m_httpProperties->SaveToConnectionSettings(io_connectionSettings);
        m_serverSideProperties->SaveToConnectionSettings(io_connectionSettings);
    }

    // Writes the two lists to odbc.ini without their secrets. It relies on the record made by
    // FinalizePropertySecrets, so FinalizeBeforeSave must run before it.
    void TolvaConfiguration::SaveDriverSpecific()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CONFIGURATION_NAMESPACE, CONFIGURATION_CLASS);
        // The secrets FinalizeBeforeSave took out are no part of what the lists write; they
        // come back afterwards, so the model still shows them.
        for (const PropertySecret& secret : m_propertySecretsLeftOut)
        {
            secret.m_list->GetProperties().erase(secret.m_name);
        }
        // Puts the values back and empties the record. Because the record is used up, each save
        // needs its own FinalizeBeforeSave; otherwise nothing would be left out the next time.
        const auto restore = [this] {
            for (const PropertySecret& secret : m_propertySecretsLeftOut)
            {
                secret.m_list->GetProperties()[secret.m_name] = secret.m_value;
            }
            m_propertySecretsLeftOut.clear();
        };
        // Writing can throw, and the secrets must return to the lists on that path too, or the
        // dialog would lose what the user typed when a save fails. The exception then goes on
        // unchanged.
        try
        {
            m_httpProperties->SaveToOdbcIni();
            m_serverSideProperties->SaveToOdbcIni();
        }
        catch (...)
        {
            restore();
            throw;
        }
        restore();
    }

    // Needs both halves. A secret name without one of the two prefixes is an ordinary setting,
    // handled by its page or reported by GetSecretsStoredInClear; a prefixed key whose name is not
    // a secret is stored by its list as plain text. The full key must be passed, not the bare name
    // a list holds.
    bool TolvaConfiguration::IsPropertyListSecret(const kelvo_wstring& in_key)
    {
        return (in_key.StartsWith(kelvo_wstring(u"SSP_")) || in_key.StartsWith(kelvo_wstring(u"http.header."))) &&
               Support::SettingSecrets::IsSecretName(in_key);
    }

    // The lists have no encryption choice of their own and follow the user and password page.
    // Changing it there also decides whether list secrets are stored or dropped.
    bool TolvaConfiguration::StoresPropertySecretsEncrypted()
    {
        return m_uidPwdConfig->IsEncryptConfigVal();
    }

    // Neither pointer is null, because the constructor falls back on the owned lists, so callers
    // go through them without a check.
    std::vector<DriverSupport::DSCustomPropertiesConfiguration*> TolvaConfiguration::GetPropertyLists()
    {
        return {m_serverSideProperties, m_httpProperties};
    }

    // Gathers the full keys of list secrets that have a value, from the map and from both lists.
    // The set compares keys as the settings map does, so a secret held in both places is named
    // once. Empty values are left out, as a save loses nothing there.
    std::vector<kelvo_wstring> TolvaConfiguration::GetPropertySecretsWithValue()
    {
        std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess> keys(GetSettings().key_comp());
        const auto consider = [&keys](const kelvo_wstring& in_key, const kelvo_wstring& in_value) {
            if (IsPropertyListSecret(in_key) && !in_value.IsNull() && (0 < in_value.GetLength()))
            {
                keys.insert(in_key);
            }
        };
        for (const auto& [key, value] : GetSettings())
        {
            consider(key, value);
        }
        for (DriverSupport::DSCustomPropertiesConfiguration* const list : GetPropertyLists())
        {
            for (const auto& [name, value] : list->GetProperties())
            {
                // A list holds its names without the prefix, while the map and
                // IsPropertyListSecret go by the full key.
                consider(list->GetPrefix() + name, value);
            }
        }
        return std::vector<kelvo_wstring>(keys.begin(), keys.end());
    }

    // Replaces clear list secrets by their encrypted form for a DSN save. It first collects every
    // secret key from the map and the lists, then takes each clear value out of the map and stores
    // it encrypted, or not at all. If a list holds "abc" for a key and the map holds "old", the
    // list's "abc" is the one encrypted, and the clear entry is gone from the map either way.
    void TolvaConfiguration::FinalizePropertySecrets()
    {
        // Both records describe a single save. They are cleared ahead of the early return below,
        // so a run that does nothing does not report or leave out secrets of the save before it.
        m_propertySecretsLeftOut.clear();
        m_propertySecretsDropped.clear();
        // The request to keep plain values holds for one save. It is reset before the request type
        // is looked at, so it is used up even when this call returns early.
        const bool keepPlain = m_keepPropertySecretsPlainOnce;
        m_keepPropertySecretsPlainOnce = false;
        const std::int32_t request = GetRequestType();
        // After this return nothing is recorded as left out, so SaveDriverSpecific writes the
        // lists complete, with any secrets in them as they are.
        if (keepPlain || ((REQUEST_ADD_DSN != request) && (REQUEST_CONFIG_DSN != request)))
        {
            return;
        }
        const bool encrypt = StoresPropertySecretsEncrypted();
        const bool forAllUsers = m_uidPwdConfig->IsDPAPIEncryptForAllUsers();
        DSNSettingsMap& settings = GetSettings();
        std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess> secrets(settings.key_comp());
        // The keys are collected first because the loop further down erases from this map, which
        // must not happen while a range loop is walking it.
        for (const auto& [key, value] : settings)
        {
            if (IsPropertyListSecret(key))
            {
                secrets.insert(key);
            }
        }
        // Uses the map's own comparison, so two spellings that the settings treat as one key also
        // meet in one entry here.
        DSNSettingsMap values(settings.key_comp());
        for (DriverSupport::DSCustomPropertiesConfiguration* const list : GetPropertyLists())
        {
            for (const auto& [name, value] : list->GetProperties())
            {
                const kelvo_wstring key = list->GetPrefix() + name;
                if (IsPropertyListSecret(key))
                {
                    // Recorded even when the value is empty, and together with its list, so that
                    // SaveDriverSpecific knows where to erase the name and where to put it back.
                    m_propertySecretsLeftOut.push_back({list, name, value});
                    values[key] = value;
                    secrets.insert(key);
                }
            }
        }
        for (const kelvo_wstring& key : secrets)
        {
            const auto inMap = settings.find(key);
            if (inMap != settings.end())
            {
                // What the list holds is what the dialogs last showed; the map's value else.
                values.emplace(key, inMap->second);
                settings.erase(inMap);
            }
            // Each key in the set came from the map or from a list, and both have put their value
            // in by now, so this lookup finds an entry and does not add one.
            const kelvo_wstring& value = values[key];
            const kelvo_wstring encryptedKey = DriverSupport::DSConnectionUtils::GetEncryptedPropertyKey(key);
            // An emptied secret must take its stored form with it, or the old value would be back
            // at the next load. A secret that could not be decrypted does not get here unless a
            // clear value exists too, because only its encrypted key is in the map; that entry
            // survives the save.
            if (value.IsNull() || (0 == value.GetLength()))
            {
                settings.erase(encryptedKey);
                continue;
            }
            // With encryption off the secret is written in neither form. An encrypted value from
            // an earlier save goes as well, and the key is noted for GetSecretsDroppedOnSave.
            if (!encrypt)
            {
                settings.erase(encryptedKey);
                m_propertySecretsDropped.push_back(key);
                continue;
            }
            kelvo_string stored;
            // The scope chosen on the password page applies to list secrets too: the last argument
            // decides whether other users of the machine can decrypt the value.
            DriverSupport::DSCryptoUtils::EncryptValue(value.GetAsUTF8(), stored,
                                                       *TolvaUtils::GetDefaultEncryptionParameters(), forAllUsers);
            settings[encryptedKey] = kelvo_wstring::CreateFromUTF8(stored);
        }
    }

    // Turns stored list secrets back into clear ones, in the map and in the list they belong to,
    // so the dialogs can show them. FinalizePropertySecrets is the reverse step at save time. The
    // lists must be loaded before this runs.
    void TolvaConfiguration::DecryptPropertySecrets()
    {
        // A connection prompt hands the stored form on: the connection decrypts it, and the
        // prompt's answer never holds the secret in clear.
        if (REQUEST_CONNECTION_PROMPT == GetRequestType())
        {
            return;
        }
        DSNSettingsMap& settings = GetSettings();
        const kelvo_wstring marker(DriverSupport::DSConnectionUtils::ENCRYPTED_PROPERTY_PREFIX);
        // The names are copied out first, since the loop below both erases entries from the map
        // and adds new ones.
        std::vector<kelvo_wstring> stored;
        for (const auto& [key, value] : settings)
        {
            if (IsStoredPropertySecret(key))
            {
                stored.push_back(key);
            }
        }
        for (const kelvo_wstring& encryptedKey : stored)
        {
            const kelvo_wstring key = encryptedKey.Substr(marker.GetLength());
            if (0 != settings.count(key))
            {
                // Given in clear as well: the clear value is the one a save stores.
                settings.erase(encryptedKey);
                continue;
            }
            kelvo_string plain;
            // Only an ErrorException means that the stored text is kept and the load goes on; any
            // other exception leaves this method.
            try
            {
                DriverSupport::DSCryptoUtils::DecryptValue(settings[encryptedKey].GetAsUTF8(), plain,
                                                           *TolvaUtils::GetDefaultEncryptionParameters());
            }
            catch (const Support::ErrorException& exception)
            {
                // Another user's value, or changed: kept as stored, so a save keeps it too.
                KELVO_LOG_ERROR(m_logger, CONFIGURATION_NAMESPACE, CONFIGURATION_CLASS,
                                "The stored value of %s could not be decrypted: %s", key.GetAsUTF8().c_str(),
                                DriverSupport::GetErrorExceptionLogText(exception).c_str());
                continue;
            }
            // Removed only once decryption has succeeded. From here on the clear entry is the
            // single one, and a save encrypts it afresh.
            settings.erase(encryptedKey);
            const kelvo_wstring value = kelvo_wstring::CreateFromUTF8(plain);
            settings[key] = value;
            for (DriverSupport::DSCustomPropertiesConfiguration* const list : GetPropertyLists())
            {
                // The list wants the name without its prefix, so the prefix is cut off again.
                // Without this entry the secret would be in the map but missing from the list the
                // dialogs show.
                if (key.StartsWith(list->GetPrefix()))
                {
                    list->GetProperties()[key.Substr(list->GetPrefix().GetLength())] = value;
                }
            }
        }
    }

    // The common end of both loads, and its order matters: older names and the server type are
    // settled first, the snapshot is taken next, the pages then read the finished map, and list
    // secrets are decrypted last.
    void TolvaConfiguration::MapLegacyKeys()
    {
        DSNSettingsMap& settings = GetSettings();
        for (const auto& [newer, olderName] : LEGACY_KEYS)
        {
            // A newer key that only holds its default counts as absent: the default would
            // otherwise always hide what the older key says.
            const auto older = settings.find(Key(olderName));
            // The key must be in the map and also be noted as given. If only the default put it
            // there and the older key says "1", the newer key becomes "1"; if both were given, the
            // newer one keeps its value. The older key stays in the map in both cases.
            const bool given = (0 != settings.count(Key(newer))) && (0 != m_givenNewerKeys.count(Key(newer)));
            if (!given && (older != settings.end()))
            {
                settings[Key(newer)] = kelvo_wstring(older->second);
            }
        }

        // The brackets add an empty entry when the key is absent, and the reference lets the
        // result be written straight back.
        kelvo_wstring& serverType = settings[Keys::SparkServerType.Name()];
        std::int32_t named = 0;
        TolvaUtils::ConvertStrToServerType(serverType.IsNull() ? kelvo_string() : serverType.GetAsUTF8(), named);
        // Zero means the conversion recognised no name, and then the text stays exactly as it was
        // given. A recognised name is replaced by its number in digits.
        if (0 != named)
        {
            serverType = Support::NumberConverter::ConvertInt32ToWString(named);
        }

        if (REQUEST_CONNECTION_PROMPT == GetRequestType())
        {
            // This is what CleanUpConfigs later takes for the prompt's input. It is taken after
            // the older names are mapped, so carried-over values count as brought along, and
            // before the pages initialise, so whatever they change does not.
            m_snapshot = settings;
        }

        // The pages share the map, so none of them may initialise before the steps above are done.
        // A new page has to be added here, in InitializeConfigsAfterLoad and in
        // FinalizeBeforeSave, and in GetSecretPages if it holds a secret.
        m_sslConfig->InitializeAfterLoad();
        m_uidPwdConfig->InitializeAfterLoad();
        m_jwtKeyConfig->InitializeAfterLoad();
        m_oauthConfig->InitializeAfterLoad();
        m_proxyConfig->InitializeAfterLoad();
        m_aossUidPwdConfig->InitializeAfterLoad();
        m_aossSslConfig->InitializeAfterLoad();
        m_ociConfig->InitializeAfterLoad();
        for (const auto& page : m_rowSecretPages)
        {
            page->InitializeAfterLoad();
        }
        DecryptPropertySecrets();
    }

    void TolvaConfiguration::CheckDriverSpecificStorable() const
    {
        CheckPropertyListsStorable(m_serverSideProperties, m_httpProperties, true);
    }

    // Either list may be null and is then skipped, so one can be checked without the other.
    void TolvaConfiguration::CheckPropertyListsStorable(
        DriverSupport::DSServerSidePropertiesConfiguration* in_serverSide,
        DriverSupport::DSHTTPPropertiesConfiguration* in_http,
        bool in_checkLength)
    {
        for (DriverSupport::DSCustomPropertiesConfiguration* const list :
             {static_cast<DriverSupport::DSCustomPropertiesConfiguration*>(in_serverSide),
              static_cast<DriverSupport::DSCustomPropertiesConfiguration*>(in_http)})
        {
            if (nullptr == list)
            {
                continue;
            }
            for (const auto& [name, value] : list->GetProperties())
            {
                // Checked under the full key, because that is the name that gets stored and its
                // prefix counts towards any limit on the name.
                CheckStorableEntry(list->GetPrefix() + name, value, in_checkLength);
            }
        }
        // The HTTP path is a field of its own and not one of the list's properties, so the loop
        // above does not reach it.
        if (nullptr != in_http)
        {
            CheckStorableEntry(Keys::HTTPPath.Name(), in_http->m_httpPath, in_checkLength);
        }
    }

    // Lets each page bring its part of the map into the form to be saved, then deals with the list
    // secrets. It must run once before every SaveDriverSpecific.
    void TolvaConfiguration::FinalizeBeforeSave()
    {
        m_uidPwdConfig->FinalizeBeforeSave();
        m_jwtKeyConfig->FinalizeBeforeSave();
        m_sslConfig->FinalizeBeforeSave();
        m_oauthConfig->FinalizeBeforeSave();
        m_proxyConfig->FinalizeBeforeSave();
        m_aossUidPwdConfig->FinalizeBeforeSave();
        m_aossSslConfig->FinalizeBeforeSave();
        m_ociConfig->FinalizeBeforeSave();
        for (const auto& page : m_rowSecretPages)
        {
            page->FinalizeBeforeSave();
        }
        // Follows the pages because it asks the password page for the encryption choice and its
        // scope.
        FinalizePropertySecrets();
        // Only a prompt's answer is trimmed. A DSN keeps entries that equal their defaults.
        // Trimming comes last so that it also catches values the pages have just emptied.
        if (REQUEST_CONNECTION_PROMPT == GetRequestType())
        {
            CleanUpConfigs();
        }
    }

    // Looks a key up without adding it. True means the key is present, even with an empty value;
    // when it is absent, out_value is left untouched, which CleanUpConfigs depends on.
    bool TolvaConfiguration::HasValue(const kelvo_wstring& in_key, kelvo_wstring& out_value)
    {
        const DSNSettingsMap& settings = GetSettings();
        const auto found = settings.find(in_key);
        if (found == settings.end())
        {
            return false;
        }
        out_value = found->second;
        return true;
    }

    // Removing an absent key does nothing, so callers need not look first.
    void TolvaConfiguration::RemoveKey(const char16_t* in_key)
    {
        GetSettings().erase(Key(in_key));
    }

    // Shortens the prompt's answer in three steps: empty entries, then entries equal to their
    // default, then keys the chosen mechanism does not use. It needs the snapshot from
    // MapLegacyKeys, which is taken for prompts only.
    void TolvaConfiguration::CleanUpConfigs()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CONFIGURATION_NAMESPACE, CONFIGURATION_CLASS);
        DSNSettingsMap& settings = GetSettings();

        // Keys the user emptied that the prompt did not bring along.
        for (auto it = settings.begin(); it != settings.end();)
        {
            const bool empty = it->second.IsNull() || (0 == it->second.GetLength());
            // An empty entry stays if it belongs to a key with a fixed default, where empty can
            // differ from that default, or if the prompt already had the key, so that clearing a
            // value it brought shows in the answer.
            if (!empty || IsTableKey(it->first) || (0 != m_snapshot.count(it->first)))
            {
                ++it;
                continue;
            }
            KELVO_LOG_INFO(m_logger, CONFIGURATION_NAMESPACE, CONFIGURATION_CLASS,
                           "Remove %s from configuration due to empty value.", it->first.GetAsUTF8().c_str());
            // The iterator has to come from erase, because the one that was erased can no longer
            // be advanced.
            it = settings.erase(it);
        }

        // Values equal to their default, unless the prompt brought another value for them.
        for (const TolvaSettingKey* const key : GetCleanedUpDefaults())
        {
            const kelvo_wstring defaultValue(key->m_dsnDefault);
            const auto found = settings.find(key->Name());
            // Compared as text and not as a number: with a default of "1", a value of "01" counts
            // as different and stays.
            if ((found == settings.end()) || (found->second != defaultValue))
            {
                continue;
            }
            const auto loaded = m_snapshot.find(key->Name());
            // Suppose the default is "3", the prompt brought "5" and the user went back to "3".
            // Removing the entry would hide that change, so it stays. If the prompt brought "3" or
            // nothing, the entry says nothing new and goes.
            if ((loaded != m_snapshot.end()) && (loaded->second != defaultValue))
            {
                continue;
            }
            KELVO_LOG_INFO(m_logger, CONFIGURATION_NAMESPACE, CONFIGURATION_CLASS,
                           "Remove %s from configuration due to it has default value %s.",
                           found->first.GetAsUTF8().c_str(), found->second.GetAsUTF8().c_str());
            settings.erase(found);
        }

        // Read without adding: step one already removed an empty AuthMech, and putting it
        // back empty would hand the connection a mechanism nobody chose.
        kelvo_wstring authMech;
        // The result can be ignored, because an absent key leaves the string as it was
        // constructed. It then equals none of the numbers below, and both the Kerberos keys and
        // Auth_Flow are removed.
        HasValue(Keys::AuthMech.Name(), authMech);
        // Mechanisms 1, 9 and 10 keep the Kerberos keys. The removal applies even to keys the
        // prompt brought along, as the snapshot is not asked here.
        if ((authMech != Key(u"1")) && (authMech != Key(u"9")) && (authMech != Key(u"10")))
        {
            for (const char16_t* key : KERBEROS_KEYS)
            {
                RemoveKey(key);
            }
        }
        // Only mechanism 11 keeps the flow, which matches ShowPwdNotSavedInfoMsg, where the flow
        // is read under that mechanism alone.
        if (authMech != Key(u"11"))
        {
            RemoveKey(Keys::Auth_Flow.m_name);
        }
    }

    // Has the pages read the map again as it stands now. Unlike MapLegacyKeys it maps no older
    // names, takes no new snapshot and decrypts no list secrets, so it suits a map that was
    // already loaded.
    void TolvaConfiguration::InitializeConfigsAfterLoad()
    {
        m_uidPwdConfig->InitializeAfterLoad();
        m_jwtKeyConfig->InitializeAfterLoad();
        m_aossUidPwdConfig->InitializeAfterLoad();
        m_oauthConfig->InitializeAfterLoad();
        m_sslConfig->InitializeAfterLoad();
        m_proxyConfig->InitializeAfterLoad();
        m_aossSslConfig->InitializeAfterLoad();
        m_ociConfig->InitializeAfterLoad();
        for (const auto& page : m_rowSecretPages)
        {
            page->InitializeAfterLoad();
        }
    }

    // The one place that knows every page holding a secret. The key list, the clear-text check,
    // the keep-plain request and the report of dropped values all go through it, so a page missing
    // here is missed by all of them. The constructor also calls it while the row pages are still
    // being decided, and then gets the fixed ones only. The pointers stay owned by this object.
    std::vector<DriverSupport::DSEncryptedConfiguration*> TolvaConfiguration::GetSecretPages()
    {
        DriverSupport::DSEncryptedConfiguration* const pages[] = {
            m_uidPwdConfig.get(),
            m_jwtKeyConfig.get(),
            m_sslConfig->GetClientKeyPwdConfiguration(),
            m_proxyConfig.get(),
            m_aossUidPwdConfig.get(),
            m_aossSslConfig->GetClientKeyPwdConfiguration(),
            m_ociConfig.get(),
            &m_oauthConfig->GetClientSecretConfig(),
            &m_oauthConfig->GetTokenConfig(),
            m_oauthConfig->GetSSLConfig().GetClientKeyPwdConfiguration(),
        };
        std::vector<DriverSupport::DSEncryptedConfiguration*> present;
        for (DriverSupport::DSEncryptedConfiguration* const page : pages)
        {
            // The pass phrase pages of the three TLS configurations may be absent. Dropping null
            // here spares each caller the check.
            if (nullptr != page)
            {
                present.push_back(page);
            }
        }
        for (const auto& page : m_rowSecretPages)
        {
            present.push_back(page.get());
        }
        return present;
    }

    std::vector<kelvo_wstring> TolvaConfiguration::GetSecretKeys()
    {
        std::vector<kelvo_wstring> keys;
        for (DriverSupport::DSEncryptedConfiguration* const page : GetSecretPages())
        {
            keys.push_back(page->GetPlainKey());
        }
        return keys;
    }

    // Names the settings that look like secrets and have a value, but that no page and no list
    // step would encrypt, so a save writes them as they are. The result has no duplicates and
    // follows the map's key order.
    std::vector<kelvo_wstring> TolvaConfiguration::GetSecretsStoredInClear()
    {
        std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess> pageKeys(GetSettings().key_comp());
        for (DriverSupport::DSEncryptedConfiguration* const page : GetSecretPages())
        {
            pageKeys.insert(page->GetPlainKey());
            // Both names of a page are excluded: the plain one because the page takes care of it,
            // the encrypted one because its value is not clear text, although its name may well
            // look like a secret's.
            pageKeys.insert(page->GetEncryptedKey());
        }
        std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess> found(GetSettings().key_comp());
        const auto consider = [&](const kelvo_wstring& in_key, const kelvo_wstring& in_value) {
            const bool empty = in_value.IsNull() || (0 == in_value.GetLength());
            // List secrets and their stored forms are the business of FinalizePropertySecrets and
            // are not reported here.
            const bool listSecret = IsPropertyListSecret(in_key) || IsStoredPropertySecret(in_key);
            if (!empty && !listSecret && (0 == pageKeys.count(in_key)) && Support::SettingSecrets::IsSecretName(in_key))
            {
                found.insert(in_key);
            }
        };
        for (const auto& [key, value] : GetSettings())
        {
            // A key that is not written to the DSN cannot end up there in clear, so it is passed
            // over.
            if (IsWrittenToDSN(key))
            {
                consider(key, value);
            }
        }
        for (DriverSupport::DSCustomPropertiesConfiguration* const list :
             {static_cast<DriverSupport::DSCustomPropertiesConfiguration*>(m_serverSideProperties),
              static_cast<DriverSupport::DSCustomPropertiesConfiguration*>(m_httpProperties)})
        {
            for (const auto& [name, value] : list->GetProperties())
            {
                consider(list->GetPrefix() + name, value);
            }
        }
        return std::vector<kelvo_wstring>(found.begin(), found.end());
    }

    // Has to be called before FinalizeBeforeSave, which uses up the flag for the list secrets;
    // false takes the request back. Pages and lists are told together, so one save does not treat
    // the two kinds of secret differently.
    void TolvaConfiguration::KeepPlainValuesForNextSave(bool in_keep)
    {
        m_keepPropertySecretsPlainOnce = in_keep;
        for (DriverSupport::DSEncryptedConfiguration* const page : GetSecretPages())
        {
            page->KeepPlainValueForNextSave(in_keep);
        }
    }

    // Meaningful after FinalizeBeforeSave, which is when the list secrets' record is rebuilt. Keys
    // of pages come first, then those of list secrets.
    std::vector<kelvo_wstring> TolvaConfiguration::GetSecretsDroppedOnSave()
    {
        std::vector<kelvo_wstring> keys;
        for (DriverSupport::DSEncryptedConfiguration* const page : GetSecretPages())
        {
            if (page->WasValueDroppedOnSave())
            {
                keys.push_back(page->GetPlainKey());
            }
        }
        keys.insert(keys.end(), m_propertySecretsDropped.begin(), m_propertySecretsDropped.end());
        return keys;
    }

    // Digits are taken as they stand, without a check that such a type exists, so "4" gives 4 and
    // "42" gives 42. Other text is tried as a name, and text that is no known name gives 3. An odd
    // entry therefore yields a number instead of an error.
    std::int32_t TolvaConfiguration::GetServerTypeNumber() const
    {
        const kelvo_wstring& text = GetSparkServerType();
        std::uint16_t number = 0;
        if (ParseUInt16(text, number))
        {
            return number;
        }
        std::int32_t named = 0;
        TolvaUtils::ConvertStrToServerType(text.IsNull() ? kelvo_string() : text.GetAsUTF8(), named);
        return (0 != named) ? named : 3;
    }

    // Asks the pages that matter for the chosen mechanism, server type and discovery mode for
    // their notices and shows them in one message box. It changes no settings, and secrets the
    // current choices do not use are not mentioned.
    void TolvaConfiguration::ShowPwdNotSavedInfoMsg(void* in_parentWindow)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CONFIGURATION_NAMESPACE, CONFIGURATION_CLASS);
        // Every secret typed that the save will leave out is told, in one box: the user would
        // otherwise believe it kept.
        std::u16string texts;
        const auto noteText = [&texts](const kelvo_wstring& in_text) {
            if (in_text.IsNull() || (0 == in_text.GetLength()))
            {
                return;
            }
            // The separator goes in front of every text but the first, so two notices are parted
            // by one blank line and none trails at the end.
            texts += (texts.empty() ? u"" : u"\n\n") + in_text.GetAsPlatformWString();
        };
        // The text is an argument, so the page has already been asked for it by the time the value
        // is tested here. A page without a typed value adds nothing, whatever text it returned.
        const auto note = [&noteText](const DriverSupport::DSEncryptedConfiguration* in_page, const kelvo_wstring& in_text) {
            if ((nullptr != in_page) && (0 < in_page->GetConfigVal().GetLength()))
            {
                noteText(in_text);
            }
        };
        const std::uint32_t mechanism = TolvaUtils::ConvertStrToAuthMech(GetAuthMech());
        const bool cookie = GetEnableSamlCookieCaching() == Key(u"1");
        // A text the connect flow reads as a server type must not stop the notices here.
        const std::int32_t serverType = GetServerTypeNumber();

        bool oauthNotices = true;
        // Server types 4 and 5 skip the password notice. On the others, mechanisms 3, 5 and 6 have
        // it, and 12 only when cookie caching is on. Mechanism 3 with type 3 therefore asks the
        // password page, while the same mechanism with type 4 does not.
        if ((4 != serverType) && (5 != serverType))
        {
            if ((3 == mechanism) || (5 == mechanism) || (6 == mechanism) || ((12 == mechanism) && cookie))
            {
                note(m_uidPwdConfig.get(), m_uidPwdConfig->ShowPwdNotSavedInfoMsg(in_parentWindow));
                oauthNotices = false;
            }
            else if (12 == mechanism)
            {
                oauthNotices = false;
            }
        }
        if (oauthNotices && (11 == mechanism))
        {
            note(m_oauthConfig->GetSSLConfig().GetClientKeyPwdConfiguration(),
                 m_oauthConfig->GetSSLConfig().ShowPwdNotSavedInfoMsg(in_parentWindow));
            std::uint16_t flow = 0;
            // A flow that is no number, is 0 or is above 3 is treated like a token the user
            // supplies, so the token page is asked. Flow 1 goes on to the client secret or the key
            // file below, and flows 2 and 3 add no notice of their own.
            if (!ParseUInt16(GetAuth_Flow(), flow) || (0 == flow) || (flow > 3))
            {
                note(&m_oauthConfig->GetTokenConfig(), m_oauthConfig->GetTokenConfig().ShowPwdNotSavedInfoMsg(in_parentWindow));
            }
            else if (1 == flow)
            {
                // Without the key the flow signs no assertion: the client secret is its secret.
                if (GetUseJWTAssertion() != Key(u"1"))
                {
                    DriverSupport::DSUidPwdConfiguration& secret = m_oauthConfig->GetClientSecretConfig();
                    note(&secret, secret.ShowPwdNotSavedInfoMsg(in_parentWindow));
                }
                else
                {
                    note(m_jwtKeyConfig.get(), m_jwtKeyConfig->ShowPwdNotSavedInfoMsg(in_parentWindow));
                }
            }
        }
        // The TLS and proxy secrets do not depend on the mechanism, so these pages are always
        // asked.
        note(m_sslConfig->GetClientKeyPwdConfiguration(), m_sslConfig->ShowPwdNotSavedInfoMsg(in_parentWindow));
        note(m_proxyConfig.get(), m_proxyConfig->ShowPwdNotSavedInfoMsg(in_parentWindow));
        const std::int32_t discoveryMode = TolvaUtils::ConvertStrToServiceDiscoveryMode(
            GetServiceDiscoveryMode(), m_logger, DriverSupport::GetSettingKeyCompareMode());
        // The AOSS pages count in discovery mode 2 only, and their password only when the AOSS
        // mechanism is "3". The pass phrase of the AOSS client key is asked for under any AOSS
        // mechanism.
        if (2 == discoveryMode)
        {
            if (GetValue(Keys::AOSS_AuthMech.Name()) == Key(u"3"))
            {
                note(m_aossUidPwdConfig.get(), m_aossUidPwdConfig->ShowPwdNotSavedInfoMsg(in_parentWindow));
            }
            note(m_aossSslConfig->GetClientKeyPwdConfiguration(), m_aossSslConfig->ShowPwdNotSavedInfoMsg(in_parentWindow));
        }
        note(m_ociConfig.get(), m_ociConfig->ShowPwdNotSavedInfoMsg(in_parentWindow));
        for (const auto& page : m_rowSecretPages)
        {
            note(page.get(), page->ShowConfigNotSavedInfoMsg(in_parentWindow));
        }
        // The same test makes FinalizePropertySecrets drop these values, so the notice and the
        // save go by one choice.
        if (!StoresPropertySecretsEncrypted())
        {
            for (const kelvo_wstring& key : GetPropertySecretsWithValue())
            {
                noteText(kelvo_wstring(u"The value of ") + key +
                     kelvo_wstring(u" is not being saved: secrets are stored only encrypted, and encryption is off "
                                   u"for this configuration (the default where every user of the machine reads it)."));
            }
        }
        // With nothing to tell there is neither a log entry nor a box.
        if (texts.empty())
        {
            return;
        }
        // The text is passed as an argument to a fixed format, because it contains key names the
        // user chose and a percent sign in one would otherwise be read as a format instruction.
        KELVO_LOG_WARNING(m_logger, CONFIGURATION_NAMESPACE, CONFIGURATION_CLASS, "%s",
                          kelvo_wstring(texts).GetAsUTF8().c_str());
        Support::MessageBoxRequest request;
        request.m_owner = in_parentWindow;
        request.m_caption = u"Configuration Value Not Saved";
        request.m_text = texts;
        request.m_style = Support::DialogCodes::MB_ICONWARNING;
        Support::ShowDialogMessageBox(request, m_logger);
    }

    // Like the other page getters below, this returns a reference to an object the configuration
    // owns: edits reach the shared settings, and the reference must not be used after the
    // configuration is gone.
    DriverSupport::DSUidPwdConfiguration& TolvaConfiguration::GetUidPwdConfig()
    {
        return *m_uidPwdConfig;
    }

    DriverSupport::DSUidPwdConfiguration& TolvaConfiguration::GetJWTKeyConfig()
    {
        return *m_jwtKeyConfig;
    }

    DriverSupport::DSSSLConfiguration& TolvaConfiguration::GetSSLConfig()
    {
        return *m_sslConfig;
    }

    DriverSupport::DSProxyConfiguration& TolvaConfiguration::GetProxyConfig()
    {
        return *m_proxyConfig;
    }

    DriverSupport::DSUidPwdConfiguration& TolvaConfiguration::GetAOSSUidPwdConfig()
    {
        return *m_aossUidPwdConfig;
    }

    DriverSupport::DSSSLConfiguration& TolvaConfiguration::GetAOSSSSLConfig()
    {
        return *m_aossSslConfig;
    }

    // Returns the page held in m_ociConfig, the same one that GetSecretPages lists.
    ThriftExtension::TEOCIConfiguration& TolvaConfiguration::GetCOIConfig()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CONFIGURATION_NAMESPACE, CONFIGURATION_CLASS);
        return *m_ociConfig;
    }

    DriverOAuthSupport::OAuthConfiguration& TolvaConfiguration::GetOAuthConfig()
    {
        return *m_oauthConfig;
    }

    // This may be the list the caller gave the constructor; changes made through the reference
    // then show in the caller's object at once. The HTTP list below works the same way.
    DriverSupport::DSServerSidePropertiesConfiguration& TolvaConfiguration::GetServerSidePropertiesConfig()
    {
        return *m_serverSideProperties;
    }

    DriverSupport::DSHTTPPropertiesConfiguration& TolvaConfiguration::GetHTTPPropertiesConfig()
    {
        return *m_httpProperties;
    }
}

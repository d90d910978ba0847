/*
 * Reads the driver-wide settings from the machine hive into one configuration and writes back just
 * the values that changed. Load lays the permitted entries of the key over the base configuration.
 * Save collects the changed settings, checks them and the two property lists, and only then
 * writes. The property lists save through a TDCRegistryKey, which compares against defaults that
 * Save must hand it first. IsUnchangedDriverWideValue is the one test both write paths share, and
 * a failed registry write or delete surfaces as a DSSetupException.
 */
#include "DriverConfig/TDCConfiguration.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "DriverCommon/TolvaSettingKeys.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "Support/PlatformAbstraction/SettingSecrets.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSSetupException.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace Kelvo::DriverConfig
{
    namespace
    {
        constexpr const char* TDC_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* TDC_CLASS = "TDCConfiguration";

        /// Keys that never go driver-wide: the logging keys (saved on their own), the DSN's
        /// own keys and the user names.
        constexpr const char16_t* NOT_DRIVER_WIDE[] = {u"LogLevel",
                                                       u"LogPath",
                                                       u"LogFileCount",
                                                       u"LogFileSize",
                                                       u"Driver",
                                                       u"DSN",
                                                       u"DESCRIPTION",
                                                       Tolva::Keys::Host.m_name,
                                                       Tolva::Keys::Port.m_name,
                                                       Tolva::Keys::Schema.m_name,
                                                       Tolva::Keys::UID.m_name,
                                                       Tolva::Keys::ProxyUID.m_name,
                                                       Tolva::Keys::AOSS_UID.m_name};

        // The one source of stored values for loading, comparing and listing, so all of them look
        // names up under the same Turkish-locale choice.
        const Support::ConfigurationMap& DriverWideMap()
        {
            return DriverSupport::DSProductSettings::GetDriverWideRegistryMap(DriverSupport::IsTurkishDefaultLocale());
        }
    }

    void TDCRegistryKey::DeleteValue(const kelvo_wstring& in_name)
    {
        // Unlike a write, a deletion is not compared with anything first.
        const Support::RegistryResult result = Support::Registry::DeleteValue(
            Support::HIVE_LOCAL_MACHINE, DriverSupport::DSDSNConfiguration::GetDriverWideKeyPath(), in_name);
        if (!result.IsSuccess() && (Support::RegistryStatus::NOT_FOUND != result.m_status))
        {
            throw DriverSupport::DSSetupException(DriverSupport::DSSetupException::SETUP_WRITING_REGISTRY_FAILED);
        }
    }

    void TDCRegistryKey::SetDefaults(const DriverSupport::DSNPropertyList& in_defaults)
    {
        // Replaces the whole earlier list. Until this is called the list is empty, and a name the
        // key does not hold counts as unchanged only when its value is empty.
        m_defaults = in_defaults;
    }

    void TDCRegistryKey::WriteIfChanged(const kelvo_wstring& in_name, const kelvo_wstring& in_value)
    {
        // Null and empty are treated as one value, so a null property neither differs from an
        // absent entry without a default nor reaches the registry as null.
        const kelvo_wstring text = in_value.IsNull() ? kelvo_wstring(u"") : in_value;
        if (!IsUnchangedDriverWideValue(DriverWideMap(), m_defaults, in_name, text))
        {
            SetDriverWideRegistryValue(in_name, text);
        }
    }

    bool IsUnchangedDriverWideValue(const Support::ConfigurationMap& in_stored,
                                    const DriverSupport::DSNPropertyList& in_defaults, const kelvo_wstring& in_name,
                                    const kelvo_wstring& in_value)
    {
        // A held value decides alone and the default is not consulted. With "0" in the key and a
        // default of "1", choosing "1" is a change and gets written; with nothing in the key, the
        // same choice is unchanged.
        const auto held = in_stored.find(in_name);
        if (held != in_stored.end())
        {
            return held->second.GetWString() == in_value;
        }
        const Support::CaseCompareMode mode = DriverSupport::GetSettingKeyCompareMode();
        kelvo_wstring builtIn(u"");
        // The loop runs on after a match, so the last default of a name wins. Save relies on this
        // when it appends an entry to the end of the list.
        for (const auto& [defaultKey, defaultValue] : in_defaults)
        {
            if (defaultKey.CaseInsensitiveEquals(in_name, mode))
            {
                builtIn = defaultValue;
            }
        }
        return builtIn == in_value;
    }

    // Writes without comparing or checking: callers do both beforehand. The value is stored as a
    // string whatever it means. Writing to the machine hive normally needs an elevated process.
    void SetDriverWideRegistryValue(const kelvo_wstring& in_name, const kelvo_wstring& in_value)
    {
        const Support::RegistryResult result =
            Support::Registry::SetValue(Support::HIVE_LOCAL_MACHINE, DriverSupport::DSDSNConfiguration::GetDriverWideKeyPath(),
                                        Support::RegistryValue::MakeString(in_name, in_value));
        if (!result.IsSuccess())
        {
            throw DriverSupport::DSSetupException(DriverSupport::DSSetupException::SETUP_WRITING_REGISTRY_FAILED);
        }
    }

    void LoadPrefixedRegistryValues(const kelvo_wstring& in_prefix, std::size_t in_prefixLength,
                                    DriverSupport::DSCustomPropertyMap& io_target)
    {
        // The length counts UTF-16 units and may cut the prefix short; a length beyond its end
        // takes the whole prefix.
        const std::u16string prefix = in_prefix.GetAsPlatformWString().substr(0, in_prefixLength);
        for (const auto& [key, value] : DriverWideMap())
        {
            const std::u16string name = key.GetAsPlatformWString();
            // The name must be longer than the prefix, so no property with an empty name arises.
            // For the prefix "ab_", the key "ab_x" sets "x", while "ab_" and "AB_x" are passed
            // over.
            if ((name.size() > prefix.size()) && (0 == name.compare(0, prefix.size(), prefix)))
            {
                io_target[kelvo_wstring(name.substr(prefix.size()))] = value.GetWString();
            }
        }
    }

    template <typename TBase>
    Support::ConnectionSettingMap TDCDriverWideProperties<TBase>::ReadOdbcIniSection() const
    {
        // Gives the base class the whole map, ordinary settings included, not just the entries of
        // this list.
        return DriverWideMap();
    }

    template <typename TBase>
    void TDCDriverWideProperties<TBase>::RemoveFromOdbcIni(const kelvo_wstring& in_key)
    {
        m_key->DeleteValue(in_key);
    }

    template <typename TBase>
    void TDCDriverWideProperties<TBase>::WriteToOdbcIni(const kelvo_wstring& in_key, const kelvo_wstring& in_value)
    {
        // The lists and their flags are written on every save: only what changed reaches the
        // key, so an untouched page leaves every user's defaults alone.
        m_key->WriteIfChanged(in_key, in_value);
    }

    // The member templates are defined in this source file, so other sources can link only the
    // instantiations made here. A list with another base needs its own line.
    template class TDCDriverWideProperties<DriverSupport::DSServerSidePropertiesConfiguration>;
    template class TDCDriverWideProperties<DriverSupport::DSHTTPPropertiesConfiguration>;

    // The lists reach the registry through the key they were built with. It must be the same
    // object as in_key, or the defaults Save sets do not reach them. The pointers are used by
    // later calls and must stay valid that long.
    TDCConfiguration::TDCConfiguration(TDCRegistryKey* in_key, TDCServerSidePropertiesConfiguration* in_serverSideProperties,
                                       TDCHTTPPropertiesConfiguration* in_httpProperties, Support::ILogger* in_logger) :
        TolvaConfiguration(kelvo_wstring(u""), REQUEST_CONFIG_DSN, in_logger, true, in_serverSideProperties,
                           in_httpProperties),
        m_key(in_key),
        m_tdcLogger(in_logger),
        m_tdcServerSide(in_serverSideProperties),
        m_tdcHttp(in_httpProperties)
    {
    }

    // Load and Save both filter through this, so a user name or secret found in the key is not
    // copied in by Load's loop, nor written by Save's. Both pass an empty exclusion set, which
    // leaves the fixed list and the secret test to decide.
    bool TDCConfiguration::IsDriverWideKey(const kelvo_wstring& in_key,
                                           const std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess>& in_excluded,
                                           bool in_turkish)
    {
        // The same choice as every setting key: folded under a Turkish default locale, where
        // the locale's own comparison would not match "i" with "I".
        const Support::CaseCompareMode mode = in_turkish ? Support::CASE_COMPARE_FOLDED : Support::CASE_COMPARE_LOCALE;
        for (const char16_t* key : NOT_DRIVER_WIDE)
        {
            if (in_key.CaseInsensitiveEquals(kelvo_wstring(key), mode))
            {
                return false;
            }
        }
        return !Support::SettingSecrets::IsSecretName(in_key) && (0 == in_excluded.count(in_key));
    }

    void TDCConfiguration::Load()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_tdcLogger, TDC_NAMESPACE, TDC_CLASS);
        // Comes before the loop so that values from the key win over what the base load set.
        DSDSNConfiguration::Load(kelvo_wstring(u""));
        const std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess> excluded;
        for (const auto& [key, value] : DriverWideMap())
        {
            if (IsDriverWideKey(key, excluded, IsTurkishLocale()))
            {
                SetValue(key, value.GetWString());
            }
        }
        // Runs last, so that it sees the settings with the driver-wide values already in place.
        InitializeAfterLoad(kelvo_wstring(u""));
    }

    void TDCConfiguration::Save()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_tdcLogger, TDC_NAMESPACE, TDC_CLASS);
        // Must precede the reading of the settings, so that whatever it changes in them is still
        // compared and written.
        FinalizeBeforeSave();
        DriverSupport::DSNPropertyList defaults;
        GetDefaultDriverProperties(defaults);
        // A copy, so that every setting in the loop is compared with the same state of the key.
        const Support::ConfigurationMap stored = DriverWideMap();
        const std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess> excluded;
        const Support::CaseCompareMode mode = DriverSupport::GetSettingKeyCompareMode();
        // The main page shows and stores the SASL transport when none is held, the transport a
        // connection takes without one: an untouched page leaves it unwritten.
        const kelvo_wstring transportKey = Tolva::Keys::ThriftTransport.Name();
        const auto isTransport = [&](const auto& in_default) {
            return in_default.first.CaseInsensitiveEquals(transportKey, mode);
        };
        // Added only when missing, because a later entry would override a real default. With "1"
        // as the default and no stored value, "1" is skipped and any other value is written.
        if (std::none_of(defaults.begin(), defaults.end(), isTransport))
        {
            defaults.emplace_back(transportKey, kelvo_wstring(u"1"));
        }
        // Driver-wide values fill every user's connection settings: a line break or NUL in
        // one is refused before anything is written.
        std::vector<std::pair<kelvo_wstring, kelvo_wstring>> changed;
        for (const auto& [key, value] : GetSettings())
        {
            if (!IsDriverWideKey(key, excluded, IsTurkishLocale()))
            {
                continue;
            }
            // While service discovery is suppressed, these two settings are skipped, and whatever
            // the key holds for them stays as it is.
            if (Tolva::TolvaUtils::IsServiceDiscoverySuppressed() &&
                (key.CaseInsensitiveEquals(Tolva::Keys::ServiceDiscoveryMode.Name(), mode) ||
                 key.CaseInsensitiveEquals(Tolva::Keys::ZKNamespace.Name(), mode)))
            {
                continue;
            }
            // A cleared setting is stored as an empty string, not deleted: if the key holds "x",
            // null becomes "" and is written over it.
            const kelvo_wstring text = value.IsNull() ? kelvo_wstring(u"") : value;
            if (IsUnchangedDriverWideValue(stored, defaults, key, text))
            {
                continue;
            }
            // Only values about to be written are checked, so an unchanged entry already in the
            // key cannot block the save.
            DSDSNConfiguration::CheckStorableEntry(key, text, false);
            changed.emplace_back(key, text);
        }
        // The driver-wide key has no line limit: only the characters are checked.
        CheckPropertyListsStorable(m_tdcServerSide, m_tdcHttp, false);
        // The writes are separate registry calls. If one fails, the exception ends the save,
        // earlier values stay written, and the logging settings and property lists are not
        // reached.
        for (const auto& [key, text] : changed)
        {
            SetDriverWideRegistryValue(key, text);
        }
        // The server-side list reads an absent LCaseSspKeyName as on, as a connection does.
        DriverSupport::DSNPropertyList listDefaults = defaults;
        // Goes last so that it wins over any earlier default of that name. If the key does not
        // hold the flag, "1" stays unwritten and "0" is stored.
        listDefaults.emplace_back(kelvo_wstring(u"LCaseSspKeyName"), kelvo_wstring(u"1"));
        // Must come before SaveDriverSpecific: with no defaults set, a list flag equal to its
        // default "1" would be compared with an empty string and written.
        m_key->SetDefaults(listDefaults);
        SaveLoggingProperties();
        SaveDriverSpecific();
    }
}

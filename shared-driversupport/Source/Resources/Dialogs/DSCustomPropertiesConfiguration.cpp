/*
 * Holds an editable set of properties taken from keys that share a prefix, and writes them back to
 * a connection's settings or to the DSN's odbc.ini section. A load strips the prefix, fills
 * m_current and copies it to m_loaded; edits then go to m_current, and a save compares the two to
 * find the keys to delete. The two subclasses carry a few settings stored without a prefix and
 * wrap each base load and save with their own reads and writes. SetDSN must have accepted a name
 * before properties are loaded from odbc.ini. Failures there are thrown as DSSetupException.
 */
#include "shared-driversupport/Source/Resources/Dialogs/DSCustomPropertiesConfiguration.h"
#include "shared-driversupport/Source/Core/DSSettingKeys.h"

#include "DSI/ODBCIniReader.h"
#include "DSI/ODBCInstaller.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char16_t* KEY_APPLY_SSP_WITH_QUERIES = Keys::ApplySSPWithQueries.m_name;
        constexpr const char16_t* KEY_LCASE_SSP_KEY_NAME = Keys::LCaseSspKeyName.m_name;
        constexpr const char16_t* KEY_HTTP_PATH = Keys::HTTPPath.m_name;

        /// The value of a key in a model's map or connection settings, NULL when absent.
        kelvo_wstring Find(const DSNSettingsMap& in_settings, const kelvo_wstring& in_key)
        {
            // A NULL result stands for a missing key, and Or relies on that to pick its fallback.
            const auto found = in_settings.find(in_key);
            return (found == in_settings.end()) ? kelvo_wstring() : found->second;
        }

        kelvo_wstring Find(const Support::ConnectionSettingMap& in_settings, const kelvo_wstring& in_key)
        {
            const auto found = in_settings.find(in_key);
            return (found == in_settings.end()) ? kelvo_wstring() : found->second.GetWString();
        }

        /// The value when given, else the fallback.
        kelvo_wstring Or(const kelvo_wstring& in_value, const kelvo_wstring& in_fallback)
        {
            // Tests for NULL and not for emptiness, so a setting stored as empty text wins over
            // the fallback.
            return in_value.IsNull() ? in_fallback : in_value;
        }

        // Returns a reference, so when the argument is a temporary the result must be used within
        // the same expression.
        const kelvo_wstring& TextOrEmpty(const kelvo_wstring& in_value)
        {
            return in_value.IsNull() ? kelvo_wstring::GetEmptyString() : in_value;
        }
    }

    // Both maps need the same folded comparison, because a save looks up names of m_loaded in
    // m_current. m_dsn starts out NULL, which ReadOdbcIniSection refuses.
    DSCustomPropertiesConfiguration::DSCustomPropertiesConfiguration(const kelvo_string& in_prefix) :
        m_current(Support::WStringCaseInsensitiveLess(Support::CASE_COMPARE_FOLDED)),
        m_loaded(Support::WStringCaseInsensitiveLess(Support::CASE_COMPARE_FOLDED)),
        m_prefix(kelvo_wstring::CreateFromUTF8(in_prefix))
    {
    }

    DSCustomPropertiesConfiguration::~DSCustomPropertiesConfiguration() = default;

    void DSCustomPropertiesConfiguration::Assign(
        DSCustomPropertyMap& io_map,
        const kelvo_wstring& in_name,
        const kelvo_wstring& in_value)
    {
        // Changes the value alone when the name is known: "Foo" = 1 followed by "foo" = 2 leaves
        // one entry, "Foo" = 2.
        const auto found = io_map.find(in_name);
        if (found == io_map.end())
        {
            io_map.emplace(in_name, in_value);
            return;
        }
        found->second = in_value;
    }

    // The maps hold different value types, text in one and Variant in the other, so the caller
    // passes in_valueOf to turn an entry into text.
    template <typename Map, typename ValueOf>
    void DSCustomPropertiesConfiguration::LoadWithPrefix(const Map& in_source, ValueOf in_valueOf)
    {
        const std::int32_t prefixLength = m_prefix.GetLength();
        for (const auto& entry : in_source)
        {
            // Exactly the prefix: ssp_x is not a server-side property.
            if (entry.first.StartsWith(m_prefix))
            {
                // With the prefix "SSP_" (length 4), the key "SSP_abc" becomes the property "abc".
                Assign(m_current, entry.first.Substr(prefixLength), in_valueOf(entry.second));
            }
        }
        // Taken after the loop, so it also covers properties that were in m_current before a load
        // that does not clear. Saves use it as the baseline for deletions and do not change it.
        m_loaded = m_current;
    }

    void DSCustomPropertiesConfiguration::LoadFromDSNConfiguration(const DSNSettingsMap& in_settings)
    {
        m_current.clear();
        LoadWithPrefix(in_settings, [](const kelvo_wstring& in_value) { return in_value; });
    }

    void DSCustomPropertiesConfiguration::LoadFromConnectionSettings(const Support::ConnectionSettingMap& in_settings)
    {
        m_current.clear();
        LoadWithPrefix(in_settings, [](const Support::Variant& in_value) { return in_value.GetWString(); });
    }

    Support::ConnectionSettingMap DSCustomPropertiesConfiguration::ReadOdbcIniSection() const
    {
        if (m_dsn.IsNull() || !DSI::ODBCInstaller::ValidDSN(m_dsn.GetAsUTF8().c_str(), nullptr))
        {
            throw DSSetupException(DSSetupException::SETUP_INVALID_KEYWORD_VALUE);
        }
        Support::ConnectionSettingMap section;
        // Fetches the whole section, not just prefixed keys, so that the subclasses can find their
        // own settings in it.
        DSI::ODBCIniReader::GetKeyValuePairs(DSI::ODBCIniReader::ODBC_INI, m_dsn, section, nullptr);
        return section;
    }

    void DSCustomPropertiesConfiguration::LoadFromOdbcIni()
    {
        // Read before anything is changed, so a refused DSN leaves both maps as they were.
        // m_current is not cleared here: names found in the section take its value, and other
        // names stay.
        const Support::ConnectionSettingMap section = ReadOdbcIniSection();
        LoadWithPrefix(section, [](const Support::Variant& in_value) { return in_value.GetWString(); });
    }

    void DSCustomPropertiesConfiguration::SetConnectionSetting(
        Support::ConnectionSettingMap& io_settings,
        const kelvo_wstring& in_key,
        const kelvo_wstring& in_value)
    {
        // NULL is stored as empty text, so the key is present afterwards either way.
        io_settings[in_key] = Support::Variant(TextOrEmpty(in_value));
    }

    void DSCustomPropertiesConfiguration::SaveToConnectionSettings(Support::ConnectionSettingMap& io_settings)
    {
        // With a and b loaded and b and c current, this erases the key of a, and the next loop
        // writes b and c. The lookup ignores case, so a name that changed only in case does not
        // count as removed.
        for (const auto& [name, value] : m_loaded)
        {
            if (m_current.count(name) == 0)
            {
                io_settings.erase(m_prefix + name);
            }
        }
        // What the prompt's dialog added or changed goes to the connection too.
        for (const auto& [name, value] : m_current)
        {
            const kelvo_wstring key = m_prefix + name;
            const auto existing = io_settings.find(key);
            if (existing == io_settings.end())
            {
                io_settings.emplace(key, Support::Variant(TextOrEmpty(value)));
            }
            else
            {
                existing->second = Support::Variant(TextOrEmpty(value));
            }
        }
    }

    void DSCustomPropertiesConfiguration::SaveToOdbcIni()
    {
        // Each key is a separate installer call. If one is refused, the exception skips the rest,
        // and the calls made before it are not undone.
        RemoveDeletedFromOdbcIni();
        WriteAllToOdbcIni();
    }

    void DSCustomPropertiesConfiguration::RemoveDeletedFromOdbcIni()
    {
        for (const auto& [name, value] : m_loaded)
        {
            if (m_current.count(name) == 0)
            {
                RemoveFromOdbcIni(m_prefix + name);
            }
        }
    }

    void DSCustomPropertiesConfiguration::WriteAllToOdbcIni()
    {
        for (const auto& [name, value] : m_current)
        {
            WriteToOdbcIni(m_prefix + name, value);
        }
    }

    void DSCustomPropertiesConfiguration::RemoveFromOdbcIni(const kelvo_wstring& in_key)
    {
        // The null value asks for the key to be deleted, as in the ODBC installer's own
        // SQLWritePrivateProfileString; empty text would store an empty value instead. The UTF-8
        // temporaries live until the call returns, so their c_str() pointers stay valid for it.
        if (!DSI::ODBCInstaller::WritePrivateProfileString(
                TextOrEmpty(m_dsn).GetAsUTF8().c_str(), in_key.GetAsUTF8().c_str(), nullptr, "ODBC.INI", nullptr))
        {
            throw DSSetupException(DSSetupException::SETUP_REQUEST_FAILED);
        }
    }

    void DSCustomPropertiesConfiguration::WriteToOdbcIni(const kelvo_wstring& in_key, const kelvo_wstring& in_value)
    {
        // TextOrEmpty keeps a NULL value from being mistaken for a deletion, so the key is written
        // with empty text.
        if (!DSI::ODBCInstaller::WritePrivateProfileString(TextOrEmpty(m_dsn).GetAsUTF8().c_str(),
                                                            in_key.GetAsUTF8().c_str(),
                                                            TextOrEmpty(in_value).GetAsUTF8().c_str(), "ODBC.INI", nullptr))
        {
            throw DSSetupException(DSSetupException::SETUP_REQUEST_FAILED);
        }
    }

    void DSCustomPropertiesConfiguration::SetDSN(const kelvo_wstring& in_dsn)
    {
        // Checked before the assignment. The same check in ReadOdbcIniSection throws a different
        // code.
        if (in_dsn.IsNull() || !DSI::ODBCInstaller::ValidDSN(in_dsn.GetAsUTF8().c_str(), nullptr))
        {
            throw DSSetupException(DSSetupException::SETUP_REQUEST_FAILED);
        }
        m_dsn = in_dsn;
    }

    // m_lcaseSspKeyName is left NULL here until a load or the dialog sets it.
    DSServerSidePropertiesConfiguration::DSServerSidePropertiesConfiguration() :
        DSCustomPropertiesConfiguration("SSP_"),
        m_applySSPWithQueries(u"1")
    {
    }

    void DSServerSidePropertiesConfiguration::LoadFromDSNConfiguration(const DSNSettingsMap& in_settings)
    {
        // The two switches treat a missing key differently: this one goes back to "1", while
        // m_lcaseSspKeyName keeps the value it had.
        m_applySSPWithQueries = Or(Find(in_settings, KEY_APPLY_SSP_WITH_QUERIES), kelvo_wstring(u"1"));
        m_lcaseSspKeyName = Or(Find(in_settings, KEY_LCASE_SSP_KEY_NAME), m_lcaseSspKeyName);
        DSCustomPropertiesConfiguration::LoadFromDSNConfiguration(in_settings);
    }

    void DSServerSidePropertiesConfiguration::LoadFromConnectionSettings(const Support::ConnectionSettingMap& in_settings)
    {
        m_applySSPWithQueries = Or(Find(in_settings, KEY_APPLY_SSP_WITH_QUERIES), kelvo_wstring(u"1"));
        m_lcaseSspKeyName = Or(Find(in_settings, KEY_LCASE_SSP_KEY_NAME), m_lcaseSspKeyName);
        DSCustomPropertiesConfiguration::LoadFromConnectionSettings(in_settings);
    }

    void DSServerSidePropertiesConfiguration::LoadFromOdbcIni()
    {
        // The base goes first, so a refused DSN throws before either switch changes. The section
        // is then read again for the switches, and here both fall back to "1".
        DSCustomPropertiesConfiguration::LoadFromOdbcIni();
        const Support::ConnectionSettingMap section = ReadOdbcIniSection();
        m_applySSPWithQueries = Or(Find(section, KEY_APPLY_SSP_WITH_QUERIES), kelvo_wstring(u"1"));
        m_lcaseSspKeyName = Or(Find(section, KEY_LCASE_SSP_KEY_NAME), kelvo_wstring(u"1"));
    }

    void DSServerSidePropertiesConfiguration::SaveToConnectionSettings(Support::ConnectionSettingMap& io_settings)
    {
        // When the switch is not supported its key is not touched, so an entry already in
        // io_settings stays as it is.
        if (m_applySSPWithQueriesSupported)
        {
            SetConnectionSetting(io_settings, KEY_APPLY_SSP_WITH_QUERIES, m_applySSPWithQueries);
        }
        SetConnectionSetting(io_settings, KEY_LCASE_SSP_KEY_NAME, m_lcaseSspKeyName);
        DSCustomPropertiesConfiguration::SaveToConnectionSettings(io_settings);
    }

    void DSServerSidePropertiesConfiguration::SaveToOdbcIni()
    {
        // The switches are written before the properties, so a refused write here leaves the
        // properties in odbc.ini as they were.
        WriteToOdbcIni(KEY_LCASE_SSP_KEY_NAME, m_lcaseSspKeyName);
        if (m_applySSPWithQueriesSupported)
        {
            WriteToOdbcIni(KEY_APPLY_SSP_WITH_QUERIES, m_applySSPWithQueries);
        }
        DSCustomPropertiesConfiguration::SaveToOdbcIni();
    }

    DSHTTPPropertiesConfiguration::DSHTTPPropertiesConfiguration() : DSCustomPropertiesConfiguration("http.header.")
    {
    }

    void DSHTTPPropertiesConfiguration::LoadFromDSNConfiguration(const DSNSettingsMap& in_settings)
    {
        // A missing path key keeps the current path, so loading settings without one does not
        // blank it.
        m_httpPath = Or(Find(in_settings, KEY_HTTP_PATH), m_httpPath);
        DSCustomPropertiesConfiguration::LoadFromDSNConfiguration(in_settings);
    }

    void DSHTTPPropertiesConfiguration::LoadFromConnectionSettings(const Support::ConnectionSettingMap& in_settings)
    {
        m_httpPath = Or(Find(in_settings, KEY_HTTP_PATH), m_httpPath);
        DSCustomPropertiesConfiguration::LoadFromConnectionSettings(in_settings);
    }

    void DSHTTPPropertiesConfiguration::LoadFromOdbcIni()
    {
        DSCustomPropertiesConfiguration::LoadFromOdbcIni();
        const Support::ConnectionSettingMap section = ReadOdbcIniSection();
        // TextOrEmpty makes sure the path is no longer NULL after this load, even if neither the
        // section nor the object had one.
        m_httpPath = Or(Find(section, KEY_HTTP_PATH), TextOrEmpty(m_httpPath));
    }

    void DSHTTPPropertiesConfiguration::SaveToConnectionSettings(Support::ConnectionSettingMap& io_settings)
    {
        // Written even when the path is NULL, in which case the setting becomes empty text.
        SetConnectionSetting(io_settings, KEY_HTTP_PATH, m_httpPath);
        DSCustomPropertiesConfiguration::SaveToConnectionSettings(io_settings);
    }

    void DSHTTPPropertiesConfiguration::SaveToOdbcIni()
    {
        WriteToOdbcIni(KEY_HTTP_PATH, m_httpPath);
        DSCustomPropertiesConfiguration::SaveToOdbcIni();
    }
}

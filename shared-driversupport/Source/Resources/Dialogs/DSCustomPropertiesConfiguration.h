#pragma once

#include <map>

#include "Support/ConnectionSetting.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDSNConfiguration.h"

namespace Kelvo::DriverSupport
{
    /// Properties by name (the key without its prefix). odbc.ini ignores letter case, so
    /// names that differ only in case are one property (folded the same way in every
    /// locale); the first spelling is kept.
    using DSCustomPropertyMap = std::map<kelvo_wstring, kelvo_wstring, Support::WStringCaseInsensitiveLess>;

    /// The keys of a DSN or connection that share one prefix, as an editable list of (name,
    /// value) pairs, written back into the DSN's odbc.ini section or a connection's settings.
    /// Text stays UTF-8 on every path.
    class DSCustomPropertiesConfiguration
    {
    public:
        explicit DSCustomPropertiesConfiguration(const kelvo_string& in_prefix);
        virtual ~DSCustomPropertiesConfiguration();

        /// Replaces the properties with those of the model's map.
        virtual void LoadFromDSNConfiguration(const DSNSettingsMap& in_settings);

        /// Replaces the properties with those of the connection settings.
        virtual void LoadFromConnectionSettings(const Support::ConnectionSettingMap& in_settings);

        /// Adds the properties of the DSN's odbc.ini section; code 1 for a name the installer
        /// refuses (nothing changes).
        virtual void LoadFromOdbcIni();

        /// Erases the keys of removed properties and writes every current property.
        virtual void SaveToConnectionSettings(Support::ConnectionSettingMap& io_settings);

        /// Removes the keys of removed properties from the DSN's section, then writes every
        /// current property; code 4 when the installer refuses a write.
        virtual void SaveToOdbcIni();

        virtual void RemoveFromOdbcIni(const kelvo_wstring& in_key);
        virtual void WriteToOdbcIni(const kelvo_wstring& in_key, const kelvo_wstring& in_value);

        /// Code 4 for a name the installer refuses; the old name stays.
        void SetDSN(const kelvo_wstring& in_dsn);

        const kelvo_wstring& GetDSN() const
        {
            return m_dsn;
        }

        /// The working properties the dialogs edit.
        DSCustomPropertyMap& GetProperties()
        {
            return m_current;
        }

        const kelvo_wstring& GetPrefix() const
        {
            return m_prefix;
        }

        void RemoveDeletedFromOdbcIni();
        void WriteAllToOdbcIni();

    protected:
        /// Sets a property, keeping the spelling of a name already there.
        static void Assign(DSCustomPropertyMap& io_map, const kelvo_wstring& in_name, const kelvo_wstring& in_value);

        /// Writes a key into connection settings (inserted when absent).
        static void SetConnectionSetting(
            Support::ConnectionSettingMap& io_settings,
            const kelvo_wstring& in_key,
            const kelvo_wstring& in_value);

        /// The DSN's odbc.ini section, whole (another store in a subclass).
        virtual Support::ConnectionSettingMap ReadOdbcIniSection() const;

    private:
        /// Takes every key of the source beginning with the prefix (compared exactly).
        template <typename Map, typename ValueOf>
        void LoadWithPrefix(const Map& in_source, ValueOf in_valueOf);

        DSCustomPropertyMap m_current;
        DSCustomPropertyMap m_loaded;
        kelvo_wstring m_dsn;
        kelvo_wstring m_prefix;
    };

    /// Server-side properties ("SSP_") with the ApplySSPWithQueries and LCaseSspKeyName switches.
    class DSServerSidePropertiesConfiguration : public DSCustomPropertiesConfiguration
    {
    public:
        DSServerSidePropertiesConfiguration();

        void LoadFromDSNConfiguration(const DSNSettingsMap& in_settings) override;
        void LoadFromConnectionSettings(const Support::ConnectionSettingMap& in_settings) override;
        void LoadFromOdbcIni() override;
        void SaveToConnectionSettings(Support::ConnectionSettingMap& io_settings) override;
        void SaveToOdbcIni() override;

        kelvo_wstring m_lcaseSspKeyName;
        kelvo_wstring m_applySSPWithQueries;
        bool m_applySSPWithQueriesSupported = true;
    };

    /// HTTP headers ("http.header.") with the HTTPPath setting.
    class DSHTTPPropertiesConfiguration : public DSCustomPropertiesConfiguration
    {
    public:
        DSHTTPPropertiesConfiguration();

        void LoadFromDSNConfiguration(const DSNSettingsMap& in_settings) override;
        void LoadFromConnectionSettings(const Support::ConnectionSettingMap& in_settings) override;
        void LoadFromOdbcIni() override;
        void SaveToConnectionSettings(Support::ConnectionSettingMap& io_settings) override;
        void SaveToOdbcIni() override;

        kelvo_wstring m_httpPath;
    };
}

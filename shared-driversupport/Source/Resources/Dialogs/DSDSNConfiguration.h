#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Support/ConnectionSetting.h"
#include "Support/WStringCaseInsensitiveLess.h"
#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/GeneralUtils/DSSetupException.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    /// The settings of one data source while it is created, edited or completed: key to
    /// text, keys compared without letter case.
    using DSNSettingsMap = std::map<kelvo_wstring, kelvo_wstring, Support::WStringCaseInsensitiveLess>;

    /// A list of (key, value) pairs in the order they were given.
    using DSNPropertyList = std::vector<std::pair<kelvo_wstring, kelvo_wstring>>;

    /// The in-memory model of one DSN: loaded from an installer attribute list plus the
    /// stored DSN, driver-wide values and built-in defaults, or from a connection's settings;
    /// saved into the DSN's odbc.ini section or back into connection settings. The four
    /// logging keys are driver-wide: every load fills them from the driver-wide key, and a
    /// save writes those that changed there, never into the DSN.
    class DSDSNConfiguration
    {
    public:
        /// Request types.
        static constexpr std::int32_t REQUEST_CONNECTION_PROMPT = 0;
        static constexpr std::int32_t REQUEST_ADD_DSN = 1;
        static constexpr std::int32_t REQUEST_CONFIG_DSN = 2;
        static constexpr std::int32_t REQUEST_REMOVE_DSN = 3;

        /// The in_excludedKeys set (keys never saved nor read from the store) and the
        /// in_legacyKeys table (key to its older names) may be null.
        DSDSNConfiguration(
            const kelvo_wstring& in_driverName,
            Support::ILogger* in_logger,
            std::int32_t in_requestType,
            bool in_editFlag,
            const std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess>* in_excludedKeys = nullptr,
            const std::map<kelvo_wstring, std::vector<kelvo_wstring>, Support::WStringCaseInsensitiveLess>* in_legacyKeys =
                nullptr,
            bool in_isTurkishLocale = false);

        virtual ~DSDSNConfiguration();

        DSDSNConfiguration(const DSDSNConfiguration&) = delete;
        DSDSNConfiguration& operator=(const DSDSNConfiguration&) = delete;

        /// The built-in defaults of the driver.
        virtual void GetDefaultDriverProperties(DSNPropertyList& out_properties) = 0;

        /// Checks the name (CheckDSNName, then the installer: code 7 when it refuses) and stores
        /// it; does nothing on a model loaded from connection settings.
        virtual void SetDSN(const kelvo_wstring& in_name);

        /// Refuses a data source name the store cannot hold as given: empty (code 10), longer
        /// than SQL_MAX_DSN_LENGTH bytes of UTF-8 (code 11), holding CR, LF or NUL (code 12),
        /// beginning or ending with a blank, tab, vertical tab or form feed (code 15).
        static void CheckDSNName(const kelvo_wstring& in_name);

        /// Refuses an entry the store cannot hold as given, so that nothing is written
        /// cut or split into other entries: CR, LF or NUL in the key or the value, or a key
        /// beginning with "[", ";" or "#" after the blanks the installer drops (code 12); a key
        /// beginning or ending with a blank, tab, vertical tab or form feed, or holding "="
        /// (code 14); with in_checkLength, "key=value" longer than the installer reads back
        /// whole (code 13). The detail names the key.
        static void CheckStorableEntry(const kelvo_wstring& in_key, const kelvo_wstring& in_value, bool in_checkLength);

        /// Checks the name and every entry Save would write as they stand now (CheckDSNName,
        /// CheckStorableEntry, CheckDriverSpecificStorable; the logging values without the
        /// line limit); throws the first refusal and changes nothing.
        void CheckStorable() const;

        /// The value, or the empty text when absent.
        const kelvo_wstring& GetValue(const kelvo_wstring& in_key) const;
        void SetValue(const kelvo_wstring& in_key, const kelvo_wstring& in_value);
        bool GetBooleanValue(const kelvo_wstring& in_key) const;

        const kelvo_wstring& GetDSN() const;
        const kelvo_wstring& GetDescription() const;
        void SetDescription(const kelvo_wstring& in_description);
        bool GetEditFlag() const
        {
            return m_editFlag;
        }

        std::int32_t GetRequestType() const
        {
            return m_requestType;
        }

        Support::ILogger* GetLog() const
        {
            return m_logger;
        }

        bool IsTurkishLocale() const
        {
            return m_isTurkishLocale;
        }

        const kelvo_wstring& GetDriverName() const
        {
            return m_driverName;
        }

        DSNSettingsMap& GetSettings()
        {
            return m_settings;
        }

        /// Loads from a connection's settings: their values over the built-in defaults.
        void Load(const Support::ConnectionSettingMap& in_connectionSettings, bool in_fromConnection);

        /// Loads for DSN setup from the installer's attribute list (entries separated by NUL):
        /// attribute values over stored values over driver-wide values over defaults.
        void Load(const kelvo_wstring& in_attributes);

        /// Writes the DSN to odbc.ini (the installer's current mode) and the changed logging
        /// keys driver-wide.
        void Save();

        /// Copies every value but the logging keys into the connection settings.
        void SaveToConnectionSettings(Support::ConnectionSettingMap& io_connectionSettings);

        // Logging keys (driver-wide).
        const kelvo_wstring& GetLogLevel() const;
        const kelvo_wstring& GetLogPath() const;
        const kelvo_wstring& GetLogFileCount() const;
        const kelvo_wstring& GetLogFileSize() const;
        void SetLogLevel(const kelvo_wstring& in_value);
        void SetLogPath(const kelvo_wstring& in_value);
        /// Empty or 0 to 4294967295, else code 8 and nothing changes.
        void SetLogFileCount(const kelvo_wstring& in_value);
        /// Empty or 0 to 4096 (megabytes), else code 9 and nothing changes.
        void SetLogFileSize(const kelvo_wstring& in_value);

        /// The four driver-wide values as the model holds them: the level's digit, the path,
        /// the count as stored, the size in whole megabytes.
        void GetLoggingPropertiesFromDriverWideRegistry(
            kelvo_wstring& out_level,
            kelvo_wstring& out_path,
            kelvo_wstring& out_count,
            kelvo_wstring& out_size) const;

        /// True unless the model was loaded from connection settings.
        bool IsDSNSetup() const
        {
            return !m_loadedFromConnection;
        }

        /// True when the driver-wide key could not be created or written by this user.
        bool IsDriverWideKeyWriteDenied() const;

        /// The driver-wide key path: SOFTWARE\vendor\driver\Driver.
        static kelvo_wstring GetDriverWideKeyPath();

        /// Writes one text value under the driver-wide key; code 6 on failure (logged).
        void SetDriverRegistryValue(const kelvo_wstring& in_name, const kelvo_wstring& in_value);

    protected:
        /// CheckStorable's step for what a subclass writes besides the settings (its own
        /// lists); throws the first refusal. Nothing here.
        virtual void CheckDriverSpecificStorable() const;

        virtual void FinalizeBeforeSave();
        virtual void InitializeAfterLoad(const Support::ConnectionSettingMap& in_connectionSettings);
        virtual void InitializeAfterLoad(const kelvo_wstring& in_attributes);
        virtual void SaveDriverSpecific(Support::ConnectionSettingMap& io_connectionSettings);
        virtual void SaveDriverSpecific();

        void ParseDSNAttribute(const kelvo_wstring& in_attributes);
        void LoadConnSettingDefaults();
        void LoadDefaults();
        void LoadSettings(const Support::ConnectionSettingMap& in_connectionSettings);
        void LoadLoggingProperties();
        void LoadLoggingPropertiesFromDriverWideRegistry();
        void SaveLoggingProperties();

        /// True for the four logging keys.
        bool IsLoggingKey(const kelvo_wstring& in_key) const;

        /// Adds an older name of a key to the table of the constructor: after every load the
        /// older name's value moves to the key when the key was not given, and the older name
        /// is gone either way, so a save never stores both.
        void AddLegacyKey(const kelvo_wstring& in_key, const kelvo_wstring& in_olderName);

        /// Whether Save writes the key into the DSN's section.
        bool IsWrittenToDSN(const kelvo_wstring& in_key) const;

    private:
        void ApplyLegacyKeys();
        void LoadStoredEntries(const kelvo_wstring& in_dsn);

        DSNSettingsMap m_settings;
        bool m_isTurkishLocale;
        kelvo_wstring m_driverName;
        Support::ILogger* m_logger;
        std::int32_t m_requestType;
        bool m_loadedFromConnection = false;
        bool m_editFlag;
        std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess> m_excludedKeys;
        std::map<kelvo_wstring, std::vector<kelvo_wstring>, Support::WStringCaseInsensitiveLess> m_legacyKeys;
        /// Stored values long enough that the installer may have cut them on reading, as read.
        DSNSettingsMap m_possiblyCutValues;
        /// The logging values as loaded, so a save writes only those that changed.
        DSNSettingsMap m_loadedLoggingValues;
    };
}

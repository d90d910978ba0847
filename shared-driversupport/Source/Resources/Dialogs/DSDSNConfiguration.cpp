#include "shared-driversupport/Source/Resources/Dialogs/DSDSNConfiguration.h"
#include "shared-driversupport/Source/Core/DSSettingKeys.h"

#include <charconv>
#include <limits>

#include <sqlext.h>

#include "DSI/DSIFileLogger.h"
#include "DSI/DSILogger.h"
#include "DSI/ODBCIniReader.h"
#include "DSI/ODBCInstaller.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/IniFileConfigurationReader.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "Support/PlatformAbstraction/Registry/RegistryKey.h"
#include "Support/PlatformAbstraction/SettingSecrets.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringResources.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "tools/LogText.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* MODEL_CLASS_NAME = "DSDSNConfiguration";
        constexpr std::uint64_t DEFAULT_LOG_FILE_SIZE = 20971520;
        constexpr std::uint64_t LARGEST_LOG_FILE_SIZE_MB = 4096;

        kelvo_wstring Key(const char16_t* in_name)
        {
            return kelvo_wstring(in_name);
        }

        constexpr const char16_t* KEY_DSN = Keys::DSN.m_name;
        constexpr const char16_t* KEY_DRIVER = u"Driver";
        constexpr const char16_t* KEY_DESCRIPTION = u"DESCRIPTION";
        constexpr const char16_t* KEY_LOG_LEVEL = Keys::LogLevel.m_name;
        constexpr const char16_t* KEY_LOG_PATH = Keys::LogPath.m_name;
        constexpr const char16_t* KEY_LOG_FILE_COUNT = Keys::LogFileCount.m_name;
        constexpr const char16_t* KEY_LOG_FILE_SIZE = Keys::LogFileSize.m_name;
        constexpr const char16_t* LOGGING_KEYS[] = {KEY_LOG_LEVEL, KEY_LOG_PATH, KEY_LOG_FILE_COUNT, KEY_LOG_FILE_SIZE};

        /// Whether the text holds CR, LF or NUL, which no entry of the DSN store can hold.
        bool HasLineBreakOrNul(const kelvo_wstring& in_text)
        {
            if (in_text.IsNull())
            {
                return false;
            }
            const char16_t* const units = in_text.GetConstBuffer();
            for (std::int32_t index = 0; index < in_text.GetLength(); ++index)
            {
                if ((u'\r' == units[index]) || (u'\n' == units[index]) || (u'\0' == units[index]))
                {
                    return true;
                }
            }
            return false;
        }

        /// The blanks the ODBC installer drops from both ends of a section name, a key and a
        /// value when it writes them (line breaks are refused before this matters).
        bool IsDroppedBlank(char in_character)
        {
            return (' ' == in_character) || ('\t' == in_character) || ('\v' == in_character) || ('\f' == in_character);
        }

        /// Whether the text begins or ends with a blank the installer drops.
        bool HasDroppedBlankAtAnEnd(const std::string& in_text)
        {
            return !in_text.empty() && (IsDroppedBlank(in_text.front()) || IsDroppedBlank(in_text.back()));
        }

        /// The text as the installer writes it: without the blanks at its ends.
        std::string WithoutDroppedBlanks(const std::string& in_text)
        {
            std::size_t first = 0;
            std::size_t last = in_text.size();
            while ((first < last) && IsDroppedBlank(in_text[first]))
            {
                ++first;
            }
            while ((last > first) && IsDroppedBlank(in_text[last - 1]))
            {
                --last;
            }
            return in_text.substr(first, last - first);
        }

        /// The key for a message: quoted, at most 64 bytes of it (a refused key may be of any
        /// length), every control byte written as an escape as the log sinks write it
        /// (AppendEscapedLogText): a refused key is what a caller sent, and its bytes must not
        /// reach a terminal or a dialog raw.
        std::string PrintableKey(const std::string& in_key)
        {
            constexpr std::size_t LONGEST_SHOWN = 64;
            std::string shown = "\"";
            AppendEscapedLogText(std::string_view(in_key).substr(0, LONGEST_SHOWN), shown);
            return shown + ((in_key.size() > LONGEST_SHOWN) ? "...\"" : "\"");
        }

        /// A whole decimal number without sign or blanks that fits the type.
        template <typename NumberType>
        bool ParseUnsigned(const kelvo_wstring& in_text, NumberType& out_number)
        {
            const std::string text = in_text.GetAsUTF8();
            if (text.empty())
            {
                return false;
            }
            const auto result = std::from_chars(text.data(), text.data() + text.size(), out_number);
            return (std::errc() == result.ec) && (text.data() + text.size() == result.ptr);
        }

        /// A text value of a registry key, NULL when absent or not text.
        kelvo_wstring ReadRegistryText(Support::RegistryHive in_hive, const kelvo_wstring& in_path, const kelvo_wstring& in_name)
        {
            Support::RegistryKey key;
            if (!key.Open(in_hive, in_path).IsSuccess())
            {
                return kelvo_wstring();
            }
            Support::RegistryValue value;
            if ((Support::RegistryStatus::SUCCESS != key.QueryValue(in_name, value)) ||
                ((Support::REGTYPE_SZ != value.m_type) && (Support::REGTYPE_EXPAND_SZ != value.m_type)))
            {
                return kelvo_wstring();
            }
            std::u16string units = value.GetUnits();
            while (!units.empty() && (u'\0' == units.back()))
            {
                units.pop_back();
            }
            return kelvo_wstring(units);
        }

        /// The value in the driver-wide ini file beside the library, NULL when the file or
        /// the key is absent (or the file cannot be read).
        kelvo_wstring ReadIniValue(const kelvo_wstring& in_name)
        {
            try
            {
                Support::ConfigurationMap settings;
                Support::IniFileConfigurationReader reader(false, DSProductSettings::GetModuleInstance());
                reader.SetFileEncoding(Support::ENC_UTF8);
                const kelvo_wstring section(u"Driver");
                if (!reader.LoadConfiguration(settings, Support::KelvoSettingReader::GetSettingsFileName(), &section))
                {
                    return kelvo_wstring();
                }
                const auto found = settings.find(in_name);
                return (found == settings.end()) ? kelvo_wstring() : found->second.GetWString();
            }
            catch (const std::exception&)
            {
                return kelvo_wstring();
            }
        }

        /// The driver-wide value as it stands now, in the driver's own lookup order: the ini
        /// file beside the library, the current user's key, the machine's. Read afresh each
        /// time, since the process-wide reader keeps what it read first.
        kelvo_wstring ReadDriverWideValue(const kelvo_wstring& in_name, const kelvo_wstring& in_default)
        {
            kelvo_wstring fromIni = ReadIniValue(in_name);
            if (!fromIni.IsNull())
            {
                return fromIni;
            }
            const kelvo_wstring path = DSDSNConfiguration::GetDriverWideKeyPath();
            for (const Support::RegistryHive hive : {Support::HIVE_CURRENT_USER, Support::HIVE_LOCAL_MACHINE})
            {
                kelvo_wstring value = ReadRegistryText(hive, path, in_name);
                if (!value.IsNull())
                {
                    return value;
                }
            }
            return in_default;
        }
    }

    DSDSNConfiguration::DSDSNConfiguration(
        const kelvo_wstring& in_driverName,
        Support::ILogger* in_logger,
        std::int32_t in_requestType,
        bool in_editFlag,
        const std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess>* in_excludedKeys,
        const std::map<kelvo_wstring, std::vector<kelvo_wstring>, Support::WStringCaseInsensitiveLess>* in_legacyKeys,
        bool in_isTurkishLocale) :
        m_settings(Support::WStringCaseInsensitiveLess(in_isTurkishLocale ? Support::CASE_COMPARE_FOLDED
                                                                           : Support::CASE_COMPARE_LOCALE)),
        m_isTurkishLocale(in_isTurkishLocale),
        m_driverName(in_driverName),
        m_logger(in_logger),
        m_requestType(in_requestType),
        m_editFlag(in_editFlag),
        m_excludedKeys(m_settings.key_comp()),
        m_legacyKeys(m_settings.key_comp()),
        m_possiblyCutValues(m_settings.key_comp()),
        m_loadedLoggingValues(m_settings.key_comp())
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME);
        if (nullptr != in_excludedKeys)
        {
            m_excludedKeys.insert(in_excludedKeys->begin(), in_excludedKeys->end());
        }
        if (nullptr != in_legacyKeys)
        {
            m_legacyKeys.insert(in_legacyKeys->begin(), in_legacyKeys->end());
        }
    }

    DSDSNConfiguration::~DSDSNConfiguration() = default;

    void DSDSNConfiguration::SetDSN(const kelvo_wstring& in_name)
    {
        if (m_loadedFromConnection)
        {
            return;
        }
        CheckDSNName(in_name);
        if (!DSI::ODBCInstaller::ValidDSN(in_name.GetAsUTF8().c_str(), m_logger))
        {
            throw DSSetupException(DSSetupException::SETUP_INVALID_DSN_CHARACTERS);
        }
        m_settings[Key(KEY_DSN)] = in_name;
    }

    void DSDSNConfiguration::CheckDSNName(const kelvo_wstring& in_name)
    {
        if (in_name.IsNull() || (0 == in_name.GetLength()))
        {
            throw DSSetupException(DSSetupException::SETUP_EMPTY_DSN_NAME);
        }
        // The installer checks neither line breaks nor NUL: a name with them would write a
        // section header of another name.
        if (HasLineBreakOrNul(in_name))
        {
            throw DSSetupException(DSSetupException::SETUP_UNSTORABLE_CHARACTER);
        }
        // The installer writes the section header without them but looks the name up as
        // given: every later entry would start a section of its own, and the DSN would never
        // be read back.
        if (HasDroppedBlankAtAnEnd(in_name.GetAsUTF8()))
        {
            throw DSSetupException(DSSetupException::SETUP_DSN_NAME_NOT_READ_AS_GIVEN);
        }
        if (in_name.GetAsUTF8().size() > SQL_MAX_DSN_LENGTH)
        {
            throw DSSetupException(DSSetupException::SETUP_DSN_NAME_TOO_LONG);
        }
    }

    void DSDSNConfiguration::CheckStorableEntry(const kelvo_wstring& in_key, const kelvo_wstring& in_value,
                                                bool in_checkLength)
    {
        const std::string key = in_key.IsNull() ? std::string() : in_key.GetAsUTF8();
        // A line break would end the entry and start another one (or a section) of the
        // caller's choosing; a key beginning with "[" is read back as a section header, one
        // beginning with ";" or "#" as a comment. The installer writes the key without the
        // blanks at its ends, so what follows them is where the line begins.
        const std::string written = WithoutDroppedBlanks(key);
        const bool badKeyStart =
            !written.empty() && (('[' == written[0]) || (';' == written[0]) || ('#' == written[0]));
        if (HasLineBreakOrNul(in_key) || HasLineBreakOrNul(in_value) || badKeyStart)
        {
            throw DSSetupException(DSSetupException::SETUP_UNSTORABLE_CHARACTER, "Key: " + PrintableKey(key) + ".");
        }
        // Blanks at the ends are dropped, and the line is read back split at its first "=":
        // either way the entry read is another key than the one given.
        if (HasDroppedBlankAtAnEnd(key) || (std::string::npos != key.find('=')))
        {
            throw DSSetupException(DSSetupException::SETUP_KEY_NOT_READ_AS_GIVEN, "Key: " + PrintableKey(key) + ".");
        }
        const std::size_t valueLength = in_value.IsNull() ? 0 : in_value.GetAsUTF8().size();
        if (in_checkLength && DSI::ODBCIniReader::MayHaveBeenCut(key.size(), valueLength))
        {
            throw DSSetupException(DSSetupException::SETUP_VALUE_TOO_LONG,
                                   "Key: " + PrintableKey(key) + " (" + std::to_string(valueLength) + " bytes).");
        }
    }

    bool DSDSNConfiguration::IsWrittenToDSN(const kelvo_wstring& in_key) const
    {
        return (0 == m_excludedKeys.count(in_key)) && !in_key.CaseInsensitiveEquals(Key(KEY_DSN)) &&
               !IsLoggingKey(in_key) && !in_key.IsNull() && (0 < in_key.GetLength());
    }

    void DSDSNConfiguration::CheckStorable() const
    {
        CheckDSNName(GetDSN());
        CheckStorableEntry(Key(KEY_DRIVER), m_driverName, true);
        for (const auto& [key, value] : m_settings)
        {
            if (IsWrittenToDSN(key))
            {
                CheckStorableEntry(key, value, true);
            }
            else if (IsLoggingKey(key))
            {
                // The logging values go driver-wide, where no line limit applies; a line break
                // is no part of a path, level or count either.
                CheckStorableEntry(key, value, false);
            }
        }
        CheckDriverSpecificStorable();
    }

    void DSDSNConfiguration::CheckDriverSpecificStorable() const
    {
    }

    const kelvo_wstring& DSDSNConfiguration::GetValue(const kelvo_wstring& in_key) const
    {
        const auto found = m_settings.find(in_key);
        return (found == m_settings.end()) ? kelvo_wstring::GetEmptyString() : found->second;
    }

    void DSDSNConfiguration::SetValue(const kelvo_wstring& in_key, const kelvo_wstring& in_value)
    {
        m_settings[in_key] = in_value;
    }

    bool DSDSNConfiguration::GetBooleanValue(const kelvo_wstring& in_key) const
    {
        const kelvo_wstring& value = GetValue(in_key);
        if (value.IsNull() || (0 == value.GetLength()))
        {
            return false;
        }
        switch (value.GetConstBuffer()[0])
        {
            case u'0':
            case u'F':
            case u'N':
            case u'f':
            case u'n':
                return false;
            default:
                return true;
        }
    }

    const kelvo_wstring& DSDSNConfiguration::GetDSN() const
    {
        return GetValue(Key(KEY_DSN));
    }

    const kelvo_wstring& DSDSNConfiguration::GetDescription() const
    {
        return GetValue(Key(KEY_DESCRIPTION));
    }

    void DSDSNConfiguration::SetDescription(const kelvo_wstring& in_description)
    {
        SetValue(Key(KEY_DESCRIPTION), in_description);
    }

    void DSDSNConfiguration::Load(const Support::ConnectionSettingMap& in_connectionSettings, bool in_fromConnection)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME);
        m_loadedFromConnection = in_fromConnection;
        m_possiblyCutValues.clear();
        LoadConnSettingDefaults();
        LoadSettings(in_connectionSettings);
        ApplyLegacyKeys();
        InitializeAfterLoad(in_connectionSettings);
    }

    void DSDSNConfiguration::Load(const kelvo_wstring& in_attributes)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME);
        m_loadedFromConnection = false;
        m_possiblyCutValues.clear();
        ParseDSNAttribute(in_attributes);
        const kelvo_wstring dsn = GetDSN();
        if (!dsn.IsNull() && (0 < dsn.GetLength()))
        {
            if (!DSI::ODBCInstaller::ValidDSN(dsn.GetAsUTF8().c_str(), m_logger))
            {
                throw DSSetupException(DSSetupException::SETUP_INVALID_KEYWORD_VALUE);
            }
            LoadStoredEntries(dsn);
        }
        ApplyLegacyKeys();
        LoadDefaults();
        InitializeAfterLoad(in_attributes);
    }

    void DSDSNConfiguration::LoadStoredEntries(const kelvo_wstring& in_dsn)
    {
        DSI::DSIConnSettingRequestMap stored;
        DSI::ODBCIniReader::GetKeyValuePairs(DSI::ODBCIniReader::ODBC_INI, in_dsn, stored, m_logger);
        for (const auto& [key, value] : stored)
        {
            if (m_excludedKeys.count(key) > 0)
            {
                continue;
            }
            const kelvo_wstring& text = value.GetWString();
            if (DSI::ODBCIniReader::MayHaveBeenCut(key.GetAsUTF8().size(), text.GetAsUTF8().size()))
            {
                m_possiblyCutValues[key] = text;
            }
            // Values of the attribute list win over stored ones.
            m_settings.emplace(key, text);
        }
    }

    void DSDSNConfiguration::AddLegacyKey(const kelvo_wstring& in_key, const kelvo_wstring& in_olderName)
    {
        m_legacyKeys[in_key].push_back(in_olderName);
    }

    void DSDSNConfiguration::ApplyLegacyKeys()
    {
        for (const auto& [key, olderNames] : m_legacyKeys)
        {
            // The first older name given stands for a key not given itself; the others, and
            // all of them beside a given key, go: the reader would never take them, and a
            // secret among them would otherwise be stored in clear beside its encrypted key.
            for (const kelvo_wstring& olderName : olderNames)
            {
                const auto found = m_settings.find(olderName);
                if (found == m_settings.end())
                {
                    continue;
                }
                kelvo_wstring value = found->second;
                m_settings.erase(found);
                m_settings.emplace(key, value);
            }
        }
    }

    void DSDSNConfiguration::ParseDSNAttribute(const kelvo_wstring& in_attributes)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME);
        if (in_attributes.IsNull() || (0 == in_attributes.GetLength()))
        {
            return;
        }
        const char16_t* const units = in_attributes.GetConstBuffer();
        const std::int32_t length = in_attributes.GetLength();
        bool first = true;
        for (std::int32_t start = 0; start < length;)
        {
            std::int32_t end = start;
            while ((end < length) && (u'\0' != units[end]))
            {
                ++end;
            }
            const kelvo_wstring entry(units + start, end - start);
            start = end + 1;
            const std::int32_t equals = entry.Find(kelvo_wstring(u"="));
            const kelvo_wstring key = (equals < 0) ? entry : entry.Substr(0, equals);
            const kelvo_wstring value = (equals < 0) ? kelvo_wstring() : entry.Substr(equals + 1);
            if (first)
            {
                first = false;
                // Server-side properties may carry anything, secrets included.
                const bool secret = Support::SettingSecrets::IsSecretName(key) || key.StartsWith(kelvo_wstring(u"SSP_"));
                const std::string printable =
                    (equals < 0) ? entry.GetAsUTF8()
                                 : key.GetAsUTF8() + "=" + (secret ? Support::SettingSecrets::MASK : value.GetAsUTF8());
                KELVO_LOG_INFO(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME, "%s", printable.c_str());
            }
            if (equals < 0)
            {
                continue;
            }
            if (key == Key(KEY_DSN))
            {
                SetDSN(value);
                continue;
            }
            m_settings[key] = value;
        }
    }

    void DSDSNConfiguration::LoadConnSettingDefaults()
    {
        LoadLoggingProperties();
        DSNPropertyList defaults;
        GetDefaultDriverProperties(defaults);
        for (const auto& [key, value] : defaults)
        {
            m_settings[key] = value;
        }
    }

    void DSDSNConfiguration::LoadDefaults()
    {
        m_settings[Key(KEY_DRIVER)] = m_driverName;
        LoadLoggingProperties();
        DSNPropertyList defaults;
        GetDefaultDriverProperties(defaults);
        for (const auto& [key, value] : defaults)
        {
            if (m_settings.count(key) == 0)
            {
                m_settings.emplace(key, DSProductSettings::GetDriverWideRegistryValueOr(key, value, m_isTurkishLocale));
            }
        }
    }

    void DSDSNConfiguration::LoadSettings(const Support::ConnectionSettingMap& in_connectionSettings)
    {
        for (const auto& [key, value] : in_connectionSettings)
        {
            m_settings[key] = value.GetWString();
            if (key == Key(KEY_DRIVER))
            {
                m_driverName = value.GetWString();
            }
        }
    }

    bool DSDSNConfiguration::IsLoggingKey(const kelvo_wstring& in_key) const
    {
        for (const char16_t* loggingKey : LOGGING_KEYS)
        {
            if (!m_settings.key_comp()(in_key, Key(loggingKey)) && !m_settings.key_comp()(Key(loggingKey), in_key))
            {
                return true;
            }
        }
        return false;
    }

    void DSDSNConfiguration::Save()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME);
        const std::string dsn = GetDSN().GetAsUTF8();
        // The installer empties the section before anything is written back: a value it may
        // have cut when reading would be stored cut. Checked before the secrets take their
        // stored form, so a refused save leaves the model as it was.
        for (const auto& [key, value] : m_possiblyCutValues)
        {
            const auto current = m_settings.find(key);
            if ((current != m_settings.end()) && (current->second == value))
            {
                KELVO_LOG_ERROR(
                    m_logger, DS_NAMESPACE, MODEL_CLASS_NAME,
                    "The stored value of %s in DSN %s may have been cut by the ODBC installer; the DSN is not saved.",
                    key.GetAsUTF8().c_str(), dsn.c_str());
                throw DSSetupException(DSSetupException::SETUP_REQUEST_FAILED);
            }
        }
        CheckDSNName(GetDSN());
        // Every entry is checked in its stored form (secrets encrypted) before the first
        // write: a refused save writes nothing and leaves the model as it was.
        const DSNSettingsMap beforeFinalize = m_settings;
        FinalizeBeforeSave();
        try
        {
            CheckStorable();
        }
        catch (const DSSetupException& exception)
        {
            m_settings = beforeFinalize;
            kelvo_wstring text;
            KELVO_LOG_ERROR(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME, "DSN %s is not saved: %s",
                            PrintableKey(dsn).c_str(),
                            DSStringResources::GetTextForEnumValue(exception, text).GetAsUTF8().c_str());
            throw;
        }
        // A DSN the installer would not create is a failed save, never a silent success.
        if (!DSI::ODBCInstaller::WriteDSNToIni(dsn.c_str(), m_driverName.GetAsUTF8().c_str(), m_logger))
        {
            KELVO_LOG_ERROR(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME, "The ODBC installer did not create DSN %s.", dsn.c_str());
            throw DSSetupException(DSSetupException::SETUP_REQUEST_FAILED);
        }
        for (const auto& [key, value] : m_settings)
        {
            // The installer has no entry with an empty name to remove: nothing to do for one.
            if (!IsWrittenToDSN(key))
            {
                continue;
            }
            const std::string text = value.IsNull() ? std::string() : value.GetAsUTF8();
            if (!DSI::ODBCInstaller::WritePrivateProfileString(
                    dsn.c_str(), key.GetAsUTF8().c_str(), text.c_str(), "ODBC.INI", m_logger))
            {
                KELVO_LOG_ERROR(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME, "Writing %s of DSN %s failed.",
                                key.GetAsUTF8().c_str(), dsn.c_str());
                throw DSSetupException(DSSetupException::SETUP_REQUEST_FAILED);
            }
        }
        SaveLoggingProperties();
        SaveDriverSpecific();
    }

    void DSDSNConfiguration::SaveToConnectionSettings(Support::ConnectionSettingMap& io_connectionSettings)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME);
        FinalizeBeforeSave();
        for (const auto& [key, value] : m_settings)
        {
            if (IsLoggingKey(key))
            {
                continue;
            }
            io_connectionSettings[key] = Support::Variant(value);
        }
        SaveDriverSpecific(io_connectionSettings);
    }

    const kelvo_wstring& DSDSNConfiguration::GetLogLevel() const
    {
        return GetValue(Key(KEY_LOG_LEVEL));
    }

    const kelvo_wstring& DSDSNConfiguration::GetLogPath() const
    {
        return GetValue(Key(KEY_LOG_PATH));
    }

    const kelvo_wstring& DSDSNConfiguration::GetLogFileCount() const
    {
        return GetValue(Key(KEY_LOG_FILE_COUNT));
    }

    const kelvo_wstring& DSDSNConfiguration::GetLogFileSize() const
    {
        return GetValue(Key(KEY_LOG_FILE_SIZE));
    }

    void DSDSNConfiguration::SetLogLevel(const kelvo_wstring& in_value)
    {
        SetValue(Key(KEY_LOG_LEVEL), in_value);
    }

    void DSDSNConfiguration::SetLogPath(const kelvo_wstring& in_value)
    {
        SetValue(Key(KEY_LOG_PATH), in_value);
    }

    void DSDSNConfiguration::SetLogFileCount(const kelvo_wstring& in_value)
    {
        std::uint32_t count = 0;
        if (!in_value.IsNull() && (0 < in_value.GetLength()) && !ParseUnsigned(in_value, count))
        {
            throw DSSetupException(DSSetupException::SETUP_INVALID_LOG_FILE_COUNT);
        }
        SetValue(Key(KEY_LOG_FILE_COUNT), in_value);
    }

    void DSDSNConfiguration::SetLogFileSize(const kelvo_wstring& in_value)
    {
        std::uint16_t size = 0;
        if (!in_value.IsNull() && (0 < in_value.GetLength()) &&
            (!ParseUnsigned(in_value, size) || (size > LARGEST_LOG_FILE_SIZE_MB)))
        {
            throw DSSetupException(DSSetupException::SETUP_INVALID_LOG_FILE_SIZE);
        }
        SetValue(Key(KEY_LOG_FILE_SIZE), in_value);
    }

    void DSDSNConfiguration::GetLoggingPropertiesFromDriverWideRegistry(
        kelvo_wstring& out_level,
        kelvo_wstring& out_path,
        kelvo_wstring& out_count,
        kelvo_wstring& out_size) const
    {
        const kelvo_wstring level = ReadDriverWideValue(Key(KEY_LOG_LEVEL), kelvo_wstring(u"0"));
        out_level = kelvo_wstring(std::to_string(static_cast<int>(DSI::DSILogger::ConvertStringToLogLevel(level))));
        out_path = ReadDriverWideValue(Key(KEY_LOG_PATH), kelvo_wstring(u""));
        out_count = ReadDriverWideValue(Key(KEY_LOG_FILE_COUNT), kelvo_wstring(u"50"));
        // Sizes may carry a unit ("10M"), as the logger reads them.
        const kelvo_wstring size = ReadDriverWideValue(Key(KEY_LOG_FILE_SIZE), kelvo_wstring());
        const std::uint64_t bytes = size.IsNull() ? DEFAULT_LOG_FILE_SIZE
                                                  : DSI::DSIFileLogger::ParseByteSize(size.GetAsUTF8(), DEFAULT_LOG_FILE_SIZE);
        out_size = kelvo_wstring(std::to_string(bytes >> 20));
    }

    void DSDSNConfiguration::LoadLoggingProperties()
    {
        LoadLoggingPropertiesFromDriverWideRegistry();
    }

    void DSDSNConfiguration::LoadLoggingPropertiesFromDriverWideRegistry()
    {
        kelvo_wstring values[4];
        GetLoggingPropertiesFromDriverWideRegistry(values[0], values[1], values[2], values[3]);
        m_loadedLoggingValues.clear();
        for (std::size_t index = 0; index < 4; ++index)
        {
            m_settings[Key(LOGGING_KEYS[index])] = values[index];
            m_loadedLoggingValues[Key(LOGGING_KEYS[index])] = values[index];
        }
    }

    void DSDSNConfiguration::SaveLoggingProperties()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME);
        try
        {
            for (const char16_t* loggingKey : LOGGING_KEYS)
            {
                const kelvo_wstring& value = GetValue(Key(loggingKey));
                const auto loaded = m_loadedLoggingValues.find(Key(loggingKey));
                // Only what the user changed: a save must not rewrite "10M" as a byte count, nor
                // need rights on the driver-wide key when logging was never touched.
                if ((loaded != m_loadedLoggingValues.end()) && (loaded->second == value))
                {
                    continue;
                }
                if (Key(loggingKey) != Key(KEY_LOG_FILE_SIZE))
                {
                    SetDriverRegistryValue(Key(loggingKey), value);
                    continue;
                }
                std::uint64_t megabytes = 0;
                if (!value.IsNull() && (0 < value.GetLength()) &&
                    (!ParseUnsigned(value, megabytes) || (megabytes > LARGEST_LOG_FILE_SIZE_MB)))
                {
                    throw DSSetupException(DSSetupException::SETUP_INVALID_LOG_FILE_SIZE);
                }
                SetDriverRegistryValue(Key(loggingKey), kelvo_wstring(std::to_string(megabytes << 20)));
            }
        }
        catch (const DSSetupException& exception)
        {
            KELVO_LOG_ERROR(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME, "%s", exception.what());
            std::uint16_t mode = DSI::ODBCInstaller::MODE_BOTH_DSN;
            if (DSI::ODBCInstaller::GetConfigMode(mode, m_logger) && (DSI::ODBCInstaller::MODE_USER_DSN == mode))
            {
                // A user DSN stays saved for a user without rights on the driver-wide key.
                return;
            }
            throw;
        }
    }

    kelvo_wstring DSDSNConfiguration::GetDriverWideKeyPath()
    {
        return kelvo_wstring(u"SOFTWARE\\") + DSProductSettings::GetVendorName() + kelvo_wstring(u"\\") +
               DSProductSettings::GetDriverName() + kelvo_wstring(u"\\Driver");
    }

    void DSDSNConfiguration::SetDriverRegistryValue(const kelvo_wstring& in_name, const kelvo_wstring& in_value)
    {
        const kelvo_wstring path = GetDriverWideKeyPath();
        const Support::RegistryResult result = Support::Registry::SetValue(
            Support::HIVE_LOCAL_MACHINE, path, Support::RegistryValue::MakeString(in_name, in_value));
        if (!result.IsSuccess())
        {
            KELVO_LOG_ERROR(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME,
                            "Error occurred while saving configuration %s=%s. Error message: %s",
                            in_name.GetAsUTF8().c_str(), in_value.GetAsUTF8().c_str(), result.m_message.c_str());
            throw DSSetupException(DSSetupException::SETUP_WRITING_REGISTRY_FAILED);
        }
        // The driver reads the ini file beside it and the current user's key first: a value
        // there hides the one just written.
        const kelvo_wstring fromIni = ReadIniValue(in_name);
        const kelvo_wstring shadow = fromIni.IsNull() ? ReadRegistryText(Support::HIVE_CURRENT_USER, path, in_name) : fromIni;
        if (!shadow.IsNull())
        {
            KELVO_LOG_WARNING(m_logger, DS_NAMESPACE, MODEL_CLASS_NAME,
                              "The driver-wide %s written for the machine is shadowed by the value %s of the %s.",
                              in_name.GetAsUTF8().c_str(), shadow.GetAsUTF8().c_str(),
                              fromIni.IsNull() ? "current user's registry key" : "driver's ini file");
        }
    }

    bool DSDSNConfiguration::IsDriverWideKeyWriteDenied() const
    {
        return Support::RegistryStatus::ACCESS_DENIED == Support::Registry::CheckWritable(Support::HIVE_LOCAL_MACHINE).m_status;
    }

    void DSDSNConfiguration::FinalizeBeforeSave()
    {
    }

    void DSDSNConfiguration::InitializeAfterLoad(const Support::ConnectionSettingMap& /* in_connectionSettings */)
    {
    }

    void DSDSNConfiguration::InitializeAfterLoad(const kelvo_wstring& /* in_attributes */)
    {
    }

    void DSDSNConfiguration::SaveDriverSpecific(Support::ConnectionSettingMap& /* io_connectionSettings */)
    {
    }

    void DSDSNConfiguration::SaveDriverSpecific()
    {
    }
}

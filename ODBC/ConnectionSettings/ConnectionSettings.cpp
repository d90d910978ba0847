#include "ODBC/ConnectionSettings/ConnectionSettings.h"

#include <algorithm>
#include <set>
#include <string>

#include "DSI/IConnection.h"
#include "DSI/ODBCSemantics.h"
#include "ODBC/Attributes/IConnectionContext.h"
#include "ODBC/ODBCDiagnostics/KelvoWStringHelper.h"
#include "DSI/ODBCIniReader.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/ConnectionSettingParser.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/SupportError.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/SettingSecrets.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using DSI::DSIConnSettingRequestMap;
    using DSI::DSIConnSettingResponseMap;
    using Support::ConnectionSetting;
    using Support::ConnectionSettingParser;
    using Support::kelvo_wstring;
    using Support::Variant;

    namespace
    {
        constexpr const char* LOG_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* LOG_CLASS = "ConnectionSettings";

        const kelvo_wstring& DsnKey()
        {
            static const auto* const s_key = new kelvo_wstring(u"DSN");
            return *s_key;
        }

        const kelvo_wstring& DriverKey()
        {
            static const auto* const s_key = new kelvo_wstring(u"DRIVER");
            return *s_key;
        }

        /// The order of setting keys the driver's semantics choose for the connection.
        Support::CaseCompareMode KeyMode(DSI::IConnection& in_connection)
        {
            if (!DriverSingleton::HasInstance())
            {
                return Support::CASE_COMPARE_LOCALE;
            }
            return static_cast<Support::CaseCompareMode>(
                DriverSingleton::GetInstanceUnlocked()->GetSemantics().GetKeyComparisonMode(&in_connection));
        }

        /// Values compare by their exact text.
        bool SameValue(const Variant& in_left, const Variant& in_right)
        {
            return in_left.GetWString() == in_right.GetWString();
        }

        /// "{[A] [B]}" of keys.
        kelvo_wstring KeyList(const std::vector<kelvo_wstring>& in_keys)
        {
            kelvo_wstring list(u"{");
            for (std::size_t i = 0; i < in_keys.size(); ++i)
            {
                if (0 != i)
                {
                    list += kelvo_wstring(u" ");
                }
                list += kelvo_wstring(u"[") + in_keys[i] + kelvo_wstring(u"]");
            }
            return list + kelvo_wstring(u"}");
        }

        /// The request handed to the DSI connection: the master and [ODBC] settings, and the
        /// keys that came from the application or were touched since.
        class SettingsRequest : public DSI::ConnectionSettingsRequest
        {
        public:
            SettingsRequest(
                DSIConnSettingRequestMap& io_master,
                const DSIConnSettingRequestMap& in_odbc,
                const DSIConnSettingRequestMap& in_userInput)
                : m_master(io_master), m_odbc(in_odbc), m_keys(io_master.key_comp())
            {
                for (const auto& [key, value] : in_userInput)
                {
                    m_keys.insert(key);
                }
            }

            bool SetSetting(const kelvo_wstring& in_key, const Variant& in_value) override
            {
                const auto found = m_master.find(in_key);
                if ((found != m_master.end()) && SameValue(found->second, in_value))
                {
                    return false;
                }
                const bool added = m_keys.insert(in_key).second;
                try
                {
                    // An edited value of a key already set takes effect: the user changed it.
                    m_master[in_key] = in_value;
                }
                catch (...)
                {
                    if (added)
                    {
                        m_keys.erase(in_key);
                    }
                    throw;
                }
                ++m_changes;
                return true;
            }

            const DSIConnSettingRequestMap& GetSettings() const override
            {
                return m_master;
            }

            const DSIConnSettingRequestMap& GetOdbcSectionSettings() const override
            {
                return m_odbc;
            }

            bool IsUserSetting(const kelvo_wstring& in_key) const override
            {
                return m_keys.count(in_key) > 0;
            }

            void RemoveSetting(const kelvo_wstring& in_key) override
            {
                m_master.erase(in_key);
                m_keys.erase(in_key);
                ++m_changes;
            }

            int GetChangeCount() const
            {
                return m_changes;
            }

        private:
            DSIConnSettingRequestMap& m_master;
            const DSIConnSettingRequestMap& m_odbc;
            std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess> m_keys;
            int m_changes = 0;
        };
    }

    ConnectionSettings::ConnectionSettings(IConnectionContext& in_connection)
        : m_connection(in_connection),
          m_masterSettings(Support::WStringCaseInsensitiveLess(KeyMode(in_connection.GetDSIConnection()))),
          m_requiredUnknownSettings(m_masterSettings.key_comp()),
          m_optionalUnknownSettings(m_masterSettings.key_comp()),
          m_userInputSettings(m_masterSettings.key_comp()),
          m_odbcSettings(m_masterSettings.key_comp())
    {
    }

    ConnectionSettings::ConnectionSettings(const kelvo_wstring& in_connectionString, IConnectionContext& in_connection)
        : ConnectionSettings(in_connection)
    {
        LoadSettings(in_connectionString);
    }

    ConnectionSettings::ConnectionSettings(
        const kelvo_wstring& in_dsn,
        const kelvo_wstring& in_uid,
        const kelvo_wstring& in_pwd,
        IConnectionContext& in_connection)
        : m_connection(in_connection),
          m_masterSettings(Support::WStringCaseInsensitiveLess(Support::CASE_COMPARE_LOCALE)),
          m_requiredUnknownSettings(m_masterSettings.key_comp()),
          m_optionalUnknownSettings(m_masterSettings.key_comp()),
          m_userInputSettings(m_masterSettings.key_comp()),
          m_odbcSettings(m_masterSettings.key_comp())
    {
        Support::ILogger* const log = m_connection.GetLog();
        DSI::IConnection& connection = m_connection.GetDSIConnection();
        m_masterSettings[DsnKey()] = Variant(in_dsn);
        m_userInputSettings[DsnKey()] = Variant(in_dsn);
        KELVO_LOG_INFO(log, LOG_NAMESPACE, LOG_CLASS, "DSN = \"%s\"", in_dsn.GetAsUTF8().c_str());

        DSI::ODBCSemantics::IgnoreEmptyCredentials ignore;
        if (DriverSingleton::HasInstance())
        {
            ignore = DriverSingleton::GetInstanceUnlocked()->GetSemantics().GetIgnoreEmptyCredentials();
        }
        const kelvo_wstring uidKey(u"UID");
        const kelvo_wstring pwdKey(u"PWD");
        if (!in_uid.IsNull() && (!ignore.m_ignoreEmptyUser || (0 != in_uid.GetLength())))
        {
            m_masterSettings[uidKey] = Variant(in_uid);
            m_userInputSettings[uidKey] = Variant(ConnectionSettingParser::EscapeValue(in_uid));
            const bool secret = connection.IsSensitiveAttribute(uidKey);
            KELVO_LOG_INFO(
                log, LOG_NAMESPACE, LOG_CLASS, "UID = \"%s\"", secret ? "*****" : in_uid.GetAsUTF8().c_str());
        }
        if (!in_pwd.IsNull() && (!ignore.m_ignoreEmptyPassword || (0 != in_pwd.GetLength())))
        {
            m_masterSettings[pwdKey] = Variant(in_pwd);
            m_userInputSettings[pwdKey] = Variant(ConnectionSettingParser::EscapeValue(in_pwd));
            KELVO_LOG_INFO(log, LOG_NAMESPACE, LOG_CLASS, "%s", "PWD specified.");
        }
        InitializeFromDSN(in_dsn);
        LoadFromOdbcIni(kelvo_wstring(u"ODBC"), m_odbcSettings);
        m_isCleared = false;
        m_usesDriverKey = false;
    }

    ConnectionSettings::~ConnectionSettings() = default;

    ConnectionSettings& ConnectionSettings::operator=(const ConnectionSettings& in_other)
    {
        if (this != &in_other)
        {
            m_masterSettings = in_other.m_masterSettings;
            m_requiredUnknownSettings = in_other.m_requiredUnknownSettings;
            m_optionalUnknownSettings = in_other.m_optionalUnknownSettings;
            m_userInputSettings = in_other.m_userInputSettings;
            m_odbcSettings = in_other.m_odbcSettings;
            m_isCleared = in_other.m_isCleared;
            m_usesDriverKey = in_other.m_usesDriverKey;
        }
        return *this;
    }

    std::unique_ptr<ConnectionSettings> ConnectionSettings::Clone() const
    {
        std::unique_ptr<ConnectionSettings> copy(new ConnectionSettings(m_connection));
        *copy = *this;
        return copy;
    }

    kelvo_string ConnectionSettings::Printable(const kelvo_wstring& in_key, const Variant& in_value) const
    {
        if (m_connection.GetDSIConnection().IsSensitiveAttribute(in_key) || Support::SettingSecrets::IsSecretName(in_key))
        {
            return "***";
        }
        return in_value.GetWString().GetAsUTF8();
    }

    void ConnectionSettings::LogSettings(const char* in_format, const DSIConnSettingRequestMap& in_settings) const
    {
        Support::ILogger* const log = m_connection.GetLog();
        for (const auto& [key, value] : in_settings)
        {
            KELVO_LOG_INFO(log, LOG_NAMESPACE, LOG_CLASS, in_format, key.GetAsUTF8().c_str(), Printable(key, value).c_str());
        }
    }

    void ConnectionSettings::Clear()
    {
        m_masterSettings.clear();
        m_requiredUnknownSettings.clear();
        m_optionalUnknownSettings.clear();
        m_userInputSettings.clear();
        m_odbcSettings.clear();
        m_isCleared = true;
    }

    void ConnectionSettings::LoadSettings(const kelvo_wstring& in_connectionString)
    {
        Clear();
        m_usesDriverKey = ConnectionSettingParser::ParseConnectionString(in_connectionString, m_masterSettings, m_userInputSettings);
        LogSettings("ConnString setting: \"%s\" = \"%s\"", m_masterSettings);
        if (m_usesDriverKey)
        {
            KELVO_ASSERT_MSG(m_masterSettings.count(DriverKey()) > 0, "%s", "driverEntry != m_masterSettings.end()");
        }
        else
        {
            const auto dsn = m_masterSettings.find(DsnKey());
            if (dsn == m_masterSettings.end())
            {
                throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidConnStr));
            }
            InitializeFromDSN(kelvo_wstring(dsn->second.GetWString()));
        }
        LoadFromOdbcIni(kelvo_wstring(u"ODBC"), m_odbcSettings);
        m_isCleared = false;
    }

    void ConnectionSettings::InitializeFromDSN(const kelvo_wstring& in_dsn)
    {
        DSIConnSettingRequestMap entries(m_masterSettings.key_comp());
        LoadFromOdbcIni(in_dsn, entries);
        MergeSettings(entries, false);
        LogSettings("Master setting: \"%s\" = \"%s\"", m_masterSettings);
    }

    bool ConnectionSettings::LoadFromOdbcIni(const kelvo_wstring& in_section, DSIConnSettingRequestMap& io_map)
    {
        Support::ILogger* const log = m_connection.GetLog();
        DSI::ODBCIniReader::GetKeyValuePairs(DSI::ODBCIniReader::ODBC_INI, in_section, io_map, log);
        const bool isOdbcSection = in_section.CaseInsensitiveEquals(kelvo_wstring(u"ODBC"));
        DSI::IConnection& connection = m_connection.GetDSIConnection();
        const std::string section = in_section.GetAsUTF8();
        for (auto& [key, value] : io_map)
        {
            KELVO_LOG_INFO(
                log, LOG_NAMESPACE, LOG_CLASS, "%s setting: \"%s\" = \"%s\"", section.c_str(), key.GetAsUTF8().c_str(),
                Printable(key, value).c_str());
            if (isOdbcSection || !connection.IsSensitiveAttribute(key) || !DriverSingleton::HasInstance())
            {
                continue;
            }
            kelvo_wstring text(value.GetWString());
            try
            {
                DriverSingleton::GetInstanceUnlocked()->GetSemantics().HandleSensitiveSetting(&connection, key, text);
            }
            catch (const Support::ErrorException&)
            {
                KELVO_LOG_ERROR(
                    log, LOG_NAMESPACE, LOG_CLASS, "Sensitive key handling failed for key \"%s\".", key.GetAsUTF8().c_str());
                throw;
            }
            value = Variant(text);
        }
        return isOdbcSection;
    }

    void ConnectionSettings::MergeSettings(const DSIConnSettingRequestMap& in_settings, bool in_overwrite)
    {
        for (const auto& [key, value] : in_settings)
        {
            if (in_overwrite)
            {
                m_masterSettings[key] = value;
            }
            else
            {
                m_masterSettings.emplace(key, value);
            }
        }
    }

    std::unique_ptr<DSI::ConnectionSettingsRequest> ConnectionSettings::MakeRequest()
    {
        return std::make_unique<SettingsRequest>(m_masterSettings, m_odbcSettings, m_userInputSettings);
    }

    bool ConnectionSettings::CompareRequestResponseMaps(
        const DSIConnSettingRequestMap& in_request,
        const DSIConnSettingResponseMap& in_response,
        kelvo_wstring& out_missing) const
    {
        const bool invalidAttribute = m_connection.GetDiagManager().HasSQLState(Support::SQLState("01S00"));
        std::vector<kelvo_wstring> missing;
        for (const auto& [key, setting] : in_response)
        {
            if (setting.IsProcessed())
            {
                continue;
            }
            if (key.IsNull() || (0 == key.GetLength()))
            {
                throw ODBCInternalException(kelvo_wstring(MessageKeys::EmptyKeyNameInSettings));
            }
            const auto given = in_request.find(key);
            if ((given == in_request.end()) || invalidAttribute)
            {
                continue;
            }
            if ((given->second.GetWString().GetLength() > 0) || setting.GetFlag())
            {
                missing.push_back(key);
                KELVO_LOG_INFO(m_connection.GetLog(), LOG_NAMESPACE, LOG_CLASS, "Missing setting: \"%s\"", key.GetAsUTF8().c_str());
            }
        }
        if (missing.empty())
        {
            return true;
        }
        out_missing = KeyList(missing);
        return false;
    }

    void ConnectionSettings::UpdateSettings()
    {
        Support::ILogger* const log = m_connection.GetLog();
        KELVO_LOG_INFO(log, LOG_NAMESPACE, LOG_CLASS, "%s", "+++++ enter +++++");
        LogSettings("masterSettingsMap setting: \"%s\" = \"%s\"", m_masterSettings);
        DSIConnSettingResponseMap response(m_masterSettings.key_comp());
        std::unique_ptr<DSI::ConnectionSettingsRequest> request = MakeRequest();
        m_connection.GetDSIConnection().UpdateConnectionSettings(*request, response);
        kelvo_wstring missing;
        if (!CompareRequestResponseMaps(m_masterSettings, response, missing))
        {
            throw Support::ErrorException(
                Support::DIAG_CLIENT_CANT_CONNECT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::UnableToEstConn),
                {Support::LocalizableString(missing)});
        }
        MergeMapContents(response);
        KELVO_LOG_INFO(log, LOG_NAMESPACE, LOG_CLASS, "%s", "----- exit -----");
    }

    void ConnectionSettings::MergeMapContents(DSIConnSettingResponseMap& io_response)
    {
        Support::ILogger* const log = m_connection.GetLog();
        m_requiredUnknownSettings.clear();
        m_optionalUnknownSettings.clear();
        try
        {
            for (const auto& [key, setting] : io_response)
            {
                switch (setting.GetStatus())
                {
                    case Support::SETTING_OPTIONAL:
                        KELVO_LOG_INFO(log, LOG_NAMESPACE, LOG_CLASS, "Optional setting: \"%s\"", key.GetAsUTF8().c_str());
                        m_optionalUnknownSettings[key] = setting;
                        break;
                    case Support::SETTING_REQUIRED:
                        KELVO_LOG_INFO(log, LOG_NAMESPACE, LOG_CLASS, "Required setting: \"%s\"", key.GetAsUTF8().c_str());
                        m_requiredUnknownSettings[key] = setting;
                        break;
                    case Support::SETTING_PROCESSED:
                    {
                        if (1 != setting.GetValues().size())
                        {
                            KELVO_LOG_ERROR(
                                log, LOG_NAMESPACE, LOG_CLASS, "Processed setting \"%s\" has %zu values, expected 1.",
                                key.GetAsUTF8().c_str(), setting.GetValues().size());
                            throw Support::InvalidArgumentException(Support::SupportError(Support::KV_ERR_INVALID_ARG));
                        }
                        const Variant& value = setting.GetValues().front();
                        KELVO_LOG_INFO(
                            log, LOG_NAMESPACE, LOG_CLASS, "Processed setting: \"%s\" = \"%s\"", key.GetAsUTF8().c_str(),
                            Printable(key, value).c_str());
                        m_masterSettings[key] = value;
                        m_userInputSettings[key] = Variant(ConnectionSettingParser::EscapeValue(value.GetWString()));
                        break;
                    }
                    default:
                        break;
                }
            }
        }
        catch (...)
        {
            io_response.clear();
            throw;
        }
        io_response.clear();
    }

    int ConnectionSettings::UpdateSettingsWithDialog(void* in_windowHandle, SQLUSMALLINT in_completion)
    {
        Support::ILogger* const log = m_connection.GetLog();
        DSI::IConnection& connection = m_connection.GetDSIConnection();
        KELVO_LOG_INFO(log, LOG_NAMESPACE, LOG_CLASS, "%s", "+++++ enter +++++");
        DSIConnSettingResponseMap response(m_masterSettings.key_comp());
        for (const auto& entry : m_requiredUnknownSettings)
        {
            response.insert(entry);
        }
        for (const auto& entry : m_optionalUnknownSettings)
        {
            response.insert(entry);
        }
        const DSI::DSIPromptType promptType =
            (SQL_DRIVER_COMPLETE_REQUIRED == in_completion) ? DSI::PROMPT_COMPLETE_REQUIRED : DSI::PROMPT_COMPLETE;
        LogSettings("masterSettingsMap setting: \"%s\" = \"%s\"", m_masterSettings);

        SettingsRequest request(m_masterSettings, m_odbcSettings, m_userInputSettings);
        int changesSeen = request.GetChangeCount();
        if (!connection.PromptDialog(response, request, in_windowHandle, promptType))
        {
            return DIALOG_CANCELLED;
        }
        for (;;)
        {
            response.clear();
            connection.UpdateConnectionSettings(request, response);
            kelvo_wstring missing;
            if (!CompareRequestResponseMaps(request.GetSettings(), response, missing))
            {
                throw ODBCInternalException(kelvo_wstring(MessageKeys::DataSourceDidNotGiveProperResp));
            }
            const bool requiredOutstanding =
                std::any_of(response.begin(), response.end(), [](const auto& in_entry) { return in_entry.second.IsRequired(); });
            if (!requiredOutstanding)
            {
                break;
            }
            // A confirmation that supplied nothing new would ask the same forever: it ends
            // the dialog as a cancel.
            if (request.GetChangeCount() == changesSeen)
            {
                return DIALOG_CANCELLED;
            }
            changesSeen = request.GetChangeCount();
            if (!connection.PromptDialog(response, request, in_windowHandle, promptType))
            {
                return DIALOG_CANCELLED;
            }
        }
        for (const auto& [key, value] : m_masterSettings)
        {
            if (request.IsUserSetting(key))
            {
                m_userInputSettings[key] = Variant(ConnectionSettingParser::EscapeValue(value.GetWString()));
            }
        }
        MergeMapContents(response);
        LogSettings("masterSettingsMap setting: \"%s\" = \"%s\"", m_masterSettings);
        KELVO_LOG_INFO(log, LOG_NAMESPACE, LOG_CLASS, "%s", "----- exit -----");
        return 0;
    }

    bool ConnectionSettings::IsRequiredUnknownSettingsEmpty() const
    {
        return m_requiredUnknownSettings.empty();
    }

    kelvo_wstring ConnectionSettings::GetMissingRequiredSettingsAsString() const
    {
        KELVO_ASSERT_MSG(!IsRequiredUnknownSettingsEmpty(), "%s", "!IsRequiredUnknownSettingsEmpty()");
        std::vector<kelvo_wstring> keys;
        for (const auto& [key, setting] : m_requiredUnknownSettings)
        {
            keys.push_back(key);
        }
        return KeyList(keys);
    }

    kelvo_wstring ConnectionSettings::GetMissingCredentialSettingsAsString() const
    {
        std::vector<kelvo_wstring> keys;
        for (const auto& [key, setting] : m_requiredUnknownSettings)
        {
            if (m_connection.GetDSIConnection().IsCredentialSetting(key))
            {
                keys.push_back(key);
            }
        }
        return keys.empty() ? kelvo_wstring::GetEmptyString() : KeyList(keys);
    }

    void ConnectionSettings::ThrowMissingSettings()
    {
        const kelvo_wstring credentials = GetMissingCredentialSettingsAsString();
        if (credentials.GetLength() > 0)
        {
            m_connection.GetDiagManager().PostError(
                Support::DIAG_INVALID_AUTH_SPEC, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CredentialMissing),
                {Support::LocalizableString(credentials)}, -1, -1);
        }
        throw Support::ErrorException(
            Support::DIAG_CLIENT_CANT_CONNECT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::UnableToEstConn),
            {Support::LocalizableString(GetMissingRequiredSettingsAsString())});
    }

    kelvo_wstring ConnectionSettings::GetBrowseResultString() const
    {
        kelvo_wstring result = ConnectionSettingParser::ToBrowseString(m_requiredUnknownSettings);
        result += ConnectionSettingParser::ToBrowseString(m_optionalUnknownSettings);
        return result;
    }

    kelvo_wstring ConnectionSettings::GetResultConnectionString()
    {
        if (!IsRequiredUnknownSettingsEmpty())
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::GenErr));
        }
        m_connection.GetDSIConnection().AdjustResultConnectionSettings(m_userInputSettings);
        // The application's values as written: each is a token the parser read, or a value
        // quoted here, so none can add a key of its own.
        const kelvo_wstring& firstKey = m_usesDriverKey ? DriverKey() : DsnKey();
        kelvo_wstring first = kelvo_wstring::GetEmptyString();
        kelvo_wstring rest = kelvo_wstring::GetEmptyString();
        bool firstTaken = false;
        for (const auto& [key, value] : m_userInputSettings)
        {
            const kelvo_wstring entry = key + kelvo_wstring(u"=") + value.GetWString() + kelvo_wstring(u";");
            if (!firstTaken && key.CaseInsensitiveEquals(firstKey))
            {
                first = entry;
                firstTaken = true;
            }
            else
            {
                rest += entry;
            }
        }
        return first + rest;
    }

    bool ConnectionSettings::GetBrowseResult(
        bool* out_truncated,
        SQLWCHAR* out_buffer,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length)
    {
        const bool complete = IsRequiredUnknownSettingsEmpty();
        const kelvo_wstring text = complete ? GetResultConnectionString() : GetBrowseResultString();
        KelvoWStringHelper::DoExtract<SQLSMALLINT>(text, true, out_buffer, in_bufferLength, out_length, nullptr, out_truncated);
        return complete;
    }

    bool ConnectionSettings::CheckRequestCSMap(const DSIConnSettingRequestMap& in_request)
    {
        Support::ILogger* const log = m_connection.GetLog();
        if (in_request.empty())
        {
            KELVO_LOG_ERROR(log, LOG_NAMESPACE, LOG_CLASS, "%s", "Input map is empty.");
            return false;
        }
        const auto allowed = [](const ConnectionSetting& in_setting, const Variant& in_value) {
            const auto& values = in_setting.GetValues();
            if (!values.empty() && (values.front().GetWString() == kelvo_wstring(u"?")))
            {
                return true;
            }
            return std::any_of(values.begin(), values.end(), [&in_value](const Variant& in_allowed) {
                return SameValue(in_allowed, in_value);
            });
        };
        DSIConnSettingRequestMap copy = in_request;
        for (const auto& [key, setting] : m_requiredUnknownSettings)
        {
            const auto given = copy.find(key);
            if (given == copy.end())
            {
                KELVO_LOG_ERROR(log, LOG_NAMESPACE, LOG_CLASS, "Missing required setting \"%s\"", key.GetAsUTF8().c_str());
                return false;
            }
            if (!allowed(setting, given->second))
            {
                KELVO_LOG_ERROR(
                    log, LOG_NAMESPACE, LOG_CLASS,
                    "Could not find match for \"%s\" in allowed values for required setting: \"%s\"",
                    Printable(key, given->second).c_str(), key.GetAsUTF8().c_str());
                return false;
            }
            copy.erase(given);
        }
        while (!copy.empty())
        {
            const auto entry = copy.begin();
            const auto optional = m_optionalUnknownSettings.find(entry->first);
            if (optional == m_optionalUnknownSettings.end())
            {
                const bool present = m_masterSettings.count(entry->first) > 0;
                throw ODBCInternalException(
                    kelvo_wstring(present ? MessageKeys::ConnAttrAlreadyPresent : MessageKeys::NonRequestedConnAttr),
                    {Support::LocalizableString(entry->first)});
            }
            if (!allowed(optional->second, entry->second))
            {
                KELVO_LOG_ERROR(
                    log, LOG_NAMESPACE, LOG_CLASS,
                    "Could not find match for \"%s\" in allowed values for optional setting: \"%s\"",
                    Printable(entry->first, entry->second).c_str(), entry->first.GetAsUTF8().c_str());
                return false;
            }
            copy.erase(entry);
        }
        return true;
    }

    bool ConnectionSettings::AddAdditionalSettings(const kelvo_wstring& in_connectionString)
    {
        DSIConnSettingRequestMap values(m_masterSettings.key_comp());
        DSIConnSettingRequestMap written(m_masterSettings.key_comp());
        ConnectionSettingParser::ParseConnectionString(in_connectionString, values, written);
        if (!CheckRequestCSMap(values))
        {
            return false;
        }
        LogSettings("Adding setting: \"%s\" = \"%s\"", values);
        MergeSettings(values, true);
        for (const auto& entry : written)
        {
            m_userInputSettings.insert(entry);
        }
        return true;
    }

    void ConnectionSettings::RemoveExceptDSNOrDriver()
    {
        if (m_isCleared)
        {
            return;
        }
        const kelvo_wstring& key = m_usesDriverKey ? DriverKey() : DsnKey();
        const auto entry = m_userInputSettings.find(key);
        KELVO_ASSERT_MSG(
            entry != m_userInputSettings.end(), "%s",
            m_usesDriverKey ? "driverEntry != m_userInputSettings.end()" : "dsnEntry != m_userInputSettings.end()");
        LoadSettings(key + kelvo_wstring(u"=") + entry->second.GetWString());
    }

    void ConnectionSettings::RemoveCredentials()
    {
        for (const char16_t* key : {u"UID", u"PWD"})
        {
            m_masterSettings.erase(kelvo_wstring(key));
            m_userInputSettings.erase(kelvo_wstring(key));
        }
        m_requiredUnknownSettings.clear();
        m_optionalUnknownSettings.clear();
    }
}

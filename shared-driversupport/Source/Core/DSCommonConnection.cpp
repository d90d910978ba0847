#include "shared-driversupport/Source/Core/DSCommonConnection.h"
#include "shared-driversupport/Source/Core/DSSettingKeys.h"

#include "DSI/DSIConnProperties.h"
#include "Support/AttributeData.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/IniFileConfigurationReader.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* COMMON_CLASS = "DSCommonConnection";

        using SettingMap = DSI::DSIConnSettingRequestMap;

        /// Reads a key (not required, no alias) and trims it; false when absent or empty.
        bool ReadTrimmed(
            const char16_t* in_key,
            const SettingMap& in_settings,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring& out_value)
        {
            if (!DSConnectionUtils::ReadSetting(kelvo_wstring(in_key), in_settings, out_value, in_logger, false, in_properties))
            {
                return false;
            }
            out_value.Trim();
            return out_value.GetLength() > 0;
        }
    }

    DSCommonConnection::DSCommonConnection(DSI::IEnvironment* in_environment) :
        DSIConnection(in_environment, true),
        m_ignoreTransactions(false)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), DS_NAMESPACE, COMMON_CLASS);
    }

    DSCommonConnection::~DSCommonConnection()
    {
        try
        {
            KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLogger(), DS_NAMESPACE, COMMON_CLASS);
        }
        catch (...)
        {
            // A log line is never worth an exception out of a destructor.
        }
    }

    Support::ILogger* DSCommonConnection::GetConnectionLogger()
    {
        DSLogger* const logger = GetLogger();
        return (nullptr != logger) ? static_cast<Support::ILogger*>(logger) : GetLog();
    }

    void DSCommonConnection::Connect(const SettingMap& in_connectionSettings)
    {
        if (DSLogger* const logger = GetLogger())
        {
            logger->UpdateSettings(in_connectionSettings);
        }
        Support::ILogger* const log = GetConnectionLogger();
        KELVO_LOG_FUNCTION_ENTRANCE(log, DS_NAMESPACE, COMMON_CLASS);

        const std::unique_ptr<DSConnectionSettingProperties> properties = GetConnectionSettingProperties(in_connectionSettings);
        SettingMap fileDsnSettings(in_connectionSettings.key_comp());
        const SettingMap& settings = ReadSettingsValuesFromFileDSN(in_connectionSettings, *properties, fileDsnSettings);
        TestConfigValue(settings, *properties);
        ReadMaxCatalogNameLen(settings, *properties);
        ReadMaxColumnNameLen(settings, *properties);
        ReadMaxSchemaNameLen(settings, *properties);
        ReadMaxTableNameLen(settings, *properties);
        ReadIgnoreTransactions(settings, *properties);
        HandleConnect(settings);
        SetIdentiferMaxNameLenProperies();
    }

    const SettingMap& DSCommonConnection::ReadSettingsValuesFromFileDSN(
        const SettingMap& in_settings,
        const DSConnectionSettingProperties& in_properties,
        SettingMap& io_fileDsnSettings)
    {
        Support::ILogger* const log = GetConnectionLogger();
        kelvo_wstring keyList;
        if (!ReadTrimmed(Keys::ConfigsFromFileDSN.m_name, in_settings, log, in_properties, keyList))
        {
            KELVO_LOG_DEBUG(log, DS_NAMESPACE, COMMON_CLASS, "Unable to read a valid value for ConfigsFromFileDSN");
            return in_settings;
        }
        std::vector<kelvo_string> keys;
        Support::SplitString(keyList.GetAsUTF8(), ',', keys);

        kelvo_wstring path;
        if (!DSConnectionUtils::ReadSetting(Keys::FILEDSN.Name(), in_settings, path, log, false, in_properties))
        {
            DSConnectionUtils::ReadSetting(Keys::FILEDSNPATH.Name(), in_settings, path, log, false, in_properties);
        }
        path.Trim();
        if (path.IsNull() || (0 == path.GetLength()))
        {
            KELVO_LOG_DEBUG(log, DS_NAMESPACE, COMMON_CLASS, "Unable to read a valid value for FILEDSN");
            return in_settings;
        }

        const kelvo_string pathText = path.GetAsUTF8();
        const kelvo_wstring section(u"ODBC");
        Support::ConfigurationMap fileValues(in_settings.key_comp());
        bool read = false;
        try
        {
            Support::IniFileConfigurationReader reader(false, nullptr);
            reader.SetFileEncoding(Support::ENC_UTF8);
            read = reader.LoadConfiguration(fileValues, path, &section);
        }
        catch (const Support::ErrorException& error)
        {
            KELVO_LOG_DEBUG(log, DS_NAMESPACE, COMMON_CLASS, "%s", GetErrorExceptionLogText(error).c_str());
        }
        if (!read)
        {
            KELVO_LOG_DEBUG(log, DS_NAMESPACE, COMMON_CLASS, "Unable to open the file DSN %s.", pathText.c_str());
            return in_settings;
        }
        KELVO_LOG_DEBUG(log, DS_NAMESPACE, COMMON_CLASS, "Successfully read the section %s from the file DSN %s.", "ODBC",
                        pathText.c_str());

        io_fileDsnSettings = in_settings;
        bool found = false;
        for (kelvo_string name : keys)
        {
            Support::TrimLeft(name);
            Support::TrimRight(name);
            KELVO_LOG_DEBUG(log, DS_NAMESPACE, COMMON_CLASS,
                            "Attempting to read the value of the configuration, %s, from the file DSN.", name.c_str());
            const kelvo_wstring key = kelvo_wstring::CreateFromUTF8(name);
            const auto value = fileValues.find(key);
            if (fileValues.end() == value)
            {
                KELVO_LOG_DEBUG(log, DS_NAMESPACE, COMMON_CLASS, "The configuration, %s, cannot be found in the file DSN.",
                                name.c_str());
                continue;
            }
            KELVO_LOG_DEBUG(log, DS_NAMESPACE, COMMON_CLASS, "The configuration, %s, can be found in the file DSN.", name.c_str());
            io_fileDsnSettings.erase(key);
            io_fileDsnSettings.emplace(key, value->second);
            found = true;
        }
        return found ? io_fileDsnSettings : in_settings;
    }

    void DSCommonConnection::TestConfigValue(const SettingMap& in_settings, const DSConnectionSettingProperties& in_properties)
    {
        Support::ILogger* const log = GetConnectionLogger();
        kelvo_wstring key;
        if (!ReadTrimmed(Keys::ConfigValToTest.m_name, in_settings, log, in_properties, key))
        {
            KELVO_LOG_TRACE(log, DS_NAMESPACE, COMMON_CLASS,
                            "An empty string was passed in via the ConfigValToTest configuration. The test will not proceed. "
                            "Please check if this is intended. The ConfigValToTest should only be used for testing purposes.");
            return;
        }
        KELVO_LOG_WARNING(log, DS_NAMESPACE, COMMON_CLASS,
                          "The configuration, %s, was passed in via the ConfigValToTest configuration. The ConfigValToTest "
                          "should only be used for testing purposes.",
                          key.GetAsUTF8().c_str());
        if (IsSensitiveAttribute(key))
        {
            ThrowDSError(kelvo_wstring(u"DSSensitiveConfigUsedInTestError"), {key});
        }
        kelvo_wstring value;
        if (DSConnectionUtils::ReadSetting(key, in_settings, value, log, false, in_properties))
        {
            ThrowDSError(kelvo_wstring(u"DSConfigValTest"), {key, value});
        }
        ThrowDSError(kelvo_wstring(u"DSTestConfigNotPassedInError"), {key});
    }

    void DSCommonConnection::ReadMaxNameLen(
        const char16_t* in_key,
        const char* in_warning,
        const SettingMap& in_settings,
        const DSConnectionSettingProperties& in_properties,
        kelvo_wstring& io_field)
    {
        Support::ILogger* const log = GetConnectionLogger();
        kelvo_wstring value;
        if (!DSConnectionUtils::ReadSetting(kelvo_wstring(in_key), in_settings, value, log, false, in_properties))
        {
            return;
        }
        try
        {
            Support::NumberConverter::ConvertWStringToUInt16(value, true);
            io_field = value;
        }
        catch (const Support::ErrorException& error)
        {
            KELVO_LOG_WARNING(log, DS_NAMESPACE, COMMON_CLASS, in_warning, value.GetAsUTF8().c_str(),
                              GetErrorExceptionLogText(error).c_str());
        }
    }

    void DSCommonConnection::ReadMaxCatalogNameLen(const SettingMap& in_settings, const DSConnectionSettingProperties& in_properties)
    {
        ReadMaxNameLen(Keys::MaxCatalogNameLen.m_name, "Invalid max catalog name length value %s. Error: %s",
                       in_settings, in_properties, m_maxCatalogNameLen);
    }

    void DSCommonConnection::ReadMaxColumnNameLen(const SettingMap& in_settings, const DSConnectionSettingProperties& in_properties)
    {
        ReadMaxNameLen(Keys::MaxColumnNameLen.m_name, "Invalid max column name length value %s. Error: %s",
                       in_settings, in_properties, m_maxColumnNameLen);
    }

    void DSCommonConnection::ReadMaxSchemaNameLen(const SettingMap& in_settings, const DSConnectionSettingProperties& in_properties)
    {
        ReadMaxNameLen(Keys::MaxSchemaNameLen.m_name, "Invalid max schema name length value %s. Error: %s",
                       in_settings, in_properties, m_maxSchemaNameLen);
    }

    void DSCommonConnection::ReadMaxTableNameLen(const SettingMap& in_settings, const DSConnectionSettingProperties& in_properties)
    {
        ReadMaxNameLen(Keys::MaxTableNameLen.m_name, "Invalid max table name length value %s. Error: %s",
                       in_settings, in_properties, m_maxTableNameLen);
    }

    void DSCommonConnection::ReadIgnoreTransactions(const SettingMap& in_settings, const DSConnectionSettingProperties& in_properties)
    {
        DSConnectionUtils::ReadBooleanSetting(Keys::IgnoreTransactions.Name(), in_settings, m_ignoreTransactions, false,
                                              GetConnectionLogger(), in_properties);
    }

    void DSCommonConnection::SetIdentiferMaxNameLenProperies()
    {
        const std::pair<const kelvo_wstring*, std::int32_t> limits[] = {
            {&m_maxCatalogNameLen, DSI::DSI_CONN_MAX_CATALOG_NAME_LEN},
            {&m_maxSchemaNameLen, DSI::DSI_CONN_MAX_SCHEMA_NAME_LEN},
            {&m_maxTableNameLen, DSI::DSI_CONN_MAX_TABLE_NAME_LEN},
            {&m_maxColumnNameLen, DSI::DSI_CONN_MAX_COLUMN_NAME_LEN},
        };
        for (const auto& [text, property] : limits)
        {
            if (!text->IsNull())
            {
                SetProperty(property, Support::AttributeData::MakeNewUInt16AttributeData(
                                          Support::NumberConverter::ConvertWStringToUInt16(*text, true)));
            }
        }
    }

    void DSCommonConnection::UpdateConnectionSettings(
        const DSI::ConnectionSettingsRequest& in_connectionSettingsHelper,
        DSI::DSIConnSettingResponseMap& out_connectionSettings)
    {
        const SettingMap& settings = in_connectionSettingsHelper.GetSettings();
        VerifyMaxCatalogNameLen(settings, out_connectionSettings);
        VerifyMaxColumnNameLen(settings, out_connectionSettings);
        VerifyMaxSchemaNameLen(settings, out_connectionSettings);
        VerifyMaxTableNameLen(settings, out_connectionSettings);
        VerifyIgnoreTransactions(settings, out_connectionSettings);
        UpdateConnectionSettings(settings, out_connectionSettings);
    }

    void DSCommonConnection::VerifyIgnoreTransactions(const SettingMap& in_settings, DSI::DSIConnSettingResponseMap& io_response)
    {
        VerifyOptionalSetting(Keys::IgnoreTransactions.Name(), in_settings, io_response, true);
    }

    void DSCommonConnection::VerifyMaxCatalogNameLen(const SettingMap& in_settings, DSI::DSIConnSettingResponseMap& io_response)
    {
        VerifyOptionalSetting(Keys::MaxCatalogNameLen.Name(), in_settings, io_response, true);
    }

    void DSCommonConnection::VerifyMaxColumnNameLen(const SettingMap& in_settings, DSI::DSIConnSettingResponseMap& io_response)
    {
        VerifyOptionalSetting(Keys::MaxColumnNameLen.Name(), in_settings, io_response, true);
    }

    void DSCommonConnection::VerifyMaxSchemaNameLen(const SettingMap& in_settings, DSI::DSIConnSettingResponseMap& io_response)
    {
        VerifyOptionalSetting(Keys::MaxSchemaNameLen.Name(), in_settings, io_response, true);
    }

    void DSCommonConnection::VerifyMaxTableNameLen(const SettingMap& in_settings, DSI::DSIConnSettingResponseMap& io_response)
    {
        VerifyOptionalSetting(Keys::MaxTableNameLen.Name(), in_settings, io_response, true);
    }

    void DSCommonConnection::BeginTransaction()
    {
        if (m_ignoreTransactions)
        {
            KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLogger(), DS_NAMESPACE, COMMON_CLASS);
            return;
        }
        DSIConnection::BeginTransaction();
    }

    void DSCommonConnection::Commit()
    {
        if (m_ignoreTransactions)
        {
            KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLogger(), DS_NAMESPACE, COMMON_CLASS);
            return;
        }
        DSIConnection::Commit();
    }

    void DSCommonConnection::Rollback()
    {
        if (m_ignoreTransactions)
        {
            KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLogger(), DS_NAMESPACE, COMMON_CLASS);
            return;
        }
        DSIConnection::Rollback();
    }

    bool DSCommonConnection::IsSensitiveAttribute(const kelvo_wstring& in_key)
    {
        return DSConnectionUtils::IsSensitiveKey(in_key, nullptr, IsTurkishDefaultLocale()) ||
               DSIConnection::IsSensitiveAttribute(in_key);
    }

    bool DSCommonConnection::IsSensitiveSetting(const kelvo_wstring& in_key)
    {
        return DSConnectionUtils::IsSensitiveKey(in_key, nullptr, IsTurkishDefaultLocale()) ||
               DSIConnection::IsSensitiveSetting(in_key);
    }

    void DSCommonConnection::DoReset()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), DS_NAMESPACE, COMMON_CLASS);
        HandleDoReset();
        SetIdentiferMaxNameLenProperies();
    }

    bool DSCommonConnection::GetIgnoreTransactions()
    {
        return m_ignoreTransactions;
    }

    std::unique_ptr<DSConnectionSettingProperties> DSCommonConnection::GetConnectionSettingProperties(const SettingMap&)
    {
        return std::make_unique<DSConnectionSettingProperties>();
    }

    DSLogger* DSCommonConnection::GetLogger()
    {
        return nullptr;
    }
}

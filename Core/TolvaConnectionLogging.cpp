// What a connection writes about its settings: the negotiation maps, and the dump of the
// live settings at the end of a successful connect. No line shows a secret.

#include <cstdarg>

#include "Core/TolvaConnection.h"
#include "DSI/DSIConnProperties.h"
#include "Support/AttributeData.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* SETTINGS_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* SETTINGS_LOG_CLASS = "QOConnection";
        constexpr const char* SETTINGS_LOG_MAPS = "LogConnectionSettingMaps";

        /// One line of the dump under the method name the line belongs to.
        void SettingsLine(Support::ILogger* in_logger, Support::LogLevel in_level, const char* in_method,
                          const char* in_format, ...) __attribute__((format(printf, 4, 5)));

        void SettingsLine(Support::ILogger* in_logger, Support::LogLevel in_level, const char* in_method,
                          const char* in_format, ...)
        {
            if ((nullptr == in_logger) || (in_logger->GetLogLevel() < in_level))
            {
                return;
            }
            va_list args;
            va_start(args, in_format);
            const kelvo_string text = Support::VFormatString(in_format, args);
            va_end(args);
            in_logger->Log(in_level, SETTINGS_LOG_NAMESPACE, SETTINGS_LOG_CLASS, in_method, "%s", text.c_str());
        }

        const char* Enabled(bool in_flag)
        {
            return in_flag ? "enabled" : "disabled";
        }

        const char* TrueFalse(bool in_flag)
        {
            return in_flag ? "true" : "false";
        }

        const char* ServerTypeName(std::int32_t in_serverType)
        {
            switch (in_serverType)
            {
                case 1:
                    return "SharkServer (Shark 0.8.1 and earlier)";
                case 2:
                    return "SharkServer2 (Shark 0.9.*)";
                case 3:
                    return "SparkThriftServer (Spark 1.1 and later)";
                case 4:
                    return "ZEP";
                case 5:
                    return "Peldrin";
                default:
                    return "Unknown";
            }
        }

        const char* ServiceDiscoveryModeLogName(std::int32_t in_mode)
        {
            switch (in_mode)
            {
                case 1:
                    return "ZooKeeper";
                case 2:
                    return "AOSS";
                default:
                    return "No Service Discovery";
            }
        }

        kelvo_string ResponseValueText(const Support::ConnectionSetting& in_setting)
        {
            kelvo_string text;
            for (const Support::Variant& value : in_setting.GetValues())
            {
                if (!text.empty())
                {
                    text += ",";
                }
                text += value.GetWString().GetAsUTF8();
            }
            return text;
        }
    }

    void TolvaConnection::LogConnectionSettingMaps(
        const DSI::DSIConnSettingRequestMap& in_settings,
        const DSI::DSIConnSettingResponseMap& in_response,
        Support::ILogger* in_logger,
        const std::vector<kelvo_string>& in_sensitiveKeys)
    {
        if ((nullptr == in_logger) || (in_logger->GetLogLevel() < Support::LOG_DEBUG))
        {
            return;
        }
        SettingsLine(in_logger, Support::LOG_DEBUG, SETTINGS_LOG_MAPS, "%s", "DSIConnSettingRequestMap: ");
        DriverSupport::DSConnectionUtils::LogConnectionSettings(in_logger, in_settings, &in_sensitiveKeys,
                                                                DriverSupport::IsTurkishDefaultLocale(), true);
        SettingsLine(in_logger, Support::LOG_DEBUG, SETTINGS_LOG_MAPS, "%s", "End of DSIConnSettingRequestMap.");
        SettingsLine(in_logger, Support::LOG_DEBUG, SETTINGS_LOG_MAPS, "%s", "DSIConnSettingResponseMap: ");
        for (const auto& [key, setting] : in_response)
        {
            SettingsLine(in_logger, Support::LOG_DEBUG, SETTINGS_LOG_MAPS, "%s setting: %s=%s",
                         setting.IsRequired() ? "Required" : "Optional", key.GetAsUTF8().c_str(),
                         ResponseValueText(setting).c_str());
        }
        SettingsLine(in_logger, Support::LOG_DEBUG, SETTINGS_LOG_MAPS, "%s", "End of DSIConnSettingResponseMap.");
    }

    void TolvaConnection::LogConnectionSettings(std::uint32_t in_connectionTimeout, std::int32_t in_givenServerType)
    {
        Support::ILogger* const log = GetConnectionLog();
        const TolvaSettings& s = m_settings;
        constexpr Support::LogLevel I = Support::LOG_INFO;
        const char* const maps = SETTINGS_LOG_MAPS;
        const char* const own = "LogConnectionSettings";

        SettingsLine(log, I, own, "ODBC VER: %d", s.m_odbcVersion);
        SettingsLine(log, I, own, "Service Discovery Mode: %s", ServiceDiscoveryModeLogName(s.m_serviceDiscoveryMode));
        if (1 == s.m_serviceDiscoveryMode)
        {
            SettingsLine(log, I, maps, "ZooKeeper Ensemble: %s", s.m_serviceDiscoveryEndpoints.c_str());
            SettingsLine(log, I, maps, "ZooKeeper Namespace: %s", s.m_zkNamespace.c_str());
            SettingsLine(log, I, maps, "ZooKeeper timeout: %u(ms)", s.m_zkSessionTimeout);
        }
        else if (2 == s.m_serviceDiscoveryMode)
        {
            SettingsLine(log, I, maps, "AOSS Status Endpoints: %s", s.m_serviceDiscoveryEndpoints.c_str());
            SettingsLine(log, I, maps, "AOSSStatusRequestTimeout: %u(ms)", s.m_aossStatusRequestTimeout);
        }

        kelvo_string serverVersion;
        const Support::SharedAttributeData version = GetProperty(DSI::DSI_CONN_DBMS_VER);
        if ((nullptr != version) && (Support::ATTR_WSTRING == version->GetAttributeType()))
        {
            serverVersion = version->GetWStringValue().GetAsUTF8();
        }
        SettingsLine(log, I, maps, "Host: %s", s.m_host.c_str());
        SettingsLine(log, I, maps, "Port: %u", static_cast<unsigned>(s.m_port));
        SettingsLine(log, I, maps, "Distro: %s", s.m_distro.c_str());
        SettingsLine(log, I, maps, "Server version: %s", serverVersion.c_str());
        SettingsLine(log, I, maps, "Initial Schema: %s", s.m_initialSchema.c_str());
        SettingsLine(log, I, maps, "Default string column length: %d", s.m_defaultStringColumnLength);
        SettingsLine(log, I, maps, "Decimal column scale: %d", static_cast<int>(s.m_decimalColumnScale));
        SettingsLine(log, I, maps, "Binary column length: %d", s.m_binaryColumnLength);
        SettingsLine(log, I, maps, "Number of rows per result set fetch block: %d", s.m_rowsFetchedPerBlock);

        SettingsLine(log, I, maps, "Native Query: %s", Enabled(s.m_useNativeQuery));
        SettingsLine(log, I, maps, "Unique column name: %s", Enabled(s.m_isEnableUniqueColumnName));
        SettingsLine(log, I, maps, "Support INSERT INTO ... VALUES Syntax: %s", Enabled(s.m_isSupportsInsertValues));
        SettingsLine(log, I, maps, "Enable primary key and foreign key: %s", Enabled(s.m_isEnablePKFK));
        SettingsLine(log, I, maps, "Enable maximum rows in the result key: %s", Enabled(s.m_isEnableMaxRowsInResult));
        SettingsLine(log, I, "LogConnectionSettingsMaps", "Enable additional HTTP header passthrough: %s",
                     Enabled(s.m_isEnableAdditionalHttpHeadersForLumbrel));
        SettingsLine(log, I, maps, "Use Unicode SQL character types: %s", Enabled(s.m_useUnicodeSqlCharacterTypes));
        SettingsLine(log, I, maps, "Return system table in catalog function calls: %s", Enabled(s.m_isShowSystemTable));
        SettingsLine(log, I, maps, "Fast SQLPrepare: %s", Enabled(s.m_isFastSQLPrepare));
        SettingsLine(log, I, maps, "ApplyFastSQLPrepareToAllQueries: %s", Enabled(s.m_isApplyFastSQLPrepareToAllQueries));
        SettingsLine(log, I, maps, "Fix unquoted default schema name: %s",
                     Enabled(s.m_isFixUnquotedDefaultSchemaNameInQuery));
        SettingsLine(log, I, maps, "Disable translated to original query fall-back: %s",
                     Enabled(s.m_isDisableTranslatedToOriginalQueryFallback));

        SettingsLine(log, I, maps, "Server Type: %s", ServerTypeName(in_givenServerType));
        SettingsLine(log, I, maps, "Server Type mapped to internally: %d", s.m_serverType);
        SettingsLine(log, I, maps, "Authentication Mechanism: %s", TolvaUtils::GetAuthMechName(s.m_authMech));
        if (1 == s.m_authMech)
        {
            SettingsLine(log, I, maps, "Realm: %s", s.m_krbRealm.c_str());
            SettingsLine(log, I, maps, "Host FQDN: %s", s.m_krbHostFQDN.c_str());
            SettingsLine(log, I, maps, "Service name: %s", s.m_krbServiceName.c_str());
        }
        else if ((2 == s.m_authMech) || (3 == s.m_authMech))
        {
            SettingsLine(log, I, maps, "User name: %s", s.m_uid.c_str());
        }

        s.LogSettings(log);

        if (0 == in_connectionTimeout)
        {
            SettingsLine(log, I, maps, "%s", "Connection Establishment Timeout: No Timeout");
        }
        else
        {
            SettingsLine(log, I, maps, "Connection Establishment Timeout: %u seconds", in_connectionTimeout);
        }
        if (0 == s.m_socketTimeout)
        {
            SettingsLine(log, I, maps, "%s", "Socket Timeout: No Timeout");
        }
        else
        {
            SettingsLine(log, I, maps, "Socket Timeout: %d seconds", s.m_socketTimeout);
        }

        SettingsLine(log, I, maps, "System environment table row limit: %u", s.m_sysTblRowLimit);
        SettingsLine(log, I, maps, "Async exec poll interval: %u milliseconds", s.m_asyncExecPollInterval);
        SettingsLine(log, I, maps, "WebHDFS Host: %s", s.m_webHDFSHost.c_str());
        SettingsLine(log, I, maps, "WebHDFS Port: %u", static_cast<unsigned>(s.m_webHDFSPort));
        SettingsLine(log, I, maps, "HDFS temp table dir: %s", s.m_hdfsTempTableDir.c_str());
        SettingsLine(log, I, maps, "HDFS user name: %s", s.m_hdfsUser.c_str());
        if (2 == s.m_serverType)
        {
            SettingsLine(log, I, maps, "Delegation UID: %s", s.m_delegationUID.c_str());
            SettingsLine(log, I, maps, "Get Tables With Query: %s", Enabled(s.m_isGetTablesWithQuery));
        }

        const char* const connect = "Connect";
        SettingsLine(log, I, connect, "Use async exec: %s", Enabled(s.m_useAsyncExec));
        SettingsLine(log, I, connect, "m_disableHS1QueryCleanup: %s", TrueFalse(s.m_disableHS1QueryCleanup));
        SettingsLine(log, I, connect, "m_isHDInsight: %s", TrueFalse(s.m_isHDInsight));
        SettingsLine(log, I, connect, "m_enableLogParameters: %s", TrueFalse(s.m_enableLogParameters));
        SettingsLine(log, I, connect, "m_useSetCommandForSystemTable: %s", Enabled(s.m_useSetCommandForSystemTable));
        SettingsLine(log, I, connect, "m_systemTableRequresRowParsing: %s", TrueFalse(s.m_systemTableRequresRowParsing));
        SettingsLine(log, I, connect, "m_disableLimitZero: %s", TrueFalse(s.m_disableLimitZero));
        SettingsLine(log, I, connect, "m_invalidSessionAutoRecover: %s", Enabled(s.m_invalidSessionAutoRecover));
        SettingsLine(log, I, connect, "m_updatableColumns: %s", Enabled(s.m_updatableColumns));
        SettingsLine(log, I, connect, "m_socketTimeoutAfterConnected: %s", Enabled(s.m_socketTimeoutAfterConnected));
        SettingsLine(log, I, connect, "m_errMsgMaxLen: %s", std::to_string(s.m_errMsgMaxLen).c_str());
        SettingsLine(log, I, connect, "m_isGetColumnsWithQuery: %s", Enabled(s.m_isGetColumnsWithQuery));
        SettingsLine(log, I, connect, "m_getSchemasWithQuery: %s", Enabled(s.m_getSchemasWithQuery));

        SettingsLine(log, I, connect, "m_enableArrow: %s", Enabled(s.m_enableArrow));
        if (s.m_enableArrow)
        {
            SettingsLine(log, I, connect, "m_maxBytesPerFetchReq: %s", std::to_string(s.m_maxBytesPerFetchReq).c_str());
            SettingsLine(log, I, connect, "m_isTimestampAsArrow: %s", Enabled(s.m_isTimestampAsArrow));
            SettingsLine(log, I, connect, "m_isDecimalAsArrow: %s", Enabled(s.m_isDecimalAsArrow));
            SettingsLine(log, I, connect, "m_isComplexTypesAsArrow: %s", Enabled(s.m_isComplexTypesAsArrow));
            SettingsLine(log, I, connect, "m_isIntervalAsArrow: %s", Enabled(s.m_isIntervalAsArrow));
            SettingsLine(log, I, connect, "m_isNullTypeAsArrow: %s", Enabled(s.m_isNullTypeAsArrow));
            SettingsLine(log, I, connect, "m_isEnableQueryResultDownload: %s", Enabled(s.m_isEnableQueryResultDownload));
            SettingsLine(log, I, connect, "m_isDownloadResultFileAsync: %s", Enabled(s.m_isDownloadResultFileAsync));
            SettingsLine(log, I, connect, "m_isEnableQueryResultLZ4Compression: %s",
                         Enabled(s.m_isEnableQueryResultLZ4Compression));
            SettingsLine(log, I, connect, "m_isEnableCurlDebugLogging: %s", Enabled(s.m_isEnableCurlDebugLogging));
            SettingsLine(log, I, connect, "m_isSslRequiredForQueryResultDownload: %s",
                         Enabled(s.m_isSslRequiredForQueryResultDownload));
            SettingsLine(log, I, connect, "m_maxConsecutiveResultFileDownloadRetries: %d",
                         s.m_maxConsecutiveResultFileDownloadRetries);
            SettingsLine(log, I, connect, "m_isConsiderAllResultFileDownloadErrorsRetriable: %s",
                         Enabled(s.m_isConsiderAllResultFileDownloadErrorsRetriable));
            SettingsLine(log, I, connect, "m_isEnableLumbrelResultFileSizeCheck: %s",
                         s.m_isEnableLumbrelResultFileSizeCheck.IsNull()
                             ? ""
                             : s.m_isEnableLumbrelResultFileSizeCheck.GetAsUTF8().c_str());
        }

        SettingsLine(log, I, connect, "m_isEnableStragglerDownloadMitigation: %s",
                     Enabled(s.m_isEnableStragglerDownloadMitigation));
        SettingsLine(log, I, connect, "m_stragglerDownloadMultiplier: %s",
                     Support::NumberConverter::ConvertDoubleToString(s.m_stragglerDownloadMultiplier).c_str());
        SettingsLine(log, I, connect, "m_stragglerDownloadQuantile: %s",
                     Support::NumberConverter::ConvertDoubleToString(s.m_stragglerDownloadQuantile).c_str());
        SettingsLine(log, I, connect, "m_stragglerDownloadPadding: %llu",
                     static_cast<unsigned long long>(s.m_stragglerDownloadPadding));
        SettingsLine(log, I, connect, "m_maximumStragglersPerQuery: %llu",
                     static_cast<unsigned long long>(s.m_maximumStragglersPerQuery));
        SettingsLine(log, I, connect, "m_isEnableSynchronousDownloadFallback: %s",
                     Enabled(s.m_isEnableSynchronousDownloadFallback));
        SettingsLine(log, I, connect, "m_isEnableCurlErrorEmulationForLumbrel: %s",
                     Enabled(s.m_isEnableCurlErrorEmulationForLumbrel));
        if (s.m_isEnableCurlErrorEmulationForLumbrel)
        {
            SettingsLine(log, Support::LOG_WARNING, maps, "%s",
                         "WARNING: Curl error emulation feature has been enabled according to the             "
                         "m_isEnableCurlErrorEmulationForLumbrel configuration. This should only be used for             "
                         "testing purposes.");
        }
        SettingsLine(log, I, connect, "m_isEnableAsyncQueryCancellation: %s", Enabled(s.m_isEnableAsyncQueryCancellation));
        SettingsLine(log, I, connect, "m_isEnableQueryCancellationTest: %s", Enabled(s.m_isEnableQueryCancellationTest));
        if (s.m_isEnableQueryCancellationTest)
        {
            SettingsLine(log, Support::LOG_WARNING, maps, "%s",
                         "WARNING: Query cancellation test feature has been enabled according to the             "
                         "EnableQueryCancellationTest configuration. This should only be used for             "
                         "testing purposes.");
        }
        SettingsLine(log, I, connect, "m_queryCancellationTestMaxDuration: %d", s.m_queryCancellationTestMaxDuration);

        SettingsLine(log, I, connect, "m_throwOnPKFKRestriction: %s", Enabled(s.m_throwOnPKFKRestriction));
        SettingsLine(log, I, connect, "m_isSupportsAtan2ScalarFuncNatively: %s",
                     Enabled(s.m_isSupportsAtan2ScalarFuncNatively));
        SettingsLine(log, I, connect, "m_isSupportsLeftScalarFuncNatively: %s", Enabled(s.m_isSupportsLeftScalarFuncNatively));
        SettingsLine(log, I, connect, "m_isSupportsRightScalarFuncNatively: %s",
                     Enabled(s.m_isSupportsRightScalarFuncNatively));
        SettingsLine(log, I, connect, "m_isSupportsCharScalarFuncNatively: %s", Enabled(s.m_isSupportsCharScalarFuncNatively));
        SettingsLine(log, I, connect, "m_isSetEqualsCommandReturnsResults: %s",
                     Enabled(s.m_isSetEqualsCommandReturnsResults));
    }
}

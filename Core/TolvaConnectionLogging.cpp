// What a connection writes about its settings: the negotiation maps, and the dump of the
// live settings at the end of a successful connect. No line shows a secret.

#include <cstdarg>
#include <cstddef>
#include <string>

#include "Core/TolvaConnection.h"
#include "DSI/DSIConnProperties.h"
#include "DriverCommon/TolvaSettingKeys.h"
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
        // These names are plain text handed to the logger with each line. They are independent of
        // the C++ scope, which is Kelvo::Tolva and TolvaConnection, so renaming the class leaves
        // the log output as it was, while editing these strings changes what log readers and
        // filters see.
        constexpr const char* SETTINGS_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* SETTINGS_LOG_CLASS = "QOConnection";
        constexpr const char* SETTINGS_LOG_MAPS = "LogConnectionSettingMaps";

        /// One line of the dump under the method name the line belongs to.
        void SettingsLine(Support::ILogger* in_logger, Support::LogLevel in_level, const char* in_method,
                          const char* in_format, ...) __attribute__((format(printf, 4, 5)));

        // Formats in two stages: the caller's format and arguments become one finished string,
        // which is then logged. The printf attribute on the declaration counts the parameters from
        // 1, so in_format is the fourth and the variable arguments start at the fifth; both
        // numbers must move if a parameter is added or removed before them.
        void SettingsLine(Support::ILogger* in_logger, Support::LogLevel in_level, const char* in_method,
                          const char* in_format, ...)
        {
            // A null logger is accepted and drops the line. The level is compared before any
            // formatting, so a line that is filtered out costs no string work here. A line whose
            // level equals the logger's own level is still written.
            if ((nullptr == in_logger) || (in_logger->GetLogLevel() < in_level))
            {
                return;
            }
            va_list args;
            va_start(args, in_format);
            const kelvo_string text = Support::VFormatString(in_format, args);
            va_end(args);
            // The finished text goes in as the argument of "%s" and not as the format itself. A
            // setting value may hold a percent sign, for example a path with "%20", and the logger
            // would otherwise read it as a conversion and look for an argument that was not
            // passed.
            in_logger->Log(in_level, SETTINGS_LOG_NAMESPACE, SETTINGS_LOG_CLASS, in_method, "%s", text.c_str());
        }

        // Supplies one of two wordings for flags; TrueFalse supplies the other. A dump row picks
        // between them by naming EnabledOf or TrueFalseOf, so the wording belongs to the row and
        // not to the type of the setting.
        const char* Enabled(bool in_flag)
        {
            return in_flag ? "enabled" : "disabled";
        }

        const char* TrueFalse(bool in_flag)
        {
            return in_flag ? "true" : "false";
        }

        // Used with the server type given to the connect, not with the live m_serverType, which
        // the next dump row prints as a bare number. With 3 given and a live value of 2, the log
        // reads "Server Type: SparkThriftServer (Spark 1.1 and later)" and then "Server Type
        // mapped to internally: 2". Numbers outside 1 to 5 give "Unknown" and do not fail.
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

        // Modes 1 and 2 are the same numbers that IsDiscoveryMode tests to select the endpoint
        // rows, so a new mode needs a case here as well as rows of its own. Any other number, 0
        // included, reads as no discovery, and then neither group of endpoint rows is written.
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

        // Joins the values of one setting with commas and no spaces: "1" and "3" become "1,3". A
        // setting without values gives an empty string, so its log line ends right after the
        // equals sign.
        kelvo_string ResponseValueText(const Support::ConnectionSetting& in_setting)
        {
            kelvo_string text;
            for (const Support::Variant& value : in_setting.GetValues())
            {
                // The comma depends on text already gathered, not on the position in the list. A
                // single value therefore gets no comma, and an empty first value adds none before
                // the second.
                if (!text.empty())
                {
                    text += ",";
                }
                text += value.GetWString().GetAsUTF8();
            }
            return text;
        }

        /// What the dump lines read: the live settings and what the connect was given.
        struct DumpContext
        {
            // Held by reference, as is m_serverVersion below, so a context must not outlive the
            // objects it was built from. LogConnectionSettings keeps it as a local and uses it
            // only within that call. The timeout and the given server type are copies, since they
            // are arguments of the connect and are not read from the settings.
            const TolvaSettings& m_settings;
            std::uint32_t m_connectionTimeout;
            std::int32_t m_givenServerType;
            const kelvo_string& m_serverVersion;
        };

        using DumpValue = kelvo_string (*)(const DumpContext&);
        using DumpCondition = bool (*)(const DumpContext&);

        /// One line of the dump of the live settings: the key whose value it shows (null for
        /// what the connection decided or was told), the method it is written under, its
        /// text with one "%s" for the value, and when it is written (null: always).
        struct DumpLine
        {
            const TolvaSettingKey* m_key;
            const char* m_method;
            const char* m_format;
            DumpValue m_value;
            // Rows are filled by position, so a row that sets its own level must give a condition
            // first. Rows that stop after m_value are written unconditionally at LOG_INFO.
            DumpCondition m_when = nullptr;
            Support::LogLevel m_level = Support::LOG_INFO;
        };

        // The method column of the log is a label chosen by each row, not the function that is
        // running. All rows are written from LogConnectionSettings, yet they may appear under
        // LogConnectionSettingMaps or Connect. DUMP_MAPS shares its text with the negotiation
        // lines, so filtering the log on that name shows both kinds.
        constexpr const char* DUMP_OWN = "LogConnectionSettings";
        constexpr const char* DUMP_MAPS = SETTINGS_LOG_MAPS;
        constexpr const char* DUMP_CONNECT = "Connect";

        // The member pointer is a template argument, so each use becomes an ordinary function with
        // the DumpValue signature and a row can store its address in a constexpr table.
        // EnabledOf<&S::m_useNativeQuery> reads m_settings.m_useNativeQuery when called and
        // returns "enabled" or "disabled". Naming a member that does not exist fails to compile.
        // The other templates below work the same way.
        template <auto in_member>
        kelvo_string EnabledOf(const DumpContext& in_context)
        {
            return Enabled(in_context.m_settings.*in_member);
        }

        template <auto in_member>
        kelvo_string TrueFalseOf(const DumpContext& in_context)
        {
            return TrueFalse(in_context.m_settings.*in_member);
        }

        // Copies the setting as it stands, without any conversion of encoding, so the member must
        // convert to kelvo_string by itself. An empty setting still gets its line, with nothing
        // after the label.
        template <auto in_member>
        kelvo_string TextOf(const DumpContext& in_context)
        {
            return in_context.m_settings.*in_member;
        }

        // Numbers become decimal text here, which is why numeric rows also use "%s" in their
        // format and never "%d". The argument that reaches SettingsLine is a character pointer for
        // each row, whatever the type of the setting.
        template <auto in_member>
        kelvo_string NumberOf(const DumpContext& in_context)
        {
            // Promoted as printf's integer conversions take the value.
            return std::to_string(+(in_context.m_settings.*in_member));
        }

        template <auto in_member>
        kelvo_string RealOf(const DumpContext& in_context)
        {
            // Goes through the driver's own converter, since std::to_string on a double prints a
            // fixed six decimals and would turn 1.5 into "1.500000".
            return Support::NumberConverter::ConvertDoubleToString(in_context.m_settings.*in_member);
        }

        // m_serviceDiscoveryEndpoints has two rows, one labelled for ZooKeeper and one for AOSS.
        // Instantiating this test with 1 and with 2 makes them exclude each other, so at most one
        // of them appears in a dump.
        template <std::int32_t in_mode>
        bool IsDiscoveryMode(const DumpContext& in_context)
        {
            return in_mode == in_context.m_settings.m_serviceDiscoveryMode;
        }

        // Turns a flag of the settings into a row condition. The rows on Arrow details use it with
        // m_enableArrow, so with Arrow off they are left out altogether and are not shown as
        // disabled. The two warning rows use it so that they appear only when their test feature
        // is on.
        template <auto in_member>
        bool IsOn(const DumpContext& in_context)
        {
            return in_context.m_settings.*in_member;
        }

        // Gates the realm, host FQDN and service name rows. With another mechanism those three are
        // absent from the dump, even if the settings hold values for them.
        bool IsKerberos(const DumpContext& in_context)
        {
            return 1 == in_context.m_settings.m_authMech;
        }

        // Looks at the live server type, after mapping, and not at the type given to the connect.
        // A connect given 3 but running with a live type of 2 therefore does get the delegation
        // UID and "Get Tables With Query" rows.
        bool IsSecondGeneration(const DumpContext& in_context)
        {
            return 2 == in_context.m_settings.m_serverType;
        }

        // Fills the "%s" of a row that has nothing to show, so "No Timeout%s" prints as "No
        // Timeout". The two timeouts each have a pair of rows with opposite tests on 0, so exactly
        // one of each pair is written: a connection timeout of 0 gives "No Timeout" and one of 30
        // gives "30 seconds".
        kelvo_string NoValue(const DumpContext&)
        {
            return kelvo_string();
        }

        using S = TolvaSettings;

        /// The lines before the transports' own dump, in their order.
        constexpr DumpLine DUMP_BEFORE_RECORD[] = {
            {nullptr, DUMP_OWN, "ODBC VER: %s", NumberOf<&S::m_odbcVersion>},
            {&Keys::ServiceDiscoveryMode, DUMP_OWN, "Service Discovery Mode: %s",
             [](const DumpContext& in_c) -> kelvo_string {
                 // The lambda spells out its kelvo_string return type because the name function
                 // returns a const char*. Without it the lambda would return that pointer type and
                 // could not convert to DumpValue, which needs an exact match of the return type.
                 return ServiceDiscoveryModeLogName(in_c.m_settings.m_serviceDiscoveryMode);
             }},
            {&Keys::Host, DUMP_MAPS, "ZooKeeper Ensemble: %s", TextOf<&S::m_serviceDiscoveryEndpoints>, IsDiscoveryMode<1>},
            {&Keys::ZKNamespace, DUMP_MAPS, "ZooKeeper Namespace: %s", TextOf<&S::m_zkNamespace>, IsDiscoveryMode<1>},
            {&Keys::ZKSessionTimeout, DUMP_MAPS, "ZooKeeper timeout: %s(ms)", NumberOf<&S::m_zkSessionTimeout>,
             IsDiscoveryMode<1>},
            {&Keys::Host, DUMP_MAPS, "AOSS Status Endpoints: %s", TextOf<&S::m_serviceDiscoveryEndpoints>,
             IsDiscoveryMode<2>},
            {&Keys::AOSSStatusRequestTimeout, DUMP_MAPS, "AOSSStatusRequestTimeout: %s(ms)",
             NumberOf<&S::m_aossStatusRequestTimeout>, IsDiscoveryMode<2>},
            {&Keys::Host, DUMP_MAPS, "Host: %s", TextOf<&S::m_host>},
            {&Keys::Port, DUMP_MAPS, "Port: %s", NumberOf<&S::m_port>},
            {nullptr, DUMP_MAPS, "Distro: %s", TextOf<&S::m_distro>},
            {nullptr, DUMP_MAPS, "Server version: %s",
             [](const DumpContext& in_c) -> kelvo_string { return in_c.m_serverVersion; }},
            {&Keys::Schema, DUMP_MAPS, "Initial Schema: %s", TextOf<&S::m_initialSchema>},
            {&Keys::DefaultStringColumnLength, DUMP_MAPS, "Default string column length: %s",
             NumberOf<&S::m_defaultStringColumnLength>},
            {&Keys::DecimalColumnScale, DUMP_MAPS, "Decimal column scale: %s", NumberOf<&S::m_decimalColumnScale>},
            {&Keys::BinaryColumnLength, DUMP_MAPS, "Binary column length: %s", NumberOf<&S::m_binaryColumnLength>},
            {&Keys::RowsFetchedPerBlock, DUMP_MAPS, "Number of rows per result set fetch block: %s",
             NumberOf<&S::m_rowsFetchedPerBlock>},
            {&Keys::UseNativeQuery, DUMP_MAPS, "Native Query: %s", EnabledOf<&S::m_useNativeQuery>},
            {&Keys::EnableUniqueColumnName, DUMP_MAPS, "Unique column name: %s", EnabledOf<&S::m_isEnableUniqueColumnName>},
            {&Keys::SupportsInsertValues, DUMP_MAPS, "Support INSERT INTO ... VALUES Syntax: %s",
             EnabledOf<&S::m_isSupportsInsertValues>},
            {&Keys::EnablePKFK, DUMP_MAPS, "Enable primary key and foreign key: %s", EnabledOf<&S::m_isEnablePKFK>},
            {&Keys::EnableMaxRowsInResult, DUMP_MAPS, "Enable maximum rows in the result key: %s",
             EnabledOf<&S::m_isEnableMaxRowsInResult>},
            {&Keys::EnableAdditionalHttpHeadersForLumbrel, "LogConnectionSettingsMaps",
             "Enable additional HTTP header passthrough: %s", EnabledOf<&S::m_isEnableAdditionalHttpHeadersForLumbrel>},
            {&Keys::UseUnicodeSqlCharacterTypes, DUMP_MAPS, "Use Unicode SQL character types: %s",
             EnabledOf<&S::m_useUnicodeSqlCharacterTypes>},
            {&Keys::ShowSystemTable, DUMP_MAPS, "Return system table in catalog function calls: %s",
             EnabledOf<&S::m_isShowSystemTable>},
            {&Keys::FastSQLPrepare, DUMP_MAPS, "Fast SQLPrepare: %s", EnabledOf<&S::m_isFastSQLPrepare>},
            {&Keys::ApplyFastSQLPrepareToAllQueries, DUMP_MAPS, "ApplyFastSQLPrepareToAllQueries: %s",
             EnabledOf<&S::m_isApplyFastSQLPrepareToAllQueries>},
            {&Keys::FixUnquotedDefaultSchemaNameInQuery, DUMP_MAPS, "Fix unquoted default schema name: %s",
             EnabledOf<&S::m_isFixUnquotedDefaultSchemaNameInQuery>},
            {&Keys::DisableTranslatedToOriginalQueryFallback, DUMP_MAPS,
             "Disable translated to original query fall-back: %s",
             EnabledOf<&S::m_isDisableTranslatedToOriginalQueryFallback>},
            {&Keys::SparkServerType, DUMP_MAPS, "Server Type: %s",
             [](const DumpContext& in_c) -> kelvo_string { return ServerTypeName(in_c.m_givenServerType); }},
            {nullptr, DUMP_MAPS, "Server Type mapped to internally: %s", NumberOf<&S::m_serverType>},
            {&Keys::AuthMech, DUMP_MAPS, "Authentication Mechanism: %s",
             [](const DumpContext& in_c) -> kelvo_string { return TolvaUtils::GetAuthMechName(in_c.m_settings.m_authMech); }},
            {&Keys::KrbRealm, DUMP_MAPS, "Realm: %s", TextOf<&S::m_krbRealm>, IsKerberos},
            {&Keys::KrbHostFQDN, DUMP_MAPS, "Host FQDN: %s", TextOf<&S::m_krbHostFQDN>, IsKerberos},
            {&Keys::KrbServiceName, DUMP_MAPS, "Service name: %s", TextOf<&S::m_krbServiceName>, IsKerberos},
            {&Keys::UID, DUMP_MAPS, "User name: %s", TextOf<&S::m_uid>,
             [](const DumpContext& in_c) { return (2 == in_c.m_settings.m_authMech) || (3 == in_c.m_settings.m_authMech); }},
        };

        // Passed as the value of a "%s" row and not used as a format. The adjacent literals are
        // joined by the compiler, and the long runs of spaces inside the quotes are part of the
        // logged text. The row follows the ordinary line for the same flag, which is written at
        // LOG_INFO whether the flag is on or off.
        constexpr const char* DUMP_CURL_EMULATION_WARNING =
            "WARNING: Curl error emulation feature has been enabled according to the             "
            "m_isEnableCurlErrorEmulationForLumbrel configuration. This should only be used for             "
            "testing purposes.";
        // Works like the warning above, but for m_isEnableQueryCancellationTest: its row is
        // written at LOG_WARNING directly after the flag's own line, and only while the flag is
        // on.
        constexpr const char* DUMP_CANCELLATION_TEST_WARNING =
            "WARNING: Query cancellation test feature has been enabled according to the             "
            "EnableQueryCancellationTest configuration. This should only be used for             "
            "testing purposes.";

        /// The lines after the transports' own dump, in their order.
        constexpr DumpLine DUMP_AFTER_RECORD[] = {
            {&Keys::ConnectionTestTimeout, DUMP_MAPS, "Connection Establishment Timeout: No Timeout%s", NoValue,
             [](const DumpContext& in_c) { return 0 == in_c.m_connectionTimeout; }},
            {&Keys::ConnectionTestTimeout, DUMP_MAPS, "Connection Establishment Timeout: %s seconds",
             [](const DumpContext& in_c) { return std::to_string(in_c.m_connectionTimeout); },
             [](const DumpContext& in_c) { return 0 != in_c.m_connectionTimeout; }},
            {&Keys::SocketTimeout, DUMP_MAPS, "Socket Timeout: No Timeout%s", NoValue,
             [](const DumpContext& in_c) { return 0 == in_c.m_settings.m_socketTimeout; }},
            {&Keys::SocketTimeout, DUMP_MAPS, "Socket Timeout: %s seconds", NumberOf<&S::m_socketTimeout>,
             [](const DumpContext& in_c) { return 0 != in_c.m_settings.m_socketTimeout; }},
            {&Keys::SysTblRowLimit, DUMP_MAPS, "System environment table row limit: %s", NumberOf<&S::m_sysTblRowLimit>},
            {&Keys::AsyncExecPollInterval, DUMP_MAPS, "Async exec poll interval: %s milliseconds",
             NumberOf<&S::m_asyncExecPollInterval>},
            {&Keys::WebHDFSHost, DUMP_MAPS, "WebHDFS Host: %s", TextOf<&S::m_webHDFSHost>},
            {&Keys::WebHDFSPort, DUMP_MAPS, "WebHDFS Port: %s", NumberOf<&S::m_webHDFSPort>},
            {&Keys::HDFSTempTableDir, DUMP_MAPS, "HDFS temp table dir: %s", TextOf<&S::m_hdfsTempTableDir>},
            {&Keys::HDFSUser, DUMP_MAPS, "HDFS user name: %s", TextOf<&S::m_hdfsUser>},
            {&Keys::DelegationUID, DUMP_MAPS, "Delegation UID: %s", TextOf<&S::m_delegationUID>, IsSecondGeneration},
            {&Keys::GetTablesWithQuery, DUMP_MAPS, "Get Tables With Query: %s", EnabledOf<&S::m_isGetTablesWithQuery>,
             IsSecondGeneration},
            {&Keys::EnableAsyncExec, DUMP_CONNECT, "Use async exec: %s", EnabledOf<&S::m_useAsyncExec>},
            {&Keys::DisableHS1QueryCleanup, DUMP_CONNECT, "m_disableHS1QueryCleanup: %s",
             TrueFalseOf<&S::m_disableHS1QueryCleanup>},
            {nullptr, DUMP_CONNECT, "m_isHDInsight: %s", TrueFalseOf<&S::m_isHDInsight>},
            {&Keys::EnableLogParameters, DUMP_CONNECT, "m_enableLogParameters: %s", TrueFalseOf<&S::m_enableLogParameters>},
            {nullptr, DUMP_CONNECT, "m_useSetCommandForSystemTable: %s", EnabledOf<&S::m_useSetCommandForSystemTable>},
            {nullptr, DUMP_CONNECT, "m_systemTableRequresRowParsing: %s", TrueFalseOf<&S::m_systemTableRequresRowParsing>},
            {&Keys::DisableLimitZero, DUMP_CONNECT, "m_disableLimitZero: %s", TrueFalseOf<&S::m_disableLimitZero>},
            {&Keys::InvalidSessionAutoRecover, DUMP_CONNECT, "m_invalidSessionAutoRecover: %s",
             EnabledOf<&S::m_invalidSessionAutoRecover>},
            {&Keys::UpdatableColumns, DUMP_CONNECT, "m_updatableColumns: %s", EnabledOf<&S::m_updatableColumns>},
            {&Keys::SocketTimeoutAfterConnected, DUMP_CONNECT, "m_socketTimeoutAfterConnected: %s",
             EnabledOf<&S::m_socketTimeoutAfterConnected>},
            {&Keys::ErrMsgMaxLen, DUMP_CONNECT, "m_errMsgMaxLen: %s", NumberOf<&S::m_errMsgMaxLen>},
            {&Keys::GetColumnsWithQuery, DUMP_CONNECT, "m_isGetColumnsWithQuery: %s", EnabledOf<&S::m_isGetColumnsWithQuery>},
            {&Keys::GetSchemasWithQuery, DUMP_CONNECT, "m_getSchemasWithQuery: %s", EnabledOf<&S::m_getSchemasWithQuery>},
            {&Keys::EnableArrow, DUMP_CONNECT, "m_enableArrow: %s", EnabledOf<&S::m_enableArrow>},
            {&Keys::MaxBytesPerFetchRequest, DUMP_CONNECT, "m_maxBytesPerFetchReq: %s", NumberOf<&S::m_maxBytesPerFetchReq>,
             IsOn<&S::m_enableArrow>},
            {nullptr, DUMP_CONNECT, "m_isTimestampAsArrow: %s", EnabledOf<&S::m_isTimestampAsArrow>, IsOn<&S::m_enableArrow>},
            {&Keys::DecimalAsArrow, DUMP_CONNECT, "m_isDecimalAsArrow: %s", EnabledOf<&S::m_isDecimalAsArrow>,
             IsOn<&S::m_enableArrow>},
            {nullptr, DUMP_CONNECT, "m_isComplexTypesAsArrow: %s", EnabledOf<&S::m_isComplexTypesAsArrow>,
             IsOn<&S::m_enableArrow>},
            {nullptr, DUMP_CONNECT, "m_isIntervalAsArrow: %s", EnabledOf<&S::m_isIntervalAsArrow>, IsOn<&S::m_enableArrow>},
            {nullptr, DUMP_CONNECT, "m_isNullTypeAsArrow: %s", EnabledOf<&S::m_isNullTypeAsArrow>, IsOn<&S::m_enableArrow>},
            {&Keys::EnableQueryResultDownload, DUMP_CONNECT, "m_isEnableQueryResultDownload: %s",
             EnabledOf<&S::m_isEnableQueryResultDownload>, IsOn<&S::m_enableArrow>},
            {&Keys::EnableAsyncQueryResultDownload, DUMP_CONNECT, "m_isDownloadResultFileAsync: %s",
             EnabledOf<&S::m_isDownloadResultFileAsync>, IsOn<&S::m_enableArrow>},
            {&Keys::EnableQueryResultLZ4Compression, DUMP_CONNECT, "m_isEnableQueryResultLZ4Compression: %s",
             EnabledOf<&S::m_isEnableQueryResultLZ4Compression>, IsOn<&S::m_enableArrow>},
            {nullptr, DUMP_CONNECT, "m_isEnableCurlDebugLogging: %s", EnabledOf<&S::m_isEnableCurlDebugLogging>,
             IsOn<&S::m_enableArrow>},
            {&Keys::SslRequiredForResultDownload, DUMP_CONNECT, "m_isSslRequiredForQueryResultDownload: %s",
             EnabledOf<&S::m_isSslRequiredForQueryResultDownload>, IsOn<&S::m_enableArrow>},
            {&Keys::MaxConsecutiveResultFileDownloadRetries, DUMP_CONNECT, "m_maxConsecutiveResultFileDownloadRetries: %s",
             NumberOf<&S::m_maxConsecutiveResultFileDownloadRetries>, IsOn<&S::m_enableArrow>},
            {&Keys::ConsiderAllResultFileDownloadErrorsRetriable, DUMP_CONNECT,
             "m_isConsiderAllResultFileDownloadErrorsRetriable: %s",
             EnabledOf<&S::m_isConsiderAllResultFileDownloadErrorsRetriable>, IsOn<&S::m_enableArrow>},
            {&Keys::EnableLumbrelResultFileSizeCheck, DUMP_CONNECT, "m_isEnableLumbrelResultFileSizeCheck: %s",
             [](const DumpContext& in_c) -> kelvo_string {
                 // This setting is read as a wide string despite its flag-like name, so the flag
                 // templates do not fit it. The null state is tested before the conversion to
                 // UTF-8, and a null value is shown as empty text after the label.
                 const kelvo_wstring& check = in_c.m_settings.m_isEnableLumbrelResultFileSizeCheck;
                 return check.IsNull() ? kelvo_string() : check.GetAsUTF8();
             },
             IsOn<&S::m_enableArrow>},
            {&Keys::EnableStragglerDownloadMitigation, DUMP_CONNECT, "m_isEnableStragglerDownloadMitigation: %s",
             EnabledOf<&S::m_isEnableStragglerDownloadMitigation>},
            {&Keys::StragglerDownloadMultiplier, DUMP_CONNECT, "m_stragglerDownloadMultiplier: %s",
             RealOf<&S::m_stragglerDownloadMultiplier>},
            {&Keys::StragglerDownloadQuantile, DUMP_CONNECT, "m_stragglerDownloadQuantile: %s",
             RealOf<&S::m_stragglerDownloadQuantile>},
            {&Keys::StragglerDownloadPadding, DUMP_CONNECT, "m_stragglerDownloadPadding: %s",
             NumberOf<&S::m_stragglerDownloadPadding>},
            {&Keys::MaximumStragglersPerQuery, DUMP_CONNECT, "m_maximumStragglersPerQuery: %s",
             NumberOf<&S::m_maximumStragglersPerQuery>},
            {&Keys::EnableSynchronousDownloadFallback, DUMP_CONNECT, "m_isEnableSynchronousDownloadFallback: %s",
             EnabledOf<&S::m_isEnableSynchronousDownloadFallback>},
            {&Keys::EnableCurlErrorEmulationForLumbrel, DUMP_CONNECT, "m_isEnableCurlErrorEmulationForLumbrel: %s",
             EnabledOf<&S::m_isEnableCurlErrorEmulationForLumbrel>},
            {&Keys::EnableCurlErrorEmulationForLumbrel, DUMP_MAPS, "%s",
             [](const DumpContext&) -> kelvo_string { return DUMP_CURL_EMULATION_WARNING; },
             IsOn<&S::m_isEnableCurlErrorEmulationForLumbrel>, Support::LOG_WARNING},
            {&Keys::EnableAsyncQueryCancellation, DUMP_CONNECT, "m_isEnableAsyncQueryCancellation: %s",
             EnabledOf<&S::m_isEnableAsyncQueryCancellation>},
            {&Keys::EnableQueryCancellationTest, DUMP_CONNECT, "m_isEnableQueryCancellationTest: %s",
             EnabledOf<&S::m_isEnableQueryCancellationTest>},
            {&Keys::EnableQueryCancellationTest, DUMP_MAPS, "%s",
             [](const DumpContext&) -> kelvo_string { return DUMP_CANCELLATION_TEST_WARNING; },
             IsOn<&S::m_isEnableQueryCancellationTest>, Support::LOG_WARNING},
            {&Keys::QueryCancellationTestMaxDuration, DUMP_CONNECT, "m_queryCancellationTestMaxDuration: %s",
             NumberOf<&S::m_queryCancellationTestMaxDuration>},
            {&Keys::ThrowOnUnsupportedPkFkRestriction, DUMP_CONNECT, "m_throwOnPKFKRestriction: %s",
             EnabledOf<&S::m_throwOnPKFKRestriction>},
            {&Keys::SupportsAtan2ScalarFuncNatively, DUMP_CONNECT, "m_isSupportsAtan2ScalarFuncNatively: %s",
             EnabledOf<&S::m_isSupportsAtan2ScalarFuncNatively>},
            {&Keys::SupportsLeftScalarFuncNatively, DUMP_CONNECT, "m_isSupportsLeftScalarFuncNatively: %s",
             EnabledOf<&S::m_isSupportsLeftScalarFuncNatively>},
            {&Keys::SupportsRightScalarFuncNatively, DUMP_CONNECT, "m_isSupportsRightScalarFuncNatively: %s",
             EnabledOf<&S::m_isSupportsRightScalarFuncNatively>},
            {&Keys::SupportsCharScalarFuncNatively, DUMP_CONNECT, "m_isSupportsCharScalarFuncNatively: %s",
             EnabledOf<&S::m_isSupportsCharScalarFuncNatively>},
            {&Keys::SetEqualsReturnsResults, DUMP_CONNECT, "m_isSetEqualsCommandReturnsResults: %s",
             EnabledOf<&S::m_isSetEqualsCommandReturnsResults>},
        };

        /// Each line of the list whose condition holds, in the list's order.
        template <std::size_t in_count>
        void WriteDumpLines(Support::ILogger* in_logger, const DumpLine (&in_lines)[in_count], const DumpContext& in_context)
        {
            // Taking the table by reference to an array keeps its length in the type, so the loop
            // needs no count or end marker and adding a row to a table is enough to have it
            // written. The order of the rows is the order in the log.
            for (const DumpLine& line : in_lines)
            {
                // The null test has to come first, because a row without a condition holds no
                // function to call. The value function runs only after the condition holds, so a
                // row can rely on its condition when it reads a setting.
                if ((nullptr == line.m_when) || line.m_when(in_context))
                {
                    // The format comes from the table at run time, so the compiler cannot check it
                    // against the argument. A row with a second conversion, or with one other than
                    // "%s", would compile and then read an argument that is not there. The
                    // temporary string behind c_str() lives until the call returns, and
                    // SettingsLine has copied its text by then.
                    SettingsLine(in_logger, line.m_level, line.m_method, line.m_format, line.m_value(in_context).c_str());
                }
            }
        }
    }

    // Writes the request map and then the response map, each between a start and an end marker, so
    // that a reader of the log can tell where one stops and an empty map still shows up as two
    // adjacent markers. It uses only its arguments and reads none of the live settings.
    void TolvaConnection::LogConnectionSettingMaps(
        const DSI::DSIConnSettingRequestMap& in_settings,
        const DSI::DSIConnSettingResponseMap& in_response,
        Support::ILogger* in_logger,
        const std::vector<kelvo_string>& in_sensitiveKeys)
    {
        // SettingsLine makes the same test for each line, but the early return also skips the walk
        // over both maps and the call to the shared helper, which is handed the logger directly
        // and so gets a non-null one here.
        if ((nullptr == in_logger) || (in_logger->GetLogLevel() < Support::LOG_DEBUG))
        {
            return;
        }
        SettingsLine(in_logger, Support::LOG_DEBUG, SETTINGS_LOG_MAPS, "%s", "DSIConnSettingRequestMap: ");
        // The request entries are left to the shared helper, which receives in_sensitiveKeys by
        // address along with the map. It is told whether the default locale is Turkish, where
        // changing the case of the letter i gives other results than elsewhere. This call has to
        // stay between the two request markers.
        DriverSupport::DSConnectionUtils::LogConnectionSettings(in_logger, in_settings, &in_sensitiveKeys,
                                                                DriverSupport::IsTurkishDefaultLocale(), true);
        SettingsLine(in_logger, Support::LOG_DEBUG, SETTINGS_LOG_MAPS, "%s", "End of DSIConnSettingRequestMap.");
        SettingsLine(in_logger, Support::LOG_DEBUG, SETTINGS_LOG_MAPS, "%s", "DSIConnSettingResponseMap: ");
        for (const auto& [key, setting] : in_response)
        {
            // One line for each setting, in the map's own order. A required setting AuthMech with
            // the values 1 and 3 reads "Required setting: AuthMech=1,3". Both c_str() pointers
            // come from temporaries that last until the end of this statement, so they must not be
            // stored for later use.
            SettingsLine(in_logger, Support::LOG_DEBUG, SETTINGS_LOG_MAPS, "%s setting: %s=%s",
                         setting.IsRequired() ? "Required" : "Optional", key.GetAsUTF8().c_str(),
                         ResponseValueText(setting).c_str());
        }
        SettingsLine(in_logger, Support::LOG_DEBUG, SETTINGS_LOG_MAPS, "%s", "End of DSIConnSettingResponseMap.");
    }

    // Meant to run once the settings have their final values, since the rows read m_settings at
    // the moment of the call. The two arguments carry what the settings are not asked for: the
    // connection timeout and the server type as it was given, before mapping.
    void TolvaConnection::LogConnectionSettings(std::uint32_t in_connectionTimeout, std::int32_t in_givenServerType)
    {
        Support::ILogger* const log = GetConnectionLog();
        // Declared before the context, which keeps a reference to it, and left empty unless a
        // version is found.
        kelvo_string serverVersion;
        const Support::SharedAttributeData version = GetProperty(DSI::DSI_CONN_DBMS_VER);
        // The property may come back null or with another type, and the wide string getter is
        // called only when both tests pass, the null test first. Otherwise the dump goes on and
        // its line reads "Server version: " with nothing after it.
        if ((nullptr != version) && (Support::ATTR_WSTRING == version->GetAttributeType()))
        {
            serverVersion = version->GetWStringValue().GetAsUTF8();
        }
        // The order follows the members of DumpContext. Braces reject narrowing, so swapping the
        // unsigned timeout and the signed server type is a compile error and not a silent mix-up
        // in the log.
        const DumpContext context{m_settings, in_connectionTimeout, in_givenServerType, serverVersion};
        WriteDumpLines(log, DUMP_BEFORE_RECORD, context);
        // Runs between the two tables, which are split for the sake of this position in the log.
        // Moving a row from one table to the other moves its line to the other side of this
        // output. Both tables are written with the same context.
        m_settings.LogSettings(log);
        WriteDumpLines(log, DUMP_AFTER_RECORD, context);
    }
}

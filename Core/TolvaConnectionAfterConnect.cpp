// The last stages of the connect flow: once the connection test has opened the session,
// the server is identified, servers that are not the service are refused, transactions are
// configured, and the settings' capabilities follow the server's version and protocol,
// with overrides from keys. A failure here closes the session and stops telemetry, so a
// refused connect leaves nothing open.

#include <sqlext.h>

#include <boost/regex.hpp>

#include <utility>
#include <vector>

#include "Core/TolvaConnection.h"
#include "Core/TolvaConnectKeyReader.h"
#include "Core/TolvaTelemetryHandler.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DataEngine/TolvaSysEnvTable.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIPropertyUtilities.h"
#include "DSI/DSITypeUtilities.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "HiveClient/TolvaHiveClientUtils.h"
#include "HiveClient/TolvaSessionManager.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Utils/TolvaUtils.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TETSaslClientTransport.h"

namespace Kelvo::Tolva
{
    using Support::AttributeData;

    namespace
    {
        constexpr const char* AFTER_CONNECT_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* AFTER_CONNECT_CLASS = "QOConnection";
        constexpr std::int32_t AFTER_CONNECT_PROTOCOL_V1 = 0xA501;
        constexpr std::int32_t AFTER_CONNECT_PROTOCOL_V4 = 0xA504;
        constexpr std::int32_t AFTER_CONNECT_PROTOCOL_V7 = 0xA507;
        constexpr std::int32_t AFTER_CONNECT_PROTOCOL_V9 = 0xA509;

        [[noreturn]] void ThrowAfterConnectError(const char16_t* in_key)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(in_key));
        }

        /// The connect time-out ran out during the connect's requests after the session
        /// opened (an answer that came too late included): the application has stopped
        /// waiting, so the connect fails as timed out.
        bool IsConnectTimeOver()
        {
            const TolvaConnectSetUpScope* const scope = TolvaConnectSetUpScope::Current();
            return (nullptr != scope) && scope->IsOver();
        }

        Support::ErrorException ConnectTimedOut()
        {
            return Support::ErrorException(Support::DIAG_CONN_TIMEOUT_EXPIRED, 100, kelvo_wstring(u"TolvaConnTimeoutError"));
        }
    }

    void TolvaConnection::EnableDisableAsyncExec(const TolvaConnectKeyReader& in_read)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), AFTER_CONNECT_NAMESPACE, AFTER_CONNECT_CLASS);
        TolvaSettings& s = m_settings;
        if ((2 != s.m_serverType) && (4 != s.m_serverType) && (5 != s.m_serverType))
        {
            return;
        }
        bool isAsyncAsked = false;
        in_read.Bool(Keys::EnableAsyncExec, isAsyncAsked);
        if (!isAsyncAsked && (1 == s.m_serverMajorVersion) && (2 <= s.m_serverMinorVersion) &&
            (s.m_serverMinorVersion <= 4))
        {
            return;
        }
        if (6 != s.m_authMech)
        {
            if ((0 == s.m_hiveMajorVersion) && (s.m_hiveMinorVersion < 12))
            {
                return;
            }
            if ((0 == s.m_hiveMajorVersion) && (12 == s.m_hiveMinorVersion) && !isAsyncAsked)
            {
                return;
            }
        }
        bool isSynchronousForced = false;
        in_read.Bool(Keys::ForceSynchronousExec, isSynchronousForced);
        if (isSynchronousForced)
        {
            return;
        }
        s.m_useAsyncExec = true;
        bool isAsyncMetadataAsked = true;
        in_read.Bool(Keys::EnableAsyncMetadata, isAsyncMetadataAsked);
        s.m_useAsyncMetadata = (GetServerProtocolVersion() >= AFTER_CONNECT_PROTOCOL_V9) && isAsyncMetadataAsked;
        // Without the key the interval stays at its default: an interval of 0 would poll the
        // operation status in a busy loop.
        in_read.UInt32(Keys::AsyncExecPollInterval, s.m_asyncExecPollInterval);
    }

    void TolvaConnection::SetConnectionPropertiesUsingSysEnvTable(
        bool& io_isSparkSql,
        bool& out_isHiveVersionFound,
        bool in_throwIfSetDashVUsed)
    {
        TolvaLogger* const log = GetConnectionLog();
        KELVO_LOG_FUNCTION_ENTRANCE(log, AFTER_CONNECT_NAMESPACE, AFTER_CONNECT_CLASS);
        TolvaSettings& s = m_settings;
        const std::int32_t protocol = GetServerProtocolVersion();
        if (protocol >= AFTER_CONNECT_PROTOCOL_V1)
        {
            // The service's protocols name their Hive level: no table needs reading.
            io_isSparkSql = true;
            out_isHiveVersionFound = true;
            s.m_hiveVersion = (AFTER_CONNECT_PROTOCOL_V1 == protocol) ? "1.2.1" : "2.3.0";
            return;
        }
        out_isHiveVersionFound = false;
        if (s.m_isHDInsight)
        {
            s.m_distro = "HORTONWORKS";
        }
        if (in_throwIfSetDashVUsed)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaSetDashVUsedError"));
        }
        ReadSysEnvTableRows([&](const kelvo_string& in_key, const kelvo_string& in_value) {
            return ApplySysEnvRow(in_key, in_value, io_isSparkSql, out_isHiveVersionFound);
        });
    }

    void TolvaConnection::ReadSysEnvTableRows(const SysEnvRowVisitor& in_visit)
    {
        TolvaLogger* const log = GetConnectionLog();
        // The data engine's system-environment table over a client of its own: the server's
        // "set -v" (or "set") rows, then the driver's two rows.
        const std::unique_ptr<ITolvaHiveClient> client = GetClientFactory()->CreateClient(nullptr);
        const kelvo_string currentCatalog = GetCurrentDatabaseManager()->GetCurrentCatalog();
        const std::unique_ptr<TolvaMetadataCache> cache =
            TolvaMetadataCache::Create(client.get(), &m_settings, log, currentCatalog, nullptr);
        const Support::SharedPtr<TolvaSysEnvTable> table(
            new TolvaSysEnvTable(client.get(), log, &m_settings, cache.get(), currentCatalog, m_settings.m_sparkVersion));
        const DSI::IColumns* const columns = table->GetSelectColumns();
        if ((nullptr == columns) || (columns->GetColumnCount() < 2))
        {
            return;
        }
        Support::SqlDataFactory factory;
        const std::unique_ptr<Support::SqlData> keyData = factory.CreateNewSqlData(columns->GetColumn(0)->GetMetadata());
        const std::unique_ptr<Support::SqlData> valueData = factory.CreateNewSqlData(columns->GetColumn(1)->GetMetadata());
        while (table->Move(DSI::DSI_DIR_NEXT, 0))
        {
            const kelvo_string key = RetrieveAllDataFromSysEnvTable(*table, *keyData, 0);
            const kelvo_string value = RetrieveAllDataFromSysEnvTable(*table, *valueData, 1);
            if (in_visit(key, value))
            {
                return;
            }
        }
    }

    kelvo_string TolvaConnection::RetrieveAllDataFromSysEnvTable(TolvaSysEnvTable& io_table,
                                                                Support::SqlData& io_data,
                                                                std::uint16_t in_column)
    {
        io_table.RetrieveData(in_column, &io_data, 0, DSI::DSITypeUtilities::RETRIEVE_ALL_DATA);
        if (io_data.IsNull() || (nullptr == io_data.GetBuffer()))
        {
            return kelvo_string();
        }
        const Support::SqlTypeMetadata* const type = io_data.GetMetadata();
        const auto length = static_cast<std::int32_t>(io_data.GetLength());
        return kelvo_wstring(static_cast<const char*>(io_data.GetBuffer()), length, type->GetEncoding()).GetAsUTF8();
    }

    bool TolvaConnection::ApplySysEnvRow(
        const kelvo_string& in_key,
        const kelvo_string& in_value,
        bool& io_isSparkSql,
        bool& io_isHiveVersionFound)
    {
        TolvaLogger* const log = GetConnectionLog();
        TolvaSettings& s = m_settings;
        static const boost::regex* const s_hivePattern = new boost::regex(".*hive-(\\d+\\.\\d+).*");
        static const std::vector<boost::regex>* const s_vendorPatterns = new std::vector<boost::regex>{
            boost::regex(".*([cC][lL][oO][uU][dD][eE][rR][aA]).*"), boost::regex(".*([mM][aA][pP][rR])[^eE].*"),
            boost::regex(".*([hH][oO][rR][tT][oO][nN][wW][oO][rR][kK][sS]).*"),
            boost::regex(".*([dD][aA][tT][aA][sS][tT][aA][xX]).*")};
        static const boost::regex* const s_sharkPattern =
            new boost::regex(".*([sS][hH][aA][rR][kK][sS][eE][rR][vV][eE][rR]).*");

        KELVO_LOG_DEBUG(log, AFTER_CONNECT_NAMESPACE, "SetConnectionPropertiesUsingSysEnvTable", "%s=%s", in_key.c_str(),
                        in_value.c_str());
        boost::smatch match;
        if (!io_isHiveVersionFound)
        {
            if ("spark.sql.hive.version" == in_key)
            {
                s.m_hiveVersion = in_value;
                io_isSparkSql = true;
                io_isHiveVersionFound = true;
            }
            else if (boost::regex_match(in_value, match, *s_hivePattern))
            {
                s.m_hiveVersion = match[1].str();
                io_isHiveVersionFound = true;
            }
        }
        if (!s.m_isHDInsight && ("UNKNOWN" == s.m_distro))
        {
            for (const boost::regex& pattern : *s_vendorPatterns)
            {
                if (boost::regex_match(in_key, match, pattern) || boost::regex_match(in_value, match, pattern))
                {
                    kelvo_string vendor = match[1].str();
                    Support::ToUpperAscii(vendor);
                    s.m_distro = vendor;
                    KELVO_LOG_DEBUG(log, AFTER_CONNECT_NAMESPACE, "SetConnectionPropertiesUsingServerSysEnvTable",
                                    "Distro vendor detected as %s.", vendor.c_str());
                    break;
                }
            }
        }
        if (!Support::EqualsNoCase(in_key, "system:sun.java.command"))
        {
            return false;
        }
        if (boost::regex_match(in_value, *s_sharkPattern))
        {
            io_isSparkSql = true;
        }
        s.m_serverJavaCommand = in_value;
        Support::ToUpperAscii(s.m_serverJavaCommand);
        return true;
    }

    void TolvaConnection::ConfigureAfterConnect(const TolvaConnectKeyReader& in_read)
    {
        try
        {
            ConfigureAfterConnectInternal(in_read);
        }
        catch (...)
        {
            // A refused or failed connect leaves no session open on the server and no
            // telemetry running.
            AbandonAfterConnectFailure();
            if (IsConnectTimeOver())
            {
                throw ConnectTimedOut();
            }
            throw;
        }
    }

    void TolvaConnection::StopTelemetry()
    {
        if (m_telemetryHandler)
        {
            m_telemetryHandler->OnThreadExit();
            // What waits is posted (within the final post's bound) before the disconnect goes on.
            m_telemetryHandler->JoinThread();
        }
    }

    void TolvaConnection::AbandonAfterConnectFailure()
    {
        StopTelemetry();
        std::unique_ptr<TolvaHiveClientFactory> factory;
        {
            Support::CriticalSectionLock lock(m_onDemandLock);
            factory = std::move(m_clientFactory);
        }
        // The factory's session manager closes the open session as it goes.
        factory.reset();
    }

    void TolvaConnection::ConfigureAfterConnectInternal(const TolvaConnectKeyReader& in_read)
    {
        TolvaLogger* const log = GetConnectionLog();
        TolvaSettings& s = m_settings;

        bool isSparkSql = false;
        kelvo_string version;
        GetServerNameAndVersion(isSparkSql, version);
        // A name or version the server did not give in time reads as unknown: not taken.
        if (IsConnectTimeOver())
        {
            throw ConnectTimedOut();
        }
        KELVO_LOG_DEBUG(log, AFTER_CONNECT_NAMESPACE, AFTER_CONNECT_CLASS, "Server version retrieved from server: %s",
                        version.c_str());

        const std::int32_t protocol = GetServerProtocolVersion();
        // A first-generation server opens no session and names no protocol: what it is comes
        // from its system environment rows below.
        const bool isFirstGeneration = (1 == s.m_serverType);
        if (!isFirstGeneration && (protocol < AFTER_CONNECT_PROTOCOL_V1))
        {
            ThrowAfterConnectError(u"TolvaNonQuarventisDataSource");
        }
        if (isFirstGeneration)
        {
            // No session sets the catalog either: a server without catalogs has the
            // synthetic one, as a session on a server without catalogs gets.
            GetCurrentDatabaseManager()->SetCurrentCatalog(TolvaMetadataCache::SYNTHETIC_CATALOG);
        }
        else
        {
            s.m_isServerProtocolV1OrLater = true;
            s.m_isServerProtocolV1OrLaterForProcedures = true;
            SetProperty(DSI::DSI_CONN_ODBC_VALIDATE_PARAMETER_COUNT, AttributeData::MakeNewUInt32AttributeData(2));
        }
        if (IsTransactionEnabled())
        {
            if (!s.m_useNativeQuery)
            {
                ThrowAfterConnectError(u"TolvaTransactionCapableConnectionWithNonNativeMode");
            }
            DSI::DSIPropertyUtilities::SetTransactionSupport(this, DSI::DSI_TC_DML);
            for (const std::int32_t id :
                 {DSI::DSI_CONN_TXN_ISOLATION_OPTION, DSI::DSI_CONN_DEFAULT_TXN_ISOLATION, DSI::DSI_CONN_TRANSACTION_ISOLATION})
            {
                SetProperty(id, AttributeData::MakeNewUInt32AttributeData(SQL_TXN_REPEATABLE_READ));
            }
            for (const std::int32_t id : {DSI::DSI_CONN_CURSOR_COMMIT_BEHAVIOR, DSI::DSI_CONN_CURSOR_ROLLBACK_BEHAVIOR})
            {
                SetProperty(id, AttributeData::MakeNewUInt16AttributeData(SQL_CB_PRESERVE));
            }
        }

        s.m_sparkVersion = version;
        ParseVersionString(version, log, s.m_serverMajorVersion, s.m_serverMinorVersion, &s.m_serverPatchVersion);
        ApplyVersionCapabilities(in_read, version);

        bool throwIfSetDashVUsed = false;
        in_read.Bool(Keys::ThrowIfSetDashVUsed, throwIfSetDashVUsed);
        if (throwIfSetDashVUsed)
        {
            KELVO_LOG_WARNING(log, AFTER_CONNECT_NAMESPACE, AFTER_CONNECT_CLASS,
                              "WARNING!!! The configuration %s is enabled. It should be use for testing purposes only!!!",
                              Keys::ThrowIfSetDashVUsed.Utf8Name().c_str());
        }
        bool isHiveVersionFound = false;
        if (!s.m_isLivyServer)
        {
            s.m_testClientSettings.m_isSysEnvQueryInProgress = true;
            try
            {
                SetConnectionPropertiesUsingSysEnvTable(isSparkSql, isHiveVersionFound, throwIfSetDashVUsed);
            }
            catch (...)
            {
                s.m_testClientSettings.m_isSysEnvQueryInProgress = false;
                throw;
            }
            s.m_testClientSettings.m_isSysEnvQueryInProgress = false;
            if (IsConnectTimeOver())
            {
                throw ConnectTimedOut();
            }
        }
        s.m_isAutoReconnect = true;
        in_read.Bool(Keys::AutoReconnect, s.m_isAutoReconnect);

        if (!isSparkSql)
        {
            KELVO_LOG_DEBUG(log, AFTER_CONNECT_NAMESPACE, AFTER_CONNECT_CLASS, "m_serverJavaCommand: %s.",
                            s.m_serverJavaCommand.c_str());
            ThrowAfterConnectError((kelvo_string::npos != s.m_serverJavaCommand.find("HIVESERVER2"))
                                       ? u"TolvaConnectSparkDriverToHiveServerError"
                                       : u"TolvaConnectSparkDriverToNonSparkServerError");
        }
        ConfigureSparkSqlConnection(in_read, protocol, isHiveVersionFound);
    }

    void TolvaConnection::ApplyVersionCapabilities(const TolvaConnectKeyReader& in_read, const kelvo_string& in_version)
    {
        TolvaLogger* const log = GetConnectionLog();
        TolvaSettings& s = m_settings;
        if (s.IsServerVersionAtLeast(1, 5, 0) && !s.IsServerVersionAtLeast(1, 6, 0))
        {
            s.m_useSetCommandForSystemTable = true;
            s.m_systemTableRequresRowParsing = false;
        }
        if (s.IsServerVersionAtLeast(3, 0, 0))
        {
            if (m_isGetTablesWithQueryLeftToServer)
            {
                s.m_isGetTablesWithQuery = false;
            }
            s.m_isGetColumnsWithQuery = false;
            s.m_getSchemasWithQuery = false;
        }
        else if (s.IsServerVersionAtLeast(1, 5, 2))
        {
            s.m_isGetTablesWithQuery = true;
            s.m_getSchemasWithQuery = true;
            KELVO_LOG_DEBUG(log, AFTER_CONNECT_NAMESPACE, AFTER_CONNECT_CLASS,
                            "Connecting to Spark %s. Enabling Get 'Tables With Query' and 'Get Schemas With Query'.",
                            in_version.c_str());
        }
        if (s.IsServerVersionAtLeast(2, 1, 0))
        {
            s.m_showTablesTableNameColIdx = 1;
            s.m_showTablesIsTempTableColIdx = 2;
        }
        if (s.IsServerVersionAtLeast(2, 2, 0))
        {
            s.m_isSpark22OrLater = true;
        }
        if (!s.IsServerVersionAtLeast(2, 0, 0))
        {
            s.m_isSupportsInsertValues = false;
        }
        s.m_isTimestampNTZAsNative = false;
        if (s.IsServerVersionAtLeast(3, 4, 1))
        {
            bool isNtzAsString = false;
            in_read.Bool(Keys::TimestampNTZAsString, isNtzAsString);
            s.m_isTimestampNTZAsNative = !isNtzAsString;
        }
        if (s.m_isSupportsInsertValues)
        {
            in_read.Bool(Keys::SupportsInsertValues, s.m_isSupportsInsertValues);
        }
        ApplyFetchOrientationKeys(in_read, in_version);
        in_read.UInt16(Keys::ShowTablesTableNameColIdx, s.m_showTablesTableNameColIdx);
        in_read.UInt16(Keys::ShowTablesIsTempTableColIdx, s.m_showTablesIsTempTableColIdx);
        in_read.Bool(Keys::GetColumnsWithQuery, s.m_isGetColumnsWithQuery);
        in_read.Bool(Keys::GetSchemasWithQuery, s.m_getSchemasWithQuery);
    }

    void TolvaConnection::ApplyFetchOrientationKeys(const TolvaConnectKeyReader& in_read, const kelvo_string& in_version)
    {
        TolvaSettings& s = m_settings;
        // The keys only ever switch a capability off: each read starts from the current one.
        bool isSupported = s.IsServerSupportsFetchPrior();
        if (in_read.Bool(Keys::SupportsFetchPrior, isSupported) && !isSupported)
        {
            s.SetServerNotSupportsFetchPrior();
        }
        isSupported = s.IsServerSupportsFetchFirst();
        if (in_read.Bool(Keys::SupportsFetchFirst, isSupported) && !isSupported)
        {
            s.SetServerNotSupportsFetchFirst();
        }
        else if (!s.IsServerVersionAtLeast(2, 1, 0))
        {
            KELVO_LOG_DEBUG(GetConnectionLog(), AFTER_CONNECT_NAMESPACE, AFTER_CONNECT_CLASS,
                            "Server version (%s) is lower than 2.1.0. Setting FETCH_FIRST fetch orientation as          "
                            "       not supported because server lower than version 2.1.0 treats FETCH_FIRST as         "
                            "        FETCH_NEXT.",
                            in_version.c_str());
            s.SetServerNotSupportsFetchFirst();
        }
        isSupported = s.IsServerReportsCorrectStartRowOffset();
        if (in_read.Bool(Keys::ServerReportsCorrectStartRowOffset, isSupported) && !isSupported)
        {
            s.SetServerReportsIncorrectStartRowOffset();
        }
    }

    void TolvaConnection::ConfigureSparkSqlConnection(
        const TolvaConnectKeyReader& in_read,
        std::int32_t in_protocol,
        bool in_isHiveVersionFound)
    {
        TolvaLogger* const log = GetConnectionLog();
        TolvaSettings& s = m_settings;
        if (!s.m_sparkVersion.empty())
        {
            bool useTableHiveVersion = true;
            in_read.Bool(Keys::UseHiveVersionFromSystemTable, useTableHiveVersion);
            if (!in_isHiveVersionFound || !useTableHiveVersion)
            {
                kelvo_string derived;
                if (s.IsServerVersionAtLeast(1, 5, 0))
                {
                    derived = "1.2.1";
                }
                else if (s.IsServerVersionAtLeast(1, 2, 0))
                {
                    derived = "0.13.1";
                }
                if (!derived.empty())
                {
                    KELVO_LOG_DEBUG(log, AFTER_CONNECT_NAMESPACE, AFTER_CONNECT_CLASS,
                                    "Deriving Hive version as %s from Spark version %s.", derived.c_str(),
                                    s.m_sparkVersion.c_str());
                }
                s.m_hiveVersion = derived;
            }
            ParseHiveVersion();
        }
        else
        {
            ParseHiveVersion();
            if (0 == s.m_hiveMajorVersion)
            {
                switch (s.m_hiveMinorVersion)
                {
                    case 9: s.m_sparkVersion = "0.8"; break;
                    case 11: s.m_sparkVersion = "0.9"; break;
                    case 12: s.m_sparkVersion = "1.1"; break;
                    default: break;
                }
            }
        }
        SetStringConnectionProperty(DSI::DSI_CONN_DBMS_VER, s.m_sparkVersion);

        s.m_isEnablePKFK = (in_protocol >= AFTER_CONNECT_PROTOCOL_V4);
        s.m_isNativeParameterSupported = s.m_isEnableNativeParameterizedQuery && (in_protocol >= AFTER_CONNECT_PROTOCOL_V7);
        s.m_isNativeParameterizedQueryEffective = s.m_useNativeQuery && s.m_isNativeParameterSupported;
        in_read.Bool(Keys::EnablePKFK, s.m_isEnablePKFK);
        in_read.Bool(Keys::EnableMaxRowsInResult, s.m_isEnableMaxRowsInResult);
        in_read.Bool(Keys::EnableAdditionalHttpHeadersForLumbrel, s.m_isEnableAdditionalHttpHeadersForLumbrel);
        in_read.Bool(Keys::EnableTestStopHeartbeat, s.m_isEnableTestStopHeartbeat);
        bool heartbeatTransportError = s.m_isTestHeartbeatTransportError;
        in_read.Bool(Keys::TestHeartbeatTransportError, heartbeatTransportError);
        s.m_isTestHeartbeatTransportError = heartbeatTransportError;

        s.m_isSupportsTimestampDiffNatively = s.IsServerVersionAtLeast(2, 0, 0);
        s.m_isSupportsTimestampAddNatively = s.IsServerVersionAtLeast(3, 0, 0);
        if (s.IsServerVersionAtLeast(3, 0, 1))
        {
            s.m_isSupportsTimestampAddSecondsNatively = true;
        }
        if (s.IsServerVersionAtLeast(2, 3, 0))
        {
            s.m_isSupportsAtan2ScalarFuncNatively = true;
            s.m_isSupportsLeftScalarFuncNatively = true;
            s.m_isSupportsRightScalarFuncNatively = true;
            s.m_isSupportsCharScalarFuncNatively = true;
            in_read.Bool(Keys::SupportsAtan2ScalarFuncNatively, s.m_isSupportsAtan2ScalarFuncNatively);
            in_read.Bool(Keys::SupportsLeftScalarFuncNatively, s.m_isSupportsLeftScalarFuncNatively);
            in_read.Bool(Keys::SupportsRightScalarFuncNatively, s.m_isSupportsRightScalarFuncNatively);
            in_read.Bool(Keys::SupportsCharScalarFuncNatively, s.m_isSupportsCharScalarFuncNatively);
        }

        const bool isHive1OrLater = (s.m_hiveMajorVersion >= 1);
        if (isHive1OrLater || (s.m_hiveMinorVersion >= 13))
        {
            s.m_hiveVersionLevel = 4;
        }
        else if (12 == s.m_hiveMinorVersion)
        {
            s.m_hiveVersionLevel = 3;
        }
        else if (11 == s.m_hiveMinorVersion)
        {
            s.m_hiveVersionLevel = 2;
        }
        else
        {
            s.m_hiveVersionLevel = (s.m_hiveMinorVersion >= 8) ? 1 : 0;
        }
        UpdateSQLtoSQLConversionsConnectionProperties();
        EnableDisableAsyncExec(in_read);
        if (isHive1OrLater || (s.m_hiveMinorVersion >= 14))
        {
            s.m_isEnableTempTable = true;
            // The connect stage that prepares the emulation only runs when it is already on,
            // which it never is on a first connect: without this every connection's backend
            // tables and data files would share one name, and WebHDFS would have no host.
            if (s.m_tempTableNameSuffix.empty())
            {
                PrepareTemporaryTableSettings(in_read);
            }
        }

        kelvo_string keywords;
        if (in_read.Text(Keys::Keywords, keywords))
        {
            TolvaUtils::RemoveSQL92ReservedWords(keywords);
        }
        else
        {
            TolvaUtils::GetSQLKeywords(s, keywords);
        }
        SetStringConnectionProperty(DSI::DSI_CONN_KEYWORDS, keywords);
        s.m_isConnected = true;

        if (s.IsServerVersionAtLeast(2, 1, 0))
        {
            s.m_isMixedCaseIdentifier = true;
        }
        in_read.Bool(Keys::MixedCaseIdentifier, s.m_isMixedCaseIdentifier);

        ApplySocketTimeoutAfterConnect(in_read);

        m_savedSettings = s;
        m_savedSettings.m_httpSettings.m_cookies.clear();
        KELVO_LOG_DEBUG(log, AFTER_CONNECT_NAMESPACE, "HandleConnect", "%s",
                        "Reinitialized cookies cache in connection settings.");
        SetConnectionPropertiesAfterConnect();
    }

    void TolvaConnection::ApplySocketTimeoutAfterConnect(const TolvaConnectKeyReader& in_read)
    {
        TolvaSettings& s = m_settings;
        // A first-generation server has no asynchronous execution: every call waits on the
        // socket, so the timeout asked for after connect applies to its calls themselves, or
        // a server that stops answering would hold the application for ever.
        const bool isWaitBounded = s.m_useAsyncExec || (1 == s.m_serverType);
        const std::int32_t target = (isWaitBounded && s.m_socketTimeoutAfterConnected) ? m_socketTimeoutAfterConnect : 0;
        if (target == s.m_socketTimeout)
        {
            return;
        }
        bool isLegacyReset = (0 == s.m_socketTimeout) || (1 == s.m_serverType);
        if (1 != s.m_serverType)
        {
            in_read.Bool(Keys::UseLegacySocketTimeoutReset, isLegacyReset);
        }
        s.m_socketTimeout = target;
        TolvaHiveClientFactory* const factory = GetClientFactory();
        if (!isLegacyReset)
        {
            factory->UpdateHS2BackendCxnsSocketTimeout();
            return;
        }
        factory->ResetBackendConnections();
        if (ThriftExtension::TEAutoSasl::IsUsingSSPI())
        {
            const std::unique_ptr<ITolvaHiveClient> client = factory->CreateClient(nullptr);
            client->Connect();
        }
    }
}

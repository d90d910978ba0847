#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Support/CopyableAtomic.h"
#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::Support
{
    class CriticalSection;
}

namespace Kelvo::Tolva
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    class ITolvaTelemetryHandler;

    /// A value that one thread may change while others read it, copied like a plain value.
    template <typename T>
    using TolvaAtomic = Support::CopyableAtomic<T>;

    /// The emulation mode of one emulated fetch error.
    enum TolvaFetchErrEmulationMode : std::int32_t
    {
        FETCH_ERR_EMULATION_TRANSPORT = 0,
        FETCH_ERR_EMULATION_SERVER = 1
    };

    /// One emulated HTTP answer of the test client.
    struct TolvaHttpRetryRespEmulation
    {
        std::int64_t m_httpStatus = 0;
        std::int16_t m_repeatCount = 0;
        bool m_isRetryAfterSent = false;
        bool m_isEmulated = false;
    };

    /// The test and emulation settings of the service client's test decorator, which uses
    /// them under the test-settings lock.
    struct TolvaTCLIServiceTestClientSettings
    {
        explicit TolvaTCLIServiceTestClientSettings(Support::CriticalSection* in_testSettingsLock) noexcept :
            m_testSettingsLock(in_testSettingsLock)
        {
        }

        std::map<std::uint32_t, std::pair<bool, TolvaFetchErrEmulationMode>> m_fetchErrEmulationInfo;
        std::map<std::uint32_t, TolvaHttpRetryRespEmulation> m_httpRetryRespEmulationInfo;
        /// Counted HTTP calls of the connection, the key into m_httpRetryRespEmulationInfo;
        /// under the test-settings lock.
        std::uint32_t m_httpApiCallCount = 0;
        kelvo_string m_apiCallForSqlStateEmulation;
        kelvo_string m_emulatedSqlState;
        /// The connection's; not owned, shared by copies.
        Support::CriticalSection* m_testSettingsLock;
        std::uint64_t m_expectedMaxBytesPerFetchRequest = 314572800;
        bool m_isSysEnvQueryInProgress = false;
        bool m_isErrorEmulationEnabled = false;
        bool m_isTestStatementCheck = true;
        bool m_isSuppressReconnect = false;
        bool m_isInsertStmtTTransportExceptionAtGetOperationStatus = false;
        bool m_isInsertStmtTTransportExceptionAtExecuteStatement = false;
        bool m_isConvertDeleteStmtToSelect1 = false;
        bool m_isUseBlockingExecuteStatementFor1stInsert = false;
        bool m_isCheckExpectedMaxBytesPerFetchRequest = false;
        bool m_isTestOpenSessionReqMaxClientProtocolVer = false;
        bool m_isEnableTestSetAsyncPkFk = false;
        bool m_isEnableTestGetDirectResultsPkFk = false;
        bool m_isEnableTestGetOperationStatusOnAsyncPkFk = false;
        bool m_isEnableTestSetMaxRowsInResult = false;
        bool m_isEnableTestServerReturnsEmptyCatalog = false;
        bool m_isEnableDirectResultsTesting = false;
        bool m_isFetchPerformanceBaselineTest = false;
    };

    /// The straggler emulation of result-file downloads; the counters are used under the
    /// straggler-test lock.
    class TolvaLumbrelTestSettings
    {
    public:
        explicit TolvaLumbrelTestSettings(Support::CriticalSection* in_stragglerTestLock) noexcept :
            m_stragglerTestLock(in_stragglerTestLock)
        {
        }

        TolvaLumbrelTestSettings(const TolvaLumbrelTestSettings&) = default;
        TolvaLumbrelTestSettings& operator=(const TolvaLumbrelTestSettings&) = default;
        virtual ~TolvaLumbrelTestSettings();

        /// The connection's; not owned, shared by copies.
        Support::CriticalSection* m_stragglerTestLock;
        std::uint32_t NumStragglers = 0;
        std::uint32_t StragglerSleepDuration = 0;
        std::uint32_t NumEmulationPerStraggler = 0;
        bool EnableStragglerDownloadEmulation = false;
    };

    /// Everything one connection knows about talking to its server: the values read from the
    /// connection string, the DSN and the driver-wide settings, and the facts learnt while
    /// connecting.
    ///
    /// The connect thread writes the record; statement threads then read it without locks.
    /// The members that change after connect while statements may run are either atomic
    /// (the session's protocol switches, which a session re-open sets again, and the fetch
    /// retry switch, which the service client clears) or guarded by the capability lock (the
    /// three fetch capability switches, reached through their accessors).
    ///
    /// A copy is deep except for the three lock pointers and the telemetry handler, which
    /// copies share: the connection keeps a saved copy and copies it back on a pooled reset.
    ///
    /// m_testClientSettings here is the service client's test record; the transports' own
    /// TLS-error emulation record stays reachable as TESettings::m_testClientSettings.
    class TolvaSettings : public ThriftExtension::TESettings
    {
    public:
        /// The three locks are the connection's; they must outlive every copy.
        TolvaSettings(
            Support::CriticalSection* in_capabilityLock,
            Support::CriticalSection* in_testSettingsLock,
            Support::CriticalSection* in_stragglerTestLock);

        TolvaSettings(const TolvaSettings&) = default;
        TolvaSettings& operator=(const TolvaSettings&) = default;

        /// Seconds a connect may take, 0 for no bound: "ConnectionTestTimeout" when set, else
        /// the application's login timeout when it set one.
        std::uint32_t GetConnectTimeoutSeconds() const;

        /// True when the server version (major, minor, patch) is at least the given one.
        bool IsServerVersionAtLeast(std::uint16_t in_major, std::uint16_t in_minor, std::uint16_t in_patch) const;

        /// Each clears its capability switch for good (under the capability lock); only the
        /// copy-back of a saved record sets it again.
        void SetServerNotSupportsFetchFirst();
        void SetServerNotSupportsFetchPrior();
        void SetServerReportsIncorrectStartRowOffset();

        bool IsServerSupportsFetchFirst() const;
        bool IsServerSupportsFetchPrior() const;
        bool IsServerReportsCorrectStartRowOffset() const;
        /// True while the server reports correct start-row offsets and the offset it gave is
        /// the base plus the count.
        bool IsStartRowOffsetAsExpected(std::int64_t in_serverOffset, std::int64_t in_base, std::int64_t in_count) const;

        kelvo_string m_aossUserName;
        /// A secret: never logged.
        kelvo_string m_aossPassword;
        DriverSupport::DSSSLSettings m_aossSslSettings;
        TolvaTCLIServiceTestClientSettings m_testClientSettings;
        TolvaLumbrelTestSettings m_lumbrelTestSettings;
        std::list<kelvo_string> m_stagingRetriableCodes;
        std::int32_t m_stagingDefaultRetryInterval = 0;
        std::int32_t m_stagingRetryTimeout = 0;
        std::set<std::int64_t> m_resultFileUrlExpiryHttpCodes;
        std::vector<kelvo_string> m_stagingAllowedLocalPaths;
        kelvo_wstring m_isEnableLumbrelResultFileSizeCheck;
        // m_host is the transports' (TESettings::m_host).
        kelvo_string m_initialSchema = "default";
        kelvo_string m_distro = "UNKNOWN";
        kelvo_string m_delegationUID;
        kelvo_string m_hdfsTempTableDir = "/tmp/kelvo";
        kelvo_string m_hdfsTempTableDirEncoded;
        // Empty: the user the process runs as (never a privileged cluster account by default).
        kelvo_string m_hdfsUser;
        kelvo_string m_tempTableNameSuffix;
        kelvo_string m_tableRowTerminator = "\n";
        kelvo_string m_tableFieldDelimiter = "\t";
        kelvo_string m_webHDFSHost;
        kelvo_string m_tempTablePath;
        kelvo_string m_serverJavaCommand;
        kelvo_string m_serviceDiscoveryEndpoints;
        kelvo_string m_zkNamespace = "/";
        kelvo_string m_zkUriLookupKey = "serverUri";
        kelvo_string m_zkAuthScheme;
        kelvo_string m_zkAuthCert;
        kelvo_string m_globalTempViewSchemaName = "global_temp";
        kelvo_string m_useNativeQueryText;
        std::uint64_t m_fetchRetryLimit = 10;
        std::uint32_t m_tempTableNameSuffixLength = 0;
        std::uint64_t m_maxBytesPerFetchReq = 314572800;
        std::int32_t m_defaultStringColumnLength = 255;
        std::int32_t m_binaryColumnLength = 32767;
        std::int32_t m_rowsFetchedPerBlock = 10000;
        /// Rewritten once connected while other connections of the pool open: atomic.
        TolvaAtomic<std::int32_t> m_socketTimeout = 60;
        std::int32_t m_odbcVersion = 3;
        std::uint32_t m_sysTblRowLimit = 2048;
        std::uint32_t m_asyncExecPollInterval = 100;
        std::uint32_t m_tempTableTTL = 10;
        std::uint32_t m_errMsgMaxLen = 0;
        std::uint32_t m_cancelTimeout = 15;
        std::uint32_t m_connectionTimeout = 0;
        std::uint32_t m_stagingTimeout = 3600000;
        std::uint32_t m_zkSessionTimeout = 60000;
        std::uint32_t m_aossStatusRequestTimeout = 60000;
        kelvo_string m_hiveVersion;
        kelvo_string m_sparkVersion = "UNKNOWN";
        std::int32_t m_hiveVersionLevel = 0;
        /// 0 none, 1 ZooKeeper, 2 AOSS.
        std::int32_t m_serviceDiscoveryMode = 0;
        /// 1 SharkServer, 2 SharkServer2, 3 SparkThriftServer (stored as 2 once read), 4 and 5.
        /// Written by the connect and by the reset of a pooled connection (the saved settings
        /// copied back) while the connection's other threads (a cancel's courier opening a
        /// connection of the pool, a statement) read it to choose the server's road.
        TolvaAtomic<std::int32_t> m_serverType{3};
        std::int32_t m_aossAuthMech = 0;
        std::int32_t m_maxConsecutiveResultFileDownloadRetries = 10;
        std::uint32_t m_resultFileLinkExpiryBuffer = 10;
        std::int16_t m_decimalColumnScale = 10;
        std::uint16_t m_webHDFSPort = 50070;
        // m_port is the transports' (TESettings::m_port); the constructor makes it 10000.
        std::uint16_t m_hiveMajorVersion = 0;
        std::uint16_t m_hiveMinorVersion = 7;
        std::uint16_t m_maxNumIdleCxns = 5;
        std::uint16_t m_showTablesTableNameColIdx = 0;
        std::uint16_t m_showTablesIsTempTableColIdx = 1;
        double m_stragglerDownloadMultiplier = 1.5;
        double m_stragglerDownloadQuantile = 0.6;
        std::uint64_t m_stragglerDownloadPadding = 5;
        std::uint64_t m_maximumStragglersPerQuery = 10;
        std::int32_t m_queryCancellationTestMaxDuration = 4;
        std::uint16_t m_serverMajorVersion = 0;
        std::uint16_t m_serverMinorVersion = 8;
        std::uint16_t m_serverPatchVersion = 0;
        bool m_isSpark22OrLater = false;
        /// Session switches a session re-open rewrites while statements read them.
        TolvaAtomic<bool> m_isServerProtocolV1OrLater = false;
        bool m_isEnableMetricViewMetadata = false;
        bool m_isServerProtocolV1OrLaterForProcedures = false;
        bool m_isGetProceduresWithShowFunctionsQuery = false;
        bool m_isAOSSUseConnectionHost = true;
        bool m_isFastSQLPrepare = false;
        TolvaAtomic<bool> m_useNativeQuery = false;
        bool m_isFixUnquotedDefaultSchemaNameInQuery = true;
        /// Strip the "#temp" and "SPARK" qualifiers from statement text the old way.
        bool m_isUseLegacyCatalogAndTempSchemaRemovalLogic = false;
        bool m_isEnableTranslationForCTAS = true;
        bool m_isEnableTempTable = false;
        // Whether a connection drops the expired backend tables that other connections left
        // behind (older servers only); off: it only logs them.
        bool m_isDropExpiredTempTables = false;
        bool m_useAsyncExec = false;
        bool m_useAsyncMetadata = false;
        bool m_isGetColumnsWithQuery = true;
        bool m_isGetTablesWithQuery = false;
        bool m_isHiveVersionKnown = false;
        bool m_useUnicodeSqlCharacterTypes = false;
        bool m_isShowSystemTable = false;
        bool m_isDisableTranslatedToOriginalQueryFallback = false;
        bool m_disableHS1QueryCleanup = false;
        bool m_isHDInsight = false;
        bool m_enableLogParameters = false;
        bool m_useSetCommandForSystemTable = false;
        bool m_systemTableRequresRowParsing = true;
        bool m_disableLimitZero = false;
        bool m_invalidSessionAutoRecover = true;
        bool m_updatableColumns = true;
        bool m_socketTimeoutAfterConnected = false;
        bool m_getSchemasWithQuery = false;
        bool m_isApplyFastSQLPrepareToAllQueries = false;
        bool m_isAutoReconnect = false;
        bool m_isEnableUniqueColumnName = true;
        bool m_isEnablePKFK = false;
        bool m_isEnableMaxRowsInResult = true;
        bool m_isEnableNativeParameterizedQuery = true;
        bool m_isPopulateParametersForNativeQuery = false;
        bool m_isNativeParameterizedQueryEffective = false;
        /// The server takes parameter values beside the text (EnableNativeParameterizedQuery on
        /// and protocol V7 or later), whatever UseNativeQuery says: text the SQL engine refuses
        /// sends its parameters this way.
        bool m_isNativeParameterSupported = false;
        bool m_isEnableAdditionalHttpHeadersForLumbrel = true;
        bool m_isEnableTestStopHeartbeat = false;
        /// Cleared by the heartbeat thread while the connection's thread may read it.
        TolvaAtomic<bool> m_isTestHeartbeatTransportError = false;
        bool m_isEnableZkRoundRobinStrategy = true;
        bool m_isZKPrioritizeOriginalServerOnReconnect = true;
        bool m_isZKForceActivePassiveHA = false;
        bool m_isZKEnableEmulation = false;
        kelvo_string m_zkEmulatedAuthentication;
        kelvo_string m_zkEmulatedTransportMode;
        kelvo_string m_zkEmulatedSSL;
        kelvo_string m_zkEmulatedOriginalServer;
        kelvo_string m_zkEmulatedOldServerList;
        kelvo_string m_zkEmulatedNewServerList;
        bool m_isZKSettingsTakePrecedence = true;
        bool m_isAOSSFollowRedirect = true;
        /// Cleared by the service client while statements run.
        TolvaAtomic<bool> m_isEnableFetchRetry = true;
        bool m_isTruncateComments = true;
        bool m_isTruncateCommentsWithInfo = false;
        std::uint16_t m_maxCommentLen = 512;
        kelvo_string m_serverName;
        bool m_isEnableDirectResults = true;
        /// Set by the session manager on each session open: EnableDirectResults and a
        /// negotiated protocol of 0xA501 or later.
        TolvaAtomic<bool> m_isDirectResultsEnabledForSession = false;
        bool m_isMixedCaseIdentifier = false;
        bool m_enableArrow = true;
        bool m_isDisableArrowDataRetriever = false;
        bool m_isEnableBulkFetch = true;
        std::size_t m_bulkFetchBatchSizeThreshold = 160;
        std::size_t m_bulkFetchColumnSizeThreshold = 16;
        /// Set by the session manager on each session open (protocol 0xA502 or later).
        TolvaAtomic<bool> m_isServerProtocolV2OrLater = true;
        TolvaAtomic<bool> m_isServerProtocolV2OrLaterForSchemas = false;
        bool m_isTimestampAsArrow = false;
        bool m_isDecimalAsArrow = true;
        bool m_isComplexTypesAsArrow = false;
        bool m_isIntervalAsArrow = false;
        bool m_isNullTypeAsArrow = false;
        bool m_isSupportsAtan2ScalarFuncNatively = false;
        bool m_isSupportsInsertValues = true;
        bool m_isSupportsLeftScalarFuncNatively = false;
        bool m_isSupportsRightScalarFuncNatively = false;
        bool m_isSupportsCharScalarFuncNatively = false;
        bool m_isSetEqualsCommandReturnsResults = false;
        bool m_isReexecuteInsertAfterReconnect = false;
        bool m_isExecWithSameOpHdlAfterReconnect = true;
        bool m_isSupportsTimestampDiffNatively = false;
        bool m_isSupportsTimestampAddNatively = false;
        bool m_isSupportsTimestampAddSecondsNatively = false;
        bool m_isEnableQueryResultDownload = true;
        bool m_isEnableQueryResultLZ4Compression = true;
        bool m_isEnableCurlDebugLogging = false;
        bool m_isSslRequiredForQueryResultDownload = true;
        bool m_isDownloadResultFileAsync = true;
        bool m_isConsiderAllResultFileDownloadErrorsRetriable = true;
        bool m_isCheckResultFileLinkExpiry = true;
        std::uint16_t m_minimumFileDownloadSpeed = 2;
        /// 0 to 13 (TolvaUtils::GetAuthMechName).
        std::int32_t m_authMech = 2;
        std::int32_t m_authFlow = 0;
        bool m_isCaseInsensitiveMetadataFilter = false;
        bool m_isAllowBasicAuthentication = true;
        bool m_isEnableSqlScripting = true;
        std::int32_t m_fetchResultIdleTimeout = 0;
        bool m_isUseDefaultForEmptyInitCatalogName = true;
        bool m_isTimestampNTZAsNative = true;
        bool m_isEnableTelemetry = false;
        kelvo_string m_featureFlagsEndpoint;
        std::int32_t m_telemetryBatchSize = 200;
        std::int32_t m_telemetryTimer = 120000;
        std::int32_t m_telemetryTimeout = 10000;
        std::int64_t m_workspaceId = 0;
        std::list<kelvo_string> m_telemetryRetriableCodes;
        std::int32_t m_telemetryDefaultRetryInterval = 0;
        std::int32_t m_telemetryRetryTimeout = 0;
        /// Owned by the connection.
        ITolvaTelemetryHandler* m_telemetryHandler = nullptr;
        kelvo_string m_oidcDiscoveryEndpoint;
        /// Called by the connection factory once service discovery has chosen the server
        /// (m_host and m_port set): the connection rebuilds what it made from the host, its
        /// Kerberos token factory. Set at every connect; copies share it.
        std::function<void()> m_serverHostChosenHandler;
        bool m_isEnableOIDCDiscovery = false;
        bool m_useJWTAssertion = false;
        bool m_isLivyServer = false;
        bool m_isEnableStragglerDownloadMitigation = false;
        bool m_isEnableSynchronousDownloadFallback = false;
        bool m_isEnableCurlErrorEmulationForLumbrel = false;
        bool m_isEnableAsyncQueryCancellation = true;
        bool m_isEnableQueryCancellationTest = false;
        bool m_throwOnPKFKRestriction = false;
        bool m_isSwallowSQLCancelErrors = true;
        bool m_isSetDatabaseWithQuery = false;

    private:
        /// The connection's; not owned, shared by copies.
        Support::CriticalSection* m_capabilityLock;
        // Guarded by the capability lock; atomic as well, because the copy-back of a saved
        // record on a pooled reset writes them without it.
        TolvaAtomic<bool> m_isServerSupportsFetchFirst = true;
        TolvaAtomic<bool> m_isServerSupportsFetchPrior = true;
        TolvaAtomic<bool> m_isServerReportsCorrectStartRowOffset = true;
    };
}

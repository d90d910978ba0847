#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Core/TolvaLogger.h"
#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/ITolvaDataEngineConnection.h"
#include "DataEngine/TolvaTableColumnsStore.h"
#include "HiveClient/ITolvaCurrentDatabaseOwner.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthConnection.h"

namespace Kelvo::Support
{
    struct SettingKey;
    class AttributeData;
    class ICredentials;
    class SqlData;
}

namespace Kelvo::ThriftExtension
{
    class TEKerberosTokenFactory;
}

namespace Kelvo::DriverSupport
{
    class DSBulkFetchWorkerPool;
}

namespace Kelvo::Tolva
{
    class HDFSFileManager;
    class TolvaCurrentDatabaseManager;
    class TolvaHiveClientFactory;
    class TolvaQuotedIDManager;
    class TolvaSessionManager;
    class TolvaSSPropertyManager;
    class TolvaSysEnvTable;
    class TolvaTelemetryHandler;
    class TolvaConnectKeyReader;
    using TolvaSettingKey = Support::SettingKey;
    class TolvaConnEstablishThread;
    class TolvaTemporaryTableManager;
    class TolvaUniqueColumnNameManager;

    /// "use CATALOG " and the name as a backtick-quoted identifier (its backticks doubled);
    /// a name of only letters, digits and underscores unquoted when allowed.
    kelvo_string BuildUseCatalogStatement(const kelvo_string& in_catalog, bool in_isUnquotedAllowed);

    /// The major and minor numbers of a dotted version text, and the patch number when
    /// asked (a missing or bad patch is logged and leaves it); false, leaving the numbers,
    /// when major or minor is missing or not a 16-bit number.
    bool ParseVersionString(
        const kelvo_string& in_version,
        Support::ILogger* in_logger,
        std::uint16_t& out_major,
        std::uint16_t& out_minor,
        std::uint16_t* out_patch = nullptr);

    /// The driver's DSI connection: one per ODBC connection handle. It keeps the live
    /// settings and a saved copy, its own numbered log, the driver-specific attributes, and
    /// the objects it makes on demand (client factory, current-database manager, session
    /// manager). The two server-side property handlers live as long as the object and are
    /// handed to every client factory, so a reconnect keeps their handling.
    ///
    /// The ODBC layer runs one call per connection handle at a time; statement threads
    /// reach the on-demand objects too, so their creation is locked.
    class TolvaConnection : public DriverOAuthSupport::OAuthConnection,
                            public ITolvaDataEngineConnection,
                            public ITolvaCurrentDatabaseOwner
    {
        friend class TolvaConnEstablishThread;

    public:
        /// The driver version text of attribute 30000.
        static constexpr const char16_t* DRIVER_VERSION_TEXT = u"2.12.1.1001";
        static constexpr std::int32_t DRIVER_VERSION_ATTRIBUTE = 30000;

        /// The environment outlives the connection; the credentials (may be null) are the
        /// environment's.
        TolvaConnection(DSI::IEnvironment* in_environment, Support::ICredentials* in_credentials);

        /// Disconnects (errors are logged, never let out), then deletes what it owns.
        ~TolvaConnection() override;

        TolvaConnection(const TolvaConnection&) = delete;
        TolvaConnection& operator=(const TolvaConnection&) = delete;

        // IConnection -------------------------------------------------------------------

        /// Nothing when transactions are enabled; otherwise the driver-support rule.
        void BeginTransaction() override;

        /// A rollback on the server when transactions are enabled, else the driver-support
        /// rule.
        void Rollback() override;

        /// The login timeout goes into the settings, an OAuth refresh re-reads the tokens of
        /// the connection string, the current catalog is set on a server with catalogs (USE
        /// CATALOG with the name quoted), autocommit goes to the server when transactions
        /// are enabled; every other property (and those, unless said) is stored.
        void SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) override;

        /// DSI_CONN_CONNECTION_DEAD reads SQL_CD_TRUE while the backend is known lost (a
        /// reconnect failed and no connection was made since), so that a pool asking it drops
        /// the connection; every other property (and that one otherwise) as stored.
        Support::SharedAttributeData GetProperty(std::int32_t in_key) const override;

        /// The value as wide text through SetProperty.
        void SetStringConnectionProperty(std::int32_t in_key, const kelvo_string& in_value);

        /// Custom attributes other than the driver's are accepted and dropped.
        void SetCustomProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) override;

        /// The driver's three secret keys in any case, then the OAuth and driver-support lists.
        bool IsSensitiveAttribute(const kelvo_wstring& in_key) override;

        /// The synthetic "SPARK" without catalogs; with catalogs by the synthetic-catalog
        /// switches, an empty name only when allowed.
        bool IsValidCatalog(const kelvo_wstring& in_catalog) override;

        /// The text execution would send: the statement's data engine prepares it (escapes
        /// translated, the driver's rewriting applied; the cleaned text where the engine passes
        /// it through) and nothing is sent. Errors of the preparation pass on.
        void ToNativeSQL(const kelvo_wstring& in_string, kelvo_wstring& out_nativeString) override;

        /// The driver-support rule when transactions are not enabled; otherwise a commit
        /// through a new service client.
        void Commit() override;

        std::unique_ptr<DSI::IStatement> CreateStatement() override;

        /// Deletes the on-demand objects, resets the live settings and clears the connected
        /// mark; the server-side property handlers stay registered.
        void Disconnect() override;

        const Support::AttributeData* GetCustomProperty(std::int32_t in_key) override;
        Support::AttributeType GetCustomPropertyType(std::int32_t in_key) override;

        /// True for attribute 30000 and the OAuth attributes.
        bool IsCustomProperty(std::int32_t in_key) override;

        /// The connection's log (GetConnectionLog).
        Support::ILogger* GetLog() override;

        /// True only when the process can show a dialog; otherwise the ODBC layer connects
        /// with complete settings and refuses incomplete ones, never waiting for a dialog.
        bool CanPromptDialog(const DSI::ConnectionSettingsRequest& in_request) override;

        /// The main setup dialog as "Connection Dialog" over the settings; on OK the values
        /// go back into the settings (empty, default and inapplicable keys left out). False
        /// when cancelled or when no dialog could be shown.
        bool PromptDialog(
            DSI::DSIConnSettingResponseMap& io_connResponseMap,
            DSI::DSIConnSettingRequestMap& io_connectionSettings,
            DSI::WindowHandle in_parentWindow,
            DSI::DSIPromptType in_promptType) override;
        using DSIConnection::PromptDialog;

        /// The keys still needed before a connect (see the settings-reading source).
        using OAuthConnection::UpdateConnectionSettings;
        void UpdateConnectionSettings(
            const DSI::DSIConnSettingRequestMap& in_connectionSettings,
            DSI::DSIConnSettingResponseMap& out_connectionSettings) override;

        // Driver-support layer ---------------------------------------------------------

        std::unique_ptr<DriverSupport::DSConnectionSettingProperties> GetConnectionSettingProperties(
            const DSI::DSIConnSettingRequestMap& in_settings) override;

        /// The logger as stored (no creation).
        DriverSupport::DSLogger* GetLogger() override;

        // The driver's own -------------------------------------------------------------

        /// The connection's logger, made when missing.
        TolvaLogger* GetConnectionLog();

        TolvaHiveClientFactory* GetClientFactory();
        TolvaCurrentDatabaseManager* GetCurrentDatabaseManager();
        TolvaSessionManager* GetSessionManager() override;
        TolvaUniqueColumnNameManager* GetUniqueColumnNameManager() override;

        /// The temporary tables' manager, made on first use (statement threads may ask at
        /// once) over the current catalog.
        TolvaTemporaryTableManager* GetTemporaryTableManager();

        /// The WebHDFS file manager ("m_webHDFSHost:m_webHDFSPort"), made on first use.
        HDFSFileManager* GetHDFSFileManager();

        /// The columns of the tables the connection's statements have read, kept between
        /// statements; it takes its own lock.
        TolvaTableColumnsStore& GetTableColumnsStore()
        {
            return m_tableColumnsStore;
        }

        /// The server-side property handlers handed to client factories: the quoted
        /// identifier handler, then the unique column name handler.
        const std::vector<TolvaSSPropertyManager*>& GetSSPropertyManagers() const
        {
            return m_ssPropertyManagers;
        }

        /// Stores the current catalog in the connection's catalog property (22).
        void SetCurrentCatalog(const kelvo_string& in_catalog) override;

        /// Whether the server is Spark SQL ("Livy JDBC" counts as Spark SQL), and its
        /// version, asked of the server while unknown.
        void GetServerNameAndVersion(bool& out_isSparkSql, kelvo_string& out_serverVersion);

        /// Attaches the connection's telemetry, which the connection then owns; the logger
        /// forwards its errors to it from now on. (A connection's own handler is attached by
        /// its thread, only while the service wants telemetry.)
        void SetTelemetryHandler(std::unique_ptr<TolvaTelemetryHandler> in_handler);

        /// Transactions run on the server: a client factory exists, the session speaks the
        /// service's first protocol or later, "IgnoreTransactions" is off and
        /// "AdvertiseTransactionSupport" is on.
        bool IsTransactionEnabled() override;

        /// A client factory exists and the session's protocol is the service's first or later.
        bool IsConnectedToQuarventis();

        /// The session's negotiated protocol version; 0 before any session.
        std::int32_t GetServerProtocolVersion();

        /// The transaction notices of the server, passed to the ODBC layer's listener; a
        /// failed commit or rollback notice is dropped when transactions run on the server.
        void NotifyBegin() override;
        void NotifyCommit() override;
        void NotifyRollback() override;

        /// The server-independent DSI properties (the SQLGetInfo answers).
        void SetConnectionPropertyValues();

        /// The properties the server's version and protocol decide.
        void SetConnectionPropertiesAfterConnect();

        /// The supported SQL-to-SQL conversions by the Hive version level.
        void UpdateSQLtoSQLConversionsConnectionProperties();

        /// "m_hiveVersion" into its numbers (0.7 kept when it does not parse).
        void ParseHiveVersion();

        /// The OAuth keys of the connection string read again; only keys the string gives
        /// replace the live values.
        void RefreshOAuthParams(const kelvo_wstring& in_connectionString);

        /// The proxy's Kerberos token factory, built on first use from this connect's proxy
        /// settings ("ProxyKrbHostFQDN", "ProxyKrbRealm", "ProxyKrbServiceName"); null
        /// without a proxy. Each connect drops it, so it never names a previous proxy.
        ThriftExtension::TEKerberosTokenFactory* GetProxyKerberosTokenFactory();

        /// The authorisation and token endpoints of an OpenID Connect discovery document at
        /// the URL; false (the reason logged) when the request, the document or one of the two
        /// endpoints fails. The authorisation endpoint may be written when false is returned.
        bool DiscoverOIDCParameters(
            const kelvo_string& in_url,
            kelvo_string& out_authorizationEndpoint,
            kelvo_string& out_tokenEndpoint);

        TolvaSettings& GetSettings()
        {
            return m_settings;
        }

        const TolvaSettings& GetSavedSettings() const
        {
            return m_savedSettings;
        }

        // Settings logging -------------------------------------------------------------

        /// The negotiation maps at DEBUG, secrets as "*****"; nothing below DEBUG.
        static void LogConnectionSettingMaps(
            const DSI::DSIConnSettingRequestMap& in_settings,
            const DSI::DSIConnSettingResponseMap& in_response,
            Support::ILogger* in_logger,
            const std::vector<kelvo_string>& in_sensitiveKeys);

        /// The dump of the live settings at INFO (the transport part at DEBUG); no secret
        /// is among the lines.
        void LogConnectionSettings(std::uint32_t in_connectionTimeout, std::int32_t in_givenServerType);

        /// The bulk fetch workers the connection's statements share: made at the first ask,
        /// and made again (the old pool living on with the statements that hold it) when a
        /// statement asks for more threads than it has. At most one thread per processor.
        std::shared_ptr<DriverSupport::DSBulkFetchWorkerPool> GetBulkFetchWorkerPool(std::uint32_t in_threadCount) override;

        /// The whole value of one column of the system-environment table's current row as
        /// UTF-8 text, read into io_data (a holder of the column's type); empty for NULL.
        static kelvo_string RetrieveAllDataFromSysEnvTable(TolvaSysEnvTable& io_table,
                                                           Support::SqlData& io_data,
                                                           std::uint16_t in_column);

    protected:
        /// Reads every key into the live settings, prepares the transport and the
        /// authentication, then proves the server can be reached through a client of the
        /// client factory (its connection test) and logs the settings. What was read stays in
        /// the settings after a failure.
        void HandleConnect(const DSI::DSIConnSettingRequestMap& in_settings) override;

        /// The initial properties, the driver's attribute, the saved settings and the
        /// server's properties again; the session is re-initialised at its next use.
        void HandleDoReset() override;

    private:
        /// Column defaults, timeouts, query-mode and metadata switches, server-side
        /// properties (a name that is not a plain identifier fails the connect).
        void ReadGeneralConnectSettings(const TolvaConnectKeyReader& in_read);

        /// Server type, host, discovery, port, transport, TLS, HTTP path, headers, cookies.
        void PrepareTransport(const TolvaConnectKeyReader& in_read);
        /// With server type 1: a 01S02 warning "TolvaHS1KeyIgnored" for each of AuthMech and
        /// ThriftTransport given other than 0 (these servers take neither).
        void WarnOfIgnoredHS1Keys(const TolvaConnectKeyReader& in_read);
        void PrepareServiceTransport(const TolvaConnectKeyReader& in_read, const kelvo_string& in_host);
        void PrepareHiveServer2Transport(const TolvaConnectKeyReader& in_read, const kelvo_string& in_host);
        void PrepareZooKeeperDiscovery(const TolvaConnectKeyReader& in_read, const kelvo_string& in_host);
        void PrepareAOSSDiscovery(const TolvaConnectKeyReader& in_read, const kelvo_string& in_host);
        void ReadTransportSsl(const TolvaConnectKeyReader& in_read);

        /// The connection-string proxy, and whether the host is on its ignore list (items
        /// trimmed, compared exactly).
        void PrepareProxy(const TolvaConnectKeyReader& in_read);

        /// Builds the server's Kerberos token factory afresh from this connect's host and
        /// settings (none unless Kerberos is the mechanism) and drops the proxy's, so that
        /// no factory outlives the settings of the connect it was made for.
        void PrepareKerberosTokenFactories();

        /// The server's Kerberos token factory afresh from the current host and settings
        /// (none unless Kerberos is the mechanism).
        void RebuildServerKerberosTokenFactory();
        void PrepareAuthentication(const TolvaConnectKeyReader& in_read);
        void ReadCredentials(const TolvaConnectKeyReader& in_read);
        void PrepareHttpAuthentication(const TolvaConnectKeyReader& in_read);
        void ReadStagingSettings(const TolvaConnectKeyReader& in_read);

        /// The temporary tables' random name part, WebHDFS place, directory, user and time
        /// to live; only while temporary tables are enabled.
        void PrepareTemporaryTableSettings(const TolvaConnectKeyReader& in_read);

        /// The transports' own keys; host and port stay as prepared, and the transports' test
        /// hooks stay off unless test hooks are allowed.
        void ReadTransportConnectionSettings(const TolvaConnectKeyReader& in_read);

        /// The token kind of the HTTP transport for OAuth 2.0, the OAuth keys, and for the
        /// browser flow the TLS check, the token cache switch and the per-call retries.
        void PrepareOAuthTransport(const TolvaConnectKeyReader& in_read);

        /// The OAuth endpoints, scope, client identity, redirect ports, discovery and PKCE
        /// method by host and flow; explicit keys win; endpoints must be https.
        void PrepareOAuthConfiguration(const TolvaConnectKeyReader& in_read);
        void ReadOAuthRedirectPorts(const kelvo_string& in_ports, Support::ILogger* in_logger);

        /// Per-call HTTP retries: the retry keys, exactly the one retried status, and the
        /// emulated answers (a test hook).
        void EnableHttpApiRetry(const TolvaConnectKeyReader& in_read, std::uint16_t in_retriedStatus);

        /// The error emulation of the service client's test decorator; nothing unless test
        /// hooks are allowed and "EnableErrorEmulation" is on.
        void ReadErrorEmulationSettings(const TolvaConnectKeyReader& in_read);
        void ParseHttpRetryRespEmulationInfo(const kelvo_string& in_text, Support::ILogger* in_logger);
        void ParseFetchErrEmulationInfo(const kelvo_string& in_text, Support::ILogger* in_logger);

        /// The telemetry settings, and a new telemetry handler when telemetry is on.
        void PrepareTelemetry(const TolvaConnectKeyReader& in_read);
        void ReadResultSettings(const TolvaConnectKeyReader& in_read);
        void ReadResultDownloadSettings(const TolvaConnectKeyReader& in_read);

        /// Custom headers (a CR, LF or NUL in a name or value fails the connect), cookie
        /// names and the auth-header switch of the HTTP transport.
        void ReadHttpHeadersAndCookies(const TolvaConnectKeyReader& in_read);

        /// Cancellation, reconnect and test switches read after the transport.
        void ReadCancellationAndReconnectSettings(const TolvaConnectKeyReader& in_read);

        /// A boolean test hook: set on (with a warning) only when given as true and test
        /// hooks are allowed; true when it was set.
        static bool ReadTestHook(const TolvaConnectKeyReader& in_read, const TolvaSettingKey& in_key, bool& io_value);

        /// Test hooks act only when the driver-wide configuration (never a connection
        /// string or DSN) has "EnableTestHooks" set to 1.
        static bool AreTestHooksAllowed(const TolvaConnectKeyReader& in_read);

        /// A new client of the client factory runs its connection test; the client is
        /// deleted in every case.
        void Establish();

        /// Establish on the calling thread without a timeout; with one, on a thread of its
        /// own that is abandoned (HYT01) when the timeout passes.
        void EstablishInternal(std::int32_t in_timeoutSeconds);

        /// Joins and deletes the connect thread, when there is one.
        void CleanUpConnEstablishThread();

        /// The timeout of the connection test in seconds: "ConnectionTestTimeout" when
        /// given, else the login timeout when the application set one, else none (0).
        std::int32_t GetEstablishTimeoutSeconds() const;

        /// Whether statements and catalog calls run asynchronously on the server, and the
        /// status poll interval; once the session is open.
        void EnableDisableAsyncExec(const TolvaConnectKeyReader& in_read);

        /// The Hive version and distribution: from the protocol for the service, else from
        /// the server's system environment rows.
        void SetConnectionPropertiesUsingSysEnvTable(
            bool& io_isSparkSql,
            bool& out_isHiveVersionFound,
            bool in_throwIfSetDashVUsed);

        /// Visits the rows (key, value) of the data engine's system-environment table in
        /// order until the visitor returns true or the rows end.
        using SysEnvRowVisitor = std::function<bool(const kelvo_string&, const kelvo_string&)>;
        void ReadSysEnvTableRows(const SysEnvRowVisitor& in_visit);

        /// One system environment row; true when it ends the reading.
        bool ApplySysEnvRow(
            const kelvo_string& in_key,
            const kelvo_string& in_value,
            bool& io_isSparkSql,
            bool& io_isHiveVersionFound);

        /// After the connection test: identify the server, refuse what is not the service,
        /// set transactions and capabilities. On any failure the session is closed and
        /// telemetry stopped before the error goes on.
        void ConfigureAfterConnect(const TolvaConnectKeyReader& in_read);
        void ConfigureAfterConnectInternal(const TolvaConnectKeyReader& in_read);
        void AbandonAfterConnectFailure();
        void StopTelemetry();
        /// Owns the handler after stopping and detaching the previous one; the logger does
        /// not forward to it yet.
        void InstallTelemetryHandler(std::unique_ptr<TolvaTelemetryHandler> in_handler);
        void ApplyVersionCapabilities(const TolvaConnectKeyReader& in_read, const kelvo_string& in_version);
        void ApplyFetchOrientationKeys(const TolvaConnectKeyReader& in_read, const kelvo_string& in_version);
        void ConfigureSparkSqlConnection(
            const TolvaConnectKeyReader& in_read,
            std::int32_t in_protocol,
            bool in_isHiveVersionFound);
        void ApplySocketTimeoutAfterConnect(const TolvaConnectKeyReader& in_read);

        /// USE CATALOG for the name, or the driver-side catalog for the synthetic one.
        void SetCurrentCatalogOnServer(const kelvo_string& in_catalog);

        void NotifyEndOfTransaction(bool in_isCommit);

        /// Marks, on the calling thread, that SetCurrentCatalog records a catalog: the base's
        /// check through IsValidCatalog lets it pass.
        class CatalogRecordingScope
        {
        public:
            CatalogRecordingScope()
            {
                IsRecordingCatalog() = true;
            }
            ~CatalogRecordingScope()
            {
                IsRecordingCatalog() = false;
            }
            CatalogRecordingScope(const CatalogRecordingScope&) = delete;
            CatalogRecordingScope& operator=(const CatalogRecordingScope&) = delete;

            static bool& IsRecordingCatalog()
            {
                static thread_local bool s_isRecording = false;
                return s_isRecording;
            }
        };

        /// The keys that depend on the authentication mechanism.
        void UpdateAuthMechSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            DSI::DSIConnSettingResponseMap& io_response,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            std::int32_t in_serverType,
            bool in_isSamlCookieCaching);

        // Settings locks, given to both records; declared first, destroyed last.
        Support::CriticalSection m_capabilityLock;
        Support::CriticalSection m_testSettingsLock;
        Support::CriticalSection m_stragglerTestLock;
        Support::CriticalSection m_tokenFactoryLock;
        std::unique_ptr<TolvaLogger> m_logger;
        /// The logger as readers see it without a lock: set by the constructor (its first call
        /// makes the logger), so that GetLogger and the destructor read a made logger.
        std::atomic<TolvaLogger*> m_loggerView{nullptr};
        TolvaSettings m_settings;
        TolvaSettings m_savedSettings;
        std::map<std::int32_t, std::unique_ptr<Support::AttributeData>> m_customProperties;
        std::unique_ptr<TolvaCurrentDatabaseManager> m_currentDatabaseManager;
        std::unique_ptr<TolvaUniqueColumnNameManager> m_uniqueColumnNameManager;
        std::unique_ptr<TolvaQuotedIDManager> m_quotedIDManager;
        std::vector<TolvaSSPropertyManager*> m_ssPropertyManagers;
        std::unique_ptr<TolvaHiveClientFactory> m_clientFactory;
        std::unique_ptr<HDFSFileManager> m_hdfsFileManager;
        std::unique_ptr<TolvaTemporaryTableManager> m_temporaryTableManager;
        Support::CriticalSection m_temporaryTableLock;
        TolvaTableColumnsStore m_tableColumnsStore;
        /// Guards the creation and deletion of the client factory and the current-database
        /// manager, which statement threads reach too.
        mutable Support::CriticalSection m_onDemandLock;
        Support::ICredentials* m_credentials;
        // Shared with the logger, which may be handing an error to it while the connection
        // detaches or replaces it.
        std::shared_ptr<TolvaTelemetryHandler> m_telemetryHandler;
        /// The timed connection attempt, kept after a timeout until it is joined.
        std::unique_ptr<TolvaConnEstablishThread> m_connEstablishThread;
        /// Guarded by m_tokenFactoryLock; the settings record points at them.
        std::unique_ptr<ThriftExtension::TEKerberosTokenFactory> m_kerberosTokenFactory;
        std::unique_ptr<ThriftExtension::TEKerberosTokenFactory> m_proxyKerberosTokenFactory;
        bool m_isTransactionSupportAdvertised = false;
        /// The socket timeout to apply once connected (seconds, 0 none).
        std::int32_t m_socketTimeoutAfterConnect = 60;
        /// Neither the product nor "GetTablesWithQuery" chose; the server version decides.
        bool m_isGetTablesWithQueryLeftToServer = true;
        /// The server type as the key gave it (3 for "SparkThriftServer"), for the settings log.
        std::int32_t m_givenServerType = 2;
        /// Guarded by m_bulkFetchPoolLock.
        std::shared_ptr<DriverSupport::DSBulkFetchWorkerPool> m_bulkFetchWorkerPool;
        Support::CriticalSection m_bulkFetchPoolLock;
    };
}

#pragma once
// The second-generation service client of one statement (or of the connection itself).

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaHS2AutoQueryExecutionContext.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "generated/TCLIService.h"

namespace Kelvo::Support
{
    class ILogger;
    class IWarningListener;
}

namespace Kelvo::Tolva
{
    class TolvaHiveCxnPool;
    class TolvaSessionManager;
    class TolvaSettings;
    class TolvaSSPropertyManager;

    /// Tells every execution listener the begin of an execution and, when the scope ends
    /// (normally or by an exception), its end. A listener whose begin failed is not told the
    /// end; a listener's failure at the end does not keep the others from being told.
    class TolvaExecutionListenerScope
    {
    public:
        TolvaExecutionListenerScope(const std::vector<TolvaSSPropertyManager*>& in_listeners,
                                    TolvaQueryExecutionContext& io_context,
                                    ITolvaHiveClient* in_client);
        ~TolvaExecutionListenerScope();

        TolvaExecutionListenerScope(const TolvaExecutionListenerScope&) = delete;
        TolvaExecutionListenerScope& operator=(const TolvaExecutionListenerScope&) = delete;

    private:
        void NotifyEnd();

        const std::vector<TolvaSSPropertyManager*>& m_listeners;
        TolvaQueryExecutionContext& m_context;
        std::size_t m_begun = 0;
    };

    class TolvaTCLIServiceClient : public ITolvaHiveClient
    {
    public:
        /// Sends nothing and borrows no connection.
        TolvaTCLIServiceClient(Support::ILogger* in_logger,
                               TolvaSettings& in_settings,
                               Support::IWarningListener* in_connectionWarningListener,
                               Support::IWarningListener* in_statementWarningListener,
                               TolvaHiveCxnPool& in_pool,
                               TolvaSessionManager& in_sessionManager,
                               const std::vector<TolvaSSPropertyManager*>& in_executionListeners);

        /// Gives the backend connection back first.
        ~TolvaTCLIServiceClient() override;

        /// The statement's backend connection, borrowed on first use.
        TolvaTCLIServiceIf* GetBackendCxn();

        // ITolvaHiveClient
        void AddSysEnvTableRowTorBuffer(const std::string& in_key,
                                        const std::string& in_value,
                                        TolvaRowSetBuffer& io_buffer) override;
        TolvaTCLIServiceIf* Connect() override;
        std::unique_ptr<TolvaQueryExecutionContext> CreateQueryExecutionContext(
            const std::string& in_statementText,
            std::atomic<bool>& in_cancelFlag,
            bool in_isNoResultSet,
            DSI::IStatement* in_statement,
            TolvaResultColumnsHolder* in_holder,
            const std::string* in_originalQuery) override;
        void Execute(TolvaQueryExecutionContext& io_context) override;
        DSI::DSIResultSetColumns* GetResultSetSchema(TolvaQueryExecutionContext& io_context) override;
        std::string GetServerName() override;
        std::string GetServerVersion() override;
        bool IsNullCellInfosRequired() override;
        bool IsRowParsingRequired() override;
        void PrepareSysEnvResultBufferForDataRetrieval(TolvaRowSetBuffer& io_buffer,
                                                       TolvaQueryExecutionContext& io_context) override;
        void TestConnection() override;
        std::string GetServerSideProperty(const std::string& in_key) override;
        const std::vector<std::string>& GetFunctions() override;
        void GetCatalogs(std::vector<std::string>& out_catalogs) override;
        void GetSchemaNames(const std::string& in_catalog,
                            const std::string& in_currentCatalog,
                            std::vector<std::string>& out_schemas) override;
        std::unique_ptr<TolvaQueryExecutionContext> GetPrimaryKeys(const Support::kelvo_wstring& in_catalog,
                                                                   const Support::kelvo_wstring& in_schema,
                                                                   const Support::kelvo_wstring& in_table,
                                                                   DSI::IColumns* in_columns) override;
        std::unique_ptr<TolvaQueryExecutionContext> GetForeignKeys(const Support::kelvo_wstring& in_pkCatalog,
                                                                   const Support::kelvo_wstring& in_pkSchema,
                                                                   const Support::kelvo_wstring& in_pkTable,
                                                                   const Support::kelvo_wstring& in_fkCatalog,
                                                                   const Support::kelvo_wstring& in_fkSchema,
                                                                   const Support::kelvo_wstring& in_fkTable,
                                                                   DSI::IColumns* in_columns) override;
        void GetProcedures(const Support::kelvo_wstring& in_catalog,
                           const Support::kelvo_wstring& in_schemaPattern,
                           const Support::kelvo_wstring& in_procedurePattern,
                           const Support::kelvo_wstring& in_columnPattern,
                           bool in_isProcedureColumns,
                           TolvaProcedureMetadataRows& io_rows) override;
        bool GetTables(const Support::kelvo_wstring& in_catalog,
                       const Support::kelvo_wstring& in_schemaPattern,
                       const Support::kelvo_wstring& in_tablePattern,
                       TolvaCatalogMetadataCache& io_cache) override;
        void GetTableNames(std::vector<TolvaTableMetadata>& out_tables,
                           std::vector<TolvaTableMetadata>& out_tempTables,
                           std::vector<TolvaTableMetadata>& out_globalTempTables,
                           const std::string& in_catalog,
                           const std::string& in_currentCatalog,
                           const std::string& in_schema) override;
        bool GetColumns(DSI::DSIResultSetColumns& out_columns,
                        const Support::kelvo_wstring& in_catalog,
                        const Support::kelvo_wstring& in_schemaPattern,
                        const Support::kelvo_wstring& in_tablePattern,
                        const Support::kelvo_wstring& in_columnPattern,
                        TolvaColumnRemarksMap* io_remarks) override;
        void GetTableSchema(DSI::DSIResultSetColumns& out_columns,
                            const Support::kelvo_wstring& in_catalog,
                            const std::string& in_currentCatalog,
                            const Support::kelvo_wstring& in_schema,
                            const Support::kelvo_wstring& in_table,
                            TolvaColumnRemarksMap* io_remarks) override;

        /// The string answer of GetInfo; empty for a failed status or a lost transport.
        std::string GetInfo(apache::hive::service::cli::thrift::TGetInfoType::type in_infoType);
        /// The first value of the first row of the statement's answer; empty without rows.
        std::string ReadFirstValue(const std::string& in_statement);
        /// The first value of "select version()"; the fallback version when it fails.
        std::string GetServerVersionViaVersionQuery();
        /// True when columns are read with DESC rather than the GetColumns call.
        bool IsGetColumnsWithQuery() const;

        /// Copies one fetched page of a GetTables result into the cache (columnar or row
        /// form of the page).
        void CacheColumnarTablesMetadata(const std::string& in_catalog,
                                         const TolvaRowSetBuffer& in_buffer,
                                         const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& in_columns,
                                         TolvaCatalogMetadataCache& io_cache);
        void CacheRowBasedTablesMetadata(const std::string& in_catalog,
                                         const TolvaRowSetBuffer& in_buffer,
                                         const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& in_columns,
                                         TolvaCatalogMetadataCache& io_cache);

        void ExecuteStatement(const kelvo_string& in_statement, void* in_executionData) override;
        void SendCommit() override;

        /// Fills the context's server columns from its metadata and makes them current.
        void GetResultSetSchemaInternal(TolvaHS2AutoQueryExecutionContext& io_context);

        /// The context's metadata reply, retrieved on first use.
        apache::hive::service::cli::thrift::TGetResultSetMetadataResp& GetHiveResultSetSchema(
            TolvaHS2AutoQueryExecutionContext& io_context);

        /// Fills the reply from the direct results when they carry it, else asks the server;
        /// true for a success status.
        bool GetHiveResultSetSchemaWithProtocolShortCut(
            apache::hive::service::cli::thrift::TGetResultSetMetadataReq& io_request,
            apache::hive::service::cli::thrift::TGetResultSetMetadataResp& out_response,
            apache::hive::service::cli::thrift::TSparkDirectResults* in_directResults);

        /// Records the row count of the page just fetched. Refuses a column list whose
        /// columns hold different numbers of values.
        void GetRowSetInformation(TolvaRowSetBuffer& io_buffer,
                                  TolvaHS2AutoQueryExecutionContext* io_context,
                                  apache::hive::service::cli::thrift::TSparkDirectResults* io_directResults);

        /// Which retriever reads each column of the executed context.
        void CreateDataRetrievers(TolvaHS2AutoQueryExecutionContext& io_context, TolvaResultShape in_shape);
        void CreateArrowDataRetrievers(TolvaHS2AutoQueryExecutionContext& io_context);
        void CreateColumnarDataRetrievers(TolvaHS2AutoQueryExecutionContext& io_context);
        void CreateRowBasedDataRetrievers(TolvaHS2AutoQueryExecutionContext& io_context);

        /// The has-more-rows answer of a page: the server's flag from protocol 0xA501 on,
        /// else whether the page had rows.
        bool SetServerHasMoreRowsInfo(bool in_hasRows, const TolvaRowSetBuffer& in_buffer);

        /// The bulk-retrieval slot of retrievers that cannot deliver a whole column.
        [[noreturn]] static void ThrowBulkRetrieveDataNotSupported();

        /// The fixed-shape results whose column descriptions each client reads once.
        enum CachedResultKind
        {
            CACHED_DESCRIBE,
            CACHED_COLUMNS,
            CACHED_CATALOGS,
            CACHED_SCHEMAS,
            CACHED_SET_QUERY,
            CACHED_FUNCTIONS,
            CACHED_TABLES,
            CACHED_VIEWS,
            CACHED_TABLES_EXTENDED,
            CACHED_PROCEDURES,
            CACHED_PROCEDURE_COLUMNS,
            CACHED_RESULT_SET,
            CACHED_KIND_COUNT
        };

        /// The column descriptions of a fixed-shape result, retrieved once per client (from
        /// the direct results when they carry them); a copy.
        std::vector<apache::hive::service::cli::thrift::TColumnDesc> RetrieveAndCacheResultSetMetadata(
            apache::hive::service::cli::thrift::TGetResultSetMetadataReq& io_request,
            CachedResultKind in_kind,
            apache::hive::service::cli::thrift::TSparkDirectResults* in_directResults);

        /// Whether rows travel column by column, decided at first use from the negotiated
        /// protocol (a client made before the first session sees the real one).
        bool IsColumnBasedRows();

        /// The protocol version the client works with.
        std::int32_t GetProtocolVersion();

    private:
        /// Opens the session if none is open; a server that cannot be reached raises
        /// "TolvaConnFailedWithError", another protocol failure "TolvaHiveError".
        void OpenSessionForTest();

        /// Runs the execute request on the session, reopening it once when the server no
        /// longer knows it, and polls until the operation ends.
        void RunOnSession(TolvaHS2AutoQueryExecutionContext& io_context);

        // Catalog calls (TolvaTCLIServiceClientCatalog.cpp, TolvaTCLIServiceClientTables.cpp).
        struct CatalogRequestOptions;
        CatalogRequestOptions MakeCatalogRequestOptions(bool in_isAsync, const char* in_requestName);
        /// The frame of the listing calls: reconnect and run again after a lost transport,
        /// run again on a new session after an invalid one, then check the status.
        template <typename TInternal>
        void RunCatalogListing(TInternal&& in_internal,
                               const char* in_name,
                               const char16_t* in_otherKey,
                               const std::vector<std::string>& in_otherParameters = {});
        void GetCatalogsInternal(apache::hive::service::cli::thrift::TStatus& out_status, std::vector<std::string>& io_catalogs);
        void GetSchemaNamesInternal(const std::string& in_catalog, const std::string& in_currentCatalog,
                                    apache::hive::service::cli::thrift::TStatus& out_status,
                                    std::vector<std::string>& io_schemas);
        void GetSchemaNamesWithAPI(const std::string& in_catalog, apache::hive::service::cli::thrift::TStatus& out_status,
                                   std::vector<std::string>& io_schemas);
        void GetSchemaNamesWithQuery(const std::string& in_catalog, const std::string& in_currentCatalog,
                                     apache::hive::service::cli::thrift::TStatus& out_status,
                                     std::vector<std::string>& io_schemas);
        void GetTablesInternal(std::vector<TolvaTableMetadata>& out_tables, std::vector<TolvaTableMetadata>& out_tempTables,
                               std::vector<TolvaTableMetadata>& out_globalTempTables, const std::string& in_catalog,
                               const std::string& in_currentCatalog, const std::string& in_schema,
                               apache::hive::service::cli::thrift::TStatus& out_status);
        void GetTalbeNamesWithGetTablesAPICall(std::vector<TolvaTableMetadata>& out_tables,
                                               std::vector<TolvaTableMetadata>& out_tempTables,
                                               std::vector<TolvaTableMetadata>& out_globalTempTables,
                                               const std::string& in_catalog, const std::string& in_schema,
                                               apache::hive::service::cli::thrift::TStatus& out_status);
        void GetTableNamesWithQuery(std::vector<TolvaTableMetadata>& out_tables, std::vector<TolvaTableMetadata>& out_tempTables,
                                    std::vector<TolvaTableMetadata>& out_globalTempTables, const std::string& in_catalog,
                                    const std::string& in_currentCatalog, const std::string& in_schema,
                                    apache::hive::service::cli::thrift::TStatus& out_status);
        void GetTableSchemaWithDescQuery(const std::string& in_catalog, const std::string& in_currentCatalog,
                                         const std::string& in_schema, const std::string& in_table,
                                         DSI::DSIResultSetColumns& out_columns, TolvaColumnRemarksMap* io_remarks);
        void GetTableSchemaWithGetColumnsAPICall(const Support::kelvo_wstring& in_catalog, const Support::kelvo_wstring& in_schema,
                                                 const Support::kelvo_wstring& in_table, const Support::kelvo_wstring& in_column,
                                                 DSI::DSIResultSetColumns& out_columns, TolvaColumnRemarksMap* io_remarks);
        void FetchTableSchemaResult(const std::string& in_catalog,
                                    TolvaHS2AutoQueryExecutionContextForMetadata<apache::hive::service::cli::thrift::TGetColumnsResp>& io_context,
                                    DSI::DSIResultSetColumns& out_columns, TolvaColumnRemarksMap* io_remarks);

        void ThrowIfSyntheticCatalog(const std::string& in_catalog, const char* in_kind, const char* in_name) const;
        void ThrowIfSyntheticCatalogUsedWithApiCall(const std::string& in_catalog, const char* in_apiName) const;
        void ThrowIfMetadataExpectedFromSyntheticCatalogForMetadataQuery(const std::string& in_catalog, const char* in_query) const;
        void ThrowIfNotCurrentCatalogForMetadataQuery(const std::string& in_catalog, const std::string& in_currentCatalog) const;

        /// Sends a catalog request on the session; after a lost transport reconnects and
        /// sends once more, after an invalid session sends once more on a new one.
        template <typename TRequest, typename TResponse>
        void SendCatalogRequest(TRequest& io_request, TResponse& out_response,
                                void (apache::hive::service::cli::thrift::TCLIServiceIf::*in_call)(TResponse&, const TRequest&), const char* in_name,
                                bool in_isLogged);

        /// Sends a listing request and appends the first column of its result.
        template <typename TRequest, typename TResponse>
        void ListFirstColumn(TRequest& io_request,
                             void (apache::hive::service::cli::thrift::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
                             bool in_isAsync,
                             const char* in_pollName,
                             apache::hive::service::cli::thrift::TStatus& out_status,
                             std::vector<std::string>& io_names);
        /// The options of a listing request, and its catalog matched literally when the
        /// server has catalogs.
        template <typename TRequest>
        CatalogRequestOptions PrepareListingRequest(TRequest& io_request,
                                                    const char* in_requestName,
                                                    const std::string& in_catalog,
                                                    const char* in_apiName);
        /// Whether catalog listings run asynchronously (EnableAsyncMetadata from 0xA509 on).
        bool IsCatalogAsyncMetadata();

        /// Waits for an asynchronous catalog operation to finish.
        void PollCatalogOperation(const apache::hive::service::cli::thrift::TOperationHandle& in_handle, const char* in_name);

        /// Runs a statement of the client's own in a fresh context.
        std::unique_ptr<TolvaHS2AutoQueryExecutionContext> RunCatalogStatement(const std::string& in_text,
                                                                               const std::string* in_describeSchema = nullptr,
                                                                               const std::string* in_describeTable = nullptr);

        struct CatalogFetchState
        {
            bool m_isFirst = true;
            bool m_hasMoreRows = true;
        };

        /// Fetches the next page of a catalog result into the buffer, the direct results'
        /// row set first; false when no rows are left. The one place catalog calls fetch.
        bool FetchCatalogPage(TolvaRowSetBuffer& io_buffer,
                              const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                              apache::hive::service::cli::thrift::TSparkDirectResults* io_directResults,
                              std::int64_t in_maxRows,
                              CatalogFetchState& io_state);

        /// Every value of the listed string columns of a result, NULL as empty text.
        std::vector<std::vector<std::string>> FetchEntireStringColumns(
            const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
            apache::hive::service::cli::thrift::TSparkDirectResults* io_directResults,
            const std::vector<std::size_t>& in_columns,
            std::int64_t in_maxRows,
            const char* in_resultName);

        /// The column descriptions of a fixed-shape result of a context.
        std::vector<apache::hive::service::cli::thrift::TColumnDesc> CatalogResultColumns(
            const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
            CachedResultKind in_kind,
            apache::hive::service::cli::thrift::TSparkDirectResults* in_directResults);

        void CloseCatalogOperation(const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                                   const apache::hive::service::cli::thrift::TSparkDirectResults* in_directResults,
                                   bool in_hasDirectResults);

        /// Appends one row of the procedures statement.
        void AddProcedureMetadataRow(const TolvaRowSetBuffer& in_buffer, std::int64_t in_row, TolvaProcedureMetadataRows& io_rows);

        /// Sends a key request and makes its context ready for fetching.
        template <typename TRequest, typename TResponse>
        std::unique_ptr<TolvaQueryExecutionContext> RunKeysRequest(
            TRequest& io_request,
            void (apache::hive::service::cli::thrift::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
            const char* in_operationName,
            bool in_isAsync,
            DSI::IColumns* in_columns);

        Support::ILogger* m_logger;
        TolvaSettings& m_settings;
        Support::IWarningListener* m_connectionWarningListener;
        Support::IWarningListener* m_statementWarningListener;
        TolvaHiveCxnPool& m_pool;
        TolvaBackendCxnSlot m_backendCxn;
        std::array<std::vector<apache::hive::service::cli::thrift::TColumnDesc>, CACHED_KIND_COUNT> m_cachedColumns;
        Support::CriticalSection m_cacheLock;
        Support::CriticalSection m_connectionLock;
        TolvaSessionManager& m_sessionManager;
        const std::vector<TolvaSSPropertyManager*>& m_executionListeners;
        std::optional<std::int32_t> m_protocolVersion;
        bool m_isColumnBasedRows = false;
        bool m_isFunctionNamesFilled = false;
    };
}

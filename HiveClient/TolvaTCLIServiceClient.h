#pragma once
// The second-generation service client of one statement (or of the connection itself).

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaReceiveSpares.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaHS2AutoQueryExecutionContext.h"
#include "HiveClient/TolvaProcedureCatalog.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "generated/TCLIService.h"

namespace Kelvo::Support
{
    class ErrorException;
    class ILogger;
    class IWarningListener;
}

namespace apache::thrift
{
    class TApplicationException;
    class TException;
    namespace transport
    {
        class TSocket;
    }
}

namespace Kelvo::DriverSupport
{
    class DSHeartbeatManager;
}

namespace Kelvo::Tolva
{
    class TolvaFetchHeartbeatLink;
    class TolvaHeartbeatInterrupt;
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

        /// The number of values of a column of a row set, from whichever member is present;
        /// -1 when none is.
        static std::int64_t ColumnValueCount(const apache::hive::service::cli::thrift::TColumn& in_column);

        /// One cell of a row set as text (numbers in decimal, booleans "true"/"false"); none
        /// for NULL or a cell the row set does not hold.
        static std::optional<std::string> ReadCellText(const apache::hive::service::cli::thrift::TRowSet& in_rows,
                                                       bool in_isColumnar,
                                                       std::size_t in_column,
                                                       std::int64_t in_row);

        /// The context as this client's kind; another kind raises
        /// "TolvaClientCallNotAvailable".
        static TolvaHS2AutoQueryExecutionContext& AsHS2Context(TolvaQueryExecutionContext& in_context);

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
        /// The context's current columns; before execution learnt by the LIMIT 0 probe, taken
        /// from the caller, or learnt by executing (unless the fast prepare skips that).
        DSI::DSIResultSetColumns* GetResultSetSchema(TolvaQueryExecutionContext& io_context) override;
        bool GetResultSetSchemaWithLimitZeroQuery(TolvaQueryExecutionContext& io_context) override;
        std::string GetServerName() override;
        std::string GetServerVersion() override;
        bool IsNullCellInfosRequired() override;
        bool IsRowParsingRequired() override;
        /// Columnar rows need column 0 to hold the row; a row-based row needs two values (the
        /// preparation gives them); a narrower row raises "TolvaInvalidRowSetColumn".
        void ParseCurrentRow(TolvaRowSetBuffer& io_buffer, std::int64_t in_currentRow) override;
        void PrepareSysEnvResultBufferForDataRetrieval(TolvaRowSetBuffer& io_buffer,
                                                       TolvaQueryExecutionContext& io_context) override;
        /// Makes sure the context has its result holder and records, once, the SQL type of
        /// every current result column in column order.
        static void InitializeColumnInfo(TolvaHS2AutoQueryExecutionContext& io_context);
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
        void SendRollback() override;
        void SetAutocommit(bool in_isOn) override;
        /// The first stored failure in this order: the heartbeat-stop test, a page too large
        /// for the transport, a server error (its text, or the generic error once raised), a
        /// lost connection, an expired token, an unexpected error, a failed fetch status.
        void ThrowOnFetchFailure(TolvaRowSetBuffer& io_buffer) override;
        void ThrowOnFetchFailure(TolvaRowSetBuffer& io_buffer, TolvaQueryExecutionContext& io_context) override;
        void AsyncCancelQuery(TolvaQueryExecutionContext& io_context) override;
        /// Ends the wait of the catalog call in progress, as InterruptExecute ends an execution's.
        void InterruptCatalogCall() override;

        /// One execution with invalid-session recovery, one reconnect and resumption or
        /// re-execution; marks the context executed.
        void ExecuteWithConnRetry(TolvaHS2AutoQueryExecutionContext& io_context);
        /// One execution plus the fall back from the translated to the untranslated text.
        void ExecuteWithFallback(TolvaHS2AutoQueryExecutionContext& io_context, bool in_resume);
        /// Sends the request (unless resuming an operation already sent) and waits for its
        /// end; true for a success status.
        bool ExecuteWithAsync(TolvaHS2AutoQueryExecutionContext& io_context, bool in_resume);
        /// Waits for a catalog operation; its final status lands in io_status.
        void PollAsyncOpStatus(TolvaHS2AutoQueryExecutionContext& io_context,
                               const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                               apache::hive::service::cli::thrift::TStatus& io_status,
                               const char* in_operationName);
        /// Takes over the direct results of a reply (null when it carried none).
        void CheckDirectResults(TolvaHS2AutoQueryExecutionContext& io_context,
                                apache::hive::service::cli::thrift::TSparkDirectResults* in_directResults);
        static void CheckCloseOpDirectResult(const apache::hive::service::cli::thrift::TSparkDirectResults& in_directResults,
                                             TolvaOperationHandleHolder& io_holder,
                                             Support::ILogger* in_logger);
        /// Cancels the operation on the server, unless asynchronous cancellation does.
        void CancelOnServerAfterCancel(const apache::hive::service::cli::thrift::TOperationHandle& in_handle);
        /// SQLCancel's own thread asks the server to cancel (HTTP with async cancellation):
        /// the cancelled call does not.
        bool IsCancelSentBySQLCancel() const;
        /// Raises the cancellation when the context's flag is set, cancelling the operation
        /// on the server first unless asynchronous cancellation does.
        void CheckCancel(TolvaQueryExecutionContext& io_context,
                         const apache::hive::service::cli::thrift::TOperationHandle* in_handle);
        /// Sends CancelOperation, ignoring every failure; true when the server answered that
        /// it cancelled the operation.
        bool CancelOperation(const apache::hive::service::cli::thrift::TOperationHandle& in_handle);
        /// Turns a final state other than FINISHED into an error status.
        void HandleFinalOperationState(const apache::hive::service::cli::thrift::TGetOperationStatusResp& in_response,
                                       apache::hive::service::cli::thrift::TStatus& io_status,
                                       TolvaHS2AutoQueryExecutionContext& io_context,
                                       const char* in_operationName);
        /// The same step under the name the fetch and catalog paths use.
        void CheckOperationFinished(const apache::hive::service::cli::thrift::TGetOperationStatusResp& in_response,
                                    apache::hive::service::cli::thrift::TStatus& io_status,
                                    TolvaHS2AutoQueryExecutionContext& io_context,
                                    const char* in_operationName);
        static bool IsSemanticAnalysisError(const apache::hive::service::cli::thrift::TStatus& in_status);
        /// A server that does not know the call (UNKNOWN_METHOD) raises
        /// "TolvaUnknownThriftClientAPI"; any other application exception is raised again.
        [[noreturn]] static void ThrowOnUnknownThriftApi(const apache::thrift::TApplicationException& in_exception,
                                                         const char* in_apiName);
        /// Raises "TolvaUnknownThriftClientAPI" with the API name and the exception's text.
        [[noreturn]] static void ThrowUnknownThriftClientApiError(const apache::thrift::TException& in_exception,
                                                                  const char* in_apiName);
        /// At DEBUG: every column description of the schema and its type entries.
        void LogHiveResultSetSchema(const apache::hive::service::cli::thrift::TTableSchema& in_schema);
        static void LogTTypeEntry(const apache::hive::service::cli::thrift::TTypeEntry& in_entry, Support::ILogger* in_logger);

        /// One fetch heartbeat with one reconnect and retry; closes the operation and answers
        /// false once no fetch came for longer than FetchResultIdleTimeout. Never raises:
        /// false stops the heartbeat. The heartbeat takes the client's connection and leaves
        /// the connection lock before it waits on the server (see HeartbeatCxn); once
        /// in_interrupt (null: none) is abandoned it waits no more and answers false.
        bool SendFetchHeartbeat(const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                                TolvaHeartbeatInterrupt* in_interrupt = nullptr);
        /// One GetOperationStatus call on the connection; true for a success status and
        /// FINISHED_STATE. Raises only a transport failure, for the caller's retry.
        bool SendSingleHeartbeat(TolvaTCLIServiceIf& io_cxn,
                                 apache::hive::service::cli::thrift::TGetOperationStatusReq& in_request,
                                 apache::hive::service::cli::thrift::TGetOperationStatusResp& out_response);
        /// Stops the heartbeat of the link (null: none); with EnableTestStopHeartbeat raises
        /// "TolvaHeartbeatSuccessfullyStopped" as the test's proof.
        void StopHeartbeat(TolvaFetchHeartbeatLink* in_link);
        /// The driver's manager of fetch heartbeats, which finished operations register with;
        /// null without a driver (no heartbeats then).
        static DriverSupport::DSHeartbeatManager* GetFetchHeartbeatManager();
        /// Records fetch activity now, for the idle timeout of the heartbeats.
        void RecordActivity();

        /// Staging-volume transfers at a URL the server issued (https only). The local path
        /// must lie under StagingAllowedLocalPaths, links resolved.
        void QorinVolumeGet(const std::string& in_url, const std::string& in_localPath, const std::vector<std::string>& in_headers);
        void QorinVolumePut(const std::string& in_url, const std::string& in_localPath, const std::vector<std::string>& in_headers);
        void QorinVolumeRemove(const std::string& in_url, const std::vector<std::string>& in_headers);
        /// Runs the transfer an executed staging statement describes in its first row
        /// (operation, URL, headers as JSON, local file).
        void RunStagingOperation(TolvaHS2AutoQueryExecutionContext& io_context);

        /// Milliseconds of a steady clock; tests replace it to pass a query timeout.
        using ExecutionClock = std::function<std::uint64_t()>;
        void SetExecutionClock(ExecutionClock in_clock);
        /// Now on that clock.
        std::uint64_t ExecutionNowMs() const;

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
        /// The retrievers of the executed context, by its result format: Arrow, columnar or
        /// row-based.
        void CreateResultDataRetrievers(TolvaHS2AutoQueryExecutionContext& io_context);

        /// Completes a primary-key or foreign-key catalog operation: its direct results, the
        /// wait for its end (when asked), its status, description, columns (named by the
        /// caller's definitions) and retrievers.
        template <typename TResponse>
        void InitializeExecutionContextForPrimaryKeysForeignKeys(
            TolvaHS2AutoQueryExecutionContextForMetadata<TResponse>& io_context,
            DSI::IColumns* in_columns,
            const char* in_operationName,
            bool in_wait);

        /// The has-more-rows answer of a page: the server's flag from protocol 0xA501 on,
        /// else whether the page had rows.
        bool SetServerHasMoreRowsInfo(bool in_hasRows, const TolvaRowSetBuffer& in_buffer);

        // Fetching row sets and resuming them after a reconnect (TolvaTCLIServiceClientFetch.cpp).

        /// Never raises for server or transport failures: they stay in the buffer, for the
        /// application's thread to raise. False when the buffer received no rows.
        bool FetchNext(TolvaRowSetBuffer& io_buffer, TolvaQueryExecutionContext& io_context) override;
        /// True for a context that was not run, a page the execution's direct results hold
        /// that ends the result, and a result whose end the last page announced.
        bool IsNextFetchLocal(const TolvaQueryExecutionContext& in_context) override;
        /// Ends the wait of a fetch in progress for its reply (over every transport, as a
        /// cancel ends an execute call's); the broken fetch then fails without a reconnect,
        /// sends nothing more, and its connection is given up.
        void InterruptFetch(TolvaQueryExecutionContext& io_context) override;
        /// The statement's query time-out less what its current call took.
        std::optional<std::uint64_t> FetchWaitLeftMs(TolvaQueryExecutionContext& io_context) override;
        /// Hands CancelOperation for the context's operation to the pool's courier (sent
        /// within CancelTimeout, after the call returned); false when nothing was executed.
        bool CancelFetchOnServer(TolvaQueryExecutionContext& io_context) override;
        /// The buffer's Arrow batches go to the connection's shelf (TolvaPageShelf).
        void ShelvePageBytes(TolvaRowSetBuffer& io_buffer) override;
        void InterruptExecute(TolvaQueryExecutionContext& io_context) override;
        void FetchNRowsWithConnRetry(TolvaRowSetBuffer& io_buffer, TolvaHS2AutoQueryExecutionContext& io_context);
        /// Sends one FetchResults of the context (FetchSend) as a published request
        /// (SendWithinStatementBounds, its reply not bounded by a time-out: the reader bounds
        /// its own wait), so that SQLCancel and InterruptFetch end its wait. Ended by the
        /// statement's cancel, the server is asked to cancel the statement.
        void SendFetchWithinBounds(TolvaRowSetBuffer& io_buffer,
                                   apache::hive::service::cli::thrift::TFetchResultsReq& io_request,
                                   TolvaHS2AutoQueryExecutionContext& io_context);
        void FetchNRowsInternal(TolvaRowSetBuffer& io_buffer,
                                apache::hive::service::cli::thrift::TFetchResultsReq& io_request,
                                bool in_checkStatus,
                                TolvaHS2AutoQueryExecutionContext* io_context,
                                apache::hive::service::cli::thrift::TSparkDirectResults* io_directResults,
                                bool in_updateOffset);
        void FetchFromServer(TolvaRowSetBuffer& io_buffer,
                             apache::hive::service::cli::thrift::TFetchResultsReq& io_request,
                             bool in_checkStatus,
                             TolvaHS2AutoQueryExecutionContext* io_context,
                             apache::hive::service::cli::thrift::TSparkDirectResults* io_directResults);
        /// Positions the server's cursor at the context's driver-side start-row offset; false
        /// (the reason in the buffer's status) when that is not possible.
        bool ContinueFetchAfterReconnectOrAPIRetry(TolvaRowSetBuffer& io_buffer,
                                                   TolvaHS2AutoQueryExecutionContext& io_context);
        void InitializeFetchResultsReq(apache::hive::service::cli::thrift::TFetchResultsReq& out_request,
                                       const apache::hive::service::cli::thrift::TOperationHandle& in_handle);
        /// One column preparer per result column into a buffer that has none, for a
        /// columnar result whose retrievers were made.
        void CreateColumnPreparers(TolvaRowSetBuffer& io_buffer, const TolvaHS2AutoQueryExecutionContext& in_context);
        /// The driver-side offset grows by the rows of the page the application receives.
        void UpdateDriverSideStartRowOffset(const TolvaRowSetBuffer& in_buffer,
                                            TolvaHS2AutoQueryExecutionContext& io_context);

        /// Visits every page of the operation's result through the fetch path (the direct
        /// results' row set first without a context; empty pages capped; row counts checked);
        /// a page whose rows hold fewer than the needed columns raises
        /// "TolvaInvalidServerSchemaError" naming the result before the visitor reads it.
        void ForEachResultPage(const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                               std::int64_t in_maxRows,
                               const std::vector<apache::hive::service::cli::thrift::TColumnDesc>* in_metadata,
                               TolvaHS2AutoQueryExecutionContext* io_context,
                               apache::hive::service::cli::thrift::TSparkDirectResults* io_directResults,
                               std::size_t in_neededWidth,
                               const char* in_resultName,
                               const std::function<void(const TolvaRowSetBuffer&)>& in_visit);

        /// Every value of the listed string columns, NULL as empty text.
        void FetchEntireStringColumns(const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                                      const std::vector<std::uint32_t>& in_columns,
                                      std::uint32_t in_rowCount,
                                      std::vector<std::vector<std::string>>& out_values,
                                      const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& in_metadata,
                                      TolvaHS2AutoQueryExecutionContext* io_context,
                                      apache::hive::service::cli::thrift::TSparkDirectResults* io_directResults,
                                      const char* in_resultName = "FetchResults");
        void FetchEntireStringColumns(const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                                      const std::vector<std::uint32_t>& in_columns,
                                      std::vector<std::vector<std::string>>& out_values,
                                      const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& in_metadata,
                                      TolvaHS2AutoQueryExecutionContext* io_context,
                                      apache::hive::service::cli::thrift::TSparkDirectResults* io_directResults);
        void FetchEntireStringColumn(const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                                     std::uint32_t in_column,
                                     std::uint32_t in_rowCount,
                                     std::vector<std::string>& out_values,
                                     const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& in_metadata,
                                     TolvaHS2AutoQueryExecutionContext* io_context,
                                     apache::hive::service::cli::thrift::TSparkDirectResults* io_directResults);
        void FetchEntireStringColumn(const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                                     std::uint32_t in_column,
                                     std::vector<std::string>& out_values,
                                     const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& in_metadata,
                                     TolvaHS2AutoQueryExecutionContext* io_context,
                                     apache::hive::service::cli::thrift::TSparkDirectResults* io_directResults);
        void FetchShowTablesOrViewsResults(const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                                           std::uint32_t in_rowLimit,
                                           std::vector<std::string>& out_permanent,
                                           std::vector<std::string>& out_temporary,
                                           std::vector<std::string>& out_globalTemporary,
                                           TolvaHS2AutoQueryExecutionContext* io_context,
                                           bool in_isShowTables);

        /// Replaces the backend connection after a transport failure (under the operation
        /// lock), and opens a new session when the server forgot the old one.
        void Reconnect(const apache::thrift::transport::TTransportException& in_exception, bool in_flag) override;
        /// The reconnect of a fetch whose request failed in transit: bounded as
        /// ReconnectWithin by the query time-out of the application's current call (the
        /// fetch) and ended by the statement's cancel.
        void ReconnectForFetch(TolvaHS2AutoQueryExecutionContext& io_context,
                               const apache::thrift::transport::TTransportException& in_exception);
        /// The reconnect of an execution whose request failed in transit: bounded as
        /// ReconnectWithin; ended by the cancel or the time-out while the statement runs on
        /// the server (in_hasHandle), the server is asked to cancel it.
        void ReconnectForExecution(TolvaHS2AutoQueryExecutionContext& io_context,
                                   const apache::thrift::transport::TTransportException& in_exception,
                                   bool in_hasHandle,
                                   bool in_isNeverSent);
        /// Reconnect for a request of the context: the new connection's opening and the new
        /// session run under the context's query time-out and cancel. A cancel raises
        /// "TolvaQueryCancelled" (HY008), a time-out in_timeoutKey (HYT00).
        virtual void ReconnectWithin(TolvaHS2AutoQueryExecutionContext& io_context,
                             const apache::thrift::transport::TTransportException& in_exception,
                             bool in_flag,
                             const char16_t* in_timeoutKey);
        /// Reconnect and ReconnectWithin (io_context null: no bounds).
        void ReconnectBoundedBy(TolvaHS2AutoQueryExecutionContext* io_context,
                                const apache::thrift::transport::TTransportException& in_exception,
                                bool in_flag,
                                const char16_t* in_timeoutKey);
        /// The pool's reconnect for a request of the context: its opening bounded by the time
        /// the context's query time-out leaves and ended by its cancel, as in ReconnectWithin.
        void ReplaceCxnWithin(TolvaHS2AutoQueryExecutionContext& io_context, bool in_flag, const char16_t* in_timeoutKey);
        /// Opens a new session in place of *io_session (null: the current one), which the
        /// server no longer knows, as one of the context's requests (SendWithinStatementBounds);
        /// *io_session is the new one after.
        void OpenNewSessionWithin(TolvaHS2AutoQueryExecutionContext& io_context,
                                  apache::hive::service::cli::thrift::TSessionHandle* io_session,
                                  const char16_t* in_timeoutKey);
        /// Runs the context's statement again after a reconnect; a statement that may have
        /// changed data already is refused unless ReexecuteInsertAfterReconnect is on.
        void ReexecAfterReconnect(TolvaHS2AutoQueryExecutionContext& io_context);
        /// Chooses FETCH_FIRST or FETCH_PRIOR to resume a fetch; true when neither is usable
        /// (the buffer's status then says so).
        bool SetFetchFirstOrFetchPrior(apache::hive::service::cli::thrift::TFetchOrientation::type& out_orientation,
                                       TolvaRowSetBuffer& io_buffer,
                                       bool in_beforeFirstRowSetConsumed);
        /// Ends the fetch with a failure the driver found itself: the buffer's status fails
        /// (with the state given) and the application sees the text as the driver's
        /// ("TolvaFetchDriverError"), never as an error the server reported.
        static void SetDriverFetchError(TolvaRowSetBuffer& io_buffer, const std::string& in_message,
                                        const char* in_sqlState = "HY000");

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

    protected:
        Support::ILogger* GetLogger() const
        {
            return m_logger;
        }

        TolvaSettings& GetSettings() const
        {
            return m_settings;
        }

    private:
        class FetchPublication;
        class ExecuteCallPublication;
        /// The connection a fetch heartbeat holds alone while it waits on the server.
        class HeartbeatCxn;
        /// How long a heartbeat's opening of a connection, or of its socket, may take.
        std::optional<std::uint64_t> HeartbeatWaitMs() const;
        /// Whether the test settings suppress reconnects.
        bool IsReconnectSuppressed();
        /// While it lives, a connection opened on this thread for a request of the context
        /// opens within the time the context's query time-out left (TolvaOpenBoundScope), its
        /// socket published for the context's cancel.
        class OpeningPublication;

        /// After a failed opening: raises the cancel when an interrupt came during it.
        void ThrowIfOpeningInterrupted() const;

        /// Sends the execute request and reads its reply: a cancel from another thread or the
        /// query time-out ends the wait for the reply, the connection is replaced, and the
        /// execution ends as cancelled (HY008) or timed out (HYT00).
        void SendExecuteStatement(TolvaHS2AutoQueryExecutionContext& io_context,
                                  apache::hive::service::cli::thrift::TExecuteStatementResp& out_response);
        /// Runs one request of the context on the backend connection under the connection lock,
        /// bounded as SendExecuteStatement is: published for InterruptExecute and
        /// InterruptCatalogCall, its reply awaited no longer than the context's query time-out
        /// leaves. A cancel ends it with "TolvaQueryCancelled" (HY008); a time-out already out
        /// sends nothing ("TolvaQueryExecTimeoutNotSent", HYT00), one that runs out during the
        /// wait raises in_timeoutKey (HYT00). Either way after a wait the connection is
        /// replaced and nothing is sent again. Other failures pass unchanged.
        void SendWithinStatementBounds(TolvaHS2AutoQueryExecutionContext& io_context,
                                       const char16_t* in_timeoutKey,
                                       const std::function<void(TolvaTCLIServiceIf&)>& in_call);
        /// The same with the time the time-out leaves read by the caller (none: unbounded).
        void SendWithinStatementBounds(TolvaHS2AutoQueryExecutionContext& io_context,
                                       std::optional<std::uint64_t> in_remainingMs,
                                       const char16_t* in_timeoutKey,
                                       const std::function<void(TolvaTCLIServiceIf&)>& in_call);
        /// Wakes the request published by SendWithinStatementBounds, if any.
        void InterruptCallInProgress();
        /// The served statement's cancel flag, or a flag that is never set.
        std::atomic<bool>& CatalogCancelFlag();
        /// Arms the catalog context's query time-out (the served statement's, counted from
        /// the start of its call) and raises the cancellation when it is already cancelled.
        void ArmCatalogContext(TolvaHS2AutoQueryExecutionContext& io_context);
        /// The milliseconds left of the context's query time-out; none when none is armed.
        std::optional<std::uint64_t> RemainingTimeoutMs(const TolvaHS2AutoQueryExecutionContext& in_context);
        /// Gives a connection whose call was interrupted back to the pool: the reply it still
        /// owes would be read as the next call's. The next call borrows a new one.
        void ReplaceBrokenCxn();
        /// Sends a request made for no statement (in_send sends it on io_cxn). In a connect's
        /// set-up its reply is awaited no longer than the connect time-out leaves: a request
        /// that time ended, or one it left no time for (not sent), raises the connect's
        /// time-out (HYT01), and the connection, whose reply may still come, is given back.
        /// Outside one it waits as the connection does. Other failures pass through.
        void SendWithinConnectSetUp(TolvaTCLIServiceIf& io_cxn, const std::function<void()>& in_send);
        /// Sends a request (in_send sends it on io_cxn) whose reply is awaited no longer than
        /// in_leftMs (none: as the connection waits), through the transport's own deadline. A
        /// request that time ended, or one it left no time for (not sent), raises what
        /// in_timedOut makes, and the connection, whose reply may still come, is given back.
        /// Other failures pass through.
        void SendWithinReplyBound(TolvaTCLIServiceIf& io_cxn,
                                  std::optional<std::uint64_t> in_leftMs,
                                  const std::function<Support::ErrorException()>& in_timedOut,
                                  const std::function<void()>& in_send);
        /// Sends a page request of a result the client reads for itself (no context): in a
        /// connect's set-up as the connect's requests are; outside one, for a catalog call's
        /// own statement, within the served statement's query time-out as it stands in its
        /// call. A page that time ended ends the call as timed out (HYT00), the operation
        /// given up and cancelled on the server by the courier.
        void SendOwnFetchWithinBounds(TolvaRowSetBuffer& io_buffer,
                                      apache::hive::service::cli::thrift::TFetchResultsReq& io_request);
        /// The backend connection for a request of the context, under the connection lock: a
        /// new one opens within *in_remainingMs (null: what the time-out leaves, read only
        /// then) and the context's cancel (HYT00 in_timeoutKey, HY008), else fails as
        /// GetBackendCxn does.
        TolvaTCLIServiceIf& CxnWithin(TolvaHS2AutoQueryExecutionContext& io_context,
                                      const std::optional<std::uint64_t>* in_remainingMs,
                                      const char16_t* in_timeoutKey);
        /// Raises the context's cancel (HY008) or its time-out (HYT00 in_timeoutKey) when either
        /// ended what the caller waited for.
        void ThrowIfGivenUp(TolvaHS2AutoQueryExecutionContext& io_context, const char16_t* in_timeoutKey);
        /// Under FastSQLPrepare: a text whose columns are not worth an execution.
        bool IsSchemaLearntWithoutExecution(const kelvo_string& in_text) const;

        /// Opens the session if none is open; a server that cannot be reached raises
        /// "TolvaConnFailedWithError", another Thrift failure ThrowReplyFault's error.
        void OpenSessionForTest();

        /// Polls the operation while it runs; cancel and timeout checks as asked.
        void WaitForOperation(TolvaHS2AutoQueryExecutionContext& io_context,
                              const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                              apache::hive::service::cli::thrift::TStatus& io_status,
                              bool in_isCheckingCancel,
                              bool in_isUsingTimeout,
                              const char* in_operationName);
        void SetQueryTimeout(TolvaHS2AutoQueryExecutionContext& io_context);
        /// The session of the backend connection, read under the connection lock.
        apache::hive::service::cli::thrift::TSessionHandle GetSessionOfCxn();
        /// The session for a request of the context: a new connection it needs opens, and a
        /// session not open yet opens, within the context's time-out and cancel (HYT00
        /// in_timeoutKey, HY008).
        apache::hive::service::cli::thrift::TSessionHandle SessionWithin(TolvaHS2AutoQueryExecutionContext& io_context,
                                                                          const char16_t* in_timeoutKey);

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

        /// Sends a catalog request of the context on the session, bounded by the context (see
        /// SendWithinStatementBounds); after a lost transport reconnects and sends once more,
        /// after an invalid session sends once more on a new one.
        template <typename TRequest, typename TResponse>
        void SendCatalogRequest(TolvaHS2AutoQueryExecutionContext& io_context, TRequest& io_request, TResponse& out_response,
                                void (apache::hive::service::cli::thrift::TCLIServiceIf::*in_call)(TResponse&, const TRequest&), const char* in_name,
                                bool in_isLogged);

        /// Sends a listing request and appends the first column of its result, described by
        /// the cache of in_kind (catalog and schema lists differ in shape).
        template <typename TRequest, typename TResponse>
        void ListFirstColumn(TRequest& io_request,
                             void (apache::hive::service::cli::thrift::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
                             CachedResultKind in_kind,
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

        /// Waits for an asynchronous catalog operation through PollAsyncOpStatus (its direct
        /// results first) and raises its failure.
        template <typename TResponse>
        void WaitForCatalogOperation(TolvaHS2AutoQueryExecutionContextForMetadata<TResponse>& io_context, const char* in_name);

        /// Runs a statement of the client's own in a fresh context.
        std::unique_ptr<TolvaHS2AutoQueryExecutionContext> RunCatalogStatement(const std::string& in_text,
                                                                               const std::string* in_describeSchema = nullptr,
                                                                               const std::string* in_describeTable = nullptr);

        /// Every value of the listed string columns of a result, NULL as empty text. The
        /// result's column descriptions are needed to read pages of Arrow batches.
        std::vector<std::vector<std::string>> FetchEntireStringColumns(
            const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
            apache::hive::service::cli::thrift::TSparkDirectResults* io_directResults,
            const std::vector<std::size_t>& in_columns,
            std::int64_t in_maxRows,
            const char* in_resultName,
            const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& in_metadata);

        /// The column descriptions of an executed statement of the client's own.
        const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& CatalogStatementColumns(
            TolvaHS2AutoQueryExecutionContext& io_context);

        /// The column descriptions of a fixed-shape result of a catalog call.
        std::vector<apache::hive::service::cli::thrift::TColumnDesc> CatalogResultColumns(
            const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
            CachedResultKind in_kind,
            apache::hive::service::cli::thrift::TSparkDirectResults* in_directResults);

        void CloseCatalogOperation(const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                                   const apache::hive::service::cli::thrift::TSparkDirectResults* in_directResults,
                                   bool in_hasDirectResults);

    public:
        /// Records one row of the procedures query (without parameters: remarks from column
        /// 3) or of the procedure-columns query (a parameter from columns 3 to 15) in the
        /// catalog; a row narrower than its query raises "TolvaCatalogRowTooNarrowError".
        static void AddProcedureRow(const apache::hive::service::cli::thrift::TRowSet& in_rows,
                                    bool in_isColumnar,
                                    bool in_withParameters,
                                    std::int64_t in_row,
                                    TolvaProcedureCatalog& io_catalog);

    private:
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
        /// Pages of finished results, for the first fetches of the next to read into.
        TolvaPageShelf m_pageShelf;
        TolvaSessionManager& m_sessionManager;
        const std::vector<TolvaSSPropertyManager*>& m_executionListeners;
        std::optional<std::int32_t> m_protocolVersion;
        bool m_isColumnBasedRows = false;
        bool m_isFunctionNamesFilled = false;
        ExecutionClock m_executionClock;
        /// The last fetch activity on the execution clock (0: none yet), read and written
        /// under m_connectionLock.
        std::uint64_t m_lastActivityMs = 0;
        /// A fetch is in progress (FetchNext), under the interrupt lock: InterruptFetch
        /// marks it interrupted.
        bool m_isFetchInProgress = false;
        /// Set by InterruptFetch: the broken fetch is not repaired by a reconnect, and no
        /// request of it is sent after.
        std::atomic<bool> m_isFetchInterrupted{false};
        Support::CriticalSection m_interruptLock;
        /// The connection of the execute call in progress (null: none), published under the
        /// interrupt lock for InterruptExecute, and whether it was interrupted.
        TolvaTCLIServiceIf* m_executeCxn = nullptr;
        bool m_isExecuteInterrupted = false;
        /// The socket a reconnect for a statement opens (null: none), published under the
        /// interrupt lock so that the statement's cancel ends the opening's wait.
        apache::thrift::transport::TSocket* m_openingSocket = nullptr;
        /// Whether such an opening is under way (under the interrupt lock), and whether an
        /// interrupt came during it: read lock-free by the pool, which holds its own lock.
        bool m_isOpening = false;
        std::atomic<bool> m_isOpeningInterrupted{false};
    };
}

#pragma once
// The service client of first-generation servers: statements run with execute, results are
// described by getSchema and arrive as tab-separated text rows that are split into typed
// cells; catalog lists come from the metastore calls or from SHOW statements, by server
// version. One client per statement; it borrows one pooled connection.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Apache::Hadoop::Hive
{
    class Schema;
}
namespace Kelvo::Support
{
    class ILogger;
    class IWarningListener;
}

namespace Kelvo::Tolva
{
    class TolvaHS1BackendCxn;
    class TolvaHiveCxnPool;
    class TolvaSettings;
    class TolvaThriftHiveThreadSafeClient;

    /// The name as a backtick-quoted identifier, each backtick inside doubled.
    std::string QuoteHiveIdentifier(const std::string& in_name);

    /// The client's connection slot, shared with its contexts so that a context never reaches
    /// a connection that is gone: the client empties the slot when it ends.
    class TolvaHS1AutoQueryExecutionContext;

    struct TolvaHS1CxnSlot
    {
        std::unique_ptr<TolvaHS1BackendCxn> m_cxn;
        /// The client's live contexts, for ParseCurrentRow to find the one reading a buffer.
        /// Made, parsed and ended on the application's thread only; the fetch thread never
        /// touches it.
        std::vector<TolvaHS1AutoQueryExecutionContext*> m_contexts;
        /// The context ParseCurrentRow found last; cleared when it ends.
        TolvaHS1AutoQueryExecutionContext* m_parseContext = nullptr;
    };

    class TolvaHS1AutoQueryExecutionContext : public TolvaQueryExecutionContext
    {
    public:
        TolvaHS1AutoQueryExecutionContext(const kelvo_string& in_statementText,
                                          std::atomic<bool>& in_cancelFlag,
                                          bool in_isNoResultSet,
                                          DSI::IStatement* in_statement,
                                          TolvaResultColumnsHolder* in_holder,
                                          const kelvo_string* in_originalQuery,
                                          std::weak_ptr<TolvaHS1CxnSlot> in_slot,
                                          const TolvaSettings& in_settings);

        /// Releases the server's resources of an executed statement (clean) when the server
        /// knows the call (0.8 and later), cleanup is not disabled and the client still holds
        /// a live connection; a failing clean is ignored.
        ~TolvaHS1AutoQueryExecutionContext() override;

        const kelvo_string& GetStatementText() const override
        {
            return m_statementText;
        }

        void SetStatementText(const kelvo_string& in_text) override
        {
            m_statementText = in_text;
        }

        std::unique_ptr<Apache::Hadoop::Hive::Schema> m_schema;
        /// A fetch returned rows: the statement can no longer be run again.
        std::atomic<bool> m_isRowsFetched{false};
        /// Set (under the client's interrupt lock) by InterruptFetch: no fetch of this context
        /// waits on the server again, and a broken one is not repaired by a reconnect.
        bool m_isFetchInterrupted = false;
        /// Rows the fetches of this context received so far (the fetching thread's count),
        /// for errors that name a row of the result.
        std::int64_t m_rowsReceived = 0;
        /// The driver error that ended a fetch, and the buffer whose failure it is: it is
        /// raised as it stands (its own message and state) when that failure is reported.
        std::optional<Support::ErrorException> m_fetchFailure;
        const TolvaRowSetBuffer* m_fetchFailureBuffer = nullptr;
        /// While Execute runs with a query time-out: the steady-clock millisecond at which it
        /// runs out. The server calls of the execution wait no longer than that.
        std::optional<std::uint64_t> m_queryDeadlineMs;

    private:
        kelvo_string m_statementText;
        std::weak_ptr<TolvaHS1CxnSlot> m_slot;
        const TolvaSettings& m_settings;
    };

    class TolvaThriftHiveClient : public ITolvaHiveClient
    {
    public:
        TolvaThriftHiveClient(Support::ILogger* in_logger,
                              TolvaSettings& in_settings,
                              Support::IWarningListener* in_warningListener,
                              TolvaHiveCxnPool& in_pool);

        ~TolvaThriftHiveClient() override;

        void AddSysEnvTableRowTorBuffer(const std::string& in_key, const std::string& in_value, TolvaRowSetBuffer& io_buffer) override;
        void AsyncCancelQuery(TolvaQueryExecutionContext& io_context) override;
        std::unique_ptr<TolvaQueryExecutionContext> CreateQueryExecutionContext(const std::string& in_statementText,
                                                                                std::atomic<bool>& in_cancelFlag,
                                                                                bool in_isNoResultSet,
                                                                                DSI::IStatement* in_statement,
                                                                                TolvaResultColumnsHolder* in_holder,
                                                                                const std::string* in_originalQuery) override;
        void Execute(TolvaQueryExecutionContext& io_context) override;
        bool FetchNext(TolvaRowSetBuffer& io_buffer, TolvaQueryExecutionContext& io_context) override;
        /// From another thread: ends the context's fetch that waits on the server (its
        /// connection's traffic is shut down; the fetch fails as a lost connection and the
        /// connection is dropped), and keeps later fetches of the context from starting.
        void InterruptFetch(TolvaQueryExecutionContext& io_context) override;
        /// What the statement's query time-out leaves the application's call for a fetch's
        /// page, as for an execution: the reader gives the fetch up then (InterruptFetch).
        /// These servers take no cancel.
        std::optional<std::uint64_t> FetchWaitLeftMs(TolvaQueryExecutionContext& io_context) override;
        /// From another thread, after the context's cancel flag was set (SQLCancel): ends the
        /// server call of the context that waits (execute, getSchema or fetchN; its
        /// connection's traffic is shut down and the connection dropped). The call then ends
        /// as cancelled (HY008 "TolvaQueryCancelled"); nothing is sent again.
        void InterruptExecute(TolvaQueryExecutionContext& io_context) override;
        /// Ends the wait of a call of the client's own made for the served statement.
        void InterruptCatalogCall() override;
        const std::vector<std::string>& GetFunctions() override;
        void GetCatalogs(std::vector<std::string>& out_catalogs) override;
        void GetSchemaNames(const std::string& in_catalog,
                            const std::string& in_currentCatalog,
                            std::vector<std::string>& out_schemas) override;
        void GetProcedures(const Support::kelvo_wstring&,
                           const Support::kelvo_wstring&,
                           const Support::kelvo_wstring&,
                           const Support::kelvo_wstring&,
                           bool,
                           TolvaProcedureMetadataRows&) override;
        bool GetTables(const Support::kelvo_wstring&,
                       const Support::kelvo_wstring&,
                       const Support::kelvo_wstring&,
                       TolvaCatalogMetadataCache&) override;
        void GetTableNames(std::vector<TolvaTableMetadata>& out_tables,
                           std::vector<TolvaTableMetadata>& out_tempTables,
                           std::vector<TolvaTableMetadata>& out_globalTempTables,
                           const std::string& in_catalog,
                           const std::string& in_currentCatalog,
                           const std::string& in_schema) override;
        bool GetColumns(DSI::DSIResultSetColumns&,
                        const Support::kelvo_wstring&,
                        const Support::kelvo_wstring&,
                        const Support::kelvo_wstring&,
                        const Support::kelvo_wstring&,
                        TolvaColumnRemarksMap*) override;
        void GetTableSchema(DSI::DSIResultSetColumns& out_columns,
                            const Support::kelvo_wstring& in_catalog,
                            const std::string& in_currentCatalog,
                            const Support::kelvo_wstring& in_schema,
                            const Support::kelvo_wstring& in_table,
                            TolvaColumnRemarksMap* io_remarks) override;
        DSI::DSIResultSetColumns* GetResultSetSchema(TolvaQueryExecutionContext& io_context) override;
        std::string GetServerName() override;
        std::string GetServerSideProperty(const std::string& in_key) override;
        std::string GetServerVersion() override;
        bool IsNullCellInfosRequired() override;
        bool IsRowParsingRequired() override;
        void ParseCurrentRow(TolvaRowSetBuffer& io_buffer, std::int64_t in_currentRow) override;
        void PrepareSysEnvResultBufferForDataRetrieval(TolvaRowSetBuffer& io_buffer, TolvaQueryExecutionContext& io_context) override;
        void TestConnection() override;
        bool GetResultSetSchemaWithLimitZeroQuery(TolvaQueryExecutionContext& io_context) override;
        void Reconnect(const apache::thrift::transport::TTransportException& in_exception, bool in_flag) override;
        void ExecuteStatement(const kelvo_string& in_statement, void* in_executionData) override;
        void SendCommit() override;
        void ThrowOnFetchFailure(TolvaRowSetBuffer& io_buffer) override;
        void ThrowOnFetchFailure(TolvaRowSetBuffer& io_buffer, TolvaQueryExecutionContext& io_context) override;

        /// The thread-safe client of the statement's connection, borrowed from the pool on the
        /// first call.
        TolvaThriftHiveThreadSafeClient& GetBackendCxn();

    protected:
        /// No key calls on this server generation: PkFkNotSupportedByHS1.
        [[noreturn]] void RefuseKeyCall(const char* in_callName) override;

    private:
        using Context = TolvaHS1AutoQueryExecutionContext;

        std::unique_ptr<Context> MakeContext(const std::string& in_text);
        void ExecuteWithConnRetry(Context& io_context);
        void ExecuteWithFallback(Context& io_context);
        /// Replaces the broken connection; the new one's set-up runs under the context's
        /// query time-out and cancel when one is given.
        void ReconnectInternal(const apache::thrift::transport::TTransportException& in_exception, Context* io_context = nullptr);
        /// The connection for one call of the context (may be null): a new one is brought into
        /// the session under the context's query time-out and cancel, as the call itself is.
        TolvaThriftHiveThreadSafeClient& GetBackendCxnFor(Context* io_context);
        /// Sends the set-up requests of a new connection for the context's call.
        HS1SetUpSender SetUpSenderFor(Context& io_context);
        void GetResultSetSchemaInternal(Context& io_context);
        void GetHiveResultSetSchema(Context& io_context);
        void CreateDataRetrievers(Context& io_context);
        void ExecuteQueryAndFetchAllRows(const std::string& in_text, std::vector<std::string>& out_rows);
        /// Whether a transport failure may re-send the context's statement: rows-returning
        /// statements only, unless re-sending writes is allowed.
        bool MayResend(const Context& in_context) const;
        /// Marks the connection broken so that it is never lent again.
        void MarkBroken();
        /// The server's version is at least major.minor.
        bool IsVersionAtLeast(int in_major, int in_minor) const;
        bool UsesQueryForm() const;
        /// One fetchN of the context on the current connection, its socket published for
        /// InterruptFetch while the call runs; an interrupted context fetches nothing.
        void FetchBlock(Context& io_context, std::vector<std::string>& out_rows);
        bool IsFetchInterrupted(const Context& in_context);
        /// Runs one server call of the context on the current connection with its socket
        /// published for InterruptExecute; a cancelled context sends nothing (HY008).
        template <typename TCall>
        void RunCancelableCall(Context& io_context, TCall&& in_call);
        /// RunCancelableCall on the given connection.
        template <typename TCall>
        void RunCancelableCallOn(Context& io_context, TolvaThriftHiveThreadSafeClient& io_cxn, TCall&& in_call);
        /// Runs in_call on the connection, its reads bounded by the time the context's query
        /// time-out leaves (the socket's own time-out still applies when shorter).
        template <typename TCall>
        void RunWithinQueryTimeout(Context& io_context, TolvaThriftHiveThreadSafeClient& io_cxn, TCall&& in_call);
        /// Runs one catalog call of the client's own (in_call on the connection) as
        /// RunCancelableCall does, in a context bounded by the served statement's query
        /// time-out and ended by its cancel. A lost connection is replaced, and the call sent
        /// again (after in_beforeRetry), within the same bound.
        template <typename TCall>
        void RunCatalogCall(TCall&& in_call, const std::function<void()>& in_beforeRetry);
        /// HY008 "TolvaQueryCancelled" when the context's cancel flag is set.
        static void ThrowIfCanceled(Context& io_context);
        /// Publishes a connection's socket for the interrupts while one call waits on it.
        struct CallPublication;
        /// Runs in_make, which makes a new connection for the context's call (none: unbounded):
        /// its opening waits no longer than the context's query time-out leaves (HYT00), and
        /// the socket being opened is published for the context's cancel (HY008).
        template <typename TMake>
        auto OpenBoundedBy(Context* io_context, TMake&& in_make);
        /// Under the interrupt lock: ends the wait of a connection opening for the context, or
        /// for a context with the cancel flag.
        void ShutDownOpeningOf(const std::atomic<bool>* in_cancelFlag, const TolvaQueryExecutionContext* in_context);

        Support::ILogger* m_logger;
        TolvaSettings& m_settings;
        Support::IWarningListener* m_warningListener;
        TolvaHiveCxnPool& m_pool;
        bool m_isFunctionNamesCached = false;
        std::shared_ptr<TolvaHS1CxnSlot> m_slot;
        /// Guards the published fetch and the contexts' interrupt marks: the fetch thread
        /// publishes, the application thread interrupts.
        Support::CriticalSection m_interruptLock;
        /// The descriptor of the connection a fetch waits on, and its context; -1 and none
        /// outside a fetch.
        int m_fetchSocket = -1;
        const Context* m_fetchContext = nullptr;
        /// The socket a new connection for a context's call opens, and the context; null
        /// and none outside the opening.
        apache::thrift::transport::TSocket* m_openingSocket = nullptr;
        const Context* m_openingContext = nullptr;
    };
}

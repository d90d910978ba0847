#pragma once
// The service client: the way a statement, the connection, the data engine and the result
// code reach the server.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HiveClient/TolvaCatalogMetadataCache.h"
#include "Support/KelvoStringUtils.h"

namespace apache::thrift::transport
{
    class TTransportException;
}

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
    class IColumns;
    class IStatement;
}

namespace Kelvo::Tolva
{
    class TolvaQueryExecutionContext;
    class TolvaRowSetBuffer;
    class TolvaTCLIServiceIf;
    struct TolvaResultColumnsHolder;

    /// The operations of a service client. The operations the driver core uses of every
    /// client (run a statement, commit, the server's name and version) must be given by each
    /// implementation; the others refuse with "TolvaClientCallNotAvailable" (naming the
    /// call) unless the implementation serves them, so that a client for a server kind that
    /// lacks a call says so clearly.
    class ITolvaHiveClient
    {
    public:
        virtual ~ITolvaHiveClient() = default;

        /// Appends a row (key, value) of the system-environment table to the buffer.
        virtual void AddSysEnvTableRowTorBuffer(const std::string& in_key,
                                                const std::string& in_value,
                                                TolvaRowSetBuffer& io_buffer);

        /// Cancels the context's statement from another thread.
        virtual void AsyncCancelQuery(TolvaQueryExecutionContext& io_context);

        /// The statement's backend connection.
        virtual TolvaTCLIServiceIf* Connect();

        /// A new execution context owned by the caller. The holder and the original text may
        /// be null; the context reads the original text where it stands, so the caller keeps
        /// it while the context lives.
        virtual std::unique_ptr<TolvaQueryExecutionContext> CreateQueryExecutionContext(
            const std::string& in_statementText,
            std::atomic<bool>& in_cancelFlag,
            bool in_isNoResultSet,
            DSI::IStatement* in_statement,
            TolvaResultColumnsHolder* in_holder,
            const std::string* in_originalQuery);

        /// Runs the context's statement.
        virtual void Execute(TolvaQueryExecutionContext& io_context);

        /// Fetches the next page into the buffer; false when none is left.
        virtual bool FetchNext(TolvaRowSetBuffer& io_buffer, TolvaQueryExecutionContext& io_context);

        /// True when the next FetchNext of the context sends nothing to the server: what it
        /// reads already arrived (with the execution), or nothing is left. Asked while no
        /// fetch of the context is under way. False in the base: every fetch may go out.
        virtual bool IsNextFetchLocal(const TolvaQueryExecutionContext& in_context);

        /// Called from another thread while FetchNext of the context waits on the server:
        /// breaks that wait (the fetch then fails as a lost connection). Nothing in the base:
        /// a client without a transport of its own has no wait to break.
        virtual void InterruptFetch(TolvaQueryExecutionContext& io_context);

        /// How long (milliseconds) the application's current call on the context's statement
        /// may still wait for a fetch's page: what its query time-out leaves, counted from the
        /// call's start. None without a time-out or outside a call, and in the base.
        virtual std::optional<std::uint64_t> FetchWaitLeftMs(TolvaQueryExecutionContext& io_context);

        /// Once a fetch of the context was given up (its wait ran out and the fetch was
        /// interrupted and has ended): asks the server to cancel the context's statement,
        /// without waiting for its answer. True when the request is on its way; false in the
        /// base, which sends none.
        virtual bool CancelFetchOnServer(TolvaQueryExecutionContext& io_context);

        /// Takes the page a buffer no longer needs (its result is done with), for the
        /// connection's next fetches to read into. Nothing in the base: the buffer keeps it.
        virtual void ShelvePageBytes(TolvaRowSetBuffer& io_buffer);

        /// Called from another thread after the context's cancel flag was set: ends the
        /// execution's wait for its reply (the execution then ends as cancelled). Nothing in
        /// the base.
        virtual void InterruptExecute(TolvaQueryExecutionContext& io_context);

        /// Called from another thread after the served statement's cancel flag was set: ends
        /// the wait of a request made on the statement's behalf outside its executions (a
        /// catalog call; it then ends as cancelled). Nothing in the base.
        virtual void InterruptCatalogCall();

        /// The statement this client works for (null: the connection's own client). The
        /// requests the client makes on its behalf outside its executions (the catalog calls)
        /// are bounded by the statement's query time-out, counted from the start of its call,
        /// and ended by its cancel. Not owned; outlives the client.
        void ServeStatement(DSI::IStatement* in_statement)
        {
            m_servedStatement = in_statement;
        }

        DSI::IStatement* GetServedStatement() const
        {
            return m_servedStatement;
        }

        /// The cached function names.
        virtual const std::vector<std::string>& GetFunctions();

        // Catalog calls. Names are UTF-8; a NULL wide argument means "not given".

        /// Appends the server's catalog names.
        virtual void GetCatalogs(std::vector<std::string>& out_catalogs);

        /// Appends the schema names of the catalog.
        virtual void GetSchemaNames(const std::string& in_catalog,
                                    const std::string& in_currentCatalog,
                                    std::vector<std::string>& out_schemas);

        /// The executed key operation, ready for fetching; owned by the caller.
        virtual std::unique_ptr<TolvaQueryExecutionContext> GetPrimaryKeys(const Support::kelvo_wstring& in_catalog,
                                                                           const Support::kelvo_wstring& in_schema,
                                                                           const Support::kelvo_wstring& in_table,
                                                                           DSI::IColumns* in_columns);
        virtual std::unique_ptr<TolvaQueryExecutionContext> GetForeignKeys(const Support::kelvo_wstring& in_pkCatalog,
                                                                           const Support::kelvo_wstring& in_pkSchema,
                                                                           const Support::kelvo_wstring& in_pkTable,
                                                                           const Support::kelvo_wstring& in_fkCatalog,
                                                                           const Support::kelvo_wstring& in_fkSchema,
                                                                           const Support::kelvo_wstring& in_fkTable,
                                                                           DSI::IColumns* in_columns);

        /// Appends the rows of the procedures (or procedure-columns) statement.
        virtual void GetProcedures(const Support::kelvo_wstring& in_catalog,
                                   const Support::kelvo_wstring& in_schemaPattern,
                                   const Support::kelvo_wstring& in_procedurePattern,
                                   const Support::kelvo_wstring& in_columnPattern,
                                   bool in_isProcedureColumns,
                                   TolvaProcedureMetadataRows& io_rows);

        /// Fills the cache with the matching tables; false when tables must be listed
        /// another way (nothing is sent then).
        virtual bool GetTables(const Support::kelvo_wstring& in_catalog,
                               const Support::kelvo_wstring& in_schemaPattern,
                               const Support::kelvo_wstring& in_tablePattern,
                               TolvaCatalogMetadataCache& io_cache);

        /// Appends the tables and views of one schema: ordinary, temporary, global temporary.
        virtual void GetTableNames(std::vector<TolvaTableMetadata>& out_tables,
                                   std::vector<TolvaTableMetadata>& out_tempTables,
                                   std::vector<TolvaTableMetadata>& out_globalTempTables,
                                   const std::string& in_catalog,
                                   const std::string& in_currentCatalog,
                                   const std::string& in_schema);

        /// Adds the columns of the matching tables; false when columns must be read another
        /// way (nothing is sent then). The remarks map may be null.
        virtual bool GetColumns(DSI::DSIResultSetColumns& out_columns,
                                const Support::kelvo_wstring& in_catalog,
                                const Support::kelvo_wstring& in_schemaPattern,
                                const Support::kelvo_wstring& in_tablePattern,
                                const Support::kelvo_wstring& in_columnPattern,
                                TolvaColumnRemarksMap* io_remarks);

        /// Adds the columns of one table. The remarks map may be null.
        virtual void GetTableSchema(DSI::DSIResultSetColumns& out_columns,
                                    const Support::kelvo_wstring& in_catalog,
                                    const std::string& in_currentCatalog,
                                    const Support::kelvo_wstring& in_schema,
                                    const Support::kelvo_wstring& in_table,
                                    TolvaColumnRemarksMap* io_remarks);

        /// The result columns of the context's statement.
        virtual DSI::DSIResultSetColumns* GetResultSetSchema(TolvaQueryExecutionContext& io_context);

        /// The name the server gives itself.
        virtual std::string GetServerName() = 0;

        /// The server's answer to "SET " and the key, as key=value.
        virtual std::string GetServerSideProperty(const std::string& in_key);

        /// The server's version text.
        virtual std::string GetServerVersion() = 0;

        /// True when the column-based row format is in use and cells carry null data.
        virtual bool IsNullCellInfosRequired();

        /// True when result rows arrive as text that must be split.
        virtual bool IsRowParsingRequired();

        /// Splits the "name=value" text of the current row (-1: none) of a system-environment
        /// buffer into its two columns.
        virtual void ParseCurrentRow(TolvaRowSetBuffer& io_buffer, std::int64_t in_currentRow);

        /// Prepares a system-environment buffer for reading.
        virtual void PrepareSysEnvResultBufferForDataRetrieval(TolvaRowSetBuffer& io_buffer,
                                                               TolvaQueryExecutionContext& io_context);

        /// Proves the server can be reached and the session opened (opening it when none
        /// is); throws when not. The connect flow runs it once per connect.
        virtual void TestConnection() = 0;

        /// Learns the result columns by running the statement under LIMIT 0; false when it
        /// could not.
        virtual bool GetResultSetSchemaWithLimitZeroQuery(TolvaQueryExecutionContext& io_context);

        /// Replaces a broken backend connection with a new one, or raises.
        virtual void Reconnect(const apache::thrift::transport::TTransportException& in_exception, bool in_flag);

        /// Runs one statement text on the session; the execution data is the caller's,
        /// passed through unchanged. Raises the server's failure.
        virtual void ExecuteStatement(const kelvo_string& in_statement, void* in_executionData) = 0;

        /// Commits the session's open transaction.
        virtual void SendCommit() = 0;

        /// Rolls the session's open transaction back.
        virtual void SendRollback();

        /// Switches the session's autocommit on or off.
        virtual void SetAutocommit(bool in_isOn);

        /// Raises, on the application's thread, the failure that a fetch stored in the
        /// buffer; returns when the buffer holds none.
        virtual void ThrowOnFetchFailure(TolvaRowSetBuffer& io_buffer);

        /// The same; a failure stops the context's fetch heartbeat before it is raised.
        virtual void ThrowOnFetchFailure(TolvaRowSetBuffer& io_buffer, TolvaQueryExecutionContext& io_context);

    protected:
        /// Raises "TolvaClientCallNotAvailable" naming the call.
        [[noreturn]] static void RefuseCall(const char* in_callName);

        /// Refuses a key call (GetPrimaryKeys, GetForeignKeys) of a client that serves no
        /// keys: RefuseCall unless the client says why it has none.
        [[noreturn]] virtual void RefuseKeyCall(const char* in_callName);

        /// Filled by GetFunctions.
        std::vector<std::string> m_functionNames;

    private:
        DSI::IStatement* m_servedStatement = nullptr;
    };
}

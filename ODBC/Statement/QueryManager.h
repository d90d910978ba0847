#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IColumns;
    class IDataEngine;
    class IResult;
}

namespace Kelvo::ODBC
{
    class AppDescriptor;
    class Statement;

    /// How a prepared query manager is made: for SQLPrepare (the IPD left alone or filled
    /// from the prepared parameters) or for SQLExecDirect.
    enum QueryKind : std::int32_t
    {
        QUERY_KIND_PREPARE = 0,
        QUERY_KIND_PREPARE_AUTO_IPD = 1,
        QUERY_KIND_EXECUTE_DIRECT = 2
    };

    /// The execution side of a prepared statement: one execution over the application's
    /// parameter sets, the data-at-execution parameters it waits for, and its cancel.
    class QueryExecutor
    {
    public:
        virtual ~QueryExecutor() = default;

        /// Drops the previous execution's state before a new execution.
        virtual void ResetExecution() = 0;

        /// SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA, SQL_NEED_DATA or SQL_ERROR.
        virtual SQLRETURN Execute() = 0;

        /// The next data-at-execution parameter: false when none is left; else its token
        /// (the value pointer the application bound).
        virtual bool GetNextNeedDataPtr(SQLPOINTER& out_token) = 0;

        /// One piece of the current data-at-execution parameter.
        virtual void PutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator) = 0;

        /// Runs the statement with the data sent: SQL_SUCCESS, SQL_SUCCESS_WITH_INFO or
        /// SQL_NO_DATA with results, SQL_ERROR without.
        virtual SQLRETURN CompleteExecution() = 0;

        /// in_running true: a running execution is asked to stop and stays; false: the
        /// execution is abandoned and dropped.
        virtual void CancelExecute(bool in_running) = 0;

        /// Before SQLDescribeParam: the IPD records the application did not bind describe the
        /// prepared statement's parameters (once, when the prepare did not fill them).
        virtual void DescribeParameters()
        {
        }

        /// The statement sets the executor aside until it runs again: what the last execution
        /// left (its results, what they hold of the server) may go now.
        virtual void ReleaseResults()
        {
        }

    protected:
        QueryExecutor() = default;
    };

    /// The prepared or executed text of a statement (or a catalog function's result), its
    /// current result and the cursor over it. The statement owns at most one; the states
    /// make it (prepare, direct execution, catalog functions) through the query manager
    /// factory and hand it over through Statement::SetQueryManager.
    class QueryManager
    {
    public:
        virtual ~QueryManager() = default;

        /// Null for a catalog function's manager.
        virtual QueryExecutor* GetQueryExecutor() = 0;

        /// The application is done with the results (the cursor was closed).
        virtual void OnClose()
        {
        }

        /// The current result, or null.
        virtual DSI::IResult* GetCurrentResult() = 0;

        /// Closes an open cursor and moves to the next result; true when there is one.
        virtual bool MoveToNextResult()
        {
            return false;
        }

        virtual std::uint16_t GetNumParams()
        {
            return 0;
        }

        /// The columns the prepared statement will return, or null when it returns none.
        virtual DSI::IColumns* GetPrepareMetadata() = 0;

        /// in_running false: the current execution is abandoned; true: a running execution
        /// is asked to stop and stays.
        virtual void CancelExecute(bool in_running) = 0;

        /// Makes the cursor over the current result.
        virtual void InitializeCursor() = 0;

        /// Closes the current result's cursor and leaves the IRD without columns.
        virtual void CloseCursor() = 0;

        /// One row set: SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA or SQL_ERROR.
        /// The row-status array and the rows-fetched location may be null.
        virtual SQLRETURN FetchScroll(
            SQLSMALLINT in_orientation,
            SQLLEN in_offset,
            SQLULEN in_rowsetSize,
            SQLUSMALLINT* out_rowStatus,
            SQLULEN* out_rowsFetched) = 0;

        /// The 1-based row the cursor stands on.
        virtual std::uint64_t GetCursorRow() = 0;

        /// True when a cursor exists and stands on a fetched row set.
        virtual bool HasCursorOnRow() = 0;

        /// One column of the cursor's current row into the application's buffer (the
        /// cursor's GetData); may post warnings on the statement.
        virtual SQLRETURN GetData(
            AppDescriptor& in_ard,
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator) = 0;

    protected:
        QueryManager() = default;
    };

    /// Makes the statements' query managers: a prepared one over the data engine's
    /// executor of a text, or a catalog one over a finished result. One factory serves the
    /// process: the execution layer's, unless a test installs another.
    class IQueryManagerFactory
    {
    public:
        virtual ~IQueryManagerFactory() = default;

        /// The data engine prepares the text; for QUERY_KIND_EXECUTE_DIRECT it is first
        /// told so (IDataEngine::SetDirectExecute).
        virtual std::unique_ptr<QueryManager> MakePreparedQueryManager(
            QueryKind in_kind,
            DSI::IDataEngine& in_dataEngine,
            const Support::kelvo_wstring& in_text,
            Statement& in_statement) = 0;

        virtual std::unique_ptr<QueryManager> MakeCatalogQueryManager(
            std::unique_ptr<DSI::IResult> in_result,
            Statement& in_statement) = 0;

        /// The installed factory, or the default one.
        static IQueryManagerFactory& GetInstance();

        /// Makes the factory (not owned, never destroyed) the default: the query managers'
        /// own factory registers itself when the library loads, so the statement layer does
        /// not name the layer above it.
        static void SetDefault(IQueryManagerFactory& in_factory);

        /// Installs a factory (not owned; null restores the default). Not to be called
        /// while statements execute.
        static void SetInstance(IQueryManagerFactory* in_factory);
    };
}

#pragma once

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <mutex>
#include <optional>

#include "ODBC/Statement/QueryManager.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IDataEngine;
    class IQueryExecutor;
    class IResult;
    class IResults;
}

namespace Kelvo::ODBC
{
    class Execution;
    class Statement;

    /// The statement's hold on the data source's executor of one prepared or directly
    /// executed text: prepares it, describes the parameters and columns, runs executions over
    /// the application's parameter sets and keeps the results of the last one.
    class PreparedQueryExecutor : public QueryExecutor
    {
    public:
        /// Prepares the text (telling the engine first for a direct execution);
        /// ODBCInternalException "InvalidExecResults" when the engine gives no executor.
        PreparedQueryExecutor(QueryKind in_kind, DSI::IDataEngine& in_dataEngine, const Support::kelvo_wstring& in_text, Statement& in_statement);

        /// Results, execution, then the data source's executor.
        ~PreparedQueryExecutor() override;

        void ResetExecution() override;

        /// The results and the execution go, and what the executor keeps of them.
        void ReleaseResults() override;
        SQLRETURN Execute() override;
        /// The token (bound data pointer) of the next data-at-execution parameter; the
        /// application set it belongs to is published as the processed count.
        bool GetNextNeedDataPtr(SQLPOINTER& out_token) override;
        void PutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator) override;
        SQLRETURN CompleteExecution() override;
        void CancelExecute(bool in_running) override;

        /// Without automatic population, a prepared statement's unbound records are filled on
        /// the first description asked for; bound records stay as the application bound them.
        void DescribeParameters() override;

        /// The current execution, made on first use for the executor's pushed-value mode.
        Execution& GetExecution();

        DSI::IQueryExecutor& GetDSIExecutor()
        {
            return *m_executor;
        }

        /// The current result of the last execution (results must exist).
        DSI::IResult* GetCurrentResult();

        /// The next result of the last execution (results must exist).
        bool MoveToNextResult();

        bool HasResults() const
        {
            return nullptr != m_results;
        }

        /// The first result of the last completed execution is a result set; before one,
        /// whether the prepared statement describes columns.
        bool HasResultSet();

    private:
        std::shared_ptr<Execution> GetSharedExecution();
        /// The current execution, which must exist.
        std::shared_ptr<Execution> RequireExecution();
        void SetExecution(std::shared_ptr<Execution> in_execution);
        /// The results and the execution go; a cancel the execution leaves pending is
        /// cleared before the next one.
        void DropExecution();

        void TakeResults(SQLRETURN in_code, std::unique_ptr<DSI::IResults> in_results);

        Statement& m_statement;
        std::unique_ptr<DSI::IQueryExecutor> m_executor;
        /// Shared with SQLCancel from another thread, which reads it without the statement's
        /// lock while the running call may replace it: reads and writes go through the mutex.
        std::shared_ptr<Execution> m_execution;
        std::mutex m_executionMutex;
        /// An execution dropped after a cancel leaves the executor to be cleared before the
        /// next one.
        bool m_needsClearCancel = false;
        std::unique_ptr<DSI::IResults> m_results;
        bool m_isAutoIPD;
        /// The IPD's unbound records hold what the executor describes (after the prepare with
        /// automatic population, or the first DescribeParameters of a prepared text).
        bool m_areParametersDescribed;
        std::optional<bool> m_isFirstResultASet;
    };
}

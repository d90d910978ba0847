#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/DSIRowCountResult.h"
#include "DSI/DynamicFunction.h"
#include "DSI/IResults.h"

namespace Kelvo::Support
{
    class IWarningListener;
}

namespace Kelvo::DSI
{
    class DSIResultsReader;
    class IQueryExecutor;
}

namespace Kelvo::ODBC
{
    class ParameterSets;
    class Statement;
    struct ExecutionContext;

    /// A row count of 0 that reports the kind of statement it stands for.
    class ZeroRowCountResult : public DSI::DSIRowCountResult
    {
    public:
        ZeroRowCountResult();

        const DSI::DynamicFunction& GetDynamicFunction() override
        {
            return m_function;
        }

        void SetDynamicFunction(const DSI::DynamicFunction& in_function)
        {
            m_function = in_function;
        }

    private:
        DSI::DynamicFunction m_function;
    };

    /// The data source's results as the statement walks them: each Next takes the next
    /// result, writing output parameters and parameter-set outcomes on the way; at the end
    /// the processed-set count is kept for the owner.
    class IQueryExecutorResultsToIResults : public DSI::IResults
    {
    public:
        IQueryExecutorResultsToIResults(
            std::unique_ptr<DSI::DSIResultsReader> in_reader,
            Support::IWarningListener* in_listener,
            ExecutionContext& in_context,
            Statement& in_statement,
            DSI::IResult* in_current,
            std::uint32_t* io_processedCount);
        ~IQueryExecutorResultsToIResults() override;

        DSI::IResult* GetCurrentResult() override
        {
            return m_current;
        }

        bool GetCurrentParamSet(std::uint32_t& out_paramSet) override;

        /// The reader's count, or 1 when it does not know.
        std::uint64_t GetResultCount() override;

        bool Next() override;

        /// Not supported: InvalidOperationException.
        void Reset() override;

    private:
        std::unique_ptr<DSI::DSIResultsReader> m_reader;
        Support::IWarningListener* m_listener;
        ExecutionContext& m_context;
        Statement& m_statement;
        DSI::IResult* m_current;
        std::uint32_t* m_processedCount;
    };

    /// The statement's result list of one execution: the row counts of 0 that lead the
    /// results are visited first (each as a row count of 0 with its statement kind), then
    /// the data source's further results.
    class ExecutionResults : public DSI::IResults
    {
    public:
        /// What is kept of a row count of 0 that leads the results: the kind of statement.
        struct RowCountResult
        {
            /// The result must be a row count of exactly 0 (assertions).
            explicit RowCountResult(DSI::IResult& in_rowCountResult);

            DSI::DynamicFunction m_function;
        };

        ExecutionResults(Statement& in_statement, std::uint32_t in_totalParamSets);
        ~ExecutionResults() override;

        /// Takes the data source's results: the execution's return code.
        SQLRETURN Initialize(ExecutionContext& in_context, DSI::IQueryExecutor& in_executor);

        DSI::IResult* GetCurrentResult() override;
        bool GetCurrentParamSet(std::uint32_t& out_paramSet) override;
        std::uint64_t GetResultCount() override;
        bool Next() override;

        /// Not supported: InvalidOperationException.
        void Reset() override;

    private:
        enum State
        {
            STATE_UNSET = 0,
            STATE_NO_REAL_RESULT = 1,
            STATE_REAL_RESULT_FOLLOWS = 2
        };

        /// The first result that is not a row count of 0 (null when none), caching the
        /// row counts of 0 before it.
        DSI::IResult* CacheRowcountResults(DSI::DSIResultsReader& in_reader, ExecutionContext& in_context, Support::IWarningListener* in_listener);

        Statement& m_statement;
        ZeroRowCountResult m_rowCountResult;
        std::vector<RowCountResult> m_cache;
        std::unique_ptr<IQueryExecutorResultsToIResults> m_wrapper;
        std::uint32_t m_totalParamSets;
        std::uint32_t m_processedCount = 1;
        State m_state = STATE_UNSET;
        bool m_isStatusCheckDeferred = false;
    };

    /// A single set whose status the data source left unused counts as successful; the
    /// processed count is published.
    void CheckAndSetSingleParamSetStatus(ExecutionContext& in_context, Statement& in_statement);

    /// Whether failed parameter sets make the execution fail (posting HY000
    /// "NoParamSetSuccessInCurrExec" when nothing else was posted).
    bool CheckExecutionFailed(ExecutionContext& in_context, Statement& in_statement, std::uint32_t in_totalParamSets);

    /// Builds the statement's result list of a finished execution; SQL_ERROR leaves
    /// out_results empty.
    SQLRETURN MakeExecutionResults(
        ExecutionContext& in_context,
        const ParameterSets& in_paramSets,
        DSI::IQueryExecutor& in_executor,
        Statement& in_statement,
        std::unique_ptr<DSI::IResults>& out_results);
}

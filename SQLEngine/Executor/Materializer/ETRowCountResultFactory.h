#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/Materializer/ETETreeReusingResultFactory.h"

namespace Kelvo::DSI
{
    struct DynamicFunction;
}

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class ETRowCountResult;
    class ETRowCountStatement;

    /// The factory of statements that report a row count per parameter set (INSERT, UPDATE,
    /// UPSERT, DELETE, MERGE and the definition statements): one execution tree runs every
    /// set of an Execute, and each set's count is kept, or all counts summed when the
    /// connection reports one count for a whole parameter array.
    class ETRowCountResultFactory : public ETETreeReusingResultFactory<ETRowCountResultFactory>
    {
    public:
        /// The statement (not owned) outlives the factory; its diagnostics record names the
        /// results.
        ETRowCountResultFactory(
            AEStatement* in_statement,
            const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
            bool in_rowCountCumulative,
            bool in_resultSetCumulative);

        ~ETRowCountResultFactory() override;

        /// No columns: a row count has none.
        DSI::IColumns* GetPrepareMetadata() override
        {
            return nullptr;
        }

        /// Ends the execution when it began, drops the counts of the sets the status set
        /// reports as failed and hands out one row count per remaining set (or the one sum).
        /// A null execution is an assertion failure "!in_execution.IsNull()".
        std::vector<DSI::DSIResults::Record> GetResults(
            std::unique_ptr<ETResultFactory::Execution> in_execution,
            DSI::IParameterSetStatusSet* in_paramSetStatusSet) override;

        /// Drops the counts of the sets the status set reports as failed, finalizes the counts
        /// and hands them out one record each, by set (or the one sum, as set 0).
        static std::vector<DSI::DSIResults::Record> FinishCounts(
            std::unique_ptr<ETRowCountResult> in_counts,
            DSI::IParameterSetStatusSet* in_paramSetStatusSet,
            std::uint32_t in_paramSetCount,
            bool in_isCumulative,
            const DSI::DynamicFunction* in_executedSqlInfo);

    protected:
        std::unique_ptr<Execution> CreateExecution(std::uint32_t in_paramSetCount) override;

        void DoEndExecution(Execution& io_execution) override;

    private:
        class RowCountExecution;

        ETRowCountStatement& GetStatement() const;
    };
}

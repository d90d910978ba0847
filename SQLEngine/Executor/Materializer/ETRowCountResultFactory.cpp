/*
 * Runs a row-counting statement once per parameter set on one shared execution tree and turns the
 * counts into result records. RowCountExecution begins the statement for the whole array, then
 * each set executes it and adds its count to a single ETRowCountResult. GetResults ends the
 * statement, takes the collected counts out of the execution and passes them to FinishCounts,
 * which removes failed sets, finalizes the rest and splits them into one record per set or returns
 * one sum. The execution keeps a reference to its factory, so the factory must outlive it.
 */
#include "SQLEngine/Executor/Materializer/ETRowCountResultFactory.h"

#include <algorithm>

#include "DSI/IParameterSetStatusSet.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/Executor/ETRowCountResult.h"
#include "SQLEngine/Executor/ETree/Statement/ETRowCountStatement.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    class ETRowCountResultFactory::RowCountExecution : public ETETreeReusingResultFactoryBase::Execution
    {
    public:
        RowCountExecution(ETRowCountResultFactory& io_factory, std::uint32_t in_paramSetCount) :
            Execution(io_factory, in_paramSetCount),
            m_factory(io_factory),
            m_results(std::make_unique<ETRowCountResult>(
                in_paramSetCount, io_factory.m_rowCountCumulative, io_factory.m_aeStatement->GetExecutedSQLInfo()))
        {
        }

        // Hands the counts over and leaves the member null, so a set executed afterwards would
        // fail the assertion in DoExecuteCurrentParameterSet, and a second take would fail the one
        // in FinishCounts.
        std::unique_ptr<ETRowCountResult> TakeResults()
        {
            return std::move(m_results);
        }

    protected:
        void DoBeginExecution() override
        {
            m_factory.GetStatement().BeginExecution(GetNumParameterSets());
        }

        void DoExecuteCurrentParameterSet(std::uint32_t in_paramSetIndex) override
        {
            ETRowCountStatement& statement = m_factory.GetStatement();
            statement.ExecuteCurrentParamSet();
            KELVO_ASSERT_MSG(nullptr != m_results, "!m_results.IsNull()");
            std::uint64_t count = 0;
            const bool isKnown = statement.GetRowCount(count);
            // An unknown count is recorded too, and its flag travels on to the set's record in
            // FinishCounts.
            m_results->AddRowCount(in_paramSetIndex, count, isKnown);
        }

    private:
        ETRowCountResultFactory& m_factory;
        std::unique_ptr<ETRowCountResult> m_results;
    };

    ETRowCountResultFactory::ETRowCountResultFactory(
        AEStatement* in_statement,
        const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
        bool in_rowCountCumulative,
        bool in_resultSetCumulative) :
        ETETreeReusingResultFactory(in_statement, in_executorContext, in_rowCountCumulative, in_resultSetCumulative)
    {
    }

    ETRowCountResultFactory::~ETRowCountResultFactory() = default;

    ETRowCountStatement& ETRowCountResultFactory::GetStatement() const
    {
        // Valid after materialization only: the tree must exist and be a statement that counts
        // rows, which both assertions check before the reference is formed.
        KELVO_ASSERT_MSG(!m_materializedStmt.IsNull(), "!m_materializedStmt.IsNull()");
        ETRowCountStatement* statement = m_materializedStmt->GetAsRowCountStatement();
        KELVO_ASSERT_MSG(nullptr != statement, "GetAsRowCountStatement()");
        return *statement;
    }

    std::unique_ptr<ETETreeReusingResultFactoryBase::Execution> ETRowCountResultFactory::CreateExecution(std::uint32_t in_paramSetCount)
    {
        return std::make_unique<RowCountExecution>(*this, in_paramSetCount);
    }

    void ETRowCountResultFactory::DoEndExecution(Execution& /*io_execution*/)
    {
        GetStatement().EndExecution();
    }

    std::vector<DSI::DSIResults::Record> ETRowCountResultFactory::GetResults(
        std::unique_ptr<ETResultFactory::Execution> in_execution,
        DSI::IParameterSetStatusSet* in_paramSetStatusSet)
    {
        KELVO_ASSERT_MSG(nullptr != in_execution, "!in_execution.IsNull()");
        auto* execution = dynamic_cast<RowCountExecution*>(in_execution.get());
        KELVO_ASSERT_MSG(nullptr != execution, "execution");
        if (execution->HasBegun())
        {
            // Cleared first: a failing end is not tried again when the execution goes.
            execution->ClearBegun();
            DoEndExecution(*execution);
        }
        return FinishCounts(execution->TakeResults(), in_paramSetStatusSet, execution->GetNumParameterSets(), m_rowCountCumulative,
                            m_aeStatement->GetExecutedSQLInfo());
    }

    std::vector<DSI::DSIResults::Record> ETRowCountResultFactory::FinishCounts(
        std::unique_ptr<ETRowCountResult> in_counts,
        DSI::IParameterSetStatusSet* in_paramSetStatusSet,
        std::uint32_t in_paramSetCount,
        bool in_isCumulative,
        const DSI::DynamicFunction* in_executedSqlInfo)
    {
        std::unique_ptr<ETRowCountResult> counts = std::move(in_counts);
        KELVO_ASSERT_MSG(nullptr != counts, "!m_results.IsNull()");
        if (nullptr != in_paramSetStatusSet)
        {
            const std::uint32_t last = std::min(in_paramSetStatusSet->GetStatusSetCount(), in_paramSetCount);
            // Status sets are numbered from 1 and counts from 0, so a failure in set 3 erases
            // count 2. The smaller of both totals bounds the walk, and stopping at 1 keeps the
            // unsigned counter from wrapping; with zero sets the body is not entered.
            for (std::uint32_t set = last; set >= 1; --set)
            {
                if (DSI::PARAM_SET_ERROR == in_paramSetStatusSet->GetStatus(set))
                {
                    counts->EraseRowCount(set - 1);
                }
            }
        }
        counts->Finalize();

        // The executor lists one result per record: the counts are handed out one by one,
        // each as a finished result of its own set (the sum as the one result of none).
        std::vector<DSI::DSIResults::Record> records;
        if (in_isCumulative)
        {
            records.emplace_back(std::move(counts), 0);
            return records;
        }
        records.reserve(static_cast<std::size_t>(counts->GetResultCount()));
        counts->Reset();
        std::uint32_t set = 0;
        // When no count is left, the loop is skipped and the list stays empty. Otherwise each
        // split result holds one count at its own index 0, while the record around it carries the
        // set number read from the collected counts.
        while ((nullptr != counts->GetCurrentResult()) && counts->GetCurrentParamSet(set))
        {
            auto single = std::make_unique<ETRowCountResult>(1, false, in_executedSqlInfo);
            std::uint64_t count = 0;
            const bool isKnown = counts->GetRowCount(count);
            single->AddRowCount(0, count, isKnown);
            single->Finalize();
            records.emplace_back(std::move(single), set);
            if (!counts->Next())
            {
                break;
            }
        }
        return records;
    }
}

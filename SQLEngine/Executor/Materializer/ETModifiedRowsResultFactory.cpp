/*
 * Runs a data-changing statement that returns its changed rows and hands those rows out as
 * results. BeginExecution, ExecuteCurrentParamSet and EndExecution all go to the one materialized
 * statement that GetStatement fetches from the factory. Without cumulation each set's result is
 * stored in its own slot while the sets run; with it, the sets yield nothing and EndExecution
 * delivers a single result into slot 0. GetResults ends a begun execution first, then moves the
 * slots into records.
 */
#include "SQLEngine/Executor/Materializer/ETModifiedRowsResultFactory.h"

#include "DSI/IParameterSetStatusSet.h"
#include "DSI/TemporaryTable/DSIColumnsView.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/Executor/ETree/Statement/ETRowCountStatement.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    class ETModifiedRowsResultFactory::ModifiedRowsExecution : public ETETreeReusingResultFactoryBase::Execution
    {
    public:
        // The vector gets its final size here, since later code fills slots by index and never
        // appends. Three sets give three slots, or one slot when the result is cumulative.
        ModifiedRowsExecution(ETModifiedRowsResultFactory& io_factory, std::uint32_t in_paramSetCount) :
            Execution(io_factory, in_paramSetCount),
            m_resultVector(io_factory.m_resultSetCumulative ? 1 : in_paramSetCount),
            m_factory(io_factory)
        {
        }

        /// The result of each set (one entry for all when cumulative), empty until made.
        std::vector<std::unique_ptr<DSI::IResult>> m_resultVector;

    protected:
        void DoBeginExecution() override
        {
            m_factory.GetStatement().BeginExecution(GetNumParameterSets());
        }

        // The index counts from zero here and addresses the slot directly, whereas GetResults
        // numbers the sets from one.
        void DoExecuteCurrentParameterSet(std::uint32_t in_paramSetIndex) override
        {
            std::unique_ptr<DSI::IResult> result = m_factory.GetStatement().ExecuteCurrentParamSet();
            if (m_factory.m_resultSetCumulative)
            {
                // In cumulative mode a set must not return rows of its own; they arrive with
                // EndExecution, and slot 0 stays empty until then.
                KELVO_ASSERT_MSG(nullptr == result, "result.IsNull()");
                return;
            }
            KELVO_ASSERT_MSG(nullptr != result, "!result.IsNull()");
            KELVO_ASSERT_MSG(m_resultVector.size() > in_paramSetIndex, "m_resultVector.size() > in_parameterSet");
            // A filled slot would mean that the same set ran twice, and its first result would be
            // overwritten.
            KELVO_ASSERT_MSG(nullptr == m_resultVector[in_paramSetIndex], "!m_resultVector[in_parameterSet]");
            m_resultVector[in_paramSetIndex] = std::move(result);
        }

    private:
        ETModifiedRowsResultFactory& m_factory;
    };

    ETModifiedRowsResultFactory::ETModifiedRowsResultFactory(
        AEModifiedRows* in_statement,
        const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
        bool in_rowCountCumulative,
        bool in_resultSetCumulative) :
        ETETreeReusingResultFactory(in_statement, in_executorContext, in_rowCountCumulative, in_resultSetCumulative),
        m_modifiedRows(in_statement)
    {
    }

    ETModifiedRowsResultFactory::~ETModifiedRowsResultFactory() = default;

    DSI::IColumns* ETModifiedRowsResultFactory::GetPrepareMetadata()
    {
        // Built on the first call and kept, so later calls return the same object. The factory
        // owns it, and the pointer is good only as long as the factory lives.
        if (!m_prepareColumns)
        {
            Support::SharedPtr<DSIExtResultSet> table = m_modifiedRows->GetTargetTable();
            KELVO_ASSERT_MSG(!table.IsNull(), "GetTargetTable()");
            m_prepareColumns = std::make_unique<DSI::DSIColumnsView>(
                AEModifiedRows::ColumnsToIndices(*m_modifiedRows->GetLeftOperand()), nullptr, table->GetSelectColumns());
        }
        return m_prepareColumns.get();
    }

    // Callable only once the execution tree has been materialized; before that the assertion
    // fires. The returned reference belongs to the tree held in m_materializedStmt.
    ETModifiedRowsStatement& ETModifiedRowsResultFactory::GetStatement() const
    {
        KELVO_ASSERT_MSG(!m_materializedStmt.IsNull(), "!GetParentFactory().m_materializedStmt.IsNull()");
        ETModifiedRowsStatement* statement = m_materializedStmt->GetAsModifiedRowsStatement();
        KELVO_ASSERT_MSG(nullptr != statement, "GetAsModifiedRowsStatement()");
        return *statement;
    }

    std::unique_ptr<ETETreeReusingResultFactoryBase::Execution> ETModifiedRowsResultFactory::CreateExecution(std::uint32_t in_paramSetCount)
    {
        return std::make_unique<ModifiedRowsExecution>(*this, in_paramSetCount);
    }

    void ETModifiedRowsResultFactory::DoEndExecution(Execution& io_execution)
    {
        // The unchecked cast relies on CreateExecution making nothing but ModifiedRowsExecution
        // objects.
        auto& execution = static_cast<ModifiedRowsExecution&>(io_execution);
        std::unique_ptr<DSI::IResult> result = GetStatement().EndExecution();
        if (m_resultSetCumulative)
        {
            KELVO_ASSERT_MSG(nullptr == execution.m_resultVector[0], "!execution.m_resultVector[0]");
            execution.m_resultVector[0] = std::move(result);
            return;
        }
        KELVO_ASSERT_MSG(nullptr == result, "result.IsNull()");
    }

    std::vector<DSI::DSIResults::Record> ETModifiedRowsResultFactory::GetResults(
        std::unique_ptr<ETResultFactory::Execution> in_execution,
        DSI::IParameterSetStatusSet* in_paramSetStatusSet)
    {
        KELVO_ASSERT_MSG(nullptr != in_execution, "!in_execution.IsNull()");
        auto* execution = dynamic_cast<ModifiedRowsExecution*>(in_execution.get());
        KELVO_ASSERT_MSG(nullptr != execution, "execution");
        // An execution that never began has nothing to end, so EndExecution is skipped and its
        // slots are still empty.
        if (execution->HasBegun())
        {
            // Cleared first: a failing end is not tried again when the execution goes.
            execution->ClearBegun();
            DoEndExecution(*execution);
        }
        std::vector<std::unique_ptr<DSI::IResult>>& resultVec = execution->m_resultVector;
        std::vector<DSI::DSIResults::Record> records;
        if (m_resultSetCumulative)
        {
            KELVO_ASSERT_MSG(1 == resultVec.size(), "resultVec.size() == 1");
            // The slot is empty when the execution never began, and the caller then gets no record
            // at all.
            if (resultVec[0])
            {
                records.emplace_back(std::move(resultVec[0]), 0);
            }
            return records;
        }
        // The status set is needed only from here on; the cumulative path has returned already and
        // accepts null.
        KELVO_ASSERT_MSG(nullptr != in_paramSetStatusSet, "in_parameterSetStatusSet");
        KELVO_ASSERT_MSG(
            resultVec.size() == in_paramSetStatusSet->GetStatusSetCount(), "resultVec.size() == in_parameterSetStatusSet.GetStatusSetCount()");
        // Sets and their statuses count from 1, slots from 0. With three sets of which the second
        // failed, slots 0 and 2 become the records of sets 1 and 3. The slot is checked only
        // inside the branch because a failed set may have left it empty.
        for (std::uint32_t set = 1; set <= execution->GetNumParameterSets(); ++set)
        {
            const DSI::ParameterSetStatus status = in_paramSetStatusSet->GetStatus(set);
            if ((DSI::PARAM_SET_SUCCESS == status) || (DSI::PARAM_SET_SUCCESS_WITH_INFO == status))
            {
                KELVO_ASSERT_MSG(nullptr != resultVec[set - 1], "resultVec[i - 1]");
                records.emplace_back(std::move(resultVec[set - 1]), set);
            }
        }
        return records;
    }
}

/*
 * Executes a procedure call once per parameter set and returns either row counts or one result per
 * set. Whether only counts are wanted is read from the procedure's current result when an
 * execution is created, and holds for that whole execution. Execute creates a CallExecution, which
 * materializes and opens a separate tree for each set and gathers the outcome in m_counts or
 * m_records. GetResults then moves that outcome out of the execution.
 */
#include "SQLEngine/Executor/Materializer/ETProcedureResultFactory.h"

#include "DSI/DSIResultSetColumns.h"
#include "DSI/DynamicFunction.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEKelvoOptimizer.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DSIExtMaterializerSource.h"
#include "SQLEngine/Executor/ETProcedureResult.h"
#include "SQLEngine/Executor/ETRowCountResult.h"
#include "SQLEngine/Executor/ETree/ETTreeLog.h"
#include "SQLEngine/Executor/ETree/Relational/ETProcedure.h"
#include "SQLEngine/Executor/ETree/Statement/ETProcedureCall.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETRowCountResultFactory.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    // State of one Execute: a single materializer serves all its sets, and just one of m_counts
    // and m_records collects what they produce.
    class ETProcedureResultFactory::CallExecution : public ETResultFactory::Execution
    {
    public:
        CallExecution(ETProcedureResultFactory& io_factory, std::uint32_t in_numParameterSets) :
            Execution(io_factory, in_numParameterSets),
            m_factory(io_factory),
            m_materializer(io_factory.GetExecutorContext()->GetExecutor()->CreateMaterializer()),
            m_rowCountOnly(io_factory.IsRowCountOnly())
        {
            // Only the collector for the chosen mode is prepared; m_counts stays null when the
            // call returns results.
            if (m_rowCountOnly)
            {
                m_counts = std::make_unique<ETRowCountResult>(
                    in_numParameterSets, io_factory.m_rowCountCumulative, &DSI::DynamicFunction::Get(DSI::DF_CALL));
            }
            else
            {
                m_records.reserve(in_numParameterSets);
            }
        }

        void ExecuteCurrentParameterSet(
            std::uint32_t in_paramSet,
            const std::vector<DSI::IParameterSource*>& in_inputParameters,
            const std::vector<DSI::IParameterSource*>& in_outputParameters,
            const DSIExtParameterChunks* in_pushedData) override
        {
            ETProcedureResultFactory& factory = m_factory;
            // A call may write: each set runs its own copy, never the prepared tree.
            std::unique_ptr<AEProcedureCall> tree;
            // MaterializeSet fills tree with this set's copy and returns the executable call built
            // from it. The call is declared after the tree, so when both are still local at the
            // end of the set, the call is destroyed first.
            Support::SharedPtr<ETProcedureCall> shared = factory.MaterializeSet(
                in_paramSet, GetNumParameterSets(), in_inputParameters, in_outputParameters, in_pushedData,
                *m_materializer, tree, &ETStatement::GetAsProcedureCall);

            // Opening comes before the row count is read and before the result is built, and an
            // exception here leaves the set without a count or a record.
            shared->GetProcedure()->Open(ETRelationalExpr::Context());
            factory.LogETree(shared.Get());
            if (m_rowCountOnly)
            {
                std::uint64_t count = 0;
                // The count starts at 0 and is passed on together with the flag telling whether
                // the procedure knows it, so an unknown count is not mistaken for zero rows. Set
                // numbers start at 1 and count entries at 0: set 1 goes to entry 0.
                const bool isKnown = shared->GetProcedure()->GetRowCount(count);
                m_counts->AddRowCount(in_paramSet - 1, count, isKnown);
            }
            else
            {
                // The result receives both the tree and the call, as they must outlast this method
                // for its rows to be read later. Each record carries its set number because
                // positions may differ: if set 2 of 3 throws and set 3 still runs, the second
                // record belongs to set 3.
                m_records.emplace_back(std::make_unique<ETProcedureResult>(std::move(tree), shared), in_paramSet);
            }
            // Reached only when the set went through; a set that throws leaves the flag as it was.
            factory.m_executedBefore = true;
        }

        // Moves the collected outcome away, so it can be called once per execution. The status set
        // is used only for row counts.
        std::vector<DSI::DSIResults::Record> TakeResults(DSI::IParameterSetStatusSet* in_paramSetStatusSet)
        {
            if (m_rowCountOnly)
            {
                return ETRowCountResultFactory::FinishCounts(std::move(m_counts), in_paramSetStatusSet, GetNumParameterSets(),
                                                             m_factory.m_rowCountCumulative, &DSI::DynamicFunction::Get(DSI::DF_CALL));
            }
            return std::move(m_records);
        }

    private:
        ETProcedureResultFactory& m_factory;
        std::unique_ptr<ETKelvoMaterializer> m_materializer;
        // Fixed at construction, so all sets of an execution report in the same form even if the
        // procedure's current result changes meanwhile.
        const bool m_rowCountOnly;
        std::unique_ptr<ETRowCountResult> m_counts;
        std::vector<DSI::DSIResults::Record> m_records;
    };

    ETProcedureResultFactory::ETProcedureResultFactory(
        AEProcedureCall* in_call,
        const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
        bool in_rowCountCumulative,
        bool in_resultSetCumulative) :
        ETCopyingResultFactory(in_call, in_executorContext, in_rowCountCumulative, in_resultSetCumulative)
    {
    }

    ETProcedureResultFactory::~ETProcedureResultFactory() = default;

    bool ETProcedureResultFactory::IsRowCountOnly() const
    {
        // A procedure without a current result is treated like one that reports a row count. The
        // const_cast is there because GetResultType is called on a non-const result.
        const DSI::IResult* current = m_statement->GetOperand()->GetCurrentResult();
        return (nullptr == current) || (DSI::ROW_COUNT == const_cast<DSI::IResult*>(current)->GetResultType());
    }

    DSI::IColumns* ETProcedureResultFactory::GetPrepareMetadata()
    {
        // Asked anew on each call, before the cached columns are considered, so null is returned
        // whenever the current result is a row count or absent.
        if (IsRowCountOnly())
        {
            return nullptr;
        }
        if (!m_prepareColumns)
        {
            m_prepareColumns = m_statement->GetOperand()->CreateResultColumns();
        }
        return m_prepareColumns.get();
    }

    std::unique_ptr<ETResultFactory::Execution> ETProcedureResultFactory::Execute(
        std::uint32_t in_paramSetCount,
        bool in_hasDescriptorChanged,
        DSIExtExecutionContext& /*in_executionContext*/)
    {
        return StartExecution<CallExecution>(*this, in_paramSetCount, in_hasDescriptorChanged);
    }

    std::vector<DSI::DSIResults::Record> ETProcedureResultFactory::GetResults(
        std::unique_ptr<Execution> in_execution,
        DSI::IParameterSetStatusSet* in_paramSetStatusSet)
    {
        // The execution stays owned by the parameter and is destroyed when this method returns,
        // which is why its results are moved out first.
        return ExecutionToFinish<CallExecution>(in_execution).TakeResults(in_paramSetStatusSet);
    }
}

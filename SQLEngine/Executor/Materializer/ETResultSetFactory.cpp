#include "SQLEngine/Executor/Materializer/ETResultSetFactory.h"

#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEKelvoOptimizer.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DSIExtMaterializerSource.h"
#include "SQLEngine/Executor/ETQueryResult.h"
#include "SQLEngine/Executor/ETResultSet.h"
#include "SQLEngine/Executor/ETree/ETTreeLog.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    class ETResultSetFactory::QueryExecution : public ETResultFactory::Execution
    {
    public:
        QueryExecution(ETResultSetFactory& io_factory, std::uint32_t in_numParameterSets) :
            Execution(io_factory, in_numParameterSets),
            m_factory(io_factory),
            m_materializer(io_factory.GetExecutorContext()->GetExecutor()->CreateMaterializer())
        {
            if (io_factory.m_resultSetCumulative)
            {
                m_coalesced = std::make_unique<ETQueryResult>(true);
            }
        }

        void ExecuteCurrentParameterSet(
            std::uint32_t in_paramSet,
            const std::vector<DSI::IParameterSource*>& in_inputParameters,
            const std::vector<DSI::IParameterSource*>& in_outputParameters,
            const DSIExtParameterChunks* in_pushedData) override
        {
            ETResultSetFactory& factory = m_factory;
            // Optimization and materialization add projections, sorts and proxies and move
            // filters in the copy, which the result set of this parameter set owns.
            std::unique_ptr<AEQuery> tree;
            Support::SharedPtr<ETQuery> shared = factory.MaterializeSet(
                in_paramSet, GetNumParameterSets(), in_inputParameters, in_outputParameters, in_pushedData,
                *m_materializer, tree, &ETStatement::GetAsQuery);
            factory.LogETree(shared.Get());

            auto resultSet = std::make_unique<ETResultSet>(tree.release(), true, shared);
            const DSIExtDataEngineContext& context = *factory.GetExecutorContext()->GetDataEngineContext();
            if (const DSIExtDataEngineFrame* const engine = context.GetDataEngine())
            {
                resultSet->DescribeColumns(*engine, context.GetSqlConverterFactory(), context.GetSqlDataFactory(),
                                           context.GetWarningListener());
            }
            resultSet->SetWalkStackBytes(factory.GetExecutorContext()->GetExecutor()->GetWalkStackBytes());
            resultSet->SetQueryTimeoutMs(factory.GetExecutorContext()->GetWaitTimeout());
            if (m_coalesced)
            {
                m_coalesced->AddResult(resultSet.release(), in_paramSet);
            }
            else
            {
                m_records.emplace_back(std::move(resultSet), in_paramSet);
            }
            factory.m_executedBefore = true;
        }

        std::vector<DSI::DSIResults::Record> TakeResults()
        {
            if (m_coalesced)
            {
                std::vector<DSI::DSIResults::Record> records;
                records.emplace_back(std::move(m_coalesced), 0);
                return records;
            }
            return std::move(m_records);
        }

    private:
        ETResultSetFactory& m_factory;
        std::unique_ptr<ETKelvoMaterializer> m_materializer;
        std::unique_ptr<ETQueryResult> m_coalesced;
        std::vector<DSI::DSIResults::Record> m_records;
    };

    ETResultSetFactory::ETResultSetFactory(
        AEQuery* in_query,
        const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
        bool in_rowCountCumulative,
        bool in_resultSetCumulative) :
        ETCopyingResultFactory(in_query, in_executorContext, in_rowCountCumulative, in_resultSetCumulative)
    {
    }

    ETResultSetFactory::~ETResultSetFactory() = default;

    DSI::IColumns* ETResultSetFactory::GetPrepareMetadata()
    {
        if (!m_prepareColumns)
        {
            m_prepareColumns = m_statement->CreateResultColumns();
            // Described as the executed statement's result sets describe them.
            const DSIExtDataEngineFrame* const engine = GetExecutorContext()->GetDataEngineContext()->GetDataEngine();
            if (nullptr != engine)
            {
                if (std::unique_ptr<DSI::DSIResultSetColumns> described = ETResultSet::DescribeResultColumns(*m_prepareColumns, *engine, m_statement->GetOperand()))
                {
                    m_prepareColumns = std::move(described);
                }
            }
        }
        return m_prepareColumns.get();
    }

    std::unique_ptr<ETResultFactory::Execution> ETResultSetFactory::Execute(
        std::uint32_t in_paramSetCount,
        bool in_hasDescriptorChanged,
        DSIExtExecutionContext& /*in_executionContext*/)
    {
        return StartExecution<QueryExecution>(*this, in_paramSetCount, in_hasDescriptorChanged);
    }

    std::vector<DSI::DSIResults::Record> ETResultSetFactory::GetResults(
        std::unique_ptr<Execution> in_execution,
        DSI::IParameterSetStatusSet* /*in_paramSetStatusSet*/)
    {
        return ExecutionToFinish<QueryExecution>(in_execution).TakeResults();
    }
}

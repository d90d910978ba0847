#include "SQLEngine/Executor/Materializer/ETETreeReusingResultFactory.h"

#include <set>

#include "DSI/IParameterSource.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEKelvoOptimizer.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEInsert.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DSIExtMaterializerSource.h"
#include "SQLEngine/Executor/ETree/ETTreeLog.h"
#include "SQLEngine/Executor/ETree/Statement/ETStatement.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "Support/Assertions.h"
#include "Support/ILogger.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The parameters of the tree whose numbers the application binds, in tree order.
        std::vector<AEParameter*> GetNonDefaultParameters(AEStatement* in_statement, const std::set<std::uint16_t>& in_numbers)
        {
            KELVO_ASSERT_MSG(nullptr != in_statement, "in_statement");
            std::vector<AEParameter*> parameters;
            parameters.reserve(in_numbers.size());
            AETreeWalker walker(in_statement);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if ((AE_NT_VX_PARAMETER == node->GetNodeType()) &&
                    (0 != in_numbers.count(node->GetAsValueExpr()->GetAsParameter()->GetParameterNumber())))
                {
                    parameters.push_back(node->GetAsValueExpr()->GetAsParameter());
                }
            }
            return parameters;
        }

        /// Whether the statement reads a table whose rows cannot be read again once closed. The
        /// table an INSERT writes is not read: a statement that only adds rows to such a table
        /// keeps its tree.
        bool ReadsATableOnce(AEStatement* in_statement)
        {
            std::set<const AENode*> written;
            std::vector<const AETable*> tables;
            AETreeWalker walker(in_statement);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (AE_NT_STMT_INSERT == node->GetNodeType())
                {
                    written.insert(static_cast<AEInsert*>(node)->GetTargetTable());
                }
                else if ((AE_NT_RX_TABLE == node->GetNodeType()) && !static_cast<AETable*>(node)->GetTable()->CanBeReadAgain())
                {
                    tables.push_back(static_cast<AETable*>(node));
                }
            }
            for (const AETable* table : tables)
            {
                if (0 == written.count(table))
                {
                    return true;
                }
            }
            return false;
        }

        /// The values of the next parameter set, poured into the tree's data. A datum that
        /// takes a value again no longer stands for the default.
        void UpdateETParameters(
            const std::vector<DSI::IParameterSource*>& in_inputParameters,
            const DSIExtParameterChunks* in_pushedData,
            const std::vector<ETParameterData*>& in_parameterDatas)
        {
            for (DSI::IParameterSource* source : in_inputParameters)
            {
                KELVO_ASSERT_MSG(nullptr != source, "*it");
                const std::uint16_t number = source->GetParameterNumber();
                KELVO_ASSERT_MSG(
                    (number > 0) && (number <= in_parameterDatas.size()),
                    "(parameterNumber > 0) && (parameterNumber <= in_parameterDatas.size())");
                ETParameterData* data = in_parameterDatas[number - 1];
                KELVO_ASSERT_MSG(nullptr != data, "in_parameterDatas[parameterNumber - 1]");
                if (source->IsInputDefaultValue())
                {
                    data->SetIsDefault(true);
                    continue;
                }
                data->SetIsDefault(false);
                if (source->IsPushedValue())
                {
                    KELVO_ASSERT_MSG(nullptr != in_pushedData, "in_pushedParams");
                    const auto found = in_pushedData->find(number);
                    KELVO_ASSERT_MSG((in_pushedData->end() != found) && !found->second.empty(), "in_pushedParams->count(parameterNumber)");
                    const DSIExtParameterChunk& chunk = found->second.front();
                    data->SetData(chunk.m_data.get(), chunk.m_length);
                    continue;
                }
                std::uint32_t length = 0;
                const void* bytes = source->IsNull() ? nullptr : source->GetInputData(length);
                data->SetData(bytes, (nullptr == bytes) ? 0 : length);
            }
        }
    }

    ETETreeReusingResultFactoryBase::Execution::Execution(ETETreeReusingResultFactoryBase& io_parent, std::uint32_t in_numParameterSets) :
        ETResultFactory::Execution(io_parent, in_numParameterSets),
        m_factory(io_parent)
    {
    }

    ETETreeReusingResultFactoryBase::Execution::~Execution()
    {
        if (!m_hasBegun)
        {
            return;
        }
        m_hasBegun = false;
        try
        {
            m_factory.DoEndExecution(*this);
        }
        catch (...)
        {
            // Ending runs on the road of a close that cannot fail: the failure is logged.
            Support::LogCurrentException(
                m_factory.GetExecutorContext()->GetLog(), __FILE__, "Kelvo::SQLEngine", "ETETreeReusingResultFactory", "Exception", __LINE__);
        }
    }

    void ETETreeReusingResultFactoryBase::Execution::ExecuteCurrentParameterSet(
        std::uint32_t in_paramSet,
        const std::vector<DSI::IParameterSource*>& in_inputParameters,
        const std::vector<DSI::IParameterSource*>& in_outputParameters,
        const DSIExtParameterChunks* in_pushedData)
    {
        KELVO_ASSERT_MSG(0 != in_paramSet, "in_currentParameterSet");
        if (in_paramSet > GetNumParameterSets())
        {
            SETHROW_INVALID_OPR("ExecuteCurrentParameterSet");
        }
        if (m_factory.m_materializedStmt.IsNull())
        {
            m_factory.MaterializeETree(in_inputParameters, in_outputParameters, in_pushedData);
        }
        else
        {
            m_factory.CheckAndResetDefaultParameters(in_inputParameters, in_outputParameters);
            UpdateETParameters(in_inputParameters, in_pushedData, m_factory.m_parameterDatas);
        }
        KELVO_ASSERT_MSG(!m_factory.m_materializedStmt.IsNull(), "!this->GetParentFactory().m_materializedStmt.IsNull()");
        if (!m_hasBegun)
        {
            DoBeginExecution();
            m_hasBegun = true;
        }
        if (!m_factory.IsReadOnce() || m_factory.HasOneResultForAllSets())
        {
            DoExecuteCurrentParameterSet(in_paramSet - 1);
            return;
        }
        // The set has read the tables that are read once: its execution ends with it, and
        // the next set runs on a new tree over new copies of them, as a single execution of
        // that set would.
        try
        {
            DoExecuteCurrentParameterSet(in_paramSet - 1);
        }
        catch (...)
        {
            try
            {
                EndAndDiscardTree();
            }
            catch (...)
            {
                // The set's own failure is the one reported.
            }
            throw;
        }
        EndAndDiscardTree();
    }

    void ETETreeReusingResultFactoryBase::Execution::EndAndDiscardTree()
    {
        m_hasBegun = false;
        try
        {
            m_factory.DoEndExecution(*this);
        }
        catch (...)
        {
            m_factory.DiscardETree();
            throw;
        }
        m_factory.DiscardETree();
    }

    ETETreeReusingResultFactoryBase::ETETreeReusingResultFactoryBase(
        AEStatement* in_statement,
        const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
        bool in_rowCountCumulative,
        bool in_resultSetCumulative) :
        ETResultFactory(in_executorContext, in_rowCountCumulative, in_resultSetCumulative),
        m_aeStatement(in_statement)
    {
        KELVO_ASSERT_MSG(nullptr != in_statement, "in_statement");
    }

    ETETreeReusingResultFactoryBase::~ETETreeReusingResultFactoryBase()
    {
        DiscardETree();
    }

    std::unique_ptr<ETResultFactory::Execution> ETETreeReusingResultFactoryBase::Execute(
        std::uint32_t in_paramSetCount,
        bool in_hasDescriptorChanged,
        DSIExtExecutionContext& /*in_executionContext*/)
    {
        if (0 == in_paramSetCount)
        {
            SETHROW_INVALID_ARG();
        }
        // The open execution runs on the tree: it is neither dropped nor shared.
        if (HasOpenExecution())
        {
            SETHROW_INVALID_OPR("Execute");
        }
        // A tree over a table read once has read it: the next execution needs a new tree.
        const bool isStale = (in_paramSetCount != m_numParameterSets) || in_hasDescriptorChanged ||
            (HasParameters() && (1 == m_numParameterSets)) || IsReadOnce();
        if (!m_materializedStmt.IsNull() && isStale)
        {
            DiscardETree();
        }
        std::unique_ptr<Execution> execution = CreateExecution(in_paramSetCount);
        KELVO_ASSERT_MSG(nullptr != execution, "execution");
        m_numParameterSets = in_paramSetCount;
        m_hasDescriptorChanged = in_hasDescriptorChanged;
        return execution;
    }

    bool ETETreeReusingResultFactoryBase::IsReadOnce()
    {
        if (!m_isReadOnce.has_value())
        {
            m_isReadOnce = ReadsATableOnce(m_aeStatement);
        }
        return *m_isReadOnce;
    }

    Support::kelvo_wstring ETETreeReusingResultFactoryBase::GetETreeLog()
    {
        return TreeLogOf(m_materializedStmt.Get());
    }

    void ETETreeReusingResultFactoryBase::MaterializeETree(
        const std::vector<DSI::IParameterSource*>& in_inputParameters,
        const std::vector<DSI::IParameterSource*>& in_outputParameters,
        const DSIExtParameterChunks* in_pushedData)
    {
        DiscardETree();
        UpdateParameters(in_inputParameters, in_outputParameters, in_pushedData, true, m_executedBefore, m_aeStatement);

        std::unique_ptr<AEStatement> copy(static_cast<AEStatement*>(m_aeStatement->Clone()));
        DSIExtExecutorContext* context = GetExecutorContext().Get();
        std::set<std::uint16_t> numbers;
        for (const AEParameter* parameter : context->GetDataEngineContext()->GetNonDefaultParameters())
        {
            numbers.insert(parameter->GetParameterNumber());
        }
        const std::vector<AEParameter*> varying = GetNonDefaultParameters(copy.get(), numbers);
        // Several sets share the tree: the optimizer must not fold the current values in.
        const bool isVariable = (m_numParameterSets > 1);
        if (isVariable)
        {
            SetParameterVariabilty(varying, true);
        }
        SetDataNeededAll(copy.get());
        AEKelvoOptimizer(context, m_numParameterSets).Optimize(copy.get());
        if (isVariable)
        {
            SetParameterVariabilty(varying, false);
        }
        copy->Validate();
        SetDataNeededAll(copy.get());

        std::unique_ptr<ETStatement> materialized = context->GetExecutor()->CreateMaterializer()->Materialize(copy.get());
        KELVO_ASSERT_MSG(nullptr != materialized, "!materializedStmt.IsNull()");
        Support::SharedPtr<ETStatement> tree(materialized.release());
        PourParameterValues(*copy);

        std::vector<ETParameterData*> datas;
        const auto& parameterData = copy->GetParameterData();
        if (!parameterData.empty())
        {
            const std::uint16_t highest = parameterData.rbegin()->first;
            datas.resize(highest, nullptr);
            for (const auto& [number, data] : parameterData)
            {
                KELVO_ASSERT_MSG((number > 0) && (number <= highest), "(entry.first > 0) && (entry.first <= highestParamNum)");
                KELVO_ASSERT_MSG(!data.IsNull(), "entry.second");
                datas[number - 1] = data.Get();
            }
        }
        LogETree(tree.Get());

        m_aeStatementCopy = std::move(copy);
        m_parameterDatas = std::move(datas);
        m_materializedStmt = tree;
        m_executedBefore = true;
    }

    void ETETreeReusingResultFactoryBase::DiscardETree()
    {
        // The tree reads the copy's nodes and data: it goes first.
        m_materializedStmt = Support::SharedPtr<ETStatement>();
        m_parameterDatas.clear();
        m_aeStatementCopy.reset();
    }
}

#include "SQLEngine/Pipeline/DSIExtQueryExecutor.h"

#include <utility>

#include "DSI/DSIResultsReader.h"
#include "DSI/IConnection.h"
#include "DSI/IParameterManager.h"
#include "DSI/IParameterSource.h"
#include "DSI/IStatement.h"
#include "DSI/MemoryManager.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PassdownHandlerFactory.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PushDownInfo.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/AEStatements.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/Pipeline/DSIExtExecutionContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorHooks.h"
#include "SQLEngine/Pipeline/DSIExtSqlDataEngine.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETResultFactory.h"
#include "SQLEngine/Executor/Materializer/ETResultFactoryHelper.h"
#include "SQLEngine/Executor/Materializer/ETResults.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/Threading/StackRoom.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::CriticalSectionLock;

    namespace
    {
        constexpr const char* QUERY_EXECUTOR_NAMESPACE = "Kelvo::SQLEngine";
        constexpr const char* QUERY_EXECUTOR_CLASS = "DSIExtQueryExecutor";

        AEParameter* FindAEParameter(DSIExtDataEngineContext& in_context, std::uint16_t in_paramNumber)
        {
            for (AEParameter* parameter : in_context.GetParameters())
            {
                if (parameter->GetParameterNumber() == in_paramNumber)
                {
                    return parameter;
                }
            }
            return nullptr;
        }
    }

    DSI::PushedParamMode GetPushedParamMode(DSIExtDataEngineContext& in_context)
    {
        return (Support::kelvo_wstring(u"Y") == in_context.GetProperty(DEP_PUSH_PARAMS_DURING_EXECUTE)->GetWStringValue())
            ? DSI::PUSH_PARAMS_DURING_EXECUTE
            : DSI::PUSH_PARAMS_BEFORE_EXECUTE;
    }

    DSIExtQueryExecutor::DSIExtQueryExecutor(
        std::unique_ptr<AEStatements> in_statements,
        const Support::SharedPtr<DSIExtDataEngineContext>& in_dataEngineContext,
        Support::ILogger* in_log) :
        m_aeStatements(std::move(in_statements)),
        m_log(in_log),
        m_executorContext(new DSIExtExecutorContext(in_dataEngineContext, this)),
        m_pushedParamMode(::Kelvo::SQLEngine::GetPushedParamMode(*in_dataEngineContext))
    {
        KELVO_ASSERT_MSG(m_aeStatements, "%s", "!m_aeStatements.IsNull()");
        DSIExtSqlDataEngine* dataEngine = &DSIExtSqlDataEngine::Of(*in_dataEngineContext);
        m_executorExtension = dataEngine->CreateExecutorExtension();
        m_executorOptions = dataEngine->CreateExecutorOptions();
        m_executorContext->SetExecutorExtension(m_executorExtension.get());
        m_executorContext->SetExecutorOptions(m_executorOptions.get());
        m_passdownHandlerFactory = dataEngine->MakePassdownHandlerFactory();
        m_pushDownInfo = dataEngine->CreatePushDownInfo();
        KELVO_ASSERT_MSG(m_pushDownInfo, "%s", "!m_pushDownInfo.IsNull()");
        m_executorContext->SetPassdownHandlerFactory(m_passdownHandlerFactory.get());
        m_executorContext->SetPushDownInfo(m_pushDownInfo.get());
    }

    DSIExtQueryExecutor::~DSIExtQueryExecutor()
    {
        // The execution context may hold a handle on the parameter cache and points into the
        // pushed data: it goes first. The trees' releases recurse once per level, on whatever
        // thread frees the statement.
        const std::size_t walk = WalkStackBytes();
        Support::FreeWithStackRoom(walk, m_executionContext);
        Support::FreeWithStackRoom(walk, m_results);
        DropPushedData();
        Support::FreeWithStackRoom(walk, m_resultFactory);
        Support::FreeWithStackRoom(walk, m_aeStatements);
        // Results may keep the executor context alive: it must not point at what goes now.
        m_executorContext->SetPassdownHandlerFactory(nullptr);
        m_executorContext->SetPushDownInfo(nullptr);
    }

    std::size_t DSIExtQueryExecutor::WalkStackBytes() const
    {
        return m_aeStatements ? m_aeStatements->GetWalkStackBytes() : 0;
    }

    void DSIExtQueryExecutor::PrepareResults()
    {
        const std::size_t numStatements = m_aeStatements->GetCount();
        KELVO_ASSERT(numStatements >= 1);
        if (numStatements >= 2)
        {
            SETHROW_INVALID_ARG();
        }
        Support::RunWithStackRoom(WalkStackBytes(), [this] {
            m_resultFactory = ETResultFactoryHelper::Create(*m_aeStatements->GetStatement(0), m_executorContext);
            m_prepareMetadata = m_resultFactory->GetPrepareMetadata();
        });
    }

    void DSIExtQueryExecutor::CancelExecute()
    {
        // Another thread may be inside Execute: only the flag, the memory waiters and the
        // (deferred) clearing of the parameter cache are touched here.
        CriticalSectionLock lock(m_executorLock);
        m_executorContext->SetCanceled(true);
        DSI::MemoryManager::GetInstance().WakeWaiters();
        if (DSI::PUSH_PARAMS_BEFORE_EXECUTE == m_pushedParamMode)
        {
            m_paramCacheManager.ClearCache();
        }
    }

    void DSIExtQueryExecutor::ClearCancel()
    {
        {
            CriticalSectionLock lock(m_executorLock);
            m_executorContext->SetCanceled(false);
        }
        const std::size_t walk = WalkStackBytes();
        Support::FreeWithStackRoom(walk, m_results);
        Support::FreeWithStackRoom(walk, m_executionContext);
        DropPushedData();
        m_neededSet = 0;
        m_isExecuted = false;
    }

    DSI::IColumns* DSIExtQueryExecutor::GetPrepareMetadata()
    {
        return m_prepareMetadata;
    }

    void DSIExtQueryExecutor::PopulateParameters(DSI::IParameterManager* in_parameterManager)
    {
        KELVO_ASSERT(in_parameterManager);
        for (AEParameter* parameter : m_executorContext->GetDataEngineContext()->GetNonDefaultParameters())
        {
            DSI::IParameterSource* source = in_parameterManager->RegisterParameter(parameter->GetParameterNumber());
            KELVO_ASSERT(source);
            Support::SqlTypeMetadata* metadata = parameter->GetMetadata();
            source->SetSQLType(metadata->GetSqlType());
            if (parameter->IsNamed())
            {
                source->SetName(parameter->GetName());
                source->SetUnnamed(false);
            }
            source->SetParameterType(static_cast<DSI::ParameterType>(parameter->GetParameterType()));
            source->SetMetadata(metadata->Clone());
            source->SetNullable(static_cast<DSI::Nullability>(parameter->GetNullable()));
        }
    }

    void DSIExtQueryExecutor::PushParamData(std::uint32_t in_paramSet, DSI::IParameterSource* in_source)
    {
        KELVO_ASSERT(in_source);
        const std::uint16_t paramNumber = in_source->GetParameterNumber();
        if (in_source->IsInputDefaultValue())
        {
            AEParameter* parameter = FindAEParameter(*m_executorContext->GetDataEngineContext(), paramNumber);
            if ((nullptr == parameter) || !parameter->HasDefaultValue())
            {
                SETHROW_SQL_ERROR(
                    SESqlError(SE_ERR_PARAM_HAS_NO_DEFAULT),
                    {Support::LocalizableString(Support::kelvo_wstring(std::to_string(paramNumber)))});
            }
            parameter->SetUseDefaultValue(true);
            if ((DSI::PUSH_PARAMS_DURING_EXECUTE == m_pushedParamMode) && m_executionContext)
            {
                m_executionContext->NotifyNeedDataParamIsDefault(paramNumber);
            }
            return;
        }

        std::uint32_t length = 0;
        const void* data = in_source->GetInputData(length);
        DSIExtParameterChunk chunk = MakeParameterChunk(in_source->GetSQLType(), data, length);
        if (DSI::PUSH_PARAMS_DURING_EXECUTE == m_pushedParamMode)
        {
            m_pushedData[paramNumber].push_back(std::move(chunk));
            return;
        }
        CriticalSectionLock lock(m_executorLock);
        CheckCanceledUnderLock();
        DSIExtParameterCacheManager::Handle handle = m_paramCacheManager.CreateHandle();
        handle.GetCache()[in_paramSet][paramNumber].push_back(std::move(chunk));
    }

    void DSIExtQueryExecutor::FinalizePushedParamData()
    {
        if (DSI::PUSH_PARAMS_BEFORE_EXECUTE != m_pushedParamMode)
        {
            return;
        }
        CriticalSectionLock lock(m_executorLock);
        CheckCanceledUnderLock();
        DSIExtParameterCacheManager::Handle handle = m_paramCacheManager.CreateHandle();
        const Support::SqlDataTypeUtilities& utilities =
            *m_executorContext->GetDataEngineContext()->GetSqlDataTypeUtilities();
        for (auto& [paramSet, chunks] : handle.GetCache())
        {
            static_cast<void>(paramSet);
            FinalizeParameterChunks(chunks, utilities);
        }
    }

    void DSIExtQueryExecutor::Execute(
        Support::IWarningListener* in_warningListener,
        DSI::IParameterSetIter* in_inputParamSetIter,
        DSI::IParameterSetIter* in_outputParamSetIter,
        DSI::IParameterSetStatusSet* in_paramSetStatusSet)
    {
        // The optimizer, the materializer and the execution tree walk the statement once per
        // level, on the application's thread, which may have less stack than the one that
        // prepared. The statement's query time-out bounds the work done here.
        const SELocalCallDeadline deadline(m_executorContext->GetWaitTimeout());
        Support::RunWithStackRoom(WalkStackBytes(), [&] {
            ExecuteWithRoom(in_warningListener, in_inputParamSetIter, in_outputParamSetIter, in_paramSetStatusSet);
        });
    }

    void DSIExtQueryExecutor::ExecuteWithRoom(
        Support::IWarningListener* in_warningListener,
        DSI::IParameterSetIter* in_inputParamSetIter,
        DSI::IParameterSetIter* in_outputParamSetIter,
        DSI::IParameterSetStatusSet* in_paramSetStatusSet)
    {
        try
        {
            DSIExtParameterCacheManager::Handle pushedData;
            if (DSI::PUSH_PARAMS_DURING_EXECUTE == m_pushedParamMode)
            {
                ClearCancel();
            }
            else
            {
                CriticalSectionLock lock(m_executorLock);
                CheckCanceledUnderLock();
                pushedData = m_paramCacheManager.CreateHandle();
                // The execution's handle keeps the pushed values until it is done with them;
                // the next execution starts from an empty cache.
                m_paramCacheManager.ClearCache();
            }
            m_executorContext->SetWarningListener(in_warningListener);
            m_executorContext->StartExecutionClock();
            m_executionContext.reset();
            m_executionContext = std::make_unique<DSIExtExecutionContext>(
                m_executorContext,
                in_inputParamSetIter,
                in_outputParamSetIter,
                DSI::PUSH_PARAMS_BEFORE_EXECUTE == m_pushedParamMode,
                pushedData,
                in_paramSetStatusSet,
                m_resultFactory.get(),
                in_warningListener);
            ContinueExecution();
            KELVO_ASSERT_MSG(
                m_results || (DSI::PUSH_PARAMS_DURING_EXECUTE == m_pushedParamMode),
                "%s",
                "!m_results.IsNull() || (PUSH_PARAMS_DURING_EXECUTE == m_pushedParamMode)");
        }
        catch (...)
        {
            m_executionContext.reset();
            KELVO_LOG_DEBUG(m_log, QUERY_EXECUTOR_NAMESPACE, QUERY_EXECUTOR_CLASS, "%s", "Rethrowing current exception");
            throw;
        }
    }

    void DSIExtQueryExecutor::ContinueExecution()
    {
        KELVO_ASSERT_MSG(m_executionContext, "%s", "!m_executionContext.IsNull()");
        KELVO_ASSERT_MSG(!m_results, "%s", "m_results.IsNull()");
        std::unique_ptr<ETResults> results = m_executionContext->Execute();
        if (results)
        {
            m_results = std::move(results);
            m_executionContext.reset();
            m_isExecuted = true;
            return;
        }
        KELVO_ASSERT_MSG(
            DSI::PUSH_PARAMS_DURING_EXECUTE == m_pushedParamMode, "%s", "PUSH_PARAMS_DURING_EXECUTE == m_pushedParamMode");
    }

    void DSIExtQueryExecutor::GetResults(std::unique_ptr<DSI::DSIResultsReader>& out_results, std::int32_t& out_kind)
    {
        KELVO_ASSERT(m_isExecuted);
        KELVO_ASSERT_MSG(m_results, "%s", "!m_results.IsNull()");
        out_kind = 0;
        out_results = std::make_unique<DSI::DSIResultsReader>(std::unique_ptr<DSI::DSIResults>(std::move(m_results)));
    }

    DSI::DSIResults* DSIExtQueryExecutor::GetResults()
    {
        KELVO_ASSERT_MSG(m_results, "%s", "!m_results.IsNull()");
        return m_results.get();
    }

    std::uint16_t DSIExtQueryExecutor::GetNumParams()
    {
        if (m_numParams < 0)
        {
            const std::size_t count = m_executorContext->GetDataEngineContext()->GetNonDefaultParameters().size();
            m_numParams = static_cast<std::int32_t>(Support::NumericCast<std::uint16_t>(count, __func__, __FILE__, __LINE__));
        }
        return static_cast<std::uint16_t>(m_numParams);
    }

    DSI::PushedParamMode DSIExtQueryExecutor::GetPushedParamMode()
    {
        return m_pushedParamMode;
    }

    bool DSIExtQueryExecutor::GetNextPushedParamRequested(std::uint32_t& out_paramSet, std::uint16_t& out_param)
    {
        if (m_isExecuted)
        {
            return false;
        }
        KELVO_ASSERT(m_executionContext);
        if (0 == m_neededSet)
        {
            DropPushedData();
            m_neededSet = m_executionContext->GetNeedDataParameters(m_neededParams);
        }
        else
        {
            KELVO_ASSERT(!m_neededParams.empty());
            m_neededParams.pop_back();
            if (m_neededParams.empty())
            {
                FinalizeParameterChunks(m_pushedData, *m_executorContext->GetDataEngineContext()->GetSqlDataTypeUtilities());
                m_neededSet = 0;
                m_executionContext->SetPushedParameterData(&m_pushedData);
                try
                {
                    const SELocalCallDeadline deadline(m_executorContext->GetWaitTimeout());
                    Support::RunWithStackRoom(WalkStackBytes(), [this] { ContinueExecution(); });
                }
                catch (...)
                {
                    // As in Execute: a failed execution leaves no context behind.
                    m_executionContext.reset();
                    throw;
                }
                return GetNextPushedParamRequested(out_paramSet, out_param);
            }
        }
        if (m_neededParams.empty())
        {
            return false;
        }
        out_paramSet = m_neededSet;
        out_param = m_neededParams.back();
        return true;
    }

    std::unique_ptr<ETKelvoMaterializer> DSIExtQueryExecutor::CreateMaterializer()
    {
        return std::make_unique<ETKelvoMaterializer>(m_executorContext);
    }

    void DSIExtQueryExecutor::DropPushedData()
    {
        m_pushedData.clear();
    }

    void DSIExtQueryExecutor::CheckCanceledUnderLock()
    {
        CheckAndThrowIfCanceled(m_executorContext->GetCancelFlag());
    }
}

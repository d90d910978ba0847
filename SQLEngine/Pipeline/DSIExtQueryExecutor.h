#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IQueryExecutor.h"
#include "SQLEngine/DSIExt/DSIExtMaterializerSource.h"
#include "SQLEngine/DSIExt/DSIExtParameterCacheManager.h"
#include "SQLEngine/DSIExt/DSIExtParameterChunk.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::SQLEngine
{
    class AEStatements;
    class DSIExtDataEngineContext;
    class DSIExtExecutionContext;
    class DSIExtExecutorContext;
    class DSIExtExecutorExtension;
    class DSIExtExecutorOptions;
    class ETKelvoMaterializer;
    class ETResultFactory;
    class ETResults;
    class PassdownHandlerFactory;
    class PushDownInfo;

    /// PUSH_PARAMS_DURING_EXECUTE when the context's DEP_PUSH_PARAMS_DURING_EXECUTE is
    /// exactly "Y", else PUSH_PARAMS_BEFORE_EXECUTE.
    DSI::PushedParamMode GetPushedParamMode(DSIExtDataEngineContext& in_context);

    /// The executor of a statement the SQL engine runs itself: it owns the algebraic
    /// statement of one prepared text and an executor context, and makes one execution
    /// context per Execute, which walks the parameter sets through the statement's result
    /// factory. Data-at-execution values are pushed before the execution or, when the engine
    /// asks for it, requested while it runs.
    ///
    /// Threads: the statement's thread makes every call but CancelExecute, which may come from
    /// any thread while Execute runs. CancelExecute only sets the statement's cancel flag,
    /// wakes the memory waiters and asks the parameter cache to clear, all under the executor
    /// lock; execution contexts, results and pushed data are created and deleted by the
    /// statement's thread alone.
    class DSIExtQueryExecutor : public DSI::IQueryExecutor, public DSIExtMaterializerSource
    {
    public:
        /// Empty statements are an assertion failure ("!m_aeStatements.IsNull()").
        DSIExtQueryExecutor(
            std::unique_ptr<AEStatements> in_statements,
            const Support::SharedPtr<DSIExtDataEngineContext>& in_dataEngineContext,
            Support::ILogger* in_log);

        ~DSIExtQueryExecutor() override;

        void CancelExecute() override;

        /// Clears the cancel flag and forgets the execution, its results and the pushed data.
        void ClearCancel() override;

        DSI::IColumns* GetPrepareMetadata() override;

        /// Describes every parameter that takes no default value to the manager.
        void PopulateParameters(DSI::IParameterManager* in_parameterManager) override;

        void PushParamData(std::uint32_t in_paramSet, DSI::IParameterSource* in_source) override;

        void FinalizePushedParamData() override;

        void Execute(
            Support::IWarningListener* in_warningListener,
            DSI::IParameterSetIter* in_inputParamSetIter,
            DSI::IParameterSetIter* in_outputParamSetIter,
            DSI::IParameterSetStatusSet* in_paramSetStatusSet) override;

        /// Hands the results over (an owning reader); the flag is 0. Requires a finished
        /// execution whose results are still here.
        void GetResults(std::unique_ptr<DSI::DSIResultsReader>& out_results, std::int32_t& out_kind) override;

        /// The results; none is an assertion failure.
        DSI::DSIResults* GetResults() override;

        /// The parameters that take no default value; more than 65,535 raise the number-cast
        /// error instead of wrapping.
        std::uint16_t GetNumParams() override;

        DSI::PushedParamMode GetPushedParamMode() override;

        bool GetNextPushedParamRequested(std::uint32_t& out_paramSet, std::uint16_t& out_param) override;

        /// The materializer of this executor's statements.
        std::unique_ptr<ETKelvoMaterializer> CreateMaterializer() override;

        /// Called once after construction: makes the result factory of the statement and its
        /// prepare metadata. More than one statement raises SEInvalidArgumentException.
        void PrepareResults();

        Support::ILogger* GetLog() const override
        {
            return m_log;
        }

        const Support::SharedPtr<DSIExtExecutorContext>& GetExecutorContext() const
        {
            return m_executorContext;
        }

        /// The stack a walk of the statement's tree needs (AEStatements::GetWalkStackBytes):
        /// execution and release find that room.
        std::size_t WalkStackBytes() const;

        std::size_t GetWalkStackBytes() const override
        {
            return WalkStackBytes();
        }

    private:
        /// Execute, on a thread with the stack the statement's walks need.
        void ExecuteWithRoom(
            Support::IWarningListener* in_warningListener,
            DSI::IParameterSetIter* in_inputParamSetIter,
            DSI::IParameterSetIter* in_outputParamSetIter,
            DSI::IParameterSetStatusSet* in_paramSetStatusSet);

        void ContinueExecution();

        /// Drops the pushed data of push-during-execute mode.
        void DropPushedData();

        /// Checks the cancel flag; the caller holds the executor lock.
        void CheckCanceledUnderLock();

        std::unique_ptr<AEStatements> m_aeStatements;
        Support::ILogger* m_log;
        Support::CriticalSection m_executorLock;
        Support::SharedPtr<DSIExtExecutorContext> m_executorContext;
        std::unique_ptr<ETResultFactory> m_resultFactory;
        DSI::IColumns* m_prepareMetadata = nullptr;
        std::unique_ptr<DSIExtExecutionContext> m_executionContext;
        std::unique_ptr<ETResults> m_results;
        std::unique_ptr<DSIExtExecutorExtension> m_executorExtension;
        std::unique_ptr<DSIExtExecutorOptions> m_executorOptions;
        std::unique_ptr<PassdownHandlerFactory> m_passdownHandlerFactory;
        std::unique_ptr<PushDownInfo> m_pushDownInfo;
        DSIExtParameterCacheManager m_paramCacheManager;
        std::vector<std::uint16_t> m_neededParams;
        DSIExtParameterChunks m_pushedData;
        std::uint32_t m_neededSet = 0;
        std::int32_t m_numParams = -1;
        DSI::PushedParamMode m_pushedParamMode;
        bool m_isExecuted = false;
    };
}

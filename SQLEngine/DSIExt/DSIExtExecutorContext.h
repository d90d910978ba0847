#pragma once

#include <ctime>
#include <random>

#include "DSI/IMemoryContext.h"
#include "SQLEngine/DSIExt/DSIExtRandomGenerator.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class ILogger;
    class IWarningListener;
}

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class DSIExtDataEngineContext;
    class DSIExtExecutorExtension;
    class DSIExtExecutorOptions;
    class DSIExtMaterializerSource;
    class PassdownHandlerFactory;
    class PushDownInfo;

    /// What the materializer, the execution tree and the results of one query executor share:
    /// the data-engine context, the executor, its warning listener and hook objects, the
    /// statement being materialised and a random-number generator.
    ///
    /// Used by the statement's calling thread; the cancel flag it forwards lives in the
    /// statement's memory context.
    class DSIExtExecutorContext : public DSI::IMemoryContext
    {
    public:
        /// Both are required (assertions "!in_dataEngineCtx.IsNull()" and "m_executor").
        DSIExtExecutorContext(
            const Support::SharedPtr<DSIExtDataEngineContext>& in_dataEngineCtx,
            DSIExtMaterializerSource* in_executor);

        const std::atomic<bool>& GetCancelFlag() const override;
        const void* GetQueryID() const override;
        std::uint32_t GetWaitTimeout() const override;

        /// The listener of the current execution; none is an assertion failure.
        Support::IWarningListener* GetWarningListener() const;

        /// A null listener is an assertion failure.
        void SetWarningListener(Support::IWarningListener* in_warningListener);

        /// Records the statement of the batch being materialised; null clears it. A second
        /// statement while one is recorded raises SEInvalidArgumentException.
        void SetCurrentlyMaterializingStatement(AEStatement* in_statement);

        AEStatement* GetCurrentlyMaterializingStatement() const
        {
            return m_materializingStatement;
        }

        /// Sets or clears the statement's cancel flag.
        void SetCanceled(bool in_isCanceled);

        DSI::IConnection* GetConnection() const;

        /// The executor's logger.
        Support::ILogger* GetLog() const;

        const Support::SharedPtr<DSIExtDataEngineContext>& GetDataEngineContext() const
        {
            return m_dataEngineContext;
        }

        DSIExtMaterializerSource* GetExecutor() const
        {
            return m_executor;
        }

        void SetExecutorExtension(DSIExtExecutorExtension* in_extension)
        {
            m_executorExtension = in_extension;
        }

        DSIExtExecutorExtension* GetExecutorExtension() const
        {
            return m_executorExtension;
        }

        void SetExecutorOptions(DSIExtExecutorOptions* in_options)
        {
            m_executorOptions = in_options;
        }

        DSIExtExecutorOptions* GetExecutorOptions() const
        {
            return m_executorOptions;
        }

        /// The data engine's maker of pass-down handlers (borrowed; null when the data engine
        /// takes no operations, as the driver's own does).
        void SetPassdownHandlerFactory(PassdownHandlerFactory* in_factory)
        {
            m_passdownHandlerFactory = in_factory;
        }

        PassdownHandlerFactory* GetPassdownHandlerFactory() const
        {
            return m_passdownHandlerFactory;
        }

        /// The data engine's say in filter placement (borrowed; the optimizer requires one).
        void SetPushDownInfo(PushDownInfo* in_pushDownInfo)
        {
            m_pushDownInfo = in_pushDownInfo;
        }

        PushDownInfo* GetPushDownInfo() const
        {
            return m_pushDownInfo;
        }

        /// The next value of the executor's uniform [0, 1) sequence (RAND without seed).
        double GenerateRandomDouble();

        /// The generator shared by the statement's RAND nodes.
        DSIExtRandomGenerator& GetRandomGenerator()
        {
            return m_randomFunctions;
        }

        /// Every current date and time function of an execution answers one instant, as the
        /// server answers one per statement: the clock read at the first ask after
        /// StartExecutionClock, then kept.
        timespec GetExecutionClock();

        /// A new execution reads the clock again.
        void StartExecutionClock()
        {
            m_hasExecutionClock = false;
        }

    protected:
        ~DSIExtExecutorContext() override;

    private:
        Support::SharedPtr<DSIExtDataEngineContext> m_dataEngineContext;
        DSIExtMaterializerSource* m_executor;
        DSIExtExecutorExtension* m_executorExtension = nullptr;
        DSIExtExecutorOptions* m_executorOptions = nullptr;
        PassdownHandlerFactory* m_passdownHandlerFactory = nullptr;
        PushDownInfo* m_pushDownInfo = nullptr;
        Support::IWarningListener* m_warningListener = nullptr;
        AEStatement* m_materializingStatement = nullptr;
        std::mt19937 m_randomGenerator;
        std::uniform_real_distribution<double> m_realDistribution{0.0, 1.0};
        DSIExtRandomGenerator m_randomFunctions;
        timespec m_executionClock{};
        bool m_hasExecutionClock = false;
    };
}

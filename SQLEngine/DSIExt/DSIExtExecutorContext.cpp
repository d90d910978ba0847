#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"

#include "DSI/IStatement.h"
#include "DSI/StatementMemoryContext.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtMaterializerSource.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    DSIExtExecutorContext::DSIExtExecutorContext(
        const Support::SharedPtr<DSIExtDataEngineContext>& in_dataEngineCtx,
        DSIExtMaterializerSource* in_executor) :
        m_dataEngineContext(in_dataEngineCtx),
        m_executor(in_executor)
    {
        KELVO_ASSERT(!in_dataEngineCtx.IsNull());
        KELVO_ASSERT(m_executor);
    }

    DSIExtExecutorContext::~DSIExtExecutorContext() = default;

    const std::atomic<bool>& DSIExtExecutorContext::GetCancelFlag() const
    {
        return m_dataEngineContext->GetCancelFlag();
    }

    const void* DSIExtExecutorContext::GetQueryID() const
    {
        return m_dataEngineContext->GetQueryID();
    }

    std::uint32_t DSIExtExecutorContext::GetWaitTimeout() const
    {
        return m_dataEngineContext->GetWaitTimeout();
    }

    Support::IWarningListener* DSIExtExecutorContext::GetWarningListener() const
    {
        KELVO_ASSERT(m_warningListener);
        return m_warningListener;
    }

    void DSIExtExecutorContext::SetWarningListener(Support::IWarningListener* in_warningListener)
    {
        KELVO_ASSERT(in_warningListener);
        m_warningListener = in_warningListener;
    }

    void DSIExtExecutorContext::SetCurrentlyMaterializingStatement(AEStatement* in_statement)
    {
        if ((nullptr != in_statement) && (nullptr != m_materializingStatement))
        {
            SETHROW_INVALID_ARG();
        }
        m_materializingStatement = in_statement;
    }

    void DSIExtExecutorContext::SetCanceled(bool in_isCanceled)
    {
        m_dataEngineContext->SetCanceled(in_isCanceled);
    }

    DSI::IConnection* DSIExtExecutorContext::GetConnection() const
    {
        return m_dataEngineContext->GetStatement()->GetParentConnection();
    }

    Support::ILogger* DSIExtExecutorContext::GetLog() const
    {
        return m_executor->GetLog();
    }

    timespec DSIExtExecutorContext::GetExecutionClock()
    {
        if (!m_hasExecutionClock)
        {
            clock_gettime(CLOCK_REALTIME, &m_executionClock);
            m_hasExecutionClock = true;
        }
        return m_executionClock;
    }

    double DSIExtExecutorContext::GenerateRandomDouble()
    {
        return m_realDistribution(m_randomGenerator);
    }
}

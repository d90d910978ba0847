/*
 * Keeps a handle's single task slot and its execution mode. Both ways of installing a task end in
 * ReplaceTask, which calls the start or finish hook, swaps the owned pointer and then publishes in
 * m_hasTask whether the slot is filled. TryMarkIdle reads that flag and the mode without the lock,
 * so callers of the task setters hold the container lock, while SetExecutionModeAtomic takes it
 * itself.
 */
#include "ODBC/Task/ODBCTaskContainer.h"

#include "ODBC/Driver/Driver.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    ODBCTaskContainer::~ODBCTaskContainer() = default;

    void ODBCTaskContainer::OnTaskStarted()
    {
    }

    void ODBCTaskContainer::OnTaskFinished()
    {
    }

    bool ODBCTaskContainer::IsAsynchronous()
    {
        return m_isAsynchronous.load(std::memory_order_seq_cst);
    }

    void ODBCTaskContainer::CheckAsyncExecutionAllowed(Support::ILogger* in_log)
    {
        if (!Driver::s_asyncExecutionDisabled.load(std::memory_order_acquire))
        {
            return;
        }
        KELVO_LOG_INFO(
            in_log, "Kelvo::ODBC", "ODBCTaskContainer", "%s",
            "Cannot enable async execution as it has been disabled driver-wide via the 'DisableOdbcAsyncExecution' "
            "KelvoSettingReader setting.");
        throw Support::ErrorException(
            Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::SetAsyncEnabNotSupported));
    }

    void ODBCTaskContainer::SetExecutionModeAtomic(bool in_asynchronous)
    {
        if (in_asynchronous)
        {
            // The check precedes the store, so a refusal throws with the mode unchanged. Switching
            // back to synchronous mode skips it and is not refused.
            CheckAsyncExecutionAllowed(GetLog());
        }
        Support::CriticalSectionLock lock(m_containerLock);
        m_isAsynchronous.store(in_asynchronous, std::memory_order_seq_cst);
    }

    ODBCTaskBase* ODBCTaskContainer::SetTask(std::unique_ptr<ODBCTaskBase> in_task)
    {
        // Only an installation is checked: a call may hold the mark for a moment without
        // the lock while it sees that a task is there (TryMarkIdle), and a task is cleared
        // meanwhile.
        KELVO_ASSERT_MSG((nullptr == in_task) || !m_operationExecutingSynchronously, "%s", "!m_operationExecutingSynchronously");
        return ReplaceTask(std::move(in_task));
    }

    ODBCTaskBase* ODBCTaskContainer::InstallTaskUnderMark(std::unique_ptr<ODBCTaskBase> in_task)
    {
        // The caller holds the mark itself here, so the assertion of SetTask would fail on a
        // correct call.
        return ReplaceTask(std::move(in_task));
    }

    ODBCTaskBase* ODBCTaskContainer::ReplaceTask(std::unique_ptr<ODBCTaskBase> in_task)
    {
        // The hooks run before the swap: during OnTaskFinished, GetTask still returns the old
        // task, and during OnTaskStarted it still returns null.
        if ((nullptr != m_task) && (nullptr == in_task))
        {
            OnTaskFinished();
        }
        else if ((nullptr == m_task) && (nullptr != in_task))
        {
            OnTaskStarted();
        }
        m_task = std::move(in_task);
        // Set after the swap, so while a cleared task is being destroyed TryMarkIdle still finds
        // the handle busy.
        m_hasTask.store(nullptr != m_task, std::memory_order_seq_cst);
        return m_task.get();
    }
}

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
        Support::CriticalSectionLock lock(m_containerLock);
        return m_isAsynchronous;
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
            CheckAsyncExecutionAllowed(GetLog());
        }
        Support::CriticalSectionLock lock(m_containerLock);
        m_isAsynchronous = in_asynchronous;
    }

    ODBCTaskBase* ODBCTaskContainer::SetTask(std::unique_ptr<ODBCTaskBase> in_task)
    {
        KELVO_ASSERT_MSG(!m_operationExecutingSynchronously, "%s", "!m_operationExecutingSynchronously");
        if ((nullptr != m_task) && (nullptr == in_task))
        {
            OnTaskFinished();
        }
        else if ((nullptr == m_task) && (nullptr != in_task))
        {
            OnTaskStarted();
        }
        m_task = std::move(in_task);
        return m_task.get();
    }
}

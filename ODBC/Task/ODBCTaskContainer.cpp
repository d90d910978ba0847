#include "ODBC/Task/ODBCTaskContainer.h"

#include "Support/Assertions.h"

namespace Kelvo::ODBC
{
    ODBCTaskContainer::~ODBCTaskContainer() = default;

    void ODBCTaskContainer::OnTaskStarted()
    {
    }

    void ODBCTaskContainer::OnTaskFinished()
    {
    }

    ODBCTask* ODBCTaskContainer::SetTask(std::unique_ptr<ODBCTask> in_task)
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

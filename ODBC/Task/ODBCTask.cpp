#include "ODBC/Task/ODBCTask.h"

namespace Kelvo::ODBC
{
    ODBCTask::~ODBCTask() = default;

    void ODBCTask::Complete(SQLRETURN in_result)
    {
        Support::CriticalSectionLock lock(m_lock);
        m_result = in_result;
        m_completed = true;
    }

    bool ODBCTask::IsCompleted(SQLRETURN& out_result)
    {
        Support::CriticalSectionLock lock(m_lock);
        out_result = m_result;
        return m_completed;
    }
}

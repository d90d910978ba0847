#include "ODBC/Task/ODBCTask.h"

#include <cstring>

namespace Kelvo::ODBC
{
    ODBCTaskBase::~ODBCTaskBase() = default;

    void ODBCTaskBase::SetResult(SQLRETURN in_result) noexcept
    {
        // Leaving the lock is the last touch: the collecting thread may delete the task as
        // soon as it can take the lock and see the flag.
        Support::CriticalSectionLock lock(m_criticalSection);
        m_result = in_result;
        m_isComplete = true;
    }

    bool ODBCTaskBase::IsCompleted(SQLRETURN& out_result)
    {
        Support::CriticalSectionLock lock(m_criticalSection);
        out_result = m_result;
        return m_isComplete;
    }

    std::string MakeTaskFunctionName(const char* in_handleClass, const char* in_taskClass, const char* in_member)
    {
        std::string name("Kelvo::ODBC::ODBCTask<class Kelvo::ODBC::");
        name += in_handleClass;
        name += ",class Kelvo::ODBC::";
        name += in_taskClass;
        // Two closing brackets in a row are written apart.
        name += (nullptr != std::strchr(in_taskClass, '>')) ? " >::" : ">::";
        name += in_member;
        return name;
    }
}

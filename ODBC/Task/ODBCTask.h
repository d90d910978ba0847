#pragma once

#include <sql.h>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/PlatformAbstraction/Threading/ITask.h"

namespace Kelvo::ODBC
{
    /// An ODBC call run on the process thread pool: it keeps the call's return code and a
    /// completed flag under its own lock, so that the application thread that repeats the
    /// call sees both together.
    class ODBCTask : public Support::ITask
    {
    public:
        ODBCTask() = default;
        ~ODBCTask() override;

        ODBCTask(const ODBCTask&) = delete;
        ODBCTask& operator=(const ODBCTask&) = delete;

        /// Stores the result and marks the task completed. The task's last access to
        /// itself: the application thread may delete it as soon as the flag is set.
        void Complete(SQLRETURN in_result);

        /// True, with the result, once the task completed.
        bool IsCompleted(SQLRETURN& out_result);

    private:
        Support::CriticalSection m_lock;
        SQLRETURN m_result = SQL_ERROR;
        bool m_completed = false;
    };
}

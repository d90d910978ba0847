#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "ODBC/Task/ODBCTask.h"
#include "Support/PlatformAbstraction/Threading/ConditionVariable.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ODBC
{
    /// The part of a connection or statement that holds its asynchronous task: at most one
    /// at a time, owned, and a mark while a synchronous call runs on the handle. The task
    /// runner installs and clears tasks with the handle's task lock held.
    class ODBCTaskContainer
    {
    public:
        ODBCTaskContainer(const ODBCTaskContainer&) = delete;
        ODBCTaskContainer& operator=(const ODBCTaskContainer&) = delete;

        /// The handle's logger.
        virtual Support::ILogger* GetLog() = 0;

        /// A task was installed where none was; nothing by default.
        virtual void OnTaskStarted();

        /// The task was cleared; nothing by default.
        virtual void OnTaskFinished();

        /// Replaces the current task (deleting it) and returns the new one. Installing a
        /// task where none was calls OnTaskStarted, clearing one calls OnTaskFinished,
        /// replacing one by another calls neither. Not allowed while a synchronous call
        /// runs (an internal error).
        ODBCTaskBase* SetTask(std::unique_ptr<ODBCTaskBase> in_task);

        /// The current task, or null.
        ODBCTaskBase* GetTask() const
        {
            return m_task.get();
        }

        /// Whether the handle's later calls run as asynchronous tasks.
        bool IsAsynchronous();

        /// Switches the handle's execution mode under the container lock. Asynchronous mode
        /// while asynchronous execution is disabled driver-wide (DisableOdbcAsyncExecution)
        /// is logged and refused with HYC00 "SetAsyncEnabNotSupported".
        void SetExecutionModeAtomic(bool in_asynchronous);

        /// Refuses asynchronous execution while it is disabled driver-wide: logs why (on
        /// in_log, may be null) and throws HYC00 "SetAsyncEnabNotSupported".
        static void CheckAsyncExecutionAllowed(Support::ILogger* in_log);

        /// The container lock: guards the task slot and the execution mode.
        Support::CriticalSection& GetContainerLock()
        {
            return m_containerLock;
        }

        /// The condition the container lock waits with: calls wait on it while a
        /// synchronous call runs on the handle and are woken when it ends. Wait and notify
        /// only with the container lock held once.
        Support::ConditionVariable& GetContainerCondition()
        {
            return m_containerLock;
        }

        /// The mark of a synchronous call. It is set only with the container lock held, and
        /// cleared by the call that set it, without the lock unless a call waits for it (see
        /// AddSynchronousWaiter), so that a call on the handle takes the lock once.
        bool IsOperationExecutingSynchronously() const
        {
            return m_operationExecutingSynchronously.load(std::memory_order_seq_cst);
        }

        void SetOperationExecutingSynchronously(bool in_executing)
        {
            m_operationExecutingSynchronously.store(in_executing, std::memory_order_seq_cst);
        }

        /// A call about to wait on the container condition for the mark to clear counts
        /// itself first and looks at the mark again before it waits; the call clearing the
        /// mark notifies (with the lock) only while some call is counted. Both sides are
        /// sequentially consistent, so either the waiter sees the mark gone or the clearing
        /// call sees the waiter.
        void AddSynchronousWaiter()
        {
            m_synchronousWaiters.fetch_add(1, std::memory_order_seq_cst);
        }

        void RemoveSynchronousWaiter()
        {
            m_synchronousWaiters.fetch_sub(1, std::memory_order_seq_cst);
        }

        bool HasSynchronousWaiters() const
        {
            return 0 != m_synchronousWaiters.load(std::memory_order_seq_cst);
        }

    protected:
        ODBCTaskContainer() = default;

        /// Not virtual: the handle objects are deleted as themselves.
        ~ODBCTaskContainer();

    private:
        Support::ConditionVariable m_containerLock;
        std::unique_ptr<ODBCTaskBase> m_task;
        std::atomic<bool> m_operationExecutingSynchronously{false};
        std::atomic<std::uint32_t> m_synchronousWaiters{0};
        bool m_isAsynchronous = false;
    };
}

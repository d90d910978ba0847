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
        /// replacing one by another calls neither. With the container lock held. Installing
        /// a task while a synchronous call runs is an internal error.
        ODBCTaskBase* SetTask(std::unique_ptr<ODBCTaskBase> in_task);

        /// SetTask for the call that holds the synchronous mark (taken to install the task),
        /// with the container lock held: a call that takes the mark without the lock
        /// (TryMarkIdle) then sees the task, or has run before it.
        ODBCTaskBase* InstallTaskUnderMark(std::unique_ptr<ODBCTaskBase> in_task);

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

        /// The mark of a synchronous call. It is taken by one call at a time (TryMarkSynchronous
        /// under the container lock, TryMarkIdle without it) and cleared by the call that took
        /// it (ClearSynchronousMark), without the lock unless a call waits for it (see
        /// AddSynchronousWaiter), so that a call on an idle handle takes no lock for it.
        bool IsOperationExecutingSynchronously() const
        {
            return m_operationExecutingSynchronously.load(std::memory_order_seq_cst);
        }

        /// Sets or clears the mark as it stands (a test's view of a running call).
        void SetOperationExecutingSynchronously(bool in_executing)
        {
            m_operationExecutingSynchronously.store(in_executing, std::memory_order_seq_cst);
        }

        /// Takes the mark when no call holds it; false when one does.
        bool TryMarkSynchronous()
        {
            bool idle = false;
            return m_operationExecutingSynchronously.compare_exchange_strong(idle, true, std::memory_order_seq_cst);
        }

        /// Takes the mark without the container lock, when the handle is idle: no task on it,
        /// no synchronous call, and (with in_whenSynchronousMode) not in asynchronous mode.
        /// False, holding nothing, otherwise: the caller takes the locked road.
        bool TryMarkIdle(bool in_whenSynchronousMode)
        {
            const auto busy = [&]() {
                return m_hasTask.load(std::memory_order_seq_cst) ||
                    (in_whenSynchronousMode && m_isAsynchronous.load(std::memory_order_seq_cst));
            };
            if (busy() || !TryMarkSynchronous())
            {
                return false;
            }
            // A task is installed only under the mark, so what is seen now stays while it is held.
            if (busy())
            {
                ClearSynchronousMark();
                return false;
            }
            return true;
        }

        /// Clears the mark taken by this call and wakes the calls counted as waiting for it.
        void ClearSynchronousMark()
        {
            m_operationExecutingSynchronously.store(false, std::memory_order_seq_cst);
            // Only a counted waiter needs waking; it looks at the mark again once counted.
            if (HasSynchronousWaiters())
            {
                Support::CriticalSectionLock lock(m_containerLock);
                m_containerLock.NotifyAll();
            }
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
        ODBCTaskBase* ReplaceTask(std::unique_ptr<ODBCTaskBase> in_task);

        Support::ConditionVariable m_containerLock;
        std::unique_ptr<ODBCTaskBase> m_task;
        std::atomic<bool> m_operationExecutingSynchronously{false};
        std::atomic<std::uint32_t> m_synchronousWaiters{0};
        /// Whether the task slot holds a task, and the execution mode: both written under the
        /// container lock, read without it by TryMarkIdle.
        std::atomic<bool> m_hasTask{false};
        std::atomic<bool> m_isAsynchronous{false};
    };
}

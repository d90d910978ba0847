#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Support/PlatformAbstraction/Threading/ConditionVariable.h"
#include "Support/PlatformAbstraction/Threading/ITask.h"
#include "Support/PlatformAbstraction/Threading/Thread.h"

namespace Kelvo::Support
{
    /// Runs ITask objects on threads it starts on demand, in the order they were posted.
    ///
    /// An owner constructs the pool, calls Start, posts and removes tasks, calls Stop and
    /// deletes the pool once IsStopped answers true. Start and Stop are counted: the pool
    /// accepts tasks while more starts than stops were made, and the last Stop works off the
    /// queued tasks and ends every thread. Threads are created one at a time, only when the
    /// queued tasks outnumber the threads that are not running a task and the limit allows,
    /// and kept until the pool stops: a task never waits behind another while a thread could
    /// be added for it.
    ///
    /// The process-wide pool is held by SingletonWrapperT<ThreadPool>; its thread callback is
    /// called by the threads of every pool when they begin (0, 0) and end (1, 0). Private
    /// pools work without a process-wide pool.
    class ThreadPool
    {
    public:
        /// Called by pooled threads with (0, 0) when they begin and (1, 0) when they end.
        using ThreadCallback = void (*)(int in_phase, int in_reserved);

        /// No thread limit.
        ThreadPool();

        /// At most in_maxThreads threads; 0 means no limit.
        explicit ThreadPool(std::uint32_t in_maxThreads);

        /// Threads still listed (a pool deleted without its last Stop) are left alone rather
        /// than joined; queued tasks are neither run nor deleted.
        virtual ~ThreadPool();

        ThreadPool(const ThreadPool&) = delete;
        ThreadPool& operator=(const ThreadPool&) = delete;

        /// Takes a task that has not started yet out of the queue; true when it was found.
        virtual bool RemoveTask(ITask* in_task);

        /// Queues a task and wakes or starts a thread for it. Throws ErrorException
        /// "CannotPostTaskToInactiveThreadPool" when the pool is not started or is stopping,
        /// and passes on the failure to start a thread when no thread exists to run the task;
        /// in both cases the task is not queued.
        virtual void PostTask(ITask* in_task);

        /// Counts one more user; waits while a last Stop is still ending the threads.
        void Start();

        /// Counts one user less; the last one lets the threads finish the queued tasks, joins
        /// them and deletes them. A Stop without a Start ends the process.
        void Stop();

        /// True when no Start is outstanding and no Stop is running.
        bool IsStopped();

        /// Waits, on the pool's condition, until IsStopped would answer true, at most
        /// in_milliseconds (0: no limit). True when stopped.
        bool WaitUntilStopped(std::uint32_t in_milliseconds);

        /// Called by a task on its pool thread when the rest of its Run only returns (it may
        /// have told its owner that it is done): the thread counts as free for the tasks
        /// posted from now on, so that a post answering that news needs no new thread.
        /// Nothing on any other thread, or when called again.
        void EndCurrentTask();

        void SetThreadStartCallback(ThreadCallback in_callback);
        ThreadCallback GetThreadStartCallback() const;

    private:
        /// A thread of the pool: takes tasks until the pool stops and the queue is empty.
        class PooledThread : public Thread
        {
        public:
            /// in_callback: the process-wide pool's thread callback, read by the thread that
            /// starts this one (see StartNewThread).
            PooledThread(ThreadPool& in_pool, ThreadCallback in_callback);

        protected:
            void Run() override;

        private:
            void DoExecute();

            /// The next task to run, waiting for one; null when the pool is stopping and the
            /// queue is empty. in_isAfterTask: the thread comes back from running a task.
            ITask* GetNextTask(bool in_isAfterTask);

            ThreadPool& m_pool;
            const ThreadCallback m_callback;
        };

        void DoPostTask(ITask* in_task);

        /// Entered with the pool lock held; leaves it while the thread is created.
        void StartNewThread();

        /// The last entry of m_threads is the place of a thread being started.
        bool NewThreadBeingStarted() const;

        /// Waits on the pool's condition until no thread is being started.
        void WaitForThreadStart();

        /// The threads (and the one being started) not running a task: they take queued tasks
        /// without a new thread.
        std::size_t GetFreeThreadCount() const;

        /// Removes the newest queue entry of a task; true when found.
        bool RemoveQueuedTask(ITask* in_task);

        /// The one lock of the pool, guarding every field below but the callback; threads
        /// wait on it for work, Start for a stop to end, Stop and posts for a thread start.
        ConditionVariable m_condition;

        /// Waiting tasks: new ones enter at the front, threads take from the back; a null
        /// entry is a removed task.
        std::deque<ITask*> m_queue;

        /// The started threads; the last entry is null while a thread is being started.
        std::vector<std::unique_ptr<PooledThread>> m_threads;

        /// Threads looking for or waiting for a task.
        std::uint32_t m_idleThreads = 0;

        /// Threads running a task.
        std::size_t m_busyThreads = 0;

        /// Entries of m_queue that are tasks (not removed ones).
        std::size_t m_queuedTasks = 0;

        /// Start calls not yet matched by Stop.
        std::uint32_t m_startCount = 0;

        /// UINT32_MAX when there is no limit.
        std::uint32_t m_maxThreads;

        /// The last Stop is ending the threads.
        bool m_stopping = false;

        /// Callers waiting for a thread start to end.
        std::uint32_t m_startWaiters = 0;

        /// Read without the lock by the threads.
        std::atomic<ThreadCallback> m_threadCallback{nullptr};
    };
}

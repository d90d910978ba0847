#include "Support/PlatformAbstraction/Threading/ThreadPool.h"

#include <chrono>
#include <cstdlib>

#include "Support/Assertions.h"
#include "Support/DiagState.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/ExceptionMessage.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/Threading/ThreadingUtils.h"
#include "Support/SingletonWrapperT.h"
#include "tools/kelvo_trace.h"

using namespace Kelvo::Support;

namespace
{
    // Leaves a lock for a scope and enters it again at the end, also while an exception
    // passes. The lock must be held exactly once.
    class LockRelease
    {
    public:
        explicit LockRelease(CriticalSection& io_lock) noexcept : m_lock(io_lock)
        {
            m_lock.Leave();
        }

        ~LockRelease()
        {
            m_lock.Enter();
        }

        LockRelease(const LockRelease&) = delete;
        LockRelease& operator=(const LockRelease&) = delete;

    private:
        CriticalSection& m_lock;
    };
}

namespace
{
    // The pool whose task runs on this thread and has not called EndCurrentTask.
    thread_local ThreadPool* t_busyPool = nullptr;
}

// ThreadPool ------------------------------------------------------------------------------

ThreadPool::ThreadPool() : ThreadPool(0)
{
}

ThreadPool::ThreadPool(std::uint32_t in_maxThreads)
    : m_maxThreads(in_maxThreads == 0 ? KELVO_UINT32_MAX : in_maxThreads)
{
}

ThreadPool::~ThreadPool()
{
    if (!m_threads.empty())
    {
        // These threads still wait for work; joining them would never end.
        KELVO_TRACE(KELVO_TRACE_ERROR, "%s", "Need to leak remaining thread objects to prevent attempting to join them!");
        for (std::unique_ptr<PooledThread>& thread : m_threads)
        {
            static_cast<void>(thread.release());
        }
    }
}

bool ThreadPool::RemoveTask(ITask* in_task)
{
    CriticalSectionLock lock(m_condition);
    return RemoveQueuedTask(in_task);
}

void ThreadPool::PostTask(ITask* in_task)
{
    DoPostTask(in_task);
}

void ThreadPool::Start()
{
    CriticalSectionLock lock(m_condition);
    KELVO_ASSERT(KELVO_UINT32_MAX != m_startCount);
    while (m_stopping)
    {
        m_condition.Wait();
    }
    ++m_startCount;
}

void ThreadPool::Stop()
{
    std::vector<std::unique_ptr<PooledThread>> threads;
    {
        CriticalSectionLock lock(m_condition);
        KELVO_ABORT_ASSERT(m_startCount);
        if (--m_startCount > 0)
        {
            return;
        }
        m_stopping = true;
        // A thread still being started is waited for, so that it is joined with the others
        // instead of being stored into a list the pool no longer holds.
        WaitForThreadStart();
        threads.swap(m_threads);
        m_condition.NotifyAll();
    }

    // The threads finish the queued tasks, then find the queue empty and end.
    for (auto thread = threads.rbegin(); thread != threads.rend(); ++thread)
    {
        (*thread)->Join();
        thread->reset();
    }

    CriticalSectionLock lock(m_condition);
    m_stopping = false;
    m_condition.NotifyAll();
}

bool ThreadPool::IsStopped()
{
    CriticalSectionLock lock(m_condition);
    return m_startCount == 0 && !m_stopping;
}

bool ThreadPool::WaitUntilStopped(std::uint32_t in_milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(in_milliseconds);
    CriticalSectionLock lock(m_condition);
    // The last Stop notifies every waiter once its threads are joined; other notifications
    // (posts, thread starts) only make the loop look again.
    while ((0 != m_startCount) || m_stopping)
    {
        if (0 == in_milliseconds)
        {
            m_condition.Wait();
            continue;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            return false;
        }
        m_condition.Wait(static_cast<std::uint32_t>(left.count()));
    }
    return true;
}

void ThreadPool::EndCurrentTask()
{
    if (t_busyPool != this)
    {
        return;
    }
    t_busyPool = nullptr;
    CriticalSectionLock lock(m_condition);
    --m_busyThreads;
}

void ThreadPool::SetThreadStartCallback(ThreadCallback in_callback)
{
    m_threadCallback.store(in_callback, std::memory_order_release);
}

ThreadPool::ThreadCallback ThreadPool::GetThreadStartCallback() const
{
    return m_threadCallback.load(std::memory_order_acquire);
}

void ThreadPool::DoPostTask(ITask* in_task)
{
    CriticalSectionLock lock(m_condition);
    for (;;)
    {
        if (m_stopping || m_startCount == 0)
        {
            KELVO_THROW(ErrorException(DIAG_GENERAL_ERROR, SUPPORT_ERROR, "CannotPostTaskToInactiveThreadPool"));
        }
        // While the first thread is being started, its start may still fail; the task waits
        // for the outcome rather than being queued where possibly no thread will ever run it.
        // While any thread is being started and the threads free for tasks would not cover
        // this one too, the task waits as well, so that a second thread can be added for it.
        if (NewThreadBeingStarted() &&
            ((m_idleThreads == 0 && m_threads.size() == 1) || (m_queuedTasks + 1 > GetFreeThreadCount())))
        {
            WaitForThreadStart();
            continue;
        }
        break;
    }

    m_queue.push_front(in_task);
    ++m_queuedTasks;

    if (m_idleThreads > 0)
    {
        m_condition.Notify();
    }
    // An idle thread may already be promised to a task posted just before: counting the
    // queued tasks against the free threads keeps this one from waiting behind that one.
    if (m_queuedTasks <= GetFreeThreadCount() || m_threads.size() >= m_maxThreads || NewThreadBeingStarted())
    {
        return;
    }
    try
    {
        StartNewThread();
    }
    catch (...)
    {
        if (m_threads.empty())
        {
            // No thread exists that could ever run the task: the post fails.
            RemoveQueuedTask(in_task);
            KELVO_RETHROW();
        }
        // The task stays queued for the existing threads.
        KELVO_ERROR_TRACE();
    }
}

void ThreadPool::StartNewThread()
{
    KELVO_ASSERT(!NewThreadBeingStarted());
    m_threads.emplace_back();

    std::unique_ptr<PooledThread> thread;
    try
    {
        LockRelease unlocked(m_condition);
        // The process-wide pool's callback serves the threads of every pool; a private pool
        // also works when there is no process-wide pool. It is read here, by the caller that
        // posts, never by the new thread: a private pool (the heartbeats') outlives the
        // process-wide one, which the driver deletes when its last environment is freed, and
        // a thread only now starting could otherwise read that pool as it is deleted.
        ThreadPool* const processPool = SingletonWrapperT<ThreadPool>::GetInstanceIfSet();
        const ThreadCallback callback = (processPool != nullptr) ? processPool->GetThreadStartCallback() : nullptr;
        thread = std::make_unique<PooledThread>(*this, callback);
        thread->Start();
    }
    catch (...)
    {
        if (m_threads.empty())
        {
            kelvo_abort("Assertion Failed: %s", "!m_threads.empty()");
        }
        if (m_threads.back())
        {
            kelvo_abort("Assertion Failed: %s", "!m_threads.back()");
        }
        m_threads.pop_back();
        if (m_startWaiters != 0)
        {
            m_condition.NotifyAll();
        }
        KELVO_RETHROW();
    }

    m_threads.back() = std::move(thread);
    if (m_startWaiters != 0)
    {
        m_condition.NotifyAll();
    }
}

bool ThreadPool::NewThreadBeingStarted() const
{
    return !m_threads.empty() && !m_threads.back();
}

void ThreadPool::WaitForThreadStart()
{
    while (NewThreadBeingStarted())
    {
        ++m_startWaiters;
        m_condition.Wait();
        --m_startWaiters;
    }
}

bool ThreadPool::RemoveQueuedTask(ITask* in_task)
{
    for (ITask*& entry : m_queue)
    {
        if (entry == in_task)
        {
            entry = nullptr;
            --m_queuedTasks;
            return true;
        }
    }
    return false;
}

std::size_t ThreadPool::GetFreeThreadCount() const
{
    return (m_threads.size() > m_busyThreads) ? (m_threads.size() - m_busyThreads) : 0;
}

// ThreadPool::PooledThread ------------------------------------------------------------------

ThreadPool::PooledThread::PooledThread(ThreadPool& in_pool, ThreadCallback in_callback)
    : m_pool(in_pool), m_callback(in_callback)
{
}

void ThreadPool::PooledThread::Run()
{
    DoExecute();
}

void ThreadPool::PooledThread::DoExecute()
{
    const ThreadCallback callback = m_callback;
    bool ended = false;
    try
    {
        if (callback != nullptr)
        {
            callback(0, 0);
        }
        for (ITask* task = GetNextTask(false); task != nullptr;)
        {
            t_busyPool = &m_pool;
            task->Run();
            // Still counted busy unless the task said it was ending.
            const bool isBusy = (t_busyPool == &m_pool);
            t_busyPool = nullptr;
            task = GetNextTask(isBusy);
        }
        ended = true;
        if (callback != nullptr)
        {
            callback(1, 0);
        }
    }
    catch (...)
    {
        bool outOfMemory = false;
        const char* message = Kelvo::kelvo_getCurrentExceptionMessageNoFail(&outOfMemory);
        if (!ended && callback != nullptr)
        {
            try
            {
                callback(1, 0);
            }
            catch (...)
            {
                // The process ends below in any case.
            }
        }
        kelvo_abort("Unexpected exception occurred: %s", message);
    }
}

ITask* ThreadPool::PooledThread::GetNextTask(bool in_isAfterTask)
{
    CriticalSectionLock lock(m_pool.m_condition);
    if (in_isAfterTask)
    {
        --m_pool.m_busyThreads;
    }
    if (m_pool.m_idleThreads == KELVO_UINT32_MAX)
    {
        kelvo_abort("Assertion Failed: %s", "KELVO_UINT32_MAX != m_idleThreads");
    }
    ++m_pool.m_idleThreads;
    for (;;)
    {
        while (!m_pool.m_queue.empty())
        {
            ITask* task = m_pool.m_queue.back();
            m_pool.m_queue.pop_back();
            if (task != nullptr)
            {
                if (m_pool.m_idleThreads == 0)
                {
                    kelvo_abort("Assertion Failed: %s", "m_idleThreads");
                }
                --m_pool.m_idleThreads;
                --m_pool.m_queuedTasks;
                ++m_pool.m_busyThreads;
                return task;
            }
        }
        if (m_pool.m_stopping)
        {
            --m_pool.m_idleThreads;
            return nullptr;
        }
        m_pool.m_condition.Wait();
    }
}

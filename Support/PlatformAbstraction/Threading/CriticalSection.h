#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include <pthread.h>

namespace Kelvo::Support
{
    /// A recursive lock: the owning thread may enter it again and must leave it as often.
    ///
    /// Recursion is counted here over a plain mutex, so that a condition wait (see
    /// ConditionVariable) can hand the mutex to the kernel and knows how often the caller
    /// holds it. Entering and leaving never throw; a failure of the system ends the process.
    /// Take it for a scope through CriticalSectionLock.
    class CriticalSection
    {
    public:
        CriticalSection() noexcept;
        virtual ~CriticalSection();

        CriticalSection(const CriticalSection&) = delete;
        CriticalSection& operator=(const CriticalSection&) = delete;

        /// Enters the lock, waiting for another owner to leave it.
        void Enter() noexcept;

        /// Leaves the lock once; leaving a lock this thread does not hold ends the process.
        void Leave() noexcept;

        /// Enters the lock when that needs no waiting (it is free or already this thread's);
        /// false, without entering, when another thread holds it.
        bool TryEnter() noexcept;

        /// True when the calling thread holds the lock.
        bool IsHeldByCurrentThread() const noexcept
        {
            return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
        }

    protected:
        /// How often the owner has entered the lock (0 when free). Only the owner reads it.
        std::uint32_t GetLockCount() const noexcept
        {
            return m_lockCount;
        }

        /// For a condition wait: the mutex is about to be released by the kernel while the
        /// caller, holding it exactly once, sleeps.
        void ReleaseOwnership() noexcept;

        /// For a condition wait: the kernel handed the mutex back to the caller.
        void RestoreOwnership() noexcept;

        pthread_mutex_t* GetMutex() noexcept
        {
            return &m_mutex;
        }

    private:
        pthread_mutex_t m_mutex = PTHREAD_MUTEX_INITIALIZER;

        /// The owning thread; only ever compared with the calling thread, so a relaxed read
        /// sees its own thread exactly when it is the owner.
        std::atomic<std::thread::id> m_owner;

        std::uint32_t m_lockCount = 0;
    };

    /// Scope guard: enters a CriticalSection on construction and leaves it on destruction,
    /// also while an exception passes.
    class CriticalSectionLock
    {
    public:
        explicit CriticalSectionLock(CriticalSection& in_criticalSection) noexcept
            : m_criticalSection(&in_criticalSection)
        {
            m_criticalSection->Enter();
        }

        explicit CriticalSectionLock(CriticalSection* in_criticalSection) noexcept
            : m_criticalSection(in_criticalSection)
        {
            m_criticalSection->Enter();
        }

        ~CriticalSectionLock()
        {
            m_criticalSection->Leave();
        }

        CriticalSectionLock(const CriticalSectionLock&) = delete;
        CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

    private:
        CriticalSection* m_criticalSection;
    };
}

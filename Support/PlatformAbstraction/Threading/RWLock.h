#pragma once

#include <pthread.h>

namespace Kelvo::Support
{
    /// A slim reader/writer lock: many shared holders or one exclusive holder. It is not
    /// recursive in either mode, and a waiting exclusive request holds back new shared ones,
    /// so a thread must never take it shared twice. Take it for a scope through
    /// SRWLockSharedGuard or SRWLockExclusiveGuard. Failures of the system end the process.
    class RWLock
    {
    public:
        RWLock() noexcept;
        ~RWLock();

        RWLock(const RWLock&) = delete;
        RWLock& operator=(const RWLock&) = delete;

        void LockShared() noexcept;
        void UnlockShared() noexcept;
        void LockExclusive() noexcept;
        void UnlockExclusive() noexcept;

    private:
        pthread_rwlock_t m_lock;
    };

    /// Holds an RWLock shared for a scope.
    class SRWLockSharedGuard
    {
    public:
        explicit SRWLockSharedGuard(RWLock& in_lock) noexcept : m_lock(in_lock)
        {
            m_lock.LockShared();
        }

        ~SRWLockSharedGuard()
        {
            m_lock.UnlockShared();
        }

        SRWLockSharedGuard(const SRWLockSharedGuard&) = delete;
        SRWLockSharedGuard& operator=(const SRWLockSharedGuard&) = delete;

    private:
        RWLock& m_lock;
    };

    /// Holds an RWLock exclusive for a scope.
    class SRWLockExclusiveGuard
    {
    public:
        explicit SRWLockExclusiveGuard(RWLock& in_lock) noexcept : m_lock(in_lock)
        {
            m_lock.LockExclusive();
        }

        ~SRWLockExclusiveGuard()
        {
            m_lock.UnlockExclusive();
        }

        SRWLockExclusiveGuard(const SRWLockExclusiveGuard&) = delete;
        SRWLockExclusiveGuard& operator=(const SRWLockExclusiveGuard&) = delete;

    private:
        RWLock& m_lock;
    };
}

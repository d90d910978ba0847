/*
 * Wraps the system's reader/writer lock, set up to favour writers, and passes each result to
 * CheckThreadingResult.
 */
#include "Support/PlatformAbstraction/Threading/RWLock.h"

#include "Support/PlatformAbstraction/Threading/ThreadingUtils.h"

using namespace Kelvo::Support;

RWLock::RWLock() noexcept
{
    // Writers are preferred so that a stream of readers cannot starve them.
    pthread_rwlockattr_t attributes;
    CheckThreadingResult(::pthread_rwlockattr_init(&attributes), "pthread_rwlockattr_init()");
    // The nonrecursive kind is required: glibc still lets readers pass waiting writers under the
    // plain prefer-writer kind.
    CheckThreadingResult(
        ::pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP),
        "pthread_rwlockattr_setkind_np()");
    CheckThreadingResult(::pthread_rwlock_init(&m_lock, &attributes), "pthread_rwlock_init()");
    ::pthread_rwlockattr_destroy(&attributes);
}

RWLock::~RWLock()
{
    ::pthread_rwlock_destroy(&m_lock);
}

void RWLock::LockShared() noexcept
{
    CheckThreadingResult(::pthread_rwlock_rdlock(&m_lock), "pthread_rwlock_rdlock()");
}

void RWLock::UnlockShared() noexcept
{
    // The same system call ends either mode; the lock itself knows which one is held.
    CheckThreadingResult(::pthread_rwlock_unlock(&m_lock), "pthread_rwlock_unlock()");
}

void RWLock::LockExclusive() noexcept
{
    // There is no upgrade: a thread still holding the lock shared would wait here for itself.
    CheckThreadingResult(::pthread_rwlock_wrlock(&m_lock), "pthread_rwlock_wrlock()");
}

void RWLock::UnlockExclusive() noexcept
{
    CheckThreadingResult(::pthread_rwlock_unlock(&m_lock), "pthread_rwlock_unlock()");
}

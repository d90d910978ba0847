/*
 * Builds a recursive lock from a plain mutex, an atomic owner id and an entry count. The owner id
 * tells a thread, without locking, whether it is inside already; the count is changed only by the
 * thread holding the mutex, so it needs no atomic.
 */
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

#include <cstdint>

#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/Threading/ThreadingUtils.h"

using namespace Kelvo::Support;

CriticalSection::CriticalSection() noexcept
{
}

CriticalSection::~CriticalSection()
{
    // A lock is destroyed only when nobody holds or waits for it; the result tells nothing
    // the owner could act upon.
    ::pthread_mutex_destroy(&m_mutex);
}

void CriticalSection::Enter() noexcept
{
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self)
    {
        // Checked before the increment: a count wrapped to 0 would make a held lock look free.
        KELVO_ABORT_ASSERT(m_lockCount != UINT32_MAX);
        ++m_lockCount;
        return;
    }
    CheckThreadingResult(::pthread_mutex_lock(&m_mutex), "pthread_mutex_lock()");
    m_owner.store(self, std::memory_order_relaxed);
    m_lockCount = 1;
}

bool CriticalSection::TryEnter() noexcept
{
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self)
    {
        KELVO_ABORT_ASSERT(m_lockCount != UINT32_MAX);
        ++m_lockCount;
        return true;
    }
    // Any failure, not only a busy mutex, is reported as false.
    if (0 != ::pthread_mutex_trylock(&m_mutex))
    {
        return false;
    }
    m_owner.store(self, std::memory_order_relaxed);
    m_lockCount = 1;
    return true;
}

void CriticalSection::Leave() noexcept
{
    KELVO_ABORT_ASSERT(IsHeldByCurrentThread());
    if (--m_lockCount != 0)
    {
        return;
    }
    // Cleared while the mutex is still held; after the unlock this store could erase the next
    // owner's id.
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    CheckThreadingResult(::pthread_mutex_unlock(&m_mutex), "pthread_mutex_unlock()");
}

void CriticalSection::ReleaseOwnership() noexcept
{
    // Must run before the wait gives up the mutex, which is not touched here.
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_lockCount = 0;
}

void CriticalSection::RestoreOwnership() noexcept
{
    m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_lockCount = 1;
}

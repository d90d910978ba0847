/*
 * Counts references with atomic operations and deletes the object when Release takes the count
 * from 1 to 0. TryRetain never raises a count of 0, so it cannot revive an object being destroyed.
 */
#include "Support/ThreadSafeSharedObject.h"

#include "Support/Assertions.h"

namespace Kelvo::Support
{
    void ThreadSafeSharedObject::Retain() const noexcept
    {
        // fetch_add returns the old count; 0xFFFFFFFF + 1 wraps to 0 and aborts.
        KELVO_ABORT_ASSERT(m_refCount.fetch_add(1u, std::memory_order_relaxed) + 1 != 0);
    }

    bool ThreadSafeSharedObject::TryRetain() const noexcept
    {
        std::uint32_t count = m_refCount.load(std::memory_order_relaxed);
        while (0 != count)
        {
            KELVO_ABORT_ASSERT(count + 1 != 0);
            // A failed exchange reloads count, so the loop tests for 0 again.
            if (m_refCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
            {
                return true;
            }
        }
        return false;
    }

    void ThreadSafeSharedObject::Release() const noexcept
    {
        // acq_rel: the last holder sees every write the other holders made before letting go.
        if (1u == m_refCount.fetch_sub(1u, std::memory_order_acq_rel))
        {
            Destroy();
        }
    }

    ThreadSafeSharedObject::~ThreadSafeSharedObject()
    {
        KELVO_ABORT_ASSERT(!m_refCount.load(std::memory_order_relaxed));
    }

    void ThreadSafeSharedObject::Destroy() const noexcept
    {
        delete this;
    }
}

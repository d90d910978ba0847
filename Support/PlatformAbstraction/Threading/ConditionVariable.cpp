#include "Support/PlatformAbstraction/Threading/ConditionVariable.h"

#include <cerrno>
#include <cstdint>

#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/Threading/ThreadingUtils.h"
#include "tools/PrintBuffer.h"

using namespace Kelvo::Support;

namespace
{
    void IncrementCount(std::uint32_t& in_toModify) noexcept
    {
        KELVO_ABORT_ASSERT(in_toModify != KELVO_UINT32_MAX);
        ++in_toModify;
    }

    void DecrementCount(std::uint32_t& m_toModify) noexcept
    {
        KELVO_ABORT_ASSERT(m_toModify);
        --m_toModify;
    }

    // Counts the caller as a waiter for the scope of a wait.
    class WaiterCount
    {
    public:
        explicit WaiterCount(std::uint32_t& io_count) noexcept : m_count(io_count)
        {
            IncrementCount(m_count);
        }

        ~WaiterCount()
        {
            DecrementCount(m_count);
        }

        WaiterCount(const WaiterCount&) = delete;
        WaiterCount& operator=(const WaiterCount&) = delete;

    private:
        std::uint32_t& m_count;
    };
}

ConditionVariable::ConditionVariable() noexcept
{
    pthread_condattr_t attributes;
    int result = ::pthread_condattr_init(&attributes);
    if (result == 0)
    {
        result = ::pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        if (result == 0)
        {
            result = ::pthread_cond_init(&m_condition, &attributes);
        }
        ::pthread_condattr_destroy(&attributes);
    }
    if (result != 0)
    {
        CheckThreadingResult(result, "pthread_cond_init()");
    }
}

ConditionVariable::~ConditionVariable()
{
    KELVO_ABORT_ASSERT(!m_waitCount);
    ::pthread_cond_destroy(&m_condition);
}

void ConditionVariable::Wait() noexcept
{
    WaitUntil(nullptr, 0);
}

bool ConditionVariable::Wait(std::uint32_t in_milliseconds) noexcept
{
    if (in_milliseconds == 0)
    {
        WaitUntil(nullptr, 0);
        return true;
    }
    const struct timespec deadline = MonotonicDeadline(in_milliseconds);
    return WaitUntil(&deadline, in_milliseconds);
}

bool ConditionVariable::WaitUntil(const struct timespec* in_deadline, std::uint32_t in_milliseconds) noexcept
{
    // The sleep releases the mutex only once; a caller holding it twice would sleep with
    // the lock held and nobody could ever notify it.
    KELVO_ABORT_ASSERT(IsHeldByCurrentThread() && GetLockCount() == 1);

    WaiterCount waiter(m_waitCount);
    for (;;)
    {
        ReleaseOwnership();
        const int result = (in_deadline == nullptr)
                               ? ::pthread_cond_wait(&m_condition, GetMutex())
                               : ::pthread_cond_timedwait(&m_condition, GetMutex(), in_deadline);
        RestoreOwnership();

        if (result == 0)
        {
            if (m_notifyCount == 0)
            {
                // Spurious: nobody granted this thread a wake-up. A timed wait keeps its
                // original deadline.
                continue;
            }
            --m_notifyCount;
            return true;
        }
        if (result == ETIMEDOUT && in_deadline != nullptr)
        {
            // A wake-up granted while the time ran out is taken rather than left behind:
            // left over it would let a later waiter through without any notify.
            if (m_notifyCount != 0)
            {
                --m_notifyCount;
                return true;
            }
            return false;
        }
        if (in_deadline == nullptr)
        {
            kelvo_abort("pthread_cond_wait() failed: (%d) %s", result, Kelvo::kelvo_strerror(result).c_str());
        }
        kelvo_abort("pthread_cond_timedwait(%u) failed: (%d) %s", in_milliseconds, result,
                    Kelvo::kelvo_strerror(result).c_str());
    }
}

void ConditionVariable::Notify() noexcept
{
    // The counters belong to the lock's owner.
    KELVO_ABORT_ASSERT(IsHeldByCurrentThread());
    if (m_waitCount > m_notifyCount)
    {
        KELVO_ABORT_ASSERT(m_notifyCount != KELVO_UINT32_MAX);
        ++m_notifyCount;
    }
    ::pthread_cond_signal(&m_condition);
}

void ConditionVariable::NotifyAll() noexcept
{
    KELVO_ABORT_ASSERT(IsHeldByCurrentThread());
    m_notifyCount = m_waitCount;
    ::pthread_cond_broadcast(&m_condition);
}

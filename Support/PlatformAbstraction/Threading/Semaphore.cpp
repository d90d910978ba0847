#include "Support/PlatformAbstraction/Threading/Semaphore.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/Threading/ThreadingUtils.h"
#include "Support/Exceptions/SupportException.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

using namespace Kelvo::Support;

// The count lives under a mutex beside a condition on the monotonic clock, rather than in a
// system semaphore: timed semaphore waits on that clock are not seen by every thread checker
// in use, and a condition wait is never cut short by a signal.

namespace
{
    // Holds the semaphore's mutex for a scope.
    class MutexHold
    {
    public:
        explicit MutexHold(pthread_mutex_t& io_mutex) noexcept : m_mutex(io_mutex)
        {
            CheckThreadingResult(::pthread_mutex_lock(&m_mutex), "pthread_mutex_lock()");
        }

        ~MutexHold()
        {
            CheckThreadingResult(::pthread_mutex_unlock(&m_mutex), "pthread_mutex_unlock()");
        }

        MutexHold(const MutexHold&) = delete;
        MutexHold& operator=(const MutexHold&) = delete;

    private:
        pthread_mutex_t& m_mutex;
    };
}

Semaphore::Semaphore() : Semaphore(0)
{
}

Semaphore::Semaphore(std::int32_t in_initialCount) : m_count(in_initialCount)
{
    if (in_initialCount < 0)
    {
        KELVO_THROW(SupportException(SupportError(KV_ERR_SEM_MAX_VALUE)));
    }
    pthread_condattr_t attributes;
    int result = ::pthread_condattr_init(&attributes);
    if (result == 0)
    {
        result = ::pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        if (result == 0)
        {
            result = ::pthread_cond_init(&m_available, &attributes);
        }
        ::pthread_condattr_destroy(&attributes);
    }
    if (result != 0)
    {
        std::vector<LocalizableString> parameters;
        parameters.emplace_back(kelvo_wstring(Kelvo::kelvo_strerror(result)));
        KELVO_THROW(SupportException(SupportError(KV_ERR_SEM_INIT), std::move(parameters)));
    }
}

Semaphore::~Semaphore()
{
    ::pthread_cond_destroy(&m_available);
    ::pthread_mutex_destroy(&m_mutex);
}

bool Semaphore::Down()
{
    MutexHold hold(m_mutex);
    while (m_count == 0)
    {
        CheckThreadingResult(::pthread_cond_wait(&m_available, &m_mutex), "pthread_cond_wait()");
    }
    --m_count;
    return true;
}

bool Semaphore::TryDown(std::uint32_t in_milliseconds)
{
    MutexHold hold(m_mutex);
    if (m_count == 0 && in_milliseconds != 0)
    {
        const struct timespec deadline = MonotonicDeadline(in_milliseconds);
        while (m_count == 0)
        {
            const int result = ::pthread_cond_timedwait(&m_available, &m_mutex, &deadline);
            if (result == ETIMEDOUT)
            {
                break;
            }
            CheckThreadingResult(result, "pthread_cond_timedwait()");
        }
    }
    if (m_count == 0)
    {
        return false;
    }
    --m_count;
    return true;
}

void Semaphore::Up()
{
    {
        MutexHold hold(m_mutex);
        if (m_count != INT32_MAX)
        {
            ++m_count;
            // Signalled while the mutex is held: once it is released, a waiter may take the
            // count and destroy this object.
            CheckThreadingResult(::pthread_cond_signal(&m_available), "pthread_cond_signal()");
            return;
        }
    }
    KELVO_THROW(SupportException(SupportError(KV_ERR_SEM_MAX_VALUE)));
}

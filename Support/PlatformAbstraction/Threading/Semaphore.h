#pragma once

#include <cstdint>

#include <pthread.h>

namespace Kelvo::Support
{
    /// A counting semaphore with a maximum count of INT32_MAX.
    ///
    /// It may be destroyed as soon as a waiter's Down or TryDown has returned: Up touches
    /// nothing after the count it adds can be taken. Timed waits run on the monotonic clock,
    /// and a signal delivered to a waiting thread never lets it through without a count.
    class Semaphore
    {
    public:
        /// Count 0.
        Semaphore();

        /// A negative count throws SupportException (KV_ERR_SEM_MAX_VALUE); a failure of the
        /// system throws SupportException (KV_ERR_SEM_INIT).
        explicit Semaphore(std::int32_t in_initialCount);

        ~Semaphore();

        Semaphore(const Semaphore&) = delete;
        Semaphore& operator=(const Semaphore&) = delete;

        /// Waits without limit for a count and takes it; always true.
        bool Down();

        /// Takes a count when one comes within in_milliseconds (0: only when one is there
        /// now). True when a count was taken.
        bool TryDown(std::uint32_t in_milliseconds);

        /// Adds one count; passing the maximum throws SupportException (KV_ERR_SEM_MAX_VALUE).
        void Up();

    private:
        pthread_mutex_t m_mutex = PTHREAD_MUTEX_INITIALIZER;
        pthread_cond_t m_available;
        std::int32_t m_count = 0;
    };
}

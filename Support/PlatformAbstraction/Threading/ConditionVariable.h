#pragma once

#include <cstdint>

#include <pthread.h>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    /// A condition variable that is also its own lock: callers enter it (through
    /// CriticalSectionLock) around every wait and notify. A wait must hold the lock exactly
    /// once, since only then can the sleep release it.
    ///
    /// Wake-ups are counted: a notify grants one wake-up to a thread that is waiting at that
    /// moment, so spurious wake-ups never reach the caller and a notify with no waiter is
    /// lost. Timed waits run on the monotonic clock. Failures of the system end the process.
    class ConditionVariable : public CriticalSection
    {
    public:
        ConditionVariable() noexcept;

        /// Having a waiter at this point ends the process.
        ~ConditionVariable() override;

        /// Waits without limit for a notification.
        void Wait() noexcept;

        /// Waits at most in_milliseconds for a notification (0 means no limit, not a poll).
        /// True when notified, false when the time ran out.
        bool Wait(std::uint32_t in_milliseconds) noexcept;

        /// Wakes one waiter.
        void Notify() noexcept;

        /// Wakes every current waiter.
        void NotifyAll() noexcept;

    private:
        /// Sleeps until notified, or until the monotonic deadline when one is given.
        bool WaitUntil(const struct timespec* in_deadline, std::uint32_t in_milliseconds) noexcept;

        pthread_cond_t m_condition;

        /// Threads currently inside a wait.
        std::uint32_t m_waitCount = 0;

        /// Wake-ups granted and not yet consumed; never larger than m_waitCount.
        std::uint32_t m_notifyCount = 0;
    };
}

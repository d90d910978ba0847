#pragma once

#include <cstdint>
#include <memory>

#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/PlatformAbstraction/Threading/Semaphore.h"
#include "Support/PlatformAbstraction/Threading/Thread.h"

namespace Kelvo::Tolva
{
    class TolvaConnection;

    /// One timed connection attempt: runs the connection's Establish on its own thread so
    /// that the connecting thread can give up when the login timeout passes. The attempt
    /// may go on after that; its outcome is then ignored, and whoever deletes the object
    /// (the next attempt, Disconnect, the connection's destructor) joins it first.
    class TolvaConnEstablishThread : public Support::Thread
    {
    public:
        /// The wait is held in 32-bit milliseconds: a longer timeout is held at the
        /// largest wait that fits instead of wrapping round to a short one.
        TolvaConnEstablishThread(TolvaConnection* in_connection, std::int32_t in_timeoutSeconds);

        /// Joins the thread (waits for an abandoned attempt to end).
        ~TolvaConnEstablishThread() override;

        /// Starts the thread (errors of Thread::Start pass to the caller) and marks the
        /// attempt as started.
        void StartAttempt();

        /// On the connecting thread after StartAttempt: returns when the attempt succeeded, throws
        /// its error when it failed, "TolvaConnTimeoutError" (HYT01) when it did not end in
        /// time, "TolvaFailedToConnectWithUnknownError" when it failed without an error of
        /// the driver's kind. Returns at once for a thread never started.
        void WaitForCompletion();

        /// The wait in milliseconds.
        std::uint32_t GetTimeoutMilliseconds() const
        {
            return m_timeout;
        }

    protected:
        void Run() override;

    private:
        TolvaConnection* m_connection;
        Support::Semaphore m_done{0};
        Support::CriticalSection m_resultLock;
        std::unique_ptr<Support::ErrorException> m_error;
        std::uint32_t m_timeout;
        bool m_succeeded = false;
        /// The thread was started (it may have finished since); guarded by m_resultLock.
        bool m_isStarted = false;
    };
}

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/PlatformAbstraction/Threading/ITask.h"
#include "Support/PlatformAbstraction/Threading/Semaphore.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
    class ThreadPool;
}

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    /// Milliseconds on a clock that never steps back (steady_clock by default); heartbeats
    /// are scheduled on it, so a change of the wall clock neither stalls nor hurries them.
    using DSHeartbeatClock = std::function<std::uint64_t()>;

    /// The steady clock in milliseconds.
    std::uint64_t DSSteadyClockMilliseconds();

    /// A piece of work repeated at a fixed interval while its creator lives. The manager owns
    /// a registered handler; its creator keeps a plain pointer only to stop it.
    class DSHeartbeatHandler
    {
    public:
        /// The shortest interval: a shorter one (0 included) is taken as this, so a handler
        /// never makes its manager spin.
        static constexpr std::uint64_t MIN_INTERVAL_MS = 1000;

        /// The first heartbeat is due one interval after construction.
        explicit DSHeartbeatHandler(Support::ILogger* in_logger, DSHeartbeatClock in_clock = &DSSteadyClockMilliseconds);
        virtual ~DSHeartbeatHandler();

        DSHeartbeatHandler(const DSHeartbeatHandler&) = delete;
        DSHeartbeatHandler& operator=(const DSHeartbeatHandler&) = delete;

        /// The id naming the handler in log lines.
        virtual kelvo_string GetUniqueId() = 0;

        /// The interval in seconds.
        virtual std::uint64_t GetHeartbeatInterval() = 0;

        /// One heartbeat; may throw.
        virtual void HandleSendHeartbeat() = 0;

        /// The last send time plus the interval; the largest value (never due) when that
        /// overflows.
        std::uint64_t GetNextHeartbeatSendTimeConst();

        /// The same, logged at DEBUG.
        std::uint64_t GetNextHeartbeatSendTime();

        /// One attempt; errors are logged at WARNING and kept in. False when stopped.
        bool SendHeartbeat();

        void SetHeartbeatManagerLogger(Support::ILogger* in_logger);

        /// Stop asked for by the creator, with a last line in the creator's log.
        void Stop();

        /// Stop without that line; logs go to the manager's log from now on.
        void SwitchToHeartBeatManagerLoggerAndStop();

        bool IsStopped();

    private:
        Support::CriticalSection m_lock;
        Support::ILogger* m_logger;
        Support::ILogger* m_managerLogger;
        DSHeartbeatClock m_clock;
        std::uint64_t m_lastSendTime;
        bool m_stopped;
    };

    /// Sends the heartbeats of its handlers as they fall due, earliest first, as one long task
    /// on a pool thread, sleeping on a semaphore in between (at most the maximum sleep,
    /// "HeartBeatManagerMaxSleepInterval" seconds, 30 by default). Each heartbeat is sent on
    /// a sender thread of the manager's own and waited for at most SEND_WAIT_MS: one whose
    /// server does not answer goes on waiting there (its handler is out of the list, so it
    /// is not sent again meanwhile and comes back when it ends) while the others are sent.
    class DSHeartbeatManager : public Support::ITask
    {
    public:
        static constexpr std::uint32_t DEFAULT_MAX_SLEEP_MS = 30000;

        /// The shortest sleep: a maximum of 0 would poll without ever sleeping.
        static constexpr std::uint32_t MIN_SLEEP_MS = 100;

        /// How long the loop waits for one heartbeat before it sends the next one due.
        static constexpr std::uint32_t SEND_WAIT_MS = 1000;

        /// Heartbeats that may wait for their servers at once; more wait for a sender.
        static constexpr std::uint32_t MAX_SENDERS = 16;

        /// How long the end of a manager (or of the pool that runs the managers) waits for
        /// its threads once it stopped them.
        static constexpr std::uint32_t STOP_WAIT_MS = 30000;

        /// The maximum sleep from the driver-wide setting.
        explicit DSHeartbeatManager(Support::ILogger* in_logger, DSHeartbeatClock in_clock = &DSSteadyClockMilliseconds);

        /// Stops the loop, then deletes the handlers.
        ~DSHeartbeatManager() override;

        /// Takes ownership of the handler, for the loop to file; wakes the loop when it
        /// sleeps past the handler's next heartbeat time.
        void RegisterHeartbeatHandler(std::unique_ptr<DSHeartbeatHandler> in_handler);

        /// The loop; returns after Stop.
        void Run() override;

        /// Ends the loop (waiting for the heartbeats in progress) and stops every handler; a
        /// second call finds nothing more to wait for.
        void Stop();

        /// At the process's exit, for the managers of a driver the application never
        /// released: stops every manager that lives and joins its senders, within in_boundMs
        /// in all. A manager whose heartbeat still waits for its server then is left to the
        /// exit (logged).
        static void StopAllAtExit(std::uint32_t in_boundMs);

        /// Ends the current wait early, so that the loop reads the clock again.
        void Wake();

        std::uint32_t GetMaximumSleep() const
        {
            return m_maxSleepMs;
        }

        /// The manager's own logger, which outlives every handler.
        Support::ILogger* GetLogger() const
        {
            return m_logger;
        }

        /// Milliseconds of a seconds text: seconds x 1000, saturated at 4294967295 and
        /// raised to MIN_SLEEP_MS; the default for a text that is not an unsigned 32-bit
        /// number (logged at DEBUG) or NULL.
        static std::uint32_t ParseMaximumSleep(const kelvo_wstring& in_seconds, Support::ILogger* in_logger);

    private:
        friend class DSHeartbeatManagerFactory;

        /// One heartbeat on a sender thread: the handler is the send's until it ends, then
        /// filed again (or deleted when stopped).
        class Send : public Support::ITask
        {
        public:
            Send(DSHeartbeatManager& io_manager, std::unique_ptr<DSHeartbeatHandler> in_handler) :
                m_manager(io_manager), m_handler(std::move(in_handler))
            {
            }

            void Run() override;

            DSHeartbeatManager& m_manager;
            std::unique_ptr<DSHeartbeatHandler> m_handler;
            /// Set under the manager's send lock, the send's last touch of itself.
            bool m_isDone = false;
        };

        /// Stop, waiting until in_deadline at most (none: no limit); true when the loop and
        /// every heartbeat ended.
        bool StopUntil(std::optional<std::chrono::steady_clock::time_point> in_deadline);

        /// Stops the senders' pool and joins its threads, once (the caller holds
        /// m_sendersLock).
        void StopSenders();

        /// Sends the handler's heartbeat on a sender and waits for it at most SEND_WAIT_MS.
        void Dispatch(std::unique_ptr<DSHeartbeatHandler> in_handler);

        /// Deletes the sends that ended (the caller holds the send lock).
        void ReapSends();

        /// Pushes a handler on the arrivals and wakes the loop when it sleeps past it.
        void PushArrival(std::unique_ptr<DSHeartbeatHandler> in_handler);

        /// The driver-wide "HeartBeatManagerMaxSleepInterval" through ParseMaximumSleep.
        static std::uint32_t ReadMaximumSleep(Support::ILogger* in_logger);

        /// Files the handler under its next heartbeat time (the caller holds the list lock).
        void InsertHandler(std::unique_ptr<DSHeartbeatHandler> in_handler);

        /// Files the handlers registered since the last filing (the caller holds the list
        /// lock).
        void FileArrivals();

        /// The handlers by their next heartbeat time, soonest first (in the order registered
        /// among equal times). Filing puts one handler in place instead of sorting them all:
        /// every execution registers one, and a handler stays until its next heartbeat, so
        /// under load the list holds thousands.
        std::multimap<std::uint64_t, std::unique_ptr<DSHeartbeatHandler>> m_handlers;
        Support::CriticalSection m_listLock;
        /// A registered handler not yet filed.
        struct Arrival
        {
            std::unique_ptr<DSHeartbeatHandler> m_handler;
            /// The one registered before (owned).
            Arrival* m_next = nullptr;
        };

        /// Registrations are pushed here, newest first, without a lock; the loop takes them
        /// all at once and files them, so that only the loop (and Stop) walks the list.
        std::atomic<Arrival*> m_arrivals{nullptr};
        /// Until when (on the manager's clock) the loop sleeps without filing: a handler due
        /// before wakes it. 0 while the loop is awake, as it files what arrived before it
        /// sleeps again.
        std::atomic<std::uint64_t> m_sleepsUntil{0};
        /// Guards the three flags; the loop's end is announced on m_loopEnded.
        std::mutex m_stopLock;
        std::condition_variable m_loopEnded;
        Support::Semaphore m_wakeUp;
        Support::ILogger* m_logger;
        DSHeartbeatClock m_clock;
        std::uint32_t m_maxSleepMs;
        bool m_stopRequested;
        bool m_runLoopStopped;
        /// Handed to a pool: Stop waits for the loop to end.
        bool m_posted;
        /// The heartbeats sent and not yet deleted; their end is announced on m_sendEnded.
        std::mutex m_sendLock;
        std::condition_variable m_sendEnded;
        std::list<std::unique_ptr<Send>> m_sends;
        std::unique_ptr<Support::ThreadPool> m_senders;
        /// Guards m_senders' end (null once stopped): the exit and the destructor may both
        /// end it.
        std::mutex m_sendersLock;
    };

    /// Owns the pool that runs the managers (no limit on threads: one per manager).
    class DSHeartbeatManagerFactory
    {
    public:
        explicit DSHeartbeatManagerFactory(Support::ILogger* in_logger);

        /// Stops and deletes the pool: every manager must be stopped first.
        ~DSHeartbeatManagerFactory();

        DSHeartbeatManagerFactory(const DSHeartbeatManagerFactory&) = delete;
        DSHeartbeatManagerFactory& operator=(const DSHeartbeatManagerFactory&) = delete;

        /// A new manager, already running on the pool; the caller owns it.
        std::unique_ptr<DSHeartbeatManager> CreateHeartbeatManager(
            Support::ILogger* in_logger,
            DSHeartbeatClock in_clock = &DSSteadyClockMilliseconds);

        Support::ThreadPool* GetThreadPool();

    private:
        std::unique_ptr<Support::ThreadPool> m_pool;
        Support::CriticalSection m_poolLock;
        Support::ILogger* m_logger;
    };
}

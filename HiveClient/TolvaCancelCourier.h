#pragma once
// The cancel requests a statement leaves behind when it gives up: sent on a thread of the
// connection's own, so that the application's call returns at its time-out or cancel while
// the server is still asked to cancel the operation once it answers again.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "generated/TCLIService.h"

namespace apache::thrift::transport
{
    class TSocket;
}

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class TolvaHiveCxnPool;
    class TolvaSettings;
    class TolvaTCLIServiceIf;

    /// Sends CancelOperation for the operations handed to it, one after the other, each on a
    /// connection borrowed from the pool and bounded by CancelTimeout (its opening too). Its
    /// thread runs only while requests are left. Owned by the pool, which it borrows from:
    /// Stop (at the latest the destructor, before the pool's connections go) drops what is
    /// not sent yet, ends the wait of the request under way and joins the thread.
    class TolvaCancelCourier
    {
    public:
        /// The pool, settings and logger (may be null) outlive the courier.
        TolvaCancelCourier(TolvaHiveCxnPool& in_pool, const TolvaSettings& in_settings, Support::ILogger* in_logger);

        ~TolvaCancelCourier();

        TolvaCancelCourier(const TolvaCancelCourier&) = delete;
        TolvaCancelCourier& operator=(const TolvaCancelCourier&) = delete;

        /// Queues the request and returns at once; ignored once stopped. Never throws.
        void Send(const apache::hive::service::cli::thrift::TOperationHandle& in_handle);

        /// Sends nothing more: what is queued is dropped, the request under way is ended
        /// (its connection or opening shut down) and the thread joined.
        void Stop();

        /// At the process's exit, for the couriers of connections the application never
        /// freed: stops every courier that lives, each thread joined once it returned, within
        /// in_boundMs in all; a thread still running then is left to the exit (detached,
        /// logged). Its courier is stopped for good.
        static void StopAllAtExit(std::uint64_t in_boundMs);

    private:
        /// Stop, waiting for the thread to return until in_deadline (none: no limit); true
        /// when it was joined (or none ran).
        bool StopUntil(std::optional<std::chrono::steady_clock::time_point> in_deadline);

        void Run();

        /// Sends one request; never throws.
        void SendOne(const apache::hive::service::cli::thrift::TOperationHandle& in_handle);

        TolvaHiveCxnPool& m_pool;
        const TolvaSettings& m_settings;
        Support::ILogger* m_logger;

        /// Guards the fields below.
        std::mutex m_mutex;
        std::deque<apache::hive::service::cli::thrift::TOperationHandle> m_queue;
        std::thread m_thread;
        /// The thread runs (it clears this under the lock before it returns, and tells
        /// m_ended).
        bool m_isRunning = false;
        std::condition_variable m_ended;
        bool m_isStopping = false;
        /// The connection of the request under way, and the socket of an opening for it
        /// (null: none): what Stop shuts down.
        TolvaTCLIServiceIf* m_inFlight = nullptr;
        apache::thrift::transport::TSocket* m_openingSocket = nullptr;
    };
}

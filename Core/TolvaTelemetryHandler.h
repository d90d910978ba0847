#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Core/TolvaTelemetryPayload.h"
#include "DriverCommon/ITolvaTelemetryHandler.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class TolvaSettings;
    class TolvaLogger;
    class ITelemetryTransport;

    /// What the telemetry thread works with, taken from the connection when it starts.
    struct TelemetryThreadSettings
    {
        /// The key of the shared feature-flag answer: the connection's host.
        kelvo_string m_host;
        kelvo_string m_featureFlagsEndpoint;
        /// Empty when the connection's telemetry may go nowhere: the thread then asks and
        /// posts nothing.
        kelvo_string m_postUrl;
        /// The Authorization header, made for each request (a token may be renewed); null
        /// or false: no header.
        std::function<bool(kelvo_string&)> m_authorization;
        std::int32_t m_batchSize = 200;
        std::int32_t m_timerMs = 120000;
        /// One pass of the loop: posts that are due, the flag when it expired.
        std::chrono::milliseconds m_passInterval{1000};
        /// Attaches the handler to the logger whose errors it records (true) or detaches it
        /// (false); called by the thread whenever the service's flag turns, and with false
        /// when the thread ends. Null: no logger to attach.
        std::function<void(bool)> m_attachToLogger;
    };

    /// A connection's telemetry: the records of its sessions and of the driver errors its
    /// logger forwards, queued until they are posted. Only the SQLSTATE and the message key
    /// of an error come here, never message texts, statement texts, values or settings
    /// beyond the connection parameters of the records.
    ///
    /// The queue is bounded: at MAX_PENDING_LOGS the oldest record gives way (and is
    /// counted). Queueing never throws: a record that cannot be made (the random source
    /// failed, memory ran out) is dropped and counted. Every member may be called from any
    /// thread.
    ///
    /// A handler owned by a std::shared_ptr (the connection's) attaches itself to the
    /// connection's logger while the service's flag is on, so the logger's errors reach it
    /// only then; the logger shares the ownership, so a thread logging while the connection
    /// lets the handler go never uses a freed one.
    class TolvaTelemetryHandler : public ITolvaTelemetryHandler, public std::enable_shared_from_this<TolvaTelemetryHandler>
    {
    public:
        /// Records waiting at most; the oldest is dropped for a new one beyond.
        static constexpr std::size_t MAX_PENDING_LOGS = 1000;

        /// The current system time in milliseconds since 1970; tests replace it.
        using Clock = std::function<std::int64_t()>;

        /// A handler whose records carry no system configuration or connection parameters.
        TolvaTelemetryHandler();

        /// A handler of the connection: its records carry the system configuration, the
        /// connection's parameters (InitDriverConnectionParams) and its user agent, all
        /// taken now.
        explicit TolvaTelemetryHandler(const TolvaSettings& in_settings);

        /// Stops the thread (Stop) when it runs.
        ~TolvaTelemetryHandler() override;

        TolvaTelemetryHandler(const TolvaTelemetryHandler&) = delete;
        TolvaTelemetryHandler& operator=(const TolvaTelemetryHandler&) = delete;

        /// Queues an error record: its custom SQLSTATE (empty when it has none) and its
        /// message key, with the session and statement ids of now.
        virtual void AddDriverErrorInfo(const kelvo_string& in_sqlState, const kelvo_string& in_messageKey) noexcept;

        void SetSessionId(const kelvo_string& in_sessionId) override;

        void AddDriverConnectionLog() noexcept override;

        kelvo_string GetSessionId() const;

        void SetSqlStatementId(const kelvo_string& in_statementId) override;

        kelvo_string GetSqlStatementId() const;

        /// How many connection records were queued since the handler was made.
        std::size_t GetDriverConnectionLogCount() const;

        /// How many error records were queued since the handler was made.
        std::size_t GetDriverErrorCount() const;

        /// How many records were dropped unposted: pushed out of a full queue or not made.
        std::size_t GetDroppedLogCount() const;

        /// How many records wait.
        std::size_t GetPendingLogCount() const;

        /// The waiting records, oldest first; the queue is empty afterwards.
        std::vector<TelemetryFrontendLog> TakePendingLogs();

        /// The document that posts the records, stamped with the upload time of now; empty
        /// for no records.
        kelvo_string GeneratePayload(const std::vector<TelemetryFrontendLog>& in_records) const;

        /// Called when the connection disconnects: the handler takes nothing more afterwards,
        /// and a running thread is told to end (it posts what waits once, see Stop). Returns
        /// at once.
        virtual void OnThreadExit();

        void SetClock(Clock in_clock);

        /// The thread settings of a connection: its host, feature-flag endpoint, batch size
        /// and timer, the post URL of GetTelemetryUrl and its bearer header.
        static TelemetryThreadSettings ReadThreadSettings(const TolvaSettings& in_settings);

        /// Starts the telemetry thread: it asks for the feature flag (the process-wide answer
        /// of the host while it is fresh, the host's connections one at a time), then once a
        /// pass posts the waiting records when the batch size is reached or the timer passed
        /// with records waiting, and asks again when the answer expires; records wait while
        /// the flag is off and are dropped when it turns off. Once only.
        void Start(TelemetryThreadSettings in_settings, std::unique_ptr<ITelemetryTransport> in_transport,
                   Support::ILogger* in_log);

        /// The thread's attachment to the logger (TelemetryThreadSettings::m_attachToLogger):
        /// attaching shares the handler's owner with the logger (nothing is attached to a
        /// handler no std::shared_ptr owns); detaching lets it go only when it is the one
        /// attached.
        std::function<void(bool)> LoggerAttachment(TolvaLogger* in_logger);

        /// Starts the thread for the connection: ReadThreadSettings and the requests over
        /// the REST call with the connection's settings, which outlive the handler's thread.
        /// With in_errorSource the handler attaches itself to that logger while the flag is
        /// on (the logger outlives the thread).
        void StartForConnection(const TolvaSettings& in_settings, Support::ILogger* in_log,
                                TolvaLogger* in_errorSource = nullptr);

        /// Ends the thread and waits for it: with the flag on it posts the waiting records
        /// once more, without retries and within the final post's time-out, before it ends.
        /// A wait between retries and the wait for a host's flag end at once.
        void Stop() noexcept;

        /// Waits for the thread told to end (OnThreadExit) to finish its final post.
        void JoinThread() noexcept;

        /// Waits up to the time unless the handler is told to stop; true when it is.
        bool WaitForStop(std::chrono::milliseconds in_time);

        /// The service's flag as last read.
        bool IsTelemetryEnabled() const
        {
            return m_isTelemetryEnabled.load();
        }

        /// Final posts wait at most this long for the service.
        static constexpr std::int32_t FINAL_POST_TIMEOUT_MS = 5000;

    private:
        /// A record of now with the parts every record carries; the session id under the lock.
        TelemetryFrontendLog MakeRecord() const;

        /// Appends under the lock, pushing the oldest record out of a full queue.
        void Enqueue(TelemetryFrontendLog&& in_record, std::size_t& io_kindCount);

        std::int64_t Now() const;

        /// Takes no more records and tells the thread to end.
        void SignalStop() noexcept;

        void Run();
        /// Reads the flag and when to ask again: the host's shared answer, else the service.
        void UpdateTelemetryEnabledByServer();
        /// Attaches the handler to the logger while the flag is on, detaches it otherwise.
        void UpdateTolvaLoggerTelemetryHandler() noexcept;
        void DetachFromLogger() noexcept;
        /// Posts the batch; a failure is logged and the batch is done with either way.
        void PostTelemetry(const std::vector<TelemetryFrontendLog>& in_batch, bool in_isFinal);

        TelemetrySystemConfiguration m_systemConfiguration;
        DriverConnectionParams m_driverConnectionParams;
        kelvo_string m_userAgent;
        Clock m_clock;

        /// Guards the ids, the queue, the counts and the stop mark.
        mutable Support::CriticalSection m_logsLock;
        kelvo_string m_sessionId;
        kelvo_string m_sqlStatementId;
        std::deque<TelemetryFrontendLog> m_pendingLogs;
        std::size_t m_driverErrorCount = 0;
        std::size_t m_driverConnectionLogCount = 0;
        std::atomic<std::size_t> m_droppedLogCount = 0;
        bool m_isStopped = false;

        // The thread. Its settings, transport and logger are set before it starts and then
        // used by it alone.
        TelemetryThreadSettings m_threadSettings;
        std::unique_ptr<ITelemetryTransport> m_transport;
        Support::ILogger* m_log = nullptr;
        std::atomic<bool> m_isTelemetryEnabled = false;
        /// Seconds since 1970 when the flag is to be asked again; the thread's alone.
        std::int64_t m_telemetryEnabledExpiry = 0;
        std::mutex m_stopMutex;
        std::condition_variable m_stopCondition;
        bool m_isStopping = false;
        std::thread m_thread;
    };
}

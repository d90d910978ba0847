#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "Core/TolvaTelemetryPayload.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Tolva
{
    class TolvaSettings;

    /// A connection's telemetry: the records of its sessions and of the driver errors its
    /// logger forwards, queued until they are posted. Only the SQLSTATE and the message key
    /// of an error come here, never message texts, statement texts, values or settings
    /// beyond the connection parameters of the records.
    ///
    /// The queue is bounded: at MAX_PENDING_LOGS the oldest record gives way (and is
    /// counted). Queueing never throws: a record that cannot be made (the random source
    /// failed, memory ran out) is dropped and counted. Every member may be called from any
    /// thread.
    class TolvaTelemetryHandler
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

        virtual ~TolvaTelemetryHandler() = default;

        TolvaTelemetryHandler(const TolvaTelemetryHandler&) = delete;
        TolvaTelemetryHandler& operator=(const TolvaTelemetryHandler&) = delete;

        /// Queues an error record: its custom SQLSTATE (empty when it has none) and its
        /// message key, with the session and statement ids of now.
        virtual void AddDriverErrorInfo(const kelvo_string& in_sqlState, const kelvo_string& in_messageKey) noexcept;

        /// The server's session id (hexadecimal text) for later records.
        virtual void SetSessionId(const kelvo_string& in_sessionId);

        /// Queues a connection record with the session id of now.
        virtual void AddDriverConnectionLog() noexcept;

        kelvo_string GetSessionId() const;

        /// The operation id (lower-case hexadecimal) of the statement that runs now, for the
        /// error records that follow.
        virtual void SetSqlStatementId(const kelvo_string& in_statementId);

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

        /// Called when the connection disconnects: the handler takes nothing more afterwards.
        virtual void OnThreadExit();

        void SetClock(Clock in_clock);

    private:
        /// A record of now with the parts every record carries; the session id under the lock.
        TelemetryFrontendLog MakeRecord() const;

        /// Appends under the lock, pushing the oldest record out of a full queue.
        void Enqueue(TelemetryFrontendLog&& in_record, std::size_t& io_kindCount);

        std::int64_t Now() const;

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
    };
}

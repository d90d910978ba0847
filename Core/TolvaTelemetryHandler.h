#pragma once

#include <cstddef>

#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Tolva
{
    /// A connection's telemetry: the driver errors its logger forwards. Only the SQLSTATE
    /// and the message text of an error come here, never server texts, statement texts or
    /// settings. This build sends nothing anywhere: it counts what it was given and drops
    /// it, so the forwarding rules can be relied on before a sender exists.
    class TolvaTelemetryHandler
    {
    public:
        TolvaTelemetryHandler() = default;
        virtual ~TolvaTelemetryHandler() = default;

        TolvaTelemetryHandler(const TolvaTelemetryHandler&) = delete;
        TolvaTelemetryHandler& operator=(const TolvaTelemetryHandler&) = delete;

        /// One driver error: its custom SQLSTATE (empty when it has none) and its message
        /// text.
        virtual void AddDriverErrorInfo(const kelvo_string& in_sqlState, const kelvo_string& in_message);

        /// The server's session id (hexadecimal text) for later records.
        virtual void SetSessionId(const kelvo_string& in_sessionId);

        /// Queues a connection record for the next payload.
        virtual void AddDriverConnectionLog();

        kelvo_string GetSessionId() const;

        /// The operation id (lower-case hexadecimal) of the statement that runs now, for the
        /// records that follow.
        virtual void SetSqlStatementId(const kelvo_string& in_statementId);

        kelvo_string GetSqlStatementId() const;

        /// How many connection records were queued since the handler was made.
        std::size_t GetDriverConnectionLogCount() const;

        /// Called when the connection disconnects: whatever is queued is posted; the
        /// handler takes nothing more afterwards.
        virtual void OnThreadExit();

        /// How many errors were given since the handler was made.
        std::size_t GetDriverErrorCount() const;

    private:
        mutable Support::CriticalSection m_lock;
        std::size_t m_driverErrorCount = 0;
        std::size_t m_driverConnectionLogCount = 0;
        kelvo_string m_sessionId;
        kelvo_string m_sqlStatementId;
        bool m_isStopped = false;
    };
}

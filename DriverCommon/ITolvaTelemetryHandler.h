#pragma once

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    /// What the service client tells the connection's telemetry: the session it opened and
    /// the statement that runs now. The settings record carries it, so the client reaches it
    /// without knowing how records are queued and posted.
    class ITolvaTelemetryHandler
    {
    public:
        virtual ~ITolvaTelemetryHandler() = default;

        /// The server's session id (hexadecimal text) for later records.
        virtual void SetSessionId(const Support::kelvo_string& in_sessionId) = 0;

        /// Queues a connection record with the session id of now.
        virtual void AddDriverConnectionLog() noexcept = 0;

        /// The operation id (lower-case hexadecimal) of the statement that runs now, for the
        /// error records that follow.
        virtual void SetSqlStatementId(const Support::kelvo_string& in_statementId) = 0;
    };
}

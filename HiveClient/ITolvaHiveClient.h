#pragma once

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    /// A service client: the statement's or the connection's way to the server session. The
    /// calls the driver core makes of it are listed here; the client that runs them against
    /// a server is the client factory's to make.
    class ITolvaHiveClient
    {
    public:
        virtual ~ITolvaHiveClient() = default;

        /// Runs one statement text on the session. The execution data is the caller's,
        /// passed through unchanged.
        virtual void ExecuteStatement(const kelvo_string& in_statement, void* in_executionData) = 0;

        /// The name the server gives itself.
        virtual kelvo_string GetServerName() = 0;

        /// The server's version text.
        virtual kelvo_string GetServerVersion() = 0;

        /// Commits the session's open transaction.
        virtual void SendCommit() = 0;

        /// Proves the server can be reached and the session opened; throws when not. The
        /// connect flow runs it once per connect.
        virtual void TestConnection() = 0;
    };
}

#pragma once

#include <functional>

#include "Support/KelvoStringUtils.h"

namespace apache::hive::service::cli::thrift
{
    class TExecuteStatementReq;
    class TStatus;
    class TOperationHandle;
    class TCLIServiceIf;
}

namespace apache::thrift
{
    class TException;
}

namespace Kelvo::Support
{
    class ErrorException;
    class ILogger;
    class SQLState;
}

namespace Kelvo::Tolva
{
    class TolvaSettings;

    /// The log rendering of a status: code name (or "Unknown status code" and the number),
    /// info messages in double quotes, SQL state, error code, error message in double
    /// quotes and the four presence flags, each on its own indented line.
    void TStatusToString(const apache::hive::service::cli::thrift::TStatus& in_status, kelvo_string& out_text);

    /// The service client's status check.
    class TolvaTCLIServiceUtils
    {
    public:
        /// Nothing for a success status, with or without information. Any other status is
        /// logged at DEBUG (operation name and rendering) and raised (component 100) as
        /// "TolvaHQLSyntaxOrSemanticError" for a syntax or semantic error of the statement,
        /// "TolvaTCLIServiceClientStatusError" for another failure with a server message and
        /// error code, "TolvaServerStatusErrorWithoutCode" for one whose code is 0 or absent, or
        /// "ErrorFromHiveWithEmptyErrorMsg" naming the operation when the server sent none.
        /// With UseSqlStateFromServer a five-character server state replaces the fixed one,
        /// except for a missing database, which is always 42000. Null settings count as the
        /// defaults.
        static void ThrowOnNotSuccess(
            const apache::hive::service::cli::thrift::TStatus& in_status,
            const char* in_operationName,
            Support::ILogger* in_logger,
            const TolvaSettings* in_settings);

        /// Asks for direct results of up to RowsFetchedPerBlock rows when they are in effect
        /// for the session (logged at DEBUG); otherwise leaves the request as it is.
        static void SetExecStmtDirectResultReq(apache::hive::service::cli::thrift::TExecuteStatementReq& io_request,
                                               const TolvaSettings& in_settings,
                                               Support::ILogger* in_logger);
    };

    /// Whose a request's failure is, when the call raised instead of answering.
    enum class TolvaReplyFault
    {
        /// The connection failed (lost, refused, timed out): a communication link failure.
        Transport,
        /// The server answered with an exception of its own.
        Server,
        /// The reply could not be read as an answer to the call: malformed, of another call or
        /// another sequence, or without a result. The driver's finding, not the server's.
        Unreadable
    };

    /// Classifies a Thrift failure of a request, on every request road alike. An application
    /// exception the client itself raised about the reply (wrong method name, message type or
    /// sequence id, missing result) is unreadable; any other one came from the server.
    TolvaReplyFault ClassifyReplyFault(const apache::thrift::TException& in_exception);

    /// Raises (component 100) the driver error for a request in_request that failed with
    /// in_exception: "TolvaConnFailedWithError" (08S01) for a transport failure,
    /// "TolvaServerRequestError" naming the request for the server's exception, and
    /// "TolvaServerReplyUnreadable" for a reply the driver could not read (both HY000).
    [[noreturn]] void ThrowReplyFault(const apache::thrift::TException& in_exception, const char* in_request);

    /// The error ThrowReplyFault raises, for a caller that only reports it.
    Support::ErrorException ReplyFaultError(const apache::thrift::TException& in_exception, const char* in_request);

    /// Sends one request by running in_call: a transport failure passes as it is (callers
    /// reconnect or retry on it), and so does the server's "unknown method" (callers fall back
    /// or name the call it lacks); any other Thrift failure raises ThrowReplyFault's error
    /// naming in_request.
    void SendServerRequest(const char* in_request, const std::function<void()>& in_call);

    /// Reads the SQL state a server sent: true, with the state, when it is five printable
    /// characters once surrounding blanks are trimmed; false for anything else (blanks only,
    /// NUL bytes, a shorter or longer text), which the caller replaces with its own state.
    bool ReadServerSqlState(const std::string& in_sqlState, Support::SQLState& out_state);

    /// Success, with or without information.
    bool IsSuccessStatus(const apache::hive::service::cli::thrift::TStatus& in_status);

    /// True for a syntax or semantic error of the statement: error code 10000 to 19999, a
    /// SQL state whose leading digits read 42000, or a parser or analyser message.
    bool IsSemanticAnalysisStatus(const apache::hive::service::cli::thrift::TStatus& in_status);

    /// True when a call failed because the server no longer knows the session, so that the
    /// caller may repeat it on a new one. Always false with InvalidSessionAutoRecover off;
    /// syntax and semantic errors (state 42000, codes 10000 to 49999) never count. Null
    /// settings count as the defaults.
    bool IsInvalidSessionStatus(
        const apache::hive::service::cli::thrift::TStatus& in_status,
        const TolvaSettings* in_settings);

    /// Closes a server operation on the given connection without ever raising: every
    /// failure is logged at DEBUG and reported only by a false result.
    bool CloseOperationNoThrow(
        const apache::hive::service::cli::thrift::TOperationHandle& in_operationHandle,
        apache::hive::service::cli::thrift::TCLIServiceIf* in_client,
        Support::ILogger* in_logger);
}

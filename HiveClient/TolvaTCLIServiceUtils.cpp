/*
 * Turns the two ways a Hive Thrift call can fail, a reply whose status is not a success and an
 * exception raised by the call itself, into the driver's own errors. A reply's status goes to
 * ThrowOnNotSuccess, which renders it for the log, settles which SQL state to report and then
 * picks the error by code, state and message text. An exception goes through SendServerRequest or
 * ThrowReplyFault, where ClassifyReplyFault decides which error it becomes. The predicates on a
 * status read the same fields without raising, and keep no state between calls.
 */
#include "HiveClient/TolvaTCLIServiceUtils.h"

#include <cstring>
#include <string>
#include <string_view>

#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "DriverCommon/TolvaSettings.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/SQLState.h"
#include "generated/TCLIService.h"

#include <thrift/TApplicationException.h>
#include <thrift/transport/TTransportException.h>

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        const char* TolvaStatusFlagText(bool in_flag)
        {
            return in_flag ? "true" : "false";
        }
    }

    // Replaces whatever out_text held, because the first step assigns and only the later ones
    // append. ThrowOnNotSuccess uses the result both for its log record and for the error it
    // raises when the server sent no message.
    void TStatusToString(const thrift::TStatus& in_status, kelvo_string& out_text)
    {
        // Indexed by the numeric status code, so the order of the names must follow the enum's
        // values from 0 to 4. A name added here also needs the upper bound of the range check
        // below raised.
        static constexpr const char* STATUS_NAMES[] = {"SUCCESS_STATUS", "SUCCESS_WITH_INFO_STATUS",
                                                       "STILL_EXECUTING_STATUS", "ERROR_STATUS",
                                                       "INVALID_HANDLE_STATUS"};
        out_text = "\n    TStatus.statusCode=";
        const auto code = static_cast<std::int32_t>(in_status.statusCode);
        // The code comes off the wire and may be outside the enum, so it is checked before it
        // indexes the table. A value out of range is printed as unsigned: 7 gives "7", and -1
        // gives "4294967295".
        if ((0 <= code) && (code <= 4))
        {
            out_text += STATUS_NAMES[code];
        }
        else
        {
            out_text += "\n    Unknown status code ";
            out_text += std::to_string(static_cast<std::uint32_t>(code));
        }
        out_text += "\n    TStatus.infoMessages=";
        // The messages follow one another with no separator but their quotes: a and b come out as
        // "a""b".
        for (const std::string& message : in_status.infoMessages)
        {
            out_text += "\"" + message + "\"";
        }
        out_text += "\n    TStatus.sqlState=" + in_status.sqlState;
        out_text += "\n    TStatus.errorCode=" + std::to_string(in_status.errorCode);
        out_text += "\n    TStatus.errorMessage=\"" + in_status.errorMessage + "\"";
        // The presence flags tell a field the server left out from one it sent with the default
        // value, such as an error code of 0.
        out_text += "\n    TStatus.__isset.errorCode: ";
        out_text += TolvaStatusFlagText(in_status.__isset.errorCode);
        out_text += "\n    TStatus.__isset.errorMessage: ";
        out_text += TolvaStatusFlagText(in_status.__isset.errorMessage);
        out_text += "\n    TStatus.__isset.infoMessages: ";
        out_text += TolvaStatusFlagText(in_status.__isset.infoMessages);
        out_text += "\n    TStatus.__isset.sqlState: ";
        out_text += TolvaStatusFlagText(in_status.__isset.sqlState);
    }

    namespace
    {
        /// The number the leading decimal digits of a SQL state give, read up to the first
        /// other character; none gives 0. It stops growing once past every five-digit state,
        /// so a long run of digits cannot overflow.
        std::uint32_t TolvaSqlStateLeadingNumber(const std::string& in_sqlState)
        {
            std::uint32_t number = 0;
            for (const char c : in_sqlState)
            {
                if ((c < '0') || ('9' < c))
                {
                    break;
                }
                // The test comes before the multiplication, so the largest value reached is
                // 1000000 * 10 + 9 = 10000009, well within 32 bits. "42000" gives 42000, while
                // "42S02" stops at the S and gives 42, so it does not count as the syntax error
                // state.
                number = (number > 1000000u) ? number : (number * 10u + static_cast<std::uint32_t>(c - '0'));
            }
            return number;
        }

        // The search is case-sensitive and matches anywhere in the text, including inside a longer
        // word.
        bool TolvaContains(const std::string& in_text, const char* in_part)
        {
            return std::string::npos != in_text.find(in_part);
        }

        constexpr std::uint32_t TOLVA_SYNTAX_ERROR_STATE = 42000;
    }

    // Returns only for a success status; every other path ends in a throw. The order of the tests
    // decides which error is raised when a status fits several of them.
    void TolvaTCLIServiceUtils::ThrowOnNotSuccess(
        const thrift::TStatus& in_status,
        const char* in_operationName,
        Support::ILogger* in_logger,
        const TolvaSettings* in_settings)
    {
        if (IsSuccessStatus(in_status))
        {
            return;
        }
        // A null name must not reach the "%s" of the log record or the std::string built for the
        // last error below, as both need a real string.
        const char* const operationName = (nullptr == in_operationName) ? "" : in_operationName;
        kelvo_string rendering;
        // Rendered whatever the log level, since the error for an empty message at the end carries
        // this text as well.
        TStatusToString(in_status, rendering);
        KELVO_LOG_DEBUG(in_logger, "Kelvo::QuarventisODBC", "QOTCLIServiceUtils",
                        "Backend returned non-SUCCESS status for operation %s: %s", operationName, rendering.c_str());

        const std::string& message = in_status.errorMessage;
        const Support::LocalizableString serverMessage(kelvo_wstring::CreateFromUTF8(message));
        // Tested before any server state is read, so this error keeps 42000 even if the server
        // sent another state or the message names one.
        if (TolvaContains(message, "NoSuchDatabaseException"))
        {
            throw Support::ErrorException(Support::SQLState("42000"), 100,
                                          kelvo_wstring(u"TolvaHQLSyntaxOrSemanticError"), {serverMessage});
        }

        Support::SQLState serverState;
        const bool takeServerState = (nullptr == in_settings) || in_settings->m_useSqlStateFromServer;
        // The state is used only if the server marked it as present and it reads as a valid one.
        // Otherwise serverState is not used unless the message supplies a state below.
        bool useServerState = takeServerState && in_status.__isset.sqlState && ReadServerSqlState(in_status.sqlState, serverState);
        // Some failures (a cast that fails while the server plans the statement) come with the
        // general HY000, or none, while the message names the error's own state, as the
        // server's messages end: "... SQLSTATE: 22018". That state is the meaningful one, as
        // where the same failure comes later with it.
        constexpr std::string_view NAMED_STATE = "SQLSTATE: ";
        const std::size_t named = message.find(NAMED_STATE);
        Support::SQLState messageState;
        // A specific state from the server, such as 42S02, is kept and the message is not
        // consulted. The substr cannot go out of range, because a match means the text reaches at
        // least to the end of the marker; if fewer than five characters follow, the shorter piece
        // is refused by ReadServerSqlState.
        if (takeServerState && (!useServerState || (0 == std::strcmp(serverState.GetCString(), "HY000"))) &&
            (std::string::npos != named) &&
            ReadServerSqlState(message.substr(named + NAMED_STATE.size(), Support::SQLState::CHAR_SIZE), messageState))
        {
            serverState = messageState;
            useServerState = true;
        }
        // Always throws, and the chain of ifs below relies on that: none of them returns or has an
        // else. The state passed in is only the fallback for when neither the status nor the
        // message gave a usable one.
        const auto raise = [&](const char* in_fixedState, const char16_t* in_key,
                               const std::vector<Support::LocalizableString>& in_parameters) {
            throw Support::ErrorException(useServerState ? serverState : Support::SQLState(in_fixedState), 100,
                                          kelvo_wstring(in_key), in_parameters);
        };

        // Comes before the tests for an empty message, so code 10001 without any text is still
        // raised as a syntax error. The status's own SQL state counts here even when the settings
        // keep it out of the reported error. IsSemanticAnalysisStatus repeats these conditions, so
        // a change to one belongs in the other too.
        if (((10000 <= in_status.errorCode) && (in_status.errorCode <= 19999)) ||
            (TOLVA_SYNTAX_ERROR_STATE == TolvaSqlStateLeadingNumber(in_status.sqlState)) ||
            TolvaContains(message, "ParseException") || TolvaContains(message, "PARSE_SYNTAX_ERROR") ||
            TolvaContains(message, "AnalysisException") || TolvaContains(message, "NoSuchTableException"))
        {
            raise("42000", u"TolvaHQLSyntaxOrSemanticError", {serverMessage});
        }
        if (!message.empty() && (!in_status.__isset.errorCode || (0 == in_status.errorCode)))
        {
            // Servers send 0 for errors they give no code: the text and state say it all.
            raise("HY000", u"TolvaServerStatusErrorWithoutCode", {serverMessage});
        }
        // Reached only with a non-zero code outside 10000 to 19999, for example 500, which becomes
        // the first parameter of the error.
        if (!message.empty())
        {
            raise("HY000", u"TolvaTCLIServiceClientStatusError",
                  {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(in_status.errorCode))),
                   serverMessage});
        }
        // The message is empty here, so the operation name and the full rendering are the only
        // details left to report.
        raise("HY000", u"ErrorFromHiveWithEmptyErrorMsg",
              {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::string(operationName) + " " + rendering))});
    }

    TolvaReplyFault ClassifyReplyFault(const apache::thrift::TException& in_exception)
    {
        // The transport and application exceptions are separate subclasses of TException, so the
        // dynamic type tells them apart. This needs the caught object itself, passed by reference;
        // a copy sliced to TException would be classified as unreadable.
        if (nullptr != dynamic_cast<const apache::thrift::transport::TTransportException*>(&in_exception))
        {
            return TolvaReplyFault::Transport;
        }
        const auto* const application = dynamic_cast<const apache::thrift::TApplicationException*>(&in_exception);
        if (nullptr == application)
        {
            // A protocol failure (invalid data, a missing required field) or another
            // decoding failure: the client could not read what came.
            return TolvaReplyFault::Unreadable;
        }
        switch (application->getType())
        {
        case apache::thrift::TApplicationException::INVALID_MESSAGE_TYPE:
        case apache::thrift::TApplicationException::WRONG_METHOD_NAME:
        case apache::thrift::TApplicationException::BAD_SEQUENCE_ID:
        case apache::thrift::TApplicationException::MISSING_RESULT:
            // Raised by the client about the reply it got, never sent by the server.
            return TolvaReplyFault::Unreadable;
        // Includes UNKNOWN_METHOD and INTERNAL_ERROR, as well as any type number not listed above.
        default:
            return TolvaReplyFault::Server;
        }
    }

    Support::ErrorException ReplyFaultError(const apache::thrift::TException& in_exception, const char* in_request)
    {
        const Support::LocalizableString text(kelvo_wstring::CreateFromUTF8(in_exception.what()));
        switch (ClassifyReplyFault(in_exception))
        {
        case TolvaReplyFault::Transport:
            return Support::ErrorException(Support::DIAG_COMM_LINK_FAILURE, 100,
                                           kelvo_wstring(u"TolvaConnFailedWithError"), {text});
        case TolvaReplyFault::Server:
            return Support::ErrorException(
                Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaServerRequestError"),
                {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_request)), text});
        // Leaves the switch for the return below it, so that the function ends in a return
        // whatever value the switch was given.
        case TolvaReplyFault::Unreadable:
            break;
        }
        return Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaServerReplyUnreadable"),
                                       {text});
    }

    void ThrowReplyFault(const apache::thrift::TException& in_exception, const char* in_request)
    {
        throw ReplyFaultError(in_exception, in_request);
    }

    // Exceptions that are not Thrift's, such as an ErrorException raised inside in_call, match no
    // handler and reach the caller unchanged.
    void SendServerRequest(const char* in_request, const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const apache::thrift::transport::TTransportException&)
        {
            // This handler has to stand before the one for TException, its base class, which would
            // otherwise turn the failure into an ErrorException that callers could not recognise
            // as a transport failure. The bare throw keeps the original object and its type.
            throw;
        }
        catch (const apache::thrift::TApplicationException& e)
        {
            if (apache::thrift::TApplicationException::UNKNOWN_METHOD == e.getType())
            {
                throw;
            }
            // An exception thrown inside a handler is not caught by the handlers next to it, so
            // this error goes straight to the caller.
            ThrowReplyFault(e, in_request);
        }
        catch (const apache::thrift::TException& e)
        {
            ThrowReplyFault(e, in_request);
        }
    }

    // Leaves out_state untouched when it returns false, so a caller may read it only after true.
    bool ReadServerSqlState(const std::string& in_sqlState, Support::SQLState& out_state)
    {
        // A server may send blanks, NUL bytes or anything else here; only a real five-character
        // state replaces the driver's own.
        kelvo_string state = in_sqlState;
        Support::TrimLeft(state);
        Support::TrimRight(state);
        // The length is checked after trimming: " 42S02 " is accepted as 42S02, while "4200" is
        // refused.
        if (Support::SQLState::CHAR_SIZE != state.size())
        {
            return false;
        }
        for (const char c : state)
        {
            // Refuses control characters, NUL and blanks inside the text. Bytes from 0x80 up fail
            // as well: they are negative where char is signed, and above '~' where it is not.
            if ((c <= ' ') || ('~' < c))
            {
                return false;
            }
        }
        out_state = Support::SQLState(state);
        return true;
    }

    // STILL_EXECUTING_STATUS is not a success here, so ThrowOnNotSuccess raises an error for it.
    bool IsSuccessStatus(const thrift::TStatus& in_status)
    {
        return (thrift::TStatusCode::SUCCESS_STATUS == in_status.statusCode) ||
               (thrift::TStatusCode::SUCCESS_WITH_INFO_STATUS == in_status.statusCode);
    }

    // Covers both groups that ThrowOnNotSuccess reports as "TolvaHQLSyntaxOrSemanticError", which
    // is why the missing database is in the list here though it has a branch of its own there. The
    // status code itself is not looked at.
    bool IsSemanticAnalysisStatus(const thrift::TStatus& in_status)
    {
        if ((10000 <= in_status.errorCode) && (in_status.errorCode <= 19999))
        {
            return true;
        }
        if (TOLVA_SYNTAX_ERROR_STATE == TolvaSqlStateLeadingNumber(in_status.sqlState))
        {
            return true;
        }
        static constexpr const char* SEMANTIC_MESSAGE_PARTS[] = {"ParseException", "PARSE_SYNTAX_ERROR",
                                                                 "AnalysisException", "NoSuchTableException",
                                                                 "NoSuchDatabaseException"};
        for (const char* part : SEMANTIC_MESSAGE_PARTS)
        {
            if (TolvaContains(in_status.errorMessage, part))
            {
                return true;
            }
        }
        return false;
    }

    bool IsInvalidSessionStatus(const thrift::TStatus& in_status, const TolvaSettings* in_settings)
    {
        if ((nullptr != in_settings) && !in_settings->m_invalidSessionAutoRecover)
        {
            return false;
        }
        // This status decides on its own, before the error code, SQL state or message can rule it
        // out.
        if (thrift::TStatusCode::INVALID_HANDLE_STATUS == in_status.statusCode)
        {
            return true;
        }
        // These exclusions come before the text search, because an error about a statement may
        // quote the searched words. With "Invalid SessionHandle" in the message, code 0 gives true
        // and code 40000 gives false. The range is wider than the 10000 to 19999 used for semantic
        // errors.
        if (IsSuccessStatus(in_status) || (TOLVA_SYNTAX_ERROR_STATE == TolvaSqlStateLeadingNumber(in_status.sqlState)) ||
            ((10000 <= in_status.errorCode) && (in_status.errorCode <= 49999)))
        {
            return false;
        }
        return TolvaContains(in_status.errorMessage, "Invalid SessionHandle");
    }

    bool CloseOperationNoThrow(
        const thrift::TOperationHandle& in_operationHandle,
        thrift::TCLIServiceIf* in_client,
        Support::ILogger* in_logger)
    {
        try
        {
            // A missing connection is reported like a failed close, with a log record and false,
            // so callers need not test the pointer first.
            if (nullptr == in_client)
            {
                KELVO_LOG_DEBUG(in_logger, "Kelvo::QuarventisODBC", "QOTCLIServiceUtils",
                                "Error occurred while closing operation. Error message: %s", "no server connection");
                return false;
            }
            CloseServerOperation(in_operationHandle, in_client);
            return true;
        }
        catch (const Support::ErrorException& e)
        {
            KELVO_LOG_DEBUG(in_logger, "Kelvo::QuarventisODBC", "QOTCLIServiceUtils",
                            "Error occurred while closing operation. Error message: %s", e.what());
        }
        catch (const apache::thrift::TException& e)
        {
            KELVO_LOG_DEBUG(in_logger, "Kelvo::QuarventisODBC", "QOTCLIServiceUtils",
                            "Error occurred while closing operation. Error message: %s", e.what());
        }
        catch (...)
        {
            // Best effort: false says the close failed; closing the session ends the operation too.
            KELVO_LOG_DEBUG(in_logger, "Kelvo::QuarventisODBC", "QOTCLIServiceUtils",
                            "Unknown error occurred while closing operation.");
        }
        return false;
    }

    void TolvaTCLIServiceUtils::SetExecStmtDirectResultReq(thrift::TExecuteStatementReq& io_request,
                                                           const TolvaSettings& in_settings,
                                                           Support::ILogger* in_logger)
    {
        // With the flag off the field stays unset, and the request goes out without asking for
        // rows in the reply.
        if (!in_settings.m_isDirectResultsEnabledForSession)
        {
            return;
        }
        KELVO_LOG_DEBUG(in_logger, "Kelvo::QuarventisODBC", "TolvaTCLIServiceUtils", "%s",
                        "Setting the getDirectResults field in TExecuteStatementReq");
        thrift::TSparkGetDirectResults direct;
        direct.maxRows = in_settings.m_rowsFetchedPerBlock;
        // The generated setter also marks the optional field as present; assigning the member
        // alone would leave it out of the serialized request.
        io_request.__set_getDirectResults(direct);
    }
}

/*
 * Lets several threads share one Thrift client by running its calls one at a time under a lock,
 * and logs them. A call passes from its generated method to Forward, which logs the request and
 * takes the lock, and on to ForwardHeld, which makes the call and notes whether a failure was a
 * time-out. OpenSession takes the lock itself, because it resets the cookies in the same hold.
 * Interrupt, ResetInterrupt and SetWaitLimit stay outside the lock. The wrapped client may be a
 * plain Thrift client or another decorator, so what only a decorator offers is reached through
 * dynamic_cast.
 */
#include "HiveClient/TolvaTCLIServiceThreadSafeClient.h"

#include <string>

#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "DriverCommon/ITolvaTelemetryHandler.h"
#include "HiveClient/TolvaLoggedStatement.h"
#include "Support/KelvoLogging.h"
#include "Utils/TolvaUtils.h"
#include "shared-thriftextension/Source/Utils/TETCLIServiceUtils.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

namespace Kelvo::Tolva
{
    namespace thrift_cli = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* THREAD_SAFE_CLIENT_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* THREAD_SAFE_CLIENT_LOG_CLASS = "QOTCLIServiceThreadSafeClient";

        // GUIDs travel as raw bytes that may include zeros, so the conversion goes by the size and
        // the records carry hexadecimal text.
        std::string ThreadSafeClientGuidText(const std::string& in_guid)
        {
            std::string text;
            TolvaUtils::BytesToHexString(reinterpret_cast<const std::uint8_t*>(in_guid.data()), in_guid.size(), text);
            return text;
        }

        /// The name of a protocol version as the service's enumeration spells it.
        std::string ThreadSafeClientProtocolName(std::int64_t in_version)
        {
            // Numbers above the base are counted from it, the others from zero: 0xA508 gives
            // SPARK_CLI_SERVICE_PROTOCOL_V8, while 7 gives HIVE_CLI_SERVICE_PROTOCOL_V8.
            constexpr std::int64_t sparkBase = 0xA500;
            if (in_version > sparkBase)
            {
                return "SPARK_CLI_SERVICE_PROTOCOL_V" + std::to_string(in_version - sparkBase);
            }
            return "HIVE_CLI_SERVICE_PROTOCOL_V" + std::to_string(in_version + 1);
        }

        // The request records of the calls whose requests are worth a record; every other
        // call has none.
        template <typename TRequest>
        bool ThreadSafeClientRequestText(const TRequest&, const TolvaSettings&, std::string&)
        {
            // An overload below that names the request's type wins over this template. It has to
            // stand above LogRequest: names in this unnamed namespace are found only where that
            // template is defined, so a later overload would be passed over silently and its
            // request would go unlogged.
            return false;
        }

        bool ThreadSafeClientRequestText(const thrift_cli::TOpenSessionReq& in_request, const TolvaSettings&, std::string& out_text)
        {
            // The 64-bit field is written whether or not it is set, as its low 32 bits.
            const std::int64_t spark = static_cast<std::int32_t>(static_cast<std::uint32_t>(in_request.client_protocol_i64)) - 0xA500;
            // Both versions are written as V numbers. A 64-bit field of 42248 gives 42248 - 42240
            // = V8; one that holds 0 shows as V-42240, which in a log means that no such version
            // was offered.
            out_text = "TOpenSessionReq\n    client_protocol = HIVE_CLI_SERVICE_PROTOCOL_V" +
                       std::to_string(static_cast<std::int64_t>(in_request.client_protocol) + 1) +
                       "\n    client_protocol_i64 = SPARK_CLI_SERVICE_PROTOCOL_V" + std::to_string(spark);
            return true;
        }

        bool ThreadSafeClientRequestText(const thrift_cli::TCloseSessionReq& in_request, const TolvaSettings&, std::string& out_text)
        {
            out_text = "TCloseSessionReq\n    sessionHandle.sessionId.guid = " +
                       ThreadSafeClientGuidText(in_request.sessionHandle.sessionId.guid);
            return true;
        }

        bool ThreadSafeClientRequestText(const thrift_cli::TExecuteStatementReq& in_request,
                                         const TolvaSettings& in_settings,
                                         std::string& out_text)
        {
            std::string parameters;
            // Without parameters the record ends after runAsync. With them the count is written
            // whatever the option says.
            if (!in_request.parameters.empty())
            {
                parameters = "Parameter Count: " + std::to_string(in_request.parameters.size()) + "\n";
                // Values only when the user asked for them: they may be personal data.
                if (in_settings.m_enableLogParameters)
                {
                    for (const thrift_cli::TSparkParameter& parameter : in_request.parameters)
                    {
                        parameters += "\t parameters.ordinal: " + std::to_string(parameter.ordinal) +
                                      "\tparameters.type: " + parameter.type +
                                      "\tparameters.value.stringValue: " + parameter.value.stringValue + "\n";
                    }
                }
            }
            // The statement is written as TolvaLoggedStatement returns it, not straight from the
            // request; keep it so in any new record that shows a statement.
            out_text = "TExecuteStatementReq\n    sessionHandle.sessionId.guid = " +
                       ThreadSafeClientGuidText(in_request.sessionHandle.sessionId.guid) + "\n    statement = " +
                       TolvaLoggedStatement(in_request.statement) + "\n    runAsync = " + (in_request.runAsync ? "true" : "false") + "\n" + parameters;
            return true;
        }

        bool ThreadSafeClientRequestText(const thrift_cli::TGetSchemasReq& in_request, const TolvaSettings&, std::string& out_text)
        {
            // The names are written without a look at their __isset flags, so the record does not
            // tell an unset name from an empty one. The same holds for tables and columns below.
            out_text = "TGetSchemasReq\n    sessionHandle.sessionId.guid = " +
                       ThreadSafeClientGuidText(in_request.sessionHandle.sessionId.guid) +
                       "\n    catalogName = " + in_request.catalogName + "\n    schemaName = " + in_request.schemaName;
            return true;
        }

        bool ThreadSafeClientRequestText(const thrift_cli::TGetTablesReq& in_request, const TolvaSettings&, std::string& out_text)
        {
            out_text = "TGetTablesReq\n    sessionHandle.sessionId.guid = " +
                       ThreadSafeClientGuidText(in_request.sessionHandle.sessionId.guid) + "\n    catalogName = " +
                       in_request.catalogName + "\n    schemaName = " + in_request.schemaName +
                       "\n    tableName = " + in_request.tableName;
            return true;
        }

        bool ThreadSafeClientRequestText(const thrift_cli::TGetColumnsReq& in_request, const TolvaSettings&, std::string& out_text)
        {
            out_text = "TGetColumnsReq\n    sessionHandle.sessionId.guid = " +
                       ThreadSafeClientGuidText(in_request.sessionHandle.sessionId.guid) + "\n    catalogName = " +
                       in_request.catalogName + "\n    schemaName = " + in_request.schemaName +
                       "\n    tableName = " + in_request.tableName + "\n    columnName = " + in_request.columnName;
            return true;
        }

        template <typename TRequest>
        bool ThreadSafeClientOperationRequestText(const char* in_type, const TRequest& in_request, std::string& out_text)
        {
            // Serves the requests that are known by their operation handle alone. The type's name
            // is passed in, as the template cannot spell it.
            out_text = std::string(in_type) + "\n    operationHandle.operationId.guid = " +
                       ThreadSafeClientGuidText(in_request.operationHandle.operationId.guid);
            return true;
        }

        bool ThreadSafeClientRequestText(const thrift_cli::TGetOperationStatusReq& in_request, const TolvaSettings&, std::string& out_text)
        {
            return ThreadSafeClientOperationRequestText("TGetOperationStatusReq", in_request, out_text);
        }

        bool ThreadSafeClientRequestText(const thrift_cli::TCancelOperationReq& in_request, const TolvaSettings&, std::string& out_text)
        {
            return ThreadSafeClientOperationRequestText("TCancelOperationReq", in_request, out_text);
        }

        bool ThreadSafeClientRequestText(const thrift_cli::TCloseOperationReq& in_request, const TolvaSettings&, std::string& out_text)
        {
            return ThreadSafeClientOperationRequestText("TCloseOperationReq", in_request, out_text);
        }

        // The responses whose operation handle is logged.
        template <typename TResponse>
        void ThreadSafeClientLogHandle(const TResponse&, Support::ILogger*)
        {
        }

// Each use adds an overload that wins over the empty template above. The response type must have
// an operationHandle member, and the uses must stand above ForwardHeld for its call to find them.
// GetPrimaryKeys and GetCrossReference are listed although their requests have no record of their
// own.
#define KELVO_TOLVA_HANDLE_LOGGED(in_name)                                                                          \
        void ThreadSafeClientLogHandle(const thrift_cli::T##in_name##Resp& in_response, Support::ILogger* in_logger) \
        {                                                                                                           \
            ThriftExtension::TETCLIServiceUtils::LogTOperationHandle(in_response.operationHandle, in_logger);        \
        }
        KELVO_TOLVA_HANDLE_LOGGED(ExecuteStatement)
        KELVO_TOLVA_HANDLE_LOGGED(GetSchemas)
        KELVO_TOLVA_HANDLE_LOGGED(GetTables)
        KELVO_TOLVA_HANDLE_LOGGED(GetColumns)
        KELVO_TOLVA_HANDLE_LOGGED(GetCatalogs)
        KELVO_TOLVA_HANDLE_LOGGED(GetPrimaryKeys)
        KELVO_TOLVA_HANDLE_LOGGED(GetCrossReference)
#undef KELVO_TOLVA_HANDLE_LOGGED
    }

    // The client is owned and must not be null. The settings are kept by reference and have to
    // outlive this object.
    TolvaTCLIServiceThreadSafeClient::TolvaTCLIServiceThreadSafeClient(std::unique_ptr<thrift_cli::TCLIServiceIf> in_client,
                                                                       TolvaSettings& in_settings,
                                                                       Support::ILogger* in_logger,
                                                                       apache::thrift::transport::TSocket* in_socket) :
        TolvaTCLIServiceIf(in_logger),
        m_client(std::move(in_client)),
        m_settings(in_settings),
        m_logger(in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THREAD_SAFE_CLIENT_LOG_NAMESPACE, THREAD_SAFE_CLIENT_LOG_CLASS);
        // Fills this decorator's own slot, to which the base already points. Decorators that are
        // given that slot, and Interrupt in the base, thus see the same socket. It is a bare
        // pointer that is not deleted here.
        m_socket = in_socket;
    }

    TolvaTCLIServiceThreadSafeClient::~TolvaTCLIServiceThreadSafeClient()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, THREAD_SAFE_CLIENT_LOG_NAMESPACE, THREAD_SAFE_CLIENT_LOG_CLASS);
    }

    // Takes no lock on purpose: the call to be ended holds m_lock for as long as it waits, so
    // locking here would block until the wait was over. A decorator below knows its own transport
    // and gets the request; otherwise the base acts on the socket in this object's slot.
    void TolvaTCLIServiceThreadSafeClient::Interrupt()
    {
        auto* const inner = dynamic_cast<TolvaTCLIServiceIf*>(m_client.get());
        if (nullptr != inner)
        {
            inner->Interrupt();
            return;
        }
        TolvaTCLIServiceIf::Interrupt();
    }

    // Without the lock, like Interrupt. Over a plain client there is nothing to forget.
    void TolvaTCLIServiceThreadSafeClient::ResetInterrupt()
    {
        auto* const inner = dynamic_cast<TolvaTCLIServiceIf*>(m_client.get());
        if (nullptr != inner)
        {
            inner->ResetInterrupt();
        }
    }

    // Passed down only to a decorator, as a plain Thrift client has no Retry-After wait to bound.
    // Callers set the limit before a call and clear it after, outside the lock that the call
    // itself takes.
    void TolvaTCLIServiceThreadSafeClient::SetWaitLimit(std::optional<std::uint64_t> in_leftMs)
    {
        auto* const inner = dynamic_cast<TolvaTCLIServiceIf*>(m_client.get());
        if (nullptr != inner)
        {
            inner->SetWaitLimit(in_leftMs);
        }
    }

    // Describes the latest call of the connection, not of a thread. Read it right after the
    // failure, since the next call clears it.
    bool TolvaTCLIServiceThreadSafeClient::IsLastCallTimedOut() const
    {
        return m_isLastCallTimedOut.load();
    }

    // A time-out is known from two places: the exception's type, for a socket, or the decorator
    // below, whose exception may look different. Either is enough. Called inside the catch blocks,
    // while m_lock is still held, so the decorator's answer belongs to the same call.
    void TolvaTCLIServiceThreadSafeClient::NoteFailure(bool in_isSocketTimeOut)
    {
        const auto* const inner = dynamic_cast<const TolvaTCLIServiceIf*>(m_client.get());
        m_isLastCallTimedOut = in_isSocketTimeOut || ((nullptr != inner) && inner->IsLastCallTimedOut());
    }

    void TolvaTCLIServiceThreadSafeClient::Connect()
    {
        auto* const inner = dynamic_cast<TolvaTCLIServiceIf*>(m_client.get());
        if (nullptr != inner)
        {
            // Connecting works on the transport that the calls use, so it must not overlap with
            // one.
            Support::CriticalSectionLock lock(m_lock);
            inner->Connect();
        }
    }

    // Passes the name of the forwarded call as the record's function, so that enter and leave
    // records can be paired by call; this helper's own name would be the same for all. The text
    // goes in as an argument of "%s", never as the format.
    void TolvaTCLIServiceThreadSafeClient::LogProfile(const char* in_name, const char* in_text)
    {
        if (Support::Impl::ShouldLogOrTr4ce(m_logger, Support::Impl::ToLogLevel(Support::LOG_KIND_TRACE)))
        {
            Support::Impl::LogAndOrTr4ce(m_logger, Support::LOG_KIND_TRACE, true, __FILE__, THREAD_SAFE_CLIENT_LOG_NAMESPACE,
                                         THREAD_SAFE_CLIENT_LOG_CLASS, in_name, __LINE__, "%s", in_text);
        }
    }

    bool TolvaTCLIServiceThreadSafeClient::IsDebugOn() const
    {
        return Support::Impl::ShouldLogOrTr4ce(m_logger, Support::Impl::ToLogLevel(Support::LOG_KIND_DEBUG));
    }

    template <typename TRequest>
    void TolvaTCLIServiceThreadSafeClient::LogRequest(const TRequest& in_request)
    {
        std::string text;
        // The level is tested first, so the text, with its GUID conversions and statement, is not
        // built when nobody will see it. Requests without a record answer false and log nothing.
        if (IsDebugOn() && ThreadSafeClientRequestText(in_request, m_settings, text))
        {
            KELVO_LOG_DEBUG(m_logger, THREAD_SAFE_CLIENT_LOG_NAMESPACE, THREAD_SAFE_CLIENT_LOG_CLASS, "%s", text.c_str());
        }
    }

    template <typename TResponse, typename TRequest>
    void TolvaTCLIServiceThreadSafeClient::Forward(const char* in_name,
                                                   void (thrift_cli::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
                                                   TResponse& out_response,
                                                   const TRequest& in_request)
    {
        // Logged before the lock, so that building the text holds up no other thread. Under
        // contention the request records may therefore stand in another order than the calls; the
        // profile records, written under the lock, keep the true order.
        LogRequest(in_request);
        Support::CriticalSectionLock lock(m_lock);
        ForwardHeld(in_name, in_call, out_response, in_request);
    }

    // The caller holds m_lock. The member pointer fixes both the request and the response type, so
    // a call paired with the wrong types does not compile. The pointer names the interface's
    // virtual method, so the call still lands in the wrapped client's override.
    template <typename TResponse, typename TRequest>
    void TolvaTCLIServiceThreadSafeClient::ForwardHeld(const char* in_name,
                                                       void (thrift_cli::TCLIServiceIf::*in_call)(TResponse&, const TRequest&),
                                                       TResponse& out_response,
                                                       const TRequest& in_request)
    {
        LogProfile(in_name, "+++++ profile enter +++++");
        // Cleared first, so that a time-out of an earlier call is not taken for one of this call.
        m_isLastCallTimedOut = false;
        try
        {
            (m_client.get()->*in_call)(out_response, in_request);
            // Reached only when the call returned; after an exception the response may be half
            // filled and is not logged.
            ThreadSafeClientLogHandle(out_response, m_logger);
        }
        catch (const apache::thrift::transport::TTransportException& e)
        {
            // Noted before the rethrow, so that the flag is set by the time the caller's handler
            // asks for it.
            NoteFailure(apache::thrift::transport::TTransportException::TIMED_OUT == e.getType());
            LogProfile(in_name, "+++++ profile leave +++++");
            throw;
        }
        catch (...)
        {
            // Catches whatever else is thrown, even a type that is not derived from
            // std::exception. False speaks only for the socket: the decorator below may still
            // report its own time-out. The bare throw passes the exception on with its original
            // type.
            NoteFailure(false);
            LogProfile(in_name, "+++++ profile leave +++++");
            throw;
        }
        LogProfile(in_name, "+++++ profile leave +++++");
    }

    void TolvaTCLIServiceThreadSafeClient::OpenSession(thrift_cli::TOpenSessionResp& out_response,
                                                       const thrift_cli::TOpenSessionReq& in_request)
    {
        LogRequest(in_request);
        {
            // One hold of the lock covers the cookie reset and the opening. Were it released in
            // between, another thread's call could fill the cookies again before the session
            // opens.
            Support::CriticalSectionLock lock(m_lock);
            // A new session starts from the configured cookies, not from a former session's;
            // an HTTP chain keeps them in its own HTTP settings.
            TolvaTCLIServiceIf* const inner = dynamic_cast<TolvaTCLIServiceIf*>(m_client.get());
            // The second argument is null when the wrapped client is no decorator or its transport
            // is not HTTP.
            ThriftExtension::TETHttpClient::ResetAuthCookies(m_settings, (nullptr != inner) ? inner->GetHttpSettings() : nullptr);
            KELVO_LOG_DEBUG(m_logger, THREAD_SAFE_CLIENT_LOG_NAMESPACE, THREAD_SAFE_CLIENT_LOG_CLASS,
                            "Reinitialized cookies cache in connection settings.");
            // ForwardHeld and not Forward, which would take the lock a second time.
            ForwardHeld("OpenSession", &thrift_cli::TCLIServiceIf::OpenSession, out_response, in_request);
        }
        // The lock is released by now: what follows reads only the caller's response, so telemetry
        // and logging do not hold up other calls. When the opening throws, none of this runs.
        const std::string guid = ThreadSafeClientGuidText(out_response.sessionHandle.sessionId.guid);
        // The connection's telemetry learns its session whatever the log level.
        if (m_settings.m_isEnableTelemetry && (nullptr != m_settings.m_telemetryHandler))
        {
            // The session's id goes in first, so that it is known when the connection record is
            // added.
            m_settings.m_telemetryHandler->SetSessionId(guid);
            m_settings.m_telemetryHandler->AddDriverConnectionLog();
        }
        // Asked here as well as by the logging itself, to spare the building of the protocol's
        // name.
        if (IsDebugOn())
        {
            const std::string protocol = ThreadSafeClientProtocolName(out_response.serverProtocolVersion);
            KELVO_LOG_DEBUG(m_logger, THREAD_SAFE_CLIENT_LOG_NAMESPACE, THREAD_SAFE_CLIENT_LOG_CLASS,
                            "TOpenSessionResp\n    serverProtocolVersion = %s\n    sessionHandle.sessionId.guid = %s",
                            protocol.c_str(), guid.c_str());
        }
    }

// Turns a call's name into its types, its interface method and, through #in_name, the text in the
// profile records. For CloseSession these are TCloseSessionResp, TCloseSessionReq,
// &TCLIServiceIf::CloseSession and "CloseSession".
#define KELVO_TOLVA_THREAD_SAFE_RPC(in_name)                                                              \
    void TolvaTCLIServiceThreadSafeClient::in_name(thrift_cli::T##in_name##Resp& out_response,            \
                                                   const thrift_cli::T##in_name##Req& in_request)         \
    {                                                                                                     \
        Forward(#in_name, &thrift_cli::TCLIServiceIf::in_name, out_response, in_request);                 \
    }
    // Works from the shared list, so a call added there gets its locking, logging and time-out
    // note here without further code. OpenSession is not in that list and has its own body above.
    KELVO_TOLVA_FORWARDED_RPCS(KELVO_TOLVA_THREAD_SAFE_RPC)
#undef KELVO_TOLVA_THREAD_SAFE_RPC
}

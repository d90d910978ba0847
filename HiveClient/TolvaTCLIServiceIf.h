#pragma once
// The base of the decorators every second-generation backend connection is called through.
// Each decorator owns the one below it; the outermost is what the pool lends.
#include <cstdint>
#include <optional>

#include "Support/ErrorException.h"
#include "generated/TCLIService.h"

// The calls a connection counts as its HTTP calls, OpenSession, CloseSession and FetchResults
// aside.
#define KELVO_TOLVA_COUNTED_RPCS(X) \
    X(GetInfo) \
    X(Compile) \
    X(ExecuteStatement) \
    X(GetTypeInfo) \
    X(GetCatalogs) \
    X(GetSchemas) \
    X(GetTables) \
    X(GetTableTypes) \
    X(GetColumns) \
    X(GetFunctions) \
    X(GetPrimaryKeys) \
    X(GetCrossReference) \
    X(GetOperationStatus) \
    X(CancelOperation) \
    X(CloseOperation) \
    X(GetResultSetMetadata) \
    X(GetDelegationToken) \
    X(CancelDelegationToken) \
    X(RenewDelegationToken)

// The calls most decorators forward without a treatment of their own: all but OpenSession,
// CloseSession, FetchResults and the two the base refuses.
#define KELVO_TOLVA_PLAIN_RPCS(X) \
    KELVO_TOLVA_COUNTED_RPCS(X) \
    X(GetQueryId) \
    X(SetClientInfo)

// Every served call but OpenSession.
#define KELVO_TOLVA_FORWARDED_RPCS(X) \
    X(CloseSession) \
    X(FetchResults) \
    KELVO_TOLVA_PLAIN_RPCS(X)

namespace apache::thrift::transport
{
    class TSocket;
}
namespace Kelvo::Support
{
    class ILogger;
}
namespace Kelvo::ThriftExtension
{
    class TEHTTPSettings;
}

namespace Kelvo::Tolva
{
    /// A wait of the connection's own (a Retry-After wait) ended at the limit SetWaitLimit
    /// gave: the server answers, and the call was not sent again (HYT00).
    class TolvaWaitLimitReachedException : public Support::ErrorException
    {
    public:
        using Support::ErrorException::ErrorException;
    };

    class TolvaTCLIServiceIf : public apache::hive::service::cli::thrift::TCLIServiceIf
    {
    public:
        /// The logger may be null. The socket slot is the decorator's own.
        explicit TolvaTCLIServiceIf(Support::ILogger* in_logger) : m_baseLogger(in_logger)
        {
        }

        /// Shares the socket slot of the decorator below (which outlives this one's use of it).
        TolvaTCLIServiceIf(apache::thrift::transport::TSocket** in_socketRef, Support::ILogger* in_logger) :
            m_baseLogger(in_logger), m_socketRef(in_socketRef)
        {
        }

        /// The slot of the connection's socket (null while there is none), through which the
        /// owner changes time-outs later. It stays valid while the decorator lives.
        apache::thrift::transport::TSocket** GetTSocketPtrRef()
        {
            return m_socketRef;
        }

        /// From another thread, while a call of this connection waits on the server: ends the
        /// wait (the call then fails as on a lost connection, and the connection is of no
        /// further use). Here the slot's socket stops carrying traffic; the descriptor stays
        /// open, owned by the transport. A connection without a socket has no wait to end.
        virtual void Interrupt();

        /// Before a call that Interrupt may end: forgets an earlier interruption. Nothing here.
        virtual void ResetInterrupt()
        {
        }

        /// Before a call bounded by a statement's query time-out: how long (milliseconds) the
        /// calls may still take in all, until SetWaitLimit(std::nullopt) after them. A wait
        /// of the connection's own (the HTTP decorator's Retry-After wait) then ends there, and
        /// the call with a time-out. Nothing here.
        virtual void SetWaitLimit(std::optional<std::uint64_t> in_leftMs)
        {
            static_cast<void>(in_leftMs);
        }

        /// Once a call failed, on the thread that made it: true when the transport's own
        /// time-out ended its wait (the socket's read or write time-out, the HTTP call's
        /// deadline that SetWaitLimit gave), not another failure. The server did not answer
        /// in time and its reply may still come. Each call sets it anew. Never here.
        virtual bool IsLastCallTimedOut() const
        {
            return false;
        }

        /// Reaches the server now where the connection would otherwise be made with the first
        /// call (HTTP): a connection that replaces a broken one so proves the server reachable,
        /// or fails (TTransportException) as a TCP connection's open does. Nothing here: the
        /// other transports are open once made.
        virtual void Connect()
        {
        }

        /// The HTTP settings this chain's HTTP transport works on; null for other transports.
        virtual ThriftExtension::TEHTTPSettings* GetHttpSettings()
        {
            return nullptr;
        }

        /// Not served by the backend: raises "TolvaUnsupportedThriftAPICall".
        void CloseImpalaOperation(apache::hive::service::cli::thrift::TCloseImpalaOperationResp& out_response,
                                  const apache::hive::service::cli::thrift::TCloseImpalaOperationReq& in_request) override;

        /// Not served by the backend: raises "TolvaUnsupportedThriftAPICall".
        void GetLog(apache::hive::service::cli::thrift::TGetLogResp& out_response,
                    const apache::hive::service::cli::thrift::TGetLogReq& in_request) override;

    protected:
        Support::ILogger* m_baseLogger;
        apache::thrift::transport::TSocket* m_socket = nullptr;
        apache::thrift::transport::TSocket** m_socketRef = &m_socket;
    };

    /// Gives the connection the time a call bounded by the query time-out may still take,
    /// for the waits of its own (none: no time-out), and takes it back after the call.
    class TolvaConnectionWaitLimit
    {
    public:
        TolvaConnectionWaitLimit(TolvaTCLIServiceIf& io_cxn, std::optional<std::uint64_t> in_leftMs) : m_cxn(io_cxn)
        {
            m_cxn.SetWaitLimit(in_leftMs);
        }

        ~TolvaConnectionWaitLimit()
        {
            m_cxn.SetWaitLimit(std::nullopt);
        }

        TolvaConnectionWaitLimit(const TolvaConnectionWaitLimit&) = delete;
        TolvaConnectionWaitLimit& operator=(const TolvaConnectionWaitLimit&) = delete;

    private:
        TolvaTCLIServiceIf& m_cxn;
    };
}

#pragma once
// A socket's read and write time-outs bounded, for one call, by the time a statement's query
// time-out leaves; and a request's wait for its reply bounded by the transport's own deadline.
#include <cstdint>

#include "HiveClient/TolvaTCLIServiceIf.h"

namespace apache::thrift::transport
{
    class TSocket;
}

namespace Kelvo::Tolva
{
    /// For one call bounded by a statement's time-out: the socket waits for the server no
    /// longer than the time-out leaves (at least a millisecond), and no longer than its own
    /// time-out (0: none); with the object's end it gets its own time-out back. A null socket
    /// is left alone.
    class TolvaSocketTimeoutBound
    {
    public:
        TolvaSocketTimeoutBound(apache::thrift::transport::TSocket* in_socket, int in_socketTimeoutMs, std::uint64_t in_leftMs);

        ~TolvaSocketTimeoutBound();

        TolvaSocketTimeoutBound(const TolvaSocketTimeoutBound&) = delete;
        TolvaSocketTimeoutBound& operator=(const TolvaSocketTimeoutBound&) = delete;

    private:
        apache::thrift::transport::TSocket* m_socket;
        int m_socketTimeoutMs;
    };

    /// One request whose wait for its reply ends at a limit of its own (a result's close at
    /// the statement's query time-out, a cancel at CancelTimeout): the transport's own
    /// deadline ends it (the socket's time-out over TCP; over HTTP the call's deadline, which
    /// bounds the socket the call makes too), so no thread watches the request. 0 ms: no
    /// limit beyond the socket's own time-out. Made just before the request, on its thread;
    /// the connection gets its own time-outs back when the object goes.
    class TolvaReplyDeadline
    {
    public:
        TolvaReplyDeadline(TolvaTCLIServiceIf& io_cxn, int in_socketTimeoutMs, std::uint64_t in_limitMs);

        TolvaReplyDeadline(const TolvaReplyDeadline&) = delete;
        TolvaReplyDeadline& operator=(const TolvaReplyDeadline&) = delete;

        /// Once the request failed: true when the transport's time-out ended its wait, as the
        /// transport reports it. The server did not answer in time and its reply may still
        /// come, so the connection carries no other request.
        bool IsTimedOut() const
        {
            return m_cxn.IsLastCallTimedOut();
        }

    private:
        TolvaTCLIServiceIf& m_cxn;
        TolvaSocketTimeoutBound m_socketBound;
        TolvaConnectionWaitLimit m_waitLimit;
    };
}

/*
 * Limits how long one call waits on its socket, then puts the configured time-outs back. The
 * constructor applies the smaller of the time left and the socket's own time-out, and the
 * destructor undoes it. The reply deadline combines this with a wait limit on the connection, both
 * built from one limit.
 */
#include "HiveClient/TolvaSocketTimeoutBound.h"

#include <algorithm>
#include <climits>

#include <thrift/transport/TSocket.h>

namespace Kelvo::Tolva
{
    TolvaSocketTimeoutBound::TolvaSocketTimeoutBound(apache::thrift::transport::TSocket* in_socket,
                                                     int in_socketTimeoutMs,
                                                     std::uint64_t in_leftMs) :
        m_socket(in_socket), m_socketTimeoutMs(in_socketTimeoutMs)
    {
        if (nullptr == m_socket)
        {
            return;
        }
        const std::uint64_t bounded =
            (0 == m_socketTimeoutMs) ? in_leftMs : std::min<std::uint64_t>(in_leftMs, static_cast<std::uint64_t>(m_socketTimeoutMs));
        // The floor of 1 matters because a TSocket takes 0 as no time-out: with 0 ms left the call
        // still gets 1 ms. With no socket time-out, 5000000000 ms left becomes INT_MAX.
        const int timeoutMs = static_cast<int>(std::clamp<std::uint64_t>(bounded, 1, INT_MAX));
        m_socket->setRecvTimeout(timeoutMs);
        m_socket->setSendTimeout(timeoutMs);
    }

    TolvaSocketTimeoutBound::~TolvaSocketTimeoutBound()
    {
        if (nullptr != m_socket)
        {
            m_socket->setRecvTimeout(m_socketTimeoutMs);
            m_socket->setSendTimeout(m_socketTimeoutMs);
        }
    }

    namespace
    {
        /// The slot's socket, when the request has a limit of its own to bound it with.
        apache::thrift::transport::TSocket* BoundedSocket(TolvaTCLIServiceIf& io_cxn, std::uint64_t in_limitMs)
        {
            // A null result, for a zero limit or a missing slot, makes the socket bound do
            // nothing.
            apache::thrift::transport::TSocket** const slot = io_cxn.GetTSocketPtrRef();
            return ((0 == in_limitMs) || (nullptr == slot)) ? nullptr : *slot;
        }
    }

    TolvaReplyDeadline::TolvaReplyDeadline(TolvaTCLIServiceIf& io_cxn, int in_socketTimeoutMs, std::uint64_t in_limitMs) :
        m_cxn(io_cxn),
        m_socketBound(BoundedSocket(io_cxn, in_limitMs), in_socketTimeoutMs, in_limitMs),
        m_waitLimit(io_cxn, (0 == in_limitMs) ? std::nullopt : std::optional<std::uint64_t>(in_limitMs))
    {
    }
}

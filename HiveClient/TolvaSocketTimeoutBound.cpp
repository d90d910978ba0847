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
}

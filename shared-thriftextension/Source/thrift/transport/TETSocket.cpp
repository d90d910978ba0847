/*
 * Opens a plain TCP connection in a fixed order: connect, run the optional hook, then set the
 * keep-alive options the settings ask for.
 */
#include "shared-thriftextension/Source/thrift/transport/TETSocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace apache::thrift::transport
{
    namespace
    {
        int TcpKeepAliveSeconds(std::uint64_t in_milliseconds)
        {
            // Dividing before adding the round-up cannot overflow: 1500 ms gives 1 + 1 = 2, 400 ms
            // gives 0 + 1 = 1, and 40000000 ms gives 40000, cut to 32767, so the cast to int stays
            // in range.
            const std::uint64_t seconds = (in_milliseconds / 1000) + ((0 != (in_milliseconds % 1000)) ? 1 : 0);
            return static_cast<int>(
                std::clamp<std::uint64_t>(seconds, 1, static_cast<std::uint64_t>(TETSocket::MAX_KEEPALIVE_SECONDS)));
        }
    }

    TETSocket::TETSocket(const std::string& in_host, int in_port, Kelvo::ThriftExtension::TESettings& in_settings) :
        TSocket(in_host, in_port), m_settings(in_settings)
    {
    }

    void TETSocket::open()
    {
        OpenTcp();
    }

    void TETSocket::OpenTcp()
    {
        TSocket::open();
        if (m_onConnected)
        {
            try
            {
                m_onConnected(*this);
            }
            catch (...)
            {
                // The connection already stands here; without this close, a failed open() would
                // leave it open.
                TSocket::close();
                throw;
            }
        }
        if (!m_settings.m_isEnableTcpKeepAlive)
        {
            return;
        }
        // The results are ignored: a socket without keep-alive still works.
        const int on = 1;
        (void)::setsockopt(socket_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
        // One zero is enough to skip both values and the probe count as well.
        if ((0 == m_settings.m_tcpKeepaliveTime) || (0 == m_settings.m_tcpKeepaliveInterval))
        {
            return;
        }
        const int idle = TcpKeepAliveSeconds(m_settings.m_tcpKeepaliveTime);
        const int interval = TcpKeepAliveSeconds(m_settings.m_tcpKeepaliveInterval);
        // With an idle time of 2 s and an interval of 1 s, a silent peer is given up after about 2
        // + 10 * 1 = 12 seconds.
        const int count = KEEPALIVE_PROBE_COUNT;
        (void)::setsockopt(socket_, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle));
        (void)::setsockopt(socket_, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval));
        (void)::setsockopt(socket_, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof(count));
    }
}

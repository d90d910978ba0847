#pragma once

#include <functional>
#include <string>

#include <thrift/transport/TSocket.h>

namespace Kelvo::ThriftExtension
{
    class TESettings;
}

namespace apache::thrift::transport
{
    /// The plain TCP socket of the binary transport, with the connection's keep-alive
    /// settings. The settings are not owned and outlive the socket.
    class TETSocket : public TSocket
    {
    public:
        /// Probes sent before a silent peer is given up, with explicit keep-alive timing.
        static constexpr int KEEPALIVE_PROBE_COUNT = 10;

        /// The longest idle time or interval the system takes, in seconds.
        static constexpr int MAX_KEEPALIVE_SECONDS = 32767;

        TETSocket(const std::string& in_host, int in_port, Kelvo::ThriftExtension::TESettings& in_settings);

        /// Connects, then switches keep-alive on when the settings ask for it: with the
        /// system's timing when the time or the interval is 0, else with both (milliseconds,
        /// rounded up to whole seconds, at least 1).
        void open() override;

        /// Called once the TCP connection stands, before anything is sent on it (a TLS
        /// hand-shake, a proxy tunnel, a SASL hand-shake): what it raises closes the
        /// connection and ends the opening. Empty: nothing is called.
        void SetOnConnected(std::function<void(TSocket&)> in_onConnected)
        {
            m_onConnected = std::move(in_onConnected);
        }

    protected:
        /// The TCP connection with keep-alive, without anything above it.
        void OpenTcp();

        Kelvo::ThriftExtension::TESettings& m_settings;

    private:
        std::function<void(TSocket&)> m_onConnected;
    };
}

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shared-thriftextension/Source/thrift/transport/AccessManager.h"
#include "shared-thriftextension/Source/thrift/transport/TETSSLDebugSocket.h"
#include "shared-thriftextension/Source/thrift/transport/TETSSLSocketFactory.h"

namespace Kelvo::ThriftExtension
{
    /// The TLS socket through an HTTP proxy: the TCP connection goes to the proxy, a CONNECT
    /// request opens a tunnel to the target, and the TLS handshake then runs inside the
    /// tunnel with the target's name for SNI and for the certificate check. Until the tunnel
    /// is open the socket works on the plain TCP connection.
    ///
    /// TBase is the TLS socket whose operations run inside the tunnel (plain or debug).
    template <typename TBase>
    class TEHttpProxySslSocketOf : public TBase
    {
    public:
        bool peek() override;
        void open() override;
        void close() override;
        void flush() override;
        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length) override;
        void write(const std::uint8_t* in_buffer, std::uint32_t in_length) override;
        std::uint32_t write_partial(const std::uint8_t* in_buffer, std::uint32_t in_length) override;
        std::string GetHostForSNI() override;

        bool IsTunnelOpen() const
        {
            return m_isTunnelOpen;
        }

    protected:
        template <typename... TLogger>
        TEHttpProxySslSocketOf(
            const char* in_className,
            std::shared_ptr<apache::thrift::transport::TESSLContext> in_context,
            const std::string& in_targetHost,
            int in_targetPort,
            TESettings& in_settings,
            Support::ILogger* in_log,
            TLogger&... in_baseLog);

        ~TEHttpProxySslSocketOf() override;

        const char* m_className;
        std::string m_targetHost;
        Support::ILogger* m_proxyLog;
        int m_targetPort;
        bool m_isTunnelOpen = false;
    };

    class TEHttpProxySslSocket : public TEHttpProxySslSocketOf<apache::thrift::transport::TETSSLSocket>
    {
    public:
        /// The settings must name a proxy. The logger may be null.
        TEHttpProxySslSocket(
            std::shared_ptr<apache::thrift::transport::TESSLContext> in_context,
            const std::string& in_targetHost,
            int in_targetPort,
            TESettings& in_settings,
            Support::ILogger* in_log);
    };

    /// The proxy socket that logs what passes through the tunnel, as the debug socket does;
    /// the CONNECT exchange goes over the plain connection and is not logged.
    class TEHttpProxySslDebugSocket : public TEHttpProxySslSocketOf<apache::thrift::transport::TETSSLDebugSocket>
    {
    public:
        /// The settings must name a proxy.
        TEHttpProxySslDebugSocket(
            std::shared_ptr<apache::thrift::transport::TESSLContext> in_context,
            const std::string& in_targetHost,
            int in_targetPort,
            TESettings& in_settings,
            Support::ILogger& in_log);
    };

    /// Checks the certificate's names against the target's name, never the proxy's.
    class TEHttpProxySslSocketAccessManager : public apache::thrift::transport::TEDefaultClientAccessManager
    {
    public:
        TEHttpProxySslSocketAccessManager(const std::string& in_targetHost, const TESettings& in_settings, Support::ILogger* in_log);

        /// The host argument (the proxy's name) is not used.
        AccessDecision verify(const std::string& in_host, const char* in_name, int in_size) noexcept override;
        using TEDefaultClientAccessManager::verify;

    private:
        std::string m_targetHost;
        Support::ILogger* m_log;
    };

    /// The socket factory of every TLS connection: a proxy socket when the settings name a
    /// proxy that the host does not bypass, else the direct TLS socket.
    class TEHttpProxySslSocketFactory : public apache::thrift::transport::TETSSLSocketFactory
    {
    public:
        TEHttpProxySslSocketFactory(TESettings& in_settings, Support::ILogger* in_log);
        ~TEHttpProxySslSocketFactory() override;

        std::shared_ptr<apache::thrift::transport::TETSSLSocket> CreateSocket(
            const std::string& in_host,
            int in_port,
            Support::ILogger* in_log) override;
    };
}

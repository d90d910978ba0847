#pragma once

// The server-side transports of the service test server over one accepted connection: the
// socket itself (every wait also ends on the server's stop), the SASL data frames and TLS;
// and the HTTP side served over TLS.

#include <openssl/ssl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <thrift/transport/TVirtualTransport.h>

#include "shared-thriftextension/HttpTestSupport.h"
#include "shared-thriftextension/SaslTestSupport.h"

namespace KelvoTest
{
    /// Waits until the descriptor is readable; false when the server stops.
    using ServiceWaiter = std::function<bool(int in_fd)>;

    /// The accepted socket: reads wait through the waiter, and end in a transport error when
    /// the server stops or the peer closes.
    class ServiceSocketTransport : public apache::thrift::transport::TVirtualTransport<ServiceSocketTransport>
    {
    public:
        ServiceSocketTransport(int in_fd, ServiceWaiter in_waiter);

        bool isOpen() const override { return true; }
        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length);
        void write(const std::uint8_t* in_buffer, std::uint32_t in_length);

        /// Reads exactly the count of bytes; false on stop or close.
        bool ReadExact(std::string& out_bytes, std::size_t in_length);
        bool SendAll(const std::string& in_bytes);

    private:
        int m_fd;
        ServiceWaiter m_waiter;
    };

    /// Reads through another transport and keeps what was read since the last Clear, so that
    /// the server sees the request's bytes as the client sent them. Writes pass through.
    class ServiceRecordingTransport : public apache::thrift::transport::TVirtualTransport<ServiceRecordingTransport>
    {
    public:
        explicit ServiceRecordingTransport(std::shared_ptr<apache::thrift::transport::TTransport> in_inner) :
            m_inner(std::move(in_inner))
        {
        }

        bool isOpen() const override { return m_inner->isOpen(); }
        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length);
        void write(const std::uint8_t* in_buffer, std::uint32_t in_length) { m_inner->write(in_buffer, in_length); }
        void flush() override { m_inner->flush(); }

        void Clear() { m_read.clear(); }
        const std::string& Read() const { return m_read; }

    private:
        std::shared_ptr<apache::thrift::transport::TTransport> m_inner;
        std::string m_read;
    };

    /// SASL data frames after the negotiation: a read takes the next frame, a flush sends what
    /// was written as one frame.
    class ServiceSaslTransport : public apache::thrift::transport::TVirtualTransport<ServiceSaslTransport>
    {
    public:
        explicit ServiceSaslTransport(SaslServerConnection& in_connection) : m_connection(in_connection) {}

        bool isOpen() const override { return true; }
        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length);
        void write(const std::uint8_t* in_buffer, std::uint32_t in_length);
        void flush() override;

    private:
        SaslServerConnection& m_connection;
        std::string m_input;
        std::size_t m_position = 0;
        std::string m_output;
    };

    /// TLS over the accepted socket, made non-blocking so that every wait ends on the stop.
    class ServiceTlsTransport : public apache::thrift::transport::TVirtualTransport<ServiceTlsTransport>
    {
    public:
        ServiceTlsTransport(SSL_CTX* in_context, int in_fd, ServiceWaiter in_waiter);
        ~ServiceTlsTransport() override;

        /// Runs the handshake; false when it failed or the server stopped.
        bool Handshake();

        bool isOpen() const override { return true; }
        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length);
        void write(const std::uint8_t* in_buffer, std::uint32_t in_length);

    private:
        /// Waits for what the last TLS call wants; false when it failed or the server stopped.
        bool WaitFor(int in_result);

        SSL* m_ssl;
        int m_fd;
        ServiceWaiter m_waiter;
    };

    /// The HTTP side over TLS: each connection's handshake, then its requests read and
    /// answered through a ServiceTlsTransport, one answer per request on a kept-alive
    /// connection. The context stays the caller's and must outlive the server.
    class ServiceHttpsServer : public LoopbackHttpServer
    {
    public:
        ServiceHttpsServer(SSL_CTX* in_context, std::uint16_t in_port);
        ~ServiceHttpsServer() override;

    protected:
        void Serve(int in_connection) override;

    private:
        SSL_CTX* m_context;
    };
}

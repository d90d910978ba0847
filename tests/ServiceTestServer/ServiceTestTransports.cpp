/*
 * Carries the server's bytes over a plain socket, SASL frames or TLS, and serves HTTPS on top of
 * the TLS transport. The socket and TLS reads call a waiter before they would block, and a false
 * from it ends the read, which is how a stopping server gets its threads back. Failures inside the
 * Thrift transports travel as TTransportException; ReadExact, SendAll, Handshake and the HTTPS
 * callbacks report them as false instead. The SASL transport collects writes until flush, while
 * the socket and TLS ones send at once.
 */
#include "ServiceTestServer/ServiceTestTransports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include <thrift/transport/TTransportException.h>

#include "shared-thriftextension/LoopbackTestSupport.h"

namespace KelvoTest
{
    using apache::thrift::transport::TTransportException;

    ServiceSocketTransport::ServiceSocketTransport(int in_fd, ServiceWaiter in_waiter) :
        m_fd(in_fd), m_waiter(std::move(in_waiter))
    {
    }

    std::uint32_t ServiceSocketTransport::read(std::uint8_t* out_buffer, std::uint32_t in_length)
    {
        // Waiting comes before recv, so a stop is noticed while the peer is silent; once recv
        // runs, there is something to collect.
        if (!m_waiter(m_fd))
        {
            throw TTransportException(TTransportException::INTERRUPTED, "server stopped");
        }
        const ssize_t n = ::recv(m_fd, out_buffer, in_length, 0);
        // An orderly close (0) and a socket error (-1) both end the stream for the caller.
        if (n <= 0)
        {
            throw TTransportException(TTransportException::END_OF_FILE, "peer closed");
        }
        return static_cast<std::uint32_t>(n);
    }

    void ServiceSocketTransport::write(const std::uint8_t* in_buffer, std::uint32_t in_length)
    {
        if (!SendAll(std::string(reinterpret_cast<const char*>(in_buffer), in_length)))
        {
            throw TTransportException(TTransportException::NOT_OPEN, "peer gone");
        }
    }

    // Loops over read through the inherited readAll until the full length has arrived. On false
    // the buffer keeps its full size with only a part filled, so its content means nothing.
    bool ServiceSocketTransport::ReadExact(std::string& out_bytes, std::size_t in_length)
    {
        out_bytes.assign(in_length, '\0');
        try
        {
            readAll(reinterpret_cast<std::uint8_t*>(out_bytes.data()), static_cast<std::uint32_t>(in_length));
            return true;
        }
        catch (const TTransportException&)
        {
            return false;
        }
    }

    bool ServiceSocketTransport::SendAll(const std::string& in_bytes)
    {
        return LoopbackSendAll(m_fd, in_bytes.data(), in_bytes.size());
    }

    std::uint32_t ServiceRecordingTransport::read(std::uint8_t* out_buffer, std::uint32_t in_length)
    {
        // Only what the inner read delivered is recorded: asking for 100 bytes and getting 30
        // appends 30, and a read that throws appends nothing.
        const std::uint32_t count = m_inner->read(out_buffer, in_length);
        m_read.append(reinterpret_cast<const char*>(out_buffer), count);
        return count;
    }

    std::uint32_t ServiceSaslTransport::read(std::uint8_t* out_buffer, std::uint32_t in_length)
    {
        // A loop rather than an if, because an empty frame leaves nothing to hand out and the next
        // one must be read.
        while (m_position == m_input.size())
        {
            m_position = 0;
            if (!m_connection.ReadFrame(m_input))
            {
                // With the position already 0, an emptied buffer makes a later read ask for a
                // frame again instead of serving stale bytes.
                m_input.clear();
                throw TTransportException(TTransportException::END_OF_FILE, "no SASL frame");
            }
        }
        // A read never spans frames: of a 10-byte frame, reads of 4 and then 100 return 4 and 6,
        // and the third fetches the next frame.
        const std::size_t count = std::min<std::size_t>(in_length, m_input.size() - m_position);
        std::memcpy(out_buffer, m_input.data() + m_position, count);
        m_position += count;
        return static_cast<std::uint32_t>(count);
    }

    void ServiceSaslTransport::write(const std::uint8_t* in_buffer, std::uint32_t in_length)
    {
        m_output.append(reinterpret_cast<const char*>(in_buffer), in_length);
    }

    void ServiceSaslTransport::flush()
    {
        // The buffer is emptied before the send, so a failed frame is not sent again by a later
        // flush.
        const std::string frame = std::move(m_output);
        m_output.clear();
        if (!m_connection.WriteFrame(frame))
        {
            throw TTransportException(TTransportException::NOT_OPEN, "peer gone");
        }
    }

    ServiceTlsTransport::ServiceTlsTransport(SSL_CTX* in_context, int in_fd, ServiceWaiter in_waiter) :
        m_ssl(SSL_new(in_context)), m_fd(in_fd), m_waiter(std::move(in_waiter))
    {
        // SSL_set_fd does not hand over the descriptor: the destructor frees the SSL object and
        // leaves the socket open. Non-blocking mode makes OpenSSL return to WaitFor instead of
        // blocking inside a call.
        SSL_set_fd(m_ssl, in_fd);
        ::fcntl(in_fd, F_SETFL, ::fcntl(in_fd, F_GETFL) | O_NONBLOCK);
    }

    ServiceTlsTransport::~ServiceTlsTransport()
    {
        SSL_shutdown(m_ssl);
        SSL_free(m_ssl);
    }

    // Turns a failed OpenSSL call into "retry" (true) or "give up" (false). It must directly
    // follow that call on the same thread, since SSL_get_error also looks at the thread's error
    // queue.
    bool ServiceTlsTransport::WaitFor(int in_result)
    {
        const int error = SSL_get_error(m_ssl, in_result);
        if (SSL_ERROR_WANT_READ == error)
        {
            return m_waiter(m_fd);
        }
        if (SSL_ERROR_WANT_WRITE == error)
        {
            pollfd fd{m_fd, POLLOUT, 0};
            return ::poll(&fd, 1, -1) > 0;
        }
        return false;
    }

    bool ServiceTlsTransport::Handshake()
    {
        int result;
        while ((result = SSL_accept(m_ssl)) <= 0)
        {
            if (!WaitFor(result))
            {
                return false;
            }
        }
        return true;
    }

    std::uint32_t ServiceTlsTransport::read(std::uint8_t* out_buffer, std::uint32_t in_length)
    {
        int n;
        // SSL_read is tried before any waiting, because OpenSSL may already hold decrypted bytes
        // that the socket would no longer show as readable.
        while ((n = SSL_read(m_ssl, out_buffer, static_cast<int>(in_length))) <= 0)
        {
            if (!WaitFor(n))
            {
                throw TTransportException(TTransportException::END_OF_FILE, "TLS peer closed");
            }
        }
        return static_cast<std::uint32_t>(n);
    }

    void ServiceTlsTransport::write(const std::uint8_t* in_buffer, std::uint32_t in_length)
    {
        std::uint32_t sent = 0;
        while (sent < in_length)
        {
            // After a wait the call repeats with the same pointer and length, as OpenSSL demands
            // of a retried write, because sent moves only on success.
            const int n = SSL_write(m_ssl, in_buffer + sent, static_cast<int>(in_length - sent));
            if (n > 0)
            {
                sent += static_cast<std::uint32_t>(n);
            }
            else if (!WaitFor(n))
            {
                throw TTransportException(TTransportException::NOT_OPEN, "TLS peer gone");
            }
        }
    }

    ServiceHttpsServer::ServiceHttpsServer(SSL_CTX* in_context, std::uint16_t in_port) :
        LoopbackHttpServer(in_port, DeferredStart()), m_context(in_context)
    {
        // Started only here, once m_context is set and the object is complete, since connection
        // threads run this class's Serve.
        Start();
    }

    ServiceHttpsServer::~ServiceHttpsServer()
    {
        // The connection threads call Serve of this object: they end before it goes.
        Stop();
    }

    void ServiceHttpsServer::Serve(int in_connection)
    {
        ServiceTlsTransport tls(m_context, in_connection, [this](int in_fd) { return 0 == WaitReadable({in_fd}); });
        if (!tls.Handshake())
        {
            return;
        }
        // Both callbacks borrow the transport on this stack frame, so they are valid only during
        // this call.
        ServeRequests(
            [&tls](std::string& io_pending) {
                std::uint8_t buffer[16384];
                try
                {
                    const std::uint32_t count = tls.read(buffer, sizeof(buffer));
                    io_pending.append(reinterpret_cast<const char*>(buffer), count);
                    return true;
                }
                catch (const TTransportException&)
                {
                    return false;
                }
            },
            [&tls](const std::string& in_bytes) {
                try
                {
                    tls.write(reinterpret_cast<const std::uint8_t*>(in_bytes.data()), static_cast<std::uint32_t>(in_bytes.size()));
                    return true;
                }
                catch (const TTransportException&)
                {
                    return false;
                }
            });
    }
}

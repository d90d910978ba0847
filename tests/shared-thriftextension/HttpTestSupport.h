#pragma once

// Test support of the HTTP transports: a scriptable HTTP/1.1 server on the loopback
// interface, an inner transport that plays scripted bytes from memory, and a Thrift reply
// encoder. Nothing here depends on timing: every wait ends on an event of the exchange.

#include <arpa/inet.h>
#include <fcntl.h>
#include <strings.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <openssl/ssl.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>
#include <thrift/transport/TVirtualTransport.h>

#include "shared-thriftextension/LoopbackTestSupport.h"

namespace KelvoTest
{
    /// One request as the loopback server received it.
    struct HttpRecordedRequest
    {
        std::string m_requestLine;
        /// Header lines as sent, without CR LF, in order.
        std::vector<std::string> m_headers;
        std::string m_body;

        /// The value of the first header of that name (any case), after ": "; empty when
        /// absent.
        std::string Header(const std::string& in_name) const
        {
            for (const std::string& line : m_headers)
            {
                if ((line.size() > in_name.size()) && (':' == line[in_name.size()]) &&
                    std::equal(in_name.begin(), in_name.end(), line.begin(),
                               [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                           std::tolower(static_cast<unsigned char>(b)); }))
                {
                    std::string value = line.substr(in_name.size() + 1);
                    return (!value.empty() && (' ' == value[0])) ? value.substr(1) : value;
                }
            }
            return std::string();
        }

        bool HasHeader(const std::string& in_name) const
        {
            for (const std::string& line : m_headers)
            {
                if ((line.size() > in_name.size()) && (':' == line[in_name.size()]) &&
                    (0 == strncasecmp(line.c_str(), in_name.c_str(), in_name.size())))
                {
                    return true;
                }
            }
            return false;
        }
    };

    /// Splits a request head (without the blank line) into the request line and the header
    /// lines.
    inline void HttpParseHead(const std::string& in_head, HttpRecordedRequest& io_request)
    {
        std::size_t start = 0;
        while (start <= in_head.size())
        {
            std::size_t lineEnd = in_head.find("\r\n", start);
            lineEnd = (std::string::npos == lineEnd) ? in_head.size() : lineEnd;
            const std::string line = in_head.substr(start, lineEnd - start);
            (0 == start) ? (void)(io_request.m_requestLine = line) : io_request.m_headers.push_back(line);
            start = lineEnd + 2;
        }
    }

    /// The server side of a TLS handshake on the connection, made non-blocking so that a
    /// stop wakes every wait; in_waitReadable answers false on stop. False when it failed.
    inline bool TlsTestAccept(SSL* in_ssl, int in_fd, const std::function<bool()>& in_waitReadable)
    {
        SSL_set_fd(in_ssl, in_fd);
        ::fcntl(in_fd, F_SETFL, ::fcntl(in_fd, F_GETFL) | O_NONBLOCK);
        int result;
        while ((result = SSL_accept(in_ssl)) <= 0)
        {
            const int error = SSL_get_error(in_ssl, result);
            if (((SSL_ERROR_WANT_READ != error) && (SSL_ERROR_WANT_WRITE != error)) || !in_waitReadable())
            {
                return false;
            }
        }
        return true;
    }

    /// Writes every byte on a non-blocking TLS connection; false when the peer is gone.
    inline bool TlsTestWriteAll(SSL* in_ssl, int in_fd, const char* in_bytes, std::size_t in_length)
    {
        std::size_t sent = 0;
        while (sent < in_length)
        {
            const int n = SSL_write(in_ssl, in_bytes + sent, static_cast<int>(std::min<std::size_t>(in_length - sent, 1 << 20)));
            if (n > 0)
            {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            const int error = SSL_get_error(in_ssl, n);
            if ((SSL_ERROR_WANT_WRITE != error) && (SSL_ERROR_WANT_READ != error))
            {
                return false;
            }
            pollfd fd{in_fd, POLLOUT, 0};
            ::poll(&fd, 1, -1);
        }
        return true;
    }

    /// A scriptable HTTP/1.1 server on 127.0.0.1 (a free port). Each request it reads (head
    /// and Content-Length body) is recorded and answered with the next scripted reply, sent
    /// as raw bytes, or, when none is left, by the handler; a reply may close the connection
    /// after it. A connection without a reply is closed. Each connection is served on its own
    /// thread; the destructor stops the server and joins them.
    class LoopbackHttpServer : public LoopbackThreadedServer
    {
    public:
        struct Reply
        {
            std::string m_bytes;
            bool m_closeAfter = false;
        };

        /// Port 0 takes a free one.
        explicit LoopbackHttpServer(std::uint16_t in_port = 0) : LoopbackThreadedServer(in_port)
        {
            Start();
        }

        ~LoopbackHttpServer() override
        {
            Stop();
        }

        void AddReply(std::string in_bytes, bool in_closeAfter = false)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_replies.push_back(Reply{std::move(in_bytes), in_closeAfter});
        }

        /// Answers the requests that no scripted reply is left for, on the connection's
        /// thread (the server's lock is not held, so a handler may wait).
        void SetHandler(std::function<Reply(const HttpRecordedRequest&)> in_handler)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_handler = std::move(in_handler);
        }

        /// The requests so far; a request is recorded before its reply is sent.
        std::vector<HttpRecordedRequest> Requests() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_requests;
        }

        /// Connections accepted so far.
        int Connections() const
        {
            return m_connections.load();
        }

    protected:
        /// Reads more bytes of the connection onto the pending ones; false when it ended.
        using ReadMoreFunction = std::function<bool(std::string& io_pending)>;
        /// Sends every byte; false when the peer is gone.
        using SendFunction = std::function<bool(const std::string& in_bytes)>;

        struct DeferredStart
        {
        };

        /// For servers that speak through another layer (TLS): the subclass calls Start once
        /// it is whole, so that no connection is served by a half-made object.
        LoopbackHttpServer(std::uint16_t in_port, DeferredStart) : LoopbackThreadedServer(in_port)
        {
        }

        /// Serves requests on one connection until it closes, a reply closes it, or no
        /// scripted reply is left.
        void Serve(int in_connection) override
        {
            ServeRequests([this, in_connection](std::string& io_pending) { return ReadMore(in_connection, io_pending); },
                          [in_connection](const std::string& in_bytes) {
                              return SendAll(in_connection, in_bytes.data(), in_bytes.size());
                          });
        }

        /// Serves the requests of one connection through its reads and sends. Each request's
        /// bytes are taken off the pending ones, so a kept-alive connection gets one answer
        /// per request.
        void ServeRequests(const ReadMoreFunction& in_readMore, const SendFunction& in_send)
        {
            ++m_connections;
            std::string pending;
            while (true)
            {
                HttpRecordedRequest request;
                if (!ReadRequest(in_readMore, pending, request))
                {
                    return;
                }
                Reply reply;
                std::function<Reply(const HttpRecordedRequest&)> handler;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_requests.push_back(request);
                    if (!m_replies.empty())
                    {
                        reply = m_replies.front();
                        m_replies.pop_front();
                    }
                    else if (m_handler)
                    {
                        handler = m_handler;
                    }
                    else
                    {
                        return;
                    }
                }
                if (handler)
                {
                    reply = handler(request);
                }
                if (!in_send(reply.m_bytes) || reply.m_closeAfter)
                {
                    return;
                }
            }
        }

    private:
        bool ReadMore(int in_connection, std::string& io_pending)
        {
            if (0 != WaitReadable({in_connection}))
            {
                return false;
            }
            char buffer[65536];
            const ssize_t n = ::recv(in_connection, buffer, sizeof(buffer), 0);
            if (n <= 0)
            {
                return false;
            }
            io_pending.append(buffer, static_cast<std::size_t>(n));
            return true;
        }

        bool ReadRequest(const ReadMoreFunction& in_readMore, std::string& io_pending, HttpRecordedRequest& out_request)
        {
            std::size_t end;
            while (std::string::npos == (end = io_pending.find("\r\n\r\n")))
            {
                if (!in_readMore(io_pending))
                {
                    return false;
                }
            }
            const std::string head = io_pending.substr(0, end);
            io_pending.erase(0, end + 4);
            HttpParseHead(head, out_request);
            const std::size_t length = std::stoul("0" + out_request.Header("Content-Length"));
            while (io_pending.size() < length)
            {
                if (!in_readMore(io_pending))
                {
                    return false;
                }
            }
            out_request.m_body = io_pending.substr(0, length);
            io_pending.erase(0, length);
            return true;
        }

        mutable std::mutex m_mutex;
        std::deque<Reply> m_replies;
        std::function<Reply(const HttpRecordedRequest&)> m_handler;
        std::vector<HttpRecordedRequest> m_requests;
        std::atomic<int> m_connections{0};
    };

    /// An inner transport in memory: reads play the scripted bytes, at most m_segment bytes
    /// per read (0: all that is left), and count the reads; writes are collected. Opening and
    /// closing are counted.
    class ScriptedTransport : public apache::thrift::transport::TVirtualTransport<ScriptedTransport>
    {
    public:
        explicit ScriptedTransport(std::string in_bytes = std::string(), std::size_t in_segment = 0) :
            m_bytes(std::move(in_bytes)), m_segment(in_segment)
        {
        }

        bool isOpen() const override
        {
            return m_open;
        }

        void open() override
        {
            m_open = true;
            ++m_opens;
        }

        void close() override
        {
            m_open = false;
            ++m_closes;
        }

        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length)
        {
            ++m_reads;
            std::size_t count = std::min<std::size_t>(in_length, m_bytes.size() - m_position);
            if (0 != m_segment)
            {
                count = std::min(count, m_segment);
            }
            std::memcpy(out_buffer, m_bytes.data() + m_position, count);
            m_position += count;
            return static_cast<std::uint32_t>(count);
        }

        void write(const std::uint8_t* in_buffer, std::uint32_t in_length)
        {
            m_written.append(reinterpret_cast<const char*>(in_buffer), in_length);
        }

        void flush() override
        {
            ++m_flushes;
        }

        /// Appends bytes to play.
        void Add(const std::string& in_bytes)
        {
            m_bytes += in_bytes;
        }

        /// Plays the same bytes from the start again.
        void Rewind()
        {
            m_position = 0;
        }

        std::string m_bytes;
        std::size_t m_segment;
        std::size_t m_position = 0;
        std::string m_written;
        int m_reads = 0;
        int m_flushes = 0;
        int m_opens = 0;
        int m_closes = 0;
        bool m_open = false;
    };

    /// An HTTP response with a Content-Length body.
    inline std::string HttpLengthResponse(const std::string& in_body, const std::string& in_status = "200 OK",
                                          const std::string& in_headers = std::string())
    {
        return "HTTP/1.1 " + in_status + "\r\nContent-Length: " + std::to_string(in_body.size()) + "\r\n" +
               in_headers + "\r\n" + in_body;
    }

    /// An HTTP response without a body.
    inline std::string HttpEmptyResponse(const std::string& in_status, const std::string& in_headers = std::string())
    {
        return "HTTP/1.1 " + in_status + "\r\n" + in_headers + "\r\n";
    }
}

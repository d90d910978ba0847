/*
 * Puts logging around the TLS socket's operations, and adds a second socket whose read can be made
 * to fail on request. Each override of the logging socket writes a trace entry and then hands the
 * call to its base; read also passes the logger down, so that the base reports from inside the TLS
 * read. Bytes reach the log only after a transfer has succeeded, and only in the form
 * MaskTrafficForLog gives them. That masking judges the bytes of one call and keeps no state: the
 * rest of a header block split over two reads no longer begins with an HTTP line and is logged as
 * a byte count.
 */
#include "shared-thriftextension/Source/thrift/transport/TETSSLDebugSocket.h"

#include <cstring>

#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "shared-thriftextension/Source/Utils/TETSSLException.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace apache::thrift::transport
{
    using Kelvo::ThriftExtension::TE_NAMESPACE;

    namespace
    {
        constexpr const char* SSL_DEBUG_SOCKET_CLASS = "TETSSLDebugSocket";
        // Traffic entries appear under the base class's name, call traces under the debug class's
        // own.
        constexpr const char* SSL_DEBUG_SOCKET_INNER_CLASS = "TETSSLSocket";

        /// Headers whose values never carry a secret; every other value is masked.
        constexpr const char* DEBUG_SOCKET_PLAIN_HEADERS[] = {
            "accept", "cache-control", "connection", "content-length", "content-type", "date", "host", "keep-alive",
            "retry-after", "server", "transfer-encoding", "user-agent"};

        // Takes the name by value because it is lower-cased in place, so entries of the list must
        // be lower case to match. The comparison is exact: "Content-Type" is found, while a name
        // with a trailing blank is not and has its value masked.
        bool DebugSocketIsPlainHeader(std::string in_name)
        {
            Kelvo::Support::ToLowerAscii(in_name);
            for (const char* plain : DEBUG_SOCKET_PLAIN_HEADERS)
            {
                if (in_name == plain)
                {
                    return true;
                }
            }
            return false;
        }

        /// True when the first line is an HTTP/1 status line or request line.
        bool DebugSocketStartsHttp(const std::string& in_line)
        {
            // A status line such as "HTTP/1.1 200 OK" passes here. A line shorter than five
            // characters just compares unequal.
            if (0 == in_line.compare(0, 5, "HTTP/"))
            {
                return true;
            }
            // In "POST /path HTTP/1.1" the last space is at index 10, so the comparison starts at
            // 11. If the line ends in a space, last + 1 equals the size, which compare still
            // accepts.
            const std::size_t last = in_line.rfind(' ');
            return (std::string::npos != last) && (0 == in_line.compare(last + 1, 5, "HTTP/"));
        }
    }

    // The logger is kept by reference and used again in the destructor, so it must outlive the
    // socket.
    TETSSLDebugSocket::TETSSLDebugSocket(
        std::shared_ptr<TESSLContext> in_context,
        const std::string& in_host,
        int in_port,
        Kelvo::ThriftExtension::TESettings& in_settings,
        Kelvo::Support::ILogger& in_log) :
        TETSSLSocket(std::move(in_context), in_host, in_port, in_settings), m_log(in_log)
    {
        KELVO_LOG_TRACE(&m_log, TE_NAMESPACE, SSL_DEBUG_SOCKET_CLASS, "TETSSLDebugSocket");
    }

    TETSSLDebugSocket::~TETSSLDebugSocket()
    {
        KELVO_LOG_TRACE(&m_log, TE_NAMESPACE, SSL_DEBUG_SOCKET_CLASS, "~TETSSLDebugSocket");
    }

    std::string TETSSLDebugSocket::MaskTrafficForLog(const std::uint8_t* in_bytes, std::size_t in_length)
    {
        // The length is given explicitly, so zero bytes inside the traffic do not end the copy.
        const std::string bytes(reinterpret_cast<const char*>(in_bytes), in_length);
        const std::size_t headEnd = bytes.find("\r\n\r\n");
        const std::size_t firstEnd = bytes.find("\r\n");
        if ((std::string::npos == firstEnd) || !DebugSocketStartsHttp(bytes.substr(0, firstEnd)))
        {
            return "[" + std::to_string(in_length) + " bytes]";
        }
        // If the blank line has not arrived yet, everything held is treated as headers and masked,
        // so a cut-off header line does not slip through as body.
        const std::size_t blockEnd = (std::string::npos == headEnd) ? bytes.size() : headEnd;
        std::string text = bytes.substr(0, firstEnd);
        // For "HTTP/1.1 200 OK" followed directly by the blank line, both finds return 15; start
        // becomes 17, past blockEnd, and the loop does not run.
        std::size_t start = firstEnd + 2;
        while (start < blockEnd)
        {
            std::size_t end = bytes.find("\r\n", start);
            // A buffer that stops in the middle of a header has no line end to find; its last line
            // then runs to the end of the block.
            if ((std::string::npos == end) || (end > blockEnd))
            {
                end = blockEnd;
            }
            const std::string line = bytes.substr(start, end - start);
            const std::size_t colon = line.find(':');
            text.append("\n");
            // Without a colon there is no name to look up, so the whole line is hidden.
            if (std::string::npos == colon)
            {
                text.append("***");
            }
            else if (DebugSocketIsPlainHeader(line.substr(0, colon)))
            {
                text.append(line);
            }
            else
            {
                // The name stays readable and the value goes: "Authorization: abc" is logged as
                // "Authorization: ***".
                text.append(line.substr(0, colon)).append(": ***");
            }
            // After the last line this is blockEnd + 2, which ends the loop.
            start = end + 2;
        }
        // Skips the four bytes of the blank line: with headEnd at 40 and 100 bytes in all, the
        // body starts at 44 and is logged as 56 bytes.
        const std::size_t bodyStart = (std::string::npos == headEnd) ? bytes.size() : headEnd + 4;
        if (bodyStart < bytes.size())
        {
            text.append("\n[").append(std::to_string(bytes.size() - bodyStart)).append(" body bytes]");
        }
        return text;
    }

    bool TETSSLDebugSocket::peek()
    {
        KELVO_LOG_TRACE(&m_log, TE_NAMESPACE, SSL_DEBUG_SOCKET_CLASS, "peek");
        const bool result = TETSSLSocket::peek();
        KELVO_LOG_DEBUG(&m_log, TE_NAMESPACE, SSL_DEBUG_SOCKET_CLASS, "TETSSLSocket::peek() returns %s",
                        result ? "true" : "false");
        return result;
    }

    void TETSSLDebugSocket::open()
    {
        KELVO_LOG_TRACE(&m_log, TE_NAMESPACE, SSL_DEBUG_SOCKET_CLASS, "open");
        TETSSLSocket::open();
    }

    void TETSSLDebugSocket::close()
    {
        KELVO_LOG_TRACE(&m_log, TE_NAMESPACE, SSL_DEBUG_SOCKET_CLASS, "close");
        TETSSLSocket::close();
    }

    void TETSSLDebugSocket::flush()
    {
        KELVO_LOG_TRACE(&m_log, TE_NAMESPACE, SSL_DEBUG_SOCKET_CLASS, "flush");
        TETSSLSocket::flush();
    }

    std::uint32_t TETSSLDebugSocket::read(std::uint8_t* out_buffer, std::uint32_t in_length)
    {
        KELVO_LOG_TRACE(&m_log, TE_NAMESPACE, SSL_DEBUG_SOCKET_CLASS, "read");
        // ReadTls is called directly because the base's read passes a null logger, which would
        // lose the entries made around SSL_read.
        const std::uint32_t count = ReadTls(out_buffer, in_length, &m_log);
        // Only the count bytes just received are masked and logged, since the rest of the buffer
        // was not filled by this call. At the end of data this logs "[0 bytes]".
        KELVO_LOG_DEBUG(&m_log, TE_NAMESPACE, SSL_DEBUG_SOCKET_INNER_CLASS, "Read %d bytes of data. \nData Begin \n%s\nData End",
                        static_cast<int>(count), MaskTrafficForLog(out_buffer, count).c_str());
        return count;
    }

    void TETSSLDebugSocket::write(const std::uint8_t* in_buffer, std::uint32_t in_length)
    {
        KELVO_LOG_TRACE(&m_log, TE_NAMESPACE, SSL_DEBUG_SOCKET_CLASS, "write");
        // The base returns only when all bytes are written and throws otherwise, so in_length is
        // the true count below.
        TETSSLSocket::write(in_buffer, in_length);
        KELVO_LOG_DEBUG(&m_log, TE_NAMESPACE, SSL_DEBUG_SOCKET_INNER_CLASS,
                        "Written %d bytes of data. \nData Begin \n%s\nData End", static_cast<int>(in_length),
                        MaskTrafficForLog(in_buffer, in_length).c_str());
    }

    TETSSLErrorEmulationSocket::TETSSLErrorEmulationSocket(
        std::shared_ptr<TESSLContext> in_context,
        const std::string& in_host,
        int in_port,
        Kelvo::ThriftExtension::TESettings& in_settings,
        Kelvo::Support::ILogger& in_log) :
        TETSSLSocket(std::move(in_context), in_host, in_port, in_settings), m_log(in_log)
    {
        KELVO_LOG_TRACE(&m_log, TE_NAMESPACE, "TETSSLErrorEmulationSocket", "TETSSLErrorEmulationSocket");
    }

    TETSSLErrorEmulationSocket::~TETSSLErrorEmulationSocket()
    {
        KELVO_LOG_TRACE(&m_log, TE_NAMESPACE, "TETSSLErrorEmulationSocket", "~TETSSLErrorEmulationSocket");
    }

    std::uint32_t TETSSLErrorEmulationSocket::read(std::uint8_t* out_buffer, std::uint32_t in_length)
    {
        KELVO_LOG_TRACE(&m_log, TE_NAMESPACE, "TETSSLErrorEmulationSocket", "read");
        Kelvo::ThriftExtension::TETCLIServiceIfTestClientSettings& test = m_settings.m_testClientSettings;
        if (test.m_isEnableSslErrorEmulation && test.m_isEmulateSslError)
        {
            // Disarmed before the throw, because nothing after it runs; otherwise each later read
            // would fail as well.
            test.m_isEmulateSslError = false;
            // Thrown before any TLS call, so the session is untouched and no received byte is
            // lost.
            throw TETSSLException("SSL_read: Emulated SSL error message.");
        }
        return TETSSLSocket::read(out_buffer, in_length);
    }
}

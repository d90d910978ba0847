#include "shared-thriftextension/Source/thrift/transport/TETHttpTransport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <thrift/transport/TTransportException.h>

namespace Kelvo::ThriftExtension
{
    using apache::thrift::transport::TTransport;
    using apache::thrift::transport::TTransportException;

    namespace
    {
        /// The value of one hexadecimal digit, or -1.
        int HttpTransportHexDigit(char in_char)
        {
            if (('0' <= in_char) && (in_char <= '9'))
            {
                return in_char - '0';
            }
            if (('a' <= in_char) && (in_char <= 'f'))
            {
                return in_char - 'a' + 10;
            }
            if (('A' <= in_char) && (in_char <= 'F'))
            {
                return in_char - 'A' + 10;
            }
            return -1;
        }
    }

    TETHttpTransport::TETHttpTransport(std::shared_ptr<TTransport> in_transport) :
        m_transport(in_transport.get()), m_ownedTransport(std::move(in_transport))
    {
        initBuffer();
    }

    TETHttpTransport::TETHttpTransport(TTransport* in_transport) : m_transport(in_transport)
    {
        initBuffer();
    }

    TETHttpTransport::~TETHttpTransport()
    {
        ReleaseHttpBuffer();
    }

    void TETHttpTransport::ReleaseHttpBuffer() noexcept
    {
        std::free(m_httpBuf);
        m_httpBuf = nullptr;
    }

    void TETHttpTransport::initBuffer()
    {
        m_httpBuf = static_cast<char*>(std::malloc(m_httpBufSize + 1));
        if (nullptr == m_httpBuf)
        {
            throw std::bad_alloc();
        }
        m_httpBuf[m_httpBufLen] = '\0';
    }

    bool TETHttpTransport::isOpen() const
    {
        return m_transport->isOpen();
    }

    bool TETHttpTransport::peek()
    {
        return m_transport->peek();
    }

    void TETHttpTransport::open()
    {
        m_readHeaders = true;
        m_chunked = false;
        m_chunkedDone = false;
        m_contentLengthSeen = false;
        m_chunkSize = 0;
        m_chunkedTotal = 0;
        m_contentLength = 0;
        m_contentRemaining = 0;
        m_httpPos = 0;
        m_httpBufLen = 0;
        m_httpBufSize = INITIAL_HTTP_BUFFER_SIZE;
        m_readLen = 0;
        m_readPos = 0;
        ReleaseHttpBuffer();
        initBuffer();
        m_transport->open();
    }

    void TETHttpTransport::close()
    {
        ReleaseHttpBuffer();
        m_httpPos = 0;
        m_httpBufLen = 0;
        m_transport->close();
    }

    void TETHttpTransport::GrowHttpBuffer()
    {
        const std::size_t newSize = m_httpBufSize * 2;
        char* const grown = static_cast<char*>(std::realloc(m_httpBuf, newSize + 1));
        if (nullptr == grown)
        {
            throw std::bad_alloc();
        }
        m_httpBuf = grown;
        m_httpBufSize = newSize;
    }

    void TETHttpTransport::AppendToHttpBuffer(const char* in_bytes, std::size_t in_length)
    {
        while (m_httpBufSize - m_httpBufLen < in_length + 1)
        {
            GrowHttpBuffer();
        }
        std::memcpy(m_httpBuf + m_httpBufLen, in_bytes, in_length);
        m_httpBufLen += in_length;
        m_httpBuf[m_httpBufLen] = '\0';
    }

    void TETHttpTransport::refill(bool in_force)
    {
        if (!in_force && (m_httpPos < m_httpBufLen))
        {
            return;
        }
        if (m_httpBufSize - m_httpBufLen <= m_httpBufSize / 4)
        {
            GrowHttpBuffer();
        }
        const std::size_t room = std::min<std::size_t>(m_httpBufSize - m_httpBufLen, UINT32_MAX);
        const std::uint32_t got =
            m_transport->read(reinterpret_cast<std::uint8_t*>(m_httpBuf + m_httpBufLen), static_cast<std::uint32_t>(room));
        m_httpBufLen += got;
        m_httpBuf[m_httpBufLen] = '\0';
        if (0 == got)
        {
            throw TTransportException(TTransportException::UNKNOWN, "Could not refill buffer");
        }
    }

    void TETHttpTransport::shiftBuffer()
    {
        const std::size_t remaining = m_httpBufLen - m_httpPos;
        std::memmove(m_httpBuf, m_httpBuf + m_httpPos, remaining);
        m_httpBufLen = remaining;
        m_httpPos = 0;
        m_httpBuf[m_httpBufLen] = '\0';
    }

    char* TETHttpTransport::readLine()
    {
        while (true)
        {
            // The line may hold a NUL from the peer: search the bytes, not the C string.
            const char* const start = m_httpBuf + m_httpPos;
            const std::size_t available = m_httpBufLen - m_httpPos;
            const std::size_t searched = std::min(available, MAX_HTTP_LINE_LENGTH + 2);
            for (std::size_t i = 0; i + 1 < searched; ++i)
            {
                if (('\r' == start[i]) && ('\n' == start[i + 1]))
                {
                    if (nullptr != std::memchr(start, '\0', i))
                    {
                        FailResponse("Bad response: NUL byte in an HTTP line");
                    }
                    char* const line = m_httpBuf + m_httpPos;
                    line[i] = '\0';
                    m_httpPos += i + 2;
                    return line;
                }
            }
            if (available > MAX_HTTP_LINE_LENGTH)
            {
                FailResponse("Bad response: HTTP line longer than " + std::to_string(MAX_HTTP_LINE_LENGTH) + " bytes");
            }
            shiftBuffer();
            refill(true);
        }
    }

    void TETHttpTransport::readHeaders()
    {
        m_contentLength = 0;
        m_contentLengthSeen = false;
        m_chunked = false;
        m_chunkedDone = false;
        m_chunkSize = 0;
        m_chunkedTotal = 0;
        bool statusLineExpected = true;
        bool finalStatus = false;
        while (true)
        {
            char* const line = readLine();
            if ('\0' == *line)
            {
                if (finalStatus)
                {
                    m_readHeaders = false;
                    break;
                }
                statusLineExpected = true;
                continue;
            }
            if (statusLineExpected)
            {
                finalStatus = parseStatusLine(line);
                statusLineExpected = false;
            }
            else
            {
                parseHeader(line);
            }
        }
        // A length and chunks together would let a peer smuggle a second response into the
        // body (RFC 9112, 6.3): refuse the response.
        if (m_chunked && m_contentLengthSeen)
        {
            FailResponse("Bad response: both Content-Length and chunked Transfer-Encoding");
        }
        if (!m_chunked)
        {
            CheckBodySize(m_contentLength, "Content-Length");
            m_contentRemaining = m_contentLength;
        }
    }

    void TETHttpTransport::CheckBodySize(std::size_t in_size, const char* in_what)
    {
        const int limit = getMaxMessageSize();
        if ((limit >= 0) && (in_size > static_cast<std::size_t>(limit)))
        {
            FailResponse(std::string("Bad response: ") + in_what + " " + std::to_string(in_size) +
                         " exceeds the maximum message size " + std::to_string(limit));
        }
    }

    std::size_t TETHttpTransport::parseChunkSize(char* in_line)
    {
        const char* text = in_line;
        std::size_t size = 0;
        std::size_t digits = 0;
        // A chunk size is a 32-bit value: more digits than that are refused before they
        // are shifted in.
        for (int digit = HttpTransportHexDigit(*text); digit >= 0; digit = HttpTransportHexDigit(*++text))
        {
            if (size > (UINT32_MAX >> 4))
            {
                FailResponse(std::string("Bad chunk size: ") + in_line);
            }
            size = (size << 4) | static_cast<std::size_t>(digit);
            ++digits;
        }
        while ((' ' == *text) || ('\t' == *text))
        {
            ++text;
        }
        // Extensions after ';' are ignored; anything else is not a chunk size.
        if ((0 == digits) || (('\0' != *text) && (';' != *text)))
        {
            FailResponse(std::string("Bad chunk size: ") + in_line);
        }
        return size;
    }

    std::size_t TETHttpTransport::readChunked()
    {
        const std::size_t size = parseChunkSize(readLine());
        if (0 == size)
        {
            readChunkedFooters();
            return 0;
        }
        // The sum is checked before it grows, so that no run of chunks can wrap it.
        if (size > (SIZE_MAX - m_chunkedTotal))
        {
            FailResponse("Bad response: chunked body larger than " + std::to_string(SIZE_MAX) + " bytes");
        }
        CheckBodySize(m_chunkedTotal + size, "chunked body");
        m_chunkedTotal += size;
        readContent(size);
        char* const end = readLine();
        if ('\0' != *end)
        {
            FailResponse("Bad response: chunk data longer than its size");
        }
        return size;
    }

    void TETHttpTransport::readChunkedFooters()
    {
        while ('\0' != *readLine())
        {
        }
        m_chunkedDone = true;
    }

    void TETHttpTransport::ReserveReadBuffer(std::size_t in_size)
    {
        if (m_readCapacity - m_readLen >= in_size)
        {
            return;
        }
        const std::size_t capacity = std::max(m_readLen + in_size, m_readCapacity * 2);
        std::unique_ptr<std::uint8_t[]> grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (0 != m_readLen)
        {
            std::memcpy(grown.get(), m_readBuffer.get(), m_readLen);
        }
        m_readBuffer = std::move(grown);
        m_readCapacity = capacity;
    }

    std::size_t TETHttpTransport::readContent(std::size_t in_size)
    {
        ReserveReadBuffer(in_size);
        std::size_t needed = in_size;
        if (0 == in_size)
        {
            return 0;
        }
        const std::size_t buffered = std::min(needed, m_httpBufLen - m_httpPos);
        std::memcpy(m_readBuffer.get() + m_readLen, m_httpBuf + m_httpPos, buffered);
        m_httpPos += buffered;
        m_readLen += buffered;
        needed -= buffered;
        if (0 == needed)
        {
            return in_size;
        }
        // The line buffer is exhausted: the rest of the body goes straight into the read
        // buffer, exactly as many bytes as it still needs, so nothing of the next response is
        // taken.
        m_httpPos = 0;
        m_httpBufLen = 0;
        m_httpBuf[0] = '\0';
        while (0 != needed)
        {
            const std::uint32_t ask = static_cast<std::uint32_t>(std::min<std::size_t>(needed, UINT32_MAX));
            const std::uint32_t got = m_transport->read(m_readBuffer.get() + m_readLen, ask);
            if (0 == got)
            {
                throw TTransportException(TTransportException::UNKNOWN, "Could not refill buffer");
            }
            m_readLen += got;
            needed -= got;
        }
        return in_size;
    }

    std::size_t TETHttpTransport::readMoreData()
    {
        try
        {
            refill(false);
            if (m_readHeaders)
            {
                readHeaders();
                CheckResponseHeaderIntegrity();
            }
            if (m_chunked)
            {
                if (m_chunkedDone)
                {
                    return 0;
                }
                return readChunked();
            }
            const std::size_t size = readContent(std::min(m_contentRemaining, BODY_SLICE_SIZE));
            m_contentRemaining -= size;
            if (0 == m_contentRemaining)
            {
                m_readHeaders = true;
            }
            return size;
        }
        catch (...)
        {
            DiscardBufferedResponse();
            OnResponseReadError();
            throw;
        }
    }

    void TETHttpTransport::DiscardBufferedResponse()
    {
        m_httpPos = 0;
        m_httpBufLen = 0;
        if (nullptr != m_httpBuf)
        {
            m_httpBuf[0] = '\0';
        }
        m_readLen = 0;
        m_readPos = 0;
        m_readHeaders = true;
        m_chunked = false;
        m_chunkedDone = false;
        m_contentRemaining = 0;
    }

    void TETHttpTransport::FailResponse(const std::string& in_message)
    {
        // readMoreData discards the buffered bytes and tells the subclass on the way out.
        throw TTransportException(TTransportException::UNKNOWN, in_message);
    }

    std::uint32_t TETHttpTransport::read(std::uint8_t* out_buffer, std::uint32_t in_length)
    {
        if (m_readPos >= m_readLen)
        {
            m_readPos = 0;
            m_readLen = 0;
            if (0 == readMoreData())
            {
                return 0;
            }
        }
        const std::size_t count = std::min<std::size_t>(in_length, m_readLen - m_readPos);
        if (0 != count)
        {
            std::memcpy(out_buffer, m_readBuffer.get() + m_readPos, count);
        }
        m_readPos += count;
        return static_cast<std::uint32_t>(count);
    }

    std::uint32_t TETHttpTransport::readEnd()
    {
        if (m_chunked)
        {
            while (!m_chunkedDone)
            {
                m_readPos = 0;
                m_readLen = 0;
                readMoreData();
            }
        }
        return 0;
    }

    void TETHttpTransport::write(const std::uint8_t* in_buffer, std::uint32_t in_length)
    {
        m_writeBuffer.insert(m_writeBuffer.end(), in_buffer, in_buffer + in_length);
    }
}

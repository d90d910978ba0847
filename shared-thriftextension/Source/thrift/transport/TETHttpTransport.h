#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <thrift/transport/TVirtualTransport.h>

namespace Kelvo::ThriftExtension
{
    /// The HTTP/1.1 framing under the Thrift protocol: collects the bytes of one request
    /// (sent by the subclass's flush) and turns the inner transport's bytes back into the
    /// body of the response, framed by Content-Length or by chunks.
    ///
    /// Every response is checked before a byte of it reaches the protocol: a header or
    /// chunk-size line longer than MAX_HTTP_LINE_LENGTH, a body longer than the maximum
    /// message size, an unparsable chunk size, and a response announcing both a length and
    /// chunks are refused. Any error while a response is read discards the bytes still
    /// buffered, so none of them is taken for the next response; the owner resets the
    /// connection (OnResponseReadError tells the subclass).
    ///
    /// One thread at a time; no locks.
    class TETHttpTransport : public apache::thrift::transport::TVirtualTransport<TETHttpTransport>
    {
    public:
        /// Capacity of a new line buffer.
        static constexpr std::size_t INITIAL_HTTP_BUFFER_SIZE = 1024;

        /// The most body bytes a length-framed response hands to the read buffer at once, so
        /// a large body passes through a small, cache-resident buffer.
        static constexpr std::size_t BODY_SLICE_SIZE = 65536;

        /// The longest status, header, chunk-size or trailer line taken.
        static constexpr std::size_t MAX_HTTP_LINE_LENGTH = 65536;

        /// Owns the inner transport.
        explicit TETHttpTransport(std::shared_ptr<apache::thrift::transport::TTransport> in_transport);

        /// Borrows the inner transport, which the caller keeps alive.
        explicit TETHttpTransport(apache::thrift::transport::TTransport* in_transport);

        ~TETHttpTransport() override;

        TETHttpTransport(const TETHttpTransport&) = delete;
        TETHttpTransport& operator=(const TETHttpTransport&) = delete;

        /// The inner transport's state: a pooled connection can tell a dropped transport.
        bool isOpen() const override;
        bool peek() override;
        void open() override;
        void close() override;

        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length);
        std::uint32_t readEnd() override;
        void write(const std::uint8_t* in_buffer, std::uint32_t in_length);
        std::uint32_t writeEnd() override
        {
            return 0;
        }

        void flush() override = 0;

    protected:
        /// Allocates the line buffer (capacity plus one byte for the NUL).
        virtual void initBuffer();

        /// Interprets one header line.
        virtual void parseHeader(char* in_header) = 0;

        /// Interprets a status line; true when the final response begins, false for an
        /// interim 100 status.
        virtual bool parseStatusLine(char* in_status) = 0;

        /// Reads more raw bytes into the line buffer; without the force flag only when every
        /// buffered byte is consumed.
        virtual void refill(bool in_force);

        /// Runs after each complete header block, before the body is read.
        virtual void CheckResponseHeaderIntegrity()
        {
        }

        /// Tells the subclass that reading a response failed and the connection must be
        /// reset; the buffered bytes are already discarded.
        virtual void OnResponseReadError()
        {
        }

        /// Grows the line buffer to twice its capacity; std::bad_alloc leaves it as it was.
        void GrowHttpBuffer();

        /// Appends bytes to the line buffer (growing it as needed) and writes the NUL.
        void AppendToHttpBuffer(const char* in_bytes, std::size_t in_length);

        /// Drops the buffered raw and body bytes and expects a new status line.
        void DiscardBufferedResponse();

        /// The inner transport; always set.
        apache::thrift::transport::TTransport* m_transport;
        /// The request collected since the last flush.
        std::vector<std::uint8_t> m_writeBuffer;
        /// Decoded body bytes: m_readLen of them held, those from m_readPos on not consumed
        /// yet. Never zero-filled, so a large body costs one copy into it.
        std::unique_ptr<std::uint8_t[]> m_readBuffer;
        std::size_t m_readCapacity = 0;
        std::size_t m_readLen = 0;
        std::size_t m_readPos = 0;
        bool m_readHeaders = true;
        bool m_chunked = false;
        bool m_chunkedDone = false;
        /// A Content-Length header was seen in the current header block.
        bool m_contentLengthSeen = false;
        std::size_t m_chunkSize = 0;
        std::size_t m_contentLength = 0;
        /// Raw bytes from the inner transport; m_httpBufLen of them valid, then a NUL.
        char* m_httpBuf = nullptr;
        std::size_t m_httpPos = 0;
        std::size_t m_httpBufLen = 0;
        std::size_t m_httpBufSize = INITIAL_HTTP_BUFFER_SIZE;

    private:
        std::size_t readMoreData();
        char* readLine();
        void shiftBuffer();
        void readHeaders();
        std::size_t readChunked();
        void readChunkedFooters();
        std::size_t parseChunkSize(char* in_line);
        std::size_t readContent(std::size_t in_size);
        void CheckBodySize(std::size_t in_size, const char* in_what);
        void ReleaseHttpBuffer() noexcept;
        /// Room for in_size more body bytes after m_readLen.
        void ReserveReadBuffer(std::size_t in_size);

        /// Discards what is buffered, tells the subclass and raises a transport error.
        [[noreturn]] void FailResponse(const std::string& in_message);

        std::shared_ptr<apache::thrift::transport::TTransport> m_ownedTransport;
        /// Body bytes of the current chunked response so far.
        std::size_t m_chunkedTotal = 0;
        /// Body bytes of the current length-framed response not yet read.
        std::size_t m_contentRemaining = 0;
    };
}

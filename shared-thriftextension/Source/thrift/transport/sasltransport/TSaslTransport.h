#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <thrift/transport/TVirtualTransport.h>

namespace sasl
{
    class TSasl;
}

namespace apache::thrift::transport
{
    /// Status byte of a SASL negotiation message.
    enum SaslNegotiationStatus : std::int32_t
    {
        TSASL_INVALID = -1, ///< nothing received yet; never sent
        TSASL_START = 1,
        TSASL_OK = 2,
        TSASL_BAD = 3,
        TSASL_ERROR = 4,
        TSASL_COMPLETE = 5
    };

    /// The SASL framing of the TCP mode over an inner byte transport: a negotiation in
    /// open, then Thrift bytes in length-prefixed data frames, passed through the security
    /// layer when the negotiation set one up.
    ///
    /// Every length the peer announces is checked before memory is taken for it: a
    /// negotiation payload above MAX_NEGOTIATION_PAYLOAD and a security-layer frame above the
    /// mechanism's limit (or MAX_WRAPPED_FRAME) are refused unallocated. Plain data frames
    /// are never held whole: they stream through the read buffer or straight into the
    /// caller's buffer.
    ///
    /// One thread at a time; no locks.
    class TSaslTransport : public TVirtualTransport<TSaslTransport>
    {
    public:
        /// The size of the write buffer: the largest frame a flush sends from it.
        static constexpr std::uint32_t WRITE_BUFFER_SIZE = 65535;

        /// Bounds of the read buffer's size.
        static constexpr std::uint32_t MIN_READ_BUFFER_SIZE = 1024;
        static constexpr std::uint32_t MAX_READ_BUFFER_SIZE = 65536;

        /// The largest negotiation payload taken (Kerberos tokens stay far below).
        static constexpr std::uint32_t MAX_NEGOTIATION_PAYLOAD = 16u * 1024u * 1024u;

        /// The largest security-layer frame taken whatever the mechanism allows (the Thrift
        /// runtime's default maximum message size).
        static constexpr std::uint32_t MAX_WRAPPED_FRAME = 100u * 1024u * 1024u;

        /// in_sasl may be empty: the subclass sets m_sasl before open. The read-buffer size
        /// is clamped to MIN_READ_BUFFER_SIZE..MAX_READ_BUFFER_SIZE.
        TSaslTransport(
            std::shared_ptr<sasl::TSasl> in_sasl,
            std::shared_ptr<TTransport> in_transport,
            std::uint32_t in_readBufferSize);

        ~TSaslTransport() override;

        TSaslTransport(const TSaslTransport&) = delete;
        TSaslTransport& operator=(const TSaslTransport&) = delete;

        bool isOpen() const override;
        bool peek() override;
        void close() override;

        /// Opens the inner transport when it is closed, then negotiates.
        void open() override;

        /// The bytes delivered: 0 when the peer sent an empty frame.
        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length);
        void write(const std::uint8_t* in_buffer, std::uint32_t in_length);
        void flush() override;

        std::uint32_t getReadBufferSize() const noexcept
        {
            return m_readBufferSize;
        }

        /// Whether data frames pass through the security layer (fixed by open).
        bool isWrapping() const noexcept
        {
            return m_shouldWrap;
        }

        std::uint32_t getMaxOutputSize() const noexcept
        {
            return m_maxOutputSize;
        }

    protected:
        /// Sends the first messages of the negotiation.
        virtual void beginNegotiation() = 0;

        /// Reads one negotiation message; returns its payload (owned by the transport until
        /// the next message). BAD and ERROR raise "sasl Peer indicated failure: " with the
        /// payload unread.
        std::uint8_t* receiveNegotiationMessage(SaslNegotiationStatus& out_status, std::uint32_t& out_length);

        /// Writes one negotiation message to the inner transport, without flushing.
        void sendNegotiationMessage(SaslNegotiationStatus in_status, const std::uint8_t* in_payload, std::uint32_t in_length);

        /// Reads a data-frame length; a length with the top bit set is refused.
        std::uint32_t readFrameLength();

        /// Sends one data frame (or, with the security layer, its encoded pieces).
        void writeFrame(const std::uint8_t* in_data, std::uint32_t in_length);

        std::shared_ptr<TTransport> m_transport;
        std::shared_ptr<sasl::TSasl> m_sasl;

    private:
        std::uint32_t readWrapped(std::uint8_t* out_buffer, std::uint32_t in_length);
        std::uint32_t readPlain(std::uint8_t* out_buffer, std::uint32_t in_length);

        /// The end of the negotiation: a COMPLETE that arrives while the mechanism is still
        /// in progress must carry its last token, and stepping it must finish the mechanism
        /// without anything left to send.
        void finishOnPeerComplete(const std::uint8_t* in_payload, std::uint32_t in_length);

        bool m_shouldWrap = false;
        std::unique_ptr<std::uint8_t[]> m_negotiationBuffer;
        std::uint32_t m_maxOutputSize = WRITE_BUFFER_SIZE;

        std::unique_ptr<std::uint8_t[]> m_writeBuffer;
        std::uint32_t m_writeFill = 0;

        std::uint32_t m_frameRemaining = 0;
        std::uint32_t m_readBufferSize;

        const std::uint8_t* m_decoded = nullptr;
        std::uint32_t m_decodedLength = 0;
        std::uint32_t m_decodedPosition = 0;

        std::unique_ptr<std::uint8_t[]> m_readBuffer;
        std::uint32_t m_readPosition = 0;
        std::uint32_t m_readEnd = 0;
    };

    /// The client side: the negotiation begins with START naming the mechanism and the
    /// mechanism's initial response.
    class TSaslClientTransport : public TSaslTransport
    {
    public:
        TSaslClientTransport(
            std::shared_ptr<sasl::TSasl> in_sasl,
            std::shared_ptr<TTransport> in_transport,
            std::uint32_t in_readBufferSize);

    protected:
        void beginNegotiation() override;
    };
}

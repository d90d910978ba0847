/*
 * Negotiates SASL over an inner transport, then carries Thrift bytes in frames led by a four-byte
 * big-endian length. open passes the peer's payloads to m_sasl and returns its responses until
 * both sides are done, then derives m_shouldWrap from the agreed strength. That flag steers later
 * traffic: read takes the wrapped or the plain path, and writeFrame either adds a length header or
 * sends pieces encoded by m_sasl. Written bytes gather in a buffer until it would overflow or
 * flush sends them, so a caller flushes before it waits for an answer.
 */
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TSaslTransport.h"

#include <algorithm>
#include <cstring>

#include <thrift/transport/TTransportException.h>

#include "shared-thriftextension/Source/thrift/transport/sasltransport/TSasl.h"

namespace apache::thrift::transport
{
    namespace
    {
        // One status byte followed by the four-byte payload length.
        constexpr std::uint32_t SASL_HEADER_LENGTH = 5;
        constexpr std::uint32_t SASL_FRAME_LENGTH_SIZE = 4;

        // Most significant byte first, whatever the host's byte order: 258 becomes 00 00 01 02.
        void PutBigEndian(std::uint32_t in_value, std::uint8_t* out_bytes)
        {
            out_bytes[0] = static_cast<std::uint8_t>(in_value >> 24);
            out_bytes[1] = static_cast<std::uint8_t>(in_value >> 16);
            out_bytes[2] = static_cast<std::uint8_t>(in_value >> 8);
            out_bytes[3] = static_cast<std::uint8_t>(in_value);
        }

        std::uint32_t GetBigEndian(const std::uint8_t* in_bytes)
        {
            // Each byte is widened to unsigned before the shift; a plain byte would promote to
            // signed int, where a top byte of 0x80 or more shifted by 24 reaches the sign bit.
            return (static_cast<std::uint32_t>(in_bytes[0]) << 24) | (static_cast<std::uint32_t>(in_bytes[1]) << 16) |
                   (static_cast<std::uint32_t>(in_bytes[2]) << 8) | static_cast<std::uint32_t>(in_bytes[3]);
        }

        [[noreturn]] void ThrowUnexpectedStatus(SaslNegotiationStatus in_status)
        {
            throw TTransportException("Expected COMPLETE or OK, got " + std::to_string(static_cast<int>(in_status)));
        }
    }

    // The requested read size is clamped, not refused: 0 gives 1024 and 1000000 gives 65536.
    TSaslTransport::TSaslTransport(
        std::shared_ptr<sasl::TSasl> in_sasl,
        std::shared_ptr<TTransport> in_transport,
        std::uint32_t in_readBufferSize) :
        m_transport(std::move(in_transport)),
        m_sasl(std::move(in_sasl)),
        m_writeBuffer(new std::uint8_t[WRITE_BUFFER_SIZE]),
        m_readBufferSize(std::clamp(in_readBufferSize, MIN_READ_BUFFER_SIZE, MAX_READ_BUFFER_SIZE))
    {
        m_readBuffer.reset(new std::uint8_t[m_readBufferSize]);
    }

    TSaslTransport::~TSaslTransport() = default;

    bool TSaslTransport::isOpen() const
    {
        return m_transport->isOpen();
    }

    bool TSaslTransport::peek()
    {
        return m_transport->peek();
    }

    void TSaslTransport::close()
    {
        m_transport->close();
    }

    void TSaslTransport::sendNegotiationMessage(
        SaslNegotiationStatus in_status,
        const std::uint8_t* in_payload,
        std::uint32_t in_length)
    {
        // An OK message with three payload bytes goes out as 02 00 00 00 03 and then the payload.
        std::uint8_t header[SASL_HEADER_LENGTH];
        header[0] = static_cast<std::uint8_t>(in_status);
        PutBigEndian(in_length, header + 1);
        m_transport->write(header, SASL_HEADER_LENGTH);
        // An empty payload may come with a null pointer, as from beginNegotiation without an
        // initial response, so it is not passed on.
        if (0 != in_length)
        {
            m_transport->write(in_payload, in_length);
        }
    }

    std::uint8_t* TSaslTransport::receiveNegotiationMessage(SaslNegotiationStatus& out_status, std::uint32_t& out_length)
    {
        std::uint8_t header[SASL_HEADER_LENGTH];
        m_transport->readAll(header, SASL_HEADER_LENGTH);
        const std::uint8_t status = header[0];
        // Checked on the raw byte, before the cast, so out_status only receives values the
        // enumeration names; 0 and 6 are both refused.
        if ((status < TSASL_START) || (status > TSASL_COMPLETE))
        {
            throw TTransportException("invalid sasl status");
        }
        // The announced payload stays in the stream, so the next bytes are no longer a message
        // header and the negotiation cannot go on over this connection.
        if ((TSASL_BAD == status) || (TSASL_ERROR == status))
        {
            throw TTransportException("sasl Peer indicated failure: ");
        }
        out_status = static_cast<SaslNegotiationStatus>(status);
        out_length = GetBigEndian(header + 1);
        if (out_length > MAX_NEGOTIATION_PAYLOAD)
        {
            throw TTransportException(TTransportException::CORRUPTED_DATA,
                                      "SASL negotiation message of " + std::to_string(out_length) +
                                          " bytes exceeds the limit of " + std::to_string(MAX_NEGOTIATION_PAYLOAD));
        }
        // At least one byte is allocated, so the returned pointer is not null even for an empty
        // payload. The reset also frees the previous message, which ends the life of a pointer
        // returned earlier.
        m_negotiationBuffer.reset(new std::uint8_t[std::max<std::uint32_t>(out_length, 1)]);
        if (0 != out_length)
        {
            m_transport->readAll(m_negotiationBuffer.get(), out_length);
        }
        return m_negotiationBuffer.get();
    }

    void TSaslTransport::finishOnPeerComplete(const std::uint8_t* in_payload, std::uint32_t in_length)
    {
        // The peer says it is done; our mechanism must agree, or a server could skip the
        // steps that authenticate it (mutual authentication, the security layer).
        std::uint32_t responseLength = 0;
        m_sasl->processChallenge(in_payload, in_length, responseLength);
        // An empty payload does not step the client mechanism, so it stays incomplete and this
        // throws. Leftover response bytes are refused too, since a peer that said COMPLETE no
        // longer reads negotiation messages.
        if (!m_sasl->isNegotiationComplete() || (0 != responseLength))
        {
            throw TTransportException("SASL peer indicated COMPLETE before the mechanism finished its negotiation");
        }
    }

    void TSaslTransport::open()
    {
        if (!m_transport->isOpen())
        {
            m_transport->open();
        }

        beginNegotiation();

        SaslNegotiationStatus status = TSASL_INVALID;
        // Does not run at all when the mechanism finished with its initial response; status then
        // stays TSASL_INVALID and the wait after the loop collects the peer's COMPLETE.
        while (!m_sasl->isNegotiationComplete())
        {
            std::uint32_t length = 0;
            const std::uint8_t* payload = receiveNegotiationMessage(status, length);
            if (TSASL_COMPLETE == status)
            {
                finishOnPeerComplete(payload, length);
                // status is now TSASL_COMPLETE, which also skips the wait after the loop.
                break;
            }
            if (TSASL_OK != status)
            {
                ThrowUnexpectedStatus(status);
            }
            std::uint32_t responseLength = 0;
            const std::uint8_t* response = m_sasl->processChallenge(payload, length, responseLength);
            // Completion is asked after processChallenge, because that very step may have finished
            // the mechanism. The response is sent even when empty, since the peer waits for a
            // message.
            sendNegotiationMessage(m_sasl->isNegotiationComplete() ? TSASL_COMPLETE : TSASL_OK, response, responseLength);
            m_transport->flush();
        }

        // COMPLETE must be taken off the stream before any data frame, or its five header bytes
        // would be read as a frame length.
        if ((TSASL_INVALID == status) || (TSASL_OK == status))
        {
            // The mechanism finished before the peer said COMPLETE: wait for it.
            std::uint32_t length = 0;
            receiveNegotiationMessage(status, length);
            if (TSASL_COMPLETE != status)
            {
                ThrowUnexpectedStatus(status);
            }
        }

        std::uint32_t strength = 0;
        // An unknown strength counts like 0: data then travels in plain length-prefixed frames.
        m_shouldWrap = m_sasl->getSecurityStrength(strength) && (0 != strength);
        if (m_shouldWrap)
        {
            std::uint32_t maxOutput = 0;
            // Without a usable answer the default of WRITE_BUFFER_SIZE stays. A 0 must not get
            // through, as writeFrame would then cut pieces of 0 bytes and never advance.
            if (m_sasl->getMaxOutputSize(maxOutput) && (0 != maxOutput))
            {
                m_maxOutputSize = maxOutput;
            }
        }
        m_negotiationBuffer.reset();
    }

    std::uint32_t TSaslTransport::readFrameLength()
    {
        std::uint8_t bytes[SASL_FRAME_LENGTH_SIZE];
        m_transport->readAll(bytes, SASL_FRAME_LENGTH_SIZE);
        const std::uint32_t length = GetBigEndian(bytes);
        // The top bit is the sign in a signed 32-bit length, so 0x7FFFFFFF is the largest value
        // that passes.
        if (0 != (length & 0x80000000u))
        {
            throw TTransportException("Frame size has negative value");
        }
        return length;
    }

    std::uint32_t TSaslTransport::read(std::uint8_t* out_buffer, std::uint32_t in_length)
    {
        return m_shouldWrap ? readWrapped(out_buffer, in_length) : readPlain(out_buffer, in_length);
    }

    std::uint32_t TSaslTransport::readWrapped(std::uint8_t* out_buffer, std::uint32_t in_length)
    {
        // A new frame is decoded only when the last one is used up, because m_decoded points into
        // library memory that the next decode may overwrite.
        if (m_decodedPosition >= m_decodedLength)
        {
            const std::uint32_t length = readFrameLength();
            if (0 == length)
            {
                return 0;
            }
            // Checked before the frame is allocated: the peer's length alone takes no memory.
            const std::uint64_t frameLength = static_cast<std::uint64_t>(length) + SASL_FRAME_LENGTH_SIZE;
            // The limits count the length field too: under the GSSAPI limit of 16777215 the
            // largest announced length that passes is 16777211.
            if ((frameLength > m_sasl->getMaxReceiveSize()) || (frameLength > MAX_WRAPPED_FRAME))
            {
                throw sasl::SaslExceedRecBufSizeException();
            }
            std::unique_ptr<std::uint8_t[]> frame(new std::uint8_t[frameLength]);
            // readFrameLength has already consumed the length field, but decodeFrame expects the
            // whole frame, so it is written back in front. A length of 100 makes a 104-byte frame
            // with its payload at offset 4.
            PutBigEndian(length, frame.get());
            m_transport->readAll(frame.get() + SASL_FRAME_LENGTH_SIZE, length);
            // Cleared before the decode, so that if it throws, a later read does not serve bytes
            // from the old pointer.
            m_decodedLength = 0;
            m_decodedPosition = 0;
            std::uint32_t decodedLength = 0;
            m_decoded = m_sasl->decodeFrame(frame.get(), static_cast<std::uint32_t>(frameLength), decodedLength);
            m_decodedLength = decodedLength;
            if (0 == decodedLength)
            {
                return 0;
            }
        }
        // May deliver less than asked: with 10 decoded bytes, a request for 4 leaves 6 for the
        // next call, and a request for 20 then returns those 6.
        const std::uint32_t count = std::min(in_length, m_decodedLength - m_decodedPosition);
        std::memcpy(out_buffer, m_decoded + m_decodedPosition, count);
        m_decodedPosition += count;
        return count;
    }

    std::uint32_t TSaslTransport::readPlain(std::uint8_t* out_buffer, std::uint32_t in_length)
    {
        // Buffered bytes come first to keep the stream in order. They are already subtracted from
        // m_frameRemaining, which counts only the part of the current frame still in the inner
        // transport.
        std::uint32_t delivered = std::min(in_length, m_readEnd - m_readPosition);
        if (0 != delivered)
        {
            std::memcpy(out_buffer, m_readBuffer.get() + m_readPosition, delivered);
            m_readPosition += delivered;
        }
        if (delivered == in_length)
        {
            return in_length;
        }

        if (0 == m_frameRemaining)
        {
            m_frameRemaining = readFrameLength();
            if (0 == m_frameRemaining)
            {
                // An empty frame ends the read with what the buffer supplied, which is 0 if it
                // held nothing.
                return delivered;
            }
        }

        const std::uint32_t wanted = in_length - delivered;
        // Both sides of the later minimum exceed wanted, so the fill covers the request and leaves
        // at least one byte buffered. Asking for 4 bytes of a 100-byte frame loads all 100,
        // delivers 4 and keeps 96 for later reads.
        if ((m_frameRemaining > wanted) && (wanted < m_readBufferSize))
        {
            const std::uint32_t fill = std::min(m_readBufferSize, m_frameRemaining);
            m_transport->readAll(m_readBuffer.get(), fill);
            m_frameRemaining -= fill;
            m_readPosition = 0;
            m_readEnd = fill;
            std::memcpy(out_buffer + delivered, m_readBuffer.get(), wanted);
            m_readPosition = wanted;
            return in_length;
        }

        // Taken when the request uses up the frame or is at least as large as the buffer, so
        // copying through the buffer would gain nothing. It stops at the frame's end: 30 bytes
        // left and 50 wanted delivers 30.
        const std::uint32_t direct = std::min(m_frameRemaining, wanted);
        m_transport->readAll(out_buffer + delivered, direct);
        m_frameRemaining -= direct;
        return delivered + direct;
    }

    void TSaslTransport::write(const std::uint8_t* in_buffer, std::uint32_t in_length)
    {
        // Written as a subtraction so that a huge in_length cannot wrap a sum; m_writeFill never
        // exceeds the buffer size. With 65000 bytes held, a write of 600 sends those 65000 as a
        // frame and then buffers the 600.
        if (in_length > WRITE_BUFFER_SIZE - m_writeFill)
        {
            writeFrame(m_writeBuffer.get(), m_writeFill);
            m_writeFill = 0;
            // Too large to gain from buffering, and sent only after the held bytes so that the
            // order is kept.
            if (in_length >= WRITE_BUFFER_SIZE)
            {
                writeFrame(in_buffer, in_length);
                return;
            }
        }
        std::memcpy(m_writeBuffer.get() + m_writeFill, in_buffer, in_length);
        m_writeFill += in_length;
    }

    void TSaslTransport::flush()
    {
        if (0 != m_writeFill)
        {
            // Emptied first: a failed send must not send the same bytes again.
            const std::uint32_t fill = m_writeFill;
            m_writeFill = 0;
            writeFrame(m_writeBuffer.get(), fill);
        }
        // Runs even when nothing was buffered here, since earlier writes may have left whole
        // frames in the inner transport.
        m_transport->flush();
    }

    void TSaslTransport::writeFrame(const std::uint8_t* in_data, std::uint32_t in_length)
    {
        // write gets here with 0 bytes when a large block meets an empty buffer. Sending an empty
        // frame would make a reader of this framing return 0 bytes.
        if (0 == in_length)
        {
            return;
        }
        if (!m_shouldWrap)
        {
            std::uint8_t header[SASL_FRAME_LENGTH_SIZE];
            PutBigEndian(in_length, header);
            m_transport->write(header, SASL_FRAME_LENGTH_SIZE);
            m_transport->write(in_data, in_length);
            return;
        }
        for (std::uint32_t offset = 0; offset < in_length;)
        {
            // With a limit of 65536, 100000 bytes become pieces of 65536 and 34464.
            const std::uint32_t piece = std::min(m_maxOutputSize, in_length - offset);
            std::uint32_t encodedLength = 0;
            const std::uint8_t* encoded = m_sasl->encode(in_data + offset, piece, encodedLength);
            // No header is added, as the encoded frame already carries its length field. It is
            // written before the next encode, which may reuse the library's memory.
            m_transport->write(encoded, encodedLength);
            offset += piece;
        }
    }

    TSaslClientTransport::TSaslClientTransport(
        std::shared_ptr<sasl::TSasl> in_sasl,
        std::shared_ptr<TTransport> in_transport,
        std::uint32_t in_readBufferSize) :
        TSaslTransport(std::move(in_sasl), std::move(in_transport), in_readBufferSize)
    {
    }

    void TSaslClientTransport::beginNegotiation()
    {
        const std::uint8_t* response = nullptr;
        std::uint32_t responseLength = 0;
        if (m_sasl->sendsInitialResponse())
        {
            // Must come before getChosenMechanism: this first step makes the library choose, and
            // START would otherwise name the whole mechanism list.
            response = m_sasl->processChallenge(nullptr, 0, responseLength);
        }
        const std::string mechanism = m_sasl->getChosenMechanism();
        sendNegotiationMessage(TSASL_START, reinterpret_cast<const std::uint8_t*>(mechanism.data()),
                               static_cast<std::uint32_t>(mechanism.size()));
        // Sent even without an initial response, then with an empty payload. The single flush
        // after it covers both messages.
        sendNegotiationMessage(TSASL_OK, response, responseLength);
        m_transport->flush();
    }
}

/*
 * Reads Thrift binary replies with two changes to the runtime's own reading: type bytes are
 * checked before they become enumeration values, and large binaries go straight into the caller's
 * string. The header readers take the raw bytes first, then put them through CheckedType and
 * CheckedSize, so a bad header ends in a TProtocolException before an element is read. readBinary
 * leaves small values to the runtime and hands large ones to ReadAllDirect, which uses up the
 * transport's buffer before it reads beneath it. The constructor settles once which transports and
 * chunk size that path uses.
 */
#include "HiveClient/TolvaCheckedBinaryProtocol.h"

#include <algorithm>

#include <thrift/protocol/TProtocolException.h>

#include "HiveClient/TolvaReceiveSpares.h"

namespace Kelvo::Tolva
{
    using apache::thrift::protocol::TMessageType;
    using apache::thrift::protocol::TProtocolException;
    using apache::thrift::protocol::TType;

    namespace
    {
        /// From this size a binary is read into its storage directly: below it the buffer's
        /// copy costs less than the extra read call.
        constexpr std::int32_t DIRECT_BINARY_BYTES = 64 * 1024;

        /// The most bytes one direct read asks of the transport under the buffer: reads are
        /// checked against that transport's own message limit, which the buffer's reads of
        /// its buffer size never reach.
        constexpr std::int32_t DIRECT_READ_CHUNK_BYTES = 4 * 1024 * 1024;
    }

    TolvaCheckedBinaryProtocol::TolvaCheckedBinaryProtocol(
        std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
        std::int32_t in_stringLimit,
        std::int32_t in_containerLimit,
        bool in_strictRead,
        bool in_strictWrite) :
        TVirtualProtocol(std::move(in_transport))
    {
        setStringSizeLimit(in_stringLimit);
        setContainerSizeLimit(in_containerLimit);
        setStrict(in_strictRead, in_strictWrite);
        // trans_ is the base's raw pointer to the transport it owns, so m_buffered stays valid as
        // long as this protocol does. Another kind of transport gives null here, and large
        // binaries then go through its own readAll.
        m_buffered = dynamic_cast<apache::thrift::transport::TBufferedTransport*>(trans_);
        if (nullptr != m_buffered)
        {
            m_underBuffered = m_buffered->getUnderlyingTransport();
            if (!m_underBuffered)
            {
                m_buffered = nullptr;
            }
            else
            {
                const std::shared_ptr<apache::thrift::TConfiguration> configuration = m_underBuffered->getConfiguration();
                const int limit = configuration ? configuration->getMaxMessageSize() : 0;
                // A message limit of 1 MiB gives chunks of 1 MiB, one of 100 MiB is cut to 4 MiB,
                // and a missing configuration counts as 0 and gives 64 KiB. The lower bound also
                // keeps the chunk above zero, without which the loop in ReadAllDirect would not
                // advance.
                m_directChunkBytes = static_cast<std::uint32_t>(std::clamp(limit, DIRECT_BINARY_BYTES, DIRECT_READ_CHUNK_BYTES));
            }
        }
    }

    std::uint32_t TolvaCheckedBinaryProtocol::readBinary(std::string& out_bytes)
    {
        std::int32_t size = 0;
        std::uint32_t result = readI32(size);
        if (size < DIRECT_BINARY_BYTES)
        {
            // Small, empty or negative: the runtime's reading and checks.
            return result + readStringBody(out_bytes, size);
        }
        // readStringBody would have made this check, but the large path bypasses it. A limit of 0
        // means none, and a size equal to the limit passes.
        if ((string_limit_ > 0) && (size > string_limit_))
        {
            throw TProtocolException(TProtocolException::SIZE_LIMIT);
        }
        const auto count = static_cast<std::uint32_t>(size);
        if (nullptr != m_buffered)
        {
            // The buffered reads' own check, once for the whole binary and before any storage
            // is sized for it.
            m_buffered->checkReadBytesAvailable(count);
        }
        // The storage is not zeroed: every byte comes from the reply. A reply that ends or
        // fails early leaves the binary empty, never holding bytes of an earlier page.
        TolvaReceiveSpares::SizeForOverwrite(out_bytes, count);
        try
        {
            ReadAllDirect(reinterpret_cast<std::uint8_t*>(out_bytes.data()), count);
        }
        catch (...)
        {
            out_bytes.clear();
            throw;
        }
        return result + count;
    }

    void TolvaCheckedBinaryProtocol::ReadAllDirect(std::uint8_t* out_bytes, std::uint32_t in_size)
    {
        if (nullptr == m_buffered)
        {
            trans_->readAll(out_bytes, in_size);
            return;
        }
        // What the buffer holds, and the rest from the transport under it, as the buffer
        // would have read it (the caller made the buffer's size check).
        std::uint32_t held = 0;
        m_buffered->borrow(nullptr, &held);
        // The buffer may already hold bytes that follow this binary; they stay there for the next
        // reader.
        held = std::min(held, in_size);
        if (0 != held)
        {
            m_buffered->read(out_bytes, held);
        }
        // If bytes are still missing, the buffer is empty by now, so reading beneath it keeps the
        // stream in order. For 10 MiB with 3000 bytes held and 4 MiB chunks, the reads are
        // 4194304, 4194304 and 2094152 bytes.
        for (std::uint32_t done = held; done < in_size;)
        {
            const std::uint32_t chunk = std::min(in_size - done, m_directChunkBytes);
            m_underBuffered->readAll(out_bytes + done, chunk);
            done += chunk;
        }
    }

    TType TolvaCheckedBinaryProtocol::CheckedType(std::int8_t in_byte, bool in_isStopAllowed)
    {
        switch (in_byte)
        {
            case apache::thrift::protocol::T_STOP:
                // A stop ends a field list. As an element, key or value type it would describe
                // nothing that can be read, so the container readers refuse it.
                if (!in_isStopAllowed)
                {
                    break;
                }
                return apache::thrift::protocol::T_STOP;
            case apache::thrift::protocol::T_BOOL:
            case apache::thrift::protocol::T_BYTE:
            case apache::thrift::protocol::T_DOUBLE:
            case apache::thrift::protocol::T_I16:
            case apache::thrift::protocol::T_I32:
            case apache::thrift::protocol::T_I64:
            case apache::thrift::protocol::T_STRING:
            case apache::thrift::protocol::T_STRUCT:
            case apache::thrift::protocol::T_MAP:
            case apache::thrift::protocol::T_SET:
            case apache::thrift::protocol::T_LIST:
                return static_cast<TType>(in_byte);
            default:
                break;
        }
        throw TProtocolException(TProtocolException::INVALID_DATA,
                                 "Unknown type " + std::to_string(static_cast<int>(in_byte)) + " in a reply");
    }

    std::uint32_t TolvaCheckedBinaryProtocol::CheckedSize(std::int32_t in_size) const
    {
        // Checked while still signed: converted first, -1 would become 4294967295 and look like a
        // huge count.
        if (in_size < 0)
        {
            throw TProtocolException(TProtocolException::NEGATIVE_SIZE);
        }
        if ((0 != container_limit_) && (in_size > container_limit_))
        {
            throw TProtocolException(TProtocolException::SIZE_LIMIT);
        }
        return static_cast<std::uint32_t>(in_size);
    }

    std::uint32_t TolvaCheckedBinaryProtocol::readMessageBegin(std::string& out_name, TMessageType& out_messageType,
                                                               std::int32_t& out_sequenceId)
    {
        std::uint32_t result = 0;
        std::int32_t size = 0;
        result += readI32(size);
        std::int8_t type = 0;
        // A set top bit marks the versioned header, whose first word holds version and type;
        // otherwise the word is the length of the name in the older header.
        if (size < 0)
        {
            if (static_cast<std::int32_t>(static_cast<std::uint32_t>(size) & VERSION_MASK) != VERSION_1)
            {
                throw TProtocolException(TProtocolException::BAD_VERSION, "Bad version identifier");
            }
            // The low byte is the message type: 0x80010002 matches VERSION_1 in its high half and
            // yields 2, T_REPLY.
            type = static_cast<std::int8_t>(size & 0xff);
            result += readString(out_name);
        }
        else
        {
            if (strict_read_)
            {
                throw TProtocolException(TProtocolException::BAD_VERSION,
                                         "No version identifier... old protocol client in strict mode?");
            }
            // The older header has another order: the name, whose length has just been read, and
            // only then the type byte.
            result += readStringBody(out_name, size);
            result += readByte(type);
        }
        if ((type < apache::thrift::protocol::T_CALL) || (type > apache::thrift::protocol::T_ONEWAY))
        {
            throw TProtocolException(TProtocolException::INVALID_DATA,
                                     "Unknown message type " + std::to_string(static_cast<int>(type)) + " in a reply");
        }
        out_messageType = static_cast<TMessageType>(type);
        result += readI32(out_sequenceId);
        return result;
    }

    std::uint32_t TolvaCheckedBinaryProtocol::readFieldBegin(std::string& out_name, TType& out_fieldType,
                                                             std::int16_t& out_fieldId)
    {
        (void)out_name;
        std::int8_t type = 0;
        std::uint32_t result = readByte(type);
        out_fieldType = CheckedType(type, true);
        out_fieldId = 0;
        // A stop is a single byte with no field id after it; reading one would eat the first two
        // bytes of whatever comes next.
        if (apache::thrift::protocol::T_STOP != out_fieldType)
        {
            result += readI16(out_fieldId);
        }
        return result;
    }

    std::uint32_t TolvaCheckedBinaryProtocol::readMapBegin(TType& out_keyType, TType& out_valueType, std::uint32_t& out_size)
    {
        std::int8_t key = 0;
        std::int8_t value = 0;
        std::int32_t size = 0;
        // The whole six-byte header is read before its parts are checked, and the types are
        // checked even when the map is empty.
        std::uint32_t result = readByte(key);
        result += readByte(value);
        result += readI32(size);
        out_keyType = CheckedType(key, false);
        out_valueType = CheckedType(value, false);
        out_size = CheckedSize(size);
        apache::thrift::protocol::TMap map(out_keyType, out_valueType, out_size);
        checkReadBytesAvailable(map);
        return result;
    }

    std::uint32_t TolvaCheckedBinaryProtocol::readListBegin(TType& out_elementType, std::uint32_t& out_size)
    {
        std::int8_t element = 0;
        std::int32_t size = 0;
        std::uint32_t result = readByte(element);
        result += readI32(size);
        out_elementType = CheckedType(element, false);
        out_size = CheckedSize(size);
        apache::thrift::protocol::TList list(out_elementType, out_size);
        // Fails early on a count the rest of the message cannot hold, before the caller makes room
        // for it: 1000 elements of T_I64 need at least 8000 bytes.
        checkReadBytesAvailable(list);
        return result;
    }

    // Mirrors readListBegin, as both headers are one type byte and a four-byte count; a change to
    // the checks of one belongs in the other too.
    std::uint32_t TolvaCheckedBinaryProtocol::readSetBegin(TType& out_elementType, std::uint32_t& out_size)
    {
        std::int8_t element = 0;
        std::int32_t size = 0;
        std::uint32_t result = readByte(element);
        result += readI32(size);
        out_elementType = CheckedType(element, false);
        out_size = CheckedSize(size);
        apache::thrift::protocol::TSet set(out_elementType, out_size);
        checkReadBytesAvailable(set);
        return result;
    }
}

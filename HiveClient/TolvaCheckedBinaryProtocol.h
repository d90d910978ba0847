#pragma once
// The binary protocol the backend connections read replies with: the runtime's binary
// protocol, except that every type byte a reply carries (field types, element, key and value
// types of containers, the message type) is checked before it becomes a type. The runtime
// turns any byte into its type enumeration and skips unknown fields by that value, so a
// stray byte from the server would be undefined behaviour there; here it is the protocol's
// INVALID_DATA error.
#include <cstdint>
#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TVirtualProtocol.h>
#include <thrift/transport/TBufferTransports.h>

namespace Kelvo::Tolva
{
    class TolvaCheckedBinaryProtocol
        : public apache::thrift::protocol::TVirtualProtocol<
              TolvaCheckedBinaryProtocol,
              apache::thrift::protocol::TBinaryProtocolT<apache::thrift::transport::TTransport>>
    {
    public:
        /// Limits as the runtime's binary protocol takes them (0: none).
        TolvaCheckedBinaryProtocol(
            std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
            std::int32_t in_stringLimit,
            std::int32_t in_containerLimit,
            bool in_strictRead,
            bool in_strictWrite);

        std::uint32_t readMessageBegin(std::string& out_name,
                                       apache::thrift::protocol::TMessageType& out_messageType,
                                       std::int32_t& out_sequenceId);
        std::uint32_t readFieldBegin(std::string& out_name, apache::thrift::protocol::TType& out_fieldType,
                                     std::int16_t& out_fieldId);
        std::uint32_t readMapBegin(apache::thrift::protocol::TType& out_keyType,
                                   apache::thrift::protocol::TType& out_valueType,
                                   std::uint32_t& out_size);
        std::uint32_t readListBegin(apache::thrift::protocol::TType& out_elementType, std::uint32_t& out_size);
        std::uint32_t readSetBegin(apache::thrift::protocol::TType& out_elementType, std::uint32_t& out_size);

        /// A binary as the runtime reads it, except a large one (an Arrow batch): its storage
        /// is a spare of the page being replaced where one is lent (TolvaReceiveSpares) and
        /// is not zeroed first, and over a buffered transport the bytes past what the buffer
        /// holds are read from the socket straight into it rather than through the buffer.
        /// A read that fails leaves out_bytes empty.
        std::uint32_t readBinary(std::string& out_bytes);

        // The runtime's other readers, unchanged (the ones above hide their namesakes).
        using TBinaryProtocolT::readBool;
        using TBinaryProtocolT::readByte;
        using TBinaryProtocolT::readI16;
        using TBinaryProtocolT::readI32;
        using TBinaryProtocolT::readI64;
        using TBinaryProtocolT::readDouble;
        using TBinaryProtocolT::readString;

    private:
        /// The type a byte names, when the binary protocol can carry a value of it (or the
        /// stop, where a field list may end); else the protocol's INVALID_DATA error.
        static apache::thrift::protocol::TType CheckedType(std::int8_t in_byte, bool in_isStopAllowed);

        /// A container's announced size, checked as the runtime checks it.
        std::uint32_t CheckedSize(std::int32_t in_size) const;

        /// Reads in_size bytes into out_bytes, as readAll on the transport would.
        void ReadAllDirect(std::uint8_t* out_bytes, std::uint32_t in_size);

        /// The transport when it is the buffered one (else null), and the one under it.
        apache::thrift::transport::TBufferedTransport* m_buffered = nullptr;
        std::shared_ptr<apache::thrift::transport::TTransport> m_underBuffered;
        /// The most bytes one read from m_underBuffered asks for.
        std::uint32_t m_directChunkBytes = 64 * 1024;
    };
}

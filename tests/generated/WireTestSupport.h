#pragma once
// Helpers of the wire-message tests: encode a generated message, decode one from bytes,
// and build expected bytes independently, one raw protocol call at a time, so that a
// mistake in the interface description cannot hide in both sides of a comparison.
#include "generated/TCLIService.h"

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace WireTest
{
    namespace thrift_cli = apache::hive::service::cli::thrift;
    using apache::thrift::protocol::TBinaryProtocol;
    using apache::thrift::protocol::TProtocolException;
    using apache::thrift::protocol::TType;
    using apache::thrift::transport::TMemoryBuffer;

    // A protocol over a growing memory buffer; the raw calls write the expected bytes.
    class RawBytes
    {
    public:
        RawBytes() : m_buffer(std::make_shared<TMemoryBuffer>()), m_protocol(m_buffer) {}

        // Through the virtual interface: the binary protocol's own string writers are
        // templates that take only string objects.
        apache::thrift::protocol::TProtocol* operator->() { return &m_protocol; }
        std::string Bytes() const { return m_buffer->getBufferAsString(); }

        // Field header with no name: the binary protocol does not send names.
        void Field(TType in_type, std::int16_t in_id) { m_protocol.writeFieldBegin("", in_type, in_id); }
        void Stop() { m_protocol.writeFieldStop(); }

        // THandleIdentifier as a struct value (the caller wrote the field header).
        void HandleIdentifier(const std::string& in_guid, const std::string& in_secret)
        {
            Field(apache::thrift::protocol::T_STRING, 1);
            m_protocol.writeBinary(in_guid);
            Field(apache::thrift::protocol::T_STRING, 2);
            m_protocol.writeBinary(in_secret);
            Stop();
        }

        // TStatus holding only its status code, as a struct value.
        void StatusOnly(std::int32_t in_code)
        {
            Field(apache::thrift::protocol::T_I32, 1);
            m_protocol.writeI32(in_code);
            Stop();
        }

    private:
        std::shared_ptr<TMemoryBuffer> m_buffer;
        TBinaryProtocol m_protocol;
    };

    template <typename T>
    std::string Encode(const T& in_message)
    {
        auto buffer = std::make_shared<TMemoryBuffer>();
        TBinaryProtocol protocol(buffer);
        in_message.write(&protocol);
        return buffer->getBufferAsString();
    }

    // Reads io_message from in_bytes and checks that every byte was consumed.
    template <typename T>
    void Decode(const std::string& in_bytes, T& io_message)
    {
        auto buffer = std::make_shared<TMemoryBuffer>(
            reinterpret_cast<std::uint8_t*>(const_cast<char*>(in_bytes.data())),
            static_cast<std::uint32_t>(in_bytes.size()),
            TMemoryBuffer::COPY);
        TBinaryProtocol protocol(buffer);
        io_message.read(&protocol);
        EXPECT_EQ(0u, buffer->available_read()) << "bytes left after reading";
    }

    // The kind of TProtocolException that reading in_bytes raised, or -1 when none.
    template <typename T>
    int DecodeFailure(const std::string& in_bytes)
    {
        T message;
        try
        {
            Decode(in_bytes, message);
        }
        catch (const TProtocolException& e)
        {
            return e.getType();
        }
        return -1;
    }

    inline std::string Hex(const std::string& in_bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char c : in_bytes)
        {
            out += digits[c >> 4];
            out += digits[c & 15];
            out += ' ';
        }
        return out;
    }

    // Generated handles carrying recognisable bytes.
    inline thrift_cli::TSessionHandle SessionHandle()
    {
        thrift_cli::TSessionHandle handle;
        handle.sessionId.guid = std::string("\x01\x02\x03\x04", 4);
        handle.sessionId.secret = std::string("\xAA\xBB", 2);
        return handle;
    }

    inline thrift_cli::TOperationHandle OperationHandle()
    {
        thrift_cli::TOperationHandle handle;
        handle.operationId.guid = std::string("\x09\x08", 2);
        handle.operationId.secret = std::string("\x07", 1);
        handle.operationType = thrift_cli::TOperationType::EXECUTE_STATEMENT;
        handle.hasResultSet = true;
        return handle;
    }

    // The raw form of SessionHandle() as a struct value.
    inline void RawSessionHandle(RawBytes& io_raw)
    {
        io_raw.Field(apache::thrift::protocol::T_STRUCT, 1);
        io_raw.HandleIdentifier(std::string("\x01\x02\x03\x04", 4), std::string("\xAA\xBB", 2));
        io_raw.Stop();
    }

    // The raw form of OperationHandle() as a struct value.
    inline void RawOperationHandle(RawBytes& io_raw)
    {
        io_raw.Field(apache::thrift::protocol::T_STRUCT, 1);
        io_raw.HandleIdentifier(std::string("\x09\x08", 2), std::string("\x07", 1));
        io_raw.Field(apache::thrift::protocol::T_I32, 2);
        io_raw->writeI32(0);
        io_raw.Field(apache::thrift::protocol::T_BOOL, 3);
        io_raw->writeBool(true);
        io_raw.Stop();
    }
}

// Compares encodings and shows both in hex on failure.
#define EXPECT_SAME_BYTES(in_expected, in_actual) \
    EXPECT_EQ(::WireTest::Hex(in_expected), ::WireTest::Hex(in_actual))

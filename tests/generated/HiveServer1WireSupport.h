#pragma once
// Helpers of the first-generation wire tests: a transport whose reads come from scripted
// reply bytes and whose writes are kept, and raw writers of reply frames built field by
// field from the messages' field tables, independently of the generated code.
#include "generated/ThriftHive.h"

#include <thrift/TApplicationException.h>
#include <thrift/TConfiguration.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>
#include <thrift/transport/TVirtualTransport.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace HS1Wire
{
    using apache::thrift::protocol::TProtocol;
    using apache::thrift::protocol::TType;

    /// Reads the scripted bytes (then end of input), keeps what is written.
    class ScriptedTransport : public apache::thrift::transport::TVirtualTransport<ScriptedTransport>
    {
    public:
        explicit ScriptedTransport(std::string in_input,
                                   std::shared_ptr<apache::thrift::TConfiguration> in_configuration =
                                       std::make_shared<apache::thrift::TConfiguration>())
            : TVirtualTransport(std::move(in_configuration)), m_input(std::move(in_input))
        {
        }

        bool isOpen() const override { return true; }

        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length)
        {
            const std::size_t count = std::min<std::size_t>(in_length, m_input.size() - m_position);
            if (0 == count)
            {
                throw apache::thrift::transport::TTransportException(
                    apache::thrift::transport::TTransportException::END_OF_FILE, "no more scripted bytes");
            }
            std::memcpy(out_buffer, m_input.data() + m_position, count);
            m_position += count;
            return static_cast<std::uint32_t>(count);
        }

        void write(const std::uint8_t* in_buffer, std::uint32_t in_length)
        {
            m_written.append(reinterpret_cast<const char*>(in_buffer), in_length);
        }

        void flush() override { ++m_flushes; }

        std::size_t Unread() const { return m_input.size() - m_position; }

        std::string m_written;
        int m_flushes = 0;

    private:
        std::string m_input;
        std::size_t m_position = 0;
    };

    /// Bytes written one raw protocol call at a time.
    class Frame
    {
    public:
        Frame() : m_buffer(std::make_shared<apache::thrift::transport::TMemoryBuffer>()), m_protocol(m_buffer) {}

        TProtocol* operator->() { return &m_protocol; }
        std::string Bytes() const { return m_buffer->getBufferAsString(); }

        void Field(TType in_type, std::int16_t in_id) { m_protocol.writeFieldBegin("", in_type, in_id); }
        void Stop() { m_protocol.writeFieldStop(); }

        /// The header of a reply (or of any message type).
        void Header(const std::string& in_name,
                    apache::thrift::protocol::TMessageType in_type = apache::thrift::protocol::T_REPLY,
                    std::int32_t in_sequenceId = 0)
        {
            m_protocol.writeMessageBegin(in_name, in_type, in_sequenceId);
        }

        /// A list of strings as a field value.
        void Strings(std::initializer_list<std::string> in_values)
        {
            m_protocol.writeListBegin(apache::thrift::protocol::T_STRING, static_cast<std::uint32_t>(in_values.size()));
            for (const std::string& value : in_values)
            {
                m_protocol.writeString(value);
            }
        }

        /// An exception record with only its message (field 1), as a struct value.
        void MessageOnly(const std::string& in_message)
        {
            Field(apache::thrift::protocol::T_STRING, 1);
            m_protocol.writeString(in_message);
            Stop();
        }

        /// in_levels structs nested in one another under field id 9, as a struct value's
        /// fields (the caller writes the enclosing field header and stop).
        void Nested(int in_levels)
        {
            for (int level = 0; level < in_levels; ++level)
            {
                Field(apache::thrift::protocol::T_STRUCT, 9);
            }
            for (int level = 0; level < in_levels; ++level)
            {
                Stop();
            }
        }

    private:
        std::shared_ptr<apache::thrift::transport::TMemoryBuffer> m_buffer;
        apache::thrift::protocol::TBinaryProtocol m_protocol;
    };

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
}

#define EXPECT_SAME_HS1_BYTES(in_expected, in_actual) EXPECT_EQ(::HS1Wire::Hex(in_expected), ::HS1Wire::Hex(in_actual))

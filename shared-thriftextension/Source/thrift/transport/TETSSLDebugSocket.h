#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shared-thriftextension/Source/thrift/transport/TETSSLSocket.h"

namespace apache::thrift::transport
{
    /// The TLS socket that logs every operation and what passes through it. The traffic is
    /// logged without secrets: an HTTP header block with every value masked but those of
    /// a short list of plain headers, and other bytes (bodies, SASL frames) by their count
    /// only. The logger is not owned.
    class TETSSLDebugSocket : public TETSSLSocket
    {
    public:
        TETSSLDebugSocket(
            std::shared_ptr<TESSLContext> in_context,
            const std::string& in_host,
            int in_port,
            Kelvo::ThriftExtension::TESettings& in_settings,
            Kelvo::Support::ILogger& in_log);

        ~TETSSLDebugSocket() override;

        bool peek() override;
        void open() override;
        void close() override;
        void flush() override;
        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length) override;
        void write(const std::uint8_t* in_buffer, std::uint32_t in_length) override;

        /// The loggable form of traffic bytes (see the class).
        static std::string MaskTrafficForLog(const std::uint8_t* in_bytes, std::size_t in_length);

    protected:
        Kelvo::Support::ILogger& m_log;
    };

    /// The TLS socket that fails a read on demand of the test RPC client.
    class TETSSLErrorEmulationSocket : public TETSSLSocket
    {
    public:
        TETSSLErrorEmulationSocket(
            std::shared_ptr<TESSLContext> in_context,
            const std::string& in_host,
            int in_port,
            Kelvo::ThriftExtension::TESettings& in_settings,
            Kelvo::Support::ILogger& in_log);

        ~TETSSLErrorEmulationSocket() override;

        /// Raises "SSL_read: Emulated SSL error message." once when the emulation is armed.
        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length) override;

    protected:
        Kelvo::Support::ILogger& m_log;
    };
}

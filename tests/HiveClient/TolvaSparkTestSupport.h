#pragma once
// What the tests against a real Spark Thrift server share: where the fixture's servers are
// (or why they are not), a scope that enters the network namespace of the HTTP-mode server, a
// loopback relay that records what clients send and cuts connections on demand, and a
// decoder of the recorded requests.

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <gtest/gtest.h>

#include "generated/TCLIService.h"
#include "shared-thriftextension/LoopbackTestSupport.h"

namespace KelvoTest
{
    namespace spark_cli = apache::hive::service::cli::thrift;

    /// One server of the fixture, as its start step left it.
    struct SparkServerInfo
    {
        std::string m_mode;
        std::uint16_t m_port = 0;
        int m_pid = 0;
        std::string m_logFile;
        std::string m_version;
        /// Why the server is not there; empty when it is.
        std::string m_skipReason;
    };

    inline std::string SparkReadFirstLine(const std::string& in_path)
    {
        std::ifstream file(in_path);
        std::string line;
        std::getline(file, line);
        return line;
    }

    /// The fixture's server of the mode ("binary", "sasl" or "http").
    inline SparkServerInfo FindSparkServer(const std::string& in_mode)
    {
        SparkServerInfo info;
        info.m_mode = in_mode;
        const char* state = std::getenv("KELVO_SPARK_STATE");
        if ((nullptr == state) || ('\0' == *state))
        {
            info.m_skipReason = "KELVO_SPARK_STATE is not set: run these tests through ctest, which starts the servers";
            return info;
        }
        const std::string base = std::string(state) + "/" + in_mode;
        info.m_skipReason = SparkReadFirstLine(base + ".skip");
        if (!info.m_skipReason.empty())
        {
            return info;
        }
        const std::string port = SparkReadFirstLine(base + ".port");
        const std::string pid = SparkReadFirstLine(base + ".pid");
        if (port.empty() || pid.empty())
        {
            info.m_skipReason = "the " + in_mode + " server's start step left no port (did it run?)";
            return info;
        }
        info.m_port = static_cast<std::uint16_t>(std::stoi(port));
        info.m_pid = std::stoi(pid);
        info.m_logFile = base + ".log";
        info.m_version = SparkReadFirstLine(base + ".version");
        return info;
    }

    /// Prints the end of the server's log, for a test that failed against it.
    inline void PrintSparkServerLog(const SparkServerInfo& in_server, std::size_t in_lastLines = 200)
    {
        std::ifstream file(in_server.m_logFile);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
        {
            lines.push_back(std::move(line));
        }
        const std::size_t first = (lines.size() > in_lastLines) ? lines.size() - in_lastLines : 0;
        std::cerr << "---- last lines of the " << in_server.m_mode << " Spark server log (" << in_server.m_logFile
                  << ") ----\n";
        for (std::size_t i = first; i < lines.size(); ++i)
        {
            std::cerr << lines[i] << '\n';
        }
        std::cerr << "---- end of the server log ----" << std::endl;
    }

    /// Puts the calling thread into the network namespace of a process until the scope ends.
    /// Sockets made meanwhile stay in that namespace.
    class SparkNetworkNamespaceScope
    {
    public:
        explicit SparkNetworkNamespaceScope(int in_pid)
        {
            m_own = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
            const int target = ::open(("/proc/" + std::to_string(in_pid) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
            if ((m_own >= 0) && (target >= 0) && (0 == ::setns(target, CLONE_NEWNET)))
            {
                m_entered = true;
            }
            if (target >= 0)
            {
                ::close(target);
            }
        }

        ~SparkNetworkNamespaceScope()
        {
            if (m_entered && (0 != ::setns(m_own, CLONE_NEWNET)))
            {
                // Staying in the server's namespace would mislead every later test.
                std::abort();
            }
            if (m_own >= 0)
            {
                ::close(m_own);
            }
        }

        SparkNetworkNamespaceScope(const SparkNetworkNamespaceScope&) = delete;
        SparkNetworkNamespaceScope& operator=(const SparkNetworkNamespaceScope&) = delete;

        bool IsEntered() const
        {
            return m_entered;
        }

    private:
        int m_own = -1;
        bool m_entered = false;
    };

    /// A TCP relay on 127.0.0.1 in front of a loopback port: every accepted connection is
    /// joined to a new connection to the target and bytes are copied both ways. It records
    /// what each client sent, and Cut() ends every open connection at once, as a network
    /// failure would. Its threads end and are joined when it is destroyed.
    class SparkLoopbackRelay : public LoopbackThreadedServer
    {
    public:
        explicit SparkLoopbackRelay(std::uint16_t in_target) : m_target(in_target)
        {
            Start();
        }

        ~SparkLoopbackRelay() override
        {
            Stop();
        }

        /// Ends every connection open now; later connections are relayed again.
        void Cut()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (Pair& pair : m_pairs)
            {
                if (!pair.m_isClosed)
                {
                    ::shutdown(pair.m_client, SHUT_RDWR);
                    ::shutdown(pair.m_server, SHUT_RDWR);
                }
            }
        }

        /// What each client sent, by connection in the order they were accepted.
        std::vector<std::string> ClientStreams() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<std::string> streams;
            for (const Pair& pair : m_pairs)
            {
                streams.push_back(pair.m_fromClient);
            }
            return streams;
        }

    protected:
        /// Copies both ways until either side ends or the relay stops.
        void Serve(int in_client) override
        {
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in target{};
            target.sin_family = AF_INET;
            target.sin_port = htons(m_target);
            target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if ((server < 0) || (0 != ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof(target))))
            {
                if (server >= 0)
                {
                    ::close(server);
                }
                return;
            }
            std::size_t index = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_pairs.push_back(Pair{in_client, server, {}, false});
                index = m_pairs.size() - 1;
            }
            char buffer[64 * 1024];
            for (;;)
            {
                const int side = WaitReadable({in_client, server});
                if (side < 0)
                {
                    break;
                }
                const int from = (0 == side) ? in_client : server;
                const ssize_t got = ::recv(from, buffer, sizeof(buffer), 0);
                if (got <= 0)
                {
                    break;
                }
                if (0 == side)
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_pairs[index].m_fromClient.append(buffer, static_cast<std::size_t>(got));
                }
                if (!SendAll((0 == side) ? server : in_client, buffer, static_cast<std::size_t>(got)))
                {
                    break;
                }
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pairs[index].m_isClosed = true;
            // The client's side is closed by the base when this returns.
            ::shutdown(in_client, SHUT_RDWR);
            ::close(server);
        }

    private:
        struct Pair
        {
            int m_client = -1;
            int m_server = -1;
            std::string m_fromClient;
            bool m_isClosed = false;
        };

        std::uint16_t m_target;
        mutable std::mutex m_mutex;
        std::vector<Pair> m_pairs;
    };

    /// The version fields of an OpenSession request, as sent (absent when not on the wire:
    /// the decoded struct cannot tell, its defaulted fields start as set).
    struct SparkSentOpenSession
    {
        std::optional<std::int32_t> m_clientProtocol;
        std::optional<std::int64_t> m_clientProtocolI64;
    };

    /// Reads the arguments of OpenSession field by field.
    inline SparkSentOpenSession ReadSparkOpenSession(apache::thrift::protocol::TProtocol& io_protocol)
    {
        using namespace apache::thrift::protocol;
        SparkSentOpenSession sent;
        std::string name;
        TType type = T_STOP;
        std::int16_t id = 0;
        io_protocol.readStructBegin(name);
        for (io_protocol.readFieldBegin(name, type, id); T_STOP != type; io_protocol.readFieldBegin(name, type, id))
        {
            if ((1 != id) || (T_STRUCT != type))
            {
                io_protocol.skip(type);
                io_protocol.readFieldEnd();
                continue;
            }
            io_protocol.readStructBegin(name);
            for (io_protocol.readFieldBegin(name, type, id); T_STOP != type; io_protocol.readFieldBegin(name, type, id))
            {
                if ((1 == id) && (T_I32 == type))
                {
                    std::int32_t value = 0;
                    io_protocol.readI32(value);
                    sent.m_clientProtocol = value;
                }
                else if ((0x502 == id) && (T_I64 == type))
                {
                    std::int64_t value = 0;
                    io_protocol.readI64(value);
                    sent.m_clientProtocolI64 = value;
                }
                else
                {
                    io_protocol.skip(type);
                }
                io_protocol.readFieldEnd();
            }
            io_protocol.readStructEnd();
            io_protocol.readFieldEnd();
        }
        io_protocol.readStructEnd();
        return sent;
    }

    /// One call a client sent over the buffered binary transport.
    struct SparkSentCall
    {
        std::string m_method;
        /// The request of OpenSession and ExecuteStatement; the others are only named.
        std::optional<SparkSentOpenSession> m_openSession;
        std::optional<spark_cli::TExecuteStatementReq> m_execute;
    };

    /// Decodes the calls of one connection's client stream (buffered transport, binary
    /// protocol); a call cut short ends the list.
    inline std::vector<SparkSentCall> DecodeSparkCalls(const std::string& in_stream)
    {
        using apache::thrift::protocol::TBinaryProtocol;
        using apache::thrift::transport::TMemoryBuffer;
        auto buffer = std::make_shared<TMemoryBuffer>(
            reinterpret_cast<std::uint8_t*>(const_cast<char*>(in_stream.data())), static_cast<std::uint32_t>(in_stream.size()));
        TBinaryProtocol protocol(buffer);
        std::vector<SparkSentCall> calls;
        try
        {
            while (buffer->available_read() > 0)
            {
                SparkSentCall call;
                apache::thrift::protocol::TMessageType type;
                std::int32_t sequence = 0;
                protocol.readMessageBegin(call.m_method, type, sequence);
                if ("OpenSession" == call.m_method)
                {
                    call.m_openSession = ReadSparkOpenSession(protocol);
                }
                else if ("ExecuteStatement" == call.m_method)
                {
                    spark_cli::TCLIService_ExecuteStatement_args args;
                    args.read(&protocol);
                    call.m_execute = args.req;
                }
                else
                {
                    protocol.skip(apache::thrift::protocol::T_STRUCT);
                }
                protocol.readMessageEnd();
                calls.push_back(std::move(call));
            }
        }
        catch (const std::exception&)
        {
            // The connection was cut inside this call.
        }
        return calls;
    }
}

#pragma once
// What the tests against a real Spark Thrift server share: where the fixture's servers are
// (or why they are not), a scope that enters the network namespace of the HTTP-mode server, a
// loopback relay that records what clients send and cuts connections on demand, a decoder of
// the recorded requests, the client pieces of one connection and the test fixture that skips
// when its server is missing.

// Arrow before anything that may bring the ODBC headers: they define BOOL, one of Arrow's type
// names (the spark test program is compiled as one unit).
#include <arrow/api.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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

#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIMessageSource.h"
#include "HiveClient/TolvaHS2AutoQueryExecutionContext.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "ServiceTestServer/ServiceForwarder.h"
#include "fixtures/SparkServerFixture.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"
#include "Support/SQLState.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"
#include "generated/TCLIService.h"
#include "shared-thriftextension/LoopbackTestSupport.h"

namespace KelvoTest
{
    namespace spark_cli = apache::hive::service::cli::thrift;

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

        /// Arms a one-time cut: as soon as a client has sent the bytes of the marker (counted
        /// from now), they are passed on to the server and then every side of that
        /// connection is ended before any reply can come back, as when a network fails
        /// after a request went out.
        void CutAfterClientSends(const std::string& in_marker)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cutMarker = in_marker;
            for (Pair& pair : m_pairs)
            {
                pair.m_cutSearchFrom = pair.m_fromClient.size();
            }
        }

        /// How many armed cuts took place.
        std::size_t ArmedCuts() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_armedCuts;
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
                m_pairs.push_back(Pair{in_client, server, {}, false, 0});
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
                bool isCutDue = false;
                if (0 == side)
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    Pair& pair = m_pairs[index];
                    pair.m_fromClient.append(buffer, static_cast<std::size_t>(got));
                    if (!m_cutMarker.empty() &&
                        (std::string::npos != pair.m_fromClient.find(m_cutMarker, pair.m_cutSearchFrom)))
                    {
                        m_cutMarker.clear();
                        ++m_armedCuts;
                        isCutDue = true;
                    }
                }
                if (!SendAll((0 == side) ? server : in_client, buffer, static_cast<std::size_t>(got)))
                {
                    break;
                }
                if (isCutDue)
                {
                    ::shutdown(in_client, SHUT_RDWR);
                    ::shutdown(server, SHUT_RDWR);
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
            /// Where the armed marker is looked for in what the client sent.
            std::size_t m_cutSearchFrom = 0;
        };

        std::uint16_t m_target;
        mutable std::mutex m_mutex;
        std::vector<Pair> m_pairs;
        std::string m_cutMarker;
        std::size_t m_armedCuts = 0;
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
        /// Where the call starts in the connection's client stream.
        std::size_t m_offset = 0;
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
                call.m_offset = in_stream.size() - buffer->available_read();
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

    /// The client pieces of one connection to a Spark server; made by Start() once the test
    /// has set what it needs.
    struct SparkClientConnection
    {
        SparkClientConnection(std::uint16_t in_port, std::int32_t in_transportMode)
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
            m_settings.m_host = "127.0.0.1";
            m_settings.m_port = in_port;
            m_settings.m_serverType = 2;
            m_settings.m_transportMode = in_transportMode;
            m_settings.m_uid = "spark63";
            m_settings.m_pwd = "unused-by-authentication-none";
            m_settings.m_saslAuthMech = 1;
            // As the connection builds them: the path under "/", and a Basic header (the
            // server's authentication NONE takes any user; base64 of "spark63:none").
            m_settings.m_httpPath = "/cliservice";
            m_settings.m_httpAuthType = 1;
            m_settings.m_basicCredential = "c3Bhcms2Mzpub25l";
            m_settings.m_socketTimeout = 60;
            // As the connection sets it for this server type and protocol: statements run
            // asynchronously and are polled to their end.
            m_settings.m_useAsyncExec = true;
        }

        Kelvo::Tolva::TolvaTCLIServiceClient& Start()
        {
            m_manager = std::make_unique<Kelvo::Tolva::TolvaCurrentDatabaseManager>(&m_logger, &m_settings, nullptr);
            // As the connection does when it reads its schema.
            m_manager->SetCurrentDatabase(m_settings.m_initialSchema);
            m_pool = std::make_unique<Kelvo::Tolva::TolvaHiveCxnPool>(m_settings, &m_logger, m_manager.get());
            m_session = std::make_unique<Kelvo::Tolva::TolvaSessionManager>(
                &m_logger, m_settings, *m_pool, m_manager.get(), Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource>(),
                m_listeners);
            m_client = std::make_unique<Kelvo::Tolva::TolvaTCLIServiceClient>(&m_logger, m_settings, nullptr, nullptr, *m_pool, *m_session,
                                                                m_listeners);
            return *m_client;
        }

        std::unique_ptr<Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext> Run(const std::string& in_text)
        {
            auto context = m_client->CreateQueryExecutionContext(in_text, m_cancel, false, nullptr, nullptr, nullptr);
            std::unique_ptr<Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext> typed(
                static_cast<Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext*>(context.release()));
            m_client->Execute(*typed);
            return typed;
        }

        /// Every row of an executed context, read page by page straight from the server as
        /// text (columnar string form of each cell; NULL as none). Stock servers report no
        /// more rows on every page, so an empty page ends the result.
        std::vector<std::vector<std::optional<std::string>>> FetchAll(Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext& io_context)
        {
            std::vector<std::vector<std::optional<std::string>>> rows;
            for (;;)
            {
                spark_cli::TFetchResultsReq request;
                request.operationHandle = io_context.m_executeResponse.operationHandle;
                request.orientation = spark_cli::TFetchOrientation::FETCH_NEXT;
                request.maxRows = 1000;
                spark_cli::TFetchResultsResp response;
                m_client->GetBackendCxn()->FetchResults(response, request);
                EXPECT_EQ(spark_cli::TStatusCode::SUCCESS_STATUS, response.status.statusCode) << response.status.errorMessage;
                const std::vector<spark_cli::TColumn>& columns = response.results.columns;
                const std::size_t count = columns.empty() ? 0 : ServiceForwarder::CellCount(columns[0]);
                if (0 == count)
                {
                    return rows;
                }
                for (std::size_t row = 0; row < count; ++row)
                {
                    std::vector<std::optional<std::string>> cells;
                    for (const spark_cli::TColumn& column : columns)
                    {
                        cells.push_back(ServiceForwarder::CellText(column, row));
                    }
                    rows.push_back(std::move(cells));
                }
            }
        }

        ~SparkClientConnection()
        {
            m_client.reset();
            m_session.reset();
            m_pool.reset();
        }

        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        RecordingLogger m_logger{Kelvo::Support::LOG_TRACE};
        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> m_listeners;
        std::atomic<bool> m_cancel{false};
        std::unique_ptr<Kelvo::Tolva::TolvaCurrentDatabaseManager> m_manager;
        std::unique_ptr<Kelvo::Tolva::TolvaHiveCxnPool> m_pool;
        std::unique_ptr<Kelvo::Tolva::TolvaSessionManager> m_session;
        std::unique_ptr<Kelvo::Tolva::TolvaTCLIServiceClient> m_client;
    };

    /// How a call ended: the message key, SQL state and text of the error it raised (all
    /// empty when it raised none).
    struct SparkOutcome
    {
        std::string m_key;
        std::string m_state;
        std::string m_text;
    };

    template <typename TCall>
    inline SparkOutcome SparkOutcomeOf(TCall&& in_call)
    {
        try
        {
            in_call();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            return {e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8(),
                    e.HasCustomState() ? e.GetCustomState().GetCString() : Kelvo::Support::SQLState(e.GetDiagState()).GetCString(),
                    e.what()};
        }
        return {};
    }

    /// The message key of the error the call raises; empty when it raises none.
    template <typename TCall>
    inline std::string SparkErrorKey(TCall&& in_call, std::string* out_text = nullptr)
    {
        SparkOutcome outcome = SparkOutcomeOf(std::forward<TCall>(in_call));
        if (nullptr != out_text)
        {
            *out_text = std::move(outcome.m_text);
        }
        return outcome.m_key;
    }

    /// A test against the fixture's server of one mode: skipped with the reason when that
    /// server is not there; the server's log is printed when the test fails.
    class SparkServerTest : public ::testing::Test
    {
    protected:
        bool Use(const std::string& in_mode)
        {
            m_server = FindSparkServer(in_mode);
            return m_server.m_skipReason.empty();
        }

        void TearDown() override
        {
            if (HasFailure() && !m_server.m_logFile.empty())
            {
                PrintSparkServerLog(m_server);
            }
        }

        SparkServerInfo m_server;
    };

#define SPARK_USE_OR_SKIP(mode)                                                                                        \
    if (!Use(mode))                                                                                                    \
    {                                                                                                                  \
        GTEST_SKIP() << m_server.m_skipReason;                                                                         \
    }

}

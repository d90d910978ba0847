// The connection factory builds the socket, transport and protocol the settings ask for, and
// its connections run sessions against the service test server over every transport.
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TCLIHTTPServiceTestClient.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "HiveClient/TolvaTCLIServiceThreadSafeClient.h"
#include "HiveClient/TolvaTETHttpClient.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/PlatformAbstraction/SettingsTestSupport.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "HiveClient/TolvaOCITokenRefreshClient.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceIfTestClient.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"
#include "shared-thriftextension/Source/thrift/transport/TETSSLSocket.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TETSaslClientTransport.h"
#include "shared-thriftextension/LoopbackTestSupport.h"
#include "shared-thriftextension/TlsTestSupport.h"

using namespace KelvoTest;
using apache::thrift::transport::TSocket;
using Kelvo::Tolva::TolvaHiveCxnFactory;
using Kelvo::Tolva::TolvaSettings;

namespace
{
    /// Settings of one connection to the test server, with their locks.
    struct CxnFactorySettings
    {
        // The settings are constructed with the addresses of these locks, so the array has to
        // stand before them. Members are built in declaration order and destroyed in reverse,
        // which keeps the locks alive for the whole life of m_settings.
        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};

        // Fills in what a connection to a test server of the same kind needs; the tests then
        // overwrite single fields before they use a factory. An empty in_caFile is passed on as an
        // empty trusted file, which is the starting point of the system trust store test.
        CxnFactorySettings(ServiceTransportKind in_kind, std::uint16_t in_port, const std::string& in_caFile = std::string())
        {
            m_settings.m_host = "localhost";
            m_settings.m_port = in_port;
            // The Sasl kind depends on this value: with transport mode 1, the layer table below
            // expects a SASL transport for server type 2 and a buffered one for types 1 and 4.
            // Type 1 would also make CreateHS2Cxn refuse the connection.
            m_settings.m_serverType = 2;
            m_settings.m_uid = "alice";
            m_settings.m_pwd = "s3cret";
            m_settings.m_saslAuthMech = 1;
            m_settings.m_httpPath = "/cliservice";
            const bool overHttp = (ServiceTransportKind::Http == in_kind) || (ServiceTransportKind::Https == in_kind);
            // TLS is not a mode of its own but the separate flag set next. Tcp and Tls both give
            // mode 0, Sasl gives 1, Http and Https both give 2; so Https ends as mode 2 with SSL
            // on, and Tls as mode 0 with SSL on.
            m_settings.m_transportMode = (ServiceTransportKind::Sasl == in_kind) ? 1 : overHttp ? 2 : 0;
            m_settings.m_sslSettings.m_enableSSL =
                (ServiceTransportKind::Tls == in_kind) || (ServiceTransportKind::Https == in_kind);
            m_settings.m_sslSettings.m_trustedCaCertsPemFile = in_caFile;
            // This stays false even when in_caFile is empty. The system trust store test asserts
            // that combination and still expects the system store to decide.
            m_settings.m_sslSettings.m_useSystemTrustStore = false;
            m_settings.m_sslSettings.m_checkCertRevocation = false;
        }
    };

    std::unique_ptr<thrift_cli::TCLIServiceIf> CreateCxn(TolvaHiveCxnFactory& io_factory, const TolvaSettings& in_settings,
                                                         TSocket*& out_socket)
    {
        // The choice follows the mode in the settings, the same object the factory was built from,
        // so a test that changes the mode cannot end up with the wrong creation method. The
        // returned client is the owner; out_socket is a bare pointer beside it, to be used only
        // while the client lives.
        if (2 == in_settings.m_transportMode)
        {
            return io_factory.CreateNonThreadSafeHS2HttpCxn(out_socket);
        }
        return io_factory.CreateNonThreadSafeHS2NonHttpCxn(out_socket);
    }

    thrift_cli::TOpenSessionResp OpenSession(thrift_cli::TCLIServiceIf& io_client)
    {
        // The reply is returned unchecked, so each caller compares the status itself. Transport
        // and protocol failures leave as exceptions, which the tests for oversized replies and TLS
        // failures depend on.
        thrift_cli::TOpenSessionReq request;
        request.__set_client_protocol(thrift_cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V9);
        thrift_cli::TOpenSessionResp response;
        io_client.OpenSession(response, request);
        return response;
    }

    int ReceiveTimeoutMilliseconds(TSocket& in_socket)
    {
        // The timeout is read back from the operating system, so the tests check what took effect
        // on the descriptor and not what the settings say. Seconds and microseconds are folded
        // into milliseconds: 7 s and 0 µs give 7000. Zero means that a receive waits without
        // limit.
        timeval value{};
        socklen_t size = sizeof(value);
        // The check matters because a failed call would leave the zeroed value, which reads as "no
        // timeout" and would satisfy the proxy test that expects 0. The socket must be open, or
        // there is no descriptor to ask.
        EXPECT_EQ(0, ::getsockopt(in_socket.getSocketFD(), SOL_SOCKET, SO_RCVTIMEO, &value, &size));
        return static_cast<int>(value.tv_sec * 1000 + value.tv_usec / 1000);
    }
}

// The fixture holds no state; it only carries the transport kind, so that one test body runs once
// for each kind listed in the instantiation below.
class TolvaHiveCxnFactoryTransports : public ::testing::TestWithParam<ServiceTransportKind>
{
};

TEST_P(TolvaHiveCxnFactoryTransports, ConnectionRunsASessionOverTheSettingsTransport)
{
    TestCertificateAuthority authority;
    ServiceTestServer::Options options;
    options.m_transport = GetParam();
    if (ServiceTransportKind::Tls == options.m_transport)
    {
        // The certificate and key files have to be in the options before the server is constructed
        // from them.
        ServiceTestServer::MakeTlsFiles(authority, options);
    }
    ServiceTestServer server(options);
    ServiceScenario scenario;
    scenario.m_pattern = "select 1";
    server.AddScenario(scenario);
    // The root certificate is handed over for every kind. For Tcp, Sasl and Http the settings have
    // SSL switched off, so only the Tls run has a use for it.
    CxnFactorySettings settings(options.m_transport, server.Port(), authority.Root().m_certFile);
    // The setting is in seconds while the check below is in milliseconds, hence 7 here and 7000
    // there.
    settings.m_settings.m_socketTimeout = 7;
    TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);

    TSocket* socket = nullptr;
    std::unique_ptr<thrift_cli::TCLIServiceIf> client = CreateCxn(factory, settings.m_settings, socket);
    ASSERT_NE(nullptr, socket);
    // The connection methods return with the socket already connected. CreateNonHttpTTransport,
    // tested further down, only builds the layers and leaves the socket closed.
    EXPECT_TRUE(socket->isOpen());
    EXPECT_EQ(7000, ReceiveTimeoutMilliseconds(*socket));
    // Comparing two booleans tests both directions: the Tls run must get a TLS socket, and the
    // other runs must not.
    EXPECT_EQ(ServiceTransportKind::Tls == options.m_transport, nullptr != dynamic_cast<apache::thrift::transport::TETSSLSocket*>(socket));

    const thrift_cli::TOpenSessionResp session = OpenSession(*client);
    // This is an assertion and not an expectation because the session handle is used in the next
    // request.
    ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, session.status.statusCode);
    thrift_cli::TExecuteStatementReq execute;
    execute.sessionHandle = session.sessionHandle;
    // The statement is sent in upper case although the scenario's pattern is lower case; the last
    // check of this test shows that it arrives with its case unchanged.
    execute.statement = "SELECT 1";
    thrift_cli::TExecuteStatementResp executed;
    client->ExecuteStatement(executed, execute);
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, executed.status.statusCode);

    const std::vector<ServiceRequestRecord> requests = server.Requests();
    // Exactly two requests means that neither building the connection nor the client sends calls
    // of its own. The assertion also guards the indexing that follows.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("OpenSession", requests[0].m_method);
    EXPECT_EQ("ExecuteStatement", requests[1].m_method);
    EXPECT_EQ("SELECT 1", requests[1].As<thrift_cli::TExecuteStatementReq>().statement);
}

// Https is left out because the test body prepares certificate files for Tls alone. The TLS suite
// at the end runs over both Tls and Https.
INSTANTIATE_TEST_SUITE_P(Transports, TolvaHiveCxnFactoryTransports,
                         ::testing::Values(ServiceTransportKind::Tcp, ServiceTransportKind::Sasl, ServiceTransportKind::Tls,
                                           ServiceTransportKind::Http));

TEST(TolvaHiveCxnFactory, TransportLayerFollowsServerTypeAndTransportMode)
{
    enum class Layer
    {
        Buffered,
        Sasl
    };
    // Only the pair of server type 2 and transport mode 1 yields SASL. The rows {1, 1} and {4, 1}
    // show that the mode alone is not enough, and {2, 0} shows the same for the server type.
    const struct
    {
        std::int32_t m_serverType;
        std::int32_t m_transportMode;
        Layer m_layer;
    } cases[] = {
        {2, 0, Layer::Buffered}, {2, 1, Layer::Sasl}, {1, 1, Layer::Buffered}, {4, 1, Layer::Buffered}, {1, 0, Layer::Buffered},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testing::Message() << "server type " << testCase.m_serverType << ", transport " << testCase.m_transportMode);
        // No server is started for this test. The transport is built but never opened, so port 1
        // is not contacted.
        CxnFactorySettings settings(ServiceTransportKind::Tcp, 1);
        settings.m_settings.m_serverType = testCase.m_serverType;
        settings.m_settings.m_transportMode = testCase.m_transportMode;
        TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
        TSocket* socket = nullptr;
        const auto transport = factory.CreateNonHttpTTransport(socket);
        ASSERT_NE(nullptr, socket);
        EXPECT_FALSE(socket->isOpen());
        // Together the two checks show that the outermost layer is one kind and not the other. A
        // transport that matched both types, or neither, would fail in every row.
        EXPECT_EQ(Layer::Sasl == testCase.m_layer,
                  nullptr != dynamic_cast<Kelvo::ThriftExtension::TETSaslClientTransport*>(transport.get()));
        EXPECT_EQ(Layer::Buffered == testCase.m_layer,
                  nullptr != dynamic_cast<apache::thrift::transport::TBufferedTransport*>(transport.get()));
    }
}

TEST(TolvaHiveCxnFactory, HttpChainIsBuiltLazilyWithTheEmulatorWhenAsked)
{
    struct Case
    {
        const char* m_name;
        bool m_emulation;
        bool m_emulatedAnswers;
        // Whether the emulating client is expected. It takes both conditions: the flag without any
        // emulated answer, or an answer without the flag, gives the ordinary client.
        bool m_emulatingObject;
    } cases[] = {
        {"plain", false, false, false},
        {"emulation without answers", true, false, false},
        {"emulated answers", true, true, true},
        {"answers without emulation", false, true, false},
    };
    ServiceTestServer::Options options;
    options.m_transport = ServiceTransportKind::Http;
    ServiceTestServer server(options);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        CxnFactorySettings settings(ServiceTransportKind::Http, server.Port());
        settings.m_settings.m_testClientSettings.m_isErrorEmulationEnabled = c.m_emulation;
        if (c.m_emulatedAnswers)
        {
            // One default-constructed entry is enough to bring up the emulating client when the
            // flag is on. In the row "answers without emulation" the same entry is present and
            // must have no effect.
            settings.m_settings.m_testClientSettings.m_httpRetryRespEmulationInfo[100] = Kelvo::Tolva::TolvaHttpRetryRespEmulation();
        }
        TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
        // The address of this object goes to both creation calls below. It is declared before the
        // objects that receive it, so it is destroyed after them.
        Kelvo::ThriftExtension::TEHTTPSettings own;
        TSocket* socket = nullptr;
        auto object = factory.CreateNonThreadSafeHS2HttpCxn(socket, &own);
        EXPECT_EQ(c.m_emulatingObject, nullptr != dynamic_cast<Kelvo::Tolva::TCLIHTTPServiceTestClient*>(object.get()));
        // The transport below works on the HTTP settings it was given.
        TSocket* transportSocket = nullptr;
        auto transport = factory.CreateHttpTTransport(transportSocket, &own);
        EXPECT_NE(nullptr, dynamic_cast<Kelvo::Tolva::TolvaTETHttpClient*>(transport.get()));

        // The thread-safe connection is the lazy one: building it must not create the HTTP client
        // underneath.
        auto chain = factory.CreateThreadSafeHS2CxnWithoutServiceDiscovery();
        EXPECT_NE(nullptr, dynamic_cast<Kelvo::Tolva::TolvaTCLIServiceThreadSafeClient*>(chain.get()));
        // The star applies to the result of the call, not to chain. The place for the socket
        // pointer exists from the start, but the pointer in it stays null until the first call on
        // the connection.
        EXPECT_EQ(nullptr, *chain->GetTSocketPtrRef());
    }
}

TEST(TolvaHiveCxnFactory, HttpClientKindFollowsAuthenticationAndTestHooks)
{
    enum class Kind
    {
        // This kind has no cast of its own below. For its row both comparisons demand that the
        // cast fails, so it stands for "neither the test client nor the Oracle Cloud client".
        WebSignIn,
        Emulation,
        OracleCloud
    };
    struct Case
    {
        const char* m_name;
        // Each row may change either the connection's settings or the separate HTTP settings
        // passed to the creation call, because the hooks are spread over both.
        std::function<void(TolvaSettings&, Kelvo::ThriftExtension::TEHTTPSettings&)> m_configure;
        Kind m_kind;
    } cases[] = {
        {"no test hooks", [](TolvaSettings&, Kelvo::ThriftExtension::TEHTTPSettings&) {}, Kind::WebSignIn},
        {"status emulation", [](TolvaSettings&, Kelvo::ThriftExtension::TEHTTPSettings& io_http) {
             io_http.m_enableHttpApiRetryEmulationTest = true;
         }, Kind::Emulation},
        {"idle emulation", [](TolvaSettings&, Kelvo::ThriftExtension::TEHTTPSettings& io_http) {
             io_http.m_enableHttpApiIdleEmulationTest = true;
         }, Kind::Emulation},
        {"TLS-error emulation", [](TolvaSettings& io_settings, Kelvo::ThriftExtension::TEHTTPSettings&) {
             // Members are looked up by static type, so the cast makes sure the hook is set in the
             // m_testClientSettings that belongs to TESettings. A member of the same name in
             // TolvaSettings would be picked without it.
             static_cast<Kelvo::ThriftExtension::TESettings&>(io_settings).m_testClientSettings.m_isEnableSslErrorEmulation = true;
         }, Kind::Emulation},
        {"expected property", [](TolvaSettings&, Kelvo::ThriftExtension::TEHTTPSettings& io_http) {
             // Naming an expected property is enough to get the test client; no emulation flag is
             // switched on in this row.
             io_http.m_expectedSspForTesting = "spark.sql.ansi.enabled";
         }, Kind::Emulation},
        {"Oracle Cloud signing", [](TolvaSettings& io_settings, Kelvo::ThriftExtension::TEHTTPSettings&) {
             io_settings.m_httpAuthType = 4;
         }, Kind::OracleCloud},
    };
    ServiceTestServer::Options options;
    options.m_transport = ServiceTransportKind::Http;
    ServiceTestServer server(options);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        CxnFactorySettings settings(ServiceTransportKind::Http, server.Port());
        Kelvo::ThriftExtension::TEHTTPSettings own;
        // The row is applied before the factory is built and before own is handed over, so both
        // already hold the change when the client kind is chosen.
        c.m_configure(settings.m_settings, own);
        TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
        TSocket* socket = nullptr;
        auto object = factory.CreateNonThreadSafeHS2HttpCxn(socket, &own);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(Kind::Emulation == c.m_kind,
                  nullptr != dynamic_cast<Kelvo::ThriftExtension::TETCLIServiceIfTestClient*>(object.get()));
        EXPECT_EQ(Kind::OracleCloud == c.m_kind, nullptr != dynamic_cast<Kelvo::Tolva::TolvaOCITokenRefreshClient*>(object.get()));
    }
}

TEST(TolvaHiveCxnFactory, FirstGenerationServersAreRefused)
{
    // No server is started here, so the refusal has to come from the server type. A failed attempt
    // to connect would surface as a transport error and not as the key checked below.
    CxnFactorySettings settings(ServiceTransportKind::Tcp, 1);
    settings.m_settings.m_serverType = 1;
    TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
    try
    {
        factory.CreateHS2Cxn(false);
        FAIL() << "a first-generation server was accepted";
    }
    catch (const Kelvo::Support::ErrorException& e)
    {
        EXPECT_EQ(u"TolvaHS1NotSupportedError", e.GetMessageKeyOrText());
    }
}

TEST(TolvaHiveCxnFactory, ProxyTunnelsNonHttpTransportsUnlessTheHostIsIgnored)
{
    ServiceTestServer server;
    LoopbackConnectProxy proxy(server.Port());
    // Both rounds share one proxy and one server, so the counts after the loop are sums: one
    // tunnel request from the first round, and one session from each round.
    for (const bool ignored : {false, true})
    {
        SCOPED_TRACE(ignored ? "host in the ignore list" : "through the proxy");
        CxnFactorySettings settings(ServiceTransportKind::Tcp, server.Port());
        settings.m_settings.m_proxySettings = std::make_shared<Kelvo::DriverSupport::Proxy>("127.0.0.1", proxy.Port());
        settings.m_settings.m_isHostInProxyIgnoreList = ignored;
        // With the timeout off, the socket must read back 0 after the connect as well. A limit
        // applied only while the tunnel is being set up may not stay behind on the socket.
        settings.m_settings.m_socketTimeout = 0;
        TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
        TSocket* socket = nullptr;
        auto client = factory.CreateNonThreadSafeHS2NonHttpCxn(socket);
        EXPECT_EQ(0, ReceiveTimeoutMilliseconds(*socket));
        EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, OpenSession(*client).status.statusCode);
    }
    const auto requests = proxy.Requests();
    // One request for two connections proves that the round with the ignored host went straight to
    // the server.
    ASSERT_EQ(1u, requests.size());
    // The proxy is asked for the host by the name in the settings, localhost, and not by an
    // address the client looked up itself.
    EXPECT_NE(std::string::npos, requests[0].m_requestLine.find("CONNECT localhost:" + std::to_string(server.Port())));
    EXPECT_EQ(2u, server.Requests("OpenSession").size());
}

// A proxy that takes the connection and never answers the tunnel request: the login timeout
// ends the connect (the socket timeout is off, so nothing else would).
TEST(TolvaHiveCxnFactory, ASilentProxyCannotHoldTheConnectBeyondTheLoginTimeout)
{
    // The operating system completes the TCP handshake for a listening socket before anyone
    // accepts. The connect to the proxy therefore succeeds, and the wait begins only when the
    // answer to the tunnel request fails to come.
    LoopbackListener silentProxy("silent proxy"); // listens, never accepts, never answers
    for (const ServiceTransportKind kind : {ServiceTransportKind::Tcp, ServiceTransportKind::Sasl})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        // Port 9 is just the target for the tunnel request; the connect itself goes to the silent
        // listener.
        CxnFactorySettings settings(kind, 9);
        settings.m_settings.m_proxySettings = std::make_shared<Kelvo::DriverSupport::Proxy>("127.0.0.1", silentProxy.Port());
        settings.m_settings.m_socketTimeout = 0;
        settings.m_settings.m_loginTimeout = 1;
        settings.m_settings.m_isLoginTimeoutSet = true;
        TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
        TSocket* socket = nullptr;
        // The test measures no time of its own: without a working login timeout this call would
        // hang and not fail an assertion. The limit of one second keeps each round short.
        EXPECT_THROW(factory.CreateNonThreadSafeHS2NonHttpCxn(socket), apache::thrift::transport::TTransportException);
    }
}

TEST(TolvaHiveCxnFactory, ReplyAnnouncingAHugeListFailsWithoutAllocatingIt)
{
    // Ten to the ninth elements would take gigabytes before the first one arrives.
    for (const ServiceTransportKind kind : {ServiceTransportKind::Tcp, ServiceTransportKind::Sasl, ServiceTransportKind::Http})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        ServiceTestServer::Options options;
        options.m_transport = kind;
        ServiceTestServer server(options);
        // The fault has to be registered before OpenSession is sent, since it is the reply to that
        // call which must carry the huge count.
        server.AddFault(ServiceFault{"OpenSession", 1, ServiceFaultKind::HugeListCount});
        CxnFactorySettings settings(kind, server.Port());
        TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
        TSocket* socket = nullptr;
        auto client = CreateCxn(factory, settings.m_settings, socket);
        try
        {
            OpenSession(*client);
            FAIL() << "the reply was accepted";
        }
        catch (const apache::thrift::protocol::TProtocolException& exception)
        {
            // SIZE_LIMIT is Thrift's code for a size beyond what is permitted, so the count was
            // rejected as a number. Running out of memory or out of input would raise another
            // exception, which this handler does not take, or another code.
            EXPECT_EQ(apache::thrift::protocol::TProtocolException::SIZE_LIMIT, exception.getType());
        }
    }
}

TEST(TolvaHiveCxnFactory, RefusedConnectionRaisesTheTransportError)
{
    // The port is found by starting a server and letting it go out of scope. The inner block
    // matters: the server must be gone before the loop connects, or the connection would be
    // accepted.
    std::uint16_t port = 0;
    {
        ServiceTestServer server;
        port = server.Port();
    }
    for (const ServiceTransportKind kind : {ServiceTransportKind::Tcp, ServiceTransportKind::Http})
    {
        CxnFactorySettings settings(kind, port);
        TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
        TSocket* socket = nullptr;
        // The exception is expected from creating the connection, with no call made on it. This
        // holds for Http too, because the version that is not thread-safe connects at once, unlike
        // the lazy thread-safe one.
        EXPECT_THROW(CreateCxn(factory, settings.m_settings, socket), apache::thrift::transport::TTransportException);
    }
}

TEST(TolvaHiveCxnFactory, ThreadSafeConnectionCarriesItsSocketAndRefusesUnservedCalls)
{
    for (const ServiceTransportKind kind : {ServiceTransportKind::Tcp, ServiceTransportKind::Http})
    {
        ServiceTestServer::Options options;
        options.m_transport = kind;
        ServiceTestServer server(options);
        CxnFactorySettings settings(kind, server.Port());
        TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
        std::unique_ptr<Kelvo::Tolva::TolvaTCLIServiceIf> connection = factory.CreateThreadSafeHS2CxnWithoutServiceDiscovery();
        if (ServiceTransportKind::Http == kind)
        {
            // The HTTP connection object, and its socket, come with the first call.
            EXPECT_EQ(nullptr, *connection->GetTSocketPtrRef());
            // The count comes from the server's side, so it shows that no connection was opened at
            // all, and not merely that the client has no socket to show.
            EXPECT_EQ(0, server.Http().Connections());
        }
        else
        {
            // The next line dereferences this pointer, so the test has to stop here if it is null.
            ASSERT_NE(nullptr, *connection->GetTSocketPtrRef());
            EXPECT_TRUE((*connection->GetTSocketPtrRef())->isOpen());
        }
        // For Http this is the first call, and so the one that creates the client and connects.
        // For Tcp it uses the socket that is already open.
        EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, OpenSession(*connection).status.statusCode);

        thrift_cli::TGetLogResp log;
        try
        {
            // GetLog has to be refused inside the connection object. The key checked below is the
            // driver's own error, not a status sent back by the server.
            connection->GetLog(log, thrift_cli::TGetLogReq());
            FAIL() << "GetLog was forwarded";
        }
        catch (const Kelvo::Support::ErrorException& exception)
        {
            EXPECT_EQ(u"TolvaUnsupportedThriftAPICall", exception.GetMessageKeyOrText());
        }
        thrift_cli::TCloseImpalaOperationResp closed;
        EXPECT_THROW(connection->CloseImpalaOperation(closed, thrift_cli::TCloseImpalaOperationReq()),
                     Kelvo::Support::ErrorException);
        // The refused calls wrote nothing: the connection still answers.
        EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, OpenSession(*connection).status.statusCode);
        // Requests of every method are counted here. The two sessions account for both, so a
        // forwarded GetLog or CloseImpalaOperation would push the number above 2.
        EXPECT_EQ(2u, server.Requests().size());
    }
}

namespace
{
    /// Hands out a fixed list of servers in order and records how often it was asked.
    class ListedServersDiscovery : public Kelvo::Tolva::ITolvaServiceDiscoveryClient
    {
    public:
        // The counter belongs to the test and is held by reference, because the factory receives
        // the client as a unique pointer and the test cannot question it afterwards. The counter
        // must outlive the client; the list is taken by value and moved in.
        ListedServersDiscovery(std::vector<std::pair<std::string, std::uint16_t>> in_servers, int& io_calls)
            : m_servers(std::move(in_servers)), m_calls(io_calls)
        {
        }

        std::unique_ptr<Kelvo::Tolva::TolvaServerCxnInfo> GetNextServer(std::string& io_errorText) override
        {
            // The call is counted before the list is checked, so the final call that finds the
            // list spent counts as well. With two servers, the first two calls return them and a
            // third returns null and makes the count 3.
            ++m_calls;
            if (m_next == m_servers.size())
            {
                // The text is appended, never assigned: the caller passes in the failures
                // collected so far, and the test for collected failures expects them next to this
                // line.
                io_errorText += "\t\nendpoint list spent";
                return nullptr;
            }
            const auto& server = m_servers[m_next++];
            return std::make_unique<Kelvo::Tolva::TolvaServerCxnInfo>(server.first, server.second);
        }

    private:
        std::vector<std::pair<std::string, std::uint16_t>> m_servers;
        // Index of the next server to hand out. It never passes the size of the list, so once the
        // list is spent each further call returns null again.
        std::size_t m_next = 0;
        int& m_calls;
    };

    // Returns the error key and puts the first message parameter into out_parameter. If the
    // connection succeeds, the result is "no error", which matches no expected key, and
    // out_parameter is left as it was. Exceptions of other types pass through to the test.
    std::string DiscoveryErrorKey(TolvaHiveCxnFactory& io_factory, bool in_force, std::string& out_parameter)
    {
        try
        {
            io_factory.CreateHS2Cxn(in_force);
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            // An error may come without parameters, so the list is checked before its first
            // element is read.
            out_parameter = e.GetMessageParameters().empty() ? std::string() : e.GetMessageParameters()[0].GetAsUTF8();
            return e.GetMessageKeyOrText().GetAsUTF8();
        }
        return "no error";
    }
}

TEST(TolvaHiveCxnFactory, DiscoveryModeChoosesDirectConnectionOrRefusal)
{
    ServiceTestServer server;
    struct Case
    {
        std::int32_t m_mode;
        bool m_hostSet;
        // Forcing discovery gives up the direct route that a set host otherwise opens. In mode 1
        // with a host the result changes from a connection to the error, while mode 0 connects
        // even when forced.
        bool m_force;
        const char* m_result;    // "connected" or the error key
    };
    // Mode 2 is the one that goes on to look for servers, so without a host it fails for want of a
    // server. Modes 1 and 7 are rejected as modes as soon as a direct connection is ruled out.
    const Case cases[] = {
        {0, true, true, "connected"},
        {1, true, false, "connected"},
        {1, false, false, "TolvaUnrecognizedServiceDiscoveryModeError"},
        {1, true, true, "TolvaUnrecognizedServiceDiscoveryModeError"},
        {7, false, false, "TolvaUnrecognizedServiceDiscoveryModeError"},
        {2, true, false, "connected"},
        {2, false, false, "TolvaUnableToDiscoverAnyServerError"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.m_mode << " host " << c.m_hostSet << " force " << c.m_force);
        CxnFactorySettings settings(ServiceTransportKind::Tcp, server.Port());
        settings.m_settings.m_serviceDiscoveryMode = c.m_mode;
        if (!c.m_hostSet)
        {
            // The settings start with localhost as the host, so the rows without a host have to
            // remove it.
            settings.m_settings.m_host.clear();
        }
        TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
        // m_result is a plain character pointer; wrapping it in a string compares the text and not
        // the addresses.
        if (0 == std::string(c.m_result).compare("connected"))
        {
            auto connection = factory.CreateHS2Cxn(c.m_force);
            EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, OpenSession(*connection).status.statusCode);
            continue;
        }
        std::string parameter;
        EXPECT_EQ(c.m_result, DiscoveryErrorKey(factory, c.m_force, parameter));
        // The first parameter of the unrecognized-mode error is the mode itself, for example "7".
        // In mode 2 it is the text gathered during discovery, so it is not compared here.
        if (2 != c.m_mode)
        {
            EXPECT_EQ(std::to_string(c.m_mode), parameter);
        }
    }
}

TEST(TolvaHiveCxnFactory, DiscoveryTriesServersInTurnAndKeepsTheOneThatAccepts)
{
    ServiceTestServer server;
    const ClosedLoopbackPort closed;
    const std::uint16_t closedPort = closed.Port();
    // Port 1 is not the test server's port. If the factory connected directly in spite of the
    // forced discovery, the session below could not be opened.
    CxnFactorySettings settings(ServiceTransportKind::Tcp, 1);
    settings.m_settings.m_serviceDiscoveryMode = 2;
    TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
    int calls = 0;
    // The creator replaces the built-in discovery and has to be installed before CreateHS2Cxn. It
    // captures the server, the closed port and the counter by reference, so all of them are
    // declared earlier in the test. Each run of the creator starts again at the top of the list.
    factory.SetDiscoveryClientCreator([&](TolvaSettings&, Kelvo::Support::ILogger*) {
        return std::make_unique<ListedServersDiscovery>(
            std::vector<std::pair<std::string, std::uint16_t>>{{"127.0.0.1", closedPort}, {"localhost", server.Port()}},
            calls);
    });
    // A host is set but discovery is forced: the listed servers are tried in order.
    auto connection = factory.CreateHS2Cxn(true);
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, OpenSession(*connection).status.statusCode);
    // The first answer leads to the closed port and the second to the live server. A count of 2
    // shows that the factory asks for the next server only after a failure and stops asking once
    // one accepts.
    EXPECT_EQ(2, calls);
    EXPECT_EQ("localhost", settings.m_settings.m_host);
    EXPECT_EQ(server.Port(), settings.m_settings.m_port);
}

TEST(TolvaHiveCxnFactory, DiscoveryCollectsEveryFailureInOneError)
{
    const ClosedLoopbackPort closed;
    const std::uint16_t closedPort = closed.Port();
    struct Case
    {
        std::vector<std::pair<std::string, std::uint16_t>> m_servers;
        const char* m_key;
        // How many failed servers the error text must list, one line for each server tried.
        std::size_t m_serverLines;
    };
    // The two rows separate two keys: no server was offered at all, and servers were offered but
    // none accepted.
    const Case cases[] = {
        {{}, "TolvaUnableToDiscoverAnyServerError", 0},
        {{{"127.0.0.1", closedPort}, {"127.0.0.2", closedPort}}, "TolvaUnableToConnectToAnyDiscoveredServersError", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_key);
        CxnFactorySettings settings(ServiceTransportKind::Tcp, 1);
        settings.m_settings.m_serviceDiscoveryMode = 2;
        // With no host there is nothing to connect to directly, so mode 2 turns to discovery
        // although it is not forced.
        settings.m_settings.m_host.clear();
        TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
        int calls = 0;
        factory.SetDiscoveryClientCreator([&](TolvaSettings&, Kelvo::Support::ILogger*) {
            return std::make_unique<ListedServersDiscovery>(c.m_servers, calls);
        });
        std::string parameter;
        EXPECT_EQ(c.m_key, DiscoveryErrorKey(factory, false, parameter));
        std::size_t lines = 0;
        const std::string prefix = "\t\nError occurred while attempting to connect to host discovered via AOSS: ";
        // Counts the occurrences of the prefix. Going on from at + 1 steps past the start of the
        // current match, so each line is counted once and the loop ends when find returns npos.
        for (std::size_t at = parameter.find(prefix); std::string::npos != at; at = parameter.find(prefix, at + 1))
        {
            ++lines;
        }
        EXPECT_EQ(c.m_serverLines, lines) << parameter;
        if (0 < c.m_serverLines)
        {
            // Position 0 means that the text begins with the first server tried, so the failures
            // stand in the order of the attempts and nothing comes before them.
            EXPECT_EQ(0u, parameter.find(prefix + "127.0.0.1. Error Message: ")) << parameter;
        }
        // The discovery client's own closing text is kept in both rows. With the empty list it is
        // the only reason the error can give.
        EXPECT_NE(std::string::npos, parameter.find("endpoint list spent"));
    }
}

TEST(TolvaHiveCxnFactory, DiscoveryAsksTheStatusEndpointsWhenNoOtherClientIsInstalled)
{
    ServiceTestServer server;
    const ClosedLoopbackPort closed;
    const std::uint16_t closedPort = closed.Port();
    // Of the first two entries only the one named localhost leads to an open port. The entry
    // "busy" has the same port as localhost, so it is the host name left in the settings that
    // tells which of the two was taken.
    server.SetStatusServices({{"127.0.0.1", "127.0.0.1", closedPort, 1},
                              {"localhost", "127.0.0.1", server.Port(), 1},
                              {"busy", "127.0.0.1", server.Port(), 2}});
    CxnFactorySettings settings(ServiceTransportKind::Tcp, 1);
    settings.m_settings.m_serviceDiscoveryMode = 2;
    // The endpoint's port is part of the host value. m_port stays at 1 and plays no part until
    // discovery replaces it.
    settings.m_settings.m_host = "127.0.0.1:" + std::to_string(server.HttpPort());
    TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
    // The host value is the endpoint list; forcing discovery reads it as such.
    auto connection = factory.CreateHS2Cxn(true);
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, OpenSession(*connection).status.statusCode);
    // The chosen server has replaced the endpoint list in the same field. Settings that have been
    // through discovery no longer hold the list.
    EXPECT_EQ("localhost", settings.m_settings.m_host);
    EXPECT_EQ(server.Port(), settings.m_settings.m_port);
}

namespace
{
    /// Fetches the one binary cell of "select blob" over a new connection of the factory;
    /// its size, or the exception's text.
    std::string FetchLargeBinary(ServiceTransportKind in_kind, std::uint64_t in_maxBytesPerFetch, std::size_t in_cellBytes)
    {
        ServiceTestServer::Options options;
        options.m_transport = in_kind;
        ServiceTestServer server(options);
        ServiceScenario scenario;
        scenario.m_pattern = "select blob";
        scenario.m_columns = {ServiceColumn{"blob", thrift_cli::TTypeId::BINARY_TYPE}};
        scenario.m_rows = {{std::string(in_cellBytes, 'b')}};
        scenario.m_directParts = 0;
        server.AddScenario(scenario);
        CxnFactorySettings settings(in_kind, server.Port());
        // The size of message a connection accepts follows from this setting, so it is set before
        // the factory builds the connection.
        settings.m_settings.m_maxBytesPerFetchReq = in_maxBytesPerFetch;
        TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);
        TSocket* socket = nullptr;
        std::unique_ptr<thrift_cli::TCLIServiceIf> client = CreateCxn(factory, settings.m_settings, socket);
        // The connection is created outside the try block. A failure to connect thus ends the test
        // as an exception and is not returned as if the value had been refused.
        try
        {
            const thrift_cli::TOpenSessionResp session = OpenSession(*client);
            thrift_cli::TExecuteStatementReq execute;
            execute.sessionHandle = session.sessionHandle;
            execute.statement = "select blob";
            thrift_cli::TExecuteStatementResp executed;
            client->ExecuteStatement(executed, execute);
            thrift_cli::TFetchResultsReq fetch;
            fetch.operationHandle = executed.operationHandle;
            fetch.maxRows = 10;
            // Thrift's setter for an optional field also marks the field as present. A plain
            // assignment would leave it out of the message.
            fetch.__set_maxBytes(static_cast<std::int64_t>(in_maxBytesPerFetch));
            thrift_cli::TFetchResultsResp fetched;
            client->FetchResults(fetched, fetch);
            // Both levels are checked before they are indexed, since a reply may hold no columns,
            // or a column without values.
            if (fetched.results.columns.empty() || fetched.results.columns[0].binaryVal.values.empty())
            {
                return "no rows";
            }
            // Only the size is returned, so a failed comparison prints a number and not the whole
            // value.
            return std::to_string(fetched.results.columns[0].binaryVal.values[0].size());
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
    }
}

TEST(TolvaHiveCxnFactory, LargeBinaryReadsWithinTheFetchSizeOnly)
{
    // The value is chosen to lie between the limits: 150,000,000 bytes is more than 100 MiB
    // (104,857,600) and 64 MiB (67,108,864), but less than 300 MiB (314,572,800).
    constexpr std::size_t cell = 150u * 1000u * 1000u;
    for (const ServiceTransportKind kind : {ServiceTransportKind::Tcp, ServiceTransportKind::Http})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        // The default fetch size (300 MiB) takes a 150 MB value, past the runtime's own
        // 100 MiB message limit.
        EXPECT_EQ(std::to_string(cell), FetchLargeBinary(kind, 314572800, cell));
        // A connection that fetches 64 MiB at most refuses it.
        EXPECT_NE(std::to_string(cell), FetchLargeBinary(kind, 64u * 1024u * 1024u, cell));
    }
}

TEST(TolvaHiveCxnFactory, MessageLimitFollowsTheFetchSize)
{
    // A fetch size of 0 and a very small one both get the floor of 100 MiB, so a small fetch size
    // never narrows the room for other replies.
    EXPECT_EQ(100 * 1024 * 1024, Kelvo::Tolva::MaxMessageBytes(0));
    EXPECT_EQ(100 * 1024 * 1024, Kelvo::Tolva::MaxMessageBytes(1024));
    // Above the floor, 16 MiB are added to the fetch size for whatever surrounds the data in a
    // message: 314,572,800 + 16,777,216 = 331,350,016.
    EXPECT_EQ(314572800 + 16 * 1024 * 1024, Kelvo::Tolva::MaxMessageBytes(314572800));
    // The result is a 32-bit signed number, so 2 to the 40th is cut down to INT32_MAX.
    EXPECT_EQ(INT32_MAX, Kelvo::Tolva::MaxMessageBytes(std::uint64_t{1} << 40));
    // This input fits by itself, but adding the margin would overflow. The sum has to be capped
    // and may not wrap to a negative limit.
    EXPECT_EQ(INT32_MAX, Kelvo::Tolva::MaxMessageBytes(INT32_MAX));
}

// TLS: the system trust store and failures that name their cause -------------------------------

namespace
{
    /// Connects through a new factory and opens a session: "ok", or the text of the failure
    /// (an error's key and parameters, else the exception's text).
    std::string TlsConnectOutcome(TolvaSettings& io_settings)
    {
        try
        {
            TolvaHiveCxnFactory factory(io_settings, nullptr, nullptr);
            TSocket* socket = nullptr;
            std::unique_ptr<thrift_cli::TCLIServiceIf> client = CreateCxn(factory, io_settings, socket);
            // The session is opened inside the try block as well. Under TLS 1.3 the client
            // finishes its handshake before the server has judged the client's certificate, so a
            // refusal may show only at this first exchange.
            const bool opened = thrift_cli::TStatusCode::SUCCESS_STATUS == OpenSession(*client).status.statusCode;
            return opened ? "ok" : "refused session";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            // This handler stands before the general one, so the key and parameters are used
            // wherever they exist. They are joined as "key | first | second", which lets a test
            // search for any part in one string.
            std::string text = e.GetMessageKeyOrText().GetAsUTF8();
            for (const auto& parameter : e.GetMessageParameters())
            {
                text += " | " + parameter.GetAsUTF8();
            }
            return text;
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
    }

    bool Holds(const std::string& in_text, const std::string& in_part)
    {
        return std::string::npos != in_text.find(in_part);
    }
}

class TolvaHiveCxnFactoryTls : public ::testing::TestWithParam<ServiceTransportKind>
{
};

TEST_P(TolvaHiveCxnFactoryTls, WithoutTrustedCertsTheSystemTrustStoreDecides)
{
    // The server's certificate comes from this authority in both connections. Only the root that
    // the environment names changes, so that alone decides between success and failure.
    TestCertificateAuthority authority("Kelvo System Root");
    TestCertificateAuthority stranger("Kelvo Stranger Root");
    ServiceTestServer::Options options;
    options.m_transport = GetParam();
    ServiceTestServer::MakeTlsFiles(authority, options);
    ServiceTestServer server(options);
    // "SSL=1" alone, no cacerts.pem beside the program: the settings reader leaves the file
    // empty and the system store off.
    CxnFactorySettings settings(options.m_transport, server.Port());
    // These two assertions hold the premise of the test. With a trusted file set or the system
    // store switched on, the results below would say nothing about the default.
    ASSERT_EQ("", settings.m_settings.m_sslSettings.m_trustedCaCertsPemFile);
    ASSERT_FALSE(settings.m_settings.m_sslSettings.m_useSystemTrustStore);

    // The system's store is what OpenSSL's default paths name: an empty folder and one file.
    const std::string emptyFolder = authority.Folder() + "/no-certificates";
    std::filesystem::create_directory(emptyFolder);
    // OpenSSL looks in a folder as well as in a file. Pointing it at an empty folder keeps the
    // machine's own certificates out of the result, and the scope covers both connections.
    const ScopedEnv folder("SSL_CERT_DIR", emptyFolder);
    {
        // The variable must be in place before the connection is made, because OpenSSL consults it
        // when the default locations are loaded. The block ends its life before the second file is
        // named.
        const ScopedEnv file("SSL_CERT_FILE", authority.Root().m_certFile);
        EXPECT_EQ("ok", TlsConnectOutcome(settings.m_settings));
    }
    {
        const ScopedEnv file("SSL_CERT_FILE", stranger.Root().m_certFile);
        const std::string outcome = TlsConnectOutcome(settings.m_settings);
        // The stranger's root is a valid certificate but did not sign this server's chain, so the
        // failure must be about verification and not about a missing file.
        EXPECT_TRUE(Holds(outcome, "certificate verify failed")) << outcome;
    }
    // Only the first connection reached the service.
    EXPECT_EQ(1u, server.Requests("OpenSession").size());
}

TEST_P(TolvaHiveCxnFactoryTls, FailuresNameTheirCause)
{
    TestCertificateAuthority authority;
    TestCertificateAuthority stranger("Kelvo Stranger Root");
    TestCertificateOptions clientOptions;
    clientOptions.m_commonName = "kelvo stranger client";
    // The certificate is marked for client use, so that its authority, and not its purpose, is
    // what the server objects to.
    clientOptions.m_extendedKeyUsage = "clientAuth";
    // It is issued by the stranger's intermediate, whose name the error must quote as the issuer:
    // "Kelvo Stranger Root Intermediate".
    const TestCertificate strangerClient = stranger.Issue("client", clientOptions, &stranger.Intermediate());
    TestCertificateOptions otherHost;
    otherHost.m_commonName = "srv.db.test";
    // None of the names or addresses is localhost. The error has to list all of them beside the
    // host that was meant, so that the mismatch can be read from the text alone.
    otherHost.m_dnsNames = {"srv.db.test", "alt.db.test"};
    otherHost.m_ipAddresses = {"127.0.0.9"};
    const TestCertificate otherHostCertificate = authority.IssueServer("other-host", otherHost);
    TestCertificateOptions expired;
    expired.m_commonName = "localhost";
    // The name matches the host, which leaves the dates as the only fault: valid from 30 days ago
    // until yesterday.
    expired.m_dnsNames = {"localhost"};
    expired.m_notBeforeDays = -30;
    expired.m_notAfterDays = -1;
    const TestCertificate expiredCertificate = authority.IssueServer("expired", expired);
    // Nothing creates this file. Its full path must turn up in the error.
    const std::string missingKey = authority.Folder() + "/no-such-client.key";

    struct Row
    {
        const char* m_name;
        /// The server's certificate: the usual one for localhost when null.
        const TestCertificate* m_serverCertificate;
        /// The server asks for a client certificate of the authority.
        bool m_demandsClientCertificate;
        /// Two-way TLS with this certificate and key; none when the certificate is null.
        const TestCertificate* m_clientCertificate;
        // Kept apart from the certificate so that a row can pair a good certificate with a key
        // file that does not exist.
        std::string m_clientKeyFile;
        // Parts that must all appear in the outcome, in any order.
        std::vector<std::string> m_named;
    };
    // In the row with the missing key file the server asks for no client certificate, so the
    // failure must come from the client reading its own files.
    const Row rows[] = {
        {"the server asks for a client certificate, none is configured", nullptr, true, nullptr, "",
         {"the server asked for a client certificate", "none is configured"}},
        {"the server refuses a client certificate of another authority", nullptr, true, &strangerClient,
         strangerClient.m_keyFile,
         // With the server's alert or, when the server's reset overtakes it, without.
         {"refused the client certificate", "kelvo stranger client", "Kelvo Stranger Root Intermediate"}},
        {"the client key file does not exist", nullptr, false, &strangerClient, missingKey,
         {"client private key file", missingKey, "No such file or directory"}},
        {"the server certificate names other hosts", &otherHostCertificate, false, nullptr, "",
         {"cannot authorize peer", "localhost", "srv.db.test", "alt.db.test", "127.0.0.9"}},
        // The cause in words, the certificate's subject and the host meant.
        {"the server certificate has expired", &expiredCertificate, false, nullptr, "",
         {"CN=localhost", "localhost", "certificate has expired"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.m_name);
        ServiceTestServer::Options options;
        options.m_transport = GetParam();
        ServiceTestServer::MakeTlsFiles(authority, options);
        if (nullptr != row.m_serverCertificate)
        {
            // These lines replace the usual files, so they must follow MakeTlsFiles, which would
            // otherwise overwrite them, and come before the server is constructed.
            options.m_tlsChainFile = row.m_serverCertificate->m_chainFile;
            options.m_tlsKeyFile = row.m_serverCertificate->m_keyFile;
        }
        if (row.m_demandsClientCertificate)
        {
            // The server accepts client certificates that lead to this authority's root. The
            // stranger's certificate does not, and the row without a certificate has nothing to
            // offer.
            options.m_tlsClientCaFile = authority.Root().m_certFile;
        }
        ServiceTestServer server(options);
        // The client trusts the authority in every row, and the server certificates all come from
        // it. An unknown issuer is therefore never the cause, and each row fails for the reason it
        // names.
        CxnFactorySettings settings(options.m_transport, server.Port(), authority.Root().m_certFile);
        if (nullptr != row.m_clientCertificate)
        {
            settings.m_settings.m_sslSettings.m_twoWaySsl = true;
            settings.m_settings.m_sslSettings.m_clientCertFile = row.m_clientCertificate->m_chainFile;
            settings.m_settings.m_sslSettings.m_clientPrivateKeyFile = row.m_clientKeyFile;
        }
        const std::string outcome = TlsConnectOutcome(settings.m_settings);
        for (const std::string& part : row.m_named)
        {
            EXPECT_TRUE(Holds(outcome, part)) << "missing \"" << part << "\" in: " << outcome;
        }
        // No row may get as far as a service call: a connection that fails its TLS checks must not
        // deliver the OpenSession request.
        EXPECT_TRUE(server.Requests().empty());
    }
}

// Both kinds run with SSL on, one below the plain transport and one below HTTP, so the same error
// texts are required of both. The tests call MakeTlsFiles without looking at the kind, so only TLS
// kinds belong in this list.
INSTANTIATE_TEST_SUITE_P(Transports, TolvaHiveCxnFactoryTls,
                         ::testing::Values(ServiceTransportKind::Tls, ServiceTransportKind::Https));

/*
 * Drives the TLS socket that tunnels through an HTTP proxy against real loopback peers: a
 * recording proxy and, behind it, a recording TLS server. Most tests call StartServer, adjust the
 * settings it filled in, and then run Exchange, which returns \"ok\" or the error's text. What the
 * client sent is then read back from the proxy's requests and the server's connections. The last
 * test needs no network and runs the CONNECT step alone over a scripted transport.
 */
#include <gtest/gtest.h>

#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-driversupport/Source/Core/IDSKerberosTokenFactory.h"
#include "shared-thriftextension/Source/thrift/transport/TEHttpProxySslSocket.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"
#include "shared-thriftextension/TETestSupport.h"
#include "TlsSocketTestSupport.h"

namespace
{
    using apache::thrift::transport::TETSSLSocket;
    using Kelvo::ThriftExtension::TEHttpProxySslDebugSocket;
    using Kelvo::ThriftExtension::TEHttpProxySslSocket;
    using Kelvo::ThriftExtension::TEHttpProxySslSocketFactory;
    using Kelvo::ThriftExtension::TESettings;
    using KelvoTest::Holds;
    using KelvoTest::TestCertificateOptions;

    // Hands out a fixed token, so the header it produces can be compared literally.
    class ProxyTestTokenFactory : public Kelvo::DriverSupport::IDSKerberosTokenFactory
    {
    public:
        Kelvo::Support::TokenBuffer GetToken() override
        {
            return Kelvo::Support::TokenBuffer("token", 5);
        }
    };

    /// A CA, a TLS server for srv.db.test (or the names given) and a proxy in front of it.
    class TEHttpProxySslSocketTest : public ::testing::Test
    {
    protected:
        // Must run before Exchange, and before a test changes m_settings, because it replaces the
        // settings as a whole. The server is created before the proxy, which needs its port.
        void StartServer(std::vector<std::string> in_dnsNames = {"srv.db.test"},
                         KelvoTest::LoopbackConnectProxy::Decision in_decision = {})
        {
            TestCertificateOptions options;
            options.m_commonName = "server";
            options.m_dnsNames = std::move(in_dnsNames);
            options.m_ipAddresses = {"127.0.0.1"};
            m_server = KelvoTest::TlsServerFor(m_ca.IssueServer("server", options));
            m_proxy = std::make_unique<KelvoTest::LoopbackConnectProxy>(m_server->Port(), std::move(in_decision));
            m_settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
            m_settings.m_httpUserAgent = "KelvoTest/1.0";
            m_settings.m_proxySettings = std::make_shared<Kelvo::DriverSupport::Proxy>("127.0.0.1", m_proxy->Port());
        }

        // Builds a new factory and socket on each call, so settings changed between two calls take
        // effect in the second.
        std::string Exchange(const std::string& in_target = "srv.db.test", Kelvo::Support::ILogger* in_log = nullptr)
        {
            TEHttpProxySslSocketFactory factory(m_settings, nullptr);
            const std::shared_ptr<TETSSLSocket> socket = factory.CreateSocket(in_target, 443, in_log);
            return KelvoTest::TlsExchange(*socket);
        }

        // Members are destroyed in reverse order, so the proxy goes before the server it forwards
        // to.
        KelvoTest::TestCertificateAuthority m_ca;
        std::unique_ptr<KelvoTest::LoopbackTlsServer> m_server;
        std::unique_ptr<KelvoTest::LoopbackConnectProxy> m_proxy;
        TESettings m_settings;
    };

    TEST_F(TEHttpProxySslSocketTest, ConnectRequestHasFourLinesAndTlsNamesTheTarget)
    {
        StartServer();
        EXPECT_EQ("ok", Exchange());
        const std::vector<KelvoTest::HttpRecordedRequest> requests = m_proxy->Requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ("CONNECT srv.db.test:443 HTTP/1.1", requests[0].m_requestLine);
        // The whole header list is compared, so an extra header would fail too. With the request
        // line and the closing blank line this makes the four lines.
        EXPECT_EQ((std::vector<std::string>{"Host: srv.db.test:443", "User-Agent: KelvoTest/1.0"}), requests[0].m_headers);
        const std::vector<KelvoTest::TlsRecordedConnection> connections = m_server->Connections();
        ASSERT_EQ(1u, connections.size());
        // The server name sent in the TLS handshake is the target's, although the TCP connection
        // goes to the proxy.
        EXPECT_EQ("srv.db.test", connections[0].m_serverName);
        EXPECT_EQ("ping", connections[0].m_received);
    }

    TEST_F(TEHttpProxySslSocketTest, CertificateIsJudgedOnTheTargetNotTheProxy)
    {
        // The certificate names the proxy's address too: only the target's name counts.
        StartServer({"other.test"});
        EXPECT_EQ("authorize: cannot authorize peer: the server certificate does not name the host \"srv.db.test\"; it "
                  "names DNS:other.test, IP:127.0.0.1, CN=server [DSServerHostAndCnSubjectMismatch]",
                  Exchange());
        // The name check fails before the exchange writes its data, so the server has received
        // nothing.
        EXPECT_EQ("", m_server->AllReceived());
        // The same certificate is accepted once a host name mismatch is allowed, which shows that
        // the name was the only objection.
        m_settings.m_sslSettings.m_allowHostNameCnMismatch = true;
        EXPECT_EQ("ok", Exchange());
    }

    TEST_F(TEHttpProxySslSocketTest, BasicCredentialsAndTheProxysRefusal)
    {
        std::string credentials = "proxy user:proxy secret";
        // Encodes the string in place. From here on it holds the Base64 form that the proxy
        // demands and the last checks compare.
        Kelvo::ThriftExtension::TEUtils::Base64EncodeString(credentials);
        StartServer({"srv.db.test"}, KelvoTest::LoopbackConnectProxy::RequireBasic(credentials));
        const std::string refused = Exchange();
        EXPECT_TRUE(Holds(refused, "407")) << refused;
        EXPECT_EQ("", m_server->AllReceived());

        // The proxy keeps recording across both exchanges: request 0 is the refused one without
        // credentials, request 1 the accepted one.
        m_settings.m_proxySettings->SetCredentials({"proxy user", "proxy secret"});
        EXPECT_EQ("ok", Exchange());
        const std::vector<KelvoTest::HttpRecordedRequest> requests = m_proxy->Requests();
        ASSERT_EQ(2u, requests.size());
        EXPECT_FALSE(requests[0].HasHeader("Proxy-Authorization"));
        EXPECT_EQ("Basic " + credentials, requests[1].Header("Proxy-Authorization"));
        // Three headers, Host, User-Agent and Proxy-Authorization, plus the request line make 4.
        EXPECT_EQ(4u, requests[1].m_headers.size() + 1);
    }

    TEST_F(TEHttpProxySslSocketTest, NegotiateSendsOneBlankAndNeedsATokenSource)
    {
        StartServer();
        m_settings.m_proxySettings->SetAuthType(2);
        // The missing token source is reported before anything is sent. That is why the proxy has
        // seen only one request after both exchanges.
        EXPECT_EQ("ErrorException [TEProxyKrbTokenFactoryNotInitialized]", Exchange());
        ProxyTestTokenFactory tokens;
        m_settings.m_proxyKerberosTokenFactory = &tokens;
        EXPECT_EQ("ok", Exchange());
        const std::vector<KelvoTest::HttpRecordedRequest> requests = m_proxy->Requests();
        ASSERT_EQ(1u, requests.size());
        // The five bytes of \"token\" become eight Base64 characters, the last one padding, after
        // a single blank.
        EXPECT_EQ("Negotiate dG9rZW4=", requests[0].Header("Proxy-Authorization"));
    }

    TEST_F(TEHttpProxySslSocketTest, IgnoredHostGoesDirect)
    {
        StartServer();
        m_settings.m_isHostInProxyIgnoreList = true;
        TEHttpProxySslSocketFactory factory(m_settings, nullptr);
        const std::shared_ptr<TETSSLSocket> socket = factory.CreateSocket("127.0.0.1", m_server->Port(), nullptr);
        // For an ignored host the factory returns an ordinary TLS socket. The cast to the proxy
        // type gives null, and the exchange reaches the server without the proxy seeing a request.
        EXPECT_EQ(nullptr, dynamic_cast<TEHttpProxySslSocket*>(socket.get()));
        EXPECT_EQ("ok", KelvoTest::TlsExchange(*socket));
        EXPECT_TRUE(m_proxy->Requests().empty());
    }

    TEST_F(TEHttpProxySslSocketTest, DebugVariantLogsTheTunnelNotTheConnect)
    {
        StartServer();
        // Declared outside the block so that it outlives the socket that logs to it. The socket is
        // gone by the time the log is examined.
        KelvoTest::RecordingLogger log;
        m_settings.m_isEnableDebugLogging = true;
        {
            TEHttpProxySslSocketFactory factory(m_settings, nullptr);
            const std::shared_ptr<TETSSLSocket> socket = factory.CreateSocket("srv.db.test", 443, &log);
            ASSERT_NE(nullptr, dynamic_cast<TEHttpProxySslDebugSocket*>(socket.get()));
            EXPECT_EQ("ok", KelvoTest::TlsExchange(*socket));
        }
        // The 4 bytes are the \"ping\" sent through the tunnel.
        EXPECT_TRUE(KelvoTest::AnyLogContains(log, "Written 4 bytes of data."));
        EXPECT_FALSE(KelvoTest::AnyLogContains(log, "CONNECT"));
    }

    TEST_F(TEHttpProxySslSocketTest, SocketStaysPlainUntilTheTunnelIsOpen)
    {
        StartServer({"srv.db.test"}, [](const KelvoTest::HttpRecordedRequest&) {
            return std::string("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        });
        TEHttpProxySslSocketFactory factory(m_settings, nullptr);
        const std::shared_ptr<TETSSLSocket> socket = factory.CreateSocket("srv.db.test", 443, nullptr);
        auto& proxySocket = dynamic_cast<TEHttpProxySslSocket&>(*socket);
        // Flushing a socket that has not been opened must not throw.
        socket->flush();
        EXPECT_EQ("srv.db.test", socket->GetHostForSNI());
        EXPECT_THROW(socket->open(), apache::thrift::transport::TTransportException);
        EXPECT_FALSE(proxySocket.IsTunnelOpen());
        // A refused tunnel leaves the TCP connection to the proxy open, so isOpen() alone does not
        // mean the target was reached. The caller still has to close the socket.
        EXPECT_TRUE(socket->isOpen());
        socket->close();
        EXPECT_FALSE(socket->isOpen());
        EXPECT_TRUE(m_server->Connections().empty());
    }

    TEST(TETHttpClientProxyTest, ConnectWithoutPortNamesTheBareHost)
    {
        // The script ends with six bytes, \"tunnel\", that belong to the tunnelled stream. Reading
        // any of them with the proxy's reply would lose the start of the TLS data.
        KelvoTest::ScriptedTransport socket("HTTP/1.1 200 Connection established\r\nContent-Length: 0\r\n\r\ntunnel");
        socket.open();
        TESettings settings;
        settings.m_httpUserAgent = "UA";
        // With an empty port neither the request line nor the Host header gets a colon.
        Kelvo::ThriftExtension::TETHttpClient::ProxyConnectOverSocket(socket, "srv.db.test", "", settings);
        EXPECT_EQ("CONNECT srv.db.test HTTP/1.1\r\nHost: srv.db.test\r\nUser-Agent: UA\r\n\r\n", socket.m_written);
        // The tunnel's first byte is still unread; the caller's settings are untouched.
        EXPECT_EQ(socket.m_bytes.size() - 6, socket.m_position);
        EXPECT_FALSE(settings.m_isProxyConnectSent);
    }
}

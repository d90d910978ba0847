/*
 * Opens two tunnels in a row through a loopback proxy that accepts only Kerberos tokens, and
 * checks that each tunnel carries its own. The token source plays the client, while the proxy's
 * callback plays the service and records the user it finds in each token. Both sides share one
 * GSSAPI wrapper, and the TLS exchange behind the tunnel must succeed as well.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-thriftextension/KerberosTestSupport.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-thriftextension/Source/thrift/transport/TEHttpProxySslSocket.h"
#include "NegotiateTestSupport.h"
#include "TlsSocketTestSupport.h"

// A proxy that wants Kerberos: it opens the tunnel only for a token its key table accepts, and
// the TLS behind it is still judged on the target's name.
TEST(TEHttpProxySslSocketNegotiate, ProxyAcceptsAFreshTokenForEachTunnel)
{
    // The test KDC comes first because the token source already asks for local credentials in its
    // constructor.
    KelvoTest::TestKdc::Shared();
    auto wrapper = std::make_shared<Kelvo::ThriftExtension::TEGSSAPIWrapper>();
    KelvoTest::NegotiateTokenSource tokens(wrapper);

    KelvoTest::TestCertificateAuthority ca;
    KelvoTest::TestCertificateOptions options;
    options.m_commonName = "server";
    options.m_dnsNames = {"srv.db.test"};
    const auto server = KelvoTest::TlsServerFor(ca.IssueServer("server", options));

    // The proxy's callback and the test body both use the list of accepted users, so each takes
    // this mutex first.
    std::mutex acceptedMutex;
    std::vector<std::string> accepted;
    KelvoTest::LoopbackConnectProxy proxy(server->Port(), [&](const KelvoTest::HttpRecordedRequest& in_request) {
        const std::string user =
            KelvoTest::AcceptNegotiateToken(wrapper, KelvoTest::NegotiateTokenOf(in_request.Header("Proxy-Authorization")));
        std::lock_guard<std::mutex> lock(acceptedMutex);
        accepted.push_back(user);
        // An empty user means the token was missing, malformed or refused. The proxy then answers
        // 407 and the exchange cannot return \"ok\".
        return user.empty() ? std::string("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                          "Proxy-Authenticate: Negotiate\r\nContent-Length: 0\r\n\r\n")
                            : std::string("HTTP/1.1 200 Connection established\r\n\r\n");
    });

    Kelvo::ThriftExtension::TESettings settings = KelvoTest::TlsSettingsTrusting(ca.Root().m_certFile);
    settings.m_proxySettings = std::make_shared<Kelvo::DriverSupport::Proxy>("127.0.0.1", proxy.Port());
    settings.m_proxySettings->SetAuthType(2);
    // The settings hold a plain pointer, so the token source must outlive the sockets made from
    // them.
    settings.m_proxyKerberosTokenFactory = &tokens;
    for (int tunnel = 0; tunnel < 2; ++tunnel)
    {
        // The name srv.db.test and port 443 appear only in the CONNECT request and the TLS checks;
        // the proxy forwards to the loopback server's own port.
        Kelvo::ThriftExtension::TEHttpProxySslSocketFactory factory(settings, nullptr);
        EXPECT_EQ("ok", KelvoTest::TlsExchange(*factory.CreateSocket("srv.db.test", 443, nullptr)));
    }

    EXPECT_EQ(2, tokens.m_tokens);
    const std::vector<KelvoTest::HttpRecordedRequest> requests = proxy.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_NE(requests[0].Header("Proxy-Authorization"), requests[1].Header("Proxy-Authorization")); // never a replay
    std::lock_guard<std::mutex> lock(acceptedMutex);
    EXPECT_EQ((std::vector<std::string>{KelvoTest::TestKdc::USER_PRINCIPAL, KelvoTest::TestKdc::USER_PRINCIPAL}), accepted);
}

/*
 * Negotiates Kerberos through TETSaslClientTransport over a loopback socket to a SaslTestServer,
 * using a shared test KDC. Each test first takes its settings from KerberosSettings, which also
 * obtains the KDC, then builds the server and a transport on the server's port. One test exchanges
 * data and afterwards checks the server's record of the session; the other two expect open to
 * fail, through an early COMPLETE or an unknown service name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <thrift/transport/TSocket.h>
#include <thrift/transport/TTransportException.h>

#include "shared-thriftextension/KerberosTestSupport.h"
#include "shared-thriftextension/SaslTestSupport.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TETSaslClientTransport.h"

using apache::thrift::transport::TSocket;
using Kelvo::ThriftExtension::TESettings;
using Kelvo::ThriftExtension::TETSaslClientTransport;
using KelvoTest::SaslTestServer;
using KelvoTest::TestKdc;

namespace
{
    TESettings KerberosSettings()
    {
        TestKdc::Shared();
        TESettings settings;
        settings.m_saslAuthMech = 0;
        settings.m_krbServiceName = "hive";
        return settings;
    }

    // Works only with a peer that echoes, since the reply is expected to be as long as the
    // request. The flush must come before the read: bytes still held in the write buffer would
    // leave the peer nothing to echo.
    std::string RoundTrip(TETSaslClientTransport& io_transport, const std::string& in_bytes)
    {
        io_transport.write(reinterpret_cast<const std::uint8_t*>(in_bytes.data()),
                           static_cast<std::uint32_t>(in_bytes.size()));
        io_transport.flush();
        std::string echo(in_bytes.size(), '\0');
        io_transport.readAll(reinterpret_cast<std::uint8_t*>(echo.data()), static_cast<std::uint32_t>(echo.size()));
        return echo;
    }
}

TEST(TETSaslGssapi, NegotiatesWithAndWithoutASecurityLayer)
{
    // With 0 the server allows no security layer, so isWrapping must be false; with 256 a layer is
    // negotiated and both ends must report it.
    for (const unsigned maxSsf : {0u, 256u})
    {
        SCOPED_TRACE(maxSsf);
        const TESettings settings = KerberosSettings();
        SaslTestServer::Options options;
        options.m_maxSsf = maxSsf;
        SaslTestServer server(options);
        TETSaslClientTransport transport(std::make_shared<TSocket>("127.0.0.1", server.Port()), settings, "LocalHost",
                                         nullptr);
        transport.open();
        EXPECT_EQ(0 != maxSsf, transport.isWrapping());

        const std::string payload(70000, 'k'); // more than one write buffer, more than one piece
        EXPECT_EQ(payload, RoundTrip(transport, payload));
        EXPECT_EQ("small", RoundTrip(transport, "small"));
        transport.close();

        const SaslTestServer::Record record = server.WaitForSessionEnd();
        EXPECT_EQ("", record.m_failure);
        EXPECT_EQ("GSSAPI", record.m_startMechanism);
        EXPECT_TRUE(record.m_authenticated);
        EXPECT_EQ(TestKdc::USER, record.m_authenticatedUser); // the server drops its own realm
        EXPECT_EQ(1, record.m_completesSent);
        EXPECT_EQ(0 != maxSsf, 0 != record.m_ssf);
        std::string received;
        // Only the joined content is compared, because 70000 bytes arrive as several frames.
        for (const std::string& frame : record.m_frames)
        {
            received += frame;
        }
        EXPECT_EQ(payload + "small", received);
    }
}

TEST(TETSaslGssapi, EarlyCompleteHidingAFinalTokenIsRefused)
{
    // 1: COMPLETE carries the service's proof (mutual authentication); 2: it carries the
    // security-layer offer. Either way the client's mechanism is not finished.
    for (const int earlyAt : {1, 2})
    {
        SCOPED_TRACE(earlyAt);
        const TESettings settings = KerberosSettings();
        SaslTestServer::Options options;
        options.m_maxSsf = 256;
        options.m_completeEarlyAt = earlyAt;
        SaslTestServer server(options);
        TETSaslClientTransport transport(std::make_shared<TSocket>("127.0.0.1", server.Port()), settings, "localhost",
                                         nullptr);
        try
        {
            transport.open();
            // ADD_FAILURE does not return from the test as FAIL would, so the transport is still
            // closed and the second value still runs.
            ADD_FAILURE() << "open succeeded";
        }
        catch (const apache::thrift::transport::TTransportException& exception)
        {
            EXPECT_STREQ("SASL peer indicated COMPLETE before the mechanism finished its negotiation", exception.what());
        }
        transport.close();
    }
}

TEST(TETSaslGssapi, UnknownServiceFailsInTheClientLibrary)
{
    TESettings settings = KerberosSettings();
    settings.m_krbServiceName = "nosuch";
    SaslTestServer server(SaslTestServer::Options{});
    TETSaslClientTransport transport(std::make_shared<TSocket>("127.0.0.1", server.Port()), settings, "localhost",
                                     nullptr);
    // The expected type comes from the sasl namespace, not from Thrift's transport exceptions: the
    // mechanism on the client's side fails, not the peer.
    EXPECT_THROW(transport.open(), sasl::SaslClientImplException);
    transport.close();
}

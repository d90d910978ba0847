/*
 * Opens one SASL transport against an in-process server, sends a single OpenSession through it and
 * closes it again. The Kerberos support comes first, then the server, then the client transport
 * with its settings. The test passes only if the client's reply and the server's own record agree
 * on one successful call.
 */
#include <gtest/gtest.h>

#include <memory>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TSocket.h>

#include "ServiceTestServer/ServiceTestServer.h"
#include "shared-thriftextension/KerberosTestSupport.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TETSaslClientTransport.h"

using namespace KelvoTest;

TEST(ServiceTestServerKerberos, GssapiThroughTheKeyTableOpensASession)
{
    // Has to run before the server and the client transport are built, so that its set-up is in
    // place when they start.
    TestKdc::Shared();
    ServiceTestServer::Options options;
    options.m_transport = ServiceTransportKind::Sasl;
    ServiceTestServer server(options);
    Kelvo::ThriftExtension::TESettings settings;
    settings.m_saslAuthMech = 0;
    settings.m_krbServiceName = "hive";
    auto transport = std::make_shared<Kelvo::ThriftExtension::TETSaslClientTransport>(
        std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", server.Port()), settings, "localhost", nullptr);
    transport->open();
    thrift_cli::TCLIServiceClient client(std::make_shared<apache::thrift::protocol::TBinaryProtocol>(transport));
    thrift_cli::TOpenSessionReq request;
    request.__set_client_protocol(thrift_cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V9);
    thrift_cli::TOpenSessionResp response;
    client.OpenSession(response, request);
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, response.status.statusCode);
    transport->close();
    EXPECT_EQ(1u, server.Requests("OpenSession").size());
}

/*
 * Sends two requests through one HTTP client that signs in with Negotiate and checks that each
 * request carried its own Kerberos token. The client asks the token source for tokens through a
 * raw pointer in the settings, and the source counts what it hands out. The loopback server
 * answers from a queue of replies and records the requests, so the tokens can be read back from
 * the Authorization headers and then accepted through the same wrapper that the token source uses.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <thrift/transport/TSocket.h>

#include "shared-thriftextension/HttpTestSupport.h"
#include "shared-thriftextension/KerberosTestSupport.h"
#include "shared-thriftextension/Source/Core/Security/TECredentialFactory.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"
#include "NegotiateTestSupport.h"

using Kelvo::ThriftExtension::TEGSSAPIWrapper;
using KelvoTest::TestKdc;

TEST(TETHttpClientNegotiate, LoopbackServerAcceptsEachRequestsFreshToken)
{
    TestKdc::Shared();
    auto wrapper = std::make_shared<TEGSSAPIWrapper>();
    KelvoTest::NegotiateTokenSource tokens(wrapper);

    KelvoTest::LoopbackHttpServer server;
    server.AddReply(KelvoTest::HttpLengthResponse("one"));
    server.AddReply(KelvoTest::HttpLengthResponse("two"));

    Kelvo::ThriftExtension::TESettings settings;
    settings.m_httpAuthType = 2;
    // The settings keep a bare address, so the token source has to outlive the client; as locals
    // they are destroyed in reverse order, client first.
    settings.m_kerberosTokenFactory = &tokens;
    auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", server.Port());
    Kelvo::ThriftExtension::TETHttpClient client(socket, "localhost", std::to_string(server.Port()), &settings, nullptr);
    client.open();
    for (const std::string expected : {"one", "two"})
    {
        const std::string body = "request";
        client.write(reinterpret_cast<const std::uint8_t*>(body.data()), static_cast<std::uint32_t>(body.size()));
        client.flush();
        // readAll waits for exactly this many bytes, so the buffer takes the length of the
        // expected reply, 3 for "one".
        std::string reply(expected.size(), '\0');
        client.readAll(reinterpret_cast<std::uint8_t*>(reply.data()), static_cast<std::uint32_t>(reply.size()));
        client.readEnd();
        EXPECT_EQ(expected, reply);
    }
    client.close();

    const std::vector<KelvoTest::HttpRecordedRequest> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(2, tokens.m_tokens);
    const std::vector<std::uint8_t> first = KelvoTest::NegotiateTokenOf(requests[0].Header("Authorization"));
    const std::vector<std::uint8_t> second = KelvoTest::NegotiateTokenOf(requests[1].Header("Authorization"));
    // Checked first because an empty token would also differ from a good second one.
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second); // never a replay

    // The service's key table accepts both, each naming the user.
    EXPECT_EQ(TestKdc::USER_PRINCIPAL, KelvoTest::AcceptNegotiateToken(wrapper, first));
    EXPECT_EQ(TestKdc::USER_PRINCIPAL, KelvoTest::AcceptNegotiateToken(wrapper, second));
}

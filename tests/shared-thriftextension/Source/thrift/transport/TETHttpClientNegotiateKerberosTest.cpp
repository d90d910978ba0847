#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <thrift/transport/TSocket.h>

#include "Support/Security/ICredentials.h"
#include "Support/Security/ISecurityContext.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-thriftextension/HttpTestSupport.h"
#include "shared-thriftextension/KerberosTestSupport.h"
#include "shared-thriftextension/Source/Core/Security/TECredentialFactory.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-thriftextension/Source/thrift/IDSKerberosTokenFactory.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

using Kelvo::Support::TokenBuffer;
using Kelvo::ThriftExtension::TECredentialFactory;
using Kelvo::ThriftExtension::TEGSSAPIWrapper;
using KelvoTest::TestKdc;

namespace
{
    /// Tokens for HTTP/localhost from the user's credentials: a new context for each token,
    /// as the driver's token source makes them.
    class NegotiateTokenSource : public Kelvo::DriverSupport::IDSKerberosTokenFactory
    {
    public:
        explicit NegotiateTokenSource(std::shared_ptr<TEGSSAPIWrapper> in_wrapper) :
            m_factory(nullptr, std::move(in_wrapper)), m_local(m_factory.GetLocalCredentials())
        {
        }

        TokenBuffer GetToken() override
        {
            ++m_tokens;
            return m_local->GetSecurityContext(Kelvo::Support::kelvo_wstring(u"HTTP/localhost@TEST.LOCAL"))->GetToken();
        }

        int m_tokens = 0;

    private:
        TECredentialFactory m_factory;
        std::unique_ptr<Kelvo::Support::ICredentials> m_local;
    };

    std::vector<std::uint8_t> NegotiateToken(const KelvoTest::HttpRecordedRequest& in_request)
    {
        const std::string header = in_request.Header("Authorization");
        EXPECT_EQ(0u, header.rfind("Negotiate ", 0)) << header;
        std::vector<std::uint8_t> token;
        Kelvo::DriverSupport::DSCryptoUtils::Base64Decode(header.substr(std::string("Negotiate ").size()), token);
        if (!token.empty())
        {
            token.pop_back(); // the decoder's terminating zero
        }
        return token;
    }
}

TEST(TETHttpClientNegotiate, LoopbackServerAcceptsEachRequestsFreshToken)
{
    TestKdc::Shared();
    auto wrapper = std::make_shared<TEGSSAPIWrapper>();
    NegotiateTokenSource tokens(wrapper);

    KelvoTest::LoopbackHttpServer server;
    server.AddReply(KelvoTest::HttpLengthResponse("one"));
    server.AddReply(KelvoTest::HttpLengthResponse("two"));

    Kelvo::ThriftExtension::TESettings settings;
    settings.m_httpAuthType = 2;
    settings.m_kerberosTokenFactory = &tokens;
    auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", server.Port());
    Kelvo::ThriftExtension::TETHttpClient client(socket, "localhost", std::to_string(server.Port()), &settings, nullptr);
    client.open();
    for (const std::string expected : {"one", "two"})
    {
        const std::string body = "request";
        client.write(reinterpret_cast<const std::uint8_t*>(body.data()), static_cast<std::uint32_t>(body.size()));
        client.flush();
        std::string reply(expected.size(), '\0');
        client.readAll(reinterpret_cast<std::uint8_t*>(reply.data()), static_cast<std::uint32_t>(reply.size()));
        client.readEnd();
        EXPECT_EQ(expected, reply);
    }
    client.close();

    const std::vector<KelvoTest::HttpRecordedRequest> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(2, tokens.m_tokens);
    const std::vector<std::uint8_t> first = NegotiateToken(requests[0]);
    const std::vector<std::uint8_t> second = NegotiateToken(requests[1]);
    EXPECT_NE(first, second); // never a replay

    // The service's key table accepts both, each naming the user.
    for (const std::vector<std::uint8_t>& token : {first, second})
    {
        TECredentialFactory service(nullptr, wrapper);
        TokenBuffer reply;
        auto peer = service.GetAuthenticatedCredentials(TokenBuffer(std::vector<std::uint8_t>(token)), reply);
        ASSERT_NE(nullptr, peer);
        EXPECT_EQ(TestKdc::USER_PRINCIPAL, peer->GetName().GetAsUTF8());
    }
}

/*
 * Sends a request through a CONNECT proxy that opens its tunnel only for a valid Kerberos token,
 * and checks which principal the proxy saw. OAuthRESTAction gets the token from
 * OAuthProxyTokenSource; the proxy's callback decodes it, accepts it in the role of the service
 * and answers with 200 or 407. The test KDC is requested first, because the token source obtains
 * the user's credentials in its constructor.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Support/Security/ICredentials.h"
#include "Support/Security/ISecurityContext.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-hadoop-driveroauthsupport/OAuthProviderTestSupport.h"
#include "shared-thriftextension/KerberosTestSupport.h"
#include "shared-thriftextension/Source/Core/Security/TECredentialFactory.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-driversupport/Source/Core/IDSKerberosTokenFactory.h"

using Kelvo::Support::TokenBuffer;
using Kelvo::ThriftExtension::TECredentialFactory;
using Kelvo::ThriftExtension::TEGSSAPIWrapper;
using KelvoTest::TestKdc;

namespace
{
    /// Tokens for HTTP/localhost from the user's credentials, a new context for each.
    class OAuthProxyTokenSource : public Kelvo::DriverSupport::IDSKerberosTokenFactory
    {
    public:
        explicit OAuthProxyTokenSource(std::shared_ptr<TEGSSAPIWrapper> in_wrapper) :
            m_factory(nullptr, std::move(in_wrapper)), m_local(m_factory.GetLocalCredentials())
        {
        }

        TokenBuffer GetToken() override
        {
            return m_local->GetSecurityContext(Kelvo::Support::kelvo_wstring(u"HTTP/localhost@TEST.LOCAL"))->GetToken();
        }

    private:
        // Must stay declared before m_local: members are initialized in this order, and m_local is
        // obtained from the factory.
        TECredentialFactory m_factory;
        std::unique_ptr<Kelvo::Support::ICredentials> m_local;
    };
}

TEST(OAuthRESTActionKerberos, TheProxyTunnelCarriesANegotiateTokenTheServiceAccepts)
{
    TestKdc::Shared();
    auto wrapper = std::make_shared<TEGSSAPIWrapper>();
    OAuthProxyTokenSource tokens(wrapper);
    KelvoTest::LoopbackIdentityProvider idp;

    std::mutex mutex;
    // Gets one entry for each CONNECT, empty when no token was accepted. The mutex guards it
    // because the proxy's callback and the test body both use it.
    std::vector<std::string> peers;
    // The proxy lets the tunnel open only for a token its key table accepts.
    KelvoTest::LoopbackConnectProxy proxy(idp.Port(), [&](const KelvoTest::HttpRecordedRequest& in_request) {
        const std::string header = in_request.Header("Proxy-Authorization");
        std::string peer;
        // rfind with position 0 is a test for the prefix. "Negotiate " has ten characters, which
        // is where substr(10) starts.
        if (0 == header.rfind("Negotiate ", 0))
        {
            std::vector<std::uint8_t> token;
            Kelvo::DriverSupport::DSCryptoUtils::Base64Decode(header.substr(10), token);
            // A failed decoding may leave nothing, and pop_back on an empty vector is undefined.
            if (!token.empty())
            {
                token.pop_back(); // the decoder's terminating zero
            }
            TECredentialFactory service(nullptr, wrapper);
            TokenBuffer reply;
            auto credentials = service.GetAuthenticatedCredentials(TokenBuffer(std::move(token)), reply);
            peer = (nullptr == credentials) ? std::string() : credentials->GetName().GetAsUTF8();
        }
        std::lock_guard<std::mutex> lock(mutex);
        peers.push_back(peer);
        return peer.empty() ? std::string("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n")
                            : std::string("HTTP/1.1 200 Connection established\r\n\r\n");
    });

    auto holder = std::make_shared<Kelvo::DriverSupport::Proxy>("127.0.0.1", proxy.Port());
    // Type 2 makes the action ask the token source for a Negotiate token instead of sending a user
    // name and password.
    holder->SetAuthType(2);
    Kelvo::DriverSupport::DSSSLSettings settings;
    settings.m_enableSSL = true;
    settings.m_useSystemTrustStore = false;
    settings.m_checkCertRevocation = false;
    settings.m_trustedCaCertsPemFile = idp.CaFile();
    Kelvo::DriverOAuthSupport::OAuthRESTAction action(idp.Url("/jwks"), holder, &tokens, settings, nullptr);
    action.SetEndpoint("");
    std::string response;
    action.Get(response);
    EXPECT_EQ("{\"keys\":[]}", response);
    std::lock_guard<std::mutex> lock(mutex);
    // Exactly one entry means that the first CONNECT already carried the token, with no 407 answer
    // before it.
    EXPECT_EQ(std::vector<std::string>{TestKdc::USER_PRINCIPAL}, peers);
}

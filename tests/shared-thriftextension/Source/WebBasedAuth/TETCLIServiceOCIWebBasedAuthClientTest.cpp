// The Oracle Cloud sign-in client's own decisions, without a server: the login address and
// its key, and the fallback to the browser within the login time-out.
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceOCIWebBasedAuthClient.h"

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "Support/RecordingLogger.h"
#include "shared-hadoop-driveroauthsupport/IdentityProviderTestSupport.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebBasedAuthTestSupport.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace
{
    using Kelvo::ThriftExtension::TETCLIServiceOCIWebBasedAuthClient;

    /// The client with the test's clock; exposes the steps under test.
    class OciProbeClient : public TETCLIServiceOCIWebBasedAuthClient
    {
    public:
        OciProbeClient(Kelvo::ThriftExtension::TESettings& io_settings, Kelvo::Support::ILogger* in_log) :
            TETCLIServiceOCIWebBasedAuthClient(std::make_shared<apache::thrift::protocol::TBinaryProtocol>(
                                                   std::make_shared<apache::thrift::transport::TMemoryBuffer>()),
                                               &io_settings, in_log)
        {
            SetClock([this] { return m_now; });
        }

        /// The first wrapped call of the client starts its sign-in clock.
        void StartClock()
        {
            BrowserAuthenticationIfNeeded();
        }

        /// What OpenSession does with a refused call: the fallback, inside the handler.
        void Fallback()
        {
            try
            {
                throw Kelvo::Support::ErrorException(Kelvo::Support::DIAG_INVALID_AUTH_SPEC, 200, u"TEAuthErrorWithDetails");
            }
            catch (Kelvo::Support::ErrorException& e)
            {
                HandleErrorException(e);
            }
        }

        void Build(std::uint16_t in_port)
        {
            BuildLoginUrl(in_port);
        }

        std::chrono::steady_clock::time_point m_now{};
    };

    std::string OciFallbackKey(OciProbeClient& io_client)
    {
        try
        {
            io_client.Fallback();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            return KelvoTest::KeyOf(e) + "|" + KelvoTest::FirstParameterOf(e);
        }
        return std::string();
    }
}

TEST(TETCLIServiceOCIWebBasedAuthClient, FallbackKeepsWhatIsLeftOfTheLoginTimeout)
{
    struct Case
    {
        const char* m_name;
        bool m_loginTimeoutSet;
        std::uint32_t m_loginTimeout;
        bool m_listenerTakesPrecedence;
        std::int64_t m_spent;
        std::string m_error;
        std::int32_t m_listenerTimeout;
    } cases[] = {
        {"10 s with 4 used", true, 10, false, 4, "", 6},
        {"10 s with 75 used", true, 10, false, 75, "TEOCILoginTimeout|10", 120},
        {"10 s with 10 used", true, 10, false, 10, "TEOCILoginTimeout|10", 120},
        {"no limit", true, 0, false, 30, "", 0},
        {"no login time-out", false, 10, false, 75, "", 120},
        {"listener time-out takes precedence", true, 10, true, 75, "", 120},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        KelvoTest::RecordingLogger log;
        Kelvo::ThriftExtension::TESettings settings;
        settings.m_httpAuthType = 4;
        settings.m_isLoginTimeoutSet = c.m_loginTimeoutSet;
        settings.m_loginTimeout = c.m_loginTimeout;
        Kelvo::ThriftExtension::TEOCISettings& oci = settings.m_ociSettings;
        oci.m_webServerTimeoutTakesPrecedence = c.m_listenerTakesPrecedence;
        oci.SetSecurityToken("configured");
        OciProbeClient client(settings, &log);
        client.StartClock();
        client.m_now += std::chrono::seconds(c.m_spent);
        EXPECT_EQ(c.m_error, OciFallbackKey(client));
        EXPECT_EQ(c.m_listenerTimeout, oci.m_webServerTimeout);
        // The switch happens in every case: the next call signs in through the browser.
        EXPECT_TRUE(oci.m_useBrowserFlow);
        EXPECT_FALSE(oci.m_isBrowserTokenObtained);
        EXPECT_TRUE(oci.GetSecurityToken().empty());
    }
}

TEST(TETCLIServiceOCIWebBasedAuthClient, LoginAddressCarriesAFreshNonceAndTheKeysJwk)
{
    Kelvo::ThriftExtension::TESettings settings;
    settings.m_httpAuthType = 4;
    OciProbeClient client(settings, nullptr);
    std::set<std::string> nonces;
    for (int i = 0; i < 2; ++i)
    {
        client.Build(8181);
        const std::string& query = settings.m_ociSettings.m_authUrlQuery;
        const std::string nonce = client.GetNonce();
        EXPECT_EQ(36u, nonce.size());
        EXPECT_TRUE(nonces.insert(nonce).second);
        EXPECT_EQ("?action=login&client_id=iaas_console&response_type=token+id_token&nonce=" + nonce +
                      "&scope=openid&redirect_uri=http%3A%2F%2Flocalhost:8181&public_key=" +
                      settings.m_ociSettings.m_publicKeyJwk,
                  query);
        std::string jwkText;
        ASSERT_TRUE(KelvoTest::IdpBase64Decode(settings.m_ociSettings.m_publicKeyJwk, jwkText));
        rapidjson::Document jwk;
        jwk.Parse(jwkText.c_str());
        ASSERT_TRUE(jwk.IsObject()) << jwkText;
        EXPECT_STREQ("RSA", jwk["kty"].GetString());
        EXPECT_STREQ("AQAB", jwk["e"].GetString());
        EXPECT_STREQ("Ignored", jwk["kid"].GetString());
        std::string modulus;
        ASSERT_TRUE(KelvoTest::IdpBase64Decode(jwk["n"].GetString(), modulus));
        EXPECT_EQ(256u, modulus.size());
        EXPECT_EQ(0u, jwkText.find("{\"kty\":\"RSA\",\"n\":\""));
        EXPECT_NE(std::string::npos, jwkText.find("\", \"e\":\"AQAB\", \"kid\":\"Ignored\"}"));
    }
    // The key in use is not replaced before the sign-in brings the token that belongs to it.
    EXPECT_TRUE(settings.m_ociSettings.GetPrivateKey().IsNull());
}

TEST(TETCLIServiceOCIWebBasedAuthClient, NoBrowserWhenPromptingIsNotAllowed)
{
    Kelvo::ThriftExtension::TESettings settings;
    settings.m_httpAuthType = 4;
    settings.m_isPromptAllowed = false;
    settings.m_ociSettings.m_useBrowserFlow = true;
    OciProbeClient client(settings, nullptr);
    try
    {
        client.BrowserAuthenticationIfNeeded();
        ADD_FAILURE() << "signed in";
    }
    catch (const Kelvo::Support::ErrorException& e)
    {
        EXPECT_EQ("TEDriverNoPromptForOCIBrowserFlow", KelvoTest::KeyOf(e));
    }
    // Without the switch to the browser there is nothing to do.
    settings.m_ociSettings.m_useBrowserFlow = false;
    EXPECT_FALSE(client.BrowserAuthenticationIfNeeded());
}

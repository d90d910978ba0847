/*
 * Runs the managed identity flow against a loopback server that plays the metadata endpoint, the
 * token issuer and the exchange endpoint. DoAuth fetches one token for the configured scope; with
 * a workspace set it first fetches a management token and stores it in the settings, and with the
 * exchange enabled it then trades the access token for another. The tests therefore identify each
 * step by its index in the server's request and token lists. The settings are shared state: the
 * flow reads its inputs from them and writes the management token back.
 */
#include <gtest/gtest.h>

#include "shared-hadoop-driveroauthsupport/OAuthProviderTestSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/ManagedIdentityAuth/ManagedIdentityAuth.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"

namespace
{
    using namespace Kelvo::DriverOAuthSupport;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::ExpectOAuthError;
    using KelvoTest::FirstParameter;
    using KelvoTest::IdpJson;
    using KelvoTest::IdpJsonResponse;

    constexpr std::uint64_t MANAGED_TEST_SECOND = OAuthProvider::FILE_TIME_UNITS_PER_SECOND;

    class ManagedIdentityAuthTest : public ::testing::Test
    {
    protected:
        // The scope "svc-app" is what the flow sends as the resource parameter. No client id is
        // set, so tests that need one add it.
        ManagedIdentityAuthTest()
        {
            KelvoTest::TrustIdentityProvider(m_settings, m_idp);
            KelvoTest::SetOAuthValues(m_settings, {{"OAuth2TokenEndPoint", m_idp.MetadataUrl()}, {"Auth_Scope", "svc-app"}});
        }

        // Must run before DoAuth. It turns one token request into two, which shifts the indexes in
        // the server's lists.
        void UseWorkspace()
        {
            KelvoTest::SetOAuthValues(m_settings, {{"azure_workspace_resource_id", "/subscriptions/s/workspaces/w"},
                                                   {"OAuthAzureManagementEndpoint", "https://management.test/"}});
        }

        std::unique_ptr<OAuthProvider> Make()
        {
            return OAuthProvider::CreateProvider(OAUTH_FLOW_MANAGED_IDENTITY, m_settings, &m_log);
        }

        // Reads the token from the fixture's own settings object, which works because the provider
        // writes it there during DoAuth.
        std::string ManagementToken() const
        {
            return m_settings.GetValue(kelvo_wstring(u"AzureSPManagementToken")).GetAsUTF8();
        }

        KelvoTest::LoopbackIdentityProvider m_idp;
        OAuthSettings m_settings;
        KelvoTest::RecordingLogger m_log;
    };

    TEST_F(ManagedIdentityAuthTest, OneGetWithoutAWorkspace)
    {
        auto provider = Make();
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);
        const auto requests = m_idp.Requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ("GET /metadata/identity/oauth2/token?api-version=2018-02-01&resource=svc-app HTTP/1.1", requests[0].m_requestLine);
        EXPECT_EQ("true", requests[0].Header("Metadata"));
        EXPECT_EQ(m_idp.IssuedTokens().at(0), provider->GetAccessToken());
        // This flow leaves the caller's map empty; the token is available from the provider only.
        EXPECT_TRUE(tokens.empty());
        EXPECT_EQ(0u, m_settings.m_values.count(kelvo_wstring(u"AzureSPManagementToken")));
    }

    TEST_F(ManagedIdentityAuthTest, AWorkspaceAddsTheManagementTokenAndTheEarlierExpiry)
    {
        UseWorkspace();
        m_settings.m_clientCredential.m_uid = "mi-client";
        // The management token gets the shorter life, so the provider must report min(600, 3600) =
        // 600 seconds. Taking the expiry of the last token fetched would give 3600 and fail.
        m_idp.SetResourceExpiresIn("https://management.test/", 600);
        m_idp.SetResourceExpiresIn("svc-app", 3600);
        auto provider = Make();
        OAuthTokenMap tokens;
        // The second round shows that a repeated DoAuth fetches both tokens again and computes the
        // expiry afresh.
        for (int round = 0; round < 2; ++round)
        {
            provider->DoAuth(tokens);
            // GetExpireTime gives the remaining lifetime in file time units, not a point in time,
            // so it can be compared with a number of seconds directly.
            const std::uint64_t lifetime = provider->GetExpireTime();
            EXPECT_GT(lifetime, 590 * MANAGED_TEST_SECOND);
            EXPECT_LE(lifetime, 600 * MANAGED_TEST_SECOND);
        }
        const auto forms = m_idp.Forms();
        // Two rounds of two requests: indexes 0 and 1 are the management and resource requests of
        // the first round, 2 and 3 those of the second. The stored tokens must therefore be
        // issued[2] and issued[3], not the first pair.
        ASSERT_EQ(4u, forms.size());
        EXPECT_EQ("https://management.test/", forms[0].at("resource"));
        EXPECT_EQ("svc-app", forms[1].at("resource"));
        EXPECT_EQ("mi-client", forms[1].at("client_id"));
        const auto issued = m_idp.IssuedTokens();
        EXPECT_EQ(issued[2], ManagementToken());
        EXPECT_EQ(issued[3], provider->GetAccessToken());
    }

    TEST_F(ManagedIdentityAuthTest, TheExchangeCarriesTheWorkspaceHeadersAndTheLogMasksThem)
    {
        UseWorkspace();
        // Points the exchange at the same loopback server, so its request is recorded third, after
        // the management and resource requests.
        KelvoTest::SetOAuthValues(m_settings, {{"Host", m_idp.HostPort()}});
        auto provider = Make();
        provider->EnableMandatoryTokenExchange(true);
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);
        const auto requests = m_idp.Requests();
        ASSERT_EQ(3u, requests.size());
        EXPECT_EQ("POST /oidc/v1/token HTTP/1.1", requests[2].m_requestLine);
        EXPECT_EQ(ManagementToken(), requests[2].Header("X-Quarventis-Azure-SP-Management-Token"));
        EXPECT_EQ("/subscriptions/s/workspaces/w", requests[2].Header("X-Quarventis-Azure-Workspace-Resource-Id"));
        // The exchanged token replaces the one from the metadata endpoint as the provider's access
        // token.
        EXPECT_EQ(m_idp.IssuedTokens().back(), provider->GetAccessToken());
        const std::string log = KelvoTest::AllLogText(m_log);
        EXPECT_NE(std::string::npos, log.find("X-Quarventis-Azure-SP-Management-Token: **********"));
        // Covers the management, resource and exchanged tokens, not just the final one.
        for (const std::string& token : m_idp.IssuedTokens())
        {
            EXPECT_EQ(std::string::npos, log.find(token));
        }
        // The headers went with the exchange only.
        provider->DoAuth(tokens);
        // Indexes 0 to 2 belong to the first DoAuth, so 3 is the first request of the second one.
        // A header left over from the exchange would show up here.
        EXPECT_FALSE(m_idp.Requests()[3].HasHeader("X-Quarventis-Azure-SP-Management-Token"));
    }

    TEST_F(ManagedIdentityAuthTest, FailuresGiveTheirKeys)
    {
        struct Case
        {
            const char* m_name;
            std::string m_reply;
            const char* m_key;
            const char* m_parameter;
        };
        // A 200 without a token reports the empty token and drops the "e" of the reply. With an
        // error status, error and description are joined as "e:d", and without an error field the
        // status code stands in.
        const Case cases[] = {
            {"200 with an error and no token", IdpJsonResponse(IdpJson({{"error", "e"}})), "OAuthErrorGetTokenErrorInResponse",
             "The access token is empty"},
            {"400 with description", IdpJsonResponse(IdpJson({{"error", "e"}, {"error_description", "d"}}), "400 Bad Request"),
             "OAuthErrorGetTokenErrorInResponse", "e:d"},
            {"500 without error", IdpJsonResponse("{}", "500 Internal Server Error"), "OAuthErrorGetTokenErrorInResponse",
             "response code: 500"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_idp.AddReply(c.m_reply);
            auto provider = Make();
            OAuthTokenMap tokens;
            // No workspace is set, so the token request that receives the prepared reply is the
            // only one before the failure.
            const auto error = ExpectOAuthError([&] { provider->DoAuth(tokens); }, OAUTH_ERROR, c.m_key);
            EXPECT_EQ(c.m_parameter, FirstParameter(error));
            EXPECT_EQ(Kelvo::Support::DIAG_INVALID_AUTH_SPEC, error.GetDiagState());
        }
        // Port 1 is expected to have no listener, so the connection fails before any HTTP response
        // and the error gets the REST key instead of the response key.
        KelvoTest::SetOAuthValues(m_settings, {{"OAuth2TokenEndPoint", "http://localhost:1/metadata/identity/oauth2/token"}});
        auto provider = Make();
        OAuthTokenMap tokens;
        const auto error = ExpectOAuthError([&] { provider->DoAuth(tokens); }, OAUTH_ERROR, "OAuthErrorGetTokenRESTError");
        // The text comes from the failed connection and can vary, so only its presence is checked.
        EXPECT_FALSE(FirstParameter(error).empty());
    }
}

#include <gtest/gtest.h>

#include "shared-hadoop-driveroauthsupport/OAuthProviderTestSupport.h"
#include "shared-hadoop-driveroauthsupport/OAuthTestSupport.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/PkceAuth/PkceAuth.h"

namespace
{
    using namespace Kelvo::DriverOAuthSupport;
    using KelvoTest::ExpectOAuthError;
    using KelvoTest::FirstParameter;
    using KelvoTest::IdpJson;
    using KelvoTest::IdpJsonResponse;
    using KelvoTest::LoopbackIdentityProvider;

    constexpr const char* PKCE_TEST_REDIRECT = "http://127.0.0.1:8020/callback";
    constexpr const char* PKCE_TEST_VERIFIER = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";

    class PkceAuthTest : public ::testing::Test
    {
    protected:
        PkceAuthTest()
        {
            KelvoTest::TrustIdentityProvider(m_settings, m_idp);
            KelvoTest::SetOAuthValues(m_settings, {{"AuthorizationUrl", m_idp.Url("/token")},
                                                   {"Auth_Token_Secret", PKCE_TEST_VERIFIER},
                                                   {"Auth_CompletedRedirectUri", PKCE_TEST_REDIRECT}});
            m_settings.m_browserCredential.m_uid = "browser-app";
            m_settings.m_browserCredential.m_pwd =
                m_idp.IssueCode("browser-app", PKCE_TEST_REDIRECT, LoopbackIdentityProvider::S256(PKCE_TEST_VERIFIER));
        }

        std::unique_ptr<OAuthProvider> Make()
        {
            return OAuthProvider::CreateProvider(OAUTH_FLOW_BROWSER, m_settings, &m_log);
        }

        /// The cached token values of a token that expires the seconds from now.
        void Cache(const std::string& in_access, const std::string& in_refresh, std::int64_t in_secondsAhead)
        {
            const std::uint64_t expires =
                OAuthProvider::GetCurrentFileTime() + in_secondsAhead * static_cast<std::int64_t>(OAuthProvider::FILE_TIME_UNITS_PER_SECOND);
            KelvoTest::SetOAuthValues(m_settings, {{"Auth_AccessToken", in_access},
                                                   {"Auth_RefreshToken", in_refresh},
                                                   {"Auth_Expires", std::to_string(expires)}});
        }

        LoopbackIdentityProvider m_idp;
        OAuthSettings m_settings;
        KelvoTest::RecordingLogger m_log;
    };

    TEST_F(PkceAuthTest, ACodeIsTradedOnceForTokens)
    {
        auto provider = Make();
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);
        const auto requests = m_idp.Requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ("grant_type=authorization_code&code=" + m_settings.m_browserCredential.m_pwd +
                      "&client_id=browser-app&redirect_uri=http%3A%2F%2F127.0.0.1%3A8020%2Fcallback&code_verifier=" +
                      PKCE_TEST_VERIFIER,
                  requests[0].m_body);
        EXPECT_EQ(m_idp.IssuedTokens().at(0), tokens[PkceAuth::TOKEN_ACCESS_TOKEN]);
        EXPECT_EQ(0u, tokens[PkceAuth::TOKEN_REFRESH_TOKEN].rfind("refresh-", 0));
        EXPECT_EQ(std::to_string(provider->GetExpireFileTime()), tokens[PkceAuth::TOKEN_EXPIRES]);
        EXPECT_FALSE(provider->IsExpired());

        // The same code a second time is refused by the provider.
        auto again = Make();
        const auto error = ExpectOAuthError([&] { again->DoAuth(tokens); }, OAUTH_ERROR, "OAuthCodetoTokenFailure");
        EXPECT_NE(std::string::npos, FirstParameter(error).find("invalid_grant"));

        const std::string log = KelvoTest::AllLogText(m_log);
        EXPECT_EQ(std::string::npos, log.find(m_settings.m_browserCredential.m_pwd));
        EXPECT_EQ(std::string::npos, log.find(PKCE_TEST_VERIFIER));
        EXPECT_EQ(std::string::npos, log.find(tokens[PkceAuth::TOKEN_ACCESS_TOKEN]));
        EXPECT_EQ(std::string::npos, log.find(tokens[PkceAuth::TOKEN_REFRESH_TOKEN]));
    }

    TEST_F(PkceAuthTest, AWrongVerifierOrRedirectIsRefused)
    {
        for (const auto& value : {std::pair<std::string, std::string>{"Auth_Token_Secret", "another-verifier"},
                                  std::pair<std::string, std::string>{"Auth_CompletedRedirectUri", "http://127.0.0.1:8021/callback"}})
        {
            SCOPED_TRACE(value.first);
            OAuthSettings settings = m_settings;
            settings.m_browserCredential.m_pwd =
                m_idp.IssueCode("browser-app", PKCE_TEST_REDIRECT, LoopbackIdentityProvider::S256(PKCE_TEST_VERIFIER));
            KelvoTest::SetOAuthValues(settings, {value});
            auto provider = OAuthProvider::CreateProvider(OAUTH_FLOW_BROWSER, settings, nullptr);
            OAuthTokenMap tokens;
            ExpectOAuthError([&] { provider->DoAuth(tokens); }, OAUTH_ERROR, "OAuthCodetoTokenFailure");
            EXPECT_TRUE(tokens.empty());
        }
    }

    TEST_F(PkceAuthTest, AnUnexpiredCachedTokenSendsNothing)
    {
        Cache("cached-access", "cached-refresh", 3600);
        auto provider = Make();
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);
        EXPECT_TRUE(m_idp.Requests().empty());
        EXPECT_EQ("cached-access", tokens[PkceAuth::TOKEN_ACCESS_TOKEN]);
        EXPECT_EQ("cached-refresh", tokens[PkceAuth::TOKEN_REFRESH_TOKEN]);
        EXPECT_EQ(m_settings.GetValue(Kelvo::Support::kelvo_wstring(u"Auth_Expires")).GetAsUTF8(), tokens[PkceAuth::TOKEN_EXPIRES]);
        EXPECT_EQ("cached-access", provider->GetAccessToken());
    }

    TEST_F(PkceAuthTest, AnExpiredTokenIsRefreshedAndTheRotatedRefreshTokenKept)
    {
        Cache("old-access", "r1", -10);
        m_idp.AddRefreshToken("r1", "browser-app");
        auto provider = Make();
        EXPECT_EQ(m_idp.IssuedTokens().size(), 0u);
        // Reading the token refreshes an expired one.
        EXPECT_NE("old-access", provider->GetAccessToken());
        const auto forms = m_idp.Forms();
        ASSERT_EQ(1u, forms.size());
        EXPECT_EQ("refresh_token", forms[0].at("grant_type"));
        EXPECT_EQ(0u, forms[0].count("client_secret"));
        EXPECT_NE("r1", provider->GetRefreshToken());
        OAuthTokenMap tokens;
        provider->DoAuth(tokens); // valid now: nothing more is sent
        EXPECT_EQ(1u, m_idp.Requests().size());
        EXPECT_EQ(provider->GetRefreshToken(), tokens[PkceAuth::TOKEN_REFRESH_TOKEN]);
    }

    TEST_F(PkceAuthTest, AFailedRefreshIsLoggedAndFallsBackToTheCode)
    {
        Cache("old-access", "unknown-refresh", -10);
        m_settings.m_clientCredential.m_pwd = "secret";
        auto provider = Make();
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);
        const auto forms = m_idp.Forms();
        ASSERT_EQ(2u, forms.size());
        EXPECT_EQ("refresh_token", forms[0].at("grant_type"));
        EXPECT_EQ("secret", forms[0].at("client_secret"));
        EXPECT_EQ("authorization_code", forms[1].at("grant_type"));
        EXPECT_EQ("secret", forms[1].at("client_secret"));
        EXPECT_EQ(m_idp.IssuedTokens().back(), tokens[PkceAuth::TOKEN_ACCESS_TOKEN]);
        const auto warnings = KelvoTest::MessagesOf(m_log, "LogWarning");
        ASSERT_FALSE(warnings.empty());
        EXPECT_NE(std::string::npos, warnings.back().find("Refreshing the access token failed"));
    }

    TEST_F(PkceAuthTest, WithoutACodeNoGrantIsSent)
    {
        m_settings.m_browserCredential.m_pwd.clear();
        auto provider = Make();
        OAuthTokenMap tokens;
        ExpectOAuthError([&] { provider->DoAuth(tokens); }, OAUTH_ERROR, "OAuthCodetoTokenFailure");
        EXPECT_TRUE(m_idp.Requests().empty());
    }

    TEST_F(PkceAuthTest, RefreshFailuresGiveTheirKeys)
    {
        Cache("old-access", "r1", -10);
        m_idp.AddReply(IdpJsonResponse(IdpJson({{"token_type", "Bearer"}})));
        m_idp.AddReply(IdpJsonResponse("not json", "500 Internal Server Error"));
        auto provider = Make();
        auto error = ExpectOAuthError([&] { provider->ObtainAccessTokenFromRefreshToken(); }, OAUTH_ERROR, "OAuthAuthFail");
        EXPECT_EQ(". Server response code: 200", FirstParameter(error));
        ExpectOAuthError([&] { provider->ObtainAccessTokenFromRefreshToken(); }, Kelvo::DriverSupport::DS_ERROR,
                         "DSkParseErrorValueInvalid");
        OAuthSettings empty = m_settings;
        KelvoTest::SetOAuthValues(empty, {{"Auth_RefreshToken", ""}});
        auto without = OAuthProvider::CreateProvider(OAUTH_FLOW_BROWSER, empty, nullptr);
        ExpectOAuthError([&] { without->ObtainAccessTokenFromRefreshToken(); }, OAUTH_ERROR, "OAuthEmptyTokenError");
    }

    TEST_F(PkceAuthTest, TheEmptyRefreshTokenTestHookDropsTheRefreshToken)
    {
        for (const char* value : {"1", "true"})
        {
            SCOPED_TRACE(value);
            OAuthSettings settings = m_settings;
            settings.m_browserCredential.m_pwd =
                m_idp.IssueCode("browser-app", PKCE_TEST_REDIRECT, LoopbackIdentityProvider::S256(PKCE_TEST_VERIFIER));
            KelvoTest::SetOAuthValues(settings, {{"OAuth2EnableEmptyRefreshTokenTest", value}});
            auto provider = OAuthProvider::CreateProvider(OAUTH_FLOW_BROWSER, settings, nullptr);
            OAuthTokenMap tokens;
            provider->DoAuth(tokens);
            EXPECT_EQ(std::string("1") == value, tokens[PkceAuth::TOKEN_REFRESH_TOKEN].empty());
        }
    }

    TEST_F(PkceAuthTest, TheAuthorizationEndpointRedirectsWithACode)
    {
        OAuthRESTAction action(m_idp.Url("/authorize"), nullptr, nullptr, m_settings.m_sslSettings, nullptr);
        action.SetEndpoint("");
        action.SetBody("client_id=browser-app&redirect_uri=" + std::string(PKCE_TEST_REDIRECT) +
                       "&code_challenge=" + LoopbackIdentityProvider::S256(PKCE_TEST_VERIFIER) + "&code_challenge_method=S256&state=s");
        std::string response;
        action.Get(response);
        EXPECT_EQ(302, action.GetHttpResponseCode());
        action.SetEndpoint("");
        action.SetBody("client_id=browser-app&redirect_uri=x&code_challenge=c&code_challenge_method=plain");
        action.Get(response);
        EXPECT_EQ(400, action.GetHttpResponseCode());
    }
}

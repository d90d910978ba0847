#include <gtest/gtest.h>

#include "shared-hadoop-driveroauthsupport/OAuthProviderTestSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/TokenExchange/TokenExchange.h"

namespace
{
    using namespace Kelvo::DriverOAuthSupport;
    using KelvoTest::ExpectOAuthError;
    using KelvoTest::FirstParameter;
    using KelvoTest::IdpJson;
    using KelvoTest::IdpJsonResponse;
    using KelvoTest::IdpUnsignedToken;

    class TokenExchangeTest : public ::testing::Test
    {
    protected:
        TokenExchangeTest()
        {
            KelvoTest::TrustIdentityProvider(m_settings, m_idp);
            KelvoTest::SetOAuthValues(m_settings, {{"AuthorizationUrl", m_idp.Url("/token")},
                                                   {"TokenRenewLimit", "5"},
                                                   {"Host", m_idp.HostPort()}});
            m_settings.m_clientCredential.m_uid = "app";
        }

        std::unique_ptr<OAuthProvider> Make()
        {
            return OAuthProvider::CreateProvider(OAUTH_FLOW_TOKEN_EXCHANGE, m_settings, &m_log);
        }

        const std::string m_foreign = IdpUnsignedToken({{"iss", "https://foreign.test/"}, {"sub", "u"}});
        KelvoTest::LoopbackIdentityProvider m_idp;
        OAuthSettings m_settings;
        KelvoTest::RecordingLogger m_log;
    };

    TEST_F(TokenExchangeTest, RenewalExchangesTheHeldTokenThenRefreshesWithTheRotatedToken)
    {
        auto provider = Make();
        provider->SetAccessToken(m_foreign);
        EXPECT_TRUE(m_idp.Requests().empty()); // the mandatory exchange is off
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);
        provider->DoAuth(tokens);
        provider->DoAuth(tokens);
        EXPECT_TRUE(tokens.empty());

        const auto requests = m_idp.Requests();
        ASSERT_EQ(3u, requests.size());
        EXPECT_EQ("grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=" + m_foreign, requests[0].m_body);
        const auto forms = m_idp.Forms();
        // The renewal answered with a refresh token: the later renewals use it, each time the
        // one the last answer rotated in.
        EXPECT_EQ("refresh_token", forms[1].at("grant_type"));
        EXPECT_EQ("refresh_token", forms[2].at("grant_type"));
        EXPECT_NE(forms[1].at("refresh_token"), forms[2].at("refresh_token"));
        EXPECT_EQ("app", forms[2].at("client_id"));
        EXPECT_EQ(0u, forms[2].count("client_secret"));
        EXPECT_EQ(m_idp.IssuedTokens().back(), provider->GetAccessToken());
        EXPECT_EQ("Bearer", provider->GetTokenType());
        EXPECT_FALSE(provider->IsExpired());
    }

    TEST_F(TokenExchangeTest, RefreshBodyCarriesTheSecretWhenThereIsOne)
    {
        m_settings.m_clientCredential.m_pwd = "s&cret";
        KelvoTest::SetOAuthValues(m_settings, {{"Auth_RefreshToken", "r1"}});
        m_idp.AddRefreshToken("r1", "app");
        auto provider = Make();
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);
        EXPECT_EQ("grant_type=refresh_token&refresh_token=r1&client_id=app&client_secret=s%26cret", m_idp.Requests().at(0).m_body);
        // The first refresh token was rotated away: the provider holds the new one.
        EXPECT_NE("r1", provider->GetRefreshToken());
        EXPECT_FALSE(provider->GetRefreshToken().empty());
    }

    TEST_F(TokenExchangeTest, NothingIsSentWithoutARenewLimitOrAnEndpoint)
    {
        for (const auto& values : {std::vector<std::pair<std::string, std::string>>{{"TokenRenewLimit", "0"}},
                                   std::vector<std::pair<std::string, std::string>>{{"AuthorizationUrl", ""}}})
        {
            OAuthSettings settings = m_settings;
            KelvoTest::SetOAuthValues(settings, values);
            auto provider = OAuthProvider::CreateProvider(OAUTH_FLOW_TOKEN_EXCHANGE, settings, nullptr);
            provider->SetAccessToken(m_foreign);
            OAuthTokenMap tokens;
            provider->DoAuth(tokens);
            EXPECT_EQ(m_foreign, provider->GetAccessToken());
        }
        EXPECT_TRUE(m_idp.Requests().empty());
    }

    TEST_F(TokenExchangeTest, ARefusedRenewalNamesTheStatusAndTheBody)
    {
        m_idp.AddReply(IdpJsonResponse("{\"error\":\"denied\"}", "401 Unauthorized"));
        auto provider = Make();
        provider->SetAccessToken(m_foreign);
        OAuthTokenMap tokens;
        const auto error = ExpectOAuthError([&] { provider->DoAuth(tokens); }, OAUTH_ERROR, "OAuthAuthFail");
        EXPECT_EQ("response code: 401. The server response is:{\"error\":\"denied\"}", FirstParameter(error));
    }

    TEST_F(TokenExchangeTest, TheMandatoryExchangeTradesAForeignTokenAtTheHost)
    {
        auto provider = Make();
        provider->EnableMandatoryTokenExchange(true);
        provider->SetAccessToken(m_foreign);
        const auto requests = m_idp.Requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ("POST /oidc/v1/token HTTP/1.1", requests[0].m_requestLine);
        const auto form = m_idp.Forms()[0];
        EXPECT_EQ(m_foreign, form.at("assertion"));
        EXPECT_EQ("sql", form.at("scope"));
        EXPECT_EQ("true", form.at("return_original_token_if_authenticated"));
        EXPECT_EQ(m_idp.IssuedTokens().back(), provider->GetAccessToken());
        EXPECT_FALSE(provider->IsExpired());
        const std::string log = KelvoTest::AllLogText(m_log);
        EXPECT_NE(std::string::npos, log.find("assertion=***"));
        EXPECT_EQ(std::string::npos, log.find(m_foreign));

        // The host issued the new token: no second exchange for it.
        provider->SetAccessToken(provider->GetAccessToken());
        EXPECT_EQ(1u, m_idp.Requests().size());
    }

    TEST_F(TokenExchangeTest, AFailedExchangeFallsBackUnlessTold)
    {
        struct Case
        {
            const char* m_name;
            std::string m_reply;
            const char* m_fallback;
            bool m_throws;
            const char* m_parameterStart;
        };
        const Case cases[] = {
            {"400, fallback absent", IdpJsonResponse("{\"error\":\"x\"}", "400 Bad Request"), "", false, nullptr},
            {"400, fallback TRUE", IdpJsonResponse("{}", "400 Bad Request"), "TRUE", false, nullptr},
            {"200 without token type", IdpJsonResponse(IdpJson({{"access_token", "new"}})), "1", false, nullptr},
            {"200 not JSON", IdpJsonResponse("nope"), "", false, nullptr},
            {"400, fallback 0", IdpJsonResponse("{}", "400 Bad Request"), "0", true, "response code: 400. The server response is:{}"},
            {"200 without token type, fallback off", IdpJsonResponse(IdpJson({{"access_token", "new"}})), "false", true,
             "Could not get access token or/and token type."},
            {"200 not JSON, fallback off", IdpJsonResponse("nope"), "no", true,
             "Could not parse the server response for token exhchange: DSkParseErrorValueInvalid"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            KelvoTest::SetOAuthValues(m_settings, {{"Fallback_To_Original_Token", c.m_fallback}});
            m_idp.AddReply(c.m_reply);
            auto provider = Make();
            provider->EnableMandatoryTokenExchange(true);
            if (c.m_throws)
            {
                const auto error = ExpectOAuthError([&] { provider->SetAccessToken(m_foreign); }, OAUTH_ERROR, "OAuthAuthFail");
                EXPECT_EQ(c.m_parameterStart, FirstParameter(error));
            }
            else
            {
                provider->SetAccessToken(m_foreign);
            }
            EXPECT_EQ(m_foreign, provider->GetAccessToken());
        }
    }

    TEST_F(TokenExchangeTest, ATransportFailureOfTheExchangeAlwaysPropagates)
    {
        // Nothing listens on port 1 of the loopback address.
        KelvoTest::SetOAuthValues(m_settings, {{"Host", "localhost:1"}, {"Fallback_To_Original_Token", "1"}});
        auto provider = Make();
        provider->EnableMandatoryTokenExchange(true);
        ExpectOAuthError([&] { provider->SetAccessToken(m_foreign); }, OAUTH_ERROR, "OAuthAPIErr");
    }

    TEST_F(TokenExchangeTest, TheBaseRefreshKeepsOrReplacesTheRefreshToken)
    {
        KelvoTest::SetOAuthValues(m_settings, {{"Auth_RefreshToken", "r1"}});
        m_idp.AddRefreshToken("r1", "app");
        m_idp.AddReply(IdpJsonResponse(IdpJson({{"access_token", "a1"}, {"token_type", "Bearer"}}, 1800)));
        auto provider = Make();
        provider->RefreshAccessToken(true); // the scripted answer names no refresh token
        EXPECT_EQ("a1", provider->GetAccessToken());
        EXPECT_EQ("r1", provider->GetRefreshToken());
        EXPECT_EQ("r1", m_idp.Forms()[0].at("refresh_token"));
        provider->RefreshAccessToken(true); // the provider rotates
        EXPECT_NE("r1", provider->GetRefreshToken());
        EXPECT_EQ(m_idp.IssuedTokens().back(), provider->GetAccessToken());
        // The rotated-away token is refused.
        m_idp.AddReply(IdpJsonResponse("{\"error\":\"invalid_grant\"}", "400 Bad Request"));
        const auto error = ExpectOAuthError([&] { provider->RefreshAccessToken(true); }, OAUTH_ERROR, "OAuthAuthFail");
        EXPECT_EQ("invalid_grant", FirstParameter(error));
        EXPECT_EQ("", provider->GetAccessToken());
    }
}

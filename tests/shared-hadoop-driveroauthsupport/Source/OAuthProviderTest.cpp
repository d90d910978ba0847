/*
 * Tests what the OAuth providers have in common: their creation by flow number, the expiry
 * arithmetic, the readers for JSON replies and token issuers, and the body of a token exchange.
 * Providers come from OAuthProvider::CreateProvider, which already evaluates settings while it
 * builds, so a test must put its values into OAuthSettings first. Expiry is held as a file time,
 * in units of 100 nanoseconds since 1601, and is compared with the running clock.
 */
#include <limits>

#include <gtest/gtest.h>

#include "shared-hadoop-driveroauthsupport/OAuthProviderTestSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/ClientCredentialAuth/ClientCredentialAuth.h"
#include "shared-hadoop-driveroauthsupport/Source/ManagedIdentityAuth/ManagedIdentityAuth.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthProvider.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/PkceAuth/PkceAuth.h"
#include "shared-hadoop-driveroauthsupport/Source/ServiceAuthJWT/StandardizedServiceAuthJWT.h"
#include "shared-hadoop-driveroauthsupport/Source/TokenExchange/TokenExchange.h"

namespace
{
    using namespace Kelvo::DriverOAuthSupport;
    using KelvoTest::ExpectOAuthError;
    using KelvoTest::FirstParameter;
    using KelvoTest::IdpUnsignedToken;

    // GetExpireTime answers in file-time units, so bounds given in seconds are multiplied by this.
    constexpr std::uint64_t PROVIDER_TEST_SECOND = OAuthProvider::FILE_TIME_UNITS_PER_SECOND;

    TEST(OAuthProviderTest, TheFactoryBuildsTheProviderOfEachFlow)
    {
        OAuthSettings settings;
        // The provider is a temporary that lives to the end of the statement, so the cast pointer
        // may be compared here but must not be kept.
        EXPECT_NE(nullptr, dynamic_cast<StandardizedServiceAuthJWT*>(OAuthProvider::CreateProvider(0, settings, nullptr).get()));
        EXPECT_NE(nullptr, dynamic_cast<ClientCredentialAuth*>(OAuthProvider::CreateProvider(5, settings, nullptr).get()));
        EXPECT_NE(nullptr, dynamic_cast<PkceAuth*>(OAuthProvider::CreateProvider(6, settings, nullptr).get()));
        EXPECT_NE(nullptr, dynamic_cast<ManagedIdentityAuth*>(OAuthProvider::CreateProvider(7, settings, nullptr).get()));
        EXPECT_NE(nullptr, dynamic_cast<TokenExchange*>(OAuthProvider::CreateProvider(8, settings, nullptr).get()));
        // Flow 2 is refused here although a connection accepts it when loading settings; there is
        // no provider for it.
        for (const std::int32_t flow : {1, 2, 3, 4, 9, -1})
        {
            const auto error =
                ExpectOAuthError([&] { OAuthProvider::CreateProvider(flow, settings, nullptr); }, OAUTH_ERROR, "OAuthUnknownMech");
            // The message carries the refused number as text, for example "-1".
            EXPECT_EQ(std::to_string(flow), FirstParameter(error));
        }
        // A setting that is not a number stops the construction.
        KelvoTest::SetOAuthValues(settings, {{"TokenRenewLimit", "ten"}});
        // Flow 8 was built without trouble above, so the text "ten" is what makes this call throw.
        EXPECT_THROW(OAuthProvider::CreateProvider(8, settings, nullptr), Kelvo::Support::ErrorException);
    }

    TEST(OAuthProviderTest, ExpiryHonoursTheRenewalMargin)
    {
        struct Case
        {
            const char* m_renewLimit;
            std::int64_t m_secondsAhead;
            bool m_expired;
        };
        // Without a limit, 20 seconds ahead already counts as expired and 31 does not, so a margin
        // applies by default. Limit "1" puts the border between 59 and 61 seconds, which shows
        // that the limit is in minutes, and "0" removes the margin. The values keep away from the
        // border because the clock runs on between setting and asking.
        const Case cases[] = {
            {nullptr, 20, true}, {nullptr, 31, false}, {nullptr, -5, true},
            {"0", 2, false},     {"0", -2, true},      {"1", 59, true}, {"1", 61, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_secondsAhead) + " ahead, limit " + (c.m_renewLimit ? c.m_renewLimit : "none"));
            OAuthSettings settings;
            if (nullptr != c.m_renewLimit)
            {
                KelvoTest::SetOAuthValues(settings, {{"TokenRenewLimit", c.m_renewLimit}});
            }
            auto provider = OAuthProvider::CreateProvider(OAUTH_FLOW_TOKEN_EXCHANGE, settings, nullptr);
            EXPECT_TRUE(provider->IsExpired()); // nothing known yet
            provider->SetExpireTime(c.m_secondsAhead);
            EXPECT_EQ(c.m_expired, provider->IsExpired());
        }
    }

    TEST(OAuthProviderTest, ExpiryArithmeticSaturates)
    {
        OAuthSettings settings;
        auto provider = OAuthProvider::CreateProvider(OAUTH_FLOW_CLIENT_CREDENTIALS, settings, nullptr);
        provider->SetExpireTimestamp(0);
        // Unix time 0 expressed as a file time: the 100-nanosecond units between 1601 and 1970.
        EXPECT_EQ(116444736000000000ULL, provider->GetExpireFileTime());
        EXPECT_EQ(0u, provider->GetExpireTime()); // long passed
        EXPECT_TRUE(provider->IsExpired());
        provider->SetExpireTimestamp(std::numeric_limits<std::uint64_t>::max());
        // Converting this many seconds would overflow 64 bits. A wrapped result could lie in the
        // past, so the value has to stop at the maximum.
        EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), provider->GetExpireFileTime());
        EXPECT_FALSE(provider->IsExpired());
        provider->SetExpireTime(std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), provider->GetExpireFileTime());
        provider->SetExpireTime(std::numeric_limits<std::int64_t>::min());
        // The lower end stops at 1, not at 0, and still counts as expired.
        EXPECT_EQ(1u, provider->GetExpireFileTime());
        EXPECT_TRUE(provider->IsExpired());
        provider->SetExpireTime(100);
        // The remaining time shrinks while the test runs, so a window of ten seconds is accepted
        // instead of an exact value.
        EXPECT_GT(provider->GetExpireTime(), 90 * PROVIDER_TEST_SECOND);
        EXPECT_LE(provider->GetExpireTime(), 100 * PROVIDER_TEST_SECOND);
    }

    TEST(OAuthProviderTest, JsonAccessorsReadTypesStrictly)
    {
        struct Case
        {
            const char* m_json;
            std::int32_t m_expiresIn;
            const char* m_error;
        };
        // A lifetime may be an integer or a string holding a whole number. "18x", 1.5 and
        // 99999999999, which exceeds 32 bits, fall back to 3600. A description is joined to the
        // error with a colon even when the error is empty, giving ":d", and an error that is not a
        // string is ignored. The array checks that a document that is not an object is handled
        // before its members are looked up.
        const Case cases[] = {
            {"{}", 3600, ""},
            {"{\"expires_in\":1800,\"error\":\"e\"}", 1800, "e"},
            {"{\"expires_in\":\"1800\",\"error\":\"e\",\"error_description\":\"d\"}", 1800, "e:d"},
            {"{\"expires_in\":\"18x\",\"error\":\"\",\"error_description\":\"d\"}", 3600, ":d"},
            {"{\"expires_in\":1.5,\"error\":7}", 3600, ""},
            {"{\"expires_in\":99999999999}", 3600, ""},
            {"[1]", 3600, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_json);
            rapidjson::Document document;
            document.Parse(c.m_json);
            EXPECT_EQ(c.m_expiresIn, OAuthProvider::GetExpiresIn(document));
            EXPECT_EQ(c.m_error, OAuthProvider::GetJsonErrorText(document));
        }
    }

    TEST(OAuthProviderTest, TheIssuerMatchesTheHostExactly)
    {
        struct Case
        {
            std::string m_token;
            bool m_same;
        };
        const Case cases[] = {
            {IdpUnsignedToken({{"iss", "https://svc.example:443/oidc"}}), true},
            {IdpUnsignedToken({{"iss", "http://svc.example:443"}}), true},
            {IdpUnsignedToken({{"iss", "https://SVC.example:443/oidc"}}), false},
            {IdpUnsignedToken({{"iss", "svc.example:443"}}), false},
            {IdpUnsignedToken({{"iss", ""}}), false},
            {IdpUnsignedToken({{"sub", "x"}}), false},
            {KelvoTest::IdpBase64Url("{\"alg\":\"RS256\"}") + "." + KelvoTest::IdpBase64Url("{\"iss\":5}") + ".c2ln", false},
            {"not-a-token", false},
            {"a.%%%.c", false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_token);
            EXPECT_EQ(c.m_same, OAuthProvider::IsJWTIssuerSameAsHost(c.m_token, "svc.example:443", nullptr));
        }
    }

    TEST(OAuthProviderTest, TheBaseRefusesTokensAndRefreshesOnlyWithARefreshToken)
    {
        OAuthSettings settings;
        auto provider = OAuthProvider::CreateProvider(OAUTH_FLOW_CLIENT_CREDENTIALS, settings, nullptr);
        // The qualified name bypasses virtual dispatch and runs the base's own version. The
        // token-exchange provider used further down does accept a token.
        ExpectOAuthError([&] { provider->OAuthProvider::SetAccessToken("t"); }, OAUTH_ERROR,
                         "OAuthErrorSetAccessTokenNotSupported");
        ExpectOAuthError([&] { provider->RefreshAccessToken(false); }, OAUTH_ERROR, "OAuthNoRefreshToken");
        EXPECT_EQ("", provider->GetAccessToken()); // the client-credentials form never refreshes
    }

    TEST(OAuthProviderTest, ExchangeBodyNamesTheFederationClientOrAsksForTheOriginalToken)
    {
        struct Case
        {
            const char* m_clientId;
            const char* m_returnOriginal;
            const char* m_tail;
        };
        // A federation client id takes precedence and is then the only addition, even with "1"
        // beside it. Without one, the original token is asked for unless the setting is "FALSE" or
        // "0"; an empty value and "no" leave the request in.
        const Case cases[] = {
            {"", "", "&return_original_token_if_authenticated=true"},
            {"", "FALSE", ""},
            {"", "0", ""},
            {"", "no", "&return_original_token_if_authenticated=true"},
            {"fed", "1", "&identity_federation_client_id=fed"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_clientId) + "/" + c.m_returnOriginal);
            OAuthSettings settings;
            KelvoTest::SetOAuthValues(settings, {{"Identity_Federation_Client_Id", c.m_clientId},
                                                 {"Return_Original_Token", c.m_returnOriginal}});
            // Declared before the provider, which receives its address, so it is destroyed after
            // it.
            KelvoTest::RecordingLogger log;
            auto provider = OAuthProvider::CreateProvider(OAUTH_FLOW_TOKEN_EXCHANGE, settings, &log);
            // The ampersand must arrive as %26, or it would end the assertion and start a new form
            // field.
            provider->SetAccessToken("tok&en");
            const std::string body = provider->GetMandatoryTokenExchangeData();
            EXPECT_EQ(std::string("grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=tok%26en&scope=sql") +
                          c.m_tail,
                      body);
            const std::string logText = KelvoTest::AllLogText(log);
            // The log shows the body with the assertion masked, and the encoded token must not
            // appear in it elsewhere.
            EXPECT_NE(std::string::npos, logText.find("assertion=***&scope=sql"));
            EXPECT_EQ(std::string::npos, logText.find("tok%26en"));
        }
    }
}

/*
 * Drives the client credentials flow end to end: the fixture registers a client with a loopback
 * identity provider, puts the same credentials into the settings, and each test creates a provider
 * and runs DoAuth. The tests then compare three views of that run: the request the server
 * received, the token map DoAuth filled, and the log. Settings and server replies have to be in
 * place before DoAuth, so tests adjust the fixture first and call Make afterwards.
 */
#include <gtest/gtest.h>

#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-hadoop-driveroauthsupport/OAuthProviderTestSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/ClientCredentialAuth/ClientCredentialAuth.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"

namespace
{
    using namespace Kelvo::DriverOAuthSupport;
    using KelvoTest::ExpectOAuthError;
    using KelvoTest::FirstParameter;
    using KelvoTest::IdpJson;
    using KelvoTest::IdpJsonResponse;

    // Holds the server, settings and logger as members, so they outlive the providers that the
    // test bodies keep as locals; the logger is handed over by address.
    class ClientCredentialAuthTest : public ::testing::Test
    {
    protected:
        ClientCredentialAuthTest()
        {
            KelvoTest::TrustIdentityProvider(m_settings, m_idp);
            KelvoTest::SetOAuthValues(m_settings, {{"AuthorizationUrl", m_idp.Url("/token")}});
            m_settings.m_clientCredential.m_uid = "app";
            // The secret is made of characters with a meaning in a form body: a raw '&' would end
            // the field and a raw '+' would be read as a space. It must equal the secret
            // registered below.
            m_settings.m_clientCredential.m_pwd = "a+b&c=%";
            m_idp.AddClient("app", "a+b&c=%");
        }

        // Call it after the test has changed m_settings, as the flow is configured from them.
        std::unique_ptr<OAuthProvider> Make()
        {
            return OAuthProvider::CreateProvider(OAUTH_FLOW_CLIENT_CREDENTIALS, m_settings, &m_log);
        }

        KelvoTest::LoopbackIdentityProvider m_idp;
        OAuthSettings m_settings;
        KelvoTest::RecordingLogger m_log;
    };

    TEST_F(ClientCredentialAuthTest, FormSecretArrivesIntactAndTheTokenMapIsFilled)
    {
        KelvoTest::SetOAuthValues(m_settings, {{"Auth_Scope", "sql offline"}, {"Auth_Audience", "svc"}});
        auto provider = Make();
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);

        const auto forms = m_idp.Forms();
        ASSERT_EQ(1u, forms.size());
        // The decoded form shows that the secret survives the round trip; the raw body below pins
        // the encoding itself.
        EXPECT_EQ("a+b&c=%", forms[0].at("client_secret"));
        EXPECT_EQ("sql offline", forms[0].at("scope"));
        // Spaces become %20 rather than '+', and the secret "a+b&c=%" becomes a%2Bb%26c%3D%25. The
        // comparison also fixes the order of the fields.
        EXPECT_EQ("grant_type=client_credentials&scope=sql%20offline&audience=svc&client_id=app&client_secret=a%2Bb%26c%3D%25",
                  m_idp.Requests()[0].m_body);
        EXPECT_FALSE(m_idp.Requests()[0].HasHeader("Authorization"));
        EXPECT_EQ(m_idp.IssuedTokens().at(0), provider->GetAccessToken());
        EXPECT_EQ(provider->GetAccessToken(), tokens[ClientCredentialAuth::TOKEN_ACCESS_TOKEN]);
        EXPECT_EQ("Bearer", tokens[ClientCredentialAuth::TOKEN_TYPE]);
        EXPECT_EQ("sql offline", tokens[ClientCredentialAuth::TOKEN_SCOPE]); // the configured scope stands in
        // The map holds the lifetime as decimal text in file time units, not in seconds. The
        // bounds accept 3590 to 3600 seconds, which leaves ten seconds for the time the test
        // itself takes.
        const std::uint64_t lifetime = std::stoull(tokens[ClientCredentialAuth::TOKEN_EXPIRES_IN]);
        EXPECT_GT(lifetime, 3590ULL * OAuthProvider::FILE_TIME_UNITS_PER_SECOND);
        EXPECT_LE(lifetime, 3600ULL * OAuthProvider::FILE_TIME_UNITS_PER_SECOND);
        EXPECT_FALSE(provider->IsExpired());
    }

    TEST_F(ClientCredentialAuthTest, BasicCredentialsKeepTheRawSecretAndLeaveTheBody)
    {
        // With basic authentication the credentials move to the Authorization header, so the body
        // keeps the grant type alone, without client_id or client_secret.
        m_settings.m_useBasicAuth = true;
        auto provider = Make();
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);

        const auto requests = m_idp.Requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ("grant_type=client_credentials", requests[0].m_body);
        // Base64 of "app:a+b&c=%", not of an encoded form.
        EXPECT_EQ("Basic YXBwOmErYiZjPSU=", requests[0].Header("Authorization"));
        EXPECT_EQ("application/x-www-form-urlencoded", requests[0].Header("Content-Type"));
        // Uses count because operator[] would insert the missing key.
        EXPECT_EQ(0u, tokens.count(ClientCredentialAuth::TOKEN_SCOPE)); // no scope anywhere
        EXPECT_FALSE(provider->GetAccessToken().empty());
    }

    TEST_F(ClientCredentialAuthTest, FailuresGiveTheirKeys)
    {
        // One row is one server reply and the error it must lead to. OAUTH_ERROR rows are refusals
        // or incomplete answers, DS_ERROR rows are bodies the JSON parser rejects. A null
        // m_parameter leaves the message parameter unchecked.
        struct Case
        {
            const char* m_name;
            std::string m_reply;
            std::int32_t m_component;
            const char* m_key;
            const char* m_parameter;
        };
        const Case cases[] = {
            {"400 with description", IdpJsonResponse(IdpJson({{"error", "invalid_client"}, {"error_description", "bad secret"}}), "400 Bad Request"),
             OAUTH_ERROR, "OAuthAuthFail", "invalid_client:bad secret"},
            {"500 without error", IdpJsonResponse(IdpJson({{"detail", "x"}}), "500 Internal Server Error"), OAUTH_ERROR,
             "OAuthAuthFail", "response code: 500"},
            {"400 not JSON", IdpJsonResponse("<html>no</html>", "400 Bad Request"), Kelvo::DriverSupport::DS_ERROR,
             "DSkParseErrorValueInvalid", nullptr},
            {"200 empty body", IdpJsonResponse("", "200 OK"), Kelvo::DriverSupport::DS_ERROR, "DSkParseErrorDocumentEmpty", nullptr},
            {"200 without token type", IdpJsonResponse(IdpJson({{"access_token", "t"}})), OAUTH_ERROR, "OAuthAuthFail",
             "Could not get access token or/and token type."},
            // Nested past any token response, up to a megabyte (within the response cap): refused
            // before parsing, at every depth, instead of exhausting the stack.
            {"200 nested 257 deep", IdpJsonResponse(std::string(257, '[') + std::string(257, ']')),
             Kelvo::DriverSupport::DS_ERROR, "DSkParseErrorNestingTooDeep", nullptr},
            {"200 nested 100000 deep", IdpJsonResponse(std::string(100000, '[')), Kelvo::DriverSupport::DS_ERROR,
             "DSkParseErrorNestingTooDeep", nullptr},
            {"200 nested a million deep", IdpJsonResponse(std::string(1000000, '[')), Kelvo::DriverSupport::DS_ERROR,
             "DSkParseErrorNestingTooDeep", nullptr},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_idp.AddReply(c.m_reply);
            // A new provider and token map for each row keep a token or error of one row from
            // affecting the next.
            auto provider = Make();
            OAuthTokenMap tokens;
            const auto error = ExpectOAuthError([&] { provider->DoAuth(tokens); }, c.m_component, c.m_key);
            if (nullptr != c.m_parameter)
            {
                EXPECT_EQ(c.m_parameter, FirstParameter(error));
            }
            // The diagnostic state is checked for the flow's own errors only; parser errors carry
            // the other component and are left out.
            if (OAUTH_ERROR == c.m_component)
            {
                EXPECT_EQ(Kelvo::Support::DIAG_INVALID_AUTH_SPEC, error.GetDiagState());
            }
            // A failed DoAuth must leave the map untouched. This matters most for the row without
            // a token type, where the reply did contain the access token "t".
            EXPECT_TRUE(tokens.empty());
        }
    }

    TEST_F(ClientCredentialAuthTest, NoSecretOrTokenReachesTheMostVerboseLog)
    {
        m_settings.m_useBasicAuth = true;
        m_settings.m_clientCredential.m_pwd = "s3cr3t-value";
        // The server has to know the new secret too, or DoAuth would fail before there is a token
        // to look for.
        m_idp.AddClient("app", "s3cr3t-value");
        auto provider = Make();
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);
        const std::string log = KelvoTest::AllLogText(m_log);
        // These two finds prove that the header and the response were logged at all; without them
        // the absence checks below would also pass on an empty log.
        EXPECT_NE(std::string::npos, log.find("Authorization: **********"));
        EXPECT_NE(std::string::npos, log.find("Byte size"));
        EXPECT_EQ(std::string::npos, log.find("s3cr3t-value"));
        EXPECT_EQ(std::string::npos, log.find("YXBwOnMzY3IzdC12YWx1ZQ")); // the Basic text
        // An empty access token would fail here rather than pass, because find locates an empty
        // string at position 0.
        EXPECT_EQ(std::string::npos, log.find(provider->GetAccessToken()));
    }
}

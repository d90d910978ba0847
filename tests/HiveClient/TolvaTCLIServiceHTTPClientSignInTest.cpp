// The retry decorator over the web sign-in client: a call whose credentials the server
// refused is made again after a new browser sign-in, once; each sign-in over HTTPS.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaTCLIServiceHTTPClient.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebSignInTestSupport.h"

namespace
{
    namespace thrift_cli = apache::hive::service::cli::thrift;

    /// Runs before main in every process of this program; only the browser stand-in stops.
    __attribute__((constructor)) void DecoratorSignInBrowserMain(int in_argc, char** in_argv, char**)
    {
        // Called from a constructor, so a process started as the browser is taken over here before
        // gtest's main parses any argument.
        KelvoTest::RunSignInBrowserIfAsked(in_argc, in_argv);
    }
}

// Both cases run the same three calls. The first signs in, the second reuses that session, and the
// third is refused after the cookies are revoked, so it signs in again and is repeated.
TEST(TolvaTCLIServiceHTTPClientSignIn, RefusedSamlCredentialsAreRenewedAndTheCallMadeAgain)
{
    struct Case
    {
        const char* m_name;
        // Goes into m_enableHttpApiRetry and is the sole difference between the cases. With false,
        // the names and status codes below are still filled in, yet the renewal has to come from
        // the sign-in itself.
        bool m_retryEnabled;
    } cases[] = {
        {"by the retry settings", true},
        {"by the pending sign-in alone", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        KelvoTest::WebSignInFixture fixture;
        fixture.UseSaml(false);
        // Declared before the settings, which keep their addresses. Locals are destroyed in
        // reverse order, so the locks outlive the settings, the factory and the client.
        Kelvo::Support::CriticalSection locks[3];
        Kelvo::Tolva::TolvaSettings settings{&locks[0], &locks[1], &locks[2]};
        // Assigns just the base part of the settings. Port and server type are set after it, so
        // that a copied value cannot replace them.
        static_cast<Kelvo::ThriftExtension::TESettings&>(settings) = fixture.m_settings;
        settings.m_port = fixture.m_server->Port();
        settings.m_serverType = 2;
        // What the driver core sets for SAML.
        auto& http = settings.m_httpSettings;
        http.m_enableHttpApiRetry = c.m_retryEnabled;
        http.m_retriableHttpApiNames = {"GetInfo"};
        http.m_retriableHttpStatusCodes = {401};
        http.m_httpApiRetryInterval = 0;
        Kelvo::Tolva::TolvaHiveCxnFactory factory(settings, nullptr, nullptr);
        Kelvo::Tolva::TolvaTCLIServiceHTTPClient client(settings, factory, nullptr);

        thrift_cli::TGetInfoReq request;
        request.infoType = thrift_cli::TGetInfoType::CLI_DBMS_NAME;
        thrift_cli::TGetInfoResp response;
        ASSERT_NO_THROW(client.GetInfo(response, request));
        EXPECT_EQ(1, fixture.Launches());
        ASSERT_NO_THROW(client.GetInfo(response, request));
        // Still one launch: the second call went out with the session the first one obtained.
        EXPECT_EQ(1, fixture.Launches());

        // The server forgets the session cookie: the call meets 401, the client signs in
        // again and the call goes through.
        fixture.m_auth->RevokeCookies();
        EXPECT_NO_THROW(client.GetInfo(response, request));
        EXPECT_EQ(2, fixture.Launches());
        EXPECT_EQ(1, fixture.m_auth->Refused());
        // Two calls before the cookies were revoked and the repeated third one make 3; the refused
        // attempt is counted apart.
        EXPECT_EQ(3, fixture.m_auth->Accepted());
    }
}

TEST(TolvaTCLIServiceHTTPClientSignIn, EachSignInWorksOverHttpsWithConnectionsKeptAlive)
{
    struct Case
    {
        const char* m_name;
        // Runs before the fixture's settings are copied into the connection's, so what it changes
        // there reaches the client.
        std::function<void(KelvoTest::WebSignInFixture&)> m_use;
        /// Requests the gate refused before the sign-in.
        int m_refused;
    } cases[] = {
        {"OAuth 2.0 with PKCE",
         [](KelvoTest::WebSignInFixture& io_fixture) {
             io_fixture.m_idp.EnableSignedTokens();
             io_fixture.UseOAuth();
         },
         0},
        {"SAML", [](KelvoTest::WebSignInFixture& io_fixture) { io_fixture.UseSaml(false); }, 0},
        {"Oracle Cloud, after the configured token is refused",
         [](KelvoTest::WebSignInFixture& io_fixture) {
             io_fixture.UseOci();
             Kelvo::ThriftExtension::TEOCISettings& oci = io_fixture.m_settings.m_ociSettings;
             // EVP_RSA_gen hands its caller a key that the caller has to free, so the pointer goes
             // straight into the wrapper that the settings share.
             oci.m_privateKey = Kelvo::Support::SharedPtr<Kelvo::ThriftExtension::TEAutoEVPPKey>(
                 new Kelvo::ThriftExtension::TEAutoEVPPKey(EVP_RSA_gen(2048)));
             oci.SetSecurityToken("token-of-the-configuration-file");
         },
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        KelvoTest::WebSignInFixture fixture;
        fixture.UseTls();
        c.m_use(fixture);
        Kelvo::Support::CriticalSection locks[3];
        Kelvo::Tolva::TolvaSettings settings{&locks[0], &locks[1], &locks[2]};
        static_cast<Kelvo::ThriftExtension::TESettings&>(settings) = fixture.m_settings;
        // The name the service's certificate is for.
        settings.m_host = "localhost";
        settings.m_port = fixture.m_server->Port();
        settings.m_serverType = 2;
        Kelvo::Tolva::TolvaHiveCxnFactory factory(settings, nullptr, nullptr);
        Kelvo::Tolva::TolvaTCLIServiceHTTPClient client(settings, factory, nullptr);

        thrift_cli::TOpenSessionReq open;
        thrift_cli::TOpenSessionResp session;
        // An assertion rather than an expectation, because the calls below need the session handle
        // to get a real value back.
        ASSERT_NO_THROW(client.OpenSession(session, open));
        ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, session.status.statusCode);
        thrift_cli::TGetInfoReq request;
        request.sessionHandle = session.sessionHandle;
        request.infoType = thrift_cli::TGetInfoType::CLI_DBMS_NAME;
        for (int call = 0; call < 2; ++call)
        {
            thrift_cli::TGetInfoResp response;
            ASSERT_NO_THROW(client.GetInfo(response, request)) << "call " << call;
            EXPECT_EQ("Spark SQL", response.infoValue.stringValue);
        }
        EXPECT_EQ(1, fixture.Launches());
        // One OpenSession and two GetInfo calls make 3 in each case. The refused attempt of the
        // Oracle Cloud case counts in Refused, not here.
        EXPECT_EQ(3, fixture.m_auth->Accepted());
        EXPECT_EQ(c.m_refused, fixture.m_auth->Refused());
        // Each request is answered once, in order, also when a TLS connection carries several.
        EXPECT_EQ(2u, fixture.m_server->Requests("GetInfo").size());
        // More requests than connections means that at least one connection carried two or more.
        // If each request opened its own, the two numbers would be equal and the check would fail.
        EXPECT_GT(fixture.m_server->Http().Requests().size(), static_cast<std::size_t>(fixture.m_server->Http().Connections()));
    }
}

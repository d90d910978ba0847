// The browser sign-ins of the HTTP service client end to end: the client over the HTTP
// transport to the service test server, which checks bearer tokens against the identity
// provider's key set, runs the SAML redirect and cookie, or checks Oracle Cloud request
// signatures; the browser is this program started as $BROWSER.
#include <ctime>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <thrift/transport/TTransportException.h>

#include "shared-thriftextension/Source/WebBasedAuth/TEOAuth2TokenCache.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceOCIWebBasedAuthClient.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebBasedAuthTestSupport.h"
#include "shared-hadoop-driveroauthsupport/OAuthTestSupport.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebSignInTestSupport.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

namespace
{
    namespace thrift_cli = apache::hive::service::cli::thrift;
    using Kelvo::ThriftExtension::TETCLIServiceOCIWebBasedAuthClient;
    using Kelvo::ThriftExtension::TETCLIServiceWebBasedAuthClient;
    using KelvoTest::WebSignInFixture;

    /// Runs before main in every process of this program; only the browser stand-in stops.
    __attribute__((constructor)) void WebSignInBrowserMain(int in_argc, char** in_argv, char**)
    {
        KelvoTest::RunSignInBrowserIfAsked(in_argc, in_argv);
    }

    void WebSignInOpenSession(TETCLIServiceWebBasedAuthClient& io_client)
    {
        thrift_cli::TOpenSessionReq request;
        thrift_cli::TOpenSessionResp response;
        io_client.OpenSession(response, request);
    }

    void WebSignInGetInfo(TETCLIServiceWebBasedAuthClient& io_client)
    {
        thrift_cli::TGetInfoReq request;
        request.infoType = thrift_cli::TGetInfoType::CLI_DBMS_NAME;
        thrift_cli::TGetInfoResp response;
        io_client.GetInfo(response, request);
    }

    /// The decoded query or form of the identity provider's first request to the path.
    std::map<std::string, std::string> WebSignInFormOf(const KelvoTest::LoopbackIdentityProvider& in_idp,
                                                       const std::string& in_requestStart)
    {
        const auto requests = in_idp.Requests();
        const auto forms = in_idp.Forms();
        for (std::size_t i = 0; i < requests.size(); ++i)
        {
            if (0 == requests[i].m_requestLine.rfind(in_requestStart, 0))
            {
                return forms[i];
            }
        }
        ADD_FAILURE() << "no request " << in_requestStart;
        return {};
    }

    std::string WebSignInKeyOf(const std::function<void()>& in_action)
    {
        try
        {
            in_action();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            return KelvoTest::KeyOf(e);
        }
        return std::string();
    }
}

TEST(TETCLIServiceWebBasedAuthClientSignIn, PkceSignInOpensOneBrowserAndTheServiceAcceptsTheToken)
{
    WebSignInFixture fixture;
    fixture.m_idp.EnableSignedTokens();
    fixture.UseOAuth();
    TETCLIServiceWebBasedAuthClient client(fixture.Connect(), &fixture.m_settings, &fixture.m_log);
    ASSERT_NO_THROW(WebSignInOpenSession(client));
    EXPECT_EQ(1, fixture.Launches());
    EXPECT_EQ(1, fixture.m_auth->Accepted());

    const auto authorize = WebSignInFormOf(fixture.m_idp, "GET /authorize");
    EXPECT_EQ("S256", authorize.at("code_challenge_method"));
    EXPECT_EQ("browser-app", authorize.at("client_id"));
    EXPECT_EQ("sql offline_access", authorize.at("scope"));
    EXPECT_EQ(0u, authorize.at("redirect_uri").rfind("http://localhost:", 0));
    EXPECT_GE(authorize.at("state").size(), 50u);
    const auto token = WebSignInFormOf(fixture.m_idp, "POST /token");
    const std::string verifier = token.at("code_verifier");
    EXPECT_GE(verifier.size(), 50u);
    EXPECT_LE(verifier.size(), 128u);
    EXPECT_EQ(authorize.at("code_challenge"), KelvoTest::LoopbackIdentityProvider::S256(verifier));
    EXPECT_EQ(authorize.at("redirect_uri"), token.at("redirect_uri"));

    // The token serves later calls without a browser.
    ASSERT_NO_THROW(WebSignInGetInfo(client));
    EXPECT_EQ(1, fixture.Launches());
    EXPECT_EQ(2, fixture.m_auth->Accepted());

    // Neither the code, the verifier nor a token reaches the log.
    const std::string log = fixture.LogText();
    EXPECT_EQ(std::string::npos, log.find(verifier));
    EXPECT_EQ(std::string::npos, log.find(token.at("code")));
    for (const std::string& issued : fixture.m_idp.IssuedTokens())
    {
        EXPECT_EQ(std::string::npos, log.find(issued));
    }
}

TEST(TETCLIServiceWebBasedAuthClientSignIn, CachedTokenServesANewConnectionButNotAnotherClient)
{
    WebSignInFixture fixture;
    fixture.m_idp.EnableSignedTokens();
    fixture.UseOAuth();
    const Kelvo::ThriftExtension::TESettings unsignedIn = fixture.m_settings;
    {
        TETCLIServiceWebBasedAuthClient client(fixture.Connect(), &fixture.m_settings, &fixture.m_log);
        ASSERT_NO_THROW(WebSignInOpenSession(client));
    }
    EXPECT_EQ(1, fixture.Launches());

    // A new connection of the same client and user finds the token in the driver-wide cache.
    Kelvo::ThriftExtension::TESettings second = WebSignInFixture::OtherConnection(unsignedIn);
    {
        TETCLIServiceWebBasedAuthClient client(fixture.Connect(second), &second, &fixture.m_log);
        ASSERT_NO_THROW(WebSignInOpenSession(client));
    }
    EXPECT_EQ(1, fixture.Launches());
    EXPECT_EQ(2, fixture.m_auth->Accepted());

    // Another client id signs in on its own.
    Kelvo::ThriftExtension::TESettings other = WebSignInFixture::OtherConnection(unsignedIn);
    other.m_oauthSettings.m_browserCredential.m_uid = "other-app";
    other.m_oauthSettings.m_values[u"Auth_Client_ID"] = u"other-app";
    {
        TETCLIServiceWebBasedAuthClient client(fixture.Connect(other), &other, &fixture.m_log);
        ASSERT_NO_THROW(WebSignInOpenSession(client));
    }
    EXPECT_EQ(2, fixture.Launches());
}

TEST(TETCLIServiceWebBasedAuthClientSignIn, RefusedTokenIsDroppedAndTheNextCallSignsInAgain)
{
    WebSignInFixture fixture;
    fixture.m_idp.EnableSignedTokens();
    fixture.UseOAuth();
    TETCLIServiceWebBasedAuthClient client(fixture.Connect(), &fixture.m_settings, &fixture.m_log);
    ASSERT_NO_THROW(WebSignInOpenSession(client));
    const std::string first = fixture.m_settings.GetAccessToken();
    ASSERT_FALSE(first.empty());

    fixture.m_idp.RevokeAll();
    EXPECT_ANY_THROW(WebSignInGetInfo(client));
    EXPECT_EQ("401", fixture.m_settings.m_httpSettings.m_lastHttpStatusCode.GetAsUTF8());
    EXPECT_TRUE(client.IsBrowserSignInPending());
    EXPECT_TRUE(fixture.m_settings.GetAccessToken().empty());
    {
        // Nor does the driver-wide cache offer it again.
        Kelvo::ThriftExtension::TEOAuth2TokenCache cache(nullptr, fixture.m_settings, fixture.m_settings.m_host + ".acceskey");
        Kelvo::Support::kelvo_string cached;
        std::uint64_t expiry = 0;
        EXPECT_FALSE(cache.GetValue(cached, expiry) && (cached == first));
    }

    // The next call renews (here with the cached refresh token) instead of resending it.
    fixture.m_settings.m_httpSettings.m_resetCxnWhenRetryOrException = true;
    ASSERT_NO_THROW(WebSignInGetInfo(client));
    const std::string renewed = fixture.m_settings.GetAccessToken();
    EXPECT_FALSE(renewed.empty());
    EXPECT_NE(first, renewed);
    EXPECT_FALSE(client.IsBrowserSignInPending());
    EXPECT_EQ(1, fixture.Launches());
}

TEST(TETCLIServiceWebBasedAuthClientSignIn, OpaqueTokenIsUsedUntilItsReportedExpiry)
{
    WebSignInFixture fixture;
    fixture.m_idp.SetOpaqueTokens(true);
    fixture.UseOAuth();
    const Kelvo::ThriftExtension::TESettings unsignedIn = fixture.m_settings;
    TETCLIServiceWebBasedAuthClient client(fixture.Connect(), &fixture.m_settings, &fixture.m_log);
    ASSERT_NO_THROW(WebSignInOpenSession(client));
    ASSERT_NO_THROW(WebSignInGetInfo(client));
    ASSERT_NO_THROW(WebSignInGetInfo(client));
    EXPECT_EQ(1, fixture.Launches());
    EXPECT_EQ(3, fixture.m_auth->Accepted());
    std::int64_t expiry = 0;
    EXPECT_EQ(0u, fixture.m_settings.GetAccessToken(expiry).rfind("opaque-", 0));
    EXPECT_NEAR(static_cast<double>(std::time(nullptr) + 3600), static_cast<double>(expiry), 120.0);

    // Cached with that expiry too.
    Kelvo::ThriftExtension::TESettings second = WebSignInFixture::OtherConnection(unsignedIn);
    TETCLIServiceWebBasedAuthClient secondClient(fixture.Connect(second), &second, &fixture.m_log);
    ASSERT_NO_THROW(WebSignInOpenSession(secondClient));
    EXPECT_EQ(1, fixture.Launches());
}

TEST(TETCLIServiceWebBasedAuthClientSignIn, NoBrowserWhenPromptingIsNotAllowed)
{
    WebSignInFixture fixture;
    fixture.m_idp.EnableSignedTokens();
    fixture.UseOAuth();
    fixture.m_settings.m_isPromptAllowed = false;
    fixture.m_settings.m_oauthSettings.m_values[u"OAuthIgnoreDriverNoPrompt"] = u"0";
    TETCLIServiceWebBasedAuthClient client(fixture.Connect(), &fixture.m_settings, &fixture.m_log);
    EXPECT_EQ("TEDriverNoPromptForOauthBrowserFlow", WebSignInKeyOf([&] { WebSignInOpenSession(client); }));
    EXPECT_EQ(0, fixture.Launches());
    EXPECT_EQ(0, fixture.m_auth->Accepted() + fixture.m_auth->Refused());

    fixture.m_settings.m_oauthSettings.m_values[u"OAuthIgnoreDriverNoPrompt"] = u"1";
    EXPECT_NO_THROW(WebSignInOpenSession(client));
    EXPECT_EQ(1, fixture.Launches());
}

TEST(TETCLIServiceWebBasedAuthClientSignIn, AnotherConfiguredChallengeMethodIsWarnedAboutAndS256Sent)
{
    WebSignInFixture fixture;
    fixture.m_idp.EnableSignedTokens();
    fixture.UseOAuth();
    fixture.m_settings.m_oauthSettings.m_values[u"OAuth2CodeChallengeMethod"] = u"plain";
    TETCLIServiceWebBasedAuthClient client(fixture.Connect(), &fixture.m_settings, &fixture.m_log);
    ASSERT_NO_THROW(WebSignInOpenSession(client));
    EXPECT_EQ("S256", WebSignInFormOf(fixture.m_idp, "GET /authorize").at("code_challenge_method"));
    const auto warnings = KelvoTest::MessagesOf(fixture.m_log, "LogWarning");
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                            [](const std::string& in_line) { return std::string::npos != in_line.find("plain"); }));
}

TEST(TETCLIServiceWebBasedAuthClientSignIn, SamlCookieIsCachedAfterTheBrowserAndRestoredByANewClient)
{
    WebSignInFixture fixture;
    fixture.UseSaml();
    const Kelvo::ThriftExtension::TESettings unsignedIn = fixture.m_settings;
    {
        TETCLIServiceWebBasedAuthClient client(fixture.Connect(), &fixture.m_settings, &fixture.m_log);
        ASSERT_NO_THROW(WebSignInOpenSession(client));
        EXPECT_EQ(1, fixture.Launches());
        EXPECT_FALSE(fixture.m_settings.m_samlSettings.m_isBrowserAuthNeeded);
        EXPECT_FALSE(fixture.m_settings.m_httpSettings.m_cookies.at("hive.server2.auth").m_value.empty());
        ASSERT_NO_THROW(WebSignInGetInfo(client));
    }
    EXPECT_EQ(2, fixture.m_auth->Accepted());

    Kelvo::ThriftExtension::TESettings second = WebSignInFixture::OtherConnection(unsignedIn);
    second.m_httpSettings.m_enableHttpApiRetry = true;
    second.m_httpSettings.m_retriableHttpApiNames = {"GetInfo"};
    second.m_httpSettings.m_retriableHttpStatusCodes = {401};
    TETCLIServiceWebBasedAuthClient client(fixture.Connect(second), &second, &fixture.m_log);
    client.SetSleeper([](std::chrono::milliseconds) {});
    ASSERT_NO_THROW(WebSignInOpenSession(client));
    EXPECT_EQ(1, fixture.Launches());
    EXPECT_EQ(3, fixture.m_auth->Accepted());

    // The server forgets the cookie: after the 401 the cached one is skipped once and the
    // browser signs in again.
    fixture.m_auth->RevokeCookies();
    EXPECT_ANY_THROW(WebSignInGetInfo(client));
    std::uint64_t budget = 3;
    ASSERT_TRUE(client.ShouldRetry("GetInfo", budget));
    ASSERT_NO_THROW(WebSignInGetInfo(client));
    EXPECT_EQ(2, fixture.Launches());
}

TEST(TETCLIServiceWebBasedAuthClientSignIn, TheAcceptedSamlCookieOutlivesTheCookieResetOfANewSession)
{
    for (const bool cached : {false, true})
    {
        SCOPED_TRACE(cached ? "with the cookie cache" : "without the cookie cache");
        WebSignInFixture fixture;
        fixture.UseSaml(cached);
        // A session cookie: the cache never has it, only the connection does.
        fixture.m_auth->SetCookieMaxAge(0);
        TETCLIServiceWebBasedAuthClient client(fixture.Connect(), &fixture.m_settings, &fixture.m_log);
        ASSERT_NO_THROW(WebSignInOpenSession(client));
        // What each new session's OpenSession does to the connection's cookies. The server
        // takes the SAML token once: without the cookie the call would be refused and need
        // another browser.
        Kelvo::ThriftExtension::TETHttpClient::ResetAuthCookies(fixture.m_settings);
        ASSERT_NO_THROW(WebSignInOpenSession(client));
        EXPECT_EQ(1, fixture.Launches());
        EXPECT_EQ(2, fixture.m_auth->Accepted());
        EXPECT_EQ(0, fixture.m_auth->Refused());

        // A cookie the server refused is not put back.
        fixture.m_auth->RevokeCookies();
        EXPECT_ANY_THROW(WebSignInGetInfo(client));
        Kelvo::ThriftExtension::TETHttpClient::ResetAuthCookies(fixture.m_settings);
        EXPECT_EQ("", fixture.m_settings.m_httpSettings.m_cookies["hive.server2.auth"].m_value);
    }
}

TEST(TETCLIServiceWebBasedAuthClientSignIn, SessionCookiesAreNotCached)
{
    WebSignInFixture fixture;
    fixture.UseSaml();
    fixture.m_auth->SetCookieMaxAge(0);
    const Kelvo::ThriftExtension::TESettings unsignedIn = fixture.m_settings;
    {
        TETCLIServiceWebBasedAuthClient client(fixture.Connect(), &fixture.m_settings, &fixture.m_log);
        ASSERT_NO_THROW(WebSignInOpenSession(client));
    }
    Kelvo::ThriftExtension::TESettings second = WebSignInFixture::OtherConnection(unsignedIn);
    TETCLIServiceWebBasedAuthClient client(fixture.Connect(second), &second, &fixture.m_log);
    ASSERT_NO_THROW(WebSignInOpenSession(client));
    EXPECT_EQ(2, fixture.Launches());
}

TEST(TETCLIServiceWebBasedAuthClientSignIn, AnAcceptedSignInProbeClosesItsSession)
{
    WebSignInFixture fixture;
    fixture.UseSaml(false);
    {
        std::lock_guard<std::mutex> lock(fixture.m_auth->m_mutex);
        fixture.m_auth->m_liveCookies.insert("still-good");
    }
    Kelvo::ThriftExtension::TEHttpCookie& cookie = fixture.m_settings.m_httpSettings.m_cookies["hive.server2.auth"];
    cookie.m_value = "still-good";
    cookie.m_rawText = "still-good";
    cookie.m_domain = "127.0.0.1";
    TETCLIServiceWebBasedAuthClient client(fixture.Connect(), &fixture.m_settings, &fixture.m_log);
    EXPECT_EQ("TEWebBrowserFailedToGetURL", WebSignInKeyOf([&] { WebSignInOpenSession(client); }));
    EXPECT_EQ(0, fixture.Launches());
    EXPECT_EQ(1u, fixture.m_server->Requests("CloseSession").size());
    EXPECT_EQ(0, fixture.m_server->OpenSessions());
}

TEST(TETCLIServiceWebBasedAuthClientSignIn, OciFallbackSignsInAndRequestsVerifyWithTheNewKey)
{
    WebSignInFixture fixture;
    fixture.UseOci();
    Kelvo::ThriftExtension::TEOCISettings& oci = fixture.m_settings.m_ociSettings;
    oci.m_privateKey = Kelvo::Support::SharedPtr<Kelvo::ThriftExtension::TEAutoEVPPKey>(
        new Kelvo::ThriftExtension::TEAutoEVPPKey(EVP_RSA_gen(2048)));
    oci.SetSecurityToken("token-of-the-configuration-file");
    const Kelvo::ThriftExtension::TEAutoEVPPKey* const configured = oci.GetPrivateKey().Get();

    TETCLIServiceOCIWebBasedAuthClient client(fixture.Connect(), &fixture.m_settings, &fixture.m_log);
    ASSERT_NO_THROW(WebSignInOpenSession(client));
    EXPECT_EQ(1, fixture.Launches());
    EXPECT_EQ(1, fixture.m_auth->Refused());
    EXPECT_EQ(1, fixture.m_auth->Accepted());
    EXPECT_TRUE(oci.m_useBrowserFlow);
    EXPECT_TRUE(oci.m_isBrowserTokenObtained);
    EXPECT_NE(configured, oci.GetPrivateKey().Get());
    EXPECT_TRUE(fixture.m_idp.OciKeyForToken(oci.GetSecurityToken()) != nullptr);
    EXPECT_EQ(std::vector<std::string>{client.GetNonce()}, fixture.m_idp.OciNonces());
    EXPECT_GT(oci.m_tokenExpiry, static_cast<std::int64_t>(std::time(nullptr)));

    ASSERT_NO_THROW(WebSignInGetInfo(client));
    EXPECT_EQ(2, fixture.m_auth->Accepted());
    EXPECT_EQ(1, fixture.Launches());
    EXPECT_EQ(std::string::npos, fixture.LogText().find(oci.GetSecurityToken()));
}

TEST(TETCLIServiceWebBasedAuthClientSignIn, OciFailuresWithAProfileOrAfterTheSwitchAreReportedUnchanged)
{
    for (const bool withProfile : {true, false})
    {
        SCOPED_TRACE(withProfile ? "profile" : "browser flow already on");
        WebSignInFixture fixture;
        fixture.UseOci();
        Kelvo::ThriftExtension::TEOCISettings& oci = fixture.m_settings.m_ociSettings;
        oci.m_privateKey = Kelvo::Support::SharedPtr<Kelvo::ThriftExtension::TEAutoEVPPKey>(
            new Kelvo::ThriftExtension::TEAutoEVPPKey(EVP_RSA_gen(2048)));
        oci.SetSecurityToken("unknown-token");
        if (withProfile)
        {
            oci.m_profile = "DEFAULT";
        }
        else
        {
            // Signed in once already: the refusal is not mended by another browser.
            oci.m_useBrowserFlow = true;
            oci.m_isBrowserTokenObtained = true;
        }
        TETCLIServiceOCIWebBasedAuthClient client(fixture.Connect(), &fixture.m_settings, &fixture.m_log);
        EXPECT_EQ("TEAuthErrorWithDetails", WebSignInKeyOf([&] { WebSignInOpenSession(client); }));
        EXPECT_EQ(0, fixture.Launches());
        EXPECT_EQ("unknown-token", oci.GetSecurityToken());
    }
}

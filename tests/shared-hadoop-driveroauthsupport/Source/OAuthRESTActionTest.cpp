/*
 * Runs OAuthRESTAction against loopback servers and checks its retries, the requests it builds,
 * its refusals, its TLS errors and its use of a proxy. A request starts with SetEndpoint, which
 * clears what the previous one left, followed by the body and then Get or Post; authorization and
 * extra headers stay with the action. The servers record what reaches them, so many tests count
 * requests to prove that something was sent once, again or not at all.
 */
#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-hadoop-driveroauthsupport/OAuthProviderTestSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthRESTAction.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"

namespace
{
    using namespace Kelvo::DriverOAuthSupport;
    using Kelvo::DriverSupport::DS_ERROR;
    using KelvoTest::ExpectOAuthError;
    using KelvoTest::FirstParameter;
    using KelvoTest::IdpJsonResponse;
    using KelvoTest::LoopbackIdentityProvider;

    // Trusts just the given CA file. With the system store off, the certificates installed on the
    // machine cannot change a result.
    Kelvo::DriverSupport::DSSSLSettings TrustingSettings(const std::string& in_caFile)
    {
        Kelvo::DriverSupport::DSSSLSettings settings;
        settings.m_enableSSL = true;
        settings.m_useSystemTrustStore = false;
        settings.m_checkCertRevocation = false;
        settings.m_trustedCaCertsPemFile = in_caFile;
        return settings;
    }

    // SetEndpoint has to come before SetBody, because it resets the request and would drop a body
    // set earlier.
    std::string Post(OAuthRESTAction& io_action, const std::string& in_body = "grant_type=none")
    {
        io_action.SetEndpoint("");
        io_action.SetBody(in_body);
        std::string response;
        io_action.Post("application/x-www-form-urlencoded", response);
        return response;
    }

    // in_headers holds complete header lines, each ending in CR LF, as in "Retry-After: 2\r\n".
    std::string Reply503(const std::string& in_headers = std::string())
    {
        return IdpJsonResponse("{}", "503 Service Unavailable", in_headers);
    }

    TEST(OAuthRESTActionTest, RetriesWaitAsRetryAfterOrTheDoublingDelaySays)
    {
        struct Case
        {
            const char* m_name;
            std::string m_reply;
            // How often the reply is queued. Once the queue is used up the server gives its normal
            // answer, which ends the retries.
            int m_replies;
            std::int32_t m_timeout;
            // Expected waits in seconds, in order. There is one fewer of them than there are
            // requests.
            std::vector<long long> m_waits;
            std::size_t m_requests;
        };
        // The delay starts at 3 and doubles up to 60, so 48 is followed by 60 and not 96. With
        // time-out 10, the waits of 3 and 6 are taken, but a further 12 would put the next attempt
        // at 21 seconds, so it stops after three requests. Time-out 0 sets no time limit and
        // leaves the attempt cap to end the loop; a negative one allows no retry. Retry-After
        // replaces the doubling and is cut to 60 too.
        const Case cases[] = {
            {"Retry-After 2", Reply503("Retry-After: 2\r\n"), 3, 120, {2, 2, 2}, 4},
            {"doubling delay", Reply503(), 3, 120, {3, 6, 12}, 4},
            {"time-out 10 stops before an attempt at 21 s", Reply503(), 3, 10, {3, 6}, 3},
            {"endless 503 without time-out stops at the attempt cap", Reply503(), 30, 0,
             {3, 6, 12, 24, 48, 60, 60, 60, 60}, OAuthRESTAction::MAX_ATTEMPTS_WITHOUT_TIMEOUT},
            {"Retry-After above the cap", Reply503("Retry-After: 100000\r\n"), 1, 0, {60}, 2},
            {"negative time-out sends once", Reply503(), 3, -1, {}, 1},
            {"500 is not retriable", IdpJsonResponse("{}", "500 Internal Server Error"), 1, 120, {}, 1},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            LoopbackIdentityProvider idp;
            for (int i = 0; i < c.m_replies; ++i)
            {
                idp.AddReply(c.m_reply);
            }
            // Declared before the action, which keeps being used with its address until the end of
            // the pass.
            KelvoTest::RecordingRetryClock clock;
            OAuthRESTAction action(idp.Url("/token"), nullptr, nullptr, TrustingSettings(idp.CaFile()), nullptr);
            // 500 is left out of the list, and that is why its case expects a single request.
            action.SetRetriableCodes({"408", "429", "502", "503", "504"});
            action.SetRetryDelay(3);
            action.SetRetryTimeout(c.m_timeout);
            action.SetRetryClock(&clock);
            Post(action);
            EXPECT_EQ(c.m_waits, clock.m_waits);
            EXPECT_EQ(c.m_requests, idp.Requests().size());
        }
    }

    TEST(OAuthRESTActionTest, RequestsCarryTheirBodyHeadersAndQuery)
    {
        LoopbackIdentityProvider idp;
        OAuthRESTAction action(idp.Url(""), nullptr, nullptr, TrustingSettings(idp.CaFile()), nullptr);
        action.SetAuthorizationHeader("Bearer x");
        action.SetHeader({"X-One: 1", "X-Two: 2"});
        action.SetEndpoint("/jwks");
        // A GET sends this text as its query string, as the first request line below shows, and
        // not as a body.
        action.SetBody("a=1&b=2");
        std::string response;
        action.Get(response);
        EXPECT_EQ("{\"keys\":[]}", response);
        EXPECT_EQ(200, action.GetHttpResponseCode());
        action.SetEndpoint("/token");
        EXPECT_EQ(0, action.GetHttpResponseCode()); // reset
        action.Post("text/plain", response);

        const auto requests = idp.Requests();
        // Ends the test on a wrong count, because both elements are accessed by index below.
        ASSERT_EQ(2u, requests.size());
        EXPECT_EQ("GET /jwks?a=1&b=2 HTTP/1.1", requests[0].m_requestLine);
        EXPECT_EQ("*/*", requests[0].Header("Content-Type"));
        EXPECT_EQ("POST /token HTTP/1.1", requests[1].m_requestLine);
        // The body set for the GET must not leak into the POST: SetEndpoint came in between and no
        // new body was given.
        EXPECT_EQ("", requests[1].m_body);
        EXPECT_EQ("text/plain", requests[1].Header("Content-Type"));
        for (const auto& request : requests)
        {
            // The authorization and extra lines survive the reset.
            EXPECT_EQ("Bearer x", request.Header("Authorization"));
            EXPECT_EQ("2", request.Header("X-Two"));
        }
    }

    TEST(OAuthRESTActionTest, AHeaderValueWithALineBreakIsRefusedBeforeSending)
    {
        LoopbackIdentityProvider idp;
        OAuthRESTAction action(idp.Url("/token"), nullptr, nullptr, TrustingSettings(idp.CaFile()), nullptr);
        // Covers CR LF, a lone LF and a zero byte. The length 3 is needed for the last, since a
        // string built from the literal alone would stop at the zero and hold only "a".
        for (const std::string& value : {std::string("a\r\nInjected: yes"), std::string("a\nb"), std::string("a\0b", 3)})
        {
            action.SetHeader({"X-Value: " + value});
            const auto error = ExpectOAuthError([&] { Post(action); }, OAUTH_ERROR, "OAuthInvalidHTTPHeader");
            // The error names the header.
            EXPECT_EQ("X-Value", FirstParameter(error));
        }
        // Clears the bad extra header, so that the authorization value alone has to cause the next
        // refusal.
        action.SetHeader({});
        action.SetAuthorizationHeader("Bearer a\r\nX: y");
        ExpectOAuthError([&] { Post(action); }, OAUTH_ERROR, "OAuthInvalidHTTPHeader");
        EXPECT_TRUE(idp.Requests().empty());
    }

    TEST(OAuthRESTActionTest, AResponseBodyAboveTheLimitFailsTheRequest)
    {
        LoopbackIdentityProvider idp;
        // The first reply is one byte over the limit and fails; the second has exactly the limit
        // and is returned whole. The same action is used for both, so a failed request must not
        // spoil the next.
        idp.AddReply(IdpJsonResponse(std::string(OAuthRESTAction::MAX_RESPONSE_BYTES + 1, 'x')));
        idp.AddReply(IdpJsonResponse(std::string(OAuthRESTAction::MAX_RESPONSE_BYTES, 'x')));
        OAuthRESTAction action(idp.Url("/token"), nullptr, nullptr, TrustingSettings(idp.CaFile()), nullptr);
        ExpectOAuthError([&] { Post(action); }, OAUTH_ERROR, "OAuthAPIErr");
        EXPECT_EQ(OAuthRESTAction::MAX_RESPONSE_BYTES, Post(action).size());
    }

    TEST(OAuthRESTActionTest, OnlyHttpsIsSpokenUnlessARequestAsksForPlainHttp)
    {
        LoopbackIdentityProvider idp;
        const std::string metadata = idp.MetadataUrl() + "?resource=r";
        // The metadata address is a plain http one that the server does answer, so it is refused
        // for its scheme and not for want of a listener.
        for (const std::string& url : {metadata, std::string("file:///etc/hostname"), std::string("ftp://localhost/x")})
        {
            SCOPED_TRACE(url);
            OAuthRESTAction action(url, nullptr, nullptr, TrustingSettings(idp.CaFile()), nullptr);
            ExpectOAuthError([&] { Post(action); }, OAUTH_ERROR, "OAuthAPIErr");
        }
        EXPECT_TRUE(idp.Requests().empty());

        OAuthRESTAction action(idp.MetadataUrl(), nullptr, nullptr, TrustingSettings(idp.CaFile()), nullptr);
        action.SetEndpoint("");
        // The permission holds for one request. The second Get below is prepared without this call
        // and has to fail, leaving the server's count at 1.
        action.AllowPlainHttpForNextRequest();
        action.SetHeader({"Metadata: true"});
        action.SetBody("resource=r");
        std::string response;
        action.Get(response);
        EXPECT_EQ(200, action.GetHttpResponseCode());
        // The next request is back to https only.
        action.SetEndpoint("");
        ExpectOAuthError([&] { action.Get(response); }, OAUTH_ERROR, "OAuthAPIErr");
        EXPECT_EQ(1u, idp.Requests().size());
    }

    TEST(OAuthRESTActionTest, RedirectsAreNotFollowed)
    {
        LoopbackIdentityProvider idp;
        // The target would answer with the key set, so following the redirect would show as status
        // 200 and as a second request.
        idp.AddReply("HTTP/1.1 302 Found\r\nLocation: " + idp.Url("/jwks") + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        OAuthRESTAction action(idp.Url("/token"), nullptr, nullptr, TrustingSettings(idp.CaFile()), nullptr);
        Post(action);
        // Post returns normally with a 302; telling it from a success is left to the caller
        // through the response code.
        EXPECT_EQ(302, action.GetHttpResponseCode());
        EXPECT_EQ(1u, idp.Requests().size());
    }

    // One way for a TLS connection to fail: how the server is set up, how the client's settings
    // are changed, and the error expected from the pair.
    struct TlsCase
    {
        const char* m_name;
        KelvoTest::IdpServerOptions m_server;
        // Applied to the trusting settings once the server exists and before the action is built
        // from them.
        std::function<void(Kelvo::DriverSupport::DSSSLSettings&, const LoopbackIdentityProvider&)> m_adjust;
        std::int32_t m_component;
        const char* m_key;
        // Looked for in the message parameters joined with " | ", which lets one text check
        // several parameters and their order. Null skips the check.
        const char* m_parameterPart;
    };

    TEST(OAuthRESTActionTest, TlsFailuresGiveTheStandardizedErrors)
    {
        // A second root that did not sign the servers' certificates. Trusting it in place of the
        // right one makes the issuer unknown.
        KelvoTest::TestCertificateAuthority otherCa("Kelvo Other Root");
        const std::string otherRoot = otherCa.Root().m_certFile;
        KelvoTest::IdpServerOptions expired;
        // Both offsets are in days from now: -10 to -1 is a period that is already over, and 2 to
        // 30 further down is one that has not begun.
        expired.m_notBeforeDays = -10;
        expired.m_notAfterDays = -1;
        KelvoTest::IdpServerOptions notYetValid;
        notYetValid.m_notBeforeDays = 2;
        notYetValid.m_notAfterDays = 30;
        KelvoTest::IdpServerOptions otherName;
        // The certificate is issued for this name while the request goes to localhost.
        otherName.m_dnsName = "other.test";
        KelvoTest::IdpServerOptions tls12;
        // The server stops at TLS 1.2 while its case demands 1.3 from the client, so the two share
        // no version.
        tls12.m_maxTlsVersion = TLS1_2_VERSION;
        // For cases in which the server's options alone cause the failure.
        const auto none = [](Kelvo::DriverSupport::DSSSLSettings&, const LoopbackIdentityProvider&) {};
        const TlsCase cases[] = {
            // A refused certificate: its subject, the host meant and OpenSSL's words for the cause.
            {"untrusted CA", {}, [&](auto& s, const auto&) { s.m_trustedCaCertsPemFile = otherRoot; }, DS_ERROR,
             "DSSslCertificateRefusedError", "CN=localhost,O=Kelvo Tests | localhost | unable to get local issuer certificate"},
            {"expired certificate", expired, none, DS_ERROR, "DSSslCertificateRefusedError",
             "CN=localhost,O=Kelvo Tests | localhost | certificate has expired"},
            {"certificate not yet valid", notYetValid, none, DS_ERROR, "DSSslCertificateRefusedError",
             "CN=localhost,O=Kelvo Tests | localhost | certificate is not yet valid"},
            {"wrong name", otherName, none, DS_ERROR, "DSSLError", "undetermined error."},
            {"wrong name, detailed", otherName, [](auto& s, const auto&) { s.m_allowSslNewErrorMessage = true; }, DS_ERROR,
             "DSSLError", "localhost"},
            {"below the minimum TLS", tls12, [](auto& s, const auto&) { s.m_minTlsVersion = 3; }, DS_ERROR,
             "DSSslConnectErrorLowerThanMinTls", "TLS 1.3"},
            {"missing CA file", {}, [](auto& s, const auto&) { s.m_trustedCaCertsPemFile = "/nonexistent/ca.pem"; }, DS_ERROR,
             "DSCaCertsFileLoadError", nullptr},
            {"standardization off", {}, [&](auto& s, const auto&) {
                 s.m_trustedCaCertsPemFile = otherRoot;
                 // The cause is the same as in the untrusted CA case; only this switch turns the
                 // detailed error into the general OAuthAPIErr.
                 s.m_enableErrorMessageStandardization = false;
             },
             OAUTH_ERROR, "OAuthAPIErr", nullptr},
        };
        for (const TlsCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            LoopbackIdentityProvider idp(c.m_server);
            Kelvo::DriverSupport::DSSSLSettings settings = TrustingSettings(idp.CaFile());
            c.m_adjust(settings, idp);
            OAuthRESTAction action(idp.Url("/token"), nullptr, nullptr, settings, nullptr);
            const auto error = ExpectOAuthError([&] { Post(action); }, c.m_component, c.m_key);
            if (nullptr != c.m_parameterPart)
            {
                std::string parameters;
                for (const auto& parameter : error.GetMessageParameters())
                {
                    parameters += (parameters.empty() ? "" : " | ") + parameter.GetAsUTF8();
                }
                EXPECT_NE(std::string::npos, parameters.find(c.m_parameterPart)) << parameters;
            }
            // These failures come before any HTTP data is exchanged, so the server must not have
            // recorded a request.
            EXPECT_TRUE(idp.Requests().empty());
        }
    }

    TEST(OAuthRESTActionTest, AHostNameMismatchIsAcceptedOnlyWhenAllowed)
    {
        KelvoTest::IdpServerOptions otherName;
        otherName.m_dnsName = "other.test";
        LoopbackIdentityProvider idp(otherName);
        Kelvo::DriverSupport::DSSSLSettings settings = TrustingSettings(idp.CaFile());
        // The one setting that differs from the "wrong name" case above, which fails. The
        // certificate still has to come from the trusted CA.
        settings.m_allowHostNameCnMismatch = true;
        OAuthRESTAction action(idp.Url("/jwks"), nullptr, nullptr, settings, nullptr);
        action.SetEndpoint("");
        std::string response;
        action.Get(response);
        EXPECT_EQ(200, action.GetHttpResponseCode());
    }

    TEST(OAuthRESTActionTest, TheProxyTunnelCarriesBasicCredentials)
    {
        LoopbackIdentityProvider idp;
        KelvoTest::LoopbackConnectProxy proxy(idp.Port(), KelvoTest::LoopbackConnectProxy::RequireBasic("dXNlcjpwQHNz"));
        // The right password comes first and the wrong one second, so the request checked at index
        // 0 is the accepted one.
        for (const bool right : {true, false})
        {
            auto holder = std::make_shared<Kelvo::DriverSupport::Proxy>("127.0.0.1", proxy.Port());
            holder->SetCredentials({"user", right ? "p@ss" : "wrong"});
            OAuthRESTAction action(idp.Url("/jwks"), holder, nullptr, TrustingSettings(idp.CaFile()), nullptr);
            action.SetEndpoint("");
            std::string response;
            if (right)
            {
                action.Get(response);
                EXPECT_EQ("{\"keys\":[]}", response);
            }
            else
            {
                ExpectOAuthError([&] { action.Get(response); }, OAUTH_ERROR, "OAuthAPIErr");
            }
        }
        const auto requests = proxy.Requests();
        // Both CONNECT attempts reach the proxy, but only the accepted one gets through, which is
        // why the identity provider counts one request.
        ASSERT_EQ(2u, requests.size());
        // CONNECT names just host and port. The path is sent inside the tunnel and does not show
        // in this line.
        EXPECT_EQ("CONNECT " + idp.HostPort() + " HTTP/1.1", requests[0].m_requestLine);
        EXPECT_EQ(1u, idp.Requests().size());
    }

    TEST(OAuthRESTActionTest, AKerberosProxyWithoutATokenSourceIsRefused)
    {
        LoopbackIdentityProvider idp;
        auto holder = std::make_shared<Kelvo::DriverSupport::Proxy>("127.0.0.1", 9);
        holder->SetAuthType(2);
        OAuthRESTAction action(idp.Url("/jwks"), holder, nullptr, TrustingSettings(idp.CaFile()), nullptr);
        // Type 2 needs a token source and the action was given null, so the error must name that
        // and not a failed connection to the proxy.
        ExpectOAuthError([&] { Post(action); }, OAUTH_ERROR, "OAuthKrbTokenFactoryNotInitialized");
    }
}

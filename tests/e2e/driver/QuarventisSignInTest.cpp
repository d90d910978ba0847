// Browser sign-in through the real driver, loaded by the driver manager in isql and pyodbc:
// the service test server's standalone program over HTTPS checks each request with the
// identity provider of this test program (bearer tokens against its key set and
// introspection, or the SAML redirect and cookie), and this program, started by the driver
// as "$BROWSER", plays the browser and counts its launches. Tokens and cookies outlive a
// process in the driver's caches under the test's own cache folder.

#if defined(KELVO_E2E_RUN_CLIENTS) && defined(KELVO_SERVICE_TEST_SERVER_PROGRAM)

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/QuarventisServiceTest.h"
#include "shared-hadoop-driveroauthsupport/IdentityProviderTestSupport.h"
#include "shared-thriftextension/SignInBrowserTestSupport.h"

namespace
{
    using KelvoE2ETest::E2EConfiguration;
    using KelvoE2ETest::ProcessResult;
    using KelvoE2ETest::ServiceServerProcess;

    /// Runs before main in every process of this program; only the browser stand-in stops.
    __attribute__((constructor)) void QuarventisSignInBrowserMain(int in_argc, char** in_argv, char**)
    {
        KelvoTest::RunSignInBrowserIfAsked(in_argc, in_argv);
    }

    /// The rows isql reads back once signed in.
    constexpr const char* SIGN_IN_SCENARIOS =
        "[{\"pattern\": \"select id, name from t ?\", \"columns\": [{\"name\": \"id\", \"type\": \"INT\"}, "
        "{\"name\": \"name\", \"type\": \"STRING\"}], \"rows\": [[\"1\", \"one\"], [\"2\", \"two\"]]}]";

    /// A folder name of its own for each service of the process.
    std::string SignInFolderName()
    {
        static std::atomic<unsigned> s_count{0};
        return "sign-in-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++);
    }

    /// The identity provider, the service behind its sign-in gate over HTTPS (a certificate of
    /// the provider's CA, so one CA file is trusted for both), the browser stand-in and a
    /// cache folder of its own.
    class SignInService
    {
    public:
        /// in_mode: the service's gate ("bearer" or "saml"); in_cookieMaxAge: the lifetime of
        /// the SAML cookies it hands out (0: session cookies).
        explicit SignInService(const std::string& in_mode, const std::string& in_cookieMaxAge = "3600") :
            m_config(KelvoE2ETest::QuarventisConfiguration()),
            m_folder(m_config.Folder() / SignInFolderName())
        {
            std::filesystem::create_directories(m_folder / "cache");
            // The caches encrypt with a key the driver keeps only in a folder of the user alone.
            std::filesystem::permissions(m_config.Folder() / "config" / "kelvo", std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            KelvoTest::TestCertificateOptions certificate;
            certificate.m_commonName = "localhost";
            certificate.m_dnsNames = {"localhost"};
            const KelvoTest::TestCertificate issued = m_idp.Authority().IssueServer("service", certificate);
            m_server = std::make_unique<ServiceServerProcess>(
                m_folder, "3.5.0", 0xA509, SIGN_IN_SCENARIOS,
                "\"transport\": \"https\", \"tlsChainFile\": \"" + issued.m_chainFile + "\", \"tlsKeyFile\": \"" +
                    issued.m_keyFile + "\", \"auth\": {\"mode\": \"" + in_mode + "\", \"identityProvider\": \"" +
                    m_idp.Url("") + "\", \"caFile\": \"" + m_idp.CaFile() + "\", \"cookieMaxAge\": " + in_cookieMaxAge +
                    "}");
        }

        /// Keys of a connection over HTTPS that trusts the provider's CA only; in_more is
        /// appended (";Key=Value" pairs). Statements go natively: the scenarios match the text
        /// as written.
        std::string Keys(const std::string& in_more) const
        {
            return "Driver=Quarventis;Host=localhost;Port=" + std::to_string(m_server->Port()) +
                   ";ThriftTransport=2;HTTPPath=cliservice;SSL=1;TrustedCerts=" + m_idp.CaFile() +
                   ";UseSystemTrustStore=0;CheckCertRevocation=0" + in_more + ";UseNativeQuery=1";
        }

        /// The OAuth 2.0 browser flow (PKCE) against the provider, for the client id.
        std::string OAuthKeys(const std::string& in_clientId) const
        {
            return Keys(";AuthMech=11;Auth_Flow=2;Auth_Client_ID=" + in_clientId + ";OAuth2AuthorizationEndPoint=" +
                        m_idp.Url("/authorize") + ";OAuth2TokenEndPoint=" + m_idp.Url("/token") +
                        ";Auth_Scope=sql offline_access;EnableTokenCache=1;EnableMandatoryTokenExchange=0;OAuth2RedirectUrlPort=0");
        }

        /// SAML with the cookie cache. The driver's listener binds a free port itself (port 0)
        /// and names it in the sign-in address, so no port is chosen for it here.
        std::string SamlKeys() const
        {
            return Keys(";AuthMech=12;EnableSamlCookieCaching=1;SSOWebServerPort=0");
        }

        /// The configuration's variables, with this program as the browser and the caches
        /// in this service's folder.
        std::map<std::string, std::string> Variables() const
        {
            std::map<std::string, std::string> variables = m_config.Variables();
            variables["BROWSER"] = KelvoTest::SignInBrowserCommand((m_folder / "launches").string(), m_idp.CaFile());
            variables["XDG_CACHE_HOME"] = (m_folder / "cache").string();
            return variables;
        }

        ProcessResult Pyodbc(const std::string& in_keys) const
        {
            return KelvoE2ETest::RunProcess({"/usr/bin/python3", KELVO_E2E_PYODBC_SCRIPT, "autocommit", in_keys},
                                            Variables());
        }

        /// pyodbc connects and closes, and the browser has been started this often in all.
        void ExpectPyodbcConnects(const std::string& in_keys, int in_launches) const
        {
            const ProcessResult result = Pyodbc(in_keys);
            EXPECT_NE(std::string::npos, result.m_output.find("closed")) << result.m_output;
            EXPECT_EQ(in_launches, Launches());
        }

        ProcessResult Isql(const std::string& in_keys) const
        {
            return KelvoE2ETest::RunProcess({"isql", "-3", "-b", "-d,", "-k", in_keys}, Variables(),
                                            "select id, name from t\n");
        }

        int Launches() const
        {
            return KelvoTest::SignInBrowserLaunches((m_folder / "launches").string());
        }

        /// The provider's requests whose request line starts so.
        std::size_t ProviderRequests(const std::string& in_start) const
        {
            std::size_t count = 0;
            for (const KelvoTest::HttpRecordedRequest& request : m_idp.Requests())
            {
                count += (0 == request.m_requestLine.rfind(in_start, 0)) ? 1 : 0;
            }
            return count;
        }

        E2EConfiguration& m_config;
        std::filesystem::path m_folder;
        KelvoTest::LoopbackIdentityProvider m_idp;
        std::unique_ptr<ServiceServerProcess> m_server;
    };

    /// Nothing the sign-in handled reaches a driver log.
    void ExpectNoSecretInTheLogs(const KelvoTest::LoopbackIdentityProvider& in_idp)
    {
        const std::string logs = KelvoE2ETest::AllLogs();
        for (const std::string& token : in_idp.IssuedTokens())
        {
            EXPECT_EQ(std::string::npos, logs.find(token)) << "a token reached a log";
        }
    }

    TEST(QuarventisSignInTest, PkceSignInOpensOneBrowserAndTheTokenCacheServesTheNextProcess)
    {
        SignInService service("bearer");
        service.m_idp.EnableSignedTokens();

        service.ExpectPyodbcConnects(service.OAuthKeys("browser-app"), 1);
        EXPECT_EQ(1u, service.ProviderRequests("GET /authorize"));
        EXPECT_EQ(1u, service.ProviderRequests("POST /token"));
        // The provider checked the S256 challenge against the verifier and the state came back.
        const auto forms = service.m_idp.Forms();
        for (std::size_t i = 0; i < forms.size(); ++i)
        {
            if (forms[i].count("code_challenge_method"))
            {
                EXPECT_EQ("S256", forms[i].at("code_challenge_method"));
                EXPECT_FALSE(forms[i].at("state").empty());
            }
        }

        // Another process, same client: the cached token, no browser.
        service.ExpectPyodbcConnects(service.OAuthKeys("browser-app"), 1);
        EXPECT_EQ(1u, service.ProviderRequests("POST /token"));

        // Another client id has no token of its own: one more browser.
        service.ExpectPyodbcConnects(service.OAuthKeys("other-app"), 2);

        // isql runs a statement with the cached token of the first client.
        const ProcessResult isql = service.Isql(service.OAuthKeys("browser-app"));
        EXPECT_NE(std::string::npos, isql.m_output.find("1,one\n2,two\n")) << isql.m_output;
        EXPECT_EQ(2, service.Launches());
        ExpectNoSecretInTheLogs(service.m_idp);
    }

    TEST(QuarventisSignInTest, AnOpaqueTokenSignsInAndIsCachedUntilItsReportedExpiry)
    {
        SignInService service("bearer");
        service.m_idp.SetOpaqueTokens(true);
        for (int process = 1; process <= 2; ++process)
        {
            SCOPED_TRACE(process);
            service.ExpectPyodbcConnects(service.OAuthKeys("browser-app"), 1);
        }
        ExpectNoSecretInTheLogs(service.m_idp);
    }

    TEST(QuarventisSignInTest, ARefusedCachedTokenIsRenewedWithoutABrowserAndTheRenewalIsCached)
    {
        SignInService service("bearer");
        service.m_idp.EnableSignedTokens();
        service.ExpectPyodbcConnects(service.OAuthKeys("browser-app"), 1);

        // The provider revokes the token the driver cached: the service answers 401, the
        // driver drops the token and renews it with the refresh token of the sign-in. The new
        // token outlives the dropped one, so the cache keeps it.
        service.m_idp.RevokeAll();
        service.m_idp.SetExpiresIn(7200);
        service.ExpectPyodbcConnects(service.OAuthKeys("browser-app"), 1);
        EXPECT_EQ(2u, service.ProviderRequests("POST /token"));

        // The next process takes the renewed token from the cache.
        service.ExpectPyodbcConnects(service.OAuthKeys("browser-app"), 1);
        EXPECT_EQ(2u, service.ProviderRequests("POST /token"));
        ExpectNoSecretInTheLogs(service.m_idp);
    }

    TEST(QuarventisSignInTest, SamlCookieIsCachedForTheNextProcessUnlessItIsASessionCookie)
    {
        const struct
        {
            const char* m_maxAge;
            int m_launchesAfterTwoProcesses;
        } cases[] = {
            {"3600", 1},
            // A session cookie ends with the process that got it.
            {"0", 2},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string("Max-Age ") + c.m_maxAge);
            SignInService service("saml", c.m_maxAge);
            // One browser for the whole connect, though each new session starts without the
            // cookies of the last.
            service.ExpectPyodbcConnects(service.SamlKeys(), 1);
            EXPECT_EQ(1u, service.ProviderRequests("GET /saml"));

            // The same program again: the cached cookie, when there is one.
            service.ExpectPyodbcConnects(service.SamlKeys(), c.m_launchesAfterTwoProcesses);

            // Cookies are cached per program: isql signs in for itself, then runs a statement.
            const ProcessResult isql = service.Isql(service.SamlKeys());
            EXPECT_NE(std::string::npos, isql.m_output.find("1,one\n2,two\n")) << isql.m_output;
            EXPECT_EQ(c.m_launchesAfterTwoProcesses + 1, service.Launches());
        }
    }
}

#endif

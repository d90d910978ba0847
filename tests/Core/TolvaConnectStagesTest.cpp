// The later stages of the connect flow: the OAuth configuration, the test hooks and error
// emulation, temporary tables, the token factory after discovery, and what the connection test
// of the client factory receives as the finished settings; and what is refused on the way.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Core/TolvaCoreTestSupport.h"
#include "HiveClient/ITolvaServiceDiscoveryClient.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "Support/ErrorException.h"
#include "Support/Security/ICredentials.h"
#include "Support/Security/ISecurityContext.h"
#include "Support/Variant.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-thriftextension/HttpTestSupport.h"
#include "shared-thriftextension/TlsTestSupport.h"
#include "shared-thriftextension/Source/thrift/TEKerberosTokenFactory.h"

namespace
{
    using Kelvo::Support::ErrorException;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaConnection;
    using Kelvo::Tolva::TolvaSettings;

    using OAuthKeys = std::vector<std::pair<std::u16string, std::u16string>>;

    /// What one connect ended with: the message key ("" when it succeeded) and its
    /// parameters as UTF-8.
    struct OAuthOutcome
    {
        std::string m_key;
        std::vector<std::string> m_parameters;
    };

    /// Runs the connect as the ODBC layer does: connection completion first (which reads
    /// the OAuth flow), then the connect.
    OAuthOutcome ConnectAsApplication(TolvaConnection& io_connection, const OAuthKeys& in_keys)
    {
        // Keys are assigned one after another, so a key that appears twice keeps its last value.
        // The tests rely on this: the case "browser without TLS" appends SSL=0 behind the SSL=1 of
        // OAUTH_BASE and gets the refusal that belongs to 0.
        Kelvo::DSI::DSIConnSettingRequestMap settings;
        for (const auto& [key, value] : in_keys)
        {
            settings[kelvo_wstring(key.c_str())] =
                Kelvo::Support::Variant(kelvo_wstring(value.data(), static_cast<std::int32_t>(value.size())));
        }
        OAuthOutcome outcome;
        try
        {
            Kelvo::DSI::DSIConnSettingResponseMap response;
            // Both calls get the same request map, and the response of the first is not looked at.
            // If completion throws, Connect is not reached and the key of that error is reported
            // in the same way, so an outcome does not tell which of the two steps refused. An
            // exception of another type leaves this function and fails the test.
            io_connection.UpdateConnectionSettings(settings, response);
            io_connection.Connect(settings);
        }
        catch (const ErrorException& e)
        {
            outcome.m_key = KelvoTest::RecordedConnectKey(e);
            for (const kelvo_wstring& parameter : e.GetMessageParameters())
            {
                outcome.m_parameters.push_back(parameter.GetAsUTF8());
            }
        }
        return outcome;
    }

    // A path that cannot be opened gives an empty string and no error. Callers take the path from
    // the connection's log while the connection lives and read the file after destroying it.
    std::string ReadWholeFile(const std::string& in_path)
    {
        std::ifstream file(in_path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Reads the OAuth settings by key, in the state the connect left them. An endpoint or scope
    // that was neither given nor derived is expected to read as "".
    std::string OAuthValueOf(const TolvaSettings& in_settings, const char16_t* in_key)
    {
        return in_settings.m_oauthSettings.GetValue(kelvo_wstring(in_key)).GetAsUTF8();
    }

    /// Runs the body in its own process under a product that names the service's hosts and
    /// its Azure application, with the recording client installed; test hooks as asked.
    void RunUnderServiceProduct(const std::function<void(KelvoTest::DriverCoreFixture&)>& in_body, bool in_allowTestHooks)
    {
        // The adjacent literals join into one configuration text. Both suffixes begin with a dot
        // and are compared with the end of the host: ws1.svc.example.test is a service host,
        // ws2.az.example.test an Azure one, and db.example.test neither. The application id turns
        // up again in the scopes expected for Azure hosts and managed identity.
        KelvoTest::RunConnectsUnderProduct(
            "<service-host-suffixes>.svc.example.test</service-host-suffixes>"
            "<azure-service-host-suffixes>.az.example.test</azure-service-host-suffixes>"
            "<oauth-azure-application-id>00000000-1111-2222-3333-444444444444</oauth-azure-application-id>",
            in_allowTestHooks, in_body);
    }

    // Goes between the Host key and the keys of a case, so that a case can override any of these
    // by naming the key again.
    const OAuthKeys OAUTH_BASE{{u"Port", u"443"}, {u"AuthMech", u"11"}, {u"SSL", u"1"}};

    // One connect and what it must leave in the settings. When m_errorKey is not empty the connect
    // must fail with that key, and the fields after it are not compared, which is why those rows
    // hold empty strings and 0.
    struct OAuthCase
    {
        const char* m_name;
        const char16_t* m_host;
        OAuthKeys m_keys;
        std::string m_errorKey;
        std::string m_authorization;
        std::string m_token;
        std::string m_scope;
        std::string m_clientId;
        // The flow number as the settings hold it, not as the key gives it: in each succeeding row
        // it is one higher than Auth_Flow, so Auth_Flow=2 is expected as 3.
        std::int32_t m_tokenFlow;
    };

    // Each case connects on a new connection and then compares the settings that the recording
    // client was given, not only those the connection keeps. The last part connects twice on one
    // connection to show that derived values are not carried over.
    TEST(ConnectOAuthTest, EndpointsScopeAndClientByFlowAndHostWithExplicitKeysWinning)
    {
        RunUnderServiceProduct(
            [](KelvoTest::DriverCoreFixture& io_core) {
                // On a service host both endpoints are the host itself with this path, and only
                // the last segment, "authorize" or "token", differs.
                const std::string svc = "https://ws1.svc.example.test/oidc/oauth2/v2.0/";
                // The scope depends on host and flow. A service host gives "sql", to which the
                // browser flow adds " offline_access"; pass-through gives none. An Azure host
                // builds the scope from the application id, with "%2F.default" for client
                // credentials and "/user_impersonation offline_access" for the browser. Explicit
                // values lose their outer blanks and are then used as given: "  custom scope "
                // becomes "custom scope", with nothing added.
                const std::vector<OAuthCase> cases{
                    {"browser on a service host", u"ws1.svc.example.test", {{u"Auth_Flow", u"2"}}, "",
                     svc + "authorize", svc + "token", "sql offline_access", "ftschqvswm-bci-qjql", 3},
                    {"client credentials on a service host", u"ws1.svc.example.test",
                     {{u"Auth_Flow", u"1"}, {u"Auth_Client_ID", u"cid-1"}, {u"Auth_Client_Secret", u"s3"}}, "",
                     svc + "authorize", svc + "token", "sql", "cid-1", 2},
                    {"pass-through on a service host", u"ws1.svc.example.test", {{u"Auth_Flow", u"0"}}, "",
                     svc + "authorize", svc + "token", "", "ftschqvswm-bci-qjql", 1},
                    {"pass-through elsewhere needs no endpoint", u"db.example.test", {{u"Auth_Flow", u"0"}}, "", "", "",
                     "", "", 1},
                    {"client credentials on an Azure host", u"ws2.az.example.test",
                     {{u"Auth_Flow", u"1"}, {u"Auth_Client_ID", u"cid-2"}}, "",
                     "https://ws2.az.example.test/oidc/oauth2/v2.0/authorize",
                     "https://ws2.az.example.test/oidc/oauth2/v2.0/token",
                     "00000000-1111-2222-3333-444444444444%2F.default", "cid-2", 2},
                    {"browser on an Azure host", u"ws2.az.example.test", {{u"Auth_Flow", u"2"}}, "",
                     "https://ws2.az.example.test/oidc/oauth2/v2.0/authorize",
                     "https://ws2.az.example.test/oidc/oauth2/v2.0/token",
                     "00000000-1111-2222-3333-444444444444/user_impersonation offline_access", "ftschqvswm-bci-qjql",
                     3},
                    {"managed identity takes the metadata endpoint", u"db.example.test", {{u"Auth_Flow", u"3"}}, "", "",
                     "http://169.254.169.254/metadata/identity/oauth2/token", "00000000-1111-2222-3333-444444444444",
                     "", 4},
                    {"explicit keys win", u"ws1.svc.example.test",
                     {{u"Auth_Flow", u"2"}, {u"OAuth2AuthorizationEndPoint", u"  https://idp.test/a"},
                      {u"OAuth2TokenEndPoint", u"https://idp.test/t"}, {u"Auth_Scope", u"  custom scope "},
                      {u"Auth_Client_ID", u"mine"}},
                     "", "https://idp.test/a", "https://idp.test/t", "custom scope", "mine", 3},
                    {"plain HTTP token endpoint", u"db.example.test",
                     {{u"Auth_Flow", u"1"}, {u"Auth_Client_ID", u"c"}, {u"OAuth2AuthorizationEndPoint", u"https://i/a"},
                      {u"OAuth2TokenEndPoint", u"http://idp.test/t"}},
                     "TolvaInvalidTokenEndpoint", "", "", "", "", 0},
                    {"other scheme for authorization", u"ws1.svc.example.test",
                     {{u"Auth_Flow", u"2"}, {u"OAuth2AuthorizationEndPoint", u"ftp://idp.test/a"}},
                     "TolvaInvalidAuthorizationEndpoint", "", "", "", "", 0},
                    {"client credentials elsewhere without endpoints", u"db.example.test",
                     {{u"Auth_Flow", u"1"}, {u"Auth_Client_ID", u"c"}}, "TolvaInvalidAuthorizationEndpoint", "", "", "",
                     "", 0},
                    {"browser without TLS", u"ws1.svc.example.test", {{u"Auth_Flow", u"2"}, {u"SSL", u"0"}},
                     "TolvaOAuth2WithoutSSL", "", "", "", "", 0},
                };
                for (const OAuthCase& c : cases)
                {
                    SCOPED_TRACE(c.m_name);
                    auto connection = io_core.MakeConnection();
                    // The order is host, shared keys, then the keys of the case, because the last
                    // value of a repeated key is the one that counts.
                    OAuthKeys keys{{u"Host", c.m_host}};
                    keys.insert(keys.end(), OAUTH_BASE.begin(), OAUTH_BASE.end());
                    keys.insert(keys.end(), c.m_keys.begin(), c.m_keys.end());
                    const OAuthOutcome outcome = ConnectAsApplication(*connection, keys);
                    // An ASSERT that fails returns from the lambda, so the cases after it do not
                    // run. That is wanted here: with the wrong outcome there may be no recorded
                    // settings to compare.
                    ASSERT_EQ(c.m_errorKey, outcome.m_key);
                    if (!c.m_errorKey.empty())
                    {
                        continue;
                    }
                    // What the connection test of the client factory saw.
                    ASSERT_TRUE(KelvoTest::RecordingHiveClient::TestedSettings());
                    const TolvaSettings& s = *KelvoTest::RecordingHiveClient::TestedSettings();
                    EXPECT_EQ(c.m_authorization, OAuthValueOf(s, u"OAuth2AuthorizationEndPoint"));
                    EXPECT_EQ(c.m_token, OAuthValueOf(s, u"OAuth2TokenEndPoint"));
                    // The value under AuthorizationUrl is the token endpoint, not the
                    // authorization endpoint, so both lines compare with the same expectation.
                    EXPECT_EQ(c.m_token, OAuthValueOf(s, u"AuthorizationUrl"));
                    EXPECT_EQ(c.m_scope, OAuthValueOf(s, u"Auth_Scope"));
                    // The challenge method is set for each flow that succeeds, not just for the
                    // browser flow.
                    EXPECT_EQ("S256", OAuthValueOf(s, u"OAuth2CodeChallengeMethod"));
                    const bool browser = (3 == c.m_tokenFlow);
                    // The browser flow keeps its client id in a credential of its own; the other
                    // flows use the client credential. Pass-through on a service host therefore
                    // finds the default client id in m_clientCredential although no Auth_Client_ID
                    // was given.
                    EXPECT_EQ(c.m_clientId, browser ? s.m_oauthSettings.m_browserCredential.m_uid
                                                    : s.m_oauthSettings.m_clientCredential.m_uid);
                    EXPECT_EQ(3, s.m_httpAuthType);
                    EXPECT_EQ(2, s.m_transportMode);
                    EXPECT_EQ(c.m_tokenFlow, s.m_oauthFlow);
                    EXPECT_EQ(0, s.m_oauthMech);
                    if (browser)
                    {
                        // These three are checked for the browser flow alone: status 403 is the
                        // one retriable code, the token cache is on without being asked for, and
                        // the redirect port is the default.
                        EXPECT_EQ((std::set<std::uint16_t>{403}), s.m_httpSettings.m_retriableHttpStatusCodes);
                        EXPECT_EQ("1", OAuthValueOf(s, u"EnableTokenCache"));
                        EXPECT_EQ(8020, s.m_oauth2RedirectUrlPort);
                    }
                }

                // A reconnect to another host derives afresh: nothing of the first host stays.
                auto connection = io_core.MakeConnection();
                // Both connects use the same connection object, since a new one would have nothing
                // to carry over. The first host matches the service suffix and so gets a derived
                // token endpoint; the second matches no suffix. Pass-through is the flow to use
                // because it is accepted without endpoints, whereas client credentials on the
                // second host would be refused before the empty value could be seen.
                ASSERT_EQ("", ConnectAsApplication(*connection, {{u"Host", u"ws1.svc.example.test"},
                                                                 {u"Auth_Flow", u"0"}, {u"Port", u"443"},
                                                                 {u"AuthMech", u"11"}, {u"SSL", u"1"}})
                                  .m_key);
                ASSERT_EQ("", ConnectAsApplication(*connection, {{u"Host", u"db.example.test"}, {u"Auth_Flow", u"0"},
                                                                 {u"Port", u"443"}, {u"AuthMech", u"11"},
                                                                 {u"SSL", u"1"}})
                                  .m_key);
                EXPECT_EQ("", OAuthValueOf(connection->GetSettings(), u"OAuth2TokenEndPoint"));
            },
            false);
    }

    // Unusable values for the redirect port and the token cache do not fail the connect: the
    // default takes their place and the log says so. Each row is a browser connect to a service
    // host, with the two keys present only where the row has them.
    TEST(ConnectOAuthTest, RedirectPortsAndTokenCacheFallBackWithWarnings)
    {
        RunUnderServiceProduct(
            [](KelvoTest::DriverCoreFixture& io_core) {
                struct PortCase
                {
                    const char16_t* m_ports; // null: the key is absent
                    // Null leaves the key out, as for the ports. An absent key and an empty or
                    // invalid one are separate inputs, so they need separate rows.
                    const char16_t* m_tokenCache;
                    std::uint16_t m_port;
                    std::vector<std::uint16_t> m_list;
                    std::string m_cache;
                    std::vector<std::string> m_warnings;
                };
                // A single entry sets m_port and leaves the list empty: "8030" gives 8030 and {}.
                // With several entries the list is filled and m_port stays at 8020: "8031, x
                // ,8032" is split at the commas, "x" is trimmed and dropped with a warning, and
                // {8031, 8032} remains. A lone bad entry such as "80x" falls back to 8020. An
                // empty port text gives the default without a warning, while the cache value "yes"
                // counts as "1" with one.
                const std::vector<PortCase> cases{
                    {nullptr, nullptr, 8020, {}, "1", {}},
                    {u"", u"0", 8020, {}, "0", {}},
                    {u"8030", u"1", 8030, {}, "1", {}},
                    {u"80x", u"yes", 8020, {}, "1",
                     {"80x is not a valid port, will use the default port 8020",
                      "The value of EnableTokenCache yes is not valid"}},
                    {u"8031, x ,8032", nullptr, 8020, {8031, 8032}, "1", {"x is not a valid port, will ignore it."}},
                };
                for (const PortCase& c : cases)
                {
                    SCOPED_TRACE(c.m_ports ? kelvo_wstring(c.m_ports).GetAsUTF8() : "absent");
                    auto connection = io_core.MakeConnection();
                    // The path has to be taken now, because the connection that knows it is
                    // destroyed before the file is read.
                    const std::string path = connection->GetConnectionLog()->GetLogFilePath();
                    OAuthKeys keys{{u"Host", u"ws1.svc.example.test"}, {u"Auth_Flow", u"2"}};
                    keys.insert(keys.end(), OAUTH_BASE.begin(), OAUTH_BASE.end());
                    if (nullptr != c.m_ports)
                    {
                        keys.emplace_back(u"OAuth2RedirectUrlPort", c.m_ports);
                    }
                    if (nullptr != c.m_tokenCache)
                    {
                        keys.emplace_back(u"EnableTokenCache", c.m_tokenCache);
                    }
                    ASSERT_EQ("", ConnectAsApplication(*connection, keys).m_key);
                    const TolvaSettings& s = connection->GetSettings();
                    EXPECT_EQ(c.m_port, s.m_oauth2RedirectUrlPort);
                    EXPECT_EQ(c.m_list, s.m_oauth2RedirectUrlPorts);
                    EXPECT_EQ(c.m_cache, OAuthValueOf(s, u"EnableTokenCache"));
                    // Destroying the connection first means that the file is read when nothing
                    // more will be written for it. The reference s points into the connection and
                    // must not be used from here on.
                    connection.reset();
                    const std::string log = ReadWholeFile(path);
                    for (const std::string& warning : c.m_warnings)
                    {
                        EXPECT_NE(std::string::npos, log.find(warning)) << warning;
                    }
                    if (c.m_warnings.empty())
                    {
                        // Both port warnings contain "valid port", so one search rules out either
                        // of them. The cache warning does not contain it and needs a search of its
                        // own.
                        EXPECT_EQ(std::string::npos, log.find("valid port"));
                        EXPECT_EQ(std::string::npos, log.find("EnableTokenCache yes"));
                    }
                }
            },
            false);
    }

    // The same keys are used in two runs that differ only in the driver-wide switch. With the
    // switch off the connect succeeds; with it on the connect ends in an error that carries the
    // resolved configuration. In both runs the secret must not reach the log.
    TEST(ConnectOAuthTest, ConfigurationValueTestShowsTheResolvedValuesButNeverTheSecret)
    {
        // The secret's key is written in lower case on purpose. It must be recognised all the
        // same, or a copy of the settings that masks by exact spelling would let the value
        // through.
        const OAuthKeys keys{{u"Host", u"ws1.svc.example.test"}, {u"Port", u"443"}, {u"AuthMech", u"11"},
                             {u"SSL", u"1"}, {u"Auth_Flow", u"1"}, {u"Auth_Client_ID", u"cid"},
                             {u"auth_client_secret", u"topsecret-77"}, {u"EnableOAuthConfigValueTest", u"1"}};
        // Without the driver-wide switch the hook does nothing: the connect goes on.
        RunUnderServiceProduct(
            [&](KelvoTest::DriverCoreFixture& io_core) {
                auto connection = io_core.MakeConnection();
                const std::string path = connection->GetConnectionLog()->GetLogFilePath();
                EXPECT_EQ("", ConnectAsApplication(*connection, keys).m_key);
                // Shows that the secret did arrive in the settings. Without this, its absence from
                // the log could also mean that the key had been ignored.
                EXPECT_EQ("topsecret-77", connection->GetSettings().m_oauthSettings.m_clientCredential.m_pwd);
                connection.reset();
                // The whole connect, settings dump included, at the most verbose level.
                const std::string log = ReadWholeFile(path);
                // Finding the host proves that the log was read and has the connect in it, which
                // gives the search for the secret below its meaning.
                EXPECT_NE(std::string::npos, log.find("ws1.svc.example.test"));
                EXPECT_EQ(std::string::npos, log.find("topsecret-77"));
            },
            false);
        RunUnderServiceProduct(
            [&](KelvoTest::DriverCoreFixture& io_core) {
                auto connection = io_core.MakeConnection();
                const std::string path = connection->GetConnectionLog()->GetLogFilePath();
                const OAuthOutcome outcome = ConnectAsApplication(*connection, keys);
                ASSERT_EQ("TolvaOAuthConfigValueTestWithSecret", outcome.m_key);
                const std::string svc = "https://ws1.svc.example.test/oidc/oauth2/v2.0/";
                // The parameters come in the order authorization endpoint, token endpoint, scope,
                // client id, secret. The mask is five asterisks while the secret has twelve
                // characters, so it does not give away the length.
                EXPECT_EQ((std::vector<std::string>{svc + "authorize", svc + "token", "sql", "cid", "*****"}),
                          outcome.m_parameters);
                connection.reset();
                EXPECT_EQ(std::string::npos, ReadWholeFile(path).find("topsecret-77"));

                auto browser = io_core.MakeConnection();
                OAuthKeys browserKeys{{u"Host", u"ws1.svc.example.test"}, {u"Auth_Flow", u"2"},
                                      {u"EnableOAuthConfigValueTest", u"1"}};
                browserKeys.insert(browserKeys.end(), OAUTH_BASE.begin(), OAUTH_BASE.end());
                const OAuthOutcome second = ConnectAsApplication(*browser, browserKeys);
                // The browser flow has no client secret, so it ends with the message without that
                // part and has four parameters where client credentials have five.
                EXPECT_EQ("TolvaOAuthConfigValueTest", second.m_key);
                EXPECT_EQ(4u, second.m_parameters.size());
            },
            true);
    }

    // One test hook: the keys that ask for it, a check whether the settings show it, and the text
    // it must log when it is honoured.
    struct HookCase
    {
        const char* m_name;
        OAuthKeys m_keys;
        // Must give false when the hook was ignored as well as true when it took effect, because
        // the result is compared directly with whether hooks are allowed.
        std::function<bool(const TolvaSettings&)> m_changed;
        const char* m_warning;
    };

    // The same table runs once without the driver-wide switch and once with it. A hook must leave
    // its mark in the settings and in the log in the second run, and in neither of them in the
    // first.
    TEST(ConnectTestHooksTest, NoHookChangesTheRecordOrLogsWithoutTheDriverWideSwitchAndEachWarnsWithIt)
    {
        using Test = Kelvo::Tolva::TolvaTCLIServiceTestClientSettings;
        const std::vector<HookCase> hooks{
            {"error emulation with a DELETE rewrite",
             {{u"EnableErrorEmulation", u"1"}, {u"ConvertDeleteStmtToSelect1", u"1"}},
             [](const TolvaSettings& s) {
                 return s.m_testClientSettings.m_isErrorEmulationEnabled && s.m_testClientSettings.m_isConvertDeleteStmtToSelect1;
             },
             "Error emulation feature has been enabled"},
            {"fetch errors", {{u"EnableErrorEmulation", u"1"}, {u"FetchErrEmulationInfo", u"5:1:7"}},
             [](const TolvaSettings& s) {
                 const auto& info = s.m_testClientSettings.m_fetchErrEmulationInfo;
                 // The count comes first because at() throws for a missing entry. In the run where
                 // hooks are off the map has no entry 5, and the check has to return false there.
                 // For "5:1:7" the entry is keyed by 5, its flag is true and its mode 1.
                 return (1u == info.count(5)) && info.at(5).first && (1 == info.at(5).second);
             },
             "Error emulation feature has been enabled"},
            {"primary-key switches", {{u"EnableErrorEmulation", u"1"}, {u"EnableTestSetAsyncPkFk", u"1"}},
             [](const TolvaSettings& s) { return s.m_testClientSettings.*(&Test::m_isEnableTestSetAsyncPkFk); },
             "TestSetAsyncPkFk emulation is enabled"},
            {"connection warning", {{u"EnableConnectionWarningTest", u"1"}},
             [](const TolvaSettings&) { return true; }, "EnableConnectionWarningTest is enabled"},
            {"transport idle emulation", {{u"EnableHttpApiIdleEmulationTest", u"1"}, {u"HttpEmulatedApiIdleTime", u"3"}},
             [](const TolvaSettings& s) { return s.m_httpSettings.m_enableHttpApiIdleEmulationTest; },
             "Idle emulation is enabled"},
        };
        // Shared by both runs; in_allowed is at once the state of the switch and the expected
        // answer to "did the hook take effect" and "was the warning logged".
        auto check = [&](KelvoTest::DriverCoreFixture& io_core, bool in_allowed) {
            for (const HookCase& hook : hooks)
            {
                SCOPED_TRACE(hook.m_name);
                auto connection = io_core.MakeConnection();
                const std::string path = connection->GetConnectionLog()->GetLogFilePath();
                OAuthKeys keys{{u"Host", u"db.example.test"}, {u"Port", u"10000"}};
                keys.insert(keys.end(), hook.m_keys.begin(), hook.m_keys.end());
                ASSERT_EQ("", ConnectAsApplication(*connection, keys).m_key);
                // This hook has no setting that the table looks at, and its check returns true in
                // either case, so comparing it would fail in the run without the switch. It is
                // judged by its log line alone. Wrapping one side in std::string makes this a
                // comparison of text and not of pointers.
                if (std::string("connection warning") != hook.m_name)
                {
                    EXPECT_EQ(in_allowed, hook.m_changed(connection->GetSettings()));
                }
                connection.reset();
                const std::string log = ReadWholeFile(path);
                EXPECT_EQ(in_allowed, std::string::npos != log.find(hook.m_warning));
                if (!in_allowed)
                {
                    // Stricter than the search above: with the switch off, an ignored hook must
                    // not cause a warning of any kind, not even one saying that it was ignored.
                    EXPECT_EQ(std::string::npos, log.find("WARNING")) << log;
                }
            }
        };
        RunUnderServiceProduct([&](KelvoTest::DriverCoreFixture& io_core) { check(io_core, false); }, false);
        RunUnderServiceProduct([&](KelvoTest::DriverCoreFixture& io_core) { check(io_core, true); }, true);
    }

    // Covers how the emulation lists are parsed, which settings depend on each other, and the two
    // checks on SQL state emulation that refuse the connect. The hooks are allowed throughout, so
    // a value that does not arrive was turned down by the parsing and not by the switch.
    TEST(ConnectTestHooksTest, EmulationListsAndSqlStateChecks)
    {
        RunUnderServiceProduct(
            [](KelvoTest::DriverCoreFixture& io_core) {
                const OAuthKeys base{{u"Host", u"db.example.test"}, {u"Port", u"10000"}, {u"EnableErrorEmulation", u"1"}};
                // Each call replaces the caller's connection and destroys the previous one.
                // References taken from the settings, such as http and fetch below, are therefore
                // valid only until the next call.
                auto connect = [&](const OAuthKeys& in_extra, std::unique_ptr<TolvaConnection>& out_connection) {
                    out_connection = io_core.MakeConnection();
                    OAuthKeys keys = base;
                    keys.insert(keys.end(), in_extra.begin(), in_extra.end());
                    return ConnectAsApplication(*out_connection, keys).m_key;
                };
                std::unique_ptr<TolvaConnection> connection;
                // Traced through: "3" has only a key and takes the defaults, status 429, one
                // repeat and a Retry-After; "1:503:2" gives status 503 twice for key 1; "2:x" is
                // malformed and stops the parsing, so "4" is not read although it is well formed.
                ASSERT_EQ("", connect({{u"HTTPRetryRespEmulationInfo", u"3,1:503:2,2:x,4"}}, connection));
                const auto& http = connection->GetSettings().m_testClientSettings.m_httpRetryRespEmulationInfo;
                ASSERT_EQ(2u, http.size()) << "the bad tuple ends the list";
                EXPECT_EQ(429, http.at(3).m_httpStatus);
                EXPECT_EQ(1, http.at(3).m_repeatCount);
                EXPECT_TRUE(http.at(3).m_isRetryAfterSent);
                EXPECT_FALSE(http.at(3).m_isEmulated);
                EXPECT_EQ(503, http.at(1).m_httpStatus);
                EXPECT_EQ(2, http.at(1).m_repeatCount);

                // This list treats a bad tuple differently from the HTTP list: "1:2:3:4:5:6" has
                // too many fields and is left out, but parsing goes on. "7:1" is stored with its
                // flag set, and "8:1:9" is stored with mode 1 because 9 is out of range. That
                // leaves two entries.
                ASSERT_EQ("", connect({{u"FetchErrEmulationInfo", u"1:2:3:4:5:6,7:1,8:1:9"}, {u"SuppressReconnect", u"1"}},
                                      connection));
                const auto& fetch = connection->GetSettings().m_testClientSettings.m_fetchErrEmulationInfo;
                EXPECT_EQ(2u, fetch.size()) << "a tuple of six is skipped, the next still read";
                EXPECT_TRUE(fetch.at(7).first);
                EXPECT_EQ(1, fetch.at(8).second) << "a mode above 3 becomes 1";
                EXPECT_TRUE(connection->GetSettings().m_testClientSettings.m_isSuppressReconnect);

                ASSERT_EQ("", connect({{u"SuppressReconnect", u"1"}}, connection));
                // The same key took effect above, next to a list of fetch errors. Without such a
                // list it is ignored, even though error emulation is on.
                EXPECT_FALSE(connection->GetSettings().m_testClientSettings.m_isSuppressReconnect);

                // The name is trimmed before it is checked, so three blanks count as empty and are
                // refused.
                EXPECT_EQ("TolvaInvalidApiCallForSqlStateEmulationError",
                          connect({{u"ApiCallForSqlStateEmulation", u"   "}}, connection));
                // The call name is a valid one here, so that the check on the name passes and the
                // one on the state is reached. "0800" has four characters, and an SQLSTATE has
                // five.
                EXPECT_EQ("TolvaInvalidEmulatedSqlStateError",
                          connect({{u"ApiCallForSqlStateEmulation", u" ExecuteStatement "},
                                   {u"EmulatedSqlState", u"0800"}},
                                  connection));
                // Blanks around either value are no error. They are removed before the check and
                // before storing: " 08S01 " is seven characters long as given and passes as the
                // five of "08S01".
                ASSERT_EQ("", connect({{u"ApiCallForSqlStateEmulation", u" ExecuteStatement "},
                                       {u"EmulatedSqlState", u" 08S01 "}},
                                      connection));
                EXPECT_EQ("ExecuteStatement", connection->GetSettings().m_testClientSettings.m_apiCallForSqlStateEmulation);
                EXPECT_EQ("08S01", connection->GetSettings().m_testClientSettings.m_emulatedSqlState);
            },
            true);
    }

    /// Credentials of the signed-in user; the connect flow only needs them to exist.
    class ConnectUserCredentials : public Kelvo::Support::ICredentials
    {
    public:
        // The base class is built from two null pointers, and the overrides below hand out null
        // contexts and empty handles, so an object of this class has a name and nothing to
        // authenticate with.
        ConnectUserCredentials() : ICredentials(nullptr, nullptr)
        {
        }

        std::unique_ptr<Kelvo::Support::ISecurityContext> GetSecurityContext(const kelvo_wstring&,
                                                                             const kelvo_wstring&) override
        {
            return nullptr;
        }

        std::unique_ptr<Kelvo::Support::ISecurityContext> GetSecurityContext(const kelvo_wstring&) override
        {
            return nullptr;
        }

        kelvo_wstring GetName() override
        {
            return kelvo_wstring(u"user@R.TEST");
        }

        // Returns 0 without running the task.
        std::int32_t ExecuteAs(Kelvo::Support::IExecuteAsTask&) override
        {
            return 0;
        }

        Kelvo::Support::SecurityCredentialHandle GetCredentialHandle(const kelvo_wstring&) override
        {
            return {};
        }

        Kelvo::Support::SecurityCredentialHandle GetCredentialHandle() override
        {
            return {};
        }
    };

    // One connect and the transport plan expected from it. With an error key the remaining fields
    // are not compared. The mechanisms and transports are the plain numbers that the settings
    // hold.
    struct PlanCase
    {
        const char* m_name;
        OAuthKeys m_keys;
        std::string m_errorKey;
        std::int32_t m_transport;
        std::int32_t m_httpAuthType;
        std::int32_t m_saslAuthMech;
        bool m_ssl;
        // Expected with a leading slash for HTTP, whether or not the key had one: "cli" becomes
        // "/cli", and "/" is the value when no path is given. It stays empty for binary and SASL.
        std::string m_httpPath;
        // Whether there are any authentication cookie names at all; the names are not compared. In
        // this table that is so exactly for the rows with transport 2.
        bool m_cookies;
    };

    // Runs combinations of server type, discovery mode, mechanism, transport and TLS through the
    // connect and compares the plan in the settings that reached the client. A combination that
    // cannot work must be refused before a client is asked.
    TEST(ConnectPlanTest, ServerTypeDiscoveryAuthMechTransportAndTlsGiveTheTransportPlan)
    {
        // Several rows show values that follow from other keys. AuthMech 8 turns TLS on without an
        // SSL key, and server type 4 brings HTTPS and the path "/cliservice" with it. Server type
        // 1 stays on transport 0 even with a password mechanism, and asking it for SSL is an
        // error, not a silent fall back to clear text. The SASL mechanism is 3 wherever SASL is
        // not the transport, and 0 or 1 where it is.
        const std::vector<PlanCase> cases{
            {"binary, no authentication", {{u"AuthMech", u"0"}, {u"ThriftTransport", u"0"}}, "", 0, 0, 3, false, "", false},
            {"SASL, user name", {{u"AuthMech", u"2"}}, "", 1, 0, 1, false, "", false},
            {"SASL, password with TLS", {{u"AuthMech", u"3"}, {u"UID", u"u"}, {u"PWD", u"p"}, {u"SSL", u"1"}}, "", 1, 0,
             1, true, "", false},
            {"SASL, Kerberos", {{u"AuthMech", u"1"}, {u"ThriftTransport", u"1"}}, "", 1, 0, 0, false, "", false},
            {"HTTP, Kerberos with the user's credentials",
             {{u"AuthMech", u"1"}, {u"ThriftTransport", u"2"}, {u"SSL", u"1"}, {u"HTTPPath", u"cli"}}, "", 2, 2, 3,
             true, "/cli", true},
            {"HTTP, token password",
             {{u"AuthMech", u"3"}, {u"ThriftTransport", u"2"}, {u"UID", u"token"}, {u"PWD", u"p"}}, "", 2, 1, 3, false,
             "/", true},
            {"HTTP, SAML needs TLS", {{u"AuthMech", u"12"}, {u"SSL", u"0"}}, "TolvaSAMLWithoutSSL", 0, 0, 0, false, "",
             false},
            {"HTTP, OAuth pass-through", {{u"AuthMech", u"11"}, {u"SSL", u"1"}}, "", 2, 3, 3, true, "/", true},
            {"legacy HTTPS mechanism", {{u"AuthMech", u"8"}, {u"UID", u"token"}, {u"PWD", u"p"}}, "", 2, 1, 3, true,
             "/", true},
            {"AOSS discovery with Kerberos", {{u"ServiceDiscoveryMode", u"AOSS"}, {u"AOSS_AuthMech", u"1"}},
             "InvalidAuthMechForAOSS", 0, 0, 0, false, "", false},
            {"server 1 keeps to binary", {{u"SparkServerType", u"1"}, {u"AuthMech", u"3"}, {u"SSL", u"0"}}, "", 0, 0,
             3, false, "", false},
            {"server 1 refuses SSL rather than clear text", {{u"SparkServerType", u"1"}, {u"SSL", u"1"}},
             "TolvaHS1SSLNotSupported", 0, 0, 0, false, "", false},
            {"no rows per block", {{u"RowsFetchedPerBlock", u"0"}}, "TolvaInvalidRowsFetchedPerBlock", 0, 0, 0, false,
             "", false},
            {"negative rows per block", {{u"RowsFetchedPerBlock", u"-5"}}, "TolvaInvalidRowsFetchedPerBlock", 0, 0, 0,
             false, "", false},
            {"service type is HTTPS with its path", {{u"SparkServerType", u"4"}, {u"OCIRegion", u"r-1"}}, "", 2, 4, 3,
             true, "/cliservice", true},
        };
        // Declared before the fixture and the connections, so that it is destroyed after them and
        // the recording clients stay installed for as long as any connection exists.
        KelvoTest::ScopedRecordingClients clients;
        KelvoTest::DriverCoreFixture core{KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}}};
        // The connections get a pointer to this object, so it has to outlive each connection made
        // in the loop.
        ConnectUserCredentials credentials;
        for (const PlanCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Built directly and not through MakeConnection, because the constructor is where the
            // user's credentials are handed over.
            TolvaConnection connection(&core.m_environment, &credentials);
            OAuthKeys keys{{u"Host", u"db.example.test"}, {u"Port", u"10000"}};
            keys.insert(keys.end(), c.m_keys.begin(), c.m_keys.end());
            // The record outlives a single connect. Without this reset a refused connect would
            // find the settings of the case before it, and the check that no client was asked
            // would fail for the wrong reason.
            KelvoTest::RecordingHiveClient::TestedSettings().reset();
            ASSERT_EQ(c.m_errorKey, ConnectAsApplication(connection, keys).m_key);
            if (!c.m_errorKey.empty())
            {
                EXPECT_FALSE(KelvoTest::RecordingHiveClient::TestedSettings()) << "no client was asked";
                continue;
            }
            ASSERT_TRUE(KelvoTest::RecordingHiveClient::TestedSettings());
            const TolvaSettings& s = *KelvoTest::RecordingHiveClient::TestedSettings();
            EXPECT_EQ(c.m_transport, s.m_transportMode);
            EXPECT_EQ(c.m_httpAuthType, s.m_httpAuthType);
            EXPECT_EQ(c.m_saslAuthMech, s.m_saslAuthMech);
            EXPECT_EQ(c.m_ssl, s.m_sslSettings.m_enableSSL);
            EXPECT_EQ(c.m_httpPath, s.m_httpPath);
            EXPECT_EQ(c.m_cookies, !s.m_httpAuthCookies.empty());
            EXPECT_EQ("db.example.test", s.m_host);
        }
    }

    // In the expiry list "+" separates items and "-" spans a range with both ends included, so
    // "400+403-404" gives 400, 403 and 404. Asking for telemetry by key is not enough to switch it
    // on: this fixture names no product that has the feature, and the connect still succeeds.
    TEST(ConnectPlanTest, ResultFileExpiryCodesAndTelemetryStayOffWithoutTheProduct)
    {
        KelvoTest::ScopedRecordingClients clients;
        KelvoTest::DriverCoreFixture core{KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}}};
        auto connection = core.MakeConnection();
        ASSERT_EQ("", ConnectAsApplication(*connection, {{u"Host", u"db.example.test"},
                                                         {u"Port", u"10000"},
                                                         {u"ResultFileUrlExpiryHttpCodeRanges", u"400+403-404"},
                                                         {u"EnableTelemetry", u"1"},
                                                         {u"ActivityId", u"act-42"}})
                          .m_key);
        EXPECT_EQ((std::set<std::int64_t>{400, 403, 404}), connection->GetSettings().m_resultFileUrlExpiryHttpCodes);
        EXPECT_FALSE(connection->GetSettings().m_isEnableTelemetry);
        // One connect makes exactly one connection test.
        EXPECT_EQ(1, KelvoTest::RecordingHiveClient::ConnectionTests());
    }
}

namespace
{
    // Connects twice with temporary tables switched on and checks the drawn name part, the encoded
    // directory and the separators. The second round differs only in the field delimiter, which is
    // then one that has to be refused.
    TEST(ConnectPlanTest, TemporaryTableSettingsDrawARandomVersion4NameAndEncodeTheDirectory)
    {
        KelvoTest::ScopedRecordingClients clients;
        KelvoTest::DriverCoreFixture core{KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}}};
        std::set<std::string> names;
        for (int i = 0; i < 2; ++i)
        {
            auto connection = core.MakeConnection();
            // Only a server that supports them switches temporary tables on; no key does.
            connection->GetSettings().m_isEnableTempTable = true;
            ASSERT_EQ("", ConnectAsApplication(*connection, {{u"Host", u"db.example.test"},
                                                             {u"Port", u"10000"},
                                                             {u"WebHDFSPort", u"9870"},
                                                             {u"HDFSTempTableDir", u"/tmp/my dir/"},
                                                             {u"TempTableTTL", u"30"},
                                                             {u"TableFieldDelimiter", (0 == i) ? u"|" : u"\\"},
                                                             {u"TableRowTerminator", u";"},
                                                             {u"HDFSUser", u"etl"}})
                              .m_key);
            const TolvaSettings& s = connection->GetSettings();
            ASSERT_EQ(32u, s.m_tempTableNameSuffix.size());
            EXPECT_EQ(32u, s.m_tempTableNameSuffixLength);
            EXPECT_EQ(std::string::npos, s.m_tempTableNameSuffix.find_first_not_of("0123456789abcdef"));
            // The 32 digits are a UUID without its dashes. The first two groups have 8 and 4
            // digits, so index 12 is the first digit of the third group, which holds the version.
            EXPECT_EQ('4', s.m_tempTableNameSuffix[12]) << "version nibble";
            // Index 16 is the first digit of the fourth group. Its two top bits are fixed to 10,
            // which leaves 8, 9, a and b as possible digits.
            EXPECT_NE(std::string::npos, std::string("89ab").find(s.m_tempTableNameSuffix[16])) << "variant bits";
            // The blank in the directory becomes %20, and the slash at the end of the given
            // directory is not doubled: "/tmp/my dir/" leads to "/tmp/my%20dir/" followed by the
            // name.
            EXPECT_EQ("/tmp/my%20dir/kelvotemp_" + s.m_tempTableNameSuffix + "_timestamp", s.m_tempTablePath);
            // No host was given for WebHDFS, so it takes the connection's Host, while its port
            // comes from its own key.
            EXPECT_EQ("db.example.test", s.m_webHDFSHost);
            EXPECT_EQ(9870, s.m_webHDFSPort);
            EXPECT_EQ(30u, s.m_tempTableTTL);
            EXPECT_EQ("etl", s.m_hdfsUser);
            // The escape character cannot be a separator: the defaults stay.
            EXPECT_EQ((0 == i) ? "|" : "\t", s.m_tableFieldDelimiter);
            // The two separators stand or fall together. In the second round only the delimiter is
            // the escape character and ";" would be acceptable by itself, yet the terminator goes
            // back to its default as well.
            EXPECT_EQ((0 == i) ? ";" : "\n", s.m_tableRowTerminator);
            // The set drops duplicates, so after the loop its size shows whether the two drawn
            // names differed.
            names.insert(s.m_tempTableNameSuffix);
        }
        EXPECT_EQ(2u, names.size()) << "two connections drew the same name part";
    }
}

namespace
{
    /// Discovery that finds one server.
    class OneServerDiscovery : public Kelvo::Tolva::ITolvaServiceDiscoveryClient
    {
    public:
        // Gives out the server once and null from then on, which is how the caller learns that
        // there is nothing left to try. The text is appended to io_errorText, so what earlier
        // attempts left there is kept.
        std::unique_ptr<Kelvo::Tolva::TolvaServerCxnInfo> GetNextServer(std::string& io_errorText) override
        {
            if (m_given)
            {
                io_errorText += "\t\nno more servers";
                return nullptr;
            }
            // Set before the server is returned, so a failed attempt leads to the end of the list
            // and not to the same server again.
            m_given = true;
            // A loopback port nobody listens on: the attempt fails at once.
            return std::make_unique<Kelvo::Tolva::TolvaServerCxnInfo>("127.0.0.1", 1);
        }

    private:
        bool m_given = false;
    };

    // With discovery the final host is known only after the connect, when the connection factory
    // picks a server. The Kerberos principal contains the host, so the token factory in the
    // settings has to follow that choice. The second round on the same connection shows that the
    // chosen host does not survive into the next connect.
    TEST(ConnectPlanTest, TheServerTokenFactoryFollowsTheHostDiscoveryChooses)
    {
        KelvoTest::ScopedRecordingClients clients;
        KelvoTest::DriverCoreFixture core{KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}}};
        auto connection = core.MakeConnection();
        // Host is the address that discovery asks, with its port included. It must not end up in
        // the principal, which is built from the server that was found.
        const OAuthKeys keys{{u"Host", u"status.example.test:8443"}, {u"ServiceDiscoveryMode", u"AOSS"},
                             {u"AuthMech", u"1"},  {u"KrbServiceName", u"hive"},
                             {u"KrbRealm", u"R.TEST"}};
        for (int connect = 0; connect < 2; ++connect)
        {
            SCOPED_TRACE(connect);
            ASSERT_EQ("", ConnectAsApplication(*connection, keys).m_key);
            TolvaSettings& s = connection->GetSettings();
            EXPECT_EQ("", s.m_host) << "discovery starts afresh at every connect";
            Kelvo::DriverSupport::IDSKerberosTokenFactory* const before = s.m_kerberosTokenFactory;
            ASSERT_NE(nullptr, before);

            // The factory works on the connection's own settings and writes the chosen host into
            // them, which is why s is examined again after the attempt.
            Kelvo::Tolva::TolvaHiveCxnFactory factory(s, nullptr, connection->GetCurrentDatabaseManager());
            // A new discovery object is made on each call, so each round starts with its one
            // server still to be given out.
            factory.SetDiscoveryClientCreator(
                [](TolvaSettings&, Kelvo::Support::ILogger*) { return std::make_unique<OneServerDiscovery>(); });
            try
            {
                factory.CreateHS2Cxn(false);
            }
            catch (const std::exception&)
            {
                // Nobody listens: only the factory's principal matters here.
            }
            EXPECT_EQ("127.0.0.1", s.m_host);
            // The pointer is read from the settings again because the attempt may have replaced
            // the token factory. The cast does no check at run time and is right only while the
            // settings hold a factory of this class.
            auto* const after = static_cast<Kelvo::ThriftExtension::TEKerberosTokenFactory*>(s.m_kerberosTokenFactory);
            ASSERT_NE(nullptr, after);
            EXPECT_THROW(after->GetToken(), ErrorException) << "the fixture has no credentials";
            EXPECT_EQ("hive/127.0.0.1@R.TEST", after->GetPrincipal());
        }
    }
}

namespace
{
    // The length is taken from the body, so an empty body still makes a complete response with
    // Content-Length 0. The Connection header matches what the provider does after replying.
    std::string DiscoveryReply(const std::string& in_body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(in_body.size()) +
               "\r\nConnection: close\r\n\r\n" + in_body;
    }

    // Works on its own copy and replaces each marker in it; a body without the marker comes back
    // unchanged. The search starts at the beginning again after a replacement, so the issuer must
    // not contain the marker itself, or the loop would not end.
    std::string WithIssuer(std::string in_body, const std::string& in_issuer)
    {
        const std::string marker = "$ISSUER";
        for (std::size_t at = in_body.find(marker); std::string::npos != at; at = in_body.find(marker))
        {
            in_body.replace(at, marker.size(), in_issuer);
        }
        return in_body;
    }

    /// An identity provider over TLS on loopback whose certificate (for 127.0.0.1) the
    /// authority issued; it answers every request with the body, "$ISSUER" in it standing
    /// for the provider's own URL.
    class DiscoveryProvider
    {
    public:
        // The body may contain the provider's URL, and the URL contains a port that is known only
        // once the server runs. So the server starts first with a handler that reads a shared
        // reply, and the reply is filled in afterwards. No client can ask too early, because the
        // URL is not available outside until the constructor has returned.
        DiscoveryProvider(KelvoTest::TestCertificateAuthority& io_authority, const std::string& in_body)
            : m_reply(std::make_shared<Reply>())
        {
            KelvoTest::TestCertificateOptions options;
            options.m_commonName = "127.0.0.1";
            options.m_ipAddresses = {"127.0.0.1"};
            m_certificate = io_authority.IssueServer("idp", options);
            KelvoTest::LoopbackTlsServer::Options server;
            server.m_chainFile = m_certificate.m_chainFile;
            server.m_keyFile = m_certificate.m_keyFile;
            m_server = std::make_unique<KelvoTest::LoopbackTlsServer>(
                server, [reply = m_reply](const std::string& in_received, bool& out_close) {
                    // The request may arrive in several pieces. Until the blank line that ends its
                    // headers is there, the handler answers with nothing and leaves the connection
                    // open.
                    if (std::string::npos == in_received.find("\r\n\r\n"))
                    {
                        return std::string();
                    }
                    out_close = true;
                    std::lock_guard<std::mutex> lock(reply->m_mutex);
                    return reply->m_bytes;
                });
            // The server is already running, so the reply is written under the same lock that the
            // handler takes to read it.
            std::lock_guard<std::mutex> lock(m_reply->m_mutex);
            m_reply->m_bytes = DiscoveryReply(WithIssuer(in_body, Url()));
        }

        std::string Url() const
        {
            return "https://127.0.0.1:" + std::to_string(m_server->Port());
        }

        // Counts the connections on which a GET arrived, not the connections as such. A client
        // that rejects the certificate does connect but sends no request, and so counts as 0. Each
        // connection is closed after its reply, so one connection stands for one answered request.
        std::size_t Requests() const
        {
            std::size_t count = 0;
            for (const KelvoTest::TlsRecordedConnection& connection : m_server->Connections())
            {
                count += (std::string::npos != connection.m_received.find("GET ")) ? 1 : 0;
            }
            return count;
        }

    private:
        // The reply text and the lock that guards it, kept together so that the provider and the
        // server's handler share them as one object.
        struct Reply
        {
            std::mutex m_mutex;
            std::string m_bytes;
        };
        std::shared_ptr<Reply> m_reply;
        KelvoTest::TestCertificate m_certificate;
        // Declared last so that it is destroyed first, while the reply and the certificate are
        // still there.
        std::unique_ptr<KelvoTest::LoopbackTlsServer> m_server;
    };

    // One discovery document and the endpoints that the settings must hold afterwards. Empty
    // endpoints mean that the document was refused or could not be used.
    struct DiscoveryCase
    {
        const char* m_name;
        /// The document; "$ISSUER" stands for the provider's own URL.
        std::string m_body;
        std::string m_authorization;
        std::string m_token;
        // A part of the log text that names the reason. Many rows end with the same empty
        // endpoints, and only this text shows that each was turned down for the cause it is meant
        // to test.
        const char* m_logged;
        /// The provider's certificate comes from an authority the connection does not trust.
        bool m_isUntrusted = false;
        /// The discovery URL is asked over plain http.
        bool m_isPlainHttp = false;
    };

    // Each case starts its own provider, points the discovery key at it and connects. The connect
    // has to succeed every time; what differs is whether the endpoints were taken over, whether
    // the provider was asked, and what the log says.
    TEST(ConnectOAuthTest, OidcDiscoveryReplacesTheEndpointsOnlyFromAVerifiedProviderAndWhenBothAreFound)
    {
        const std::string a = "https://idp.test/authorize";
        const std::string t = "https://idp.test/token";
        const std::string both = R"("authorization_endpoint":"https://idp.test/authorize","token_endpoint":"https://idp.test/token")";
        // Missing or unsuitable response types are only logged, and the endpoints are still used.
        // A slash at the end of the issuer is accepted. In the other rows both endpoints stay
        // empty, even where the authorization endpoint was usable, so a pair is never taken over
        // by half. The log fragments are searched for as they are and have to match the logged
        // wording letter for letter.
        const std::vector<DiscoveryCase> cases{
            {"both endpoints and code", R"({"issuer":"$ISSUER",)" + both + R"(,"response_types_supported":["code","token"]})",
             a, t, "OIDC discovery endpoint response"},
            {"issuer with a trailing slash", R"({"issuer":"$ISSUER/",)" + both + "}", a, t,
             "response_types_supported does in included in the response"},
            {"no code response type", R"({"issuer":"$ISSUER",)" + both + R"(,"response_types_supported":["id_token"]})",
             a, t, "code is not a supported response type"},
            {"token endpoint missing", R"({"issuer":"$ISSUER","authorization_endpoint":"https://idp.test/authorize"})", "",
             "", "token_endpoint does in included in the response"},
            {"token endpoint not text",
             R"({"issuer":"$ISSUER","authorization_endpoint":"https://idp.test/authorize","token_endpoint":7})", "", "",
             "token_endpoint does in included in the response"},
            {"empty body", "", "", "", "DSkParseErrorDocumentEmpty"},
            {"two documents", "{} {}", "", "", "DSkParseErrorDocumentRootNotSingular"},
            // Refusals: the document would send the user's credentials elsewhere.
            {"another issuer", R"({"issuer":"https://evil.test",)" + both + "}", "", "",
             "does not match the endpoint"},
            {"no issuer", "{" + both + "}", "", "", "does not match the endpoint"},
            {"plain http token endpoint",
             R"({"issuer":"$ISSUER","authorization_endpoint":"https://idp.test/authorize","token_endpoint":"http://idp.test/token"})",
             "", "", "is not an https URL"},
            {"untrusted certificate", R"({"issuer":"$ISSUER",)" + both + "}", "", "",
             "Failed to get response from OIDC discovery endpoint", true},
            {"plain http discovery", R"({"issuer":"$ISSUER",)" + both + "}", "", "",
             "The OIDC discovery endpoint must be an https URL", false, true},
        };
        KelvoTest::ScopedRecordingClients clients;
        KelvoTest::DriverCoreFixture core{
            KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}, {"LogLevel", "TRACE"}}};
        KelvoTest::TestCertificateAuthority trusted("Kelvo Discovery Root");
        // Issues certificates with the same name and address as the trusted authority does, so the
        // untrusted case differs only in the root behind the certificate.
        KelvoTest::TestCertificateAuthority untrusted("Kelvo Other Root");
        const std::string trustedFile = trusted.Root().m_certFile;
        for (const DiscoveryCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            DiscoveryProvider provider(c.m_isUntrusted ? untrusted : trusted, c.m_body);
            std::string url = provider.Url() + "/.well-known/openid-configuration";
            if (c.m_isPlainHttp)
            {
                url.replace(0, 5, "http");
            }
            auto connection = core.MakeConnection();
            const std::string path = connection->GetConnectionLog()->GetLogFilePath();
            // The connection itself allows a self-signed server: discovery verifies anyway.
            ASSERT_EQ("", ConnectAsApplication(*connection, {{u"Host", u"db.example.test"},
                                                             {u"Port", u"443"},
                                                             {u"AuthMech", u"11"},
                                                             {u"Auth_Flow", u"0"},
                                                             {u"SSL", u"1"},
                                                             {u"AllowSelfSignedServerCert", u"1"},
                                                             {u"TrustedCerts", std::u16string(trustedFile.begin(), trustedFile.end())},
                                                             {u"EnableOIDCDiscovery", u"1"},
                                                             {u"OIDCDiscoveryEndpoint",
                                                              std::u16string(url.begin(), url.end())}})
                              .m_key);
            // Neither a plain-http URL nor an unverified provider is asked anything.
            EXPECT_EQ((c.m_isPlainHttp || c.m_isUntrusted) ? 0u : 1u, provider.Requests());
            const TolvaSettings& s = connection->GetSettings();
            // The host matches no service suffix, as this fixture configures none, and no endpoint
            // key is given. Whatever is found here can only come from discovery. Pass-through
            // needs no endpoint, which lets the connect succeed when discovery yields nothing.
            EXPECT_EQ(c.m_authorization, OAuthValueOf(s, u"OAuth2AuthorizationEndPoint"));
            EXPECT_EQ(c.m_token, OAuthValueOf(s, u"OAuth2TokenEndPoint"));
            // Ends the use of s, which points into the connection, and completes the log before it
            // is read.
            connection.reset();
            EXPECT_NE(std::string::npos, ReadWholeFile(path).find(c.m_logged));
        }

        // Nobody listening: the failed request is logged and the connect goes on.
        const KelvoTest::ClosedLoopbackPort closed;
        const std::uint16_t closedPort = closed.Port();
        auto connection = core.MakeConnection();
        const std::string path = connection->GetConnectionLog()->GetLogFilePath();
        // The port is held closed by an object that lives to the end of the test. The scheme is
        // https, so the URL itself is accepted and the failure comes from the request.
        const std::string url = "https://127.0.0.1:" + std::to_string(closedPort) + "/x";
        ASSERT_EQ("", ConnectAsApplication(*connection, {{u"Host", u"db.example.test"},
                                                         {u"Port", u"443"},
                                                         {u"AuthMech", u"11"},
                                                         {u"Auth_Flow", u"0"},
                                                         {u"EnableOIDCDiscovery", u"1"},
                                                         {u"OIDCDiscoveryEndpoint", std::u16string(url.begin(), url.end())}})
                          .m_key);
        connection.reset();
        EXPECT_NE(std::string::npos, ReadWholeFile(path).find("Failed to get response from OIDC discovery endpoint"));
    }
}

namespace
{
    // The endpoint given by key is used only if it is https and on the connection's own host;
    // otherwise the default on that host takes its place. The product switches the telemetry
    // feature on, which the other plan tests do not do.
    TEST(ConnectPlanTest, TheFeatureFlagEndpointStaysOnTheConnectionsHostOverHttps)
    {
        KelvoTest::RunConnectsUnderProduct(
            "<EnableTelemetryFeature>1</EnableTelemetryFeature>", false, [](KelvoTest::DriverCoreFixture& io_core) {
                // The default is on the connection's host and port.
                const std::string fallback =
                    "https://db.example.test:10000/api/2.0/connector-service/feature-flags/ODBC/10.0.10011.16384";
                // The host is compared without regard to case, but the accepted URL keeps its
                // spelling. It may name no port, 443 or the connection's port 10000. 8443 is
                // refused, and so is 100000, which merely begins like 10000, and a colon with no
                // port behind it. A host that only starts with the right name does not count, and
                // in a URL with "@" the text before it is user information, so the host there is
                // evil.test.
                const std::pair<std::u16string, std::string> cases[] = {
                    {u"https://db.example.test/flags", "https://db.example.test/flags"},
                    {u"https://DB.example.test:10000/flags", "https://DB.example.test:10000/flags"},
                    {u"https://db.example.test:443/flags", "https://db.example.test:443/flags"},
                    {u"https://db.example.test", "https://db.example.test"},
                    // Elsewhere, on another port of the host, or in the clear: the default on
                    // the host instead.
                    {u"https://DB.example.test:8443/flags", fallback},
                    {u"https://db.example.test:100000/flags", fallback},
                    {u"https://db.example.test:/flags", fallback},
                    {u"https://flags.example.test/flags", fallback},
                    {u"http://db.example.test/flags", fallback},
                    {u"https://db.example.test.evil.test/flags", fallback},
                    {u"https://db.example.test@evil.test/flags", fallback},
                    {u"https://db.example.test:x@evil.test/flags", fallback},
                };
                for (const auto& [given, expected] : cases)
                {
                    SCOPED_TRACE(expected);
                    auto connection = io_core.MakeConnection();
                    // A refused endpoint does not fail the connect; it is replaced, and only the
                    // settings show which of the two was chosen.
                    ASSERT_EQ("", ConnectAsApplication(*connection, {{u"Host", u"db.example.test"},
                                                                     {u"Port", u"10000"},
                                                                     {u"FeatureFlagsEndpoint", given}})
                                      .m_key);
                    EXPECT_EQ(expected, connection->GetSettings().m_featureFlagsEndpoint);
                }
            });
    }
}

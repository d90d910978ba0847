// REST requests against the loopback HTTP server: redirects answered, or followed on web schemes only,
// statuses to errors, retries with injected sleeps, PUT bodies resent whole, header checks.
#include "HiveClient/RESTAction.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/ErrorException.h"
#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-thriftextension/TlsTestSupport.h"
#include "shared-thriftextension/HttpTestSupport.h"

namespace
{
    using Kelvo::Tolva::RESTAction;
    using Kelvo::Tolva::RESTRetryPolicy;
    using KelvoTest::LoopbackHttpServer;

    // Builds a raw reply whose Content-Length is taken from the body, so it can't disagree with
    // it. Extra headers are pasted in as they are: each line passed must end with its own CRLF, or
    // it would run into Content-Length.
    std::string RESTActionTestReply(int in_status, const std::string& in_extraHeaders = "",
                                    const std::string& in_body = "")
    {
        return "HTTP/1.1 " + std::to_string(in_status) + " X\r\n" + in_extraHeaders +
               "Content-Length: " + std::to_string(in_body.size()) + "\r\n\r\n" + in_body;
    }

    /// Runs the call and returns the message key it failed with, empty on success.
    template <typename TCall>
    std::string RESTActionTestErrorKey(TCall in_call)
    {
        // Other exception types are not caught here and reach the test framework, so an unexpected
        // kind of failure is not mistaken for a message key.
        try
        {
            in_call();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            return e.GetMessageKeyOrText().GetAsUTF8();
        }
        return std::string();
    }

    // Gives each test its own loopback server and its own list of waits. Replies are queued first,
    // then an action is run, then the recorded requests and waits are compared.
    class RESTActionTest : public ::testing::Test
    {
    protected:
        std::string BaseUrl() const
        {
            return "http://127.0.0.1:" + std::to_string(m_server.Port());
        }

        // The policy and header list are handed on as pointers, so callers keep them alive as long
        // as the action. A policy changed after this call still takes effect, which the test of
        // the spent budget uses.
        std::unique_ptr<RESTAction> MakeAction(const RESTRetryPolicy* in_policy = nullptr,
                                               const std::vector<std::string>* in_headers = nullptr,
                                               bool in_followLocation = false)
        {
            auto action = std::make_unique<RESTAction>(BaseUrl(), "AOSS", nullptr, 10000, in_followLocation, false, in_policy,
                                                       in_headers);
            // Replaces the real wait by a note of its length, so retry tests run at once and can
            // compare the exact seconds.
            action->SetSleeper([this](std::int64_t in_seconds) { m_sleeps.push_back(in_seconds); });
            return action;
        }

        LoopbackHttpServer m_server;
        std::vector<std::int64_t> m_sleeps;
    };

    TEST_F(RESTActionTest, GetReturnsBodyAndSendsFixedHeadersAndQuery)
    {
        m_server.AddReply(RESTActionTestReply(200, "", "hello"));
        m_server.AddReply(RESTActionTestReply(200, "", "again"));
        const std::vector<std::string> extra{"X-Caller: test"};
        auto action = MakeAction(nullptr, &extra);
        action->Reset("/status/json/");
        std::string body;
        action->Get(body);
        EXPECT_EQ("hello", body);
        // A GET has no body to send, so the text goes into the query: the path set by Reset stays,
        // and "?a=1" is added to it.
        action->SetRequestBody("a=1");
        action->Get(body);
        EXPECT_EQ("again", body);

        const auto requests = m_server.Requests();
        ASSERT_EQ(2u, requests.size());
        EXPECT_EQ("GET /status/json/ HTTP/1.1", requests[0].m_requestLine);
        EXPECT_EQ("*/*", requests[0].Header("Content-Type"));
        // An empty value makes libcurl drop its own default Accept line.
        EXPECT_EQ("", requests[0].Header("Accept"));
        EXPECT_EQ("test", requests[0].Header("X-Caller"));
        EXPECT_EQ("GET /status/json/?a=1 HTTP/1.1", requests[1].m_requestLine);
    }

    TEST_F(RESTActionTest, StatusesDecideSuccess)
    {
        struct Case
        {
            int m_status;
            bool m_notFoundIsError;
            bool m_fails;
        };
        // With redirects not followed, 307 counts as success and 302 as an error. 404 depends on
        // the flag: with false it passes like a 2xx status, with true it fails.
        const std::vector<Case> cases{{200, true, false}, {204, true, false}, {299, true, false},
                                      {307, true, false}, {404, false, false}, {404, true, true},
                                      {400, true, true},  {500, true, true},   {302, true, true}};
        // One action serves all rows, so a status or an error left over from the row before would
        // show up.
        auto action = MakeAction();
        for (const Case& c : cases)
        {
            m_server.AddReply(RESTActionTestReply(c.m_status));
            const std::string key = RESTActionTestErrorKey(
                [&] { action->DoAction(Kelvo::Tolva::REST_GET, "*/*", "", c.m_notFoundIsError); });
            EXPECT_EQ(c.m_fails ? "TolvaRESTErr" : "", key) << c.m_status;
            // The status stays readable after a failed call too, so callers can tell a 404 from a
            // 500.
            EXPECT_EQ(c.m_status, action->GetResponseCode());
        }
    }

    TEST_F(RESTActionTest, RedirectIsAnsweredNotFollowedEvenToAFileUrl)
    {
        for (const std::string target : {"file:///tmp/rest-action-redirect", "http://127.0.0.1:1/elsewhere"})
        {
            m_server.AddReply(RESTActionTestReply(307, "Location: " + target + "\r\n"));
            auto action = MakeAction();
            std::string body;
            action->Get(body);
            EXPECT_EQ(307, action->GetResponseCode());
            // The target is kept exactly as the server wrote it, whatever its scheme; acting on it
            // is left to the caller.
            EXPECT_EQ(target, action->GetLocation());
        }
        m_server.AddReply(RESTActionTestReply(302, "Location: file:///tmp/rest-action-redirect\r\n"));
        auto action = MakeAction();
        std::string body;
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action->Get(body); }));
        // Two requests from the loop and one for the 302: nothing was followed or repeated.
        EXPECT_EQ(1u + 2u, m_server.Requests().size());
    }

    TEST_F(RESTActionTest, FileUrlRefusedAlsoAfterReset)
    {
        // Following redirects is switched on here, to show that it does not open the way to file
        // URLs. The second attempt, after Reset, checks that the limit on schemes does not get
        // lost with the other state.
        RESTAction action("file:///etc/hostname", "", nullptr, 10000, true, false, nullptr, nullptr);
        std::string body;
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action.Get(body); }));
        action.Reset("");
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action.Get(body); }));
        EXPECT_TRUE(body.empty());
    }

    TEST_F(RESTActionTest, RetriesListedStatusesWithDoublingOrServerWait)
    {
        RESTRetryPolicy policy;
        policy.m_retriableCodes = {"429", "503"};
        policy.m_retryInterval = 30;
        // Zero means no time budget, so the 95 seconds of recorded waits do not end the retries.
        policy.m_retryTimeout = 0;
        m_server.AddReply(RESTActionTestReply(503));
        m_server.AddReply(RESTActionTestReply(429, "Retry-After: 5\r\n"));
        m_server.AddReply(RESTActionTestReply(503));
        m_server.AddReply(RESTActionTestReply(200, "", "done"));
        auto action = MakeAction(&policy);
        std::string body;
        action->Get(body);
        EXPECT_EQ("done", body);
        // The first 503 waits the interval of 30. The 429 waits the 5 seconds its Retry-After asks
        // for. The last 503 waits 60, so doubling goes on from 30 and the wait set by the server
        // neither replaces that base nor doubles it.
        EXPECT_EQ((std::vector<std::int64_t>{30, 5, 60}), m_sleeps);
    }

    TEST_F(RESTActionTest, UnlistedStatusIsNotRetried)
    {
        RESTRetryPolicy policy;
        policy.m_retriableCodes = {"503"};
        // 400 is not in the list, so the first answer is final: one request and no wait.
        m_server.AddReply(RESTActionTestReply(400));
        auto action = MakeAction(&policy);
        std::string body;
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action->Get(body); }));
        EXPECT_TRUE(m_sleeps.empty());
        EXPECT_EQ(1u, m_server.Requests().size());
    }

    TEST_F(RESTActionTest, RetriesEndWithoutBudgetAndWithSpentBudget)
    {
        RESTRetryPolicy policy;
        policy.m_retriableCodes = {"503"};
        policy.m_retryInterval = 1;
        policy.m_retryTimeout = 0;
        // A handler instead of queued replies, since the number of requests is what the test wants
        // to find out. It answers 503 for as long as it is asked.
        m_server.SetHandler([](const KelvoTest::HttpRecordedRequest&) {
            return LoopbackHttpServer::Reply{RESTActionTestReply(503), false};
        });
        auto action = MakeAction(&policy);
        std::string body;
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action->Get(body); }));
        // The limit counts requests, the first one included, and is what ends the loop when there
        // is no time budget.
        EXPECT_EQ(static_cast<std::size_t>(RESTAction::MAX_ATTEMPTS_WITHOUT_BUDGET), m_server.Requests().size());
        for (std::int64_t sleep : m_sleeps)
        {
            // Doubling from 1 would grow without end, so a single wait is capped.
            EXPECT_LE(sleep, RESTAction::MAX_RETRY_WAIT_SECONDS);
        }

        // A wait that would pass the budget is not taken.
        policy.m_retryTimeout = 10;
        // Changes the policy the action already points to. A wait of 30 seconds is far beyond 10
        // milliseconds, so the call must fail on its 503 without sleeping.
        policy.m_retryInterval = 30;
        m_sleeps.clear();
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action->Get(body); }));
        EXPECT_TRUE(m_sleeps.empty());
    }

    // The budget settings are milliseconds: 2,000 ms allow two one-second waits, not a third.
    TEST_F(RESTActionTest, TheRetryBudgetIsInMilliseconds)
    {
        RESTRetryPolicy policy;
        policy.m_retriableCodes = {"503"};
        // This interval alone would break the budget. The waits are possible just because
        // Retry-After replaces it with one second.
        policy.m_retryInterval = 30;
        policy.m_retryTimeout = 2000;
        for (int i = 0; i < 3; ++i)
        {
            m_server.AddReply(RESTActionTestReply(503, "Retry-After: 1\r\n"));
        }
        // Stays unused: a fourth request would mean that a third wait was taken.
        m_server.AddReply(RESTActionTestReply(200, "", "done"));
        auto action = MakeAction(&policy);
        std::string body;
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action->Get(body); }));
        // Two waits add up to 2,000 ms, which still fits; a third would make 3,000. A wait that
        // exactly uses up the budget is therefore allowed.
        EXPECT_EQ((std::vector<std::int64_t>{1, 1}), m_sleeps);
        EXPECT_EQ(3u, m_server.Requests().size());
    }

    TEST_F(RESTActionTest, RetriedPutSendsWholeBodyAgain)
    {
        RESTRetryPolicy policy;
        policy.m_retriableCodes = {"503"};
        m_server.AddReply(RESTActionTestReply(503));
        m_server.AddReply(RESTActionTestReply(201));
        auto action = MakeAction(&policy);
        // Large enough to be sent in several pieces, so a retry that does not go back to the start
        // would send a short or empty body.
        const std::string payload(100000, 'p');
        action->SetRequestBody(payload);
        action->Put("application/octet-stream", "*/*");
        const auto requests = m_server.Requests();
        ASSERT_EQ(2u, requests.size());
        for (const auto& request : requests)
        {
            // Searching backwards from position 0 can match just at the start, so this is a test
            // for the beginning of the line.
            EXPECT_EQ(0u, request.m_requestLine.rfind("PUT / HTTP/1.1", 0));
            EXPECT_EQ(payload, request.m_body);
        }
    }

    TEST_F(RESTActionTest, StreamedGetPassesLargeBodiesAndStartsAgainOnARetry)
    {
        RESTRetryPolicy policy;
        policy.m_retriableCodes = {"503"};
        m_server.AddReply(RESTActionTestReply(503, "", "busy"));
        // Ten bytes above the limit for bodies held in memory. A plain Get fails beyond that
        // limit, while streaming must deliver everything.
        const std::string large(RESTAction::MAX_RESPONSE_BYTES + 10, 'z');
        m_server.AddReply(RESTActionTestReply(200, "", large));
        auto action = MakeAction(&policy);
        std::string received;
        int restarts = 0;
        // The first callback runs at the start of each attempt and drops what an earlier one
        // delivered. Without it, text from the 503 could stay in front of the real body. Two
        // attempts therefore give two restarts.
        const RESTAction::BodyStream stream{[&] {
                                                ++restarts;
                                                received.clear();
                                            },
                                            [&](const char* in_data, std::size_t in_size) {
                                                received.append(in_data, in_size);
                                                return true;
                                            }};
        action->GetStreamed(stream);
        EXPECT_EQ(2, restarts);
        EXPECT_EQ(large.size(), received.size());

        // A writer that fails ends the transfer as failed.
        m_server.AddReply(RESTActionTestReply(200, "", "abc"));
        // Returning false tells the action that the data could not be taken. The status is 200,
        // yet the call must report an error, or a caller would believe it has the whole body.
        const RESTAction::BodyStream failing{[] {}, [](const char*, std::size_t) { return false; }};
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action->GetStreamed(failing); }));
    }

    TEST_F(RESTActionTest, PostKeepsResponseAndDeleteSendsMethod)
    {
        m_server.AddReply(RESTActionTestReply(200, "", "{\"ok\":1}"));
        m_server.AddReply(RESTActionTestReply(200));
        auto action = MakeAction();
        action->SetRequestBody("x=1");
        action->Post("application/x-www-form-urlencoded", "application/json");
        EXPECT_EQ("{\"ok\":1}", action->GetResponse());
        // Sent through the action that has just done a POST, so the method must change with the
        // call and not stick.
        action->Delete();
        const auto requests = m_server.Requests();
        ASSERT_EQ(2u, requests.size());
        EXPECT_EQ("x=1", requests[0].m_body);
        EXPECT_EQ("application/json", requests[0].Header("Accept"));
        EXPECT_EQ(0u, requests[1].m_requestLine.rfind("DELETE / ", 0));
    }

    TEST_F(RESTActionTest, FailureBeforeAnyStatusResetsTheStatus)
    {
        RESTRetryPolicy policy;
        policy.m_retriableCodes = {"503"};
        m_server.AddReply(RESTActionTestReply(503));
        m_server.AddReply("", true);
        auto action = MakeAction(&policy);
        std::string body;
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action->Get(body); }));
        // The first attempt got 503 and the second ended before any status. Keeping 503 would
        // blame the server for an answer it did not give the second time, so the code goes back to
        // 0.
        EXPECT_EQ(0, action->GetResponseCode());
        // The single wait follows the 503. A failure without a status is not in the list of codes
        // and is not tried again.
        EXPECT_EQ(1u, m_sleeps.size());
    }

    TEST_F(RESTActionTest, LineBreakInHeaderValueIsRefusedBeforeSending)
    {
        // Sent as it stands, this one value would become two header lines on the wire.
        const std::vector<std::string> extra{"X-Token: a\r\nX-Injected: 1"};
        auto action = MakeAction(nullptr, &extra);
        std::string body;
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action->Get(body); }));
        auto plain = MakeAction();
        // A lone line feed in the content type is refused as well, so the check covers more than
        // the caller's extra headers and more than CRLF pairs.
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { plain->Post("text/plain\nX-Injected: 1", "*/*"); }));
        EXPECT_TRUE(m_server.Requests().empty());
    }

    TEST_F(RESTActionTest, UnknownRequestTypeFailsBeforeSending)
    {
        auto action = MakeAction();
        for (int type : {-1, 9})
        {
            // A type outside the known ones has its own message key, unlike the general REST
            // error, and is found before the server is contacted.
            EXPECT_EQ("TolvaUnknownHttpRequestType",
                      RESTActionTestErrorKey([&] { action->DoAction(type, "*/*", "", true); }));
        }
        EXPECT_TRUE(m_server.Requests().empty());
    }

    TEST_F(RESTActionTest, OversizedBodyFails)
    {
        // One byte over the limit, the smallest body that must be refused.
        m_server.AddReply(RESTActionTestReply(200, "", std::string(RESTAction::MAX_RESPONSE_BYTES + 1, 'b')));
        auto action = MakeAction();
        std::string body;
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action->Get(body); }));
    }

    TEST_F(RESTActionTest, UrlEncodeEscapesAllButUnreserved)
    {
        auto action = MakeAction();
        // Slash, space and question mark become %2F, %20 and %3F, while dash, dot, underscore and
        // tilde stay. A space turns into %20 and not into a plus sign.
        EXPECT_EQ("a-b.c_d~e%2Ff%20g%3F", action->UrlEncode("a-b.c_d~e/f g?"));
    }

    TEST_F(RESTActionTest, UntrustedCertificateIsRefused)
    {
        KelvoTest::TestCertificateAuthority authority;
        KelvoTest::ServiceTestServer::Options options;
        options.m_transport = KelvoTest::ServiceTransportKind::Tls;
        KelvoTest::ServiceTestServer::MakeTlsFiles(authority, options);
        KelvoTest::ServiceTestServer server(options);
        // The test CA is in no system store: the handshake must fail before any request.
        Kelvo::DriverSupport::DSSSLSettings tls;
        tls.m_enableSSL = true;
        tls.m_useSystemTrustStore = true;
        RESTAction action("https://localhost:" + std::to_string(server.Port()), "AOSS", nullptr, 10000, false, false,
                          nullptr, nullptr);
        action.ConfigureSSL(tls);
        std::string body;
        std::string text;
        // Caught by hand instead of through the key helper, because the message text has to name
        // the certificate. A refused connection would give the same key and prove nothing about
        // trust.
        try
        {
            action.Get(body);
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            text = e.what();
        }
        EXPECT_NE(std::string::npos, text.find("certificate")) << text;
        EXPECT_EQ(0, action.GetResponseCode());
        EXPECT_TRUE(server.Requests().empty());
    }

    /// A file in the test's temporary folder with the given bytes; removed with the object.
    struct RESTActionTestFile
    {
        // Process id and test name keep runs side by side apart. Two objects in the same test
        // would share one path, so a test makes one and derives further names from it.
        explicit RESTActionTestFile(const std::string& in_bytes) :
            m_path(::testing::TempDir() + "rest-action-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())
        {
            // The temporary stream closes at the end of the statement, so the bytes are on file
            // before the constructor returns.
            std::ofstream(m_path, std::ios::binary) << in_bytes;
        }

        ~RESTActionTestFile()
        {
            std::remove(m_path.c_str());
        }

        std::string m_path;
    };

    TEST_F(RESTActionTest, FollowedRedirectsStayOnWebSchemes)
    {
        // The file truly exists and can be read, so a missing text later shows a refusal and not a
        // wrong path.
        const RESTActionTestFile local("local secret");
        m_server.AddReply(RESTActionTestReply(302, "Location: " + BaseUrl() + "/moved\r\n"));
        m_server.AddReply(RESTActionTestReply(200, "", "arrived"));
        auto action = MakeAction(nullptr, nullptr, true);
        std::string body;
        action->Get(body);
        EXPECT_EQ("arrived", body);
        // The first request is the one redirected; the second shows that the new location was
        // really asked for.
        EXPECT_EQ("GET /moved HTTP/1.1", m_server.Requests().at(1).m_requestLine);

        // A server may name a local file; it is never read, before or after a reset.
        for (int round = 0; round < 2; ++round)
        {
            m_server.AddReply(RESTActionTestReply(302, "Location: file://" + local.m_path + "\r\n"));
            body.clear();
            EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action->Get(body); }));
            EXPECT_EQ(std::string::npos, body.find("secret"));
            // Prepares the second round, which repeats the check on an action that has been reset.
            action->Reset("");
        }
    }

    TEST_F(RESTActionTest, RetriedUploadSendsTheWholeFileAgain)
    {
        std::string payload(200000, 'u');
        // Different first and last bytes make a resend that starts late or ends early differ from
        // the file, which equal letters alone would show less clearly.
        payload[0] = 'F';
        payload.back() = 'L';
        const RESTActionTestFile file(payload);
        RESTRetryPolicy policy;
        policy.m_retriableCodes = {"503"};
        m_server.AddReply(RESTActionTestReply(503));
        m_server.AddReply(RESTActionTestReply(201));
        auto action = MakeAction(&policy);
        action->Upload("application/octet-stream", "*/*", file.m_path);
        const auto requests = m_server.Requests();
        ASSERT_EQ(2u, requests.size());
        for (const auto& request : requests)
        {
            EXPECT_EQ(0u, request.m_requestLine.rfind("PUT / HTTP/1.1", 0));
            EXPECT_EQ(payload, request.m_body);
        }
        // A file that can't be opened gives its own key instead of the general REST error.
        EXPECT_EQ("CannotOpenFile", RESTActionTestErrorKey([&] { action->Upload("*/*", "*/*", file.m_path + ".missing"); }));
    }

    // The staging upload opens its file once and never through a link: neither a link in the
    // file's place nor a folder on its way swapped for a link (after the path was checked)
    // sends another file.
    TEST_F(RESTActionTest, UploadRefusesLinksAndFilesOtherThanTheOneNamed)
    {
        const RESTActionTestFile secret("another file");
        const std::string folder = secret.m_path + ".dir";
        const std::string linkedFolder = secret.m_path + ".linked";
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
        std::ofstream(folder + "/plain", std::ios::binary) << "the file";
        ASSERT_EQ(0, ::symlink(secret.m_path.c_str(), (folder + "/link").c_str()));
        ASSERT_EQ(0, ::symlink(folder.c_str(), linkedFolder.c_str()));
        auto action = MakeAction();
        // Three ways to miss a regular file: a link as the last part of the path, a link as a
        // folder on the way, and a folder itself. None may lead to a request.
        for (const std::string& path : {folder + "/link", linkedFolder + "/plain", folder})
        {
            SCOPED_TRACE(path);
            EXPECT_EQ("CannotOpenFile", RESTActionTestErrorKey([&] { action->Upload("*/*", "*/*", path); }));
        }
        EXPECT_TRUE(m_server.Requests().empty());

        m_server.AddReply(RESTActionTestReply(201));
        // The counterpart of the refusals: the same folder reached by its real path works, so they
        // were due to the links and not to the folder.
        action->Upload("*/*", "*/*", folder + "/plain");
        const auto requests = m_server.Requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ("the file", requests[0].m_body);
        // The folder must be empty before rmdir can remove it. The linked folder is itself a link,
        // so unlink takes away the link and leaves its target.
        for (const std::string& path : {folder + "/link", folder + "/plain", linkedFolder})
        {
            ::unlink(path.c_str());
        }
        ::rmdir(folder.c_str());
    }

    TEST_F(RESTActionTest, ProxyCarriesItsCredentialsButNeverToTheServer)
    {
        KelvoTest::LoopbackConnectProxy proxy(m_server.Port(), KelvoTest::LoopbackConnectProxy::RequireBasic("dTpw"));
        Kelvo::DriverSupport::Proxy settings("127.0.0.1", proxy.Port());
        settings.SetCredentials({"u", "p"});
        m_server.AddReply(RESTActionTestReply(200, "", "through"));
        auto action = MakeAction();
        action->ConfigureProxy(&settings, nullptr);
        std::string body;
        action->Get(body);
        EXPECT_EQ("through", body);
        const auto tunnels = proxy.Requests();
        ASSERT_FALSE(tunnels.empty());
        // The last tunnel request is examined, since a proxy that asks for credentials may see an
        // earlier one without them.
        EXPECT_EQ(0u, tunnels.back().m_requestLine.rfind("CONNECT 127.0.0.1:" + std::to_string(m_server.Port()), 0));
        ASSERT_EQ(1u, m_server.Requests().size());
        // The credentials belong to the proxy alone; inside the tunnel they would reach the target
        // server.
        EXPECT_FALSE(m_server.Requests()[0].HasHeader("Proxy-Authorization"));

        Kelvo::DriverSupport::Proxy kerberos("127.0.0.1", proxy.Port());
        kerberos.SetAuthType(2);
        // This kind of login needs a token factory, and none is passed. The error comes from the
        // configuring call itself, before a request is made.
        EXPECT_EQ("TEProxyKrbTokenFactoryNotInitialized", RESTActionTestErrorKey([&] { action->ConfigureProxy(&kerberos, nullptr); }));
        // No proxy: nothing changes.
        EXPECT_NO_THROW(action->ConfigureProxy(nullptr, nullptr));
    }

    TEST_F(RESTActionTest, TracingMasksCredentials)
    {
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
        m_server.AddReply(RESTActionTestReply(200, "Set-Cookie: session=s3cr3tcookie\r\n", "ok"));
        // Built directly because MakeAction passes no logger and leaves tracing off.
        RESTAction action(BaseUrl(), "AOSS", &logger, 10000, false, true, nullptr, nullptr);
        action.SetBasicAuth("u", "pw");
        std::string body;
        action.Get(body);
        // Shows that the credentials really went out, so their absence from the log below is due
        // to masking and not to their never being sent.
        ASSERT_EQ("Basic dTpwdw==", m_server.Requests().at(0).Header("Authorization"));
        bool traced = false;
        for (const auto& entry : logger.Entries())
        {
            // Without a trace of the request line the two checks below would also pass on an empty
            // log.
            traced = traced || (std::string::npos != entry.m_message.find("GET / HTTP/1.1"));
            EXPECT_EQ(std::string::npos, entry.m_message.find("dTpwdw==")) << entry.m_message;
            EXPECT_EQ(std::string::npos, entry.m_message.find("s3cr3tcookie")) << entry.m_message;
        }
        EXPECT_TRUE(traced);
    }

    TEST_F(RESTActionTest, HttpsIsCheckedWithoutTlsSettingsAndAfterReset)
    {
        KelvoTest::TestCertificateAuthority authority;
        KelvoTest::ServiceTestServer::Options options;
        options.m_transport = KelvoTest::ServiceTransportKind::Tls;
        KelvoTest::ServiceTestServer::MakeTlsFiles(authority, options);
        KelvoTest::ServiceTestServer server(options);
        // ConfigureSSL is left out on purpose: checking the certificate must be the state an
        // action starts in, not something the settings switch on.
        RESTAction action("https://localhost:" + std::to_string(server.Port()), "", nullptr, 10000, false, false, nullptr,
                          nullptr);
        std::string body;
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action.Get(body); }));
        // Reset must not drop back to an unchecked connection, so the same refusal is expected
        // again.
        action.Reset("");
        EXPECT_EQ("TolvaRESTErr", RESTActionTestErrorKey([&] { action.Get(body); }));
        EXPECT_EQ(0, action.GetResponseCode());
        // Both attempts ended in the handshake, so the server recorded no request at all.
        EXPECT_TRUE(server.Requests().empty());
    }
}

// The HTTP retry decorator against the service test server in HTTP mode, whose side server
// scripts 429, 503 and token-expiry answers before the service's own. Waits are recorded by an
// injected sleeper, never slept.
#include "HiveClient/TolvaTCLIServiceHTTPClient.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ctime>

#include <gtest/gtest.h>
#include <thrift/Thrift.h>
#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"
#include "shared-hadoop-driveroauthsupport/OAuthProviderTestSupport.h"
#include "shared-thriftextension/HttpTestSupport.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"
#include "shared-thriftextension/Source/thrift/TEOAuthTokenExpiredException.h"

using namespace KelvoTest;
using Kelvo::Tolva::TolvaHiveCxnFactory;
using Kelvo::Tolva::TolvaRetryOccuredException;
using Kelvo::Tolva::TolvaSettings;
using Kelvo::Tolva::TolvaTCLIServiceHTTPClient;

namespace
{
    /// An HTTP-mode test server, the connection's settings, a factory and one decorator whose
    /// waits are recorded.
    struct HttpRetryFixture
    {
        // The server is the first member, so it is already running when the body reads its port.
        // Tests adjust m_settings after this and before their first Client() call.
        explicit HttpRetryFixture(ServiceServerOptions in_options = HttpServerOptions()) : m_server(in_options)
        {
            m_settings.m_host = "localhost";
            m_settings.m_port = m_server.Port();
            m_settings.m_serverType = 2;
            m_settings.m_transportMode = 2;
            m_settings.m_httpPath = "/cliservice";
            // Status emulation needs a connection that counts as established;
            // StatusEmulationAppliesToTheNamedCallOnceConnected turns this off to show the
            // difference.
            m_settings.m_isConnected = true;
        }

        static ServiceServerOptions HttpServerOptions()
        {
            ServiceServerOptions options;
            options.m_transport = ServiceTransportKind::Http;
            return options;
        }

        /// Made after the test changed the settings: the decorator copies the HTTP part.
        TolvaTCLIServiceHTTPClient& Client()
        {
            // Built on the first call and then kept, so a test that calls Client() several times
            // works with one decorator, its spent budgets and its connection. A change to the HTTP
            // settings after that first call comes too late.
            if (!m_client)
            {
                m_client = std::make_unique<TolvaTCLIServiceHTTPClient>(m_settings, m_factory, nullptr);
                // Stands in for the real wait: it notes the seconds asked for and returns true,
                // upon which the decorator repeats the call as after a full wait.
                m_client->SetSleeper([this](std::uint64_t in_seconds) {
                    m_waits.push_back(in_seconds);
                    return true;
                });
            }
            return *m_client;
        }

        /// The service requests that reached the service (scripted replies excluded).
        std::size_t ServiceCalls(const std::string& in_method)
        {
            return m_server.Requests(in_method).size();
        }

        // The order of the members matters: settings take the addresses of the locks, the factory
        // takes the settings, and the client takes both. Destruction runs backwards, so the client
        // goes first and the server last.
        ServiceTestServer m_server;
        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        // Created before the constructor's body sets host and port, and the tests alter m_settings
        // later still, so the factory has to work from this very object.
        TolvaHiveCxnFactory m_factory{m_settings, nullptr, nullptr};
        std::unique_ptr<TolvaTCLIServiceHTTPClient> m_client;
        std::vector<std::uint64_t> m_waits;
    };

    std::string RetryAfterReply(int in_status, const std::string& in_retryAfter)
    {
        // Any status other than 429 gets the 503 line, so the helper suits just these two. An
        // empty in_retryAfter leaves the header out altogether: (429, "2") sends "Retry-After: 2",
        // while (429, "") sends no such header.
        const std::string status = (429 == in_status) ? "429 Too Many Requests" : "503 Service Unavailable";
        return HttpLengthResponse("", status, in_retryAfter.empty() ? std::string() : "Retry-After: " + in_retryAfter + "\r\n");
    }

    /// Without a session the service answers with an error status: enough to see the call
    /// reached it.
    thrift_cli::TGetInfoResp GetInfo(TolvaTCLIServiceHTTPClient& io_client)
    {
        thrift_cli::TGetInfoReq request;
        request.infoType = thrift_cli::TGetInfoType::CLI_DBMS_NAME;
        thrift_cli::TGetInfoResp response;
        io_client.GetInfo(response, request);
        return response;
    }

    /// The key of the error the call raised, then its parameters joined by "|".
    std::string ErrorKey(const std::function<void()>& in_call, std::string* out_parameters = nullptr)
    {
        // Catches the driver's own ErrorException alone. A Thrift exception passes through to the
        // test, which then fails instead of comparing a key.
        try
        {
            in_call();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            if (nullptr != out_parameters)
            {
                // Appends to what the string already holds, so callers pass an empty one. The
                // parameters "900" and "Received 503 response" come out as "900|Received 503
                // response".
                for (const auto& parameter : e.GetMessageParameters())
                {
                    *out_parameters += (out_parameters->empty() ? "" : "|") + parameter.GetAsUTF8();
                }
            }
            return e.GetMessageKeyOrText().GetAsUTF8();
        }
        // Tests compare with this exact text when they expect success.
        return "no error";
    }
}

// Each scripted answer is used up by one request. In the second case the first request meets 429
// and waits 2, the second meets 503 and waits 5, and the third finds no script left and reaches
// the service.
TEST(TolvaTCLIServiceHTTPClient, RetryAfterAnswersAreWaitedOnAndRetried)
{
    struct Case
    {
        const char* m_name;
        // Status and Retry-After value of each answer, in the order the server gives them.
        std::vector<std::pair<int, std::string>> m_answers;
        std::vector<std::uint64_t> m_waits;
    } cases[] = {
        {"zero seconds is retried at once", {{429, "0"}}, {0}},
        {"a 429 and a 503 in one call", {{429, "2"}, {503, "5"}}, {2, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        HttpRetryFixture fixture;
        for (const auto& answer : c.m_answers)
        {
            fixture.m_server.Http().AddReply(RetryAfterReply(answer.first, answer.second));
        }
        EXPECT_NO_THROW(GetInfo(fixture.Client()));
        EXPECT_EQ(c.m_waits, fixture.m_waits);
        // Still one, however many attempts were made, because scripted answers are not counted as
        // service calls.
        EXPECT_EQ(1u, fixture.ServiceCalls("GetInfo"));
        // A call that succeeded after waiting gives the status its whole budget back.
        EXPECT_EQ(0u, fixture.Client().GetHttpSettings()->m_retryAfterSettings.at(c.m_answers.back().first).m_elapsedTime);
    }
}

// The delay is whole seconds: a date is refused (none of the servers sends one), without a wait
// and without the call reaching the service.
TEST(TolvaTCLIServiceHTTPClient, ARetryAfterDateIsAnError)
{
    HttpRetryFixture fixture;
    fixture.m_server.Http().AddReply(RetryAfterReply(503, "Thu, 01 Jan 1970 00:00:00 GMT"));
    // Accepts any exception type; the two checks below are what pins down that the call stopped at
    // once.
    EXPECT_ANY_THROW(GetInfo(fixture.Client()));
    EXPECT_TRUE(fixture.m_waits.empty());
    EXPECT_EQ(0u, fixture.ServiceCalls("GetInfo"));
}

TEST(TolvaTCLIServiceHTTPClient, RetryAfterABodyGoesOverANewConnection)
{
    HttpRetryFixture fixture;
    // The refused response's body is never read: reading the next answer on the same
    // connection would start inside it.
    fixture.m_server.Http().AddReply(
        HttpLengthResponse("slow down, please", "429 Too Many Requests", "Retry-After: 1\r\n"));
    EXPECT_NO_THROW(GetInfo(fixture.Client()));
    EXPECT_EQ(1u, fixture.ServiceCalls("GetInfo"));
    // One connection for the refused attempt, given up with its body unread, and one for the
    // repeated call.
    EXPECT_EQ(2, fixture.m_server.Http().Connections());
}

// FetchResults differs from the other calls here: after a successful retry it fills the response
// and then throws TolvaRetryOccuredException. A caller must therefore take the rows from the
// response even though the call threw.
TEST(TolvaTCLIServiceHTTPClient, FetchAfterARetrySignalsItOnceFilled)
{
    HttpRetryFixture fixture;
    fixture.m_server.Http().AddReply(RetryAfterReply(429, "2"));
    thrift_cli::TFetchResultsResp response;
    EXPECT_THROW(fixture.Client().FetchResults(response, thrift_cli::TFetchResultsReq()), TolvaRetryOccuredException);
    // There is no session, so the service may answer with an error rather than rows. Any one of
    // the three signs shows that the answer was stored before the exception was thrown.
    EXPECT_TRUE(response.status.__isset.errorMessage || (thrift_cli::TStatusCode::SUCCESS_STATUS != response.status.statusCode) ||
                response.__isset.results);
    // The braces make a vector with the single element 2; parentheses would make two zeros.
    EXPECT_EQ(std::vector<std::uint64_t>{2}, fixture.m_waits);
    // Without a retry the fetch just returns.
    EXPECT_NO_THROW(fixture.Client().FetchResults(response, thrift_cli::TFetchResultsReq()));
}

// Each wait is cut to what is left of the budget. With 900 and a Retry-After of 400 the waits are
// 400, 400 and 100, which adds up to 900, and the fourth 503 then raises the error without another
// wait.
TEST(TolvaTCLIServiceHTTPClient, SpentBudgetEndsInTheStatusTimeoutError)
{
    struct Case
    {
        const char* m_name;
        int m_status;
        // Seconds allowed for the status in total; 0 sets no budget, and the cap of 3600 applies.
        // A Retry-After of 3000 then gives waits of 3000 and 600, and 2147483647 is cut to 3600 at
        // the first answer.
        std::uint32_t m_budget;
        std::string m_retryAfter;
        std::vector<std::uint64_t> m_waits;
        std::string m_key;
        // The limit that ended the call, then its reason. The reason's wording differs between a
        // configured budget and the cap, which tells the two apart.
        std::string m_parameters;
    } cases[] = {
        // Waits never pass the budget; the next answer of the status ends the call.
        {"503 budget 900", 503, 900, "400", {400, 400, 100}, "TolvaTemporarilyUnavailableRetryAfterTimeoutError",
         "900|Received 503 response"},
        {"429 budget 3", 429, 3, "2", {2, 1}, "TolvaRateLimitRetryAfterTimeoutError", "3|Received 429 response"},
        // No budget of its own still stops at the cap.
        {"429 without budget", 429, 0, "3000", {3000, 600}, "TolvaRateLimitRetryAfterTimeoutError",
         "3600|HTTP response with error code 429"},
        {"huge value without budget", 429, 0, "2147483647", {3600}, "TolvaRateLimitRetryAfterTimeoutError",
         "3600|HTTP response with error code 429"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        HttpRetryFixture fixture;
        // at() throws for a status without an entry, so this also relies on the settings having
        // entries for 429 and 503 from the start.
        fixture.m_settings.m_httpSettings.m_retryAfterSettings.at(c.m_status).m_retryTimeout = c.m_budget;
        // A handler rather than AddReply: it gives the same answer to every request, so nothing
        // but the spent budget can end the call.
        fixture.m_server.Http().SetHandler(
            [&](const HttpRecordedRequest&) { return LoopbackHttpServer::Reply{RetryAfterReply(c.m_status, c.m_retryAfter)}; });
        std::string parameters;
        EXPECT_EQ(c.m_key, ErrorKey([&] { GetInfo(fixture.Client()); }, &parameters));
        EXPECT_EQ(c.m_parameters, parameters);
        EXPECT_EQ(c.m_waits, fixture.m_waits);
    }
}

TEST(TolvaTCLIServiceHTTPClient, DisabledRetryAfterNamesItsSetting)
{
    HttpRetryFixture fixture;
    // Must come before the first Client() call, which copies the HTTP settings.
    fixture.m_settings.m_httpSettings.m_retryAfterSettings.at(429).m_isRetryEnabled = false;
    fixture.m_server.Http().AddReply(RetryAfterReply(429, "1"));
    std::string parameters;
    EXPECT_EQ("TolvaDisabledRetryAfterError", ErrorKey([&] { GetInfo(fixture.Client()); }, &parameters));
    // The parameters name the setting to turn on and the status that was met.
    EXPECT_EQ("RateLimitRetry|429|Unknown", parameters);
    // The answer did carry a delay of one second, but with the retry disabled it is not waited
    // for.
    EXPECT_TRUE(fixture.m_waits.empty());
}

// The default delay needs both the call's name and the status to be listed. GetInfo with 429 meets
// both conditions and waits 7; GetCatalogs with the same status fails on its name.
TEST(TolvaTCLIServiceHTTPClient, MissingRetryAfterUsesTheDefaultOnlyForAllowedCalls)
{
    HttpRetryFixture fixture;
    auto& http = fixture.m_settings.m_httpSettings;
    http.m_apiCallsAllowingDefaultRetryAfterVal = {"GetInfo"};
    http.m_httpRespCodesAllowingDefaultRetryAfterVal = {429};
    http.m_defaultRetryAfterVal = 7;
    // The empty value makes a 429 without a Retry-After header.
    fixture.m_server.Http().AddReply(RetryAfterReply(429, ""));
    EXPECT_NO_THROW(GetInfo(fixture.Client()));
    EXPECT_EQ(std::vector<std::uint64_t>{7}, fixture.m_waits);

    fixture.m_server.Http().AddReply(RetryAfterReply(429, ""));
    thrift_cli::TGetCatalogsResp catalogs;
    EXPECT_EQ("TolvaMissingRetryAfterError",
              ErrorKey([&] { fixture.Client().GetCatalogs(catalogs, thrift_cli::TGetCatalogsReq()); }));
    // The same single wait as before: the GetCatalogs failure added none.
    EXPECT_EQ(std::vector<std::uint64_t>{7}, fixture.m_waits);
    EXPECT_EQ(0u, fixture.ServiceCalls("GetCatalogs"));
    // The failure dropped the connection object; the next call makes a new one.
    const int connections = fixture.m_server.Http().Connections();
    EXPECT_NO_THROW(GetInfo(fixture.Client()));
    // The first GetInfo and this one; the refused GetCatalogs did not get as far as the service.
    EXPECT_EQ(2u, fixture.ServiceCalls("GetInfo"));
    EXPECT_EQ(connections + 1, fixture.m_server.Http().Connections());
}

TEST(TolvaTCLIServiceHTTPClient, TokenExpiryIsRetriedOnceForOAuth)
{
    // The expiry is told by a 400 whose status line says "token expired", with an empty body.
    const std::string expired = HttpLengthResponse("", "400 Bad Request: token expired");
    struct Case
    {
        const char* m_name;
        std::int32_t m_authMech;
        std::vector<std::string> m_answers;
        bool m_succeeds;
        // All requests the server received, scripted answers included. In the last case these are
        // the expired one, the one answered 429 and the one served, which makes 3.
        std::size_t m_requests;
        std::vector<std::uint64_t> m_waits;
    } cases[] = {
        {"OAuth: one more call", 11, {expired}, true, 2, {}},
        {"OAuth: a second expiry reaches the caller", 11, {expired, expired}, false, 2, {}},
        {"another mechanism: at once", 3, {expired}, false, 1, {}},
        // A token the user gave cannot be renewed here.
        {"exchange flow: at once", 11, {expired}, false, 1, {}},
        // A Retry-After answer to the repeated call is handled like any other.
        {"OAuth: retry signal on the repeated call", 11, {expired, RetryAfterReply(429, "1")}, true, 3, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        HttpRetryFixture fixture;
        fixture.m_settings.m_authMech = c.m_authMech;
        // Browser sign-in tokens are retriable after the server refused them.
        fixture.m_settings.m_httpAuthType = 3;
        fixture.m_settings.m_oauthMech = 0;
        // rfind with position 0 is a test for a prefix, so the case whose name starts with
        // "exchange" gets flow 1 and the others flow 3. Renaming that case would quietly change
        // what it tests.
        fixture.m_settings.m_oauthFlow = (0 == std::string(c.m_name).rfind("exchange", 0)) ? 1 : 3;
        // A token of the browser flow is at hand: no sign-in before the call.
        fixture.m_settings.SetAccessToken("opaque-browser-token", std::time(nullptr) + 3600);
        // The token is valid by the clock for another hour, so it is the server's answer and not
        // the stored expiry time that makes it count as expired.
        for (const std::string& answer : c.m_answers)
        {
            fixture.m_server.Http().AddReply(answer);
        }
        if (c.m_succeeds)
        {
            EXPECT_NO_THROW(GetInfo(fixture.Client()));
        }
        else
        {
            // Names the exact type: the expiry has to reach the caller as itself, not wrapped in
            // another error.
            EXPECT_THROW(GetInfo(fixture.Client()), Kelvo::ThriftExtension::TEOAuthTokenExpiredException);
        }
        EXPECT_EQ(c.m_requests, fixture.m_server.Http().Requests().size());
        EXPECT_EQ(c.m_waits, fixture.m_waits);
    }
}

TEST(TolvaTCLIServiceHTTPClient, EmulatedStatusIsAnsweredWithoutTheServerAndTheCallRetried)
{
    HttpRetryFixture fixture;
    auto& http = fixture.m_settings.m_httpSettings;
    // The retry-emulation client: one emulated 500 for GetInfo, then the real call.
    http.m_enableHttpApiRetryEmulationTest = true;
    // This entry produces the 500 for the first GetInfo, while the retry settings below decide
    // that the call is repeated. Without GetInfo and 500 in those lists the emulated status would
    // end the call.
    http.m_httpApiRetryEmulationTestSettings.m_settings.emplace(
        "GetInfo", Kelvo::ThriftExtension::TEHttpApiRetryEmulationTestSetting({500}, 1, nullptr, false));
    http.m_enableHttpApiRetry = true;
    http.m_retriableHttpApiNames = {"GetInfo"};
    http.m_retriableHttpStatusCodes = {500};
    http.m_httpApiRetryInterval = 0;
    EXPECT_NO_THROW(GetInfo(fixture.Client()));
    EXPECT_EQ(1u, fixture.ServiceCalls("GetInfo"));
    // Counts everything that arrived at the server, so it shows that the emulated attempt was
    // never sent and that the real call was the sole request.
    EXPECT_EQ(1u, fixture.m_server.Http().Requests().size());
}

TEST(TolvaTCLIServiceHTTPClient, DefaultWaitReturnsAtOnceWhenCancelled)
{
    HttpRetryFixture fixture;
    TolvaHiveCxnFactory& factory = fixture.m_factory;
    // Made directly instead of through fixture.Client(), which would install the recording sleeper
    // and leave the default wait untested.
    TolvaTCLIServiceHTTPClient client(fixture.m_settings, factory, nullptr);
    // The cancellation arrives while the request is still being answered, before the wait has
    // begun. The client has to remember it until then; if it were lost, the call would settle into
    // a wait of many minutes.
    fixture.m_server.Http().SetHandler([&client](const HttpRecordedRequest&) {
        client.CancelRetryWait();
        return LoopbackHttpServer::Reply{RetryAfterReply(503, "3600")};
    });
    EXPECT_EQ("TolvaRetryAfterWaitCancelled", ErrorKey([&] { GetInfo(client); }));
}

TEST(TolvaTCLIServiceHTTPClient, TransportFailureIsRethrownAndUnwrappedCallsAreRefused)
{
    HttpRetryFixture fixture;
    fixture.m_server.Http().AddReply("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
    // A 500 without any retry settings is not repeated, and the transport's own exception comes
    // out of the decorator unchanged.
    EXPECT_THROW(GetInfo(fixture.Client()), apache::thrift::TException);
    EXPECT_TRUE(fixture.m_waits.empty());
    thrift_cli::TGetLogResp log;
    // GetLog is refused by the decorator with an error of its own, in contrast to the transport
    // failure above.
    EXPECT_EQ("TolvaUnsupportedThriftAPICall", ErrorKey([&] { fixture.Client().GetLog(log, thrift_cli::TGetLogReq()); }));
}

namespace
{
    // The fields do not match the parameters by name: the seconds go into m_repeatCount, which
    // serves as the Retry-After delay, and in_transportError goes into m_isEmulated.
    // EmulatedAnswer(503, 400) thus leads to a wait of 400, not to 400 repeats.
    Kelvo::Tolva::TolvaHttpRetryRespEmulation EmulatedAnswer(std::int64_t in_status, std::int16_t in_seconds,
                                                             bool in_hasRetryAfter = true, bool in_transportError = false)
    {
        Kelvo::Tolva::TolvaHttpRetryRespEmulation answer;
        answer.m_httpStatus = in_status;
        answer.m_repeatCount = in_seconds;
        answer.m_isRetryAfterSent = in_hasRetryAfter;
        answer.m_isEmulated = in_transportError;
        return answer;
    }
}

TEST(TCLIHTTPServiceTestClient, EmulatedRetryAfterAnswersFeedTheDecorator)
{
    struct Case
    {
        const char* m_name;
        // Keyed by the number of the attempt, from 0. Retries count too, so an entry may be met by
        // the repetition of an earlier call.
        std::map<std::uint32_t, Kelvo::Tolva::TolvaHttpRetryRespEmulation> m_answers;
        std::vector<std::uint64_t> m_waits;
        std::string m_key;
        // GetInfo requests the service answered out of four calls. In the second case the first
        // call uses up entries 0 to 3: three waits that fill the budget of 900, then the error.
        // The other three calls are served. A missing header likewise costs one call and leaves 3.
        std::size_t m_served;
    } cases[] = {
        // Calls 0 to 2 go out; the fourth is answered 429 and its retry (call 4) is served.
        {"429 at call 3", {{3, EmulatedAnswer(429, 1)}}, {1}, "no error", 4},
        {"503 four times in a row", {{0, EmulatedAnswer(503, 400)}, {1, EmulatedAnswer(503, 400)}, {2, EmulatedAnswer(503, 400)},
          {3, EmulatedAnswer(503, 400)}}, {400, 400, 100}, "TolvaTemporarilyUnavailableRetryAfterTimeoutError", 3},
        {"missing Retry-After", {{0, EmulatedAnswer(429, 1, false)}}, {}, "TolvaMissingRetryAfterError", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        HttpRetryFixture fixture;
        fixture.m_settings.m_testClientSettings.m_isErrorEmulationEnabled = true;
        fixture.m_settings.m_testClientSettings.m_httpRetryRespEmulationInfo = c.m_answers;
        std::string key = "no error";
        for (int call = 0; call < 4; ++call)
        {
            const std::string result = ErrorKey([&] { GetInfo(fixture.Client()); });
            if ("no error" != result)
            {
                // Later successes do not reset the key, so the one failing call of a case is still
                // known after the loop.
                key = result;
            }
        }
        EXPECT_EQ(c.m_key, key);
        EXPECT_EQ(c.m_waits, fixture.m_waits);
        EXPECT_EQ(c.m_served, fixture.ServiceCalls("GetInfo"));
    }
}

// The same emulated 500 has two outcomes. With the flag set the client throws a transport
// exception; without it the call returns normally, but nothing was sent and the response is left
// as it was.
TEST(TCLIHTTPServiceTestClient, EmulatedErrorStatusFailsOrSkipsTheCall)
{
    for (const bool transportError : {true, false})
    {
        SCOPED_TRACE(transportError);
        HttpRetryFixture fixture;
        fixture.m_settings.m_testClientSettings.m_isErrorEmulationEnabled = true;
        fixture.m_settings.m_testClientSettings.m_httpRetryRespEmulationInfo = {{0, EmulatedAnswer(500, 1, true, transportError)}};
        thrift_cli::TGetInfoResp response;
        // A marker that any answer written into the response would replace.
        response.status.errorMessage = "untouched";
        try
        {
            thrift_cli::TGetInfoReq request;
            fixture.Client().GetInfo(response, request);
            // Reached when the call returned, as the check in the handler is when it threw.
            // Together they tie each outcome to its flag.
            EXPECT_FALSE(transportError);
        }
        catch (const apache::thrift::transport::TTransportException& e)
        {
            EXPECT_TRUE(transportError);
            EXPECT_STREQ("Emulating server 500 with TEST_ERR_MSG", e.what());
        }
        EXPECT_EQ("untouched", response.status.errorMessage);
        EXPECT_EQ(0u, fixture.ServiceCalls("GetInfo"));
    }
}

TEST(TCLIHTTPServiceTestClient, EveryConnectionObjectWarns)
{
    HttpRetryFixture fixture;
    fixture.m_settings.m_testClientSettings.m_isErrorEmulationEnabled = true;
    // No call is made in this test, so attempt 5 never comes; the warnings are due to creating the
    // objects alone.
    fixture.m_settings.m_testClientSettings.m_httpRetryRespEmulationInfo = {{5, EmulatedAnswer(429, 1)}};
    KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_WARNING);
    Kelvo::ThriftExtension::TEHTTPSettings http;
    TolvaHiveCxnFactory factory(fixture.m_settings, &logger, nullptr);
    apache::thrift::transport::TSocket* socket = nullptr;
    // Both objects are made by one factory, so a warning given once per factory would yield 1
    // instead of the 2 expected below.
    auto first = factory.CreateNonThreadSafeHS2HttpCxn(socket, &http);
    auto second = factory.CreateNonThreadSafeHS2HttpCxn(socket, &http);
    std::size_t warnings = 0;
    for (const auto& entry : logger.Entries())
    {
        warnings += ("LogWarning" == entry.m_operation) ? 1 : 0;
    }
    EXPECT_EQ(2u, warnings);
}

TEST(TCLIHTTPServiceTestClient, QueryIdAndClientInfoAreNotCounted)
{
    HttpRetryFixture fixture;
    fixture.m_settings.m_testClientSettings.m_isErrorEmulationEnabled = true;
    // The failure is set for attempt 0. If GetQueryId or SetClientInfo were counted, one of them
    // would meet it; instead it is still waiting for GetInfo.
    fixture.m_settings.m_testClientSettings.m_httpRetryRespEmulationInfo = {{0, EmulatedAnswer(500, 1, true, true)}};
    thrift_cli::TGetQueryIdResp queryId;
    EXPECT_NO_THROW(fixture.Client().GetQueryId(queryId, thrift_cli::TGetQueryIdReq()));
    thrift_cli::TSetClientInfoResp clientInfo;
    EXPECT_NO_THROW(fixture.Client().SetClientInfo(clientInfo, thrift_cli::TSetClientInfoReq()));
    // The counter is read from the fixture's own settings, so the client updates that object and
    // not a private copy.
    EXPECT_EQ(0u, fixture.m_settings.m_testClientSettings.m_httpApiCallCount);
    EXPECT_THROW(GetInfo(fixture.Client()), apache::thrift::transport::TTransportException);
    EXPECT_EQ(1u, fixture.m_settings.m_testClientSettings.m_httpApiCallCount);
}

TEST(TolvaTCLIServiceHTTPClient, SessionTagIsAddedOncePerOpenAndRemovedAfterAFailedClose)
{
    HttpRetryFixture fixture;
    // Makes the open go out twice, which is what allows the tags of two attempts of one call to be
    // compared.
    fixture.m_server.Http().AddReply(RetryAfterReply(503, "1"));
    thrift_cli::TOpenSessionResp opened;
    fixture.Client().OpenSession(opened, thrift_cli::TOpenSessionReq());
    const auto requests = fixture.m_server.Http().Requests();
    // An assertion, because the lines below index both requests.
    ASSERT_EQ(2u, requests.size());
    const std::string tag = requests[0].Header(Kelvo::ThriftExtension::TESettings::SESSION_TAG_HEADER);
    EXPECT_FALSE(tag.empty());
    // The retry carries the tag of its call, not a new one.
    EXPECT_EQ(tag, requests[1].Header(Kelvo::ThriftExtension::TESettings::SESSION_TAG_HEADER));

    fixture.m_server.Http().AddReply("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
    thrift_cli::TCloseSessionResp closed;
    EXPECT_ANY_THROW(fixture.Client().CloseSession(closed, thrift_cli::TCloseSessionReq()));
    // The close failed, yet the header is gone from the settings. Left behind, it would outlast
    // the session it belongs to.
    EXPECT_EQ(0u, fixture.m_settings.m_customHttpHeaders.count(Kelvo::ThriftExtension::TESettings::SESSION_TAG_HEADER));
}

TEST(TolvaTCLIServiceHTTPClient, StatusEmulationAppliesToTheNamedCallOnceConnected)
{
    struct Case
    {
        const char* m_name;
        bool m_connected;
        const char* m_api;
        // The status is given as text, and an empty text turns the emulation off.
        const char* m_code;
        bool m_emulated;
    } cases[] = {
        {"named call", true, "GetInfo", "503", true},
        {"not connected yet", false, "GetInfo", "503", false},
        {"no code", true, "GetInfo", "", false},
        {"name differs in case", true, "getinfo", "503", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        HttpRetryFixture fixture;
        // Overrides what the fixture's constructor set, before Client() builds the decorator.
        fixture.m_settings.m_isConnected = c.m_connected;
        fixture.m_settings.m_httpSettings.m_apiCallForHttpRespCodeEmulation = c.m_api;
        fixture.m_settings.m_httpSettings.m_emulatedHttpRespCode = c.m_code;
        // A 503 without Retry-After ends the call.
        const std::string key = ErrorKey([&] { GetInfo(fixture.Client()); });
        // The emulated 503 brings no delay and no default is allowed for it, so this error key
        // shows that the emulation took effect. Otherwise the call simply reaches the service.
        EXPECT_EQ(c.m_emulated ? "TolvaMissingRetryAfterError" : "no error", key);
        // Holds in every case, including the one that was emulated: the switch is not left on for
        // the next call.
        EXPECT_FALSE(fixture.Client().GetHttpSettings()->m_isHttpRespCodeEmulationEnabled);
    }
}

namespace
{
    /// A client-credentials connection whose tokens come from the loopback identity provider.
    struct ClientCredentialsFixture : HttpRetryFixture
    {
        // The base fixture is complete when this body runs, but its decorator is not built until
        // Client() is called, so the sign-in settings made here are in time.
        ClientCredentialsFixture()
        {
            m_settings.m_httpAuthType = 3;
            m_settings.m_oauthMech = 0;
            m_settings.m_oauthFlow = 2;
            m_settings.m_authMech = 11;
            KelvoTest::TrustIdentityProvider(m_settings.m_oauthSettings, m_idp);
            // The value named AuthorizationUrl holds the address of the provider's token endpoint.
            KelvoTest::SetOAuthValues(m_settings.m_oauthSettings, {{"AuthorizationUrl", m_idp.Url("/token")}});
            m_settings.m_oauthSettings.m_clientCredential.m_uid = "app";
            m_settings.m_oauthSettings.m_clientCredential.m_pwd = "secret";
            // The provider must know the same id and password as the settings above, or it would
            // have no such client to issue a token to.
            m_idp.AddClient("app", "secret");
        }

        /// The bearer tokens the service saw, in order.
        std::vector<std::string> BearerTokens()
        {
            std::vector<std::string> tokens;
            for (const auto& request : m_server.Http().Requests())
            {
                // Takes the whole header, the word "Bearer" included, from every request. Those
                // met by a scripted answer count too, so a refused attempt has its own entry.
                tokens.push_back(request.Header("Authorization"));
            }
            return tokens;
        }

        KelvoTest::LoopbackIdentityProvider m_idp;
    };
}

TEST(TolvaTETHttpClient, ClientCredentialsTokenIsFetchedOnceBeforeTheFirstRequest)
{
    ClientCredentialsFixture fixture;
    GetInfo(fixture.Client());
    GetInfo(fixture.Client());
    // One token for two calls: the second reuses the first one's. It is an assertion because the
    // next line takes element 0.
    ASSERT_EQ(1u, fixture.m_idp.IssuedTokens().size());
    const std::string bearer = "Bearer " + fixture.m_idp.IssuedTokens()[0];
    // The outer parentheses keep the preprocessor from splitting the braced list at its comma into
    // further macro arguments.
    EXPECT_EQ((std::vector<std::string>{bearer, bearer}), fixture.BearerTokens());
}

TEST(TolvaTETHttpClient, ExpiredClientCredentialsTokenIsRenewedAndTheCallRepeated)
{
    ClientCredentialsFixture fixture;
    fixture.m_server.Http().AddReply(HttpLengthResponse("", "400 Bad Request: token expired"));
    EXPECT_NO_THROW(GetInfo(fixture.Client()));
    ASSERT_EQ(2u, fixture.m_idp.IssuedTokens().size());
    // The order matters: the refused attempt carried the first token, and the repeated call
    // already carried the renewed one.
    EXPECT_EQ((std::vector<std::string>{"Bearer " + fixture.m_idp.IssuedTokens()[0], "Bearer " + fixture.m_idp.IssuedTokens()[1]}),
              fixture.BearerTokens());
    // The provider issued two tokens, but the attempt with the expired one was answered by the
    // script, so the service saw a single call.
    EXPECT_EQ(1u, fixture.ServiceCalls("GetInfo"));
}

// A call given a deadline (SetWaitLimit) says whether the deadline ended it: a server that
// holds the reply past it (the socket's wait is bounded by it), a Retry-After that would go
// out after it, a deadline already over (nothing is sent). A failure of another kind does
// not count, and the next call answers anew.
TEST(TolvaTCLIServiceHTTPClient, TheLastCallSaysWhetherItsDeadlineEndedIt)
{
    struct Case
    {
        const char* m_label;
        /// "held", "retry-after", "over" or "status".
        std::string m_kind;
        std::uint64_t m_limitMs;
        bool m_isTimedOut;
    };
    // Short deadlines, far below the socket's own time-out of 60 s: which of the transport's
    // ends comes first (its socket or the deadline's own check) makes no difference to them.
    const Case cases[] = {
        {"the server holds the reply", "held", 300, true},
        {"a Retry-After outlasts the deadline", "retry-after", 300, true},
        {"the deadline is over before the call", "over", 0, true},
        {"the server answers with a failure status", "status", 60000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_label);
        HttpRetryFixture fixture;
        std::shared_ptr<KelvoTest::ServiceGate> gate;
        if ("held" == c.m_kind)
        {
            // Holds the service's answer to GetInfo back until the gate is opened, so the 300 ms
            // run out while the client waits for it.
            gate = fixture.m_server.AddGate("GetInfo", 1);
        }
        else if ("retry-after" == c.m_kind)
        {
            // An hour's delay against a limit of 300 ms: the repeated call could not go out in
            // time, so the call ends as timed out.
            fixture.m_server.Http().AddReply(RetryAfterReply(503, "3600"));
        }
        else if ("status" == c.m_kind)
        {
            fixture.m_server.Http().AddReply("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
        }
        TolvaTCLIServiceHTTPClient& client = fixture.Client();
        client.SetWaitLimit(c.m_limitMs);
        EXPECT_ANY_THROW(GetInfo(client));
        // Clears the limit for the next call. The verdict is read after this, as it belongs to the
        // call that was made and not to the limit now in force.
        client.SetWaitLimit(std::nullopt);
        if (gate)
        {
            // Opened once the call has failed; any earlier, the answer could arrive within the
            // limit.
            gate->Open();
        }
        EXPECT_EQ(c.m_isTimedOut, client.IsLastCallTimedOut());
        if ("over" == c.m_kind)
        {
            // With a limit of 0 the deadline has passed before anything is sent, so the server
            // sees no request at all.
            EXPECT_EQ(0u, fixture.m_server.Http().Requests().size());
        }
        // Another call, without a deadline, that the service answers.
        EXPECT_NO_THROW(GetInfo(client));
        // A call that succeeds clears the verdict, also in the three cases where the call before
        // it timed out.
        EXPECT_FALSE(client.IsLastCallTimedOut());
    }
}

// The HTTP service client's own decisions, without a server: the PKCE challenge, the retry
// decision and its waits, and the connection reset policy.
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "Support/RecordingLogger.h"
#include "shared-hadoop-driveroauthsupport/OAuthTestSupport.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

using Kelvo::ThriftExtension::TETCLIServiceWebBasedAuthClient;

namespace
{
    std::shared_ptr<apache::thrift::protocol::TProtocol> WebAuthMemoryProtocol()
    {
        return std::make_shared<apache::thrift::protocol::TBinaryProtocol>(
            std::make_shared<apache::thrift::transport::TMemoryBuffer>());
    }

    /// Counts transport resets and records waits; the clock is the test's.
    class WebAuthProbeClient : public TETCLIServiceWebBasedAuthClient
    {
    public:
        WebAuthProbeClient(Kelvo::ThriftExtension::TESettings& io_settings, Kelvo::Support::ILogger* in_log) :
            TETCLIServiceWebBasedAuthClient(WebAuthMemoryProtocol(), &io_settings, in_log)
        {
            SetSleeper([this](std::chrono::milliseconds in_wait) { m_waits.push_back(in_wait.count() / 1000); });
            SetClock([this] { return m_now; });
        }

        void ResetTransport() override
        {
            ++m_resets;
        }

        void RunResetPolicy()
        {
            CheckAndResetBackendConnection();
        }

        std::chrono::steady_clock::time_point m_now{};
        std::vector<long long> m_waits;
        int m_resets = 0;
    };

    /// The statuses of "400+402+404-406+408-599".
    std::set<std::uint16_t> WebAuthDefaultRetriableStatuses()
    {
        std::set<std::uint16_t> statuses{400, 402, 404, 405, 406};
        for (std::uint16_t status = 408; status <= 599; ++status)
        {
            statuses.insert(status);
        }
        return statuses;
    }
}

TEST(TETCLIServiceWebBasedAuthClient, RetriesOnlyListedCallsAndStatusesWhileBudgetLasts)
{
    struct Case
    {
        const char* m_name;
        std::int32_t m_transportMode;
        bool m_enabled;
        const char* m_api;
        const char* m_status;
        std::uint64_t m_budget;
        bool m_retry;
    } cases[] = {
        {"listed call and status", 2, true, "GetTables", "502", 2, true},
        {"binary transport", 0, true, "GetTables", "502", 2, false},
        {"retry off", 2, false, "GetTables", "502", 2, false},
        {"call not listed", 2, true, "ExecuteStatement", "502", 2, false},
        {"status not listed", 2, true, "GetTables", "500", 2, false},
        {"no status", 2, true, "GetTables", "", 2, false},
        {"budget spent", 2, true, "GetTables", "502", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        Kelvo::ThriftExtension::TESettings settings;
        settings.m_transportMode = c.m_transportMode;
        Kelvo::ThriftExtension::TEHTTPSettings& http = settings.m_httpSettings;
        http.m_enableHttpApiRetry = c.m_enabled;
        http.m_retriableHttpApiNames = {"GetTables"};
        http.m_retriableHttpStatusCodes = {502};
        http.m_lastHttpStatusCode = Kelvo::Support::kelvo_wstring::CreateFromUTF8(c.m_status);
        TETCLIServiceWebBasedAuthClient client(WebAuthMemoryProtocol(), &settings, nullptr, &http);
        client.SetSleeper([](std::chrono::milliseconds) {});
        std::uint64_t budget = c.m_budget;
        EXPECT_EQ(c.m_retry, client.ShouldRetry(c.m_api, budget));
        EXPECT_EQ(c.m_retry ? c.m_budget - 1 : c.m_budget, budget);
        EXPECT_FALSE(client.IsBrowserSignInPending());
    }
}

TEST(TETCLIServiceWebBasedAuthClient, DefaultStatusRangesRetryAllButAuthenticationRefusals)
{
    const std::set<std::uint16_t> retriable = WebAuthDefaultRetriableStatuses();
    struct Case
    {
        const char* m_status;
        bool m_retry;
        const char* m_logged;
    } cases[] = {
        {"400", true, nullptr},
        {"402", true, nullptr},
        {"404", true, nullptr},
        {"406", true, nullptr},
        {"408", true, nullptr},
        {"599", true, nullptr},
        {"401", false, "The HTTP status code (401) received is not one of the status codes"},
        {"403", false, "The HTTP status code (403) received is not one of the status codes"},
        {"407", false, "The HTTP status code (407) received is not one of the status codes"},
        {"", false, "Unable to convert the HTTP status code string  into a uint16 value"},
        {"5xx", false, "Unable to convert the HTTP status code string 5xx into a uint16 value"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_status);
        KelvoTest::RecordingLogger log;
        Kelvo::ThriftExtension::TESettings settings;
        settings.m_transportMode = 2;
        settings.m_httpSettings.m_enableHttpApiRetry = true;
        settings.m_httpSettings.m_retriableHttpApiNames = {"GetInfo"};
        settings.m_httpSettings.m_retriableHttpStatusCodes = retriable;
        settings.m_httpSettings.m_lastHttpStatusCode = Kelvo::Support::kelvo_wstring::CreateFromUTF8(c.m_status);
        WebAuthProbeClient client(settings, &log);
        std::uint64_t budget = 3;
        EXPECT_EQ(c.m_retry, client.ShouldRetry("GetInfo", budget));
        EXPECT_EQ(c.m_retry ? 1 : 0, client.m_resets);
        const std::vector<std::string> debug = KelvoTest::MessagesOf(log, "LogDebug");
        const bool logged = std::any_of(debug.begin(), debug.end(), [&](const std::string& in_line) {
            return (nullptr != c.m_logged) && (0 == in_line.rfind(c.m_logged, 0));
        });
        EXPECT_EQ(nullptr != c.m_logged, logged);
    }
}

TEST(TETCLIServiceWebBasedAuthClient, RetryWaitsGrowByAttemptUnlessAnIntervalIsSet)
{
    struct Case
    {
        std::int64_t m_interval;
        std::vector<long long> m_waits;
    } cases[] = {
        {-1, {1, 2, 3}},
        {0, {0, 0, 0}},
        {5, {5, 5, 5}},
        // A configured interval beyond an hour waits an hour.
        {10000000, {3600, 3600, 3600}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_interval);
        KelvoTest::RecordingLogger log;
        Kelvo::ThriftExtension::TESettings settings;
        settings.m_transportMode = 2;
        auto& http = settings.m_httpSettings;
        http.m_enableHttpApiRetry = true;
        http.m_retriableHttpApiNames = {"ExecuteStatement"};
        http.m_retriableHttpStatusCodes = {503};
        http.m_httpApiRetryInterval = c.m_interval;
        http.m_lastHttpStatusCode = Kelvo::Support::kelvo_wstring(u"503");
        WebAuthProbeClient client(settings, &log);
        std::uint64_t budget = http.m_maxNumHttpApiRtries;
        int retries = 0;
        while (client.ShouldRetry("ExecuteStatement", budget))
        {
            ++retries;
        }
        EXPECT_EQ(3, retries);
        EXPECT_EQ(c.m_waits, client.m_waits);
        EXPECT_EQ(3, client.m_resets);
        const std::vector<std::string> debug = KelvoTest::MessagesOf(log, "LogDebug");
        EXPECT_NE(debug.end(), std::find(debug.begin(), debug.end(),
                                         "The number of attempts to retry the API call ExecuteStatement have exceeded the "
                                         "max retry limit 3."));
    }
}

TEST(TETCLIServiceWebBasedAuthClient, ResetPolicyByIdleTimeRequestCountAndTransportRequest)
{
    struct Case
    {
        const char* m_name;
        std::int32_t m_transportMode;
        std::int64_t m_idleSeconds;
        std::uint64_t m_requests;
        std::uint64_t m_threshold;
        bool m_byCount;
        bool m_transportAsks;
        int m_resets;
    } cases[] = {
        {"idle below the interval", 2, 24, 0, 0, false, false, 0},
        {"idle at the interval", 2, 25, 0, 0, false, false, 1},
        {"requests at the threshold", 2, 0, 10, 10, true, false, 0},
        {"one request more", 2, 0, 11, 10, true, false, 1},
        {"threshold 0 never", 2, 0, 1000, 0, true, false, 0},
        {"count reset off", 2, 0, 11, 10, false, false, 0},
        {"the transport asks", 2, 0, 0, 0, false, true, 1},
        {"binary transport", 1, 100, 11, 10, true, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        Kelvo::ThriftExtension::TESettings settings;
        settings.m_transportMode = c.m_transportMode;
        auto& http = settings.m_httpSettings;
        http.m_enableHttpConnectionResetWithHttpReqCount = c.m_byCount;
        http.m_numHttpReqsToTriggerHttpCxnReset = c.m_threshold;
        http.m_resetCxnWhenRetryOrException = c.m_transportAsks;
        WebAuthProbeClient client(settings, nullptr);
        http.m_httpRequestCount = c.m_requests;
        client.m_now += std::chrono::seconds(c.m_idleSeconds);
        client.RunResetPolicy();
        EXPECT_EQ(c.m_resets, client.m_resets);
        if (1 == c.m_resets)
        {
            EXPECT_EQ(0u, http.m_httpRequestCount);
            EXPECT_FALSE(http.m_resetCxnWhenRetryOrException);
        }
    }
}

TEST(TETCLIServiceWebBasedAuthClient, IdleTimeIsMeasuredFromTheLastCall)
{
    Kelvo::ThriftExtension::TESettings settings;
    settings.m_transportMode = 2;
    WebAuthProbeClient client(settings, nullptr);
    // Calls 20 seconds apart never leave the connection idle for 25.
    for (int i = 0; i < 4; ++i)
    {
        client.m_now += std::chrono::seconds(20);
        client.RunResetPolicy();
    }
    EXPECT_EQ(0, client.m_resets);
    client.m_now += std::chrono::seconds(30);
    client.RunResetPolicy();
    EXPECT_EQ(1, client.m_resets);
}

TEST(TETCLIServiceWebBasedAuthClient, ChallengeOfTheStandardsExampleVerifier)
{
    // RFC 7636, Appendix B.
    std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    EXPECT_EQ("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", TETCLIServiceWebBasedAuthClient::CreateCodeChallenge(verifier));
    EXPECT_EQ("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", verifier);
}

TEST(TETCLIServiceWebBasedAuthClient, MadeVerifiersAreLongRandomAlphanumericsWithTheirChallenge)
{
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i)
    {
        std::string verifier;
        const std::string challenge = TETCLIServiceWebBasedAuthClient::CreateCodeChallenge(verifier);
        EXPECT_GE(verifier.size(), 50u);
        EXPECT_LE(verifier.size(), 128u);
        EXPECT_EQ(std::string::npos, verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"));
        EXPECT_EQ(43u, challenge.size());
        EXPECT_EQ(std::string::npos,
                  challenge.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"));
        EXPECT_TRUE(seen.insert(verifier).second);
    }
}

TEST(TETCLIServiceWebBasedAuthClient, NoSignInWithoutTokenBasedAuthentication)
{
    // A Basic connection never reaches a sign-in; the reset policy still runs.
    Kelvo::ThriftExtension::TESettings settings;
    settings.m_transportMode = 2;
    settings.m_httpAuthType = 1;
    WebAuthProbeClient client(settings, nullptr);
    EXPECT_FALSE(client.BrowserAuthenticationIfNeeded());
    client.m_now += std::chrono::seconds(60);
    client.RunResetPolicy();
    EXPECT_EQ(1, client.m_resets);
}

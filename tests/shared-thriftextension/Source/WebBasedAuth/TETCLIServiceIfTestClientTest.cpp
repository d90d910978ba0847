// The retry-emulation test client's hooks, without a server.
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceIfTestClient.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "shared-thriftextension/Source/WebBasedAuth/WebBasedAuthTestSupport.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace
{
    namespace thrift_cli = apache::hive::service::cli::thrift;
    using Kelvo::ThriftExtension::TETCLIServiceIfTestClient;

    std::unique_ptr<TETCLIServiceIfTestClient> EmulationClient(Kelvo::ThriftExtension::TESettings& io_settings,
                                                               std::vector<long long>* out_waits = nullptr)
    {
        auto client = std::make_unique<TETCLIServiceIfTestClient>(
            std::make_shared<apache::thrift::protocol::TBinaryProtocol>(std::make_shared<apache::thrift::transport::TMemoryBuffer>()),
            &io_settings, nullptr);
        client->SetSleeper([out_waits](std::chrono::milliseconds in_wait) {
            if (nullptr != out_waits)
            {
                out_waits->push_back(in_wait.count() / 1000);
            }
        });
        return client;
    }

    /// One GetInfo: the memory transport has no answer, so the call itself fails after the
    /// hooks ran.
    void EmulationGetInfo(TETCLIServiceIfTestClient& io_client)
    {
        thrift_cli::TGetInfoResp response;
        try
        {
            io_client.GetInfo(response, thrift_cli::TGetInfoReq());
        }
        catch (const std::exception&)
        {
        }
    }

    std::string EmulationErrorKey(const std::function<void()>& in_action)
    {
        try
        {
            in_action();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            return KelvoTest::KeyOf(e) + "|" + KelvoTest::FirstParameterOf(e);
        }
        catch (const std::exception&)
        {
        }
        return std::string();
    }
}

TEST(TETCLIServiceIfTestClient, TlsErrorIsEmulatedAfterTheSkippedCallsOfTheChosenApi)
{
    struct Case
    {
        const char* m_name;
        const char* m_api;
        bool m_connected;
        std::vector<bool> m_emulated;
    } cases[] = {
        {"skip 2: the third call", "GetInfo", true, {false, false, true, false, false, true}},
        {"any case", "getinfo", true, {false, false, true}},
        {"same length only", "GetInfos", true, {false, false, false}},
        {"not before the connection stands", "GetInfo", false, {false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        Kelvo::ThriftExtension::TESettings settings;
        settings.m_transportMode = 2;
        settings.m_isConnected = c.m_connected;
        auto& tls = settings.m_testClientSettings;
        tls.m_isEnableSslErrorEmulation = true;
        tls.m_thriftApiForSslErrorEmulation = c.m_api;
        tls.m_numThriftApiCallsToSkipBeforeSslErrorEmulation = 2;
        auto client = EmulationClient(settings);
        for (std::size_t call = 0; call < c.m_emulated.size(); ++call)
        {
            tls.m_isEmulateSslError = false;
            EmulationGetInfo(*client);
            EXPECT_EQ(c.m_emulated[call], tls.m_isEmulateSslError) << "call " << call + 1;
        }
    }
}

TEST(TETCLIServiceIfTestClient, IdlePauseOnlyOnceConnected)
{
    Kelvo::ThriftExtension::TESettings settings;
    settings.m_transportMode = 2;
    settings.m_httpSettings.m_enableHttpApiIdleEmulationTest = true;
    std::vector<long long> waits;
    auto client = EmulationClient(settings, &waits);
    EmulationGetInfo(*client);
    EXPECT_TRUE(waits.empty());
    settings.m_isConnected = true;
    EmulationGetInfo(*client);
    EXPECT_EQ(std::vector<long long>{35}, waits);
    settings.m_httpSettings.m_httpEmulatedApiIdleTime = 0;
    EmulationGetInfo(*client);
    EXPECT_EQ(std::vector<long long>{35}, waits);
}

TEST(TETCLIServiceIfTestClient, StatusEmulationAppliesPerApiAndAfterConnectWhenAsked)
{
    struct Case
    {
        const char* m_name;
        bool m_startAfterConnected;
        bool m_connected;
        const char* m_api;
        bool m_applied;
    } cases[] = {
        {"configured API", false, false, "GetInfo", true},
        {"other API", false, true, "GetTables", false},
        {"after connect, not yet connected", true, false, "GetInfo", false},
        {"after connect, connected", true, true, "GetInfo", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        Kelvo::ThriftExtension::TESettings settings;
        settings.m_transportMode = 2;
        settings.m_isConnected = c.m_connected;
        auto& http = settings.m_httpSettings;
        http.m_enableHttpApiRetryEmulationTest = true;
        http.m_httpApiRetryEmulationTestSettings.m_isStartAfterConnected = c.m_startAfterConnected;
        http.m_httpApiRetryEmulationTestSettings.m_settings.emplace(
            "GetInfo", Kelvo::ThriftExtension::TEHttpApiRetryEmulationTestSetting({503}, 2, nullptr, false));
        auto client = EmulationClient(settings);
        EXPECT_EQ(c.m_applied, client->PrepareHttpApiRetryEmulation(c.m_api));
        EXPECT_EQ(c.m_applied, http.m_emulatedHttpStatus.m_isApplied);
        EXPECT_EQ(c.m_applied ? "HTTP/1.1 503 TEST" : "", http.m_emulatedHttpStatus.m_statusLine);
    }
}

TEST(TETCLIServiceIfTestClient, ExpectedCookiesAndServerSidePropertyAreChecked)
{
    Kelvo::ThriftExtension::TESettings settings;
    settings.m_transportMode = 2;
    settings.m_httpSettings.m_expectedAuthCookiesForTesting = {"present", "absent"};
    settings.m_httpSettings.m_cookies["present"] = Kelvo::ThriftExtension::TEHttpCookie();
    EXPECT_EQ("TEMissingExpectedHttpAuthCookieErr|absent", EmulationErrorKey([&] { EmulationClient(settings); }));

    settings.m_httpSettings.m_cookies["absent"] = Kelvo::ThriftExtension::TEHttpCookie();
    settings.m_httpSettings.m_expectedSspForTesting = "spark.sql.ansi.enabled";
    auto client = EmulationClient(settings);
    thrift_cli::TOpenSessionReq request;
    thrift_cli::TOpenSessionResp response;
    EXPECT_EQ("TEMissingExpectedSspErr|spark.sql.ansi.enabled",
              EmulationErrorKey([&] { client->OpenSession(response, request); }));
    request.configuration["spark.sql.ansi.enabled"] = "true";
    EXPECT_EQ("", EmulationErrorKey([&] { client->OpenSession(response, request); }));
}

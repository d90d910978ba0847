// Telemetry over the real REST call and TLS against the service test server's HTTPS side:
// the flag request and the post with their bearer, nothing secret in a body, and the stop
// against a service that never answers.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "DriverCommon/TolvaSettings.h"
#include "Core/TolvaTelemetryFeatureFlags.h"
#include "Core/TolvaTelemetryHandler.h"
#include "Core/TolvaTelemetryPost.h"
#include "Core/TolvaTelemetryTransport.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"
#include "shared-thriftextension/HttpTestSupport.h"
#include "shared-thriftextension/TETestSupport.h"
#include "shared-thriftextension/TlsTestSupport.h"

namespace
{
    using namespace Kelvo::Tolva;

    struct TelemetryServiceTest : public ::testing::Test
    {
        TelemetryServiceTest()
        {
            KelvoTest::ServiceTestServer::Options options;
            options.m_transport = KelvoTest::ServiceTransportKind::Http;
            options.m_httpTls = true;
            KelvoTest::ServiceTestServer::MakeTlsFiles(m_authority, options);
            m_server = std::make_unique<KelvoTest::ServiceTestServer>(options);

            m_settings.m_transportMode = 2;
            m_settings.m_host = "localhost";
            m_settings.m_port = m_server->HttpPort();
            m_settings.m_sslSettings.m_enableSSL = true;
            m_settings.m_sslSettings.m_trustedCaCertsPemFile = m_authority.Root().m_certFile;
            m_settings.m_sslSettings.m_useSystemTrustStore = false;
            m_settings.m_sslSettings.m_checkCertRevocation = false;
            m_settings.m_authMech = 3;
            m_settings.m_uid = "marker-user";
            m_settings.m_pwd = "dapi-marker-token";
            m_settings.m_telemetryTimeout = 1000;
            m_settings.m_telemetryRetriableCodes.clear();
            std::string origin;
            EXPECT_TRUE(GetTelemetryOrigin(m_settings.m_host, m_settings.m_port, origin));
            m_settings.m_featureFlagsEndpoint = origin + "/flags";
        }

        void UseHost(const char* in_host)
        {
            m_settings.m_host = in_host;
            std::string origin;
            EXPECT_TRUE(GetTelemetryOrigin(m_settings.m_host, m_settings.m_port, origin));
            m_settings.m_featureFlagsEndpoint = origin + "/flags";
        }

        static std::string FlagAnswer()
        {
            return KelvoTest::HttpLengthResponse(std::string("{\"flags\":[{\"name\":\"") + TELEMETRY_FEATURE_FLAG_NAME +
                                                     "\",\"value\":\"true\"}],\"ttl_seconds\":3600}",
                                                 "200 OK", "Content-Type: application/json\r\n");
        }

        KelvoTest::TestCertificateAuthority m_authority;
        std::unique_ptr<KelvoTest::ServiceTestServer> m_server;
        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        KelvoTest::RecordingLogger m_log;
    };

    TEST_F(TelemetryServiceTest, FlagAndPostGoToTheConnectionsHostWithItsBearerOnly)
    {
        m_settings.m_telemetryBatchSize = 1;
        m_server->Http().AddReply(FlagAnswer());
        m_server->Http().AddReply(KelvoTest::HttpLengthResponse("{\"numProtoSuccess\":1}", "200 OK",
                                                                "Content-Type: application/json\r\n"));
        {
            TolvaTelemetryHandler handler(m_settings);
            handler.StartForConnection(m_settings, &m_log);
            handler.AddDriverErrorInfo("42000", "SomeErrorKey");
            for (int i = 0; (i < 12000) && (m_server->Http().Requests().size() < 2); ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            handler.Stop();
        }
        const std::vector<KelvoTest::HttpRecordedRequest> requests = m_server->Http().Requests();
        ASSERT_EQ(2u, requests.size());
        EXPECT_EQ(0u, requests[0].m_requestLine.find("GET /flags "));
        EXPECT_EQ(0u, requests[1].m_requestLine.find("POST /telemetry-ext "));
        for (const KelvoTest::HttpRecordedRequest& request : requests)
        {
            EXPECT_EQ("Bearer dapi-marker-token", request.Header("Authorization"));
            EXPECT_EQ(std::string::npos, request.m_body.find("dapi-marker-token"));
            EXPECT_EQ(std::string::npos, request.m_body.find("marker-user"));
        }
        EXPECT_EQ("application/json", requests[1].Header("Content-Type"));
        rapidjson::Document document;
        ASSERT_FALSE(document.Parse(requests[1].m_body.c_str()).HasParseError());
        ASSERT_EQ(1u, document["protoLogs"].Size());
        EXPECT_NE(std::string::npos, std::string(document["protoLogs"][0].GetString()).find("SomeErrorKey"));
    }

    /// Holds a post in the server's handler until the test lets it go. It belongs to the
    /// handler too (shared): the held request may wake only after the test body has ended,
    /// when the test's own locals are gone.
    struct HeldPostGate
    {
        std::mutex m_mutex;
        std::condition_variable m_released;
        bool m_isReleased = false;

        void Wait()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_released.wait(lock, [this] { return m_isReleased; });
        }

        void Release()
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_isReleased = true;
            }
            m_released.notify_all();
        }
    };

    TEST_F(TelemetryServiceTest, StopReturnsWhileTheServiceHoldsTheFinalPost)
    {
        // A host of its own: flag answers are shared by host for the process.
        UseHost("127.0.0.1");
        m_settings.m_telemetryBatchSize = -1;
        m_settings.m_telemetryTimer = 1000000000;
        // The flag path answers; the post is held until the test lets it go, after the stop.
        const auto gate = std::make_shared<HeldPostGate>();
        m_server->Http().AddReply(FlagAnswer());
        m_server->Http().SetHandler([gate](const KelvoTest::HttpRecordedRequest&) {
            gate->Wait();
            return KelvoTest::LoopbackHttpServer::Reply{KelvoTest::HttpLengthResponse("{}"), true};
        });
        {
            TolvaTelemetryHandler handler(m_settings);
            handler.StartForConnection(m_settings, &m_log);
            for (int i = 0; (i < 12000) && !handler.IsTelemetryEnabled(); ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_TRUE(handler.IsTelemetryEnabled());
            handler.AddDriverErrorInfo("HY000", "Key");
            // Returns although the service never answers: the final post has a time-out.
            handler.Stop();
        }
        gate->Release();
        const std::vector<KelvoTest::HttpRecordedRequest> requests = m_server->Http().Requests();
        ASSERT_EQ(2u, requests.size());
        EXPECT_EQ(0u, requests[1].m_requestLine.find("POST /telemetry-ext "));
    }

    TEST_F(TelemetryServiceTest, NothingIsSentOverAnUntrustedCertificateOrWithoutTls)
    {
        m_settings.m_telemetryBatchSize = 1;
        m_settings.m_sslSettings.m_trustedCaCertsPemFile.clear();
        m_settings.m_sslSettings.m_useSystemTrustStore = true;
        {
            TolvaTelemetryHandler handler(m_settings);
            handler.StartForConnection(m_settings, &m_log);
            handler.AddDriverErrorInfo("HY000", "Key");
            // The flag request fails, or (the host's answer shared already) the post does.
            for (int i = 0; (i < 12000) && !KelvoTest::AnyLogContains(m_log, "Failed to get response from endpoint") &&
                            !KelvoTest::AnyLogContains(m_log, "Failed to post telemetry to the server");
                 ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            handler.Stop();
        }
        m_settings.m_sslSettings.m_enableSSL = false;
        {
            TolvaTelemetryHandler handler(m_settings);
            handler.StartForConnection(m_settings, &m_log);
            handler.AddDriverErrorInfo("HY000", "Key");
            handler.Stop();
        }
        EXPECT_TRUE(m_server->Http().Requests().empty());
    }

    TEST_F(TelemetryServiceTest, StopAbortsAPostInFlight)
    {
        m_settings.m_telemetryBatchSize = 1;
        // Far beyond any test's patience: only the abort at the stop ends the request.
        m_settings.m_telemetryTimeout = 600000;
        const auto gate = std::make_shared<HeldPostGate>();
        const auto release = [gate] { gate->Release(); };
        // However the test ends (a failed assertion returns early), the held request is let
        // go, so the server can stop instead of waiting for ever.
        struct ReleaseAtExit
        {
            const std::function<void()> m_release;
            ~ReleaseAtExit()
            {
                m_release();
            }
        } releaseAtExit{release};
        m_server->Http().SetHandler([gate](const KelvoTest::HttpRecordedRequest& in_request) {
            if (0 == in_request.m_requestLine.find("GET "))
            {
                return KelvoTest::LoopbackHttpServer::Reply{FlagAnswer(), false};
            }
            gate->Wait();
            return KelvoTest::LoopbackHttpServer::Reply{KelvoTest::HttpLengthResponse("{}"), true};
        });
        const auto posts = [&] {
            std::size_t count = 0;
            for (const KelvoTest::HttpRecordedRequest& request : m_server->Http().Requests())
            {
                count += (0 == request.m_requestLine.find("POST /telemetry-ext ")) ? 1 : 0;
            }
            return count;
        };
        std::chrono::steady_clock::duration stopping{};
        {
            TolvaTelemetryHandler handler(m_settings);
            handler.StartForConnection(m_settings, &m_log);
            handler.AddDriverErrorInfo("HY000", "Key");
            for (int i = 0; (i < 12000) && (0 == posts()); ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_EQ(1u, posts());
            const auto start = std::chrono::steady_clock::now();
            handler.Stop();
            stopping = std::chrono::steady_clock::now() - start;
        }
        release();
        // Well within the request's time-out: the transfer was aborted, and the batch it
        // carried is not sent again.
        EXPECT_LT(stopping, std::chrono::seconds(60));
        EXPECT_TRUE(KelvoTest::AnyLogContains(m_log, "Failed to post telemetry to the server"));
        EXPECT_EQ(1u, posts());
    }

    TEST_F(TelemetryServiceTest, ARetryBudgetOfTwoThousandMillisecondsEndsAfterTwoSecondsOfWaits)
    {
        m_settings.m_telemetryRetriableCodes = {"503"};
        m_settings.m_telemetryDefaultRetryInterval = 30;
        m_settings.m_telemetryRetryTimeout = 2000;
        for (int i = 0; i < 10; ++i)
        {
            m_server->Http().AddReply(KelvoTest::HttpLengthResponse("", "503 Service Unavailable", "Retry-After: 1\r\n"));
        }
        // The waits are counted, not slept: the budget counts them as spent. (A wait of 0 is
        // the transfer asking whether the handler stops.)
        std::vector<std::int64_t> waits;
        TolvaRESTTelemetryTransport transport(
            m_settings, &m_log,
            [&](std::int64_t in_seconds) {
                if (0 != in_seconds)
                {
                    waits.push_back(in_seconds);
                }
                return false;
            },
            TolvaTelemetryHandler::FINAL_POST_TIMEOUT_MS);
        std::string body;
        EXPECT_FALSE(transport.Get(m_settings.m_featureFlagsEndpoint, {}, body));
        EXPECT_EQ((std::vector<std::int64_t>{1, 1}), waits);
        EXPECT_EQ(3u, m_server->Http().Requests().size());

        // The final post makes no retries at all.
        waits.clear();
        std::string url;
        ASSERT_TRUE(GetTelemetryUrl(m_settings, url));
        std::string reply;
        EXPECT_FALSE(transport.Post(url, {}, "{}", true, reply));
        EXPECT_TRUE(waits.empty());
        EXPECT_EQ(4u, m_server->Http().Requests().size());

        // Never in the clear, whatever URL it is handed: a plain server hears nothing.
        KelvoTest::LoopbackHttpServer plain;
        plain.AddReply(KelvoTest::HttpLengthResponse("{}"));
        EXPECT_FALSE(transport.Get("http://127.0.0.1:" + std::to_string(plain.Port()) + "/flags",
                                   {"Authorization: Bearer x"}, body));
        EXPECT_TRUE(plain.Requests().empty());
    }
}

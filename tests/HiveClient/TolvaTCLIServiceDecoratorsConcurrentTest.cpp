// Decorators of several backend connections of one ODBC connection on several threads: each
// HTTP chain keeps its own Retry-After bookkeeping, and a one-shot fault fires once.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaTCLIServiceHTTPClient.h"
#include "HiveClient/TolvaTCLIServiceTestClient.h"
#include "HiveClient/TolvaTCLIServiceThreadSafeClient.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "shared-thriftextension/HttpTestSupport.h"

namespace thrift_cli = apache::hive::service::cli::thrift;

namespace
{
    struct DecoratorsConcurrentSettings
    {
        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };
}

TEST(TolvaTCLIServiceDecoratorsConcurrent, HttpChainsRetryOnTheirOwnStates)
{
    constexpr int retryAnswers = 40;
    constexpr int callsPerThread = 20;
    KelvoTest::ServiceServerOptions options;
    options.m_transport = KelvoTest::ServiceTransportKind::Http;
    KelvoTest::ServiceTestServer server(options);
    for (int i = 0; i < retryAnswers; ++i)
    {
        server.Http().AddReply(KelvoTest::HttpLengthResponse("", (0 == i % 2) ? "429 Too Many Requests" : "503 Unavailable",
                                                             "Retry-After: 0\r\n"));
    }
    DecoratorsConcurrentSettings settings;
    settings.m_settings.m_host = "localhost";
    settings.m_settings.m_port = server.Port();
    settings.m_settings.m_transportMode = 2;
    settings.m_settings.m_httpPath = "/cliservice";
    Kelvo::Tolva::TolvaHiveCxnFactory factory(settings.m_settings, nullptr, nullptr);

    std::atomic<int> waits{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
    {
        threads.emplace_back([&] {
            Kelvo::Tolva::TolvaTCLIServiceHTTPClient client(settings.m_settings, factory, nullptr);
            client.SetSleeper([&](std::uint64_t) {
                ++waits;
                return true;
            });
            for (int call = 0; call < callsPerThread; ++call)
            {
                try
                {
                    thrift_cli::TGetInfoResp response;
                    client.GetInfo(response, thrift_cli::TGetInfoReq());
                }
                catch (...)
                {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(retryAnswers, waits.load());
    EXPECT_EQ(2u * callsPerThread, server.Requests("GetInfo").size());
}

namespace
{
    class OneShotService : public thrift_cli::TCLIServiceNull
    {
    public:
        void ExecuteStatement(thrift_cli::TExecuteStatementResp& out_response, const thrift_cli::TExecuteStatementReq&) override
        {
            out_response.status.statusCode = thrift_cli::TStatusCode::SUCCESS_STATUS;
            out_response.operationHandle.operationId.guid = "op";
        }
    };
}

TEST(TolvaTCLIServiceDecoratorsConcurrent, OneShotInsertFaultFiresOnceAcrossConnections)
{
    DecoratorsConcurrentSettings settings;
    settings.m_settings.m_testClientSettings.m_isErrorEmulationEnabled = true;
    settings.m_settings.m_testClientSettings.m_isInsertStmtTTransportExceptionAtExecuteStatement = true;
    std::atomic<int> transportFailures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            auto threadSafe = std::make_unique<Kelvo::Tolva::TolvaTCLIServiceThreadSafeClient>(
                std::make_unique<OneShotService>(), settings.m_settings, nullptr, nullptr);
            auto* socketRef = threadSafe->GetTSocketPtrRef();
            Kelvo::Tolva::TolvaTCLIServiceTestClient client(std::move(threadSafe), nullptr, settings.m_settings, socketRef);
            for (int call = 0; call < 10; ++call)
            {
                thrift_cli::TExecuteStatementReq request;
                request.statement = "INSERT INTO t VALUES (1)";
                thrift_cli::TExecuteStatementResp response;
                try
                {
                    client.ExecuteStatement(response, request);
                }
                catch (const apache::thrift::transport::TTransportException&)
                {
                    ++transportFailures;
                }
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(1, transportFailures.load());
    EXPECT_FALSE(settings.m_settings.m_testClientSettings.m_isInsertStmtTTransportExceptionAtExecuteStatement);
}

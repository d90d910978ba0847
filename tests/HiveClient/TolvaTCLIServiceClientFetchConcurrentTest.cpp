// A reconnect from another thread (a fetch heartbeat's) while a fetch waits for its reply:
// the reconnect waits for the fetch, so the connection is never replaced under it; and a
// heartbeat waiting for the connection while the first fetch re-executes its statement.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Core/TolvaDriver.h"
#include "DSI/DSIDriverSingleton.h"
#include "HiveClient/TolvaFetchHeartbeatHandler.h"
#include "HiveClient/TolvaHS2AutoQueryExecutionContext.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaSessionTestSupport.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using namespace KelvoTest;

namespace
{
    TEST(TolvaTCLIServiceClientFetchConcurrentTest, AReconnectWaitsForTheFetchOnTheConnection)
    {
        // Execution describes the result's columns through the typed-data services.
        Kelvo::Support::Testing::InstallTypedDataServices();
        SessionFixture fixture;
        fixture.m_settings.m_rowsFetchedPerBlock = 10;
        fixture.m_settings.m_isAutoReconnect = true;
        ServiceScenario scenario;
        scenario.m_pattern = "select \\* from t";
        scenario.m_columns = {{"id", tcli::TTypeId::INT_TYPE}};
        for (int i = 0; i < 20; ++i)
        {
            scenario.m_rows.push_back({std::to_string(i)});
        }
        fixture.m_server.AddScenario(scenario);
        std::shared_ptr<ServiceGate> gate = fixture.m_server.AddGate("FetchResults", 2);
        fixture.Start();
        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> listeners;
        Kelvo::Tolva::TolvaTCLIServiceClient client(&fixture.m_logger, fixture.m_settings, nullptr, nullptr, *fixture.m_pool,
                                                    *fixture.m_session, listeners);
        std::atomic<bool> cancel{false};
        auto context = client.CreateQueryExecutionContext("select * from t", cancel, false, nullptr, nullptr, nullptr);
        client.Execute(*context);
        auto buffer = Kelvo::Tolva::TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, fixture.m_settings, true);
        ASSERT_TRUE(client.FetchNext(*buffer, *context));

        std::mutex mutex;
        std::condition_variable changed;
        bool isReconnectStarted = false;
        fixture.m_logger.SetHook([&](const RecordingLogger::Entry& in_entry) {
            if (std::string::npos != in_entry.m_message.find("Attempting to reconnect"))
            {
                std::lock_guard<std::mutex> lock(mutex);
                isReconnectStarted = true;
                changed.notify_all();
            }
        });
        bool isFetched = false;
        std::thread fetcher([&] { isFetched = client.FetchNext(*buffer, *context); });
        gate->WaitUntilHeld();
        std::thread reconnecter(
            [&] { client.Reconnect(apache::thrift::transport::TTransportException("heartbeat lost"), true); });
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return isReconnectStarted; });
        }
        gate->Open();
        fetcher.join();
        reconnecter.join();
        fixture.m_logger.SetHook(nullptr);
        ASSERT_TRUE(isFetched);
        EXPECT_FALSE(buffer->HasFetchFailure());
        EXPECT_EQ(10u, buffer->m_rowSetRowCount);
        EXPECT_EQ(10, buffer->m_fetchResultsResp.results.columns.at(0).i32Val.values.at(0));
        EXPECT_EQ(20, static_cast<Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext&>(*context).m_driverSideStartRowOffset);
    }
}

namespace
{
    /// The driver of the process while it lives: a statement that finishes registers its
    /// heartbeat with the driver's manager and replaces the heartbeat it had.
    struct FetchConcurrentDriver
    {
        FetchConcurrentDriver()
        {
            Kelvo::DSI::DSIDriverSingleton::SetInstance(&m_driver, nullptr);
        }

        ~FetchConcurrentDriver()
        {
            Kelvo::DSI::DSIDriverSingleton::SetInstance(nullptr, nullptr);
        }

        Kelvo::Tolva::TolvaDriver m_driver{Kelvo::Support::kelvo_wstring(u"Kelvo"),
                                           Kelvo::Support::kelvo_wstring(u"Kelvo Quarventis ODBC Driver")};
    };

    /// The first fetch loses its connection and, unable to resume, runs its statement again
    /// while holding the connection; that replaces the statement's heartbeat, whose due beat
    /// waits for the same connection. The beat gives up and the fetch ends (they waited for
    /// each other).
    TEST(TolvaTCLIServiceClientFetchConcurrentTest, AFirstFetchThatReExecutesReplacesAHeartbeatWaitingForTheConnection)
    {
        Kelvo::Support::Testing::InstallTypedDataServices();
        FetchConcurrentDriver driver;
        ServiceServerOptions options;
        options.m_allowFetchPrior = false;
        options.m_allowFetchFirst = false;
        SessionFixture fixture(options);
        fixture.m_settings.m_rowsFetchedPerBlock = 10;
        fixture.m_settings.m_isAutoReconnect = true;
        fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        // Run and polled to its end, as a statement whose end registers its heartbeat.
        fixture.m_settings.m_useAsyncExec = true;
        fixture.m_settings.m_asyncExecPollInterval = 1;
        ServiceScenario scenario;
        scenario.m_pattern = "select \\* from t";
        scenario.m_columns = {{"id", tcli::TTypeId::INT_TYPE}};
        for (int i = 0; i < 5; ++i)
        {
            scenario.m_rows.push_back({std::to_string(i)});
        }
        fixture.m_server.AddScenario(scenario);
        fixture.m_server.AddFault({"FetchResults", 1, ServiceFaultKind::DropAfterReading});
        std::shared_ptr<ServiceGate> gate = fixture.m_server.AddGate("FetchResults", 1);
        fixture.Start();
        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> listeners;
        Kelvo::Tolva::TolvaTCLIServiceClient client(&fixture.m_logger, fixture.m_settings, nullptr, nullptr, *fixture.m_pool,
                                                    *fixture.m_session, listeners);
        std::atomic<bool> cancel{false};
        auto executed = client.CreateQueryExecutionContext("select * from t", cancel, false, nullptr, nullptr, nullptr);
        auto& context = static_cast<Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext&>(*executed);
        client.Execute(context);
        auto link = std::make_shared<Kelvo::Tolva::TolvaFetchHeartbeatLink>(&client);
        context.m_fetchHeartbeat.Replace(link);
        const tcli::TOperationHandle handle = context.m_executeResponse.operationHandle;

        auto buffer = Kelvo::Tolva::TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, fixture.m_settings, true);
        bool isFetched = false;
        std::thread fetcher([&] { isFetched = client.FetchNext(*buffer, context); });
        gate->WaitUntilHeld();
        // The fetch holds the connection now. The beat holds its link and waits for the
        // connection before the fetch goes on.
        std::mutex mutex;
        std::condition_variable changed;
        bool isBeating = false;
        fixture.m_logger.SetHook([&](const RecordingLogger::Entry& in_entry) {
            if ("SendFetchHeartbeat" == in_entry.m_functionName)
            {
                std::lock_guard<std::mutex> lock(mutex);
                isBeating = true;
                changed.notify_all();
            }
        });
        std::atomic<bool> isSent{true};
        std::thread heartbeat([&] { isSent = link->Send(handle); });
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return isBeating; });
        }
        gate->Open();
        fetcher.join();
        heartbeat.join();
        fixture.m_logger.SetHook(nullptr);

        ASSERT_TRUE(isFetched);
        EXPECT_FALSE(buffer->HasFetchFailure());
        EXPECT_EQ(5u, buffer->m_rowSetRowCount);
        EXPECT_FALSE(isSent);
        EXPECT_TRUE(link->IsStopped());
        EXPECT_NE(link.get(), context.m_fetchHeartbeat.Get());
        EXPECT_EQ(2u, fixture.m_server.Requests("ExecuteStatement").size());
        executed.reset();
    }
}

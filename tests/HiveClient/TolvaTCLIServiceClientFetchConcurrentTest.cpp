// A reconnect from another thread (a fetch heartbeat's) while a fetch waits for its reply:
// the reconnect waits for the fetch, so the connection is never replaced under it.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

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

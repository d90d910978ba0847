// Statements on several threads borrow and give back connections of one pool at once, and
// the pool's own thread sends the cancels statements leave behind.
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaTCLIServiceIf.h"

#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace
{
    /// The settings of a pool of second-generation TCP connections to the server.
    struct PoolSettings
    {
        explicit PoolSettings(const KelvoTest::ServiceTestServer& in_server)
        {
            m_settings.m_host = "localhost";
            m_settings.m_port = in_server.Port();
            m_settings.m_serverType = 2;
            m_settings.m_transportMode = 0;
        }

        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };
}

TEST(TolvaHiveCxnPoolConcurrent, ThreadsBorrowAndReleaseWithoutLosingConnections)
{
    KelvoTest::ServiceTestServer server;
    PoolSettings held(server);
    Kelvo::Tolva::TolvaSettings& settings = held.m_settings;
    settings.m_maxNumIdleCxns = 2;
    Kelvo::Tolva::TolvaHiveCxnPool pool(settings, nullptr, nullptr);

    constexpr int POOL_THREADS = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < POOL_THREADS; ++t)
    {
        threads.emplace_back([&pool] {
            try
            {
                for (int i = 0; i < 20; ++i)
                {
                    // A handle made here and given back on another thread releases the same.
                    std::unique_ptr<Kelvo::Tolva::TolvaBackendCxn> handle = pool.GetHS2Cxn();
                    std::thread([moved = std::move(handle)]() mutable { moved.reset(); }).join();
                }
            }
            catch (...)
            {
                ADD_FAILURE() << "borrowing failed";
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // Every idle connection is distinct, and no more than the limit stayed.
    std::set<Kelvo::Tolva::TolvaTCLIServiceIf*> idle;
    std::vector<std::unique_ptr<Kelvo::Tolva::TolvaBackendCxn>> handles;
    while (auto handle = pool.GetIdleHS2Cxn())
    {
        EXPECT_TRUE(idle.insert(handle->GetCxn()).second);
        handles.push_back(std::move(handle));
    }
    EXPECT_GE(2u, idle.size());
    EXPECT_LE(1u, idle.size());
}

// The cancels the pool sends after a statement gave up: each reaches the server from the
// pool's own thread while the caller goes on, and the pool's end does not wait for a server
// that holds a cancel's reply (far short of its CancelTimeout).
TEST(TolvaHiveCxnPoolConcurrent, CancelsLeftBehindAreSentAndThePoolsEndEndsTheOneHeld)
{
    KelvoTest::ServiceTestServer server;
    std::shared_ptr<KelvoTest::ServiceGate> gate = server.AddGate("CancelOperation", 2);
    PoolSettings held(server);
    Kelvo::Tolva::TolvaSettings& settings = held.m_settings;
    settings.m_cancelTimeout = 300;
    auto pool = std::make_unique<Kelvo::Tolva::TolvaHiveCxnPool>(settings, nullptr, nullptr);
    apache::hive::service::cli::thrift::TOperationHandle first;
    first.operationId.__set_guid("first-operation");
    apache::hive::service::cli::thrift::TOperationHandle second;
    second.operationId.__set_guid("second-operation");
    apache::hive::service::cli::thrift::TOperationHandle third;
    third.operationId.__set_guid("third-operation");
    pool->CancelLater(first);
    pool->CancelLater(second);
    // Queued behind the held one: dropped at the pool's end.
    pool->CancelLater(third);
    gate->WaitUntilHeld();
    std::future<void> ending = std::async(std::launch::async, [&pool] { pool.reset(); });
    // Far beyond the interrupt, far short of the cancel time-out.
    EXPECT_EQ(std::future_status::ready, ending.wait_for(std::chrono::seconds(30))) << "the pool's end waits for the held cancel";
    gate->Open();
    ending.get();
    const std::vector<KelvoTest::ServiceRequestRecord> cancels = server.Requests("CancelOperation");
    ASSERT_EQ(2u, cancels.size());
    EXPECT_EQ("first-operation", cancels[0].As<apache::hive::service::cli::thrift::TCancelOperationReq>().operationHandle.operationId.guid);
    EXPECT_EQ("second-operation", cancels[1].As<apache::hive::service::cli::thrift::TCancelOperationReq>().operationHandle.operationId.guid);
}

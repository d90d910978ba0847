// Statements on several threads borrow and give back connections of one pool at once.
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaTCLIServiceIf.h"

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

TEST(TolvaHiveCxnPoolConcurrent, ThreadsBorrowAndReleaseWithoutLosingConnections)
{
    KelvoTest::ServiceTestServer server;
    Kelvo::Support::CriticalSection locks[3];
    Kelvo::Tolva::TolvaSettings settings{&locks[0], &locks[1], &locks[2]};
    settings.m_host = "localhost";
    settings.m_port = server.Port();
    settings.m_serverType = 2;
    settings.m_transportMode = 0;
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

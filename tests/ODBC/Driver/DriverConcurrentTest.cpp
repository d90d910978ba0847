/*
 * Runs environment allocation and handle generation on several threads at once and checks that
 * nothing is lost, mixed up or left over. Workers count problems in an atomic, and the main thread
 * judges the total after joining them. The first test goes through the ODBC entry points and the
 * shared driver, the second works directly on two handle maps fed by one generator.
 */
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ODBC/CInterface/DriverState.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Driver/HandleMap.h"
#include "ODBC/Driver/ObjectWithHandle.h"
#include "ODBC/ODBCTestSupport.h"
#include "DSI/SharedSingletonManager.h"

namespace
{
    using Kelvo::ODBC::DriverSingleton;
    using Kelvo::ODBC::DriverState;
    using Kelvo::ODBC::ObjectWithHandle;

    class Entry : public ObjectWithHandle
    {
    };

    TEST(DriverConcurrentTest, EnvironmentsAllocatedAndFreedOnManyThreadsShareOneDriverAtATime)
    {
        KelvoTest::ODBCDriverEnvironment settings;
        constexpr int THREADS = 4;
        constexpr int CYCLES = 25;
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
        {
            // Only the counter is captured, by reference, so the threads must be joined before it
            // goes out of scope. The constants need no capture.
            threads.emplace_back([&failures]() {
                for (int cycle = 0; cycle < CYCLES; ++cycle)
                {
                    SQLHANDLE environment = nullptr;
                    if (SQL_SUCCESS != SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))
                    {
                        ++failures;
                        // Without an environment there is nothing to free, so the round is skipped
                        // after being counted once.
                        continue;
                    }
                    if (SQL_SUCCESS != SQLFreeHandle(SQL_HANDLE_ENV, environment))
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
        // Rounds overlap in no fixed order, so the driver may start and stop many times during the
        // 4 * 25 = 100 allocations. Only the end state is certain: with every environment freed,
        // nothing remains.
        EXPECT_EQ(DriverState::STATE_NOT_INITIALIZED, DriverState::Get());
        EXPECT_FALSE(DriverSingleton::HasInstance());
        EXPECT_EQ(0u, Kelvo::DSI::SharedSingletonManager::GetInitCount());
    }

    TEST(DriverConcurrentTest, GeneratedHandlesStayUniqueAndFoundWhileOtherThreadsChurn)
    {
        // One generator feeds both maps, so a handle value in use in one must be unknown to the
        // other.
        Kelvo::Support::HandleGenerator<void*> generator;
        Kelvo::ODBC::GeneratedHandleMap statements(&generator);
        Kelvo::ODBC::GeneratedHandleMap connections(&generator);
        constexpr int THREADS = 4;
        constexpr int ROUNDS = 500;
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
        {
            // The thread number is captured by value because the loop goes on changing it while
            // the thread starts.
            threads.emplace_back([&, t]() {
                // Even threads use one map and odd threads the other, so two threads compete
                // within each map and all four for the generator.
                Kelvo::ODBC::GeneratedHandleMap& map = (0 == t % 2) ? statements : connections;
                Kelvo::ODBC::GeneratedHandleMap& other = (0 == t % 2) ? connections : statements;
                std::vector<std::unique_ptr<Entry>> entries(8);
                for (int round = 0; round < ROUNDS; ++round)
                {
                    for (auto& entry : entries)
                    {
                        entry = std::make_unique<Entry>();
                        map.GenerateHandle(entry.get());
                    }
                    for (auto& entry : entries)
                    {
                        // Looks for two faults: a handle that leads to another object, and one
                        // that is also known to the other map.
                        if ((map.GetObject(entry->GetHandle()) != entry.get()) ||
                            (nullptr != other.GetObject(entry->GetHandle())))
                        {
                            ++failures;
                        }
                    }
                    for (auto& entry : entries)
                    {
                        // Removal has to come before the next round, where replacing the entries
                        // destroys them; otherwise the map would keep pointers to dead objects.
                        map.RemoveHandle(entry->GetHandle());
                    }
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(0, failures.load());
    }
}

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Core/TolvaCoreTestSupport.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "Core/TolvaLogger.h"
#include "Support/ThreadTestHelpers.h"
#include "HiveClient/TolvaSessionManager.h"

namespace
{
    using Kelvo::Tolva::TolvaLogger;

    TEST(TolvaConnectionLogConcurrentTest, TwoThreadsCreatingOneConnectionsLogGetOneLogger)
    {
        KelvoTest::ScopedDriverSettings settings;
        // Two askers, and many: the ones that find the slot being made wait for that logger.
        for (const int askers : {2, 8})
        {
            for (int round = 0; round < 20; ++round)
            {
                std::unique_ptr<TolvaLogger> logger;
                std::atomic<TolvaLogger*> view{nullptr};
                const std::uint64_t before = TolvaLogger::PeekNextConnectionNumber();
                std::atomic<bool> go{false};
                std::vector<TolvaLogger*> seen(static_cast<std::size_t>(askers), nullptr);
                std::vector<std::thread> threads;
                for (int i = 0; i < askers; ++i)
                {
                    threads.emplace_back([&, i] {
                        while (!go.load())
                        {
                            std::this_thread::yield();
                        }
                        seen[static_cast<std::size_t>(i)] = TolvaLogger::GetOrCreateConnectionLogger(logger, view);
                    });
                }
                go = true;
                for (std::thread& thread : threads)
                {
                    thread.join();
                }
                ASSERT_NE(nullptr, seen[0]) << askers;
                for (TolvaLogger* const each : seen)
                {
                    EXPECT_EQ(seen[0], each) << askers;
                }
                EXPECT_EQ(logger.get(), seen[0]) << askers;
                EXPECT_EQ(logger.get(), view.load()) << askers;
                // One logger, one number.
                EXPECT_EQ(before + 1, TolvaLogger::PeekNextConnectionNumber()) << askers;
            }
        }
    }

    /// A client that, while the manager's lock is held around it, lets the other thread take
    /// the session manager's lock before it returns.
    class HandOverClient : public Kelvo::Tolva::ITolvaHiveClient
    {
    public:
        HandOverClient(KelvoTest::Gate& in_inside, KelvoTest::Gate& in_sessionHeld) : m_inside(in_inside), m_sessionHeld(in_sessionHeld)
        {
        }

        void ExecuteStatement(const std::string&, void*) override
        {
            m_inside.Open();
            m_sessionHeld.Pass();
        }

        std::string GetServerName() override
        {
            return "Spark SQL";
        }

        std::string GetServerVersion() override
        {
            return "3.5.0";
        }

        void SendCommit() override
        {
        }

        void TestConnection() override
        {
        }

    private:
        KelvoTest::Gate& m_inside;
        KelvoTest::Gate& m_sessionHeld;
    };

    TEST(TolvaCurrentDatabaseManagerConcurrentTest, SessionLockThenManagerLockAlways)
    {
        // One thread changes the catalog through the manager while the session manager,
        // holding its own lock, runs a USE through the same manager. The manager hands what
        // the session manager must learn over only after releasing its own lock, so both
        // finish; taking the locks the other way round would deadlock here every time.
        KelvoTest::ScopedRecordingClients clients;
        KelvoTest::DriverCoreFixture core;
        auto connection = core.MakeConnection();
        connection->GetSettings().m_isServerSupportsCatalogs = true;
        Kelvo::Tolva::TolvaCurrentDatabaseManager* const manager = connection->GetCurrentDatabaseManager();
        Kelvo::Tolva::TolvaSessionManager* const session = connection->GetSessionManager();

        KelvoTest::Gate inside;
        KelvoTest::Gate sessionHeld;
        std::thread application([&] {
            HandOverClient client(inside, sessionHeld);
            EXPECT_TRUE(manager->ExecuteDatabaseOrCatalogSettingStatement("USE CATALOG app", &client, nullptr));
        });
        std::thread sessionThread([&] {
            inside.Pass();
            Kelvo::Support::CriticalSectionLock lock(session->GetLock());
            sessionHeld.Open();
            KelvoTest::RecordingHiveClient client;
            EXPECT_TRUE(manager->ExecuteDatabaseOrCatalogSettingStatement("USE CATALOG restored", &client, nullptr));
        });
        application.join();
        sessionThread.join();

        // The session manager ends with what the manager ends with.
        EXPECT_EQ(manager->GetCurrentCatalog(), session->GetInitialCatalog());
        EXPECT_EQ("default", session->GetInitialSchema());
    }
}

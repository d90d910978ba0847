// The session manager and the property managers under several threads: one session for
// concurrent reopeners, no lock-order inversion with the current-database manager, readers
// of a property waiting while it is being set.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HiveClient/TolvaSessionTestSupport.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "HiveClient/TolvaUniqueColumnNameManager.h"

using namespace KelvoTest;

namespace
{
    TEST(TolvaSessionManagerConcurrentTest, TwoThreadsWithOneStaleHandleEndOnOneSession)
    {
        for (int round = 0; round < 10; ++round)
        {
            SessionFixture fixture;
            Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
            const tcli::TSessionHandle stale = session.GetSession(fixture.Cxn());
            tcli::TSessionHandle seen[2] = {stale, stale};
            std::atomic<bool> go{false};
            std::vector<std::thread> threads;
            for (int i = 0; i < 2; ++i)
            {
                threads.emplace_back([&, i] {
                    // Each thread uses its own pooled connection, as statements do.
                    auto cxn = fixture.m_pool->GetHS2Cxn();
                    while (!go.load())
                    {
                        std::this_thread::yield();
                    }
                    session.OpenNewSession(seen[i], cxn->GetCxn());
                });
            }
            go = true;
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            EXPECT_EQ(seen[0], seen[1]);
            EXPECT_NE(stale, seen[0]);
            EXPECT_EQ(2u, fixture.OpenSessions().size());
            EXPECT_EQ(1, fixture.m_server.OpenSessions());
        }
    }

    /// A client whose statement, run while the current-database manager holds its lock,
    /// changes the session's initial catalog.
    class NamespaceChangingClient : public Kelvo::Tolva::ITolvaHiveClient
    {
    public:
        explicit NamespaceChangingClient(Kelvo::Tolva::TolvaSessionManager& in_session) : m_session(in_session)
        {
        }

        void ExecuteStatement(const std::string& in_statement, void*) override
        {
            m_session.SetCatalogInInitialNamespace(in_statement.substr(in_statement.rfind(' ') + 1));
        }

        std::string GetServerName() override
        {
            return "test";
        }

        std::string GetServerVersion() override
        {
            return "1";
        }

        void SendCommit() override
        {
        }

        void TestConnection() override
        {
        }

    private:
        Kelvo::Tolva::TolvaSessionManager& m_session;
    };

    TEST(TolvaSessionManagerConcurrentTest, CurrentDatabaseManagerAndGetSessionTakeNoLocksInReverse)
    {
        // One thread re-initialises the session (session lock, then the manager's lock for
        // the USE statements); the other changes the initial catalog while holding the
        // manager's lock. The request lock the second takes is never held around anything,
        // so the two finish, and ThreadSanitizer finds no inverted order.
        ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = ServiceNamespaceAnswer::Present;
        SessionFixture fixture(options);
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        fixture.m_settings.m_isServerSupportsCatalogs = true;
        session.GetSession(fixture.Cxn());

        std::thread sessionThread([&] {
            auto cxn = fixture.m_pool->GetHS2Cxn();
            for (int round = 0; round < 20; ++round)
            {
                session.ReinitializeSession();
                session.GetSession(cxn->GetCxn());
            }
        });
        std::thread catalogThread([&] {
            NamespaceChangingClient client(session);
            for (int round = 0; round < 20; ++round)
            {
                fixture.m_manager->ExecuteDatabaseOrCatalogSettingStatement("USE CATALOG c" + std::to_string(round),
                                                                             &client, nullptr);
            }
        });
        sessionThread.join();
        catalogThread.join();
        EXPECT_EQ("c19", session.GetInitialCatalog());
    }

    TEST(TolvaSessionManagerConcurrentTest, AReaderWaitsWhileItsPropertyIsBeingSet)
    {
        SessionFixture fixture;
        const auto gate = fixture.m_server.AddGate("ExecuteStatement", 1);
        fixture.Start();
        Kelvo::Tolva::TolvaUniqueColumnNameManager unique(nullptr, &fixture.m_settings, {});
        const std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> listeners{&unique};
        Kelvo::Tolva::TolvaTCLIServiceClient client(&fixture.m_logger, fixture.m_settings, nullptr, nullptr,
                                                    *fixture.m_pool, *fixture.m_session, listeners);
        std::thread setter([&] { client.ExecuteStatement("set hive.resultset.use.unique.column.names=true", nullptr); });
        gate->WaitUntilHeld();
        // The statement is on the server: a reader now must see its outcome, not the old
        // value.
        bool seen = false;
        std::thread reader([&] { seen = unique.IsUniqueColumnNameEnabled(nullptr); });
        for (int i = 0; i < 1000; ++i)
        {
            std::this_thread::yield();
        }
        gate->Open();
        setter.join();
        reader.join();
        EXPECT_TRUE(seen);
    }
}

namespace
{
    /// A session re-opened (which sets the session's switches again from the server's answer)
    /// and connections of the pool opening (each reads the socket time-out) while the connect
    /// rewrites the socket time-out and statements read the switches: the threads meet on
    /// those settings, which a ThreadSanitizer build checks. Each re-open opens a session, and
    /// the switches read as the server's answer says once the threads are done.
    TEST(TolvaSessionManagerConcurrentTest, SessionSwitchesAndTheSocketTimeOutAreReadWhileRewritten)
    {
        SessionFixture fixture;
        Kelvo::Tolva::TolvaSessionManager& session = fixture.Start();
        Kelvo::Tolva::TolvaSettings& s = fixture.m_settings;
        constexpr int ROUNDS = 8;
        std::atomic<bool> isDone{false};
        std::atomic<int> seen{0};
        std::thread reopener([&] {
            auto cxn = fixture.m_pool->GetHS2Cxn();
            tcli::TSessionHandle handle = session.GetSession(cxn->GetCxn());
            for (int round = 0; round < ROUNDS; ++round)
            {
                session.OpenNewSession(handle, cxn->GetCxn());
            }
        });
        std::thread opener([&] {
            for (int round = 0; round < ROUNDS; ++round)
            {
                // A new connection each time: a given-back one would be lent again.
                std::unique_ptr<Kelvo::Tolva::TolvaBackendCxn> cxn = fixture.m_pool->GetHS2Cxn();
                fixture.m_pool->Discard(std::move(cxn));
            }
        });
        std::thread connect([&] {
            for (int round = 0; !isDone.load(); ++round)
            {
                s.m_socketTimeout = (0 == round % 2) ? 60 : 61;
            }
        });
        std::thread statement([&] {
            while (!isDone.load())
            {
                const bool switches[] = {s.m_useNativeQuery, s.m_isServerProtocolV1OrLater, s.m_isServerSupportsCatalogs,
                                         s.m_isServerSupportsQuarventisCatalogSsp};
                seen += switches[1] ? 1 : 0;
            }
        });
        reopener.join();
        opener.join();
        isDone = true;
        connect.join();
        statement.join();
        EXPECT_EQ(1 + ROUNDS, static_cast<int>(fixture.OpenSessions().size()));
        EXPECT_TRUE(s.m_isServerProtocolV1OrLater);
        EXPECT_LE(60, static_cast<int>(s.m_socketTimeout));
    }
}

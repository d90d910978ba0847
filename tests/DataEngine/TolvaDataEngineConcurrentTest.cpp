// The executor's cancel and the result set's fetch thread against the service test server:
// a cancel from a second thread while the statement runs or while a fetch is held, and a
// result set destroyed while its fetch thread waits for a buffer or on a server that never
// answers; data engines of several connections made and written on their threads at once.
// Held replies are gates the test opens; nothing depends on timing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DataEngine/TolvaDataEngineTestSupport.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "Support/AttributeData.h"

namespace
{
    using KelvoTest::DataEngineFixture;

    /// Rows 1 to in_count.
    std::vector<std::vector<KelvoTest::ServiceCell>> ConcurrentRows(int in_count)
    {
        std::vector<std::vector<KelvoTest::ServiceCell>> rows;
        for (int i = 1; i <= in_count; ++i)
        {
            rows.push_back({std::to_string(i), "r" + std::to_string(i)});
        }
        return rows;
    }

    // The engines of every connection start from one shared list of property values: an
    // engine's write, on its own thread, must go to a copy and reach no other engine.
    TEST(TolvaDataEngineConcurrentTest, EnginesOfSeveralConnectionsWrittenAtOnceKeepTheirWritesToThemselves)
    {
        namespace se = Kelvo::SQLEngine;
        using Kelvo::Support::kelvo_wstring;
        constexpr int CONNECTIONS = 4;
        constexpr int ENGINES = 40;
        std::vector<std::unique_ptr<DataEngineFixture>> fixtures;
        for (int i = 0; i < CONNECTIONS; ++i)
        {
            fixtures.push_back(std::make_unique<DataEngineFixture>());
        }
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < CONNECTIONS; ++i)
        {
            threads.emplace_back([&, i] {
                const auto isText = [](const Kelvo::Support::AttributeData* in_value, const char16_t* in_text) {
                    return kelvo_wstring(in_text) == in_value->GetWStringValue();
                };
                for (int e = 0; e < ENGINES; ++e)
                {
                    std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> engine = fixtures[i]->Engine();
                    const bool isFresh = isText(engine->GetProperty(se::DEP_PREDICATE_MODE), u"N") &&
                                         isText(engine->GetProperty(se::DEP_RELATIONAL_POST_PASS), u"Y");
                    engine->SetProperty(se::DEP_PREDICATE_MODE,
                                        Kelvo::Support::AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y")));
                    const bool isWritten = isText(engine->GetProperty(se::DEP_PREDICATE_MODE), u"Y");
                    wrong += (isFresh && isWritten) ? 0 : 1;
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(0, wrong.load());
        // Each fixture restores the client creator it found: the last made goes first.
        while (!fixtures.empty())
        {
            fixtures.pop_back();
        }
    }

    TEST(TolvaDataEngineConcurrentTest, ACancelWhileTheStatementRunsEndsItWithHY008)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"AsyncExecPollInterval", "1"}});
        KelvoTest::ServiceScenario scenario = KelvoTest::EngineRows("select id, name from slow", ConcurrentRows(1));
        scenario.m_runningPolls = -1;
        fixture.m_server.AddScenario(scenario);
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("select id, name from slow");
        const std::size_t polls = fixture.m_server.Requests("GetOperationStatus").size();

        KelvoTest::ExecuteOutcome outcome;
        std::thread running([&] { outcome = KelvoTest::ExecuteOutcomeOf([&] { KelvoTest::EngineExecute(*executor); }); });
        // The statement is running once the server answered a poll of it.
        while (fixture.m_server.Requests("GetOperationStatus").size() <= polls)
        {
            fixture.m_server.WaitForRequests(fixture.m_server.Requests().size() + 1);
        }
        executor->CancelExecute();
        running.join();
        EXPECT_EQ("HY008", outcome.m_state);
        EXPECT_EQ("TolvaQueryCancelled", outcome.m_key);
    }

    TEST(TolvaDataEngineConcurrentTest, ACancelWhileAFetchIsHeldEndsTheNextRowMoveWithHY008)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"RowsFetchedPerBlock", "2"}});
        fixture.m_server.AddScenario(KelvoTest::EngineRows("select id, name from many", ConcurrentRows(5)));
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("select id, name from many");
        KelvoTest::EngineExecute(*executor);
        const std::shared_ptr<KelvoTest::ServiceGate> gate =
            fixture.m_server.AddGate("FetchResults", fixture.NextCall("FetchResults"));
        Kelvo::DSI::IResult* const result = executor->GetResults()->GetCurrentResult();

        std::size_t rows = 0;
        KelvoTest::ExecuteOutcome outcome;
        std::thread reading([&] {
            outcome = KelvoTest::ExecuteOutcomeOf([&] {
                while (result->Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
                {
                    ++rows;
                }
            });
        });
        gate->WaitUntilHeld();
        executor->CancelExecute();
        gate->Open();
        reading.join();
        EXPECT_EQ("HY008", outcome.m_state);
        EXPECT_EQ("TolvaQueryCancelled", outcome.m_key);
        EXPECT_LT(rows, 5u);
        // The flag stays until cleared: every later move says so too.
        EXPECT_EQ("HY008", KelvoTest::ExecuteOutcomeOf([&] { result->Move(Kelvo::DSI::DSI_DIR_NEXT, 0); }).m_state);
    }

    TEST(TolvaDataEngineConcurrentTest, AResultSetWhoseFetchThreadWaitsForABufferIsDestroyed)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"RowsFetchedPerBlock", "2"}});
        fixture.m_server.AddScenario(KelvoTest::EngineRows("select id, name from many", ConcurrentRows(9)));
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("select id, name from many");
        KelvoTest::EngineExecute(*executor);
        Kelvo::DSI::IResult* const result = executor->GetResults()->GetCurrentResult();
        ASSERT_TRUE(result->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        // The thread fetches the row set after this one, then waits until the reader frees
        // a buffer; destroying the result set ends it.
        executor.reset();
        SUCCEED();
    }

    TEST(TolvaDataEngineConcurrentTest, AResultSetWhoseFetchThreadWaitsOnASilentServerIsDestroyed)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"RowsFetchedPerBlock", "2"}});
        fixture.m_server.AddScenario(KelvoTest::EngineRows("select id, name from many", ConcurrentRows(5)));
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("select id, name from many");
        KelvoTest::EngineExecute(*executor);
        // The server never answers the next fetch (the gate opens only when the server stops).
        const std::shared_ptr<KelvoTest::ServiceGate> gate =
            fixture.m_server.AddGate("FetchResults", fixture.NextCall("FetchResults"));
        Kelvo::DSI::IResult* const result = executor->GetResults()->GetCurrentResult();
        ASSERT_TRUE(result->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        gate->WaitUntilHeld();
        // The destruction cancels the operation and breaks the wait; it returns with the
        // thread joined while the gate is still shut. The cancel goes out from the
        // connection's own thread, after the destruction returned.
        executor.reset();
        EXPECT_TRUE(gate->IsHeld());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (fixture.m_server.Requests("CancelOperation").empty() && (std::chrono::steady_clock::now() < giveUp))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(fixture.m_server.Requests("CancelOperation").empty());
    }
}

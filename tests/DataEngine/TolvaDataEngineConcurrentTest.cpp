// The executor's cancel and the result set's fetch thread against the service test server:
// a cancel from a second thread while the statement runs or while a fetch is held, and a
// result set destroyed while its fetch thread waits for a buffer or on a server that never
// answers. Held replies are gates the test opens; nothing depends on timing.
#include <gtest/gtest.h>

#include <thread>

#include "DataEngine/TolvaDataEngineTestSupport.h"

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
        // thread joined while the gate is still shut.
        executor.reset();
        EXPECT_TRUE(gate->IsHeld());
        EXPECT_FALSE(fixture.m_server.Requests("CancelOperation").empty());
    }
}

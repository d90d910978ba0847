/*
 * Races the end of a task's run against its deletion by another thread. The worker runs a fetch
 * task while the test thread polls it and deletes it once complete, possibly before Run has
 * returned.
 */
#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "ODBC/CInterface/StatementTasks.h"
#include "ODBC/TaskTestSupport.h"

namespace
{
    using Kelvo::ODBC::SQLFetchTask;

    // Atomic because the handler runs on the worker threads; static because the handler is a plain
    // function without access to the fixture.
    std::atomic<int> s_concurrentEndEvents{0};

    void CountConcurrentEndEvents(int in_event, void* /* in_context */)
    {
        if (5 == in_event)
        {
            s_concurrentEndEvents.fetch_add(1);
        }
    }

    class ODBCTaskRunConcurrentTest : public KelvoTest::TaskDriverFixture
    {
    protected:
        ODBCTaskRunConcurrentTest() : TaskDriverFixture(Kelvo::Support::LOG_ERROR, &CountConcurrentEndEvents)
        {
            s_concurrentEndEvents = 0;
        }

        KelvoTest::StandInTaskStatement m_statement;
    };

    TEST_F(ODBCTaskRunConcurrentTest, TheCollectorMayDeleteTheTaskTheMomentItIsComplete)
    {
        // The run still sends its end notification after storing the result: it must do so
        // from its own stack, never from the task the collector has just deleted.
        constexpr int RUNS = 200;
        m_statement.m_behaviour = [] { return SQLRETURN{SQL_NO_DATA}; };
        for (int run = 0; run < RUNS; ++run)
        {
            auto* task = new SQLFetchTask(m_statement, SQLFetchTask::Parameters{});
            std::thread worker([task] { task->Run(); });
            SQLRETURN result = SQL_SUCCESS;
            while (!task->IsCompleted(result))
            {
                std::this_thread::yield();
            }
            // Must stay ahead of the join: joining first would let Run return, and nothing would
            // be raced.
            delete task;
            EXPECT_EQ(SQL_NO_DATA, result);
            worker.join();
        }
        EXPECT_EQ(RUNS, s_concurrentEndEvents.load());
    }
}

// The call frame with calls on several threads and tasks on the process thread pool. Gated
// by events, never by timing.

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "ODBC/CallFrameTestSupport.h"

namespace
{
    using KelvoTest::FrameStatement;
    using KelvoTest::OperationGate;

    // Adds nothing to the shared fixture; the separate type gives these tests a suite name of
    // their own.
    class CallFrameConcurrentTest : public KelvoTest::TaskDriverFixture
    {
    };

    TEST_F(CallFrameConcurrentTest, AsynchronousExecutionIsPolledUntilTheGateOpensThenCollected)
    {
        FrameStatement statement;
        OperationGate gate;
        // From here SQLExecDirectW starts a task and returns SQL_STILL_EXECUTING; repeating the
        // call polls that task.
        statement.SetExecutionModeAtomic(true);
        // The operation blocks in the gate until it is opened. Its code differs from plain
        // SQL_SUCCESS so that the result collected at the end can be recognised as the operation's
        // own.
        statement.m_connection.m_behaviour = [&gate]() { return gate.Pass(SQL_SUCCESS_WITH_INFO); };
        statement.m_onCancel = [&gate]() { gate.Open(); };
        SQLWCHAR text[] = {u'S', u'E', u'L', 0};

        ASSERT_EQ(SQL_STILL_EXECUTING, ::SQLExecDirectW(statement.Handle(), text, SQL_NTS));
        // Waits until the task is inside the operation, so the calls below meet a running task and
        // not one still queued.
        gate.WaitArrived();
        EXPECT_EQ(SQL_STILL_EXECUTING, ::SQLExecDirectW(statement.Handle(), text, SQL_NTS));
        // The ANSI form polls the task that the wide form started: both count as the same
        // function.
        EXPECT_EQ(SQL_STILL_EXECUTING, ::SQLExecDirect(statement.Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>("SEL")), SQL_NTS));
        // Another function while the task runs: refused, no record, the task goes on.
        EXPECT_EQ(SQL_ERROR, ::SQLFetch(statement.Handle()));
        EXPECT_EQ(std::vector<std::string>{}, KelvoTest::States(statement.m_diagnostics));
        // Freeing the statement under its task is refused.
        EXPECT_EQ(SQL_ERROR, ::SQLFreeHandle(SQL_HANDLE_STMT, statement.Handle()));
        EXPECT_EQ(std::vector<std::string>{"HY010"}, KelvoTest::States(statement.m_diagnostics));
        // The cancel reaches the running operation (it opens the gate here).
        EXPECT_EQ(SQL_SUCCESS, ::SQLCancel(statement.Handle()));
        // The gate is opened through the cancel callback alone, so the polling loop below can end
        // just because the cancel reached the statement.
        EXPECT_EQ(1, statement.m_cancels);

        SQLRETURN collected = SQL_STILL_EXECUTING;
        // An open gate does not mean that the task has finished, so the same function is repeated
        // until it returns something other than SQL_STILL_EXECUTING.
        while (SQL_STILL_EXECUTING == collected)
        {
            collected = ::SQLExecDirectW(statement.Handle(), text, SQL_NTS);
        }
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, collected);
        // Collecting the result also takes the task off the statement, which leaves it free for
        // another function.
        EXPECT_EQ(nullptr, statement.GetTask());
    }

    TEST_F(CallFrameConcurrentTest, CallsWaitForASynchronousCallAlsoWhenItThrew)
    {
        // The waiting calls must be released in both cases. If an exception left the statement
        // marked as busy, second and third would hang.
        for (const bool throws : {false, true})
        {
            FrameStatement statement;
            OperationGate gate;
            std::atomic<int> calls{0};
            statement.m_connection.m_behaviour = [&]() -> SQLRETURN {
                // The first call alone stops at the gate; the later ones return at once. The
                // counter is atomic because the calls come from different threads.
                if (1 == ++calls)
                {
                    gate.Pass(SQL_SUCCESS);
                    if (throws)
                    {
                        throw std::runtime_error("first call failed");
                    }
                }
                return SQL_SUCCESS;
            };
            // std::launch::async forces a thread of its own. A deferred call would not start
            // before get(), and WaitArrived would then block forever.
            std::future<SQLRETURN> first = std::async(std::launch::async, [&]() { return ::SQLFetch(statement.Handle()); });
            gate.WaitArrived();
            std::future<SQLRETURN> second = std::async(std::launch::async, [&]() { return ::SQLFetch(statement.Handle()); });
            std::future<SQLRETURN> third = std::async(std::launch::async, [&]() { return ::SQLFetch(statement.Handle()); });
            gate.Open();
            // The exception turns into SQL_ERROR for the call that raised it; the calls that
            // waited run their own operation and succeed.
            EXPECT_EQ(throws ? SQL_ERROR : SQL_SUCCESS, first.get());
            EXPECT_EQ(SQL_SUCCESS, second.get());
            EXPECT_EQ(SQL_SUCCESS, third.get());
            EXPECT_EQ(3, calls.load());
            EXPECT_FALSE(statement.IsOperationExecutingSynchronously());
        }
    }

    TEST_F(CallFrameConcurrentTest, GetDataWaitsForASynchronousCallOnTheStatement)
    {
        // The call already running on the statement: a fetch (task frame) or another
        // SQLGetData (its lean road).
        const std::vector<std::function<SQLRETURN(SQLHSTMT)>> runningCalls = {
            [](SQLHSTMT in_handle) { return ::SQLFetch(in_handle); },
            [](SQLHSTMT in_handle) {
                char target[8] = {};
                SQLLEN indicator = 0;
                return ::SQLGetData(in_handle, 1, SQL_C_CHAR, target, sizeof(target), &indicator);
            },
        };
        for (const auto& running : runningCalls)
        {
            FrameStatement statement;
            OperationGate gate;
            std::atomic<int> calls{0};
            statement.m_connection.m_behaviour = [&]() -> SQLRETURN {
                // The first call is held whichever function made it, so both kinds of running call
                // share this behaviour and the SQLGetData below comes second.
                return (1 == ++calls) ? gate.Pass(SQL_SUCCESS) : SQL_SUCCESS;
            };
            std::future<SQLRETURN> first = std::async(std::launch::async, [&]() { return running(statement.Handle()); });
            gate.WaitArrived();
            std::future<SQLRETURN> second = std::async(std::launch::async, [&]() {
                char target[8] = {};
                SQLLEN indicator = 0;
                return ::SQLGetData(statement.Handle(), 1, SQL_C_CHAR, target, sizeof(target), &indicator);
            });
            // The gate opens only once the second call is counted as waiting, or has
            // answered without waiting (the fault this shows).
            while (!statement.HasSynchronousWaiters() &&
                   (std::future_status::ready != second.wait_for(std::chrono::seconds(0))))
            {
                // wait_for with zero seconds merely asks for the state. Yielding lets the second
                // thread move on without a fixed sleep.
                std::this_thread::yield();
            }
            gate.Open();
            EXPECT_EQ(SQL_SUCCESS, first.get());
            EXPECT_EQ(SQL_SUCCESS, second.get());
            // Waiting is not an error: SQLGetData succeeds afterwards and leaves no diagnostic
            // record.
            EXPECT_EQ(std::vector<std::string>{}, KelvoTest::States(statement.m_diagnostics));
            EXPECT_EQ(2, calls.load());
            EXPECT_FALSE(statement.IsOperationExecutingSynchronously());
        }
    }

    TEST_F(CallFrameConcurrentTest, WaitersWokenTogetherNeverReplaceATaskOneOfThemStarted)
    {
        FrameStatement statement;
        OperationGate syncGate;
        OperationGate taskGate;
        std::atomic<int> calls{0};
        // Two gates separate the phases: call 1 is the synchronous fetch, and a later one belongs
        // to a task. taskGate stays closed until both waiters have answered, otherwise one of them
        // could find the task finished and collect it.
        statement.m_connection.m_behaviour = [&]() -> SQLRETURN {
            const int call = ++calls;
            if (1 == call)
            {
                return syncGate.Pass(SQL_SUCCESS);
            }
            return taskGate.Pass(SQL_SUCCESS);
        };
        std::future<SQLRETURN> first = std::async(std::launch::async, [&]() { return ::SQLFetch(statement.Handle()); });
        syncGate.WaitArrived();
        // The mode changes while the first fetch is already running synchronously, so that fetch
        // still returns its own result and the mode applies to the two calls started next.
        statement.SetExecutionModeAtomic(true);
        std::future<SQLRETURN> second = std::async(std::launch::async, [&]() { return ::SQLFetch(statement.Handle()); });
        std::future<SQLRETURN> third = std::async(std::launch::async, [&]() { return ::SQLFetch(statement.Handle()); });
        syncGate.Open();
        EXPECT_EQ(SQL_SUCCESS, first.get());
        // One waiter starts the task; the other finds it running and polls.
        EXPECT_EQ(SQL_STILL_EXECUTING, second.get());
        EXPECT_EQ(SQL_STILL_EXECUTING, third.get());
        taskGate.WaitArrived();
        taskGate.Open();
        SQLRETURN collected = SQL_STILL_EXECUTING;
        // One thread now polls alone and collects the single task both waiters saw.
        while (SQL_STILL_EXECUTING == collected)
        {
            collected = ::SQLFetch(statement.Handle());
        }
        EXPECT_EQ(SQL_SUCCESS, collected);
        // Three fetches and the polls ran two operations: the synchronous one and one task. A
        // replaced task would have made it three.
        EXPECT_EQ(2, calls.load());
    }
}

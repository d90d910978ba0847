// Cancelling a statement from another thread while it runs, and before its handle arrived;
// heartbeats sharing the connection with running statements.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "HiveClient/TolvaExecuteTestSupport.h"
#include "HiveClient/TolvaFetchHeartbeatHandler.h"

using namespace KelvoTest;

namespace
{
    /// Runs the context's execution on its own thread and keeps what it raised.
    struct ExecuteRunner
    {
        ExecuteRunner(ExecuteFixture& io_fixture, Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext& io_context)
            : m_thread([&io_fixture, &io_context, this] {
                  m_outcome = ExecuteOutcomeOf([&] { io_fixture.Client().Execute(io_context); });
              })
        {
        }

        ExecuteOutcome Join()
        {
            m_thread.join();
            return m_outcome;
        }

        ExecuteOutcome m_outcome;
        std::thread m_thread;
    };

    /// The connection number of the only request of the method.
    int ExecuteConnectionOf(const ExecuteFixture& in_fixture, const std::string& in_method)
    {
        const auto requests = in_fixture.m_server.Requests(in_method);
        return requests.empty() ? -1 : requests.back().m_connection;
    }

    /// "select 1" executed to its end (its heartbeat may start), and "select 2" ready to run
    /// after in_polls polls.
    std::unique_ptr<Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext> FinishedBeforeSelect2(ExecuteFixture& io_fixture,
                                                                                          int in_polls)
    {
        io_fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select 1", 0));
        io_fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select 2", in_polls));
        io_fixture.Client();
        io_fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        auto finished = io_fixture.Context("select 1", true);
        io_fixture.Client().Execute(*finished);
        return finished;
    }

    TEST(TolvaTCLIServiceClientExecuteConcurrent, ACancelWhileRunningEndsInHY008)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select \\* from t", -1));
        fixture.Client();
        fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        auto gate = fixture.m_server.AddGate("GetOperationStatus", fixture.NextCall("GetOperationStatus"));
        auto context = fixture.Context("select * from t");
        ExecuteRunner runner(fixture, *context);
        gate->WaitUntilHeld();
        fixture.m_cancel = true;
        fixture.Client().AsyncCancelQuery(*context);
        ASSERT_FALSE(fixture.m_server.Requests("CancelOperation").empty());
        const int cancelConnection = fixture.m_server.Requests("CancelOperation").front().m_connection;
        gate->Open();
        const ExecuteOutcome outcome = runner.Join();
        EXPECT_EQ("TolvaQueryCancelled", outcome.m_key);
        EXPECT_EQ("HY008", outcome.m_state);
        // The cancel went on a connection other than the one the statement was waiting on.
        EXPECT_NE(ExecuteConnectionOf(fixture, "ExecuteStatement"), cancelConnection);
        EXPECT_EQ(context->m_executeResponse.operationHandle.operationId.guid,
                  fixture.m_server.Requests("CancelOperation")
                      .front()
                      .As<tcli::TCancelOperationReq>()
                      .operationHandle.operationId.guid);
    }

    TEST(TolvaTCLIServiceClientExecuteConcurrent, ACancelBeforeTheHandleArrivedWaitsForIt)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select \\* from t", -1));
        fixture.Client();
        auto gate = fixture.m_server.AddGate("ExecuteStatement", fixture.NextCall("ExecuteStatement"));
        auto context = fixture.Context("select * from t");
        ExecuteRunner runner(fixture, *context);
        gate->WaitUntilHeld();
        fixture.m_cancel = true;
        std::thread canceller([&] { fixture.Client().AsyncCancelQuery(*context); });
        gate->Open();
        canceller.join();
        const ExecuteOutcome outcome = runner.Join();
        EXPECT_EQ("TolvaQueryCancelled", outcome.m_key);
        EXPECT_EQ("HY008", outcome.m_state);
        bool isCancelledByTheCanceller = false;
        for (const ServiceRequestRecord& record : fixture.m_server.Requests("CancelOperation"))
        {
            EXPECT_EQ(context->m_executeResponse.operationHandle.operationId.guid,
                      record.As<tcli::TCancelOperationReq>().operationHandle.operationId.guid);
            isCancelledByTheCanceller |= record.m_connection != ExecuteConnectionOf(fixture, "ExecuteStatement");
        }
        EXPECT_TRUE(isCancelledByTheCanceller);
    }
}

namespace
{
    TEST(TolvaTCLIServiceClientExecuteConcurrent, HeartbeatsThatReconnectAndPollsShareTheConnectionInTurn)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select 1", 0));
        fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select 2", 40));
        fixture.Client();
        fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        auto finished = fixture.Context("select 1", true);
        fixture.Client().Execute(*finished);
        auto running = fixture.Context("select 2", true);
        ExecuteRunner runner(fixture, *running);
        int alive = 0;
        for (int i = 0; i < 10; ++i)
        {
            // Every other heartbeat loses its connection and reconnects, while the other
            // thread polls on the same client.
            fixture.m_settings.m_isTestHeartbeatTransportError = (0 == i % 2);
            alive += fixture.Client().SendFetchHeartbeat(finished->m_executeResponse.operationHandle) ? 1 : 0;
        }
        const ExecuteOutcome outcome = runner.Join();
        EXPECT_EQ("", outcome.m_key);
        EXPECT_EQ(10, alive);
        EXPECT_TRUE(running->m_isExecuted);
    }
}

namespace
{
    /// A statement holds the connection (here its poll, waiting at the server) while the
    /// heartbeat of an earlier result waits for it; detaching that heartbeat, as a fetch that
    /// re-executes does while holding the connection, returns without the connection.
    TEST(TolvaTCLIServiceClientExecuteConcurrent, DetachingAHeartbeatThatWaitsForTheConnectionReturns)
    {
        ExecuteFixture fixture;
        auto finished = FinishedBeforeSelect2(fixture, 1);
        auto gate = fixture.m_server.AddGate("GetOperationStatus", fixture.NextCall("GetOperationStatus"));
        auto running = fixture.Context("select 2", true);
        ExecuteRunner runner(fixture, *running);
        gate->WaitUntilHeld();

        auto link = std::make_shared<Kelvo::Tolva::TolvaFetchHeartbeatLink>(&fixture.Client());
        std::atomic<bool> isSent{true};
        std::thread heartbeat([&] { isSent = link->Send(finished->m_executeResponse.operationHandle); });
        // Time for the heartbeat to reach its wait for the connection, which is the case that
        // hung; the outcome is the same if it has not got there yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        link->Detach();
        heartbeat.join();
        EXPECT_FALSE(isSent);
        EXPECT_TRUE(link->IsStopped());

        gate->Open();
        const ExecuteOutcome outcome = runner.Join();
        EXPECT_EQ("", outcome.m_key);
    }
}

namespace
{
    /// A heartbeat waits for the server's answer (held at a gate, as a server that stops
    /// answering holds it): a call of the application on the same client runs meanwhile, and
    /// detaching the heartbeat (a statement's close, a disconnect) ends its wait at once; the
    /// heartbeat then says stop. Neither waits for the held answer.
    TEST(TolvaTCLIServiceClientExecuteConcurrent, AHeartbeatWaitingForTheServerHoldsNoCallOfTheApplication)
    {
        enum class Call
        {
            EXECUTE,
            CANCEL,
            DETACH,
        };
        struct Case
        {
            const char* m_label;
            Call m_call;
        };
        const Case cases[] = {
            {"an execution on the client", Call::EXECUTE},
            {"a cancel request on the client", Call::CANCEL},
            {"detaching the heartbeat", Call::DETACH},
        };
        // Far beyond what either takes; the held answer comes only after it.
        constexpr auto BOUND = std::chrono::seconds(30);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            ExecuteFixture fixture;
            auto finished = FinishedBeforeSelect2(fixture, 0);
            auto gate = fixture.m_server.AddGate("GetOperationStatus", fixture.NextCall("GetOperationStatus"));
            auto link = std::make_shared<Kelvo::Tolva::TolvaFetchHeartbeatLink>(&fixture.Client());
            std::future<bool> heartbeat =
                std::async(std::launch::async, [&] { return link->Send(finished->m_executeResponse.operationHandle); });
            gate->WaitUntilHeld();

            auto next = fixture.Context("select 2", true);
            std::future<ExecuteOutcome> called = std::async(std::launch::async, [&] {
                if (Call::EXECUTE == c.m_call)
                {
                    return ExecuteOutcomeOf([&] { fixture.Client().Execute(*next); });
                }
                if (Call::CANCEL == c.m_call)
                {
                    return ExecuteOutcomeOf(
                        [&] { fixture.Client().CancelOperation(finished->m_executeResponse.operationHandle); });
                }
                link->Detach();
                return ExecuteOutcome();
            });
            const bool isEnded = (std::future_status::ready == called.wait_for(BOUND));
            EXPECT_TRUE(isEnded) << "the call waits for the heartbeat's answer";
            if (Call::DETACH == c.m_call)
            {
                EXPECT_TRUE(std::future_status::ready == heartbeat.wait_for(BOUND)) << "the heartbeat still waits";
            }
            gate->Open();
            EXPECT_EQ("", called.get().m_key);
            if (Call::DETACH != c.m_call)
            {
                EXPECT_EQ(Call::EXECUTE == c.m_call, next->m_isExecuted);
                EXPECT_TRUE(heartbeat.get());
            }
            else
            {
                EXPECT_FALSE(heartbeat.get());
                EXPECT_TRUE(link->IsStopped());
            }
        }
    }
}

namespace
{
    /// After a reconnect whose cause names a lost session, the new session is opened on the
    /// connection while a heartbeat of another thread reconnects it too: one after the other,
    /// never on a connection the other replaces (the execute path reaches the reconnect
    /// without holding the connection).
    TEST(TolvaTCLIServiceClientExecuteConcurrent, ASessionReopenedAfterAReconnectTakesTheConnectionInTurnWithHeartbeats)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select 1", 0));
        fixture.Client();
        fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        auto finished = fixture.Context("select 1", true);
        fixture.Client().Execute(*finished);
        const std::size_t sessionsBefore = fixture.m_server.Requests("OpenSession").size();

        constexpr int RECONNECTS = 5;
        std::atomic<bool> isDone{false};
        ExecuteOutcome outcome;
        std::thread reconnecter([&] {
            outcome = ExecuteOutcomeOf([&] {
                for (int i = 0; i < RECONNECTS; ++i)
                {
                    fixture.Client().Reconnect(apache::thrift::transport::TTransportException("Invalid SessionHandle"), true);
                }
            });
            isDone = true;
        });
        int heartbeats = 0;
        while (!isDone.load() || (0 == heartbeats))
        {
            // Each beat loses its connection and reconnects: it replaces the connection the
            // other thread's session step must not use unlocked.
            fixture.m_settings.m_isTestHeartbeatTransportError = true;
            fixture.Client().SendFetchHeartbeat(finished->m_executeResponse.operationHandle);
            ++heartbeats;
        }
        reconnecter.join();
        EXPECT_EQ("", outcome.m_key);
        // Each reconnect's new session was read whole by the server.
        EXPECT_EQ(sessionsBefore + RECONNECTS, fixture.m_server.Requests("OpenSession").size());
    }
}

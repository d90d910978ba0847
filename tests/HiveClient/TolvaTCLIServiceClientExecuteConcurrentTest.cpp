// Cancelling a statement from another thread while it runs, before its handle arrived, and
// while its reconnect opens; heartbeats sharing the connection with running statements.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "HiveClient/TolvaExecuteTestSupport.h"
#include "HiveClient/TolvaFetchHeartbeatHandler.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-thriftextension/LoopbackTestSupport.h"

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
            /// Over HTTP the heartbeat's connection makes its socket inside the request.
            bool m_isHttp = false;
        };
        const Case cases[] = {
            {"an execution on the client", Call::EXECUTE},
            {"a cancel request on the client", Call::CANCEL},
            {"detaching the heartbeat", Call::DETACH},
            {"an execution on the client, over HTTP", Call::EXECUTE, true},
            {"detaching the heartbeat, over HTTP", Call::DETACH, true},
        };
        // Far beyond what either takes; the held answer comes only after it.
        constexpr auto BOUND = std::chrono::seconds(30);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            ServiceServerOptions options;
            if (c.m_isHttp)
            {
                options.m_transport = ServiceTransportKind::Http;
            }
            ExecuteFixture fixture(options);
            if (c.m_isHttp)
            {
                fixture.m_settings.m_transportMode = 2;
                fixture.m_settings.m_httpPath = "/cliservice";
            }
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

namespace
{
    /// The hook of the transport's opening for as long as it lives.
    struct BeforeTransportOpenHook
    {
        explicit BeforeTransportOpenHook(std::function<void()> in_hook)
        {
            Kelvo::Tolva::SetBeforeTransportOpenHookForTest(std::move(in_hook));
        }

        ~BeforeTransportOpenHook()
        {
            Kelvo::Tolva::SetBeforeTransportOpenHookForTest(nullptr);
        }
    };

    /// The server drops an execution's connection after reading it, and the reconnect reaches
    /// a port that answers nothing (its SASL hand-shake waits) or refuses the connect. A
    /// cancel from a second thread that comes once the new socket was shown to the cancel and
    /// before it has a connection (nothing to shut down yet) still ends the opening at once
    /// with HY008, not at the two-minute socket time-out; a query time-out ends it with HYT00.
    /// Neither says the server is lost (SQL_ATTR_CONNECTION_DEAD reads alive); a refused
    /// connect does. The same through a proxy whose tunnel request goes unanswered: the
    /// tunnel opens before the transport, and is ended alike.
    TEST(TolvaTCLIServiceClientExecuteConcurrent, AReconnectsOpeningEndsAtACancelAtAnyMomentAndOnlyARealFailureLosesTheServer)
    {
        struct Case
        {
            const char* m_label;
            bool m_isListening;
            bool m_isCancelBeforeConnect;
            /// The cancel sets the execution's flag before it interrupts; else the interrupt
            /// comes first (the statement's cancel ahead of the execution's).
            bool m_isFlagSetFirst;
            std::int32_t m_queryTimeout;
            const char* m_state;
            bool m_isServerLost;
            /// The port is a proxy's, which the reconnect asks for a tunnel to the server.
            bool m_isProxy = false;
        };
        const Case cases[] = {
            {"cancel before the connect, hand-shake unanswered", true, true, true, 0, "HY008", false},
            {"interrupt before the connect, its flag later", true, true, false, 0, "HY008", false},
            {"query time-out, hand-shake unanswered", true, false, false, 1, "HYT00", false},
            {"connect refused", false, false, false, 0, "08S01", true},
            {"cancel before the proxy's connect, tunnel unanswered", true, true, true, 0, "HY008", false, true},
            {"interrupt before the proxy's connect, its flag later", true, true, false, 0, "HY008", false, true},
            {"query time-out, tunnel unanswered", true, false, false, 1, "HYT00", false, true},
        };
        // Far beyond the time-out and the cancel, far short of the socket time-out.
        constexpr auto BOUND = std::chrono::seconds(30);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            ServiceServerOptions options;
            options.m_transport = ServiceTransportKind::Sasl;
            ExecuteFixture fixture(options);
            fixture.m_settings.m_transportMode = 1;
            fixture.m_settings.m_uid = "alice";
            fixture.m_settings.m_pwd = "s3cret";
            fixture.m_settings.m_saslAuthMech = 1;
            fixture.m_settings.m_socketTimeout = 120;
            fixture.m_settings.m_isQueryTimeoutOverrideSet = (0 != c.m_queryTimeout);
            fixture.m_settings.m_queryTimeoutOverride = c.m_queryTimeout;
            fixture.m_server.AddScenario(SessionThreeRows("select \\* from t"));
            fixture.Client();
            fixture.m_server.AddFault(
                {"ExecuteStatement", fixture.NextCall("ExecuteStatement"), ServiceFaultKind::DropAfterReading, "lost"});
            // A listener that never accepts: the connect completes in the kernel's backlog and
            // nothing answers. A bound port that does not listen refuses the connect.
            std::optional<LoopbackListener> unanswering;
            std::optional<ClosedLoopbackPort> refusing;
            if (c.m_isListening)
            {
                unanswering.emplace("unanswering port");
            }
            else
            {
                refusing.emplace();
            }
            const std::uint16_t port = unanswering ? unanswering->Port() : refusing->Port();
            if (c.m_isProxy)
            {
                fixture.m_settings.m_proxySettings = std::make_shared<Kelvo::DriverSupport::Proxy>("127.0.0.1", port);
            }
            else
            {
                fixture.m_settings.m_port = port;
            }
            auto context = fixture.Context("select * from t");
            std::atomic<int> cancels{0};
            const BeforeTransportOpenHook hook([&] {
                if (!c.m_isCancelBeforeConnect)
                {
                    return;
                }
                std::thread([&] {
                    fixture.m_cancel = c.m_isFlagSetFirst;
                    fixture.Client().InterruptExecute(*context);
                    ++cancels;
                }).join();
            });
            const auto start = std::chrono::steady_clock::now();
            const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().Execute(*context); });
            EXPECT_GT(BOUND, std::chrono::steady_clock::now() - start) << "the opening waited for the unanswering port";
            EXPECT_EQ(c.m_isCancelBeforeConnect ? 1 : 0, cancels.load());
            EXPECT_EQ(c.m_state, outcome.m_state) << outcome.m_key;
            EXPECT_EQ(c.m_isServerLost, fixture.m_pool->IsServerLost());
        }
    }
}

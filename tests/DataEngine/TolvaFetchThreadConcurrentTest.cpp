// The fetch work of result sets on threads that the process keeps: many results on many
// connections share a few threads, a result that arrived whole with its execution needs
// none, a result closed or cancelled while its fetch waits on the server or in the queue
// neither hangs nor holds the others back, and a read whose time-out runs out while the
// server holds the page ends with the time-out.
#include "DataEngine/TolvaFetchThread.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaSessionTestSupport.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/ThreadPool.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using namespace KelvoTest;

namespace
{
    using Kelvo::Support::SingletonWrapperT;
    using Kelvo::Support::ThreadPool;
    using Kelvo::Tolva::TolvaFetchThread;

    constexpr const char* FETCH_QUERY = "select id from numbers";

    /// Pooled threads begun and ended, counted through the process-wide pool's callback,
    /// which the threads of every pool call.
    std::atomic<int> s_threadsBegun{0};
    std::atomic<int> s_threadsEnded{0};

    void CountFetchThreads(int in_phase, int)
    {
        ++((0 == in_phase) ? s_threadsBegun : s_threadsEnded);
    }

    /// For a test's scope: the thread counter, and the process's fetch pool held as the
    /// driver holds it, so that its threads stay from one result to the next.
    class FetchThreadCounter
    {
    public:
        FetchThreadCounter()
        {
            s_threadsBegun = 0;
            s_threadsEnded = 0;
            auto pool = std::make_unique<ThreadPool>();
            pool->SetThreadStartCallback(&CountFetchThreads);
            SingletonWrapperT<ThreadPool>::SetInstance(pool.release());
            TolvaFetchThread::HoldSharedPool();
        }

        ~FetchThreadCounter()
        {
            Release();
            SingletonWrapperT<ThreadPool>::DeleteInstance();
        }

        /// The last holder's release: the fetch threads end and are joined.
        void Release()
        {
            if (m_isHeld)
            {
                m_isHeld = false;
                TolvaFetchThread::ReleaseSharedPool();
            }
        }

    private:
        bool m_isHeld = true;
    };

    /// A connection to its own service test server whose result has the given number of
    /// rows (0, 1, ...), served in pages of ten as HiveServer2 columns.
    class FetchConnection
    {
    public:
        explicit FetchConnection(int in_rows, bool in_isDirect = false)
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
            m_fixture.m_settings.m_rowsFetchedPerBlock = 10;
            m_fixture.m_settings.m_enableArrow = false;
            m_fixture.m_settings.m_isEnableDirectResults = in_isDirect;
            m_fixture.m_settings.m_isDirectResultsEnabledForSession = in_isDirect;
            ServiceScenario scenario;
            scenario.m_pattern = FETCH_QUERY;
            scenario.m_columns = {{"id", tcli::TTypeId::INT_TYPE}};
            for (int i = 0; i < in_rows; ++i)
            {
                scenario.m_rows.push_back({std::to_string(i)});
            }
            m_fixture.m_server.AddScenario(scenario);
            m_fixture.Start();
        }

        std::unique_ptr<Kelvo::Tolva::TolvaTCLIServiceClient> MakeClient()
        {
            return std::make_unique<Kelvo::Tolva::TolvaTCLIServiceClient>(
                &m_fixture.m_logger, m_fixture.m_settings, nullptr, nullptr, *m_fixture.m_pool, *m_fixture.m_session,
                m_listeners);
        }

        std::size_t Fetches() const
        {
            return m_fixture.m_server.Requests("FetchResults").size();
        }

        SessionFixture m_fixture;

    private:
        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> m_listeners;
    };

    /// One executed statement of a connection and its fetch work (on the process's fetch
    /// pool unless a pool is given).
    struct FetchedStatement
    {
        FetchedStatement(FetchConnection& io_connection, ThreadPool* in_pool = nullptr)
            : m_client(io_connection.MakeClient()),
              m_context(m_client->CreateQueryExecutionContext(FETCH_QUERY, m_cancel, false, nullptr, nullptr, nullptr))
        {
            {
                // One execution at a time: the test server matches statements with a
                // library whose block cache the thread checker cannot see synchronised. The
                // fetches, which these tests are about, run at once.
                static std::mutex s_executing;
                const std::lock_guard<std::mutex> lock(s_executing);
                m_client->Execute(*m_context);
            }
            m_fetch = std::make_unique<TolvaFetchThread>(m_context.get(), m_client.get(), &io_connection.m_fixture.m_logger,
                                                         io_connection.m_fixture.m_settings, in_pool);
            m_fetch->Start();
        }

        /// Every value of the result, page by page, as the result set reads them.
        std::vector<int> ReadAll()
        {
            std::vector<int> values;
            Kelvo::Tolva::TolvaRowSetBuffer* buffer = nullptr;
            while (m_fetch->GetNextBuffer(buffer))
            {
                const auto& cells = buffer->m_fetchResultsResp.results.columns.at(0).i32Val.values;
                values.insert(values.end(), cells.begin(), cells.end());
            }
            return values;
        }

        std::atomic<bool> m_cancel{false};
        std::unique_ptr<Kelvo::Tolva::TolvaTCLIServiceClient> m_client;
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutionContext> m_context;
        std::unique_ptr<TolvaFetchThread> m_fetch;
    };

    /// A client whose reader has in_leftMs of its call's query time-out left, and that
    /// counts the cancels it sends for given-up fetches.
    class TimedFetchClient : public Kelvo::Tolva::TolvaTCLIServiceClient
    {
    public:
        TimedFetchClient(FetchConnection& io_connection, std::uint64_t in_leftMs, std::vector<Kelvo::Tolva::TolvaSSPropertyManager*>& in_listeners)
            : TolvaTCLIServiceClient(&io_connection.m_fixture.m_logger, io_connection.m_fixture.m_settings, nullptr, nullptr,
                                     *io_connection.m_fixture.m_pool, *io_connection.m_fixture.m_session, in_listeners),
              m_leftMs(in_leftMs)
        {
        }

        std::optional<std::uint64_t> FetchWaitLeftMs(Kelvo::Tolva::TolvaQueryExecutionContext&) override
        {
            return m_leftMs;
        }

        bool CancelFetchOnServer(Kelvo::Tolva::TolvaQueryExecutionContext& io_context) override
        {
            ++m_cancels;
            return TolvaTCLIServiceClient::CancelFetchOnServer(io_context);
        }

        std::atomic<int> m_cancels{0};

    private:
        const std::uint64_t m_leftMs;
    };

    std::vector<int> Numbers(int in_count)
    {
        std::vector<int> numbers;
        for (int i = 0; i < in_count; ++i)
        {
            numbers.push_back(i);
        }
        return numbers;
    }

    // Each connection reads one result at a time, so no more fetches than connections are
    // ever under way: that many threads at most, however many statements run, and every one
    // of them ends at the last release.
    TEST(TolvaFetchThreadConcurrentTest, ManyResultsOnManyConnectionsShareAFewThreads)
    {
        constexpr int CONNECTIONS = 4;
        constexpr int STATEMENTS = 20;
        constexpr int ROWS = 35;
        FetchThreadCounter counter;
        std::vector<std::unique_ptr<FetchConnection>> connections;
        for (int i = 0; i < CONNECTIONS; ++i)
        {
            connections.push_back(std::make_unique<FetchConnection>(ROWS));
        }
        std::atomic<int> wrong{0};
        std::vector<std::thread> workers;
        for (const std::unique_ptr<FetchConnection>& connection : connections)
        {
            workers.emplace_back([&, raw = connection.get()] {
                for (int statement = 0; statement < STATEMENTS; ++statement)
                {
                    FetchedStatement fetched(*raw);
                    wrong += (Numbers(ROWS) == fetched.ReadAll()) ? 0 : 1;
                }
            });
        }
        for (std::thread& worker : workers)
        {
            worker.join();
        }
        EXPECT_EQ(0, wrong.load());
        // The four pages of every statement went to the server; the end that the last page
        // announced needed no round trip.
        for (const std::unique_ptr<FetchConnection>& connection : connections)
        {
            EXPECT_EQ(static_cast<std::size_t>(STATEMENTS * 4), connection->Fetches());
        }
        EXPECT_LE(1, s_threadsBegun.load());
        EXPECT_GE(CONNECTIONS, s_threadsBegun.load());
        counter.Release();
        EXPECT_EQ(s_threadsBegun.load(), s_threadsEnded.load());
    }

    // A result whose rows all came with the execution is read on the caller's thread: a pool
    // that takes no task does not matter to it. One whose rows go on past the first page
    // needs the pool, and the pool's refusal reaches the reader as the fetch's error.
    TEST(TolvaFetchThreadConcurrentTest, OnlyAResultThatArrivedWholeIsReadWithoutThePool)
    {
        struct Case
        {
            int m_rows;
            bool m_isReadWhole;
        };
        for (const Case& c : {Case{0, true}, Case{7, true}, Case{25, false}})
        {
            SCOPED_TRACE(std::to_string(c.m_rows) + " rows");
            FetchConnection connection(c.m_rows, true);
            ThreadPool unstarted;
            FetchedStatement fetched(connection, &unstarted);
            if (c.m_isReadWhole)
            {
                EXPECT_EQ(Numbers(c.m_rows), fetched.ReadAll());
                EXPECT_EQ(0u, connection.Fetches());
            }
            else
            {
                ExpectErrorKey("CannotPostTaskToInactiveThreadPool", [&] { fetched.ReadAll(); });
            }
        }
    }

    // While one result's fetch waits on the server, another result is read whole, a third
    // is cancelled and a fourth read whole after it: nothing waits for the held fetch, and
    // the threads serve every result. Then the held result is closed: the close breaks its
    // fetch and sends nothing more.
    TEST(TolvaFetchThreadConcurrentTest, ACloseOrCancelWhileAReusedThreadFetchesAnotherResult)
    {
        constexpr int ROWS = 25;
        FetchThreadCounter counter;
        FetchConnection connection(ROWS);
        std::shared_ptr<ServiceGate> gate = connection.m_fixture.m_server.AddGate("FetchResults", 1);
        auto held = std::make_unique<FetchedStatement>(connection);
        gate->WaitUntilHeld();

        for (const bool isCancelled : {false, true, false})
        {
            SCOPED_TRACE(isCancelled ? "cancelled" : "read whole");
            FetchedStatement other(connection);
            if (isCancelled)
            {
                other.m_cancel = true;
                // The first page may have come before the cancel; no page comes after it.
                EXPECT_GE(10u, other.ReadAll().size());
            }
            else
            {
                EXPECT_EQ(Numbers(ROWS), other.ReadAll());
            }
        }
        const std::size_t fetchesBeforeClose = connection.Fetches();
        held.reset();
        gate->Open();
        EXPECT_EQ(fetchesBeforeClose, connection.Fetches());
        // The held fetch and the one running beside it: two threads, used again and again.
        EXPECT_GE(2, s_threadsBegun.load());
        counter.Release();
        EXPECT_EQ(s_threadsBegun.load(), s_threadsEnded.load());
    }

    // The close of a result whose fetch waits on the server breaks the wait by shutting the
    // backend connection's socket: that connection is never lent again, and the
    // connection's next statement runs without any reconnection allowed.
    TEST(TolvaFetchThreadConcurrentTest, TheNextStatementRunsAfterAResultClosedDuringItsFetch)
    {
        constexpr int ROWS = 15;
        FetchThreadCounter counter;
        FetchConnection connection(ROWS);
        ASSERT_FALSE(connection.m_fixture.m_settings.m_isAutoReconnect);
        std::shared_ptr<ServiceGate> gate = connection.m_fixture.m_server.AddGate("FetchResults", 1);
        auto held = std::make_unique<FetchedStatement>(connection);
        gate->WaitUntilHeld();
        held.reset();
        gate->Open();
        FetchedStatement next(connection);
        EXPECT_EQ(Numbers(ROWS), next.ReadAll());
    }

    // A result closed (by SQLFreeStmt, SQLCloseCursor's later re-execution or the
    // disconnect) while its fetch still waits in the queue behind another result's: the
    // fetch is taken back and never sent, and the other result is read to its end.
    TEST(TolvaFetchThreadConcurrentTest, AResultClosedWhileItsFetchIsQueuedSendsNothing)
    {
        constexpr int ROWS = 15;
        FetchConnection connection(ROWS);
        std::shared_ptr<ServiceGate> gate = connection.m_fixture.m_server.AddGate("FetchResults", 1);
        ThreadPool single(1);
        single.Start();
        FetchedStatement running(connection, &single);
        gate->WaitUntilHeld();
        auto queued = std::make_unique<FetchedStatement>(connection, &single);
        queued.reset();
        gate->Open();
        EXPECT_EQ(Numbers(ROWS), running.ReadAll());
        // The two pages of the running result, nothing of the closed one.
        EXPECT_EQ(2u, connection.Fetches());
        single.Stop();
    }

    // The server holds the first page past what the reader's call has left of its query
    // time-out: the read ends with the time-out (HYT00) while the page is still held, the
    // server is asked once to cancel the statement, a later read raises the time-out again,
    // and the connection serves the next statement.
    TEST(TolvaFetchThreadConcurrentTest, AReadWhoseTimeOutRunsOutEndsTheHeldFetchWithTheTimeOut)
    {
        constexpr int ROWS = 15;
        FetchThreadCounter counter;
        FetchConnection connection(ROWS);
        std::shared_ptr<ServiceGate> gate = connection.m_fixture.m_server.AddGate("FetchResults", 1);
        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> listeners;
        TimedFetchClient client(connection, 200, listeners);
        std::atomic<bool> cancel{false};
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutionContext> context(
            client.CreateQueryExecutionContext(FETCH_QUERY, cancel, false, nullptr, nullptr, nullptr));
        client.Execute(*context);
        auto fetch = std::make_unique<TolvaFetchThread>(context.get(), &client, &connection.m_fixture.m_logger,
                                                        connection.m_fixture.m_settings);
        fetch->Start();
        const auto read = [&] {
            Kelvo::Tolva::TolvaRowSetBuffer* buffer = nullptr;
            try
            {
                fetch->GetNextBuffer(buffer);
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                return std::optional<Kelvo::Support::DiagState>(e.GetDiagState());
            }
            return std::optional<Kelvo::Support::DiagState>();
        };
        std::future<std::optional<Kelvo::Support::DiagState>> first = std::async(std::launch::async, read);
        // Far beyond the 200 ms: a read still waiting then waits for the held page.
        const bool isEnded = (std::future_status::ready == first.wait_for(std::chrono::seconds(30)));
        EXPECT_TRUE(isEnded) << "the read still waits for the held page";
        EXPECT_TRUE(gate->IsHeld());
        gate->Open();
        EXPECT_EQ(std::optional<Kelvo::Support::DiagState>(Kelvo::Support::DIAG_TIMEOUT_EXPIRED), first.get());
        EXPECT_EQ(1, client.m_cancels.load());
        // Sent after the read returned, by the connection's own thread.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (connection.m_fixture.m_server.Requests("CancelOperation").empty() && (std::chrono::steady_clock::now() < giveUp))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(1u, connection.m_fixture.m_server.Requests("CancelOperation").size());
        EXPECT_EQ(std::optional<Kelvo::Support::DiagState>(Kelvo::Support::DIAG_TIMEOUT_EXPIRED), read());
        fetch.reset();
        FetchedStatement next(connection);
        EXPECT_EQ(Numbers(ROWS), next.ReadAll());
    }
}

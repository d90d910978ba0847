// Statements on several threads borrow and give back connections of one pool at once, also
// while another thread opens a connection of the pool, and the pool's own thread sends the
// cancels statements leave behind.
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaCancelCourier.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaTCLIServiceIf.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <thrift/transport/TSocket.h>

#include "DriverCommon/TolvaSettings.h"
#include "ProcessThreads.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace
{
    /// The settings of a pool of second-generation TCP connections to the server.
    struct PoolSettings
    {
        explicit PoolSettings(const KelvoTest::ServiceTestServer& in_server)
        {
            m_settings.m_host = "localhost";
            m_settings.m_port = in_server.Port();
            m_settings.m_serverType = 2;
            m_settings.m_transportMode = 0;
        }

        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };
}

TEST(TolvaHiveCxnPoolConcurrent, ThreadsBorrowAndReleaseWithoutLosingConnections)
{
    KelvoTest::ServiceTestServer server;
    PoolSettings held(server);
    Kelvo::Tolva::TolvaSettings& settings = held.m_settings;
    settings.m_maxNumIdleCxns = 2;
    Kelvo::Tolva::TolvaHiveCxnPool pool(settings, nullptr, nullptr);

    constexpr int POOL_THREADS = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < POOL_THREADS; ++t)
    {
        threads.emplace_back([&pool] {
            try
            {
                for (int i = 0; i < 20; ++i)
                {
                    // A handle made here and given back on another thread releases the same.
                    std::unique_ptr<Kelvo::Tolva::TolvaBackendCxn> handle = pool.GetHS2Cxn();
                    std::thread([moved = std::move(handle)]() mutable { moved.reset(); }).join();
                }
            }
            catch (...)
            {
                ADD_FAILURE() << "borrowing failed";
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // Every idle connection is distinct, and no more than the limit stayed.
    std::set<Kelvo::Tolva::TolvaTCLIServiceIf*> idle;
    std::vector<std::unique_ptr<Kelvo::Tolva::TolvaBackendCxn>> handles;
    while (auto handle = pool.GetIdleHS2Cxn())
    {
        EXPECT_TRUE(idle.insert(handle->GetCxn()).second);
        handles.push_back(std::move(handle));
    }
    EXPECT_GE(2u, idle.size());
    EXPECT_LE(1u, idle.size());
}

// The process's exit ends the courier of a pool nobody destroyed (a connection the
// application never freed): the cancel a server holds is ended, far short of its
// CancelTimeout, and the courier's thread joined; nothing more is sent.
TEST(TolvaHiveCxnPoolConcurrent, TheExitEndsTheCourierOfAPoolNobodyDestroyed)
{
    KelvoTest::ServiceTestServer server;
    std::shared_ptr<KelvoTest::ServiceGate> gate = server.AddGate("CancelOperation", 1);
    PoolSettings held(server);
    held.m_settings.m_cancelTimeout = 300;
    auto pool = std::make_unique<Kelvo::Tolva::TolvaHiveCxnPool>(held.m_settings, nullptr, nullptr);
    const std::size_t threadsBefore = KelvoTest::CountThreads();
    apache::hive::service::cli::thrift::TOperationHandle first;
    first.operationId.__set_guid("first-operation");
    pool->CancelLater(first);
    gate->WaitUntilHeld();
    std::future<void> exiting = std::async(std::launch::async, [] { Kelvo::Tolva::TolvaCancelCourier::StopAllAtExit(30000); });
    // Far beyond the interrupt, far short of the cancel time-out.
    EXPECT_EQ(std::future_status::ready, exiting.wait_for(std::chrono::seconds(30))) << "the exit waits for the held cancel";
    gate->Open();
    exiting.get();
    EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore));
    // Stopped for good.
    apache::hive::service::cli::thrift::TOperationHandle second;
    second.operationId.__set_guid("second-operation");
    pool->CancelLater(second);
    pool.reset();
    EXPECT_EQ(1u, server.Requests("CancelOperation").size());
}

// The cancels the pool sends after a statement gave up: each reaches the server from the
// pool's own thread while the caller goes on, and the pool's end does not wait for a server
// that holds a cancel's reply (far short of its CancelTimeout).
TEST(TolvaHiveCxnPoolConcurrent, CancelsLeftBehindAreSentAndThePoolsEndEndsTheOneHeld)
{
    KelvoTest::ServiceTestServer server;
    std::shared_ptr<KelvoTest::ServiceGate> gate = server.AddGate("CancelOperation", 2);
    PoolSettings held(server);
    Kelvo::Tolva::TolvaSettings& settings = held.m_settings;
    settings.m_cancelTimeout = 300;
    auto pool = std::make_unique<Kelvo::Tolva::TolvaHiveCxnPool>(settings, nullptr, nullptr);
    apache::hive::service::cli::thrift::TOperationHandle first;
    first.operationId.__set_guid("first-operation");
    apache::hive::service::cli::thrift::TOperationHandle second;
    second.operationId.__set_guid("second-operation");
    apache::hive::service::cli::thrift::TOperationHandle third;
    third.operationId.__set_guid("third-operation");
    pool->CancelLater(first);
    pool->CancelLater(second);
    // Queued behind the held one: dropped at the pool's end.
    pool->CancelLater(third);
    gate->WaitUntilHeld();
    std::future<void> ending = std::async(std::launch::async, [&pool] { pool.reset(); });
    // Far beyond the interrupt, far short of the cancel time-out.
    EXPECT_EQ(std::future_status::ready, ending.wait_for(std::chrono::seconds(30))) << "the pool's end waits for the held cancel";
    gate->Open();
    ending.get();
    const std::vector<KelvoTest::ServiceRequestRecord> cancels = server.Requests("CancelOperation");
    ASSERT_EQ(2u, cancels.size());
    EXPECT_EQ("first-operation", cancels[0].As<apache::hive::service::cli::thrift::TCancelOperationReq>().operationHandle.operationId.guid);
    EXPECT_EQ("second-operation", cancels[1].As<apache::hive::service::cli::thrift::TCancelOperationReq>().operationHandle.operationId.guid);
}

namespace
{
    /// While a reconnect of the pool opens its connection (held inside the opening, as a
    /// server that does not answer holds it), the pool's other calls of another thread end
    /// without waiting for it: lending an idle connection, giving one back, dropping a broken
    /// one, reading the session's connection, and opening another one.
    TEST(TolvaHiveCxnPoolConcurrent, AConnectionOpeningHoldsNoOtherCallOfThePool)
    {
        using Kelvo::Tolva::TolvaBackendCxn;
        using Kelvo::Tolva::TolvaHiveCxnPool;
        struct Case
        {
            const char* m_label;
            std::function<bool(TolvaHiveCxnPool&, std::unique_ptr<TolvaBackendCxn>&)> m_call;
        };
        const Case cases[] = {
            {"an idle connection lent",
             [](TolvaHiveCxnPool& io_pool, std::unique_ptr<TolvaBackendCxn>&) { return nullptr != io_pool.GetIdleHS2Cxn(); }},
            {"a lent connection given back",
             [](TolvaHiveCxnPool&, std::unique_ptr<TolvaBackendCxn>& io_lent) {
                 io_lent.reset();
                 return true;
             }},
            {"a broken connection dropped",
             [](TolvaHiveCxnPool& io_pool, std::unique_ptr<TolvaBackendCxn>& io_lent) {
                 io_pool.Discard(std::move(io_lent));
                 return true;
             }},
            {"the session's connection read",
             [](TolvaHiveCxnPool& io_pool, std::unique_ptr<TolvaBackendCxn>& io_lent) {
                 return io_lent->GetCxn() == io_pool.GetSessionOpeningCxn();
             }},
            {"another connection opened",
             [](TolvaHiveCxnPool& io_pool, std::unique_ptr<TolvaBackendCxn>&) {
                 std::unique_ptr<TolvaBackendCxn> idle = io_pool.GetIdleHS2Cxn();
                 std::unique_ptr<TolvaBackendCxn> opened = io_pool.GetHS2Cxn();
                 return (nullptr != opened) && (nullptr != opened->GetCxn());
             }},
        };
        // Far beyond what any of them takes; the opening goes on only after it.
        constexpr auto BOUND = std::chrono::seconds(30);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            KelvoTest::ServiceTestServer server;
            Kelvo::Support::CriticalSection locks[3];
            Kelvo::Tolva::TolvaSettings settings{&locks[0], &locks[1], &locks[2]};
            settings.m_host = "localhost";
            settings.m_port = server.Port();
            settings.m_serverType = 2;
            settings.m_transportMode = 0;
            settings.m_maxNumIdleCxns = 5;
            TolvaHiveCxnPool pool(settings, nullptr, nullptr);
            std::unique_ptr<TolvaBackendCxn> broken = pool.GetHS2Cxn();
            std::unique_ptr<TolvaBackendCxn> lent = pool.GetHS2Cxn();
            pool.SetSessionOpeningCxn(lent->GetCxn());
            pool.GetHS2Cxn().reset();

            std::atomic<bool> isArmed{true};
            bool isEnded = false;
            // Read after the reconnect: a call that waits for the opening ends only then.
            std::future<bool> called;
            Kelvo::Tolva::SetBeforeTransportOpenHookForTest([&] {
                // The reconnect's opening only; the row's own opening passes.
                if (!isArmed.exchange(false))
                {
                    return;
                }
                called = std::async(std::launch::async, [&] { return c.m_call(pool, lent); });
                isEnded = (std::future_status::ready == called.wait_for(BOUND));
            });
            std::unique_ptr<TolvaBackendCxn> replacement;
            EXPECT_NO_THROW(replacement = pool.Reconnect(std::move(broken), false));
            Kelvo::Tolva::SetBeforeTransportOpenHookForTest(nullptr);
            ASSERT_FALSE(isArmed.load()) << "the reconnect opened nothing";
            EXPECT_TRUE(isEnded) << "the call waited for the opening";
            EXPECT_TRUE(called.get());
            ASSERT_NE(nullptr, replacement);
            EXPECT_NE(nullptr, replacement->GetCxn());
            EXPECT_FALSE(pool.IsServerLost());
        }
    }

    /// The socket's receive time-out (milliseconds) as the kernel holds it.
    long ReceiveTimeoutMs(int in_socket)
    {
        timeval value{};
        socklen_t size = sizeof(value);
        if (0 != ::getsockopt(in_socket, SOL_SOCKET, SO_RCVTIMEO, &value, &size))
        {
            return -1;
        }
        return static_cast<long>(value.tv_sec) * 1000 + static_cast<long>(value.tv_usec) / 1000;
    }

    /// The socket time-out changes (as after the connect) while a connection of the pool
    /// opens with the one it read before: the opened connection waits as long as the time-out
    /// in force says, as the connections already open do.
    TEST(TolvaHiveCxnPoolConcurrent, ASocketTimeOutChangedWhileAConnectionOpensReachesIt)
    {
        using Kelvo::Tolva::TolvaBackendCxn;
        using Kelvo::Tolva::TolvaHiveCxnPool;
        KelvoTest::ServiceTestServer server;
        PoolSettings s(server);
        s.m_settings.m_socketTimeout = 60;
        TolvaHiveCxnPool pool(s.m_settings, nullptr, nullptr);
        std::unique_ptr<TolvaBackendCxn> open = pool.GetHS2Cxn();
        bool isArmed = true;
        Kelvo::Tolva::SetBeforeTransportOpenHookForTest([&] {
            if (!std::exchange(isArmed, false))
            {
                return;
            }
            s.m_settings.m_socketTimeout = 7;
            pool.UpdateHS2BackendCxnsSocketTimeout();
        });
        std::unique_ptr<TolvaBackendCxn> opened = pool.GetHS2Cxn();
        Kelvo::Tolva::SetBeforeTransportOpenHookForTest(nullptr);
        ASSERT_FALSE(isArmed) << "nothing opened";
        for (TolvaBackendCxn* cxn : {open.get(), opened.get()})
        {
            apache::thrift::transport::TSocket* const socket = *cxn->GetCxn()->GetTSocketPtrRef();
            ASSERT_NE(nullptr, socket);
            EXPECT_EQ(7000, ReceiveTimeoutMs(socket->getSocketFD()));
        }
    }
}

/// The connect (and a pooled connection's reset, which copies the saved settings back)
/// writes the server type while connections of the pool open on other threads (a cancel's
/// courier borrows one), each reading it to choose the server's road: the threads meet on
/// it, which a ThreadSanitizer build checks. Every connection opens as the type says.
TEST(TolvaHiveCxnPoolConcurrent, TheServerTypeIsReadWhileTheConnectWritesIt)
{
    using Kelvo::Tolva::TolvaBackendCxn;
    KelvoTest::ServiceTestServer server;
    PoolSettings held(server);
    Kelvo::Tolva::TolvaSettings& settings = held.m_settings;
    Kelvo::Tolva::TolvaHiveCxnPool pool(settings, nullptr, nullptr);
    constexpr int ROUNDS = 8;
    std::atomic<bool> isDone{false};
    std::thread connect([&] {
        while (!isDone.load())
        {
            settings.m_serverType = 2;
        }
    });
    int opened = 0;
    for (int round = 0; round < ROUNDS; ++round)
    {
        // A new connection each time: a given-back one would be lent again.
        std::unique_ptr<TolvaBackendCxn> cxn = pool.GetHS2Cxn();
        opened += ((nullptr != cxn) && (nullptr != cxn->GetCxn())) ? 1 : 0;
        pool.Discard(std::move(cxn));
    }
    isDone = true;
    connect.join();
    EXPECT_EQ(ROUNDS, opened);
}

// A pool's courier starts its thread only for a cancel left to it: a pool that never had one
// runs no thread of its own.
TEST(TolvaHiveCxnPoolConcurrent, ACourierWithoutACancelRunsNoThread)
{
    KelvoTest::ServiceTestServer server;
    PoolSettings held(server);
    const std::size_t threadsBefore = KelvoTest::CountThreads();
    auto pool = std::make_unique<Kelvo::Tolva::TolvaHiveCxnPool>(held.m_settings, nullptr, nullptr);
    EXPECT_EQ(threadsBefore, KelvoTest::CountThreads());
    pool.reset();
    EXPECT_EQ(threadsBefore, KelvoTest::CountThreads());
}

// The pool lends backend connections last in, first out, keeps a bounded number idle (always
// the session's own), and replaces broken ones.
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaTCLIServiceIf.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/transport/TSocket.h>

#include "DriverCommon/TolvaSettings.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

using namespace KelvoTest;
using Kelvo::Tolva::TolvaBackendCxn;
using Kelvo::Tolva::TolvaHiveCxnPool;
using Kelvo::Tolva::TolvaTCLIServiceIf;

namespace
{
    // Googletest builds a new fixture for each test, so settings changed in one test do not reach
    // the next. The server is declared first, because the constructor body asks it for the port it
    // listens on. Each test's pool is a local variable and is gone before the settings and the
    // server.
    struct TolvaHiveCxnPoolTest : public ::testing::Test
    {
        ServiceTestServer m_server;
        Kelvo::Support::CriticalSection m_locks[3];
        // Takes the addresses of the three locks, so m_locks must stay declared above it: members
        // are built in order and destroyed in reverse.
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};

        TolvaHiveCxnPoolTest()
        {
            m_settings.m_host = "localhost";
            m_settings.m_port = m_server.Port();
            m_settings.m_serverType = 2;
            m_settings.m_transportMode = 0;
            // The idle limit test lends six connections, one more than this.
            m_settings.m_maxNumIdleCxns = 5;
        }
    };

    // Asks the socket itself for its receive timeout, so a test sees whether a new setting reached
    // the connection and not just the settings object. If getsockopt fails, the test is marked
    // failed and the zeroed value gives 0.
    int PoolReceiveTimeout(TolvaTCLIServiceIf& in_cxn)
    {
        timeval value{};
        socklen_t size = sizeof(value);
        EXPECT_EQ(0, ::getsockopt((*in_cxn.GetTSocketPtrRef())->getSocketFD(), SOL_SOCKET, SO_RCVTIMEO, &value, &size));
        // The option is held as seconds and microseconds: 7 s and 0 µs give 7000 ms.
        return static_cast<int>(value.tv_sec * 1000 + value.tv_usec / 1000);
    }
}

TEST_F(TolvaHiveCxnPoolTest, LendsTheLastReleasedConnectionFirst)
{
    TolvaHiveCxnPool pool(m_settings, nullptr, nullptr);
    // An empty pool answers null here, where GetHS2Cxn would make a connection.
    EXPECT_EQ(nullptr, pool.GetIdleHS2Cxn());
    TolvaTCLIServiceIf* first = nullptr;
    TolvaTCLIServiceIf* second = nullptr;
    {
        auto a = pool.GetHS2Cxn();
        auto b = pool.GetHS2Cxn();
        first = a->GetCxn();
        second = b->GetCxn();
        EXPECT_NE(first, second);
        EXPECT_EQ("localhost", a->GetHost());
        EXPECT_EQ(m_server.Port(), a->GetPort());
        EXPECT_EQ(nullptr, pool.GetIdleHS2Cxn());
        a.reset();
        b.reset();    // released last: lent first
    }
    // The handle dies at the end of each round and puts its connection back on top, so the second
    // round must get the same one again.
    for (int round = 0; round < 2; ++round)
    {
        auto again = pool.GetHS2Cxn();
        EXPECT_EQ(second, again->GetCxn());
    }
    auto idle = pool.GetIdleHS2Cxn();
    ASSERT_NE(nullptr, idle);
    EXPECT_EQ(second, idle->GetCxn());
}

TEST_F(TolvaHiveCxnPoolTest, KeepsAtMostTheLimitIdleButAlwaysTheSessionsConnection)
{
    // In the first pass the sixth connection comes back to five idle ones and is not kept, so five
    // remain. In the second it is the session's own, so it is kept beyond the limit and is lent
    // first.
    for (const bool sessionLast : {false, true})
    {
        SCOPED_TRACE(sessionLast);
        TolvaHiveCxnPool pool(m_settings, nullptr, nullptr);
        std::vector<std::unique_ptr<TolvaBackendCxn>> lent;
        for (int i = 0; i < 6; ++i)
        {
            lent.push_back(pool.GetHS2Cxn());
        }
        TolvaTCLIServiceIf* const sixth = lent.back()->GetCxn();
        if (sessionLast)
        {
            pool.SetSessionOpeningCxn(sixth);
        }
        lent.clear();    // released in order, the sixth last
        std::vector<std::unique_ptr<TolvaBackendCxn>> idle;
        // The handles are held in the vector on purpose: a handle dropped inside the loop would go
        // back to the pool, and the loop would never end.
        while (auto cxn = pool.GetIdleHS2Cxn())
        {
            idle.push_back(std::move(cxn));
        }
        EXPECT_EQ(sessionLast ? 6u : 5u, idle.size());
        EXPECT_EQ(sessionLast, sixth == idle.front()->GetCxn());
    }
}

TEST_F(TolvaHiveCxnPoolTest, ReconnectDeletesTheBrokenConnectionAndForgetsTheSession)
{
    TolvaHiveCxnPool pool(m_settings, nullptr, nullptr);
    auto handle = pool.GetHS2Cxn();
    TolvaTCLIServiceIf* const broken = handle->GetCxn();
    pool.SetSessionOpeningCxn(broken);
    // The handle is moved in, so the pool owns the broken connection from here on and the caller
    // goes on with the replacement only.
    auto replacement = pool.Reconnect(std::move(handle), false);
    ASSERT_NE(nullptr, replacement->GetCxn());
    EXPECT_EQ(nullptr, pool.GetSessionOpeningCxn());
    replacement.reset();
    // Only the replacement came back; the broken one was not returned to the idle list.
    auto idle = pool.GetIdleHS2Cxn();
    ASSERT_NE(nullptr, idle);
    EXPECT_EQ(nullptr, pool.GetIdleHS2Cxn());
}

TEST_F(TolvaHiveCxnPoolTest, DiscardDeletesTheBrokenConnectionWithoutLendingAnother)
{
    TolvaHiveCxnPool pool(m_settings, nullptr, nullptr);
    pool.GetHS2Cxn().reset();    // one sound connection idle
    // Lends the connection that was just put back, which leaves the idle list empty. Had Discard
    // returned the connection, the idle check below would find it.
    auto handle = pool.GetHS2Cxn();
    TolvaTCLIServiceIf* const broken = handle->GetCxn();
    pool.SetSessionOpeningCxn(broken);
    pool.Discard(std::move(handle));
    pool.Discard(nullptr);    // nothing to drop
    EXPECT_EQ(nullptr, pool.GetSessionOpeningCxn());
    EXPECT_EQ(nullptr, pool.GetIdleHS2Cxn());
    auto next = pool.GetHS2Cxn();
    EXPECT_NE(nullptr, next->GetCxn());
}

TEST_F(TolvaHiveCxnPoolTest, CreationFailureReachesTheCallerAndLeavesThePoolUsable)
{
    TolvaHiveCxnPool pool(m_settings, nullptr, nullptr);
    const std::uint16_t port = m_settings.m_port;
    {
        // This server lives only to the end of the block. Its port then has no listener, so the
        // next connection attempt fails.
        ServiceTestServer closed;
        m_settings.m_port = closed.Port();
    }
    EXPECT_ANY_THROW(pool.GetHS2Cxn());
    // The pool was built before either port change, so it must read the port from the shared
    // settings when it connects.
    m_settings.m_port = port;
    auto handle = pool.GetHS2Cxn();
    EXPECT_NE(nullptr, handle->GetCxn());
}

TEST_F(TolvaHiveCxnPoolTest, CloseIdleKeepsLentAndTimeoutReachesEveryConnection)
{
    TolvaHiveCxnPool pool(m_settings, nullptr, nullptr);
    auto lent = pool.GetHS2Cxn();
    pool.GetHS2Cxn().reset();    // one idle
    m_settings.m_socketTimeout = 7;
    pool.UpdateHS2BackendCxnsSocketTimeout();
    EXPECT_EQ(7000, PoolReceiveTimeout(*lent->GetCxn()));
    {
        // The block gives the idle connection back before CloseIdleConnections runs; while lent it
        // would not be closed.
        auto idle = pool.GetIdleHS2Cxn();
        ASSERT_NE(nullptr, idle);
        EXPECT_EQ(7000, PoolReceiveTimeout(*idle->GetCxn()));
    }
    // The session is on a lent connection, so closing the idle ones must leave the session pointer
    // alone.
    pool.SetSessionOpeningCxn(lent->GetCxn());
    pool.CloseIdleConnections();
    EXPECT_EQ(nullptr, pool.GetIdleHS2Cxn());
    EXPECT_EQ(lent->GetCxn(), pool.GetSessionOpeningCxn());
    TolvaTCLIServiceIf* const kept = lent->GetCxn();
    lent.reset();
    auto back = pool.GetIdleHS2Cxn();
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(kept, back->GetCxn());
}

TEST_F(TolvaHiveCxnPoolTest, ResetClosesTheSessionOnAnIdleConnectionThenDropsTheIdleOnes)
{
    TolvaHiveCxnPool pool(m_settings, nullptr, nullptr);
    std::unique_ptr<TolvaBackendCxn> lent = pool.GetHS2Cxn();
    TolvaTCLIServiceIf* idle = nullptr;
    {
        auto a = pool.GetHS2Cxn();
        auto b = pool.GetHS2Cxn();
        // b goes back first, a last.
        idle = a->GetCxn();
    }
    std::vector<TolvaTCLIServiceIf*> closedOn;
    pool.ResetBackendConnections([&](TolvaTCLIServiceIf& in_cxn) { closedOn.push_back(&in_cxn); });
    // The most recently released idle connection carried the close; none was made for it.
    EXPECT_EQ(std::vector<TolvaTCLIServiceIf*>{idle}, closedOn);
    EXPECT_EQ(nullptr, pool.GetIdleHS2Cxn());
    EXPECT_NE(nullptr, lent->GetCxn());

    // Without an idle connection nothing is closed; a failing close still drops the idle ones.
    closedOn.clear();
    pool.ResetBackendConnections([&](TolvaTCLIServiceIf& in_cxn) { closedOn.push_back(&in_cxn); });
    EXPECT_TRUE(closedOn.empty());
    {
        auto c = pool.GetHS2Cxn();
    }
    // The exception from the callback reaches the caller, and the idle connection must be gone all
    // the same.
    EXPECT_THROW(pool.ResetBackendConnections([](TolvaTCLIServiceIf&) { throw std::runtime_error("close failed"); }),
                 std::runtime_error);
    EXPECT_EQ(nullptr, pool.GetIdleHS2Cxn());
}

TEST_F(TolvaHiveCxnPoolTest, ErrorEmulationWrapsEveryNewConnection)
{
    // Set before the pool is made, so that its first connection already has the emulating layer.
    m_settings.m_testClientSettings.m_isErrorEmulationEnabled = true;
    m_settings.m_testClientSettings.m_isConvertDeleteStmtToSelect1 = true;
    TolvaHiveCxnPool pool(m_settings, nullptr, nullptr);
    std::unique_ptr<TolvaBackendCxn> cxn = pool.GetHS2Cxn();
    // The emulating layer shares the socket slot of the connection below it.
    ASSERT_NE(nullptr, *cxn->GetCxn()->GetTSocketPtrRef());
    thrift_cli::TOpenSessionReq open;
    open.__set_client_protocol(thrift_cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V9);
    thrift_cli::TOpenSessionResp session;
    cxn->GetCxn()->OpenSession(session, open);
    thrift_cli::TExecuteStatementReq request;
    request.sessionHandle = session.sessionHandle;
    request.statement = "Delete FROM t";
    thrift_cli::TExecuteStatementResp response;
    cxn->GetCxn()->ExecuteStatement(response, request);
    // Looks at what arrived at the server: the mixed-case "Delete FROM t" was replaced before it
    // was sent, and it was sent once.
    const auto executed = m_server.Requests("ExecuteStatement");
    ASSERT_EQ(1u, executed.size());
    EXPECT_EQ("SELECT 1", executed[0].As<thrift_cli::TExecuteStatementReq>().statement);
}

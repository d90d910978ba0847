// Fetch heartbeats: registered when an operation finishes, the idle timeout, one reconnect
// and retry, and the test switches.
#include "HiveClient/TolvaFetchHeartbeatHandler.h"

#include <string>

#include <gtest/gtest.h>

#include "Core/TolvaDriver.h"
#include "DSI/DSIDriverSingleton.h"
#include "HiveClient/TolvaExecuteTestSupport.h"
#include "HiveClient/TolvaRowSetBuffer.h"

using namespace KelvoTest;

namespace
{
    /// A finished statement, its heartbeats under the test's clock.
    struct HeartbeatFixture : public ExecuteFixture
    {
        // Leaves one finished statement behind, so the handle in m_context is known to the server
        // and a test can send heartbeats by hand.
        HeartbeatFixture()
        {
            m_server.AddScenario(SessionThreeRows("select \\* from t"));
            // The clock reads m_now afresh at each call, so a test moves time just by adding to
            // m_now.
            Client().SetExecutionClock([this] { return m_now; });
            // Set between opening the session in Client() and Execute, so it holds for the
            // statement below; the client works on this same settings object.
            m_settings.m_isDirectResultsEnabledForSession = false;
            m_context = Context("select * from t");
            Client().Execute(*m_context);
        }

        // True means the operation is still worth keeping alive; false means the beats should end.
        bool Heartbeat()
        {
            return Client().SendFetchHeartbeat(m_context->m_executeResponse.operationHandle);
        }

        // Counts milliseconds, while m_fetchResultIdleTimeout counts seconds: 600 there matches
        // 600000 here.
        std::uint64_t m_now = 1000;
        // Destroyed before the base destructor resets m_client, so the context never outlives the
        // client that made it.
        std::unique_ptr<Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext> m_context;
    };

    /// The driver of the process while it lives: the client finds the heartbeat manager there.
    struct HeartbeatDriver
    {
        // m_driver is already built when this body runs, and the destructor body clears the
        // singleton before m_driver goes, so the singleton never points at a half-built or
        // destroyed driver.
        HeartbeatDriver()
        {
            Kelvo::DSI::DSIDriverSingleton::SetInstance(&m_driver, nullptr);
        }

        ~HeartbeatDriver()
        {
            Kelvo::DSI::DSIDriverSingleton::SetInstance(nullptr, nullptr);
        }

        Kelvo::Tolva::TolvaDriver m_driver{Kelvo::Support::kelvo_wstring(u"Kelvo"),
                                           Kelvo::Support::kelvo_wstring(u"Kelvo Quarventis ODBC Driver")};
    };

    TEST(TolvaFetchHeartbeat, AFinishedOperationRegistersItsHeartbeatWithTheDriversManager)
    {
        // Declared first so that it is destroyed last, after the contexts and the client that use
        // its manager.
        HeartbeatDriver driver;
        ExecuteFixture fixture;
        ServiceScenario failing = SessionThreeRows("select 2");
        failing.m_error = true;
        failing.m_errorAtPoll = true;
        fixture.m_server.AddScenario(SessionThreeRows("select 1"));
        fixture.m_server.AddScenario(failing);
        fixture.Client();
        fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        ASSERT_EQ(driver.m_driver.GetHeartbeatManager(), Kelvo::Tolva::TolvaTCLIServiceClient::GetFetchHeartbeatManager());

        auto finished = fixture.Context("select 1");
        fixture.Client().Execute(*finished);
        ASSERT_NE(nullptr, finished->m_fetchHeartbeat.Get());
        EXPECT_FALSE(finished->m_fetchHeartbeat.Get()->IsStopped());

        // The error surfaces from Execute, and the context is left without a link, so nothing
        // keeps a failed operation alive.
        auto failed = fixture.Context("select 2");
        EXPECT_THROW(fixture.Client().Execute(*failed), Kelvo::Support::ErrorException);
        EXPECT_EQ(nullptr, failed->m_fetchHeartbeat.Get());

        // The same statement as the first, with one setting changed, so the missing link can only
        // come from the setting.
        fixture.m_settings.m_enableFetchHeartbeat = false;
        auto unwanted = fixture.Context("select 1");
        fixture.Client().Execute(*unwanted);
        EXPECT_EQ(nullptr, unwanted->m_fetchHeartbeat.Get());
    }

    // Same steps as above minus HeartbeatDriver: Execute still succeeds and just leaves the link
    // null. In a shared process this relies on ~HeartbeatDriver having cleared the singleton.
    TEST(TolvaFetchHeartbeat, WithoutADriverNoHeartbeatIsRegistered)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(SessionThreeRows("select 1"));
        fixture.Client();
        fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        auto finished = fixture.Context("select 1");
        fixture.Client().Execute(*finished);
        EXPECT_EQ(nullptr, finished->m_fetchHeartbeat.Get());
    }

    TEST(TolvaFetchHeartbeat, AFetchCountsAsActivityForTheIdleTimeout)
    {
        HeartbeatFixture fixture;
        fixture.m_settings.m_fetchResultIdleTimeout = 600;
        // The fetch comes 601 s after execution, already past the limit of 600. The heartbeat then
        // comes 600 s after the fetch but 1201 s after execution, so it survives only if the fetch
        // restarted the count.
        fixture.m_now += 601000;
        auto buffer = Kelvo::Tolva::TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, fixture.m_settings, true);
        EXPECT_TRUE(fixture.Client().FetchNext(*buffer, *fixture.m_context));
        fixture.m_now += 600000;
        EXPECT_TRUE(fixture.Heartbeat());
        EXPECT_TRUE(fixture.m_server.Requests("CloseOperation").empty());
    }

    TEST(TolvaFetchHeartbeat, TheIdleTimeoutClosesTheOperationOnlyOnceExceeded)
    {
        HeartbeatFixture fixture;
        fixture.m_settings.m_fetchResultIdleTimeout = 600;
        // Exactly 600 s idle is still within the limit; the next second makes 601 and closes the
        // operation. The first heartbeat must not count as activity, or the second would see only
        // 1 s.
        fixture.m_now += 600000;
        EXPECT_TRUE(fixture.Heartbeat());
        EXPECT_TRUE(fixture.m_server.Requests("CloseOperation").empty());
        fixture.m_now += 1000;
        EXPECT_FALSE(fixture.Heartbeat());
        ASSERT_EQ(1u, fixture.m_server.Requests("CloseOperation").size());
        EXPECT_TRUE(fixture.Logged("The fetch result idle timeout value has been exceeded."));
    }

    TEST(TolvaFetchHeartbeat, ALostHeartbeatReconnectsAndRetriesOnce)
    {
        HeartbeatFixture fixture;
        fixture.m_settings.m_isTestHeartbeatTransportError = true;
        // Taken as a baseline because Execute may have polled the status already.
        const std::size_t polls = fixture.m_server.Requests("GetOperationStatus").size();
        EXPECT_TRUE(fixture.Heartbeat());
        // The switch clears itself on use; if it stayed on, the retry would fail as well.
        EXPECT_FALSE(fixture.m_settings.m_isTestHeartbeatTransportError);
        EXPECT_EQ(polls + 2, fixture.m_server.Requests("GetOperationStatus").size());
        EXPECT_TRUE(fixture.Logged("TEST PASSED: successfully recovered from failed heartbeat"));
    }

    TEST(TolvaFetchHeartbeat, AFailedReconnectEndsTheHeartbeatWithoutRaising)
    {
        HeartbeatFixture fixture;
        fixture.m_settings.m_isTestHeartbeatTransportError = true;
        fixture.m_server.Stop();
        // Starts as true so that the last check passes only if the call really returned false.
        bool isAlive = true;
        EXPECT_NO_THROW(isAlive = fixture.Heartbeat());
        EXPECT_FALSE(isAlive);
    }

    TEST(TolvaFetchHeartbeat, ARunningOperationIsRetriedOnceThenStops)
    {
        ExecuteFixture fixture;
        fixture.m_server.AddScenario(ExecuteThreeRowsAfterPolls("select \\* from t", -1));
        fixture.Client();
        fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        // Without asynchronous execution Execute returns without polling an operation that never
        // ends, so both status requests counted below belong to the heartbeat and its one retry.
        fixture.m_settings.m_useAsyncExec = false;
        auto context = fixture.Context("select * from t");
        fixture.Client().Execute(*context);
        EXPECT_FALSE(fixture.Client().SendFetchHeartbeat(context->m_executeResponse.operationHandle));
        EXPECT_EQ(2u, fixture.m_server.Requests("GetOperationStatus").size());
        EXPECT_TRUE(
            fixture.Logged("The GetOperationStatus API call did not return FINISHED_STATE as the operation state."));
    }

    TEST(TolvaFetchHeartbeat, AStoppedOrDetachedLinkSendsNothing)
    {
        HeartbeatFixture fixture;
        const std::size_t polls = fixture.m_server.Requests("GetOperationStatus").size();
        Kelvo::Tolva::TolvaFetchHeartbeatLink stopped(&fixture.Client());
        // Stopping marks the link itself, while Detach further down cuts it from the client;
        // either way Send answers false before any request goes out.
        fixture.Client().StopHeartbeat(&stopped);
        EXPECT_FALSE(stopped.Send(fixture.m_context->m_executeResponse.operationHandle));
        Kelvo::Tolva::TolvaFetchHeartbeatLink detached(&fixture.Client());
        detached.Detach();
        EXPECT_FALSE(detached.Send(fixture.m_context->m_executeResponse.operationHandle));
        EXPECT_EQ(polls, fixture.m_server.Requests("GetOperationStatus").size());

        // This switch turns a stop into an error, which makes the stop visible to a test even with
        // no link given.
        fixture.m_settings.m_isEnableTestStopHeartbeat = true;
        ExpectErrorKey("TolvaHeartbeatSuccessfullyStopped", [&] { fixture.Client().StopHeartbeat(nullptr); });
    }
}

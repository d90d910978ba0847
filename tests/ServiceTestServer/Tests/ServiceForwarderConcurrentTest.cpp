#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ServiceTestServer/ServiceTestServer.h"
#include "ServiceTestServer/Tests/ServiceTestClient.h"

using namespace KelvoTest;

// Forwarding of statements that are still running when the service stops holding them back:
// the stock server here is a second service test server (buffered TCP, no SASL, as a stock
// server's binary mode), whose scenarios decide how long its operations run.

namespace
{
    /// A service test server forwarding to the stock one without holding statements back.
    ServiceServerOptions ForwardingTo(const ServiceTestServer& in_stock)
    {
        ServiceServerOptions options;
        options.m_forwardPort = in_stock.Port();
        options.m_protocolWithoutClientProtocol = options.m_maxProtocol;
        options.m_forwardWait = std::chrono::milliseconds(0);
        return options;
    }

    thrift_cli::TGetOperationStatusResp StatusOf(ServiceTestClient& io_client, const thrift_cli::TOperationHandle& in_handle)
    {
        thrift_cli::TGetOperationStatusReq request;
        request.operationHandle = in_handle;
        thrift_cli::TGetOperationStatusResp response;
        io_client->GetOperationStatus(response, request);
        return response;
    }

    /// A statement forwarded to a stock operation that runs until it is cancelled or closed.
    struct EndlessForwarded
    {
        static ServiceTestServer& WithEndlessScenario(ServiceTestServer& io_stock)
        {
            ServiceScenario endless = ServiceThreeRows();
            endless.m_runningPolls = -1;
            io_stock.AddScenario(endless);
            return io_stock;
        }

        ServiceTestServer m_stock;
        ServiceTestServer m_forwarding{ForwardingTo(WithEndlessScenario(m_stock))};
        ServiceTestClient m_client{ServiceTransportKind::Tcp, m_forwarding.Port()};
        thrift_cli::TExecuteStatementResp m_executed{m_client.Execute(m_client.Open().sessionHandle, "select * from t")};
    };
}

TEST(ServiceForwarder, AStatementStillRunningIsPolledOnTheStockServerUntilItsRowsCome)
{
    ServiceTestServer stock;
    ServiceScenario slow = ServiceThreeRows();
    slow.m_runningPolls = 3;
    stock.AddScenario(slow);
    ServiceTestServer forwarding(ForwardingTo(stock));
    ServiceTestClient client(ServiceTransportKind::Tcp, forwarding.Port());
    const thrift_cli::TExecuteStatementResp executed = client.Execute(client.Open().sessionHandle, "select * from t");
    ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, executed.status.statusCode) << executed.status.errorMessage;

    // One stock poll when the statement starts, then one per client poll once the stock
    // operation is known (the handle came at once; until then polls answer RUNNING alone):
    // running at least twice more.
    int running = 0;
    thrift_cli::TGetOperationStatusResp finished = StatusOf(client, executed.operationHandle);
    for (; thrift_cli::TOperationState::RUNNING_STATE == finished.operationState;
         finished = StatusOf(client, executed.operationHandle))
    {
        ++running;
    }
    ASSERT_EQ(thrift_cli::TOperationState::FINISHED_STATE, finished.operationState) << finished.errorMessage;
    EXPECT_GE(running, 2);
    EXPECT_EQ(4u, stock.Requests("GetOperationStatus").size());
    // The stock operation was read whole and closed; the rows are the service's.
    EXPECT_EQ(1u, stock.Requests("CloseOperation").size());
    thrift_cli::TFetchResultsReq fetch;
    fetch.operationHandle = executed.operationHandle;
    fetch.maxRows = 10;
    thrift_cli::TFetchResultsResp page;
    client->FetchResults(page, fetch);
    ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, page.status.statusCode) << page.status.errorMessage;
    ASSERT_EQ(1u, page.results.arrowBatches.size());
    EXPECT_EQ(3, page.results.arrowBatches[0].rowCount);
}

TEST(ServiceForwarder, ACancelFromAnotherConnectionWhilePollsGoOnReachesTheStockServerOnce)
{
    EndlessForwarded running;
    ServiceTestServer& stock = running.m_stock;
    ServiceTestServer& forwarding = running.m_forwarding;
    ServiceTestClient& client = running.m_client;
    const thrift_cli::TExecuteStatementResp& executed = running.m_executed;
    ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, executed.status.statusCode) << executed.status.errorMessage;
    ASSERT_EQ(thrift_cli::TOperationState::RUNNING_STATE, StatusOf(client, executed.operationHandle).operationState);

    // Polls on the executing connection until they see the cancel's answer; the cancel comes
    // on a connection of its own, as an asynchronous cancel does.
    std::atomic<bool> isCancelled{false};
    thrift_cli::TGetOperationStatusResp last;
    std::thread poller([&] {
        do
        {
            last = StatusOf(client, executed.operationHandle);
        } while (thrift_cli::TOperationState::RUNNING_STATE == last.operationState);
        EXPECT_TRUE(isCancelled.load());
    });
    ServiceTestClient canceller(ServiceTransportKind::Tcp, forwarding.Port());
    thrift_cli::TCancelOperationReq cancel;
    cancel.operationHandle = executed.operationHandle;
    thrift_cli::TCancelOperationResp cancelled;
    isCancelled = true;
    canceller->CancelOperation(cancelled, cancel);
    poller.join();
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, cancelled.status.statusCode) << cancelled.status.errorMessage;
    EXPECT_EQ(thrift_cli::TOperationState::ERROR_STATE, last.operationState);
    EXPECT_EQ("Operation canceled", last.errorMessage);
    // A stock operation still being started is cancelled as soon as it is known.
    while (stock.Requests("CancelOperation").empty())
    {
        std::this_thread::yield();
    }
    EXPECT_EQ(1u, stock.Requests("CancelOperation").size());

    // Polls after the cancel are answered by the service alone.
    const std::size_t stockPolls = stock.Requests("GetOperationStatus").size();
    EXPECT_EQ(thrift_cli::TOperationState::ERROR_STATE, StatusOf(client, executed.operationHandle).operationState);
    EXPECT_EQ(stockPolls, stock.Requests("GetOperationStatus").size());
}

TEST(ServiceForwarder, ClosingAStatementStillRunningClosesTheStockOperation)
{
    EndlessForwarded running;
    ServiceTestServer& stock = running.m_stock;
    ServiceTestClient& client = running.m_client;
    const thrift_cli::TExecuteStatementResp& executed = running.m_executed;
    ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, executed.status.statusCode) << executed.status.errorMessage;
    thrift_cli::TCloseOperationReq close;
    close.operationHandle = executed.operationHandle;
    thrift_cli::TCloseOperationResp closed;
    client->CloseOperation(closed, close);
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, closed.status.statusCode) << closed.status.errorMessage;
    // The stock operation may still be starting: it is closed as soon as it is known.
    while (stock.Requests("CloseOperation").empty())
    {
        std::this_thread::yield();
    }
    EXPECT_EQ(1u, stock.Requests("CloseOperation").size());
    EXPECT_EQ(thrift_cli::TStatusCode::ERROR_STATUS, StatusOf(client, executed.operationHandle).status.statusCode);
}

// The service answers an execution with its handle at once and runs the statement on the stock
// server in the background: a cancel that comes while the stock server has not even answered
// the execution is answered at once, and reaches the stock operation once it exists.
TEST(ServiceForwarder, TheHandleComesAtOnceAndACancelBeforeTheStockOperationExistsReachesItLater)
{
    ServiceTestServer stock;
    ServiceScenario endless = ServiceThreeRows();
    endless.m_runningPolls = -1;
    stock.AddScenario(endless);
    const std::shared_ptr<ServiceGate> held = stock.AddGate("ExecuteStatement", 1);
    ServiceTestServer forwarding(ForwardingTo(stock));
    ServiceTestClient client(ServiceTransportKind::Tcp, forwarding.Port());
    const thrift_cli::TSessionHandle session = client.Open().sessionHandle;

    // Answered while the stock server holds the execution at its gate.
    const thrift_cli::TExecuteStatementResp executed = client.Execute(session, "select * from t");
    ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, executed.status.statusCode) << executed.status.errorMessage;
    held->WaitUntilHeld();
    EXPECT_EQ(thrift_cli::TOperationState::RUNNING_STATE, StatusOf(client, executed.operationHandle).operationState);

    ServiceTestClient canceller(ServiceTransportKind::Tcp, forwarding.Port());
    thrift_cli::TCancelOperationReq cancel;
    cancel.operationHandle = executed.operationHandle;
    thrift_cli::TCancelOperationResp cancelled;
    canceller->CancelOperation(cancelled, cancel);
    EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, cancelled.status.statusCode) << cancelled.status.errorMessage;
    const thrift_cli::TGetOperationStatusResp after = StatusOf(client, executed.operationHandle);
    EXPECT_EQ(thrift_cli::TOperationState::ERROR_STATE, after.operationState);
    EXPECT_EQ("Operation canceled", after.errorMessage);
    EXPECT_TRUE(stock.Requests("CancelOperation").empty());

    // The stock server answers the execution: its operation is cancelled in turn, once.
    held->Open();
    while (stock.Requests("CancelOperation").empty())
    {
        std::this_thread::yield();
    }
    EXPECT_EQ(1u, stock.Requests("CancelOperation").size());
    EXPECT_EQ(thrift_cli::TOperationState::ERROR_STATE, StatusOf(client, executed.operationHandle).operationState);
}

// A session's statements reach the stock server in order: a statement does not start there
// before the one the session sent earlier has ended, even when the client never polled it
// (a "use" sent and not waited for takes effect before the next statement runs).
TEST(ServiceForwarder, ASessionsNextStatementStartsOnlyAfterTheEarlierOneEnded)
{
    ServiceTestServer stock;
    ServiceScenario slow = ServiceThreeRows("use s");
    slow.m_runningPolls = 3;
    stock.AddScenario(slow);
    stock.AddScenario(ServiceThreeRows("select .*"));
    ServiceTestServer forwarding(ForwardingTo(stock));
    ServiceTestClient client(ServiceTransportKind::Tcp, forwarding.Port());
    const thrift_cli::TSessionHandle session = client.Open().sessionHandle;
    const thrift_cli::TExecuteStatementResp used = client.Execute(session, "use s");
    ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, used.status.statusCode) << used.status.errorMessage;
    const thrift_cli::TExecuteStatementResp selected = client.Execute(session, "select * from t");
    ASSERT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, selected.status.statusCode) << selected.status.errorMessage;
    thrift_cli::TGetOperationStatusResp status = StatusOf(client, selected.operationHandle);
    while (thrift_cli::TOperationState::RUNNING_STATE == status.operationState)
    {
        status = StatusOf(client, selected.operationHandle);
    }
    ASSERT_EQ(thrift_cli::TOperationState::FINISHED_STATE, status.operationState) << status.errorMessage;

    // On the stock server: the "use" came first and was polled to its end (three RUNNING
    // answers, then FINISHED) before the SELECT was sent.
    std::vector<std::string> order;
    for (const ServiceRequestRecord& record : stock.Requests())
    {
        if ("ExecuteStatement" == record.m_method)
        {
            order.push_back(record.As<thrift_cli::TExecuteStatementReq>().statement);
        }
        else if (("GetOperationStatus" == record.m_method) && (order.size() < 6) && ("use s" == order.front()))
        {
            order.push_back("poll");
        }
    }
    const std::vector<std::string> expected{"use s", "poll", "poll", "poll", "poll", "select * from t"};
    EXPECT_EQ(expected, order);
}

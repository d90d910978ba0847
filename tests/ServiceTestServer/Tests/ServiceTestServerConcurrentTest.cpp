#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ProcessThreads.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "ServiceTestServer/Tests/ServiceTestClient.h"

using namespace KelvoTest;

// Threads of the server: gates hold a connection's thread, a stop releases and joins them.

TEST(ServiceTestServerFaults, AGateHoldsTheReplyUntilOpened)
{
    ServiceTestServer server;
    const std::shared_ptr<ServiceGate> gate = server.AddGate("OpenSession", 1);
    ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
    thrift_cli::TOpenSessionResp response;
    std::thread caller([&] { response = client.Open(); });
    gate->WaitUntilHeld();
    EXPECT_TRUE(gate->IsHeld());
    EXPECT_EQ(1u, server.Requests().size()); // read and answered, the reply held
    EXPECT_FALSE(response.__isset.sessionHandle);
    gate->Open();
    caller.join();
    EXPECT_TRUE(response.__isset.sessionHandle);
}

TEST(ServiceTestServerFaults, AStopReleasesAHeldGateAndEndlessRunningStaysRunning)
{
    auto server = std::make_unique<ServiceTestServer>();
    ServiceScenario endless = ServiceThreeRows();
    endless.m_runningPolls = -1;
    server->AddScenario(endless);
    ServiceTestClient client(ServiceTransportKind::Tcp, server->Port());
    const thrift_cli::TExecuteStatementResp executed = client.Execute(client.Open().sessionHandle, "select * from t");
    thrift_cli::TGetOperationStatusReq request;
    request.operationHandle = executed.operationHandle;
    thrift_cli::TGetOperationStatusResp status;
    for (int poll = 0; poll < 50; ++poll)
    {
        client->GetOperationStatus(status, request);
        ASSERT_EQ(thrift_cli::TOperationState::RUNNING_STATE, status.operationState);
    }
    const std::shared_ptr<ServiceGate> gate = server->AddGate("GetOperationStatus", 51);
    // The released reply may or may not reach the client before the connection ends.
    std::thread caller([&] {
        try
        {
            client->GetOperationStatus(status, request);
        }
        catch (const apache::thrift::TException&)
        {
        }
    });
    gate->WaitUntilHeld();
    server.reset(); // opens the gate and joins the connection's thread
    caller.join();
}

TEST(ServiceTestServerLifeCycle, HundredStartStopCyclesLeaveNoThreadAndNoDescriptor)
{
    const auto descriptors = [] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        {
            ++count;
        }
        return count;
    };
    const std::size_t threads = CountThreads();
    const std::size_t files = descriptors();
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        ServiceTestServer server;
        if (0 == cycle % 10)
        {
            ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
            EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, client.Open().status.statusCode);
        }
    }
    EXPECT_EQ(threads, SettledThreadCount(threads));
    EXPECT_EQ(files, descriptors());
}

TEST(ServiceTestServerConcurrent, EveryTransportServesAnotherConnectionWhileOneIsHeld)
{
    for (const ServiceTransportKind kind : {ServiceTransportKind::Tcp, ServiceTransportKind::Http})
    {
        ServiceTestServer::Options options;
        options.m_transport = kind;
        ServiceTestServer server(options);
        const std::shared_ptr<ServiceGate> gate = server.AddGate("OpenSession", 1);
        ServiceTestClient held(kind, server.Port());
        thrift_cli::TOpenSessionResp heldResponse;
        std::thread caller([&] { heldResponse = held.Open(); });
        gate->WaitUntilHeld();
        ServiceTestClient other(kind, server.Port());
        EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, other.Open().status.statusCode);
        gate->Open();
        caller.join();
        EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, heldResponse.status.statusCode);
        const std::vector<ServiceRequestRecord> records = server.Requests();
        ASSERT_EQ(2u, records.size());
        EXPECT_NE(records[0].m_connection, records[1].m_connection);
    }
}

// A server that serves connection after connection keeps no thread of a closed one: each is
// joined (its stack freed) once its connection ends, not when the server stops, so soak and
// load runs can use one server.
TEST(ServiceTestServerLifeCycle, AThreadOfAClosedConnectionIsJoinedBeforeTheServerStops)
{
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer maps memory of its own for every thread it has seen, joined or not: the
    // count says nothing there. The other builds check it.
    GTEST_SKIP() << "mappings are counted without ThreadSanitizer";
#endif
    // Each thread not joined keeps its stack mapped (with its guard page).
    const auto mappings = [] {
        std::ifstream maps("/proc/self/maps");
        std::size_t count = 0;
        for (std::string line; std::getline(maps, line);)
        {
            ++count;
        }
        return count;
    };
    ServiceTestServer server;
    constexpr int connections = 200;
    const std::size_t before = mappings();
    for (int i = 0; i < connections; ++i)
    {
        ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
        EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, client.Open().status.statusCode);
    }
    server.WaitForClosedConnections(connections);
    {
        // The next connection's accept joins the threads of the closed ones.
        ServiceTestClient client(ServiceTransportKind::Tcp, server.Port());
        EXPECT_EQ(thrift_cli::TStatusCode::SUCCESS_STATUS, client.Open().status.statusCode);
    }
    const std::size_t after = mappings();
    EXPECT_LT(after, before + connections / 2) << before << " mappings before, " << after << " after";
}

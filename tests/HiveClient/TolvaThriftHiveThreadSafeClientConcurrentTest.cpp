// Threads sharing one first-generation thread-safe client: each call's request and reply stay
// together, so every call gets its own answer.
#include "HiveClient/TolvaThriftHiveThreadSafeClient.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HiveServer1TestServer/HiveServer1TestServer.h"
#include "HiveServer1TestServer/Tests/HiveServer1TestClient.h"
#include "Support/RecordingLogger.h"

namespace hive = Apache::Hadoop::Hive;

// The workers only count wrong answers, and the checks run on this thread once both are joined.
// What one call returned must not turn up in the other's result.
TEST(TolvaThriftHiveThreadSafeClientConcurrent, CallsOfThreadsAreSerialised)
{
    KelvoTest::HiveServer1TestServer server;
    KelvoTest::HS1Catalog catalog;
    catalog.m_databases["sales"] = {{"orders", {{"id", "int", ""}}, {}}};
    server.SetCatalog(catalog);
    KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_TRACE);
    KelvoTest::HS1TestConnection connection(server.Port());
    Kelvo::Tolva::TolvaThriftHiveThreadSafeClient client(connection.m_protocol, &logger);

    constexpr int rounds = 100;
    // Both workers add to this, hence the atomic.
    std::atomic<int> wrong{0};
    std::thread fetcher([&] {
        for (int i = 0; i < rounds; ++i)
        {
            // The stale entry shows whether fetchN fills the vector: no statement was run, so the
            // proper answer is an empty list, and a leftover or a table name counts as wrong.
            std::vector<std::string> rows{"earlier"};
            client.fetchN(rows, 10);
            wrong += rows.empty() ? 0 : 1;
            client.clean();
        }
    });
    std::thread lister([&] {
        for (int i = 0; i < rounds; ++i)
        {
            std::vector<std::string> tables;
            client.get_all_tables(tables, "sales");
            wrong += (std::vector<std::string>{"orders"} == tables) ? 0 : 1;
        }
    });
    fetcher.join();
    lister.join();
    EXPECT_EQ(0, wrong.load());
    // Per round the fetcher makes two calls and the lister one: 200 + 100 = 300 calls that reached
    // the server.
    EXPECT_EQ(3u * rounds, server.Calls().size());

    // Every enter line is followed by the leave line of the same call.
    std::string open;
    // open holds the function of the call in progress and is empty between calls; an enter line
    // that finds it filled, or a leave line with another name, means two calls overlapped.
    for (const KelvoTest::RecordingLogger::Entry& entry : logger.Entries())
    {
        if ("+++++ profile enter +++++" == entry.m_message)
        {
            EXPECT_EQ("", open);
            open = entry.m_functionName;
        }
        else if ("+++++ profile leave +++++" == entry.m_message)
        {
            EXPECT_EQ(open, entry.m_functionName);
            open.clear();
        }
    }
}

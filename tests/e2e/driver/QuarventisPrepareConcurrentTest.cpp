// SQLPrepare on many connections at once, through the driver manager: every preparation
// rewrites its statement (the temporary schema's and the catalog's qualifiers dropped) with
// the same patterns, and each connection's statement reaches the server as that connection
// wrote it (under ThreadSanitizer: without a race in the rewriting).

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/QuarventisServiceJournal.h"
#include "driver/QuarventisServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    constexpr int PREPARING_CONNECTIONS = 12;
    constexpr int PREPARES_PER_CONNECTION = 5;

    TEST(QuarventisPrepareConcurrentTest, ManyConnectionsPrepareAtOnce)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        ServiceJournal journal(config.Folder());
        ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509,
                                    "[{\"pattern\": \"select c[0-9]+ from t\", \"columns\": [{\"name\": \"c\", \"type\": \"INT\"}],"
                                    "  \"rows\": [[\"1\"]]}]",
                                    journal.Option());
        std::vector<std::string> failures(PREPARING_CONNECTIONS);
        // The driver manager fills shared buffers of its own without a lock while it allocates
        // and frees an environment (each thread has its own) and connects, so those steps take
        // turns; the preparations, which this test is about, run together.
        std::mutex connecting;
        std::vector<std::thread> threads;
        for (int c = 0; c < PREPARING_CONNECTIONS; ++c)
        {
            threads.emplace_back([&, c] {
                std::unique_lock<std::mutex> turn(connecting);
                auto handles = std::make_unique<Handles>();
                const bool connected = SQL_SUCCEEDED(handles->DriverConnect(server.ConnectionKeys(";UseNativeQuery=1")));
                turn.unlock();
                if (!connected)
                {
                    failures[c] = DescribeDiagnostics(SQL_HANDLE_DBC, handles->Connection());
                    turn.lock();
                    handles.reset();
                    return;
                }
                SQLHSTMT statement = SQL_NULL_HSTMT;
                SQLAllocHandle(SQL_HANDLE_STMT, handles->Connection(), &statement);
                const std::string text = "select c" + std::to_string(c) + " from spark.#temp.t";
                for (int round = 0; round < PREPARES_PER_CONNECTION && failures[c].empty(); ++round)
                {
                    if (!SQL_SUCCEEDED(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS)) ||
                        !SQL_SUCCEEDED(SQLExecute(statement)))
                    {
                        failures[c] = DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                    }
                    SQLFreeStmt(statement, SQL_CLOSE);
                }
                SQLFreeHandle(SQL_HANDLE_STMT, statement);
                turn.lock();
                handles.reset();
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (int c = 0; c < PREPARING_CONNECTIONS; ++c)
        {
            EXPECT_EQ("", failures[c]) << "connection " << c;
        }
        // Every statement arrived rewritten, each connection's own.
        std::vector<int> seen(PREPARING_CONNECTIONS, 0);
        for (const JournalStatement& statement : journal.Statements())
        {
            for (int c = 0; c < PREPARING_CONNECTIONS; ++c)
            {
                seen[c] += ("select c" + std::to_string(c) + " from t" == statement.m_statement) ? 1 : 0;
            }
        }
        for (int c = 0; c < PREPARING_CONNECTIONS; ++c)
        {
            EXPECT_LE(PREPARES_PER_CONNECTION, seen[c]) << "connection " << c;
        }
    }
}
#endif

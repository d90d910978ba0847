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

    constexpr int REPEATING_STATEMENTS = 4;
    constexpr int REPEATS_PER_STATEMENT = 15;

    // Statements of one connection run their own text directly again and again on the engine's
    // road while another statement of the connection drops the connection's kept columns and
    // sets the current schema again: each text reaches the server the same every time (under
    // ThreadSanitizer: what decides whether a text runs again is read without a race).
    TEST(QuarventisPrepareConcurrentTest, StatementsRepeatTheirTextWhileTheConnectionsKeptColumnsGo)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        ServiceJournal journal(config.Folder());
        ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509,
                                    "[{\"pattern\": \"\\\\s*select[\\\\s\\\\S]*\", \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}],"
                                    "  \"rows\": [[\"1\"]]},"
                                    " {\"pattern\": \"drop view if exists gone\\\\s*\", \"modifiedRows\": 0}]",
                                    journal.Option() +
                                        ", \"catalog\": {\"schemas\": {\"spark_catalog\": [\"default\"]},"
                                        " \"tables\": [{\"catalog\": \"spark_catalog\", \"schema\": \"default\", \"name\": \"small\","
                                        "  \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}]}]}");
        Handles handles;
        ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(server.ConnectionKeys(";UseNativeQuery=0"))))
            << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
        std::vector<SQLHSTMT> statements(REPEATING_STATEMENTS + 1, SQL_NULL_HSTMT);
        for (SQLHSTMT& statement : statements)
        {
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
        }
        std::vector<std::string> failures(REPEATING_STATEMENTS + 1);
        const auto run = [&](int in_index, const std::string& in_text) {
            SQLHSTMT statement = statements[static_cast<std::size_t>(in_index)];
            if (!SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)))
            {
                failures[static_cast<std::size_t>(in_index)] = in_text + ": " + DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            }
            while (SQL_SUCCEEDED(SQLFetch(statement)))
            {
            }
            SQLFreeStmt(statement, SQL_CLOSE);
        };
        std::vector<std::thread> threads;
        for (int s = 0; s < REPEATING_STATEMENTS; ++s)
        {
            threads.emplace_back([&, s] {
                const std::string text = "SELECT n FROM small WHERE n >= " + std::to_string(1000 + s);
                for (int round = 0; (round < REPEATS_PER_STATEMENT) && failures[static_cast<std::size_t>(s)].empty(); ++round)
                {
                    run(s, text);
                }
            });
        }
        threads.emplace_back([&] {
            for (int round = 0; (round < REPEATS_PER_STATEMENT) && failures[REPEATING_STATEMENTS].empty(); ++round)
            {
                run(REPEATING_STATEMENTS, (0 == round % 2) ? "DROP VIEW IF EXISTS gone" : "USE default");
            }
        });
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (SQLHSTMT statement : statements)
        {
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }
        for (const std::string& failure : failures)
        {
            EXPECT_EQ("", failure);
        }
        // Each statement's text arrived every time, and always as the same text.
        for (int s = 0; s < REPEATING_STATEMENTS; ++s)
        {
            const std::string literal = std::to_string(1000 + s);
            std::vector<std::string> texts;
            for (const JournalStatement& statement : journal.Statements())
            {
                if (std::string::npos != statement.m_statement.find(literal))
                {
                    texts.push_back(statement.m_statement);
                }
            }
            ASSERT_EQ(static_cast<std::size_t>(REPEATS_PER_STATEMENT), texts.size()) << literal;
            EXPECT_EQ(std::vector<std::string>(texts.size(), texts.front()), texts) << literal;
            EXPECT_NE(std::string::npos, texts.front().find("`n`")) << texts.front();
        }
    }
}
#endif

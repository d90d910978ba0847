// Statements of one connection prepare on their own threads while another thread sets the
// connection's current catalog, or call statement functions while other threads set
// connection attributes the connection passes down to its statements, through the driver
// manager with Threading=0 (it serialises nothing): every preparation reads the connection's
// properties while they are replaced, and every call succeeds (under ThreadSanitizer and
// AddressSanitizer: without a race on, or a read of, a replaced value, and without a lock
// order that differs between the two).

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "driver/QuarventisServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    constexpr int PREPARING_STATEMENTS = 4;
    constexpr int PREPARES_PER_STATEMENT = 40;

    /// Prepares on PREPARING_STATEMENTS statements of one connection (made with the keys) while
    /// this thread sets the connection's current catalog again and again.
    void PrepareWhileTheCatalogIsSet(const ServiceServerProcess& in_server, const char* in_keys)
    {
        Handles handles;
        ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(in_server.ConnectionKeys(in_keys))))
            << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
        char current[128] = {};
        SQLINTEGER currentLength = 0;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLGetConnectAttr(handles.Connection(), SQL_ATTR_CURRENT_CATALOG, current, sizeof(current), &currentLength)))
            << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
        // The catalog the connection starts in, set again and again: each time the connection
        // stores a new value in place of the one the statements may be reading.
        const std::string catalog(current, static_cast<std::size_t>(currentLength));

        std::atomic<int> running{PREPARING_STATEMENTS};
        std::vector<std::string> failures(PREPARING_STATEMENTS);
        std::vector<int> prepared(PREPARING_STATEMENTS, 0);
        std::vector<std::thread> threads;
        for (int s = 0; s < PREPARING_STATEMENTS; ++s)
        {
            threads.emplace_back([&, s] {
                SQLHSTMT statement = SQL_NULL_HSTMT;
                if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement)))
                {
                    failures[s] = "no statement handle";
                    running.fetch_sub(1);
                    return;
                }
                for (int round = 0; (round < PREPARES_PER_STATEMENT) && failures[s].empty(); ++round)
                {
                    // Prepared, never executed: the catalog may not change while a cursor is
                    // open.
                    SQLSMALLINT columns = -1;
                    if (!SQL_SUCCEEDED(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT id FROM orders WHERE id > 1")), SQL_NTS)) ||
                        !SQL_SUCCEEDED(SQLNumResultCols(statement, &columns)))
                    {
                        failures[s] = DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                        break;
                    }
                    prepared[s] += (columns >= 0) ? 1 : 0;
                    // The application reads the attribute back on this thread too, while the
                    // other thread replaces it.
                    char name[128] = {};
                    SQLINTEGER nameLength = 0;
                    if (!SQL_SUCCEEDED(SQLGetConnectAttr(handles.Connection(), SQL_ATTR_CURRENT_CATALOG, name, sizeof(name), &nameLength)) ||
                        (catalog != std::string(name, static_cast<std::size_t>(nameLength))))
                    {
                        failures[s] = "current catalog read back as '" + std::string(name) + "'";
                        break;
                    }
                    SQLFreeStmt(statement, SQL_CLOSE);
                }
                SQLFreeHandle(SQL_HANDLE_STMT, statement);
                running.fetch_sub(1);
            });
        }
        // Set for as long as the statements run (and at least a few times).
        std::string setFailure;
        for (int round = 0; ((round < 20) || (running.load() > 0)) && setFailure.empty(); ++round)
        {
            if (!SQL_SUCCEEDED(SQLSetConnectAttr(handles.Connection(), SQL_ATTR_CURRENT_CATALOG,
                                                 const_cast<char*>(catalog.c_str()), SQL_NTS)))
            {
                setFailure = DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            }
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ("", setFailure);
        for (int s = 0; s < PREPARING_STATEMENTS; ++s)
        {
            EXPECT_EQ("", failures[s]) << "statement " << s;
            EXPECT_EQ(PREPARES_PER_STATEMENT, prepared[s]) << "statement " << s;
        }
    }

    constexpr int ATTRIBUTE_ROUNDS = 300;

    /// Two threads set connection attributes that the connection passes down to its statements
    /// (the query time-out, the row limit) while other threads call statement functions on
    /// statements of that connection (attribute reads and writes, a descriptor read, a
    /// prepare): every call returns, with success (a lock order that differs between the two
    /// roads would hang them), and each statement reads back a value one of the setters wrote.
    TEST(QuarventisConnectionAttributesConcurrentTest, StatementCallsRunWhileTheConnectionPassesAttributesDown)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        const ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509,
                                          "[{\"pattern\": \"select a from t\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}],"
                                          " \"rows\": [[\"1\"]]}]");
        Handles handles;
        ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(server.ConnectionKeys())))
            << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
        constexpr int STATEMENT_THREADS = 3;
        std::vector<std::string> failures(STATEMENT_THREADS + 2);
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
        {
            threads.emplace_back([&, t] {
                for (int round = 0; (round < ATTRIBUTE_ROUNDS) && failures[t].empty(); ++round)
                {
                    const SQLINTEGER attribute = (0 == t) ? SQL_ATTR_QUERY_TIMEOUT : SQL_ATTR_MAX_ROWS;
                    const SQLULEN value = (0 == (round % 2)) ? 0 : 30;
                    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(handles.Connection(), attribute, reinterpret_cast<SQLPOINTER>(value), 0)))
                    {
                        failures[t] = DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
                    }
                }
            });
        }
        for (int t = 0; t < STATEMENT_THREADS; ++t)
        {
            std::string& failure = failures[2 + t];
            threads.emplace_back([&handles, &failure, t] {
                SQLHSTMT statement = SQL_NULL_HSTMT;
                if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement)))
                {
                    failure = "no statement handle";
                    return;
                }
                for (int round = 0; (round < ATTRIBUTE_ROUNDS) && failure.empty(); ++round)
                {
                    SQLULEN timeout = 7;
                    SQLULEN maxRows = 7;
                    SQLHDESC descriptor = SQL_NULL_HDESC;
                    const bool isRead =
                        SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, &timeout, 0, nullptr)) &&
                        SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_MAX_ROWS, &maxRows, 0, nullptr)) &&
                        SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_APP_ROW_DESC, &descriptor, 0, nullptr));
                    if (!isRead || ((0 != timeout) && (30 != timeout)) || ((0 != maxRows) && (30 != maxRows)))
                    {
                        failure = "read " + std::to_string(timeout) + ", " + std::to_string(maxRows) + ": " +
                                  DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                        break;
                    }
                    // The statement's own writes and a prepare take the statement's locks too.
                    const bool isWritten =
                        SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), 0)) &&
                        ((0 != (round + t) % 10) ||
                         SQL_SUCCEEDED(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("select a from t")), SQL_NTS)));
                    if (!isWritten)
                    {
                        failure = DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                    }
                }
                SQLFreeHandle(SQL_HANDLE_STMT, statement);
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (std::size_t t = 0; t < failures.size(); ++t)
        {
            EXPECT_EQ("", failures[t]) << "thread " << t;
        }
    }

    TEST(QuarventisConnectionAttributesConcurrentTest, StatementsPrepareWhileTheCurrentCatalogIsSet)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        // A table of the server's catalog, for the engine's road (which reads the connection's
        // properties as it builds each statement; the first value of a key wins over the
        // fixture's native default) and the native one. A server with catalogs is sent each
        // change ("use CATALOG"), which its session learns of too.
        for (const bool isMultipleCatalogs : {false, true})
        {
            SCOPED_TRACE(isMultipleCatalogs ? "catalogs on the server" : "one catalog");
            const ServiceServerProcess server(config.Folder(), "3.5.0", 0xA507, "[{\"pattern\": \"use CATALOG .*\"}]",
                                              std::string(isMultipleCatalogs ? "\"multipleCatalogs\": true, " : "") +
                                                  "\"catalog\": {\"schemas\": {\"spark_catalog\": [\"default\"]},"
                                                  " \"tables\": [{\"catalog\": \"spark_catalog\", \"schema\": \"default\", \"name\": \"orders\","
                                                  "  \"columns\": [{\"name\": \"id\", \"type\": \"BIGINT\"}]}]}");
            for (const char* keys : {";UseNativeQuery=0", ";UseNativeQuery=1"})
            {
                SCOPED_TRACE(keys);
                PrepareWhileTheCatalogIsSet(server, keys);
            }
        }
    }
}
#endif

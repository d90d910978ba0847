// Connections of one environment execute on their own threads while other threads read the
// environment's attributes and allocate, connect, use and free further connections of it,
// through the driver manager with Threading=0 (it serialises nothing; it reads the driver's
// environment attributes at every connect, under its own process-wide lock): every call
// returns with the right answer, so no environment-wide lock is held across a statement
// and no lock order differs between the roads (under ThreadSanitizer too).

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "driver/QuarventisServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    // Each pass runs 4 × 60 = 240 executions on these connections, so the two passes below make
    // 480, besides those of the further connections.
    constexpr int EXECUTING_CONNECTIONS = 4;
    constexpr int EXECUTIONS_PER_CONNECTION = 60;

    /// Runs the query on the statement and reads its one row; empty when it read 7.
    std::string ExecuteAndRead(SQLHSTMT in_statement)
    {
        // The ODBC prototype takes a non-const SQLCHAR*, hence the const_cast on a literal.
        // SQL_NTS gives the length by the terminating NUL.
        if (!SQL_SUCCEEDED(SQLExecDirect(in_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("select a from t")), SQL_NTS)))
        {
            return "execute: " + DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
        }
        SQLINTEGER value = 0;
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(SQLFetch(in_statement)) ||
            !SQL_SUCCEEDED(SQLGetData(in_statement, 1, SQL_C_SLONG, &value, sizeof(value), &indicator)))
        {
            // The cursor may still be open here. Both callers run nothing more on the statement
            // after a non-empty answer and free it.
            return "fetch: " + DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
        }
        // The second fetch shows that the result ends after one row. Its code is kept before the
        // close, and the close lets the next round execute on the same handle; an open cursor
        // would make SQLExecDirect fail.
        const SQLRETURN end = SQLFetch(in_statement);
        SQLFreeStmt(in_statement, SQL_CLOSE);
        // A NULL leaves value at its initial 0, so it is reported as "read 0" and doesn't pass for
        // the expected 7.
        if ((7 != value) || (SQL_NO_DATA != end))
        {
            return "read " + std::to_string(value) + ", then " + std::to_string(end);
        }
        return "";
    }

    TEST(QuarventisEnvironmentConcurrentTest, ConnectionsExecuteWhileTheEnvironmentIsReadAndGivesConnections)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        // One server process serves both passes and every thread, so it has to outlive all the
        // connections made below.
        const ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509,
                                          "[{\"pattern\": \"select a from t\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}],"
                                          " \"rows\": [[\"7\"]]}]");
        // The whole scenario runs twice, each time with a fresh environment: once with no extra
        // keys and once with UseNativeQuery=1.
        for (const char* keys : {"", ";UseNativeQuery=1"})
        {
            SCOPED_TRACE(keys);
            Handles handles;
            const SQLHENV environment = handles.Environment();
            // Connected before the threads start: the executions are what the other roads
            // run beside.
            std::vector<SQLHDBC> connections(EXECUTING_CONNECTIONS, SQL_NULL_HDBC);
            // Taken by reference, so that the allocated handle lands in the vector, where the
            // executing threads and the final clean-up find it.
            for (SQLHDBC& connection : connections)
            {
                ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection));
                // A failed ASSERT returns from the test at once. That is possible here because no
                // thread has been started yet; an unjoined std::thread would terminate the process
                // when destroyed.
                ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(connection, nullptr,
                                                           reinterpret_cast<SQLCHAR*>(const_cast<char*>(server.ConnectionKeys(keys).c_str())),
                                                           SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
                    << DescribeDiagnostics(SQL_HANDLE_DBC, connection);
            }
            // Starts at the full count, not raised by the threads themselves: otherwise the two
            // other loops could see 0 before the first execution began.
            std::atomic<int> running{EXECUTING_CONNECTIONS};
            // One slot per thread: 0 to 3 for the executing ones, 4 for the attribute reader, 5
            // for the connecting one. Each thread touches only its own slot and the vector is
            // never resized meanwhile, so no lock is needed; the main thread reads them after the
            // joins.
            std::vector<std::string> failures(EXECUTING_CONNECTIONS + 2);
            std::vector<std::thread> threads;
            for (int c = 0; c < EXECUTING_CONNECTIONS; ++c)
            {
                // c is copied because the loop goes on changing it. The rest is captured by
                // reference and stays alive until the joins.
                threads.emplace_back([&, c] {
                    SQLHSTMT statement = SQL_NULL_HSTMT;
                    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connections[c], &statement)))
                    {
                        failures[c] = "no statement handle";
                    }
                    // Stops at the first failure, and doesn't start when the allocation above
                    // failed.
                    for (int round = 0; (round < EXECUTIONS_PER_CONNECTION) && failures[c].empty(); ++round)
                    {
                        failures[c] = ExecuteAndRead(statement);
                    }
                    SQLFreeHandle(SQL_HANDLE_STMT, statement);
                    // Reached after a failure too; without it the other two loops would never see
                    // 0 and the joins would hang.
                    running.fetch_sub(1);
                });
            }
            // The environment's attributes, read for as long as the executions run.
            std::atomic<int> reads{0};
            threads.emplace_back([&] {
                std::string& failure = failures[EXECUTING_CONNECTIONS];
                // Goes on while any connection executes, and makes at least 20 reads even if the
                // executions finish first.
                while (failure.empty() && ((running.load() > 0) || (reads.load() < 20)))
                {
                    SQLINTEGER version = 0;
                    SQLINTEGER nts = 0;
                    // Both values start at 0, which is neither expected answer, so a call that
                    // succeeds without writing its value is caught as well.
                    if ((SQL_SUCCESS != SQLGetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, &version, 0, nullptr)) ||
                        (SQL_SUCCESS != SQLGetEnvAttr(environment, SQL_ATTR_OUTPUT_NTS, &nts, 0, nullptr)) ||
                        (SQL_OV_ODBC3 != version) || (SQL_TRUE != nts))
                    {
                        failure = "read version " + std::to_string(version) + ", NUL termination " + std::to_string(nts) + ": " +
                                  DescribeDiagnostics(SQL_HANDLE_ENV, environment);
                    }
                    reads.fetch_add(1);
                }
            });
            // Further connections of the environment, allocated, connected (the driver
            // manager reads the driver's attributes here), used once and freed.
            std::atomic<int> cycles{0};
            threads.emplace_back([&] {
                std::string& failure = failures[EXECUTING_CONNECTIONS + 1];
                // At least three full cycles, however soon the executions end.
                while (failure.empty() && ((running.load() > 0) || (cycles.load() < 3)))
                {
                    SQLHDBC connection = SQL_NULL_HDBC;
                    SQLHSTMT statement = SQL_NULL_HSTMT;
                    if (SQL_SUCCESS != SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection))
                    {
                        failure = "no connection handle: " + DescribeDiagnostics(SQL_HANDLE_ENV, environment);
                        // With no handle there is nothing to disconnect or free.
                        break;
                    }
                    if (!SQL_SUCCEEDED(SQLDriverConnect(connection, nullptr,
                                                        reinterpret_cast<SQLCHAR*>(const_cast<char*>(server.ConnectionKeys(keys).c_str())),
                                                        SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
                    {
                        failure = "connect: " + DescribeDiagnostics(SQL_HANDLE_DBC, connection);
                    }
                    else if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement)))
                    {
                        failure = "no statement handle";
                    }
                    else
                    {
                        failure = ExecuteAndRead(statement);
                        SQLFreeHandle(SQL_HANDLE_STMT, statement);
                    }
                    // Also runs after a failed connect, when there is nothing to end. After a
                    // successful one it must precede the free, which is refused for a handle still
                    // connected.
                    SQLDisconnect(connection);
                    if (SQL_SUCCESS != SQLFreeHandle(SQL_HANDLE_DBC, connection))
                    {
                        failure = "free: " + DescribeDiagnostics(SQL_HANDLE_ENV, environment);
                    }
                    cycles.fetch_add(1);
                }
            });
            // Every thread is joined before anything is checked or freed, as they use the handles
            // and locals of this pass.
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            for (std::size_t t = 0; t < failures.size(); ++t)
            {
                // EXPECT rather than ASSERT: all threads' failures are shown and the connections
                // below are still freed.
                EXPECT_EQ("", failures[t]) << "thread " << t;
            }
            for (SQLHDBC connection : connections)
            {
                EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(connection)) << DescribeDiagnostics(SQL_HANDLE_DBC, connection);
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, connection));
            }
        }
    }
}
#endif

// The driver's whole life, a hundred times over: connect, run a query, fetch its rows and
// disconnect through the driver manager, which frees the driver's environment at each last
// disconnect. Nothing may stay behind: no thread (beyond the one Arrow's allocator may start
// when the library is loaded) and, under AddressSanitizer, no leaked allocation.

#include <filesystem>
#include <set>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "LeakSuppressions.h"
#include "driver/QuarventisServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    constexpr int CYCLES = 100;

    /// The same rows as column sets and as LZ4-compressed Arrow batches.
    constexpr const char* CYCLE_SCENARIOS =
        "[{\"pattern\": \"select id, name from columns\", \"columns\": [{\"name\": \"id\", \"type\": \"BIGINT\"},"
        " {\"name\": \"name\", \"type\": \"STRING\"}], \"rows\": [[\"1\", \"one\"], [\"2\", null], [\"3\", \"three\"]]},"
        " {\"pattern\": \"select id, name from arrow\", \"format\": \"arrow\", \"lz4\": true,"
        " \"columns\": [{\"name\": \"id\", \"type\": \"BIGINT\"}, {\"name\": \"name\", \"type\": \"STRING\"}],"
        " \"rows\": [[\"1\", \"one\"], [\"2\", null], [\"3\", \"three\"]]}]";

    /// One cycle: the rows of the query as "id=name;" text, or the failure.
    std::string Cycle(const std::string& in_keys, const char* in_query)
    {
        Handles handles;
        if (!SQL_SUCCEEDED(handles.DriverConnect(in_keys)))
        {
            return "connect: " + DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
        }
        SQLHSTMT statement = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement);
        std::string rows;
        if (!SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_query)), SQL_NTS)))
        {
            rows = "execute: " + DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        }
        SQLBIGINT id = 0;
        SQLLEN idIndicator = 0;
        SQLCHAR name[16] = {};
        SQLLEN nameIndicator = 0;
        SQLBindCol(statement, 1, SQL_C_SBIGINT, &id, 0, &idIndicator);
        SQLBindCol(statement, 2, SQL_C_CHAR, name, sizeof(name), &nameIndicator);
        while (rows.empty() || (rows.back() == ';'))
        {
            const SQLRETURN fetched = SQLFetch(statement);
            if (SQL_NO_DATA == fetched)
            {
                break;
            }
            if (!SQL_SUCCEEDED(fetched))
            {
                rows += "fetch: " + DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                break;
            }
            rows += std::to_string(id) + "=" +
                    ((SQL_NULL_DATA == nameIndicator) ? std::string("NULL") : reinterpret_cast<char*>(name)) + ";";
        }
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return rows;
    }

    /// The kernel ids of the threads of this process now.
    std::set<std::string> ThreadIds()
    {
        std::set<std::string> ids;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc/self/task"))
        {
            ids.insert(entry.path().filename().string());
        }
        return ids;
    }

    /// Runs the query on the connection and reads every row, adding the ids of the threads
    /// that live once the first row has come to io_seen; the number of rows, or -1.
    int ReadRows(SQLHDBC in_connection, const char* in_query, std::set<std::string>& io_seen)
    {
        SQLHSTMT statement = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, in_connection, &statement);
        int rows = -1;
        if (SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_query)), SQL_NTS)))
        {
            rows = 0;
            while (SQL_SUCCEEDED(SQLFetch(statement)))
            {
                if (0 == rows++)
                {
                    const std::set<std::string> ids = ThreadIds();
                    io_seen.insert(ids.begin(), ids.end());
                }
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return rows;
    }

    // No thread is started per statement: a result that came whole with its execution is
    // read on the application's thread, and one whose pages follow is fetched on a thread
    // that the next results use again. The threads seen while results are read are the same
    // after sixty more statements.
    TEST(QuarventisCyclesTest, StatementsStartNoThreadEach)
    {
        std::string scenarios = "[{\"pattern\": \"select id from pages\", \"columns\": [{\"name\": \"id\", "
                                "\"type\": \"BIGINT\"}], \"rows\": [";
        for (int row = 0; row < 45; ++row)
        {
            scenarios += std::string((0 == row) ? "" : ", ") + "[\"" + std::to_string(row) + "\"]";
        }
        scenarios += "]}, {\"pattern\": \"select id from whole\", \"columns\": [{\"name\": \"id\", "
                     "\"type\": \"BIGINT\"}], \"rows\": [[\"1\"], [\"2\"]]}]";
        E2EConfiguration& config = QuarventisConfiguration();
        const ServiceServerProcess server(config.Folder(), "3.5.0", 0xA508, scenarios);
        Handles handles;
        ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(server.ConnectionKeys(";RowsFetchedPerBlock=10"))))
            << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
        std::set<std::string> seen;
        std::set<std::string> seenFirst;
        for (const int statements : {3, 60})
        {
            SCOPED_TRACE(std::to_string(statements) + " statements");
            for (int statement = 0; statement < statements; ++statement)
            {
                ASSERT_EQ(45, ReadRows(handles.Connection(), "select id from pages", seen));
                ASSERT_EQ(2, ReadRows(handles.Connection(), "select id from whole", seen));
            }
            if (seenFirst.empty())
            {
                seenFirst = seen;
            }
        }
        EXPECT_EQ(seenFirst, seen);
    }

    TEST(QuarventisCyclesTest, AHundredConnectQueryFetchDisconnectCyclesLeaveNoThreadAndNoLeak)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        const ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, CYCLE_SCENARIOS);
        const std::string keys = server.ConnectionKeys();
        // Before the first connect the driver is not loaded yet.
        const std::size_t before = CountThreads();
        std::size_t afterFirst = 0;
        for (int cycle = 1; cycle <= CYCLES; ++cycle)
        {
            const char* query = (0 == cycle % 2) ? "select id, name from arrow" : "select id, name from columns";
            ASSERT_EQ("1=one;2=NULL;3=three;", Cycle(keys, query)) << "cycle " << cycle << ": " << query;
            if (1 == cycle)
            {
                // Settled like the later count: a thread the disconnect joined is listed until
                // the kernel ends it, which a loaded machine can delay.
                afterFirst = SettledThreadCount(before + 1);
            }
        }
        EXPECT_LE(afterFirst, before + 1) << "threads left by the first cycle";
        // No more than after the first cycle: fewer is fine, since the first count may still list
        // a thread the disconnect joined that the kernel ended only later (the settling stops as
        // soon as the count is within the one thread allowed).
        EXPECT_LE(SettledThreadCount(afterFirst), afterFirst) << "threads left by the later cycles";
#if defined(__SANITIZE_ADDRESS__)
        // Reported now rather than at exit, so that a leak fails this test by name.
        EXPECT_EQ(0, __lsan_do_recoverable_leak_check()) << "the cycles leaked (see the report above)";
#endif
    }
}
#endif

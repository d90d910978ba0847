// SQLCancel through the driver manager, from a second thread: it ends a running execution,
// a running fetch and a wait for a catalog reply (the SQL engine's look-up of a table, a
// catalog function) with HY008. The service test server journals the calls it reads, so
// the tests cancel only once the call to cancel is known to be under way. A fetch heartbeat
// waiting for a paused server holds none of the application's calls.

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LeakSuppressions.h"
#include "ProcessThreads.h"
#include "driver/QuarventisServiceJournal.h"
#include "driver/QuarventisServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    /// One statement that runs until it is cancelled, and one whose rows are not part of the
    /// execution's answer: its first page waits at a gate until the test opens it.
    constexpr const char* CANCEL_SCENARIOS =
        "[{\"pattern\": \"select slow from t\", \"runningPolls\": -1, \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}],"
        "  \"rows\": [[\"1\"]]},"
        " {\"pattern\": \"select held from t\", \"directParts\": [\"status\", \"metadata\"],"
        "  \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}], \"rows\": [[\"1\"], [\"2\"]]}]";

    /// The keys of a connection over the service test server's HTTP transport, which takes any
    /// token as the password.
    std::string HttpConnectionKeys(const ServiceServerProcess& in_server, const std::string& in_more)
    {
        return "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(in_server.Port()) +
               ";AuthMech=3;UID=token;PWD=cancel-test;ThriftTransport=2;HTTPPath=cliservice;SSL=0" + in_more;
    }

    SQLRETURN ExecDirectOn(SQLHSTMT in_statement, const char* in_text)
    {
        return SQLExecDirect(in_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text)), SQL_NTS);
    }

    /// The statement's first diagnostic is of in_state.
    void ExpectFirstState(SQLHSTMT in_statement, const char* in_state)
    {
        const std::vector<DiagRecord> records = Diagnostics(SQL_HANDLE_STMT, in_statement);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(in_state, records[0].m_state) << records[0].m_text;
    }

    /// "select a from t" on the statement reads its one row, 5: what a statement after a
    /// given-up call gets.
    void ExpectSelectReadsFive(SQLHSTMT in_statement)
    {
        EXPECT_TRUE(SQL_SUCCEEDED(ExecDirectOn(in_statement, "select a from t"))) << DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
        EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(in_statement))) << DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
        SQLINTEGER value = 0;
        SQLLEN indicator = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(in_statement, 1, SQL_C_SLONG, &value, 0, &indicator)))
            << DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
        EXPECT_EQ(5, value);
    }

    class QuarventisCancelTest : public ::testing::Test
    {
    protected:
        QuarventisCancelTest()
            : m_config(QuarventisConfiguration()),
              m_journal(m_config.Folder()),
              m_server(m_config.Folder(), "3.5.0", 0xA509, CANCEL_SCENARIOS,
                       m_journal.Option() + ", \"gates\": [{\"method\": \"FetchResults\", \"call\": 1}]")
        {
            EXPECT_TRUE(SQL_SUCCEEDED(m_handles.DriverConnect(m_server.ConnectionKeys())))
                << DescribeDiagnostics(SQL_HANDLE_DBC, m_handles.Connection());
            EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles.Connection(), &m_statement));
        }

        ~QuarventisCancelTest() override
        {
            // Whatever happened, no reply stays held.
            m_server.OpenGates();
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, m_statement));
        }

        SQLRETURN ExecDirect(const char* in_text)
        {
            return ExecDirectOn(m_statement, in_text);
        }

        E2EConfiguration& m_config;
        ServiceJournal m_journal;
        ServiceServerProcess m_server;
        Handles m_handles;
        SQLHSTMT m_statement = SQL_NULL_HSTMT;
    };

    /// SQLCancel from a second thread while the execution polls a statement that never ends:
    /// the execution ends with HY008 and the server is asked to cancel the operation.
    TEST_F(QuarventisCancelTest, SQLCancelDuringTheExecutionEndsItWithHy008)
    {
        std::future<SQLRETURN> execution = std::async(std::launch::async, [&] { return ExecDirect("select slow from t"); });
        // Polling has begun: the execution is under way.
        m_journal.WaitFor("GetOperationStatus", 1);
        EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_statement));
        EXPECT_EQ(SQL_ERROR, execution.get());
        ExpectFirstState(m_statement, "HY008");
        EXPECT_EQ(1u, m_journal.Count("CancelOperation"));

        // The statement serves the next execution.
        SQLFreeStmt(m_statement, SQL_CLOSE);
        EXPECT_TRUE(SQL_SUCCEEDED(ExecDirect("select held from t")));
        m_server.OpenGates();
        SQLINTEGER value = 0;
        SQLLEN indicator = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(m_statement))) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(m_statement, 1, SQL_C_SLONG, &value, 0, &indicator)));
        EXPECT_EQ(1, value);
    }

    /// SQLCancel from a second thread while SQLFetch waits for the first page (the server
    /// holds it at a gate): the fetch ends with HY008, not with the rows that arrive after.
    TEST_F(QuarventisCancelTest, SQLCancelDuringAFetchEndsItWithHy008)
    {
        ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("select held from t"))) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        // The rows were not part of the execution's answer: the first fetch asks for them.
        ASSERT_EQ(0u, m_journal.Count("FetchResults"));
        std::future<SQLRETURN> fetch = std::async(std::launch::async, [&] { return SQLFetch(m_statement); });
        // The page is asked for only from within that SQLFetch, which waits for it.
        m_journal.WaitFor("FetchResults", 1);
        EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_statement));
        m_server.OpenGates();
        EXPECT_EQ(SQL_ERROR, fetch.get());
        ExpectFirstState(m_statement, "HY008");
    }

    /// SQLCancel from a second thread while SQLExecDirect waits for the execution's reply
    /// (the server holds it at a gate): the execution ends at once with HY008, the statement
    /// is not sent again, and the statement serves the next execution.
    TEST(QuarventisCancelBlockedExecution, SQLCancelEndsAWaitForTheExecutionReply)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        ServiceJournal journal(config.Folder());
        ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, CANCEL_SCENARIOS,
                                    journal.Option() + ", \"gates\": [{\"method\": \"ExecuteStatement\", \"call\": 1}]");
        Handles handles;
        ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(server.ConnectionKeys())))
            << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
        SQLHSTMT statement = SQL_NULL_HSTMT;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
        std::future<SQLRETURN> execution = std::async(std::launch::async, ExecDirectOn, statement, "select held from t");
        // The server read the request and holds its reply.
        journal.WaitFor("ExecuteStatement", 1);
        EXPECT_EQ(SQL_SUCCESS, SQLCancel(statement));
        // Ends before the reply is let go: a wait that did not end would hold the test here.
        EXPECT_EQ(SQL_ERROR, execution.get());
        ExpectFirstState(statement, "HY008");
        server.OpenGates();
        EXPECT_EQ(1u, journal.Count("ExecuteStatement"));

        SQLFreeStmt(statement, SQL_CLOSE);
        EXPECT_TRUE(SQL_SUCCEEDED(ExecDirectOn(statement, "select held from t"))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(statement))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        EXPECT_EQ(2u, journal.Count("ExecuteStatement"));
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
    }

    /// Over HTTP, SQLCancel while the execution waits out a long Retry-After (the server
    /// refused its first ExecuteStatement with 503): the wait ends at once with HY008, the
    /// statement is never sent after it, and the statement serves the next execution.
    TEST(QuarventisCancelBlockedExecution, SQLCancelEndsARetryAfterWaitOverHttp)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        ServiceJournal journal(config.Folder());
        ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, CANCEL_SCENARIOS,
                                    journal.Option() +
                                        ", \"transport\": \"http\", \"acceptAnyPassword\": true,"
                                        " \"retryAfter\": {\"method\": \"ExecuteStatement\", \"seconds\": 3600}");
        Handles handles;
        const std::string keys = HttpConnectionKeys(server, ";UseNativeQuery=1");
        ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(keys))) << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
        SQLHSTMT statement = SQL_NULL_HSTMT;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
        std::future<SQLRETURN> execution = std::async(std::launch::async, ExecDirectOn, statement, "select held from t");
        // Refused with the Retry-After: the execution waits it out.
        journal.WaitFor("RetryAfter", 1);
        EXPECT_EQ(SQL_SUCCESS, SQLCancel(statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        EXPECT_EQ(SQL_ERROR, execution.get());
        ExpectFirstState(statement, "HY008");

        SQLFreeStmt(statement, SQL_CLOSE);
        EXPECT_TRUE(SQL_SUCCEEDED(ExecDirectOn(statement, "select held from t"))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(statement))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        // The one statement the server ran is the second execution's.
        EXPECT_EQ(1u, journal.Count("ExecuteStatement"));
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
    }
    /// SQLCancel from a second thread while a call waits for a catalog reply made for the
    /// statement: the SQL engine's look-up of the table's columns during SQLExecDirect (its
    /// road), SQLColumns and SQLTables; the server holds the reply at a gate, or over HTTP
    /// refuses it with a long Retry-After. The call ends with HY008 while the reply is still
    /// held (the gate opens only after), the statement is never sent, and the statement
    /// handle serves the next execution.
    TEST(QuarventisCancelBlockedCatalogCall, SQLCancelEndsAWaitForACatalogReply)
    {
        struct Case
        {
            const char* m_label;
            bool m_isHttp;
            const char* m_keys;
            const char* m_heldMethod;
            const char* m_call;
        };
        const Case cases[] = {
            {"the engine's column look-up", false, ";UseNativeQuery=0", "GetColumns", "exec"},
            {"SQLColumns, native", false, "", "GetColumns", "columns"},
            {"SQLTables, the engine's road", false, ";UseNativeQuery=0", "GetTables", "tables"},
            {"the engine's column look-up, Retry-After", true, ";UseNativeQuery=0", "GetColumns", "exec"},
            {"SQLColumns, native, Retry-After", true, ";UseNativeQuery=1", "GetColumns", "columns"},
        };
        constexpr const char* CATALOG =
            ", \"catalog\": {\"tables\": [{\"name\": \"t\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}]}]}";
        // On the engine's road "select a from t" goes out on `default`.`t`.
        constexpr const char* SCENARIOS = "[{\"pattern\": \"select .*from (`default`.`t`.*|t)\","
                                          " \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}], \"rows\": [[\"5\"]]}]";
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            E2EConfiguration& config = QuarventisConfiguration();
            ServiceJournal journal(config.Folder());
            const std::string held = c.m_heldMethod;
            const std::string options =
                c.m_isHttp ? ", \"transport\": \"http\", \"acceptAnyPassword\": true, \"retryAfter\": {\"method\": \"" + held +
                                 "\", \"seconds\": 3600}"
                           : ", \"gates\": [{\"method\": \"" + held + "\", \"call\": 1}]";
            ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, SCENARIOS, journal.Option() + options + CATALOG);
            const std::string keys =
                c.m_isHttp ? HttpConnectionKeys(server, c.m_keys) : server.ConnectionKeys(c.m_keys);
            Handles handles;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(keys))) << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            SQLHSTMT statement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
            const std::string call = c.m_call;
            std::future<SQLRETURN> running = std::async(std::launch::async, [&] {
                SQLCHAR table[] = "t";
                if ("columns" == call)
                {
                    return SQLColumns(statement, nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0);
                }
                if ("tables" == call)
                {
                    return SQLTables(statement, nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0);
                }
                return ExecDirectOn(statement, "select a from t");
            });
            // The server read the request and holds its reply, or refused it.
            journal.WaitFor(c.m_isHttp ? "RetryAfter" : c.m_heldMethod, 1);
            EXPECT_EQ(SQL_SUCCESS, SQLCancel(statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            // Ends before the reply is let go: a wait that did not end would hold the test here.
            EXPECT_EQ(SQL_ERROR, running.get());
            ExpectFirstState(statement, "HY008");
            EXPECT_EQ(0u, journal.Count("ExecuteStatement"));
            server.OpenGates();

            SQLFreeStmt(statement, SQL_CLOSE);
            EXPECT_TRUE(SQL_SUCCEEDED(ExecDirectOn(statement, "select a from t"))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(statement))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            EXPECT_EQ(1u, journal.Count("ExecuteStatement"));
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }
    }

    /// A server paused (SIGSTOP) while the execution polls a statement that never ends: the
    /// cancel ends the poll, and the request that asks the server to cancel the operation
    /// (sent by the executing thread over TCP, by SQLCancel's own over HTTP) waits for its
    /// reply no longer than CancelTimeout, far short of the socket's time-out. Its connection
    /// is not used again (a late reply must not answer the next request): once the server
    /// runs again, it reads the cancel, and the next execution on the handle gets its own
    /// rows. The bound is the transport's own deadline: over TCP the cancel starts no thread.
    TEST(QuarventisPausedServer, ACancelRequestToAPausedServerWaitsNoLongerThanTheCancelTimeOut)
    {
        struct Case
        {
            const char* m_label;
            bool m_isHttp;
            /// No thread can be started from SQLCancel on until the cancel and the execution
            /// returned.
            bool m_isWithoutNewThreads = false;
        };
        const Case cases[] = {{"TCP", false}, {"HTTP", true}, {"TCP, no thread can start", false, true}};
        constexpr const char* SCENARIOS =
            "[{\"pattern\": \"select slow from t\", \"runningPolls\": -1, \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}],"
            "  \"rows\": [[\"1\"]]},"
            " {\"pattern\": \"select a from t\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}], \"rows\": [[\"5\"]]}]";
        // CancelTimeout of one second against the socket's 60: a cancel request still
        // waiting at the bound waited for the socket.
        constexpr auto BOUND = std::chrono::seconds(20);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            E2EConfiguration& config = QuarventisConfiguration();
            ServiceJournal journal(config.Folder());
            const std::string options = c.m_isHttp ? ", \"transport\": \"http\", \"acceptAnyPassword\": true" : "";
            ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, SCENARIOS, journal.Option() + options);
            const std::string more = ";UseNativeQuery=1;CancelTimeout=1;SocketTimeout=60";
            const std::string keys =
                c.m_isHttp ? HttpConnectionKeys(server, more) : server.ConnectionKeys(more);
            Handles handles;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(keys))) << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            SQLHSTMT statement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
            std::future<SQLRETURN> running = std::async(std::launch::async, ExecDirectOn, statement, "select slow from t");
            journal.WaitFor("GetOperationStatus", 1);
            ASSERT_TRUE(server.Pause());
            // The cancelling thread starts first, and cancels once thread starts fail (if
            // the case says so).
            std::promise<void> go;
            std::future<void> isGo = go.get_future();
            std::future<SQLRETURN> cancel = std::async(std::launch::async, [&] {
                isGo.wait();
                return SQLCancel(statement);
            });
            std::unique_ptr<KelvoTest::ThreadCreationFailure> noThreads;
            if (c.m_isWithoutNewThreads)
            {
                noThreads = std::make_unique<KelvoTest::ThreadCreationFailure>();
                EXPECT_TRUE(noThreads->Active());
            }
            const auto start = std::chrono::steady_clock::now();
            go.set_value();
            const bool isEnded = (std::future_status::ready == running.wait_for(BOUND)) &&
                                 (std::future_status::ready == cancel.wait_for(BOUND - (std::chrono::steady_clock::now() - start)));
            noThreads.reset();
            EXPECT_TRUE(isEnded) << "the cancel still waits for the paused server";
            server.Resume();
            EXPECT_EQ(SQL_SUCCESS, cancel.get()) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            EXPECT_EQ(SQL_ERROR, running.get());
            if (!isEnded)
            {
                continue;
            }
            ExpectFirstState(statement, "HY008");
            // Sent before its wait was given up: the server reads it once it runs again.
            journal.WaitFor("CancelOperation", 1);
            EXPECT_EQ(1u, journal.Count("CancelOperation"));

            SQLFreeStmt(statement, SQL_CLOSE);
            ExpectSelectReadsFive(statement);
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }
    }

    /// One paused-server case beyond TCP: the HTTP transport (the query time-out whatever
    /// SocketTimeout says) and the first server generation (whose new backend connection
    /// first makes the session's database current).
    struct PausedServerCase
    {
        const char* m_label;
        /// "tcp" or "sasl" (a second-generation server held by m_faults), "http" (held by a
        /// pause, or by m_faults when given), or the Hive version of a first-generation server.
        const char* m_server;
        const char* m_keys;
        /// "exec", "again" (a second execution after the first failed), "prepared" (SQLPrepare
        /// and SQLExecute), "fetch" (SQLFetch once the execution succeeded), "columns",
        /// "rows" (SQLFetch of "t" once its execution succeeded), "tables", "schemas" (the
        /// list of every schema), or "poll" (a statement that never
        /// ends, the server paused or failing once the execution polls).
        const char* m_call;
        bool m_isCancel;
        /// Faults of the server's that hold the call in place of a pause (the members of its
        /// scenario document: "faults", and "gates" on a second-generation server), and what
        /// the held request shows up as in its journal (a method, or a first-generation
        /// server's call text): m_heldCount of them mean the call waits. Without m_heldText
        /// the faults pause the server, and a request unread on its port means the call waits.
        const char* m_faults = nullptr;
        const char* m_heldText = nullptr;
        std::size_t m_heldCount = 1;
        /// The statement had started on the server when the driver gave up on it: the server
        /// is asked to cancel it.
        bool m_isCancelledOnServer = false;
        /// Once the held reply went out, a next statement on the connection gets its rows (a
        /// connection given up is replaced).
        bool m_isConnectionReused = false;
        /// Once the faults hold the request, the whole server is paused too (SIGSTOP): the
        /// driver's requests after the give-up (a cancel's included) get no answer until the
        /// call has ended.
        bool m_isPausedOnceHeld = false;
    };

    /// How many times the text shows in the file.
    std::size_t CountInFile(const std::filesystem::path& in_file, const std::string& in_text)
    {
        const std::string text = E2EConfiguration::Read(in_file);
        std::size_t count = 0;
        for (std::size_t at = text.find(in_text); std::string::npos != at; at = text.find(in_text, at + in_text.size()))
        {
            ++count;
        }
        return count;
    }

    /// The call of the case on the statement.
    SQLRETURN RunPausedServerCall(SQLHSTMT in_statement, const std::string& in_call)
    {
        SQLCHAR table[] = "t";
        if ("columns" == in_call)
        {
            return SQLColumns(in_statement, nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0);
        }
        if ("tables" == in_call)
        {
            return SQLTables(in_statement, nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0);
        }
        if ("schemas" == in_call)
        {
            // The list of every schema.
            SQLCHAR empty[] = "";
            SQLCHAR all[] = "%";
            return SQLTables(in_statement, empty, 0, all, SQL_NTS, empty, 0, nullptr, 0);
        }
        if ("poll" == in_call)
        {
            return ExecDirectOn(in_statement, "select slow from t");
        }
        if ("fetch" == in_call)
        {
            // The execution's answer brings no rows: the fetch asks for them.
            const SQLRETURN executed = ExecDirectOn(in_statement, "select a from h");
            return SQL_SUCCEEDED(executed) ? SQLFetch(in_statement) : executed;
        }
        if ("rows" == in_call)
        {
            // The rows of "t", asked for once the execution succeeded.
            const SQLRETURN executed = ExecDirectOn(in_statement, "select a from t");
            return SQL_SUCCEEDED(executed) ? SQLFetch(in_statement) : executed;
        }
        if ("again" == in_call)
        {
            // A second execution once the first gave up on the server.
            const SQLRETURN first = ExecDirectOn(in_statement, "select a from t");
            SQLFreeStmt(in_statement, SQL_CLOSE);
            return SQL_SUCCEEDED(first) ? SQL_SUCCESS : ExecDirectOn(in_statement, "select a from t");
        }
        if ("prepared" == in_call)
        {
            const SQLRETURN prepared = SQLPrepare(in_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("select a from t")), SQL_NTS);
            return SQL_SUCCEEDED(prepared) ? SQLExecute(in_statement) : prepared;
        }
        return ExecDirectOn(in_statement, "select a from t");
    }

    /// A server paused (SIGSTOP) after the connect (or, for "poll", once the execution polls):
    /// over HTTP, with a socket time-out far longer than the query time-out or none, and on
    /// first-generation servers, every statement and catalog call ends with HYT00 at the
    /// time-out and with HY008 at a cancel from a second thread, while the server is still
    /// paused; so do the reconnects and new sessions a call makes (over SASL a reconnect's
    /// hand-shake to a paused server), and a statement given up while it runs on the server is
    /// cancelled there. None of it makes the connection read dead.
    /// The metastore call of the statement's connection finds it closed; the "use" that sets
    /// up its replacement gets no reply (the fourth statement: the connect's "use" and
    /// "set -v", the statement's connection's "use", then the replacement's).
    constexpr const char* HS1_LOST_LOOK_UP =
        R"([{"method": "get_schema", "call": 1, "kind": "closeBeforeReading"},
            {"method": "execute", "call": 4, "kind": "noReply"}])";
    constexpr const char* HS1_LOST_TABLES =
        R"([{"method": "get_all_tables", "call": 1, "kind": "closeBeforeReading"},
            {"method": "execute", "call": 4, "kind": "noReply"}])";
    constexpr const char* HS1_USE = "\"use default\"";
    /// A second-generation server that answers the call with an invalid session and holds the
    /// reply to the next OpenSession (the connect opens two: one to learn the server's
    /// protocol, then the session's).
    constexpr const char* SERVICE_LOST_SESSION_COLUMNS =
        R"("faults": [{"method": "GetColumns", "call": 1, "kind": "invalidHandle"}],
            "gates": [{"method": "OpenSession", "call": 3}])";
    constexpr const char* SERVICE_LOST_SESSION_EXECUTION =
        R"("faults": [{"method": "ExecuteStatement", "call": 1, "kind": "invalidHandle"}],
            "gates": [{"method": "OpenSession", "call": 3}])";
    /// The rows of the statement a catalog call runs get no reply.
    constexpr const char* HS1_HELD_ROWS = R"([{"method": "fetchAll", "call": 1, "kind": "noReply"}])";
    /// The first page of the statement's rows gets no reply (the connect's own fetches are
    /// answered).
    constexpr const char* HS1_HELD_PAGE =
        R"([{"method": "fetchN", "call": 1, "kind": "noReply", "afterStatement": "select a from t"}])";
    /// A second-generation server that answers the list of schemas with an invalid session and
    /// holds the reply to the next OpenSession.
    constexpr const char* SERVICE_LOST_SESSION_SCHEMAS =
        R"("faults": [{"method": "GetSchemas", "call": 1, "kind": "invalidHandle"}],
            "gates": [{"method": "OpenSession", "call": 3}])";
    /// Over HTTP the server fails the call (500) as one whose session it no longer knows, and
    /// holds the reply to the next OpenSession: the reconnect opens a new session.
    constexpr const char* HTTP_LOST_SESSION_EXECUTION =
        R"("faults": [{"method": "ExecuteStatement", "call": 1, "kind": "serverError", "text": "Invalid SessionHandle: lost"}],
            "gates": [{"method": "OpenSession", "call": 3}])";
    constexpr const char* HTTP_LOST_SESSION_POLL =
        R"("faults": [{"method": "GetOperationStatus", "call": 1, "kind": "serverError", "text": "Invalid SessionHandle: lost"}],
            "gates": [{"method": "OpenSession", "call": 3}])";
    /// The server drops the execution's connection and pauses: the reconnect's SASL
    /// hand-shake waits for an answer.
    constexpr const char* SASL_DROPPED_EXECUTION =
        R"("faults": [{"method": "ExecuteStatement", "call": 1, "kind": "dropAndPause"}])";
    constexpr const char* SASL_DROPPED_COLUMNS = R"("faults": [{"method": "GetColumns", "call": 1, "kind": "dropAndPause"}])";
    constexpr const char* SASL_DROPPED_FETCH = R"("faults": [{"method": "FetchResults", "call": 1, "kind": "dropAndPause"}])";
    /// The reply to the first fetch's page is held.
    constexpr const char* HELD_FETCH = R"("gates": [{"method": "FetchResults", "call": 1}])";

    /// Runs the cases of the paused-server table, one server each.
    void RunPausedServerTable(const std::vector<PausedServerCase>& in_cases)
    {
        constexpr const char* CATALOG =
            ", \"catalog\": {\"tables\": [{\"name\": \"t\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}]},"
            " {\"name\": \"h\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}]}]}";
        // The rows of "h" are not part of the execution's answer: the first fetch asks for them.
        constexpr const char* SCENARIOS =
            "[{\"pattern\": \"select slow from t\", \"runningPolls\": -1, \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}],"
            "  \"rows\": [[\"1\"]]},"
            " {\"pattern\": \"select .*from (`default`.`h`.*|h)\", \"directParts\": [\"status\", \"metadata\"],"
            "  \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}], \"rows\": [[\"1\"]]},"
            " {\"pattern\": \"select .*from (`default`.`t`.*|t)\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}], \"rows\": [[\"5\"]]}]";
        constexpr const char* HS1_DOCUMENT = R"json(, "scenarios": [{"pattern": "select .*from (`default`.`t`.*|t)",
                "columns": [{"name": "a", "type": "int"}], "rows": [["5"]]}],
                "catalog": {"databases": {"default": [{"name": "t", "columns": [{"name": "a", "type": "int"}]}]}}})json";
        // Far beyond the two-second time-out and the cancel, far short of the HTTP socket's
        // own 60 s: a call still waiting then waits for the paused server.
        constexpr auto BOUND = std::chrono::seconds(30);
        for (const PausedServerCase& c : in_cases)
        {
            SCOPED_TRACE(c.m_label);
            E2EConfiguration& config = QuarventisConfiguration();
            ServiceJournal journal(config.Folder());
            const std::string kind = c.m_server;
            std::unique_ptr<ServiceServerProcess> service;
            std::unique_ptr<ListeningServerProcess> hs1;
            const std::filesystem::path hs1Journal = NewScenarioFile(config.Folder(), "hs1-journal", "");
            const bool isHeldByFaults = (nullptr != c.m_faults);
            // How many held requests reached the server: the service server journals the
            // method, the first-generation one the text of each call.
            const bool isService = ("tcp" == kind) || ("sasl" == kind) || ("http" == kind);
            const auto HeldCount = [&]() -> std::size_t {
                return isService ? journal.Count(c.m_heldText) : CountInFile(hs1Journal, c.m_heldText);
            };
            std::string keys;
            if (isService)
            {
                const std::string faults = isHeldByFaults ? std::string(", ") + c.m_faults : std::string();
                const std::string transport = ("tcp" == kind) ? "" : ", \"transport\": \"" + kind + "\", \"acceptAnyPassword\": true";
                service = std::make_unique<ServiceServerProcess>(config.Folder(), "3.5.0", 0xA509, SCENARIOS,
                                                                 journal.Option() + transport + CATALOG + faults);
                const std::string more = std::string(c.m_keys) + ";SocketTimeout=60";
                keys = ("http" == kind) ? HttpConnectionKeys(*service, more)
                       : ("sasl" == kind)
                           ? "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(service->Port()) +
                                 ";AuthMech=3;ThriftTransport=1;UID=token;PWD=cancel-test" + more
                           : service->ConnectionKeys(more);
            }
            else
            {
                hs1 = std::make_unique<ListeningServerProcess>(
                    KELVO_HS1_TEST_SERVER_PROGRAM,
                    NewScenarioFile(config.Folder(), "hs1-paused",
                                    "{\"port\": 0, \"hiveVersion\": \"" + kind + "\", \"journal\": \"" + hs1Journal.string() +
                                        "\", \"faults\": " + (c.m_faults ? c.m_faults : "[]") + HS1_DOCUMENT));
                keys = "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(hs1->Port()) + ";SparkServerType=1" + c.m_keys;
            }
            const std::uint16_t port = service ? service->Port() : hs1->Port();
            const auto pause = [&] { return service ? service->Pause() : hs1->Pause(); };
            Handles handles;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(keys))) << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            SQLHSTMT statement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
            if (!c.m_isCancel)
            {
                ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(2), 0));
            }
            const std::string call = c.m_call;
            if (("poll" != call) && !isHeldByFaults)
            {
                ASSERT_TRUE(pause());
            }
            const auto start = std::chrono::steady_clock::now();
            std::future<SQLRETURN> running = std::async(std::launch::async, RunPausedServerCall, statement, call);
            if (("poll" == call) && !isHeldByFaults)
            {
                // Paused once the execution polls; on a slow machine the time-out may end the
                // call before its first poll, which ends the same way (nothing to pause for).
                while ((journal.Count("GetOperationStatus") < 1) &&
                       (std::future_status::timeout == running.wait_for(std::chrono::milliseconds(5))))
                {
                }
                ASSERT_TRUE(pause());
            }
            if (c.m_isPausedOnceHeld)
            {
                const auto giveUp = std::chrono::steady_clock::now() + BOUND;
                while ((HeldCount() < c.m_heldCount) && (std::chrono::steady_clock::now() < giveUp))
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                ASSERT_TRUE(pause());
            }
            if (c.m_isCancel)
            {
                // The held request reached the server: the call waits for its reply. A server
                // that drops a connection and pauses answers nothing from the fault on, and
                // journals each connection or call it holds: the reconnect reached it.
                const auto isHeld = [&] {
                    if (nullptr != c.m_heldText)
                    {
                        return c.m_heldCount <= HeldCount();
                    }
                    return isHeldByFaults ? (1u <= journal.Count("Held")) : HasUnreadBytesOnPort(port);
                };
                // Seen once is enough: the kernel's socket table, read while other programs
                // open and close sockets, may miss the entry on a later read.
                const auto giveUp = std::chrono::steady_clock::now() + BOUND;
                bool wasHeld = false;
                while (!(wasHeld = isHeld()) && (std::chrono::steady_clock::now() < giveUp))
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                EXPECT_TRUE(wasHeld) << "no request reached the held server";
                // SQLCancel itself waits for no reply of the held server.
                const auto cancelStart = std::chrono::steady_clock::now();
                EXPECT_EQ(SQL_SUCCESS, SQLCancel(statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                EXPECT_GT(BOUND, std::chrono::steady_clock::now() - cancelStart) << "SQLCancel waited for the held server";
            }
            const bool isEnded = (std::future_status::ready == running.wait_for(BOUND));
            if (c.m_isPausedOnceHeld)
            {
                // SQLCancel included.
                EXPECT_GT(BOUND, std::chrono::steady_clock::now() - start) << "the call or its cancel waited for the paused server";
            }
            EXPECT_TRUE(isEnded) << "the call still waits for the held server, "
                                 << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count()
                                 << " s after it began";
            if (!isEnded && hs1)
            {
                // A reply that never comes would hold the test: the server goes, and the
                // call's wait with it.
                hs1->Stop();
            }
            if (service && isHeldByFaults)
            {
                // The held reply goes out (the connection it was for is gone).
                service->OpenGates();
            }
            if (nullptr != c.m_heldText)
            {
                // Held where the case says.
                EXPECT_LE(c.m_heldCount, HeldCount()) << E2EConfiguration::Read(hs1Journal);
            }
            if (service)
            {
                service->Resume();
            }
            else
            {
                hs1->Signal(SIGCONT);
            }
            EXPECT_EQ(SQL_ERROR, running.get());
            if (isEnded)
            {
                ExpectFirstState(statement, c.m_isCancel ? "HY008" : "HYT00");
            }
            // The server was held, never out of reach: a call that gave up on it (a reconnect's
            // opening included) says nothing of its health, and a pool keeps the connection.
            SQLUINTEGER dead = 7;
            EXPECT_EQ(SQL_SUCCESS, SQLGetConnectAttr(handles.Connection(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))
                << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            EXPECT_EQ(SQL_CD_FALSE, dead);
            if (c.m_isCancelledOnServer)
            {
                const auto giveUp = std::chrono::steady_clock::now() + BOUND;
                while ((journal.Count("CancelOperation") < 1) && (std::chrono::steady_clock::now() < giveUp))
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                EXPECT_LE(1u, journal.Count("CancelOperation")) << "the server was not asked to cancel the statement";
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
            if (c.m_isConnectionReused)
            {
                SQLHSTMT next = SQL_NULL_HSTMT;
                ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &next));
                ExpectSelectReadsFive(next);
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, next));
            }
        }
    }

    TEST(QuarventisPausedServer, TheQueryTimeOutAndACancelEndTheWaitOverHttpAndOnFirstGenerationServers)
    {
        RunPausedServerTable({
            {"HTTP, native execution, time-out", "http", ";UseNativeQuery=1", "exec", false},
            {"HTTP, native execution, no socket time-out", "http", ";UseNativeQuery=1;SocketTimeout=0", "exec", false},
            {"HTTP, prepared, the engine's road", "http", ";UseNativeQuery=0", "prepared", false},
            {"HTTP, the engine's column look-up", "http", ";UseNativeQuery=0", "exec", false},
            {"HTTP, SQLColumns", "http", ";UseNativeQuery=1", "columns", false},
            {"HTTP, SQLTables, the engine's road", "http", ";UseNativeQuery=0", "tables", false},
            {"HTTP, paused while polled", "http", ";UseNativeQuery=1", "poll", false},
            {"HTTP, native execution, cancel", "http", ";UseNativeQuery=1", "exec", true},
            // SQLCancel of a statement polled on a paused server: the cancel request it
            // leaves (with a CancelTimeout far beyond the bound) reaches the server once it
            // runs again.
            {"HTTP, paused while polled, cancel", "http", ";UseNativeQuery=1;CancelTimeout=300", "poll", true, nullptr, nullptr, 1,
             true},
            {"Hive 0.13, execution, time-out", "0.13", "", "exec", false},
            {"Hive 0.13, SQLTables, cancel", "0.13", "", "tables", true},
            {"Hive 1.2, execution, time-out", "1.2", "", "exec", false},
            {"Hive 1.2, execution, cancel", "1.2", ";UseNativeQuery=1", "exec", true},
            {"Hive 1.2, prepared, time-out", "1.2", "", "prepared", false},
            {"Hive 1.2, SQLColumns, time-out", "1.2", "", "columns", false},
            {"Hive 1.2, SQLColumns, cancel", "1.2", "", "columns", true},
            // A catalog call whose connection is lost: the new connection's "use" is held.
            {"Hive 1.2, SQLColumns, reconnect, time-out", "1.2", ";SocketTimeout=0", "columns", false, HS1_LOST_LOOK_UP,
             HS1_USE, 3},
            {"Hive 1.2, SQLColumns, reconnect, cancel", "1.2", ";SocketTimeout=0", "columns", true, HS1_LOST_LOOK_UP,
             HS1_USE, 3},
            {"Hive 1.2, SQLTables, reconnect, time-out", "1.2", ";SocketTimeout=0", "tables", false, HS1_LOST_TABLES,
             HS1_USE, 3},
            // The server no longer knows the session: the new session's opening is held.
            {"TCP, SQLColumns, new session, time-out", "tcp", ";UseNativeQuery=1", "columns", false, SERVICE_LOST_SESSION_COLUMNS,
             "OpenSession", 3},
            {"TCP, SQLColumns, new session, cancel", "tcp", ";UseNativeQuery=1", "columns", true, SERVICE_LOST_SESSION_COLUMNS,
             "OpenSession", 3},
            {"TCP, native execution, new session, time-out", "tcp", ";UseNativeQuery=1", "exec", false,
             SERVICE_LOST_SESSION_EXECUTION, "OpenSession", 3},
            {"TCP, native execution, new session, cancel", "tcp", ";UseNativeQuery=1", "exec", true,
             SERVICE_LOST_SESSION_EXECUTION, "OpenSession", 3},
            // A catalog statement's rows are held.
            {"Hive 0.13, SQLTables, rows held, time-out", "0.13", ";SocketTimeout=0", "tables", false, HS1_HELD_ROWS,
             "\"fetchAll\"", 1},
            {"Hive 0.13, SQLTables, rows held, cancel", "0.13", ";SocketTimeout=0", "tables", true, HS1_HELD_ROWS,
             "\"fetchAll\"", 1},
            // SQLFetch waits for a page that gets no reply, with no socket time-out.
            {"Hive 1.2, SQLFetch, page held, time-out", "1.2", ";UseNativeQuery=1;SocketTimeout=0", "rows", false, HS1_HELD_PAGE,
             "\"fetchN\"", 1},
            {"Hive 0.13, SQLFetch, page held, time-out", "0.13", ";UseNativeQuery=1;SocketTimeout=0", "rows", false,
             HS1_HELD_PAGE, "\"fetchN\"", 1},
            // The list of schemas finds the session gone: the new session's opening is held.
            {"TCP, schema list, new session, time-out", "tcp", ";UseNativeQuery=1", "schemas", false, SERVICE_LOST_SESSION_SCHEMAS,
             "OpenSession", 3},
            {"TCP, schema list, new session, cancel", "tcp", ";UseNativeQuery=1", "schemas", true, SERVICE_LOST_SESSION_SCHEMAS,
             "OpenSession", 3},
            // Over HTTP the lost session fails the transport: the reconnect's new session is
            // held. A poll's failure comes once the statement runs on the server.
            {"HTTP, native execution, reconnect's new session, time-out", "http", ";UseNativeQuery=1", "exec", false,
             HTTP_LOST_SESSION_EXECUTION, "OpenSession", 3},
            {"HTTP, native execution, reconnect's new session, cancel", "http", ";UseNativeQuery=1", "exec", true,
             HTTP_LOST_SESSION_EXECUTION, "OpenSession", 3},
            {"HTTP, polled, reconnect's new session, time-out", "http", ";UseNativeQuery=1", "poll", false, HTTP_LOST_SESSION_POLL,
             "OpenSession", 3, true},
            // A paused server: the call's connection, given up, is not replaced by one whose
            // SASL hand-shake would wait for the server again.
            {"SASL, native execution, time-out", "sasl", ";UseNativeQuery=1", "exec", false},
            {"SASL, native execution, cancel", "sasl", ";UseNativeQuery=1", "exec", true},
            {"SASL, paused while polled", "sasl", ";UseNativeQuery=1", "poll", false},
            {"SASL, native execution once more, time-out", "sasl", ";UseNativeQuery=1", "again", false},
            {"SASL, the engine's road once more, time-out", "sasl", ";UseNativeQuery=0", "again", false},
            // The reconnect reaches a paused server: its SASL hand-shake gets no answer.
            {"SASL, native execution, reconnect, time-out", "sasl", ";UseNativeQuery=1", "exec", false, SASL_DROPPED_EXECUTION},
            {"SASL, native execution, reconnect, cancel", "sasl", ";UseNativeQuery=1", "exec", true, SASL_DROPPED_EXECUTION},
            {"SASL, SQLColumns, reconnect, time-out", "sasl", ";UseNativeQuery=1", "columns", false, SASL_DROPPED_COLUMNS},
            {"SASL, SQLColumns, reconnect, cancel", "sasl", ";UseNativeQuery=1", "columns", true, SASL_DROPPED_COLUMNS},
            {"SASL, fetch, reconnect, time-out", "sasl", ";UseNativeQuery=1", "fetch", false, SASL_DROPPED_FETCH},
            {"SASL, fetch, reconnect, cancel", "sasl", ";UseNativeQuery=1", "fetch", true, SASL_DROPPED_FETCH},
        });
    }

    /// The server holds the reply to the page the first fetch asks for, over TCP, SASL and
    /// HTTP, both roads: the query time-out of the application's SQLFetch ends its wait with
    /// HYT00 and a cancel from a second thread with HY008 while the reply is still held, the
    /// server is asked to cancel the statement, and the connection serves a next statement.
    TEST(QuarventisPausedServer, TheQueryTimeOutAndACancelEndAFetchsWaitForItsPage)
    {
        RunPausedServerTable({
            {"TCP, fetch held, time-out", "tcp", ";UseNativeQuery=1", "fetch", false, HELD_FETCH, "FetchResults", 1, true, true},
            {"TCP, fetch held, cancel", "tcp", ";UseNativeQuery=1", "fetch", true, HELD_FETCH, "FetchResults", 1, true, true},
            {"TCP, fetch held, the engine's road, time-out", "tcp", ";UseNativeQuery=0", "fetch", false, HELD_FETCH,
             "FetchResults", 1, true, true},
            {"TCP, fetch held, the engine's road, cancel", "tcp", ";UseNativeQuery=0", "fetch", true, HELD_FETCH,
             "FetchResults", 1, true, true},
            {"SASL, fetch held, time-out", "sasl", ";UseNativeQuery=1", "fetch", false, HELD_FETCH, "FetchResults", 1, true, true},
            {"SASL, fetch held, cancel", "sasl", ";UseNativeQuery=1", "fetch", true, HELD_FETCH, "FetchResults", 1, true, true},
            {"HTTP, fetch held, time-out", "http", ";UseNativeQuery=1", "fetch", false, HELD_FETCH, "FetchResults", 1, true, true},
            {"HTTP, fetch held, cancel", "http", ";UseNativeQuery=1", "fetch", true, HELD_FETCH, "FetchResults", 1, true, true},
            {"HTTP, fetch held, the engine's road, time-out", "http", ";UseNativeQuery=0", "fetch", false, HELD_FETCH,
             "FetchResults", 1, true, true},
            {"HTTP, fetch held, the engine's road, cancel", "http", ";UseNativeQuery=0", "fetch", true, HELD_FETCH,
             "FetchResults", 1, true, true},
            // The server, holding the page, is paused: the call ends at the time-out or the
            // cancel, not when the cancel request it leaves gives up on the server (a
            // CancelTimeout far beyond the bound); the server gets that request once it runs
            // again.
            {"TCP, fetch held, paused, time-out", "tcp", ";UseNativeQuery=1;CancelTimeout=300", "fetch", false, HELD_FETCH,
             "FetchResults", 1, true, true, true},
            {"TCP, fetch held, paused, cancel", "tcp", ";UseNativeQuery=1;CancelTimeout=300", "fetch", true, HELD_FETCH,
             "FetchResults", 1, true, true, true},
            {"TCP, fetch held, paused, the engine's road, time-out", "tcp", ";UseNativeQuery=0;CancelTimeout=300", "fetch",
             false, HELD_FETCH, "FetchResults", 1, true, true, true},
            {"SASL, fetch held, paused, time-out", "sasl", ";UseNativeQuery=1;CancelTimeout=300", "fetch", false, HELD_FETCH,
             "FetchResults", 1, true, true, true},
            {"HTTP, fetch held, paused, time-out", "http", ";UseNativeQuery=1;CancelTimeout=300", "fetch", false, HELD_FETCH,
             "FetchResults", 1, true, true, true},
            {"HTTP, fetch held, paused, the engine's road, time-out", "http", ";UseNativeQuery=0;CancelTimeout=300", "fetch",
             false, HELD_FETCH, "FetchResults", 1, true, true, true},
            // SQLCancel's own thread asks the server over HTTP: neither it nor the fetch waits
            // for the answer.
            {"HTTP, fetch held, paused, cancel", "http", ";UseNativeQuery=1;CancelTimeout=40", "fetch", true, HELD_FETCH,
             "FetchResults", 1, true, true, true},
        });
    }

    /// The server holds the reply to the close of a statement's result (over TCP and HTTP,
    /// with a socket time-out far beyond the bound): SQLCloseCursor, SQLFreeStmt(SQL_CLOSE)
    /// and SQLFreeHandle return by the statement's query time-out, and the connection serves
    /// a next statement once the held reply went out (the given-up transport is not used
    /// again).
    TEST(QuarventisPausedServer, TheQueryTimeOutBoundsTheCloseOfAResult)
    {
        struct Case
        {
            const char* m_label;
            bool m_isHttp;
            const char* m_keys;
            /// "cursor" (SQLCloseCursor), "close" (SQLFreeStmt(SQL_CLOSE)) or "free" (SQLFreeHandle).
            const char* m_call;
            /// The query time-out is set once the statement was executed and read, before the
            /// close (none during the execution).
            bool m_isTimeoutSetAfterExecution = false;
            /// No thread can be started while the close runs: the bound needs none.
            bool m_isWithoutNewThreads = false;
            /// The result is a catalog call's (SQLTables) instead of an execution's: the call
            /// reads its rows whole and closes its operation itself, so the held close is the
            /// call's, which returns by the time-out.
            bool m_isCatalog = false;
        };
        const Case cases[] = {
            {"TCP, SQLCloseCursor", false, ";UseNativeQuery=1", "cursor"},
            {"TCP, SQLFreeStmt(SQL_CLOSE)", false, ";UseNativeQuery=1", "close"},
            {"TCP, SQLFreeHandle", false, ";UseNativeQuery=1", "free"},
            {"TCP, SQLCloseCursor, the engine's road", false, ";UseNativeQuery=0", "cursor"},
            {"HTTP, SQLCloseCursor", true, ";UseNativeQuery=1", "cursor"},
            {"HTTP, SQLFreeHandle", true, ";UseNativeQuery=1", "free"},
            {"TCP, SQLCloseCursor, time-out set after the execution", false, ";UseNativeQuery=1", "cursor", true},
            {"TCP, SQLFreeHandle, time-out set after the execution, the engine's road", false, ";UseNativeQuery=0", "free",
             true},
            {"HTTP, SQLFreeStmt(SQL_CLOSE), time-out set after the execution", true, ";UseNativeQuery=1", "close", true},
            {"TCP, SQLCloseCursor, no thread can start", false, ";UseNativeQuery=1", "cursor", false, true},
            {"TCP, SQLFreeHandle, no thread can start, the engine's road", false, ";UseNativeQuery=0", "free", false, true},
            {"HTTP, SQLCloseCursor, no thread can start", true, ";UseNativeQuery=1", "cursor", false, true},
            {"TCP, SQLCloseCursor of SQLTables", false, ";UseNativeQuery=1", "cursor", false, false, true},
            {"HTTP, SQLFreeHandle of SQLTables, the engine's road", true, ";UseNativeQuery=0", "free", false, false, true},
        };
        constexpr const char* CATALOG =
            ", \"catalog\": {\"tables\": [{\"name\": \"t\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}]},"
            " {\"name\": \"h\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}]}]";
        // The rows of "h" are not part of the execution's answer, nor (in the catalog cases) a
        // catalog call's close, so each is closed by a request of its own.
        constexpr const char* SCENARIOS =
            "[{\"pattern\": \"select .*from (`default`.`h`.*|h)\", \"directParts\": [\"status\", \"metadata\"],"
            "  \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}], \"rows\": [[\"1\"]]},"
            " {\"pattern\": \"select .*from (`default`.`t`.*|t)\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}], \"rows\": [[\"5\"]]}]";
        // Far beyond the two-second time-out, far short of the socket's 60 s.
        constexpr auto BOUND = std::chrono::seconds(30);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            E2EConfiguration& config = QuarventisConfiguration();
            ServiceJournal journal(config.Folder());
            const std::string transport = c.m_isHttp ? ", \"transport\": \"http\", \"acceptAnyPassword\": true" : "";
            // A catalog call's answer closes its operation unless the case's result is one.
            const std::string catalogParts = c.m_isCatalog ? ", \"directParts\": [\"status\", \"metadata\", \"resultSet\"]}" : "}";
            ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, SCENARIOS,
                                        journal.Option() + transport + CATALOG + catalogParts +
                                            ", \"gates\": [{\"method\": \"CloseOperation\", \"call\": 1}]");
            const std::string more = std::string(c.m_keys) + ";SocketTimeout=60";
            const std::string keys = c.m_isHttp ? HttpConnectionKeys(server, more) : server.ConnectionKeys(more);
            Handles handles;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(keys))) << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            SQLHSTMT statement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
            const auto setTimeout = [&] {
                ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(2), 0));
            };
            if (!c.m_isTimeoutSetAfterExecution)
            {
                setTimeout();
            }
            if (c.m_isCatalog)
            {
                const auto start = std::chrono::steady_clock::now();
                ASSERT_TRUE(SQL_SUCCEEDED(SQLTables(statement, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)))
                    << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                EXPECT_LT(std::chrono::steady_clock::now() - start, BOUND) << "the catalog call's close waited for the held reply";
            }
            else
            {
                ASSERT_TRUE(SQL_SUCCEEDED(ExecDirectOn(statement, "select a from h"))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            }
            ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(statement))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            if (c.m_isTimeoutSetAfterExecution)
            {
                setTimeout();
            }
            const std::string call = c.m_call;
            // The closing thread starts first, and closes once thread starts fail (if the
            // case says so) until the close returned.
            std::promise<void> go;
            std::future<void> isGo = go.get_future();
            std::unique_ptr<KelvoTest::ThreadCreationFailure> noThreads;
            std::future<SQLRETURN> closing = std::async(std::launch::async, [&] {
                isGo.wait();
                if ("cursor" == call)
                {
                    return SQLCloseCursor(statement);
                }
                if ("close" == call)
                {
                    return SQLFreeStmt(statement, SQL_CLOSE);
                }
                return SQLFreeHandle(SQL_HANDLE_STMT, statement);
            });
            if (c.m_isWithoutNewThreads)
            {
                noThreads = std::make_unique<KelvoTest::ThreadCreationFailure>();
                EXPECT_TRUE(noThreads->Active());
            }
            go.set_value();
            const bool isEnded = (std::future_status::ready == closing.wait_for(BOUND));
            noThreads.reset();
            EXPECT_TRUE(isEnded) << "the close still waits for the held reply";
            // Held where the case says.
            EXPECT_EQ(1u, journal.Count("CloseOperation"));
            server.OpenGates();
            EXPECT_EQ(SQL_SUCCESS, closing.get());
            if ("free" != call)
            {
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
            }
            SQLHSTMT next = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &next));
            ExpectSelectReadsFive(next);
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, next));
        }
    }

    /// A server paused (SIGSTOP) after the connect, before the call: the kernel takes the
    /// driver's requests and nothing answers them. The SQL engine's look-up of the table's
    /// columns (default settings: the engine's road) and SQLColumns wait for the paused
    /// server, as does a native execution; the query time-out ends the call with HYT00, a
    /// cancel from a second thread (once a request waits unread at the server) with HY008,
    /// both while the server is still paused. A statement held up by its look-up is never
    /// sent: once the server runs again, the next execution on the handle is the only one it
    /// reads. The native one was sent before the wait, so the server reads it at most once:
    /// whether it still reads it from the connection the cancel or the time-out shut down is
    /// the server's race, not the driver's.
    TEST(QuarventisPausedServer, TheQueryTimeOutAndACancelEndTheWaitForAPausedServer)
    {
        struct Case
        {
            const char* m_label;
            const char* m_keys;
            bool m_isColumns;
            bool m_isCancel;
            // The executions the server reads at most: the next one, and a native one sent
            // before the wait.
            std::size_t m_mostExecutionsRead;
        };
        const Case cases[] = {
            {"the engine's column look-up, time-out", ";UseNativeQuery=0", false, false, 1},
            {"the engine's column look-up, cancel", ";UseNativeQuery=0", false, true, 1},
            {"SQLColumns, the engine's road, time-out", ";UseNativeQuery=0", true, false, 1},
            {"SQLColumns, the engine's road, cancel", ";UseNativeQuery=0", true, true, 1},
            {"the native execution, time-out", ";UseNativeQuery=1", false, false, 2},
            {"the native execution, cancel", ";UseNativeQuery=1", false, true, 2},
        };
        constexpr const char* CATALOG =
            ", \"catalog\": {\"tables\": [{\"name\": \"t\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}]}]}";
        constexpr const char* SCENARIOS = "[{\"pattern\": \"select .*from (`default`.`t`.*|t)\","
                                          " \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}], \"rows\": [[\"5\"]]}]";
        // Far beyond the one-second time-out and the cancel: a call still waiting then waits
        // for the paused server.
        constexpr auto BOUND = std::chrono::seconds(30);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            E2EConfiguration& config = QuarventisConfiguration();
            ServiceJournal journal(config.Folder());
            ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, SCENARIOS, journal.Option() + CATALOG);
            Handles handles;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(server.ConnectionKeys(c.m_keys))))
                << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            SQLHSTMT statement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
            if (!c.m_isCancel)
            {
                ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0));
            }
            ASSERT_TRUE(server.Pause());
            const bool isColumns = c.m_isColumns;
            std::future<SQLRETURN> running = std::async(std::launch::async, [&] {
                SQLCHAR table[] = "t";
                return isColumns ? SQLColumns(statement, nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0)
                                 : ExecDirectOn(statement, "select a from t");
            });
            if (c.m_isCancel)
            {
                const auto giveUp = std::chrono::steady_clock::now() + BOUND;
                while (!server.HasUnreadRequest() && (std::chrono::steady_clock::now() < giveUp))
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                EXPECT_TRUE(server.HasUnreadRequest()) << "no request reached the paused server";
                EXPECT_EQ(SQL_SUCCESS, SQLCancel(statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            }
            const bool isEnded = (std::future_status::ready == running.wait_for(BOUND));
            EXPECT_TRUE(isEnded) << "the call still waits for the paused server";
            server.Resume();
            EXPECT_EQ(SQL_ERROR, running.get());
            if (!isEnded)
            {
                continue;
            }
            ExpectFirstState(statement, c.m_isCancel ? "HY008" : "HYT00");

            SQLFreeStmt(statement, SQL_CLOSE);
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(0), 0));
            EXPECT_TRUE(SQL_SUCCEEDED(ExecDirectOn(statement, "select a from t"))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(statement))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            const std::size_t executionsRead = journal.Count("ExecuteStatement");
            EXPECT_LE(std::size_t{1}, executionsRead);
            EXPECT_GE(c.m_mostExecutionsRead, executionsRead);
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }
    }

    /// A statement the driver's engine runs itself, long enough never to finish here: the
    /// system-environment table (twenty rows of the server's "set -v") joined with itself
    /// eight times over.
    struct LongLocalStatement
    {
        static std::string Scenarios()
        {
            std::string rows;
            for (int i = 0; i < 20; ++i)
            {
                rows += std::string(rows.empty() ? "" : ", ") + "[\"spark.k" + std::to_string(i) + "\", \"v\", \"m\"]";
            }
            return "[{\"pattern\": \"set -v\", \"format\": \"arrow\", \"columns\": [{\"name\": \"key\", \"type\": \"STRING\"},"
                   " {\"name\": \"value\", \"type\": \"STRING\"}, {\"name\": \"meaning\", \"type\": \"STRING\"}], \"rows\": [" +
                   rows + "]}]";
        }

        /// Executes the statement: sorting its count needs the whole count, so the engine
        /// does the work inside the execution.
        static SQLRETURN Run(SQLHSTMT in_statement)
        {
            const std::string text = Text();
            return ExecDirectOn(in_statement, text.c_str());
        }

        static std::string Text()
        {
            std::string text = "SELECT COUNT(*) AS n FROM ";
            for (int i = 1; i <= 8; ++i)
            {
                text += std::string(1 == i ? "" : ", ") + "SPARK.spark_system.spark_system e" + std::to_string(i);
            }
            return text + " ORDER BY n";
        }
    };

    /// The query time-out and SQLCancel end a statement the engine runs itself, between rows
    /// and inside its joins: HYT00 and HY008, and the statement serves the next execution.
    TEST(QuarventisCancelLocalExecution, TheQueryTimeOutAndACancelEndALongLocalStatement)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        ServiceJournal journal(config.Folder());
        ServiceServerProcess server(
            config.Folder(), "3.5.0", 0xA509, LongLocalStatement::Scenarios(),
            journal.Option() + ", \"catalog\": {\"schemas\": {\"spark_catalog\": [\"default\", \"spark_system\"]}, \"tables\": [{\"catalog\": \"spark_catalog\","
            " \"schema\": \"spark_system\", \"name\": \"spark_system\", \"columns\": [{\"name\": \"key\", \"type\": \"STRING\"},"
            " {\"name\": \"value\", \"type\": \"STRING\"}]}]}");
        Handles handles;
        ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(server.ConnectionKeys(";UseNativeQuery=0"))))
            << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
        SQLHSTMT statement = SQL_NULL_HSTMT;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
        // The count needs hours: each call ends by the time-out or the cancel, far inside this.
        constexpr auto BOUND = std::chrono::seconds(60);
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0));
        const auto timedStart = std::chrono::steady_clock::now();
        EXPECT_EQ(SQL_ERROR, LongLocalStatement::Run(statement));
        EXPECT_GT(BOUND, std::chrono::steady_clock::now() - timedStart) << "the time-out did not end the statement";
        ExpectFirstState(statement, "HYT00");

        SQLFreeStmt(statement, SQL_CLOSE);
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(0), 0));
        const std::size_t before = journal.Count("ExecuteStatement");
        std::future<SQLRETURN> execution = std::async(std::launch::async, LongLocalStatement::Run, statement);
        // The execution has read the environment from the server: it is under way, and can
        // only end by the cancel (one call: a cancel after the execution has ended would
        // clear its diagnostics).
        journal.WaitFor("ExecuteStatement", before + 1);
        EXPECT_EQ(SQL_SUCCESS, SQLCancel(statement));
        EXPECT_EQ(std::future_status::ready, execution.wait_for(BOUND)) << "the cancel did not end the statement";
        EXPECT_EQ(SQL_ERROR, execution.get());
        ExpectFirstState(statement, "HY008");

        SQLFreeStmt(statement, SQL_CLOSE);
        EXPECT_TRUE(SQL_SUCCEEDED(ExecDirectOn(statement, "SELECT COUNT(*) FROM SPARK.spark_system.spark_system")))
            << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(statement))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        SQLBIGINT count = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_SBIGINT, &count, sizeof(count), nullptr)));
        EXPECT_EQ(20 + 2, count) << "the server's rows and the driver's own two";
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
    }
}

namespace
{
    using namespace KelvoE2ETest;

    /// Rows that are not part of the execution's answer: the first fetch asks the server.
    constexpr const char* HEARTBEAT_PAUSE_SCENARIOS =
        "[{\"pattern\": \"select held from t\", \"directParts\": [\"status\", \"metadata\"],"
        "  \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}], \"rows\": [[\"1\"], [\"2\"]]}]";

    /// A heartbeat every second waits for the paused server; the application then executes
    /// another statement of the connection, bounded by a one-second time-out or cancelled
    /// from a second thread, and frees the heartbeat's statement. Each ends long before the
    /// socket's own time-out (60 s) would end the heartbeat's wait, the server still paused,
    /// over TCP and over HTTP (where the heartbeat's connection makes its socket inside its
    /// request).
    TEST(QuarventisPausedServer, AHeartbeatWaitingForAPausedServerHoldsNoCallOfTheApplication)
    {
        struct Case
        {
            const char* m_label;
            bool m_isCancel;
            const char* m_state;
            bool m_isHttp;
        };
        const Case cases[] = {
            {"TCP, another statement's execution, time-out", false, "HYT00", false},
            {"TCP, another statement's execution, cancel", true, "HY008", false},
            {"HTTP, another statement's execution, time-out", false, "HYT00", true},
            {"HTTP, another statement's execution, cancel", true, "HY008", true},
        };
        // Far beyond the one-second time-out and the cancel, far below the socket time-out
        // that ends the heartbeat's wait.
        constexpr auto BOUND = std::chrono::seconds(30);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            E2EConfiguration& config = QuarventisConfiguration();
            ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, HEARTBEAT_PAUSE_SCENARIOS,
                                        c.m_isHttp ? "\"transport\": \"http\", \"acceptAnyPassword\": true" : "");
            const std::string keys = c.m_isHttp ? HttpConnectionKeys(server, ";UseNativeQuery=1;FetchHeartbeatInterval=1")
                                                : server.ConnectionKeys(";FetchHeartbeatInterval=1");
            Handles handles;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(keys)))
                << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            SQLHSTMT statement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
            ASSERT_TRUE(SQL_SUCCEEDED(ExecDirectOn(statement, "select held from t")))
                << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            SQLHSTMT other = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &other));
            ASSERT_TRUE(server.Pause());
            // The next heartbeat (within a second or two) waits for the paused server.
            {
                const auto giveUp = std::chrono::steady_clock::now() + BOUND;
                while (!server.HasUnreadRequest() && (std::chrono::steady_clock::now() < giveUp))
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            ASSERT_TRUE(server.HasUnreadRequest()) << "no heartbeat reached the paused server";
            const SQLHSTMT called = other;
            if (!c.m_isCancel)
            {
                ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(called, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0));
            }
            std::future<SQLRETURN> running =
                std::async(std::launch::async, [&] { return ExecDirectOn(called, "select held from t"); });
            const auto giveUp = std::chrono::steady_clock::now() + BOUND;
            if (c.m_isCancel)
            {
                // A cancel before the execution began ends nothing: sent again until the
                // execution ends.
                while ((std::future_status::ready != running.wait_for(std::chrono::milliseconds(100))) &&
                       (std::chrono::steady_clock::now() < giveUp))
                {
                    EXPECT_EQ(SQL_SUCCESS, SQLCancel(called)) << DescribeDiagnostics(SQL_HANDLE_STMT, called);
                }
            }
            const bool isEnded = (std::future_status::ready == running.wait_until(giveUp));
            EXPECT_TRUE(isEnded) << "the call still waits for the heartbeat's paused server";
            server.Resume();
            EXPECT_EQ(SQL_ERROR, running.get());
            if (isEnded)
            {
                const std::vector<DiagRecord> records = Diagnostics(SQL_HANDLE_STMT, called);
                ASSERT_FALSE(records.empty());
                EXPECT_EQ(c.m_state, records[0].m_state) << records[0].m_text;
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, other));
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }
    }
}
#endif

// Server faults during fetches and executions, through the driver manager: a page the server
// fails to deliver is an error the application sees (never a shortened result), a malformed
// reply ends the fetch with the protocol's error instead of a wait for bytes that never come,
// and a query time-out bounds the wait for an execution's reply as well as its polling, and
// the waits for the catalog replies of the SQL engine's look-ups and of the catalog functions.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "driver/QuarventisServiceJournal.h"
#include "driver/QuarventisServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    constexpr SQLLEN THOUSAND_ROWS = 1000;

    /// A thousand rows, every page asked for with FetchResults (none rides on the
    /// execution's reply), and one statement whose execution the server never answers.
    const std::string FAULT_SCENARIOS =
        "[{\"pattern\": \"select n from thousand\", \"directParts\": [\"status\", \"metadata\"],"
        "  \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}], \"rows\": [[\"7\"]], \"repeatRows\": 1000},"
        " {\"pattern\": \"select n from paused\", \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}], \"rows\": [[\"1\"]]},"
        " {\"pattern\": \"select n from forever\", \"runningPolls\": -1,"
        "  \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}], \"rows\": [[\"1\"]]},"
        " {\"pattern\": \"select n from linked\", \"directParts\": [\"status\", \"metadata\"], \"format\": \"links\","
        "  \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}], \"rows\": [[\"1\"]]},"
        " {\"pattern\": \"select a, b from narrow\", \"directParts\": [\"status\", \"metadata\"], \"rowSetWidth\": 0,"
        "  \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}, {\"name\": \"b\", \"type\": \"STRING\"}],"
        "  \"rows\": [[\"1\", \"one\"]]},"
        " {\"pattern\": \"select a, b from wide\", \"directParts\": [\"status\", \"metadata\"], \"rowSetWidth\": 4,"
        "  \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}, {\"name\": \"b\", \"type\": \"STRING\"}],"
        "  \"rows\": [[\"1\", null], [\"2\", \"two\"]]},"
        " {\"pattern\": \"select n from undescribed\", \"directParts\": [\"status\"],"
        "  \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}], \"rows\": [[\"1\"]]},"
        " {\"pattern\": \"select n from polled\", \"runningPolls\": 1,"
        "  \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}], \"rows\": [[\"1\"]]},"
        " {\"pattern\": \"select n from zero\", \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}], \"rows\": [[\"1\"]],"
        "  \"error\": {\"sqlState\": \"HY000\", \"errorCode\": 0, \"message\": \"poll-zero\", \"atPoll\": true}},"
        " {\"pattern\": \"select n from divided\", \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}], \"rows\": [[\"1\"]],"
        "  \"error\": {\"sqlState\": \"22012\", \"errorCode\": 0, \"message\": \"Division by zero\"}},"
        " {\"pattern\": \"select n from coded\", \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}], \"rows\": [[\"1\"]],"
        "  \"error\": {\"sqlState\": \"HY000\", \"errorCode\": 3, \"message\": \"coded failure\"}},"
        " {\"pattern\": \"put .*\", \"staging\": true, \"columns\": [{\"name\": \"operation\", \"type\": \"STRING\"},"
        "  {\"name\": \"localFile\", \"type\": \"STRING\"}], \"rows\": [[\"PUT\", \"/nowhere\"]]},"
        " {\"pattern\": \"insert into t values \\\\(1\\\\)\", \"modifiedRows\": 1},"
        " {\"pattern\": \"select .*from (`default`.`t`.*|t)\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}],"
        "  \"rows\": [[\"5\"]]},"
        " {\"pattern\": \"select .*from (`default`.`running`.*|running)\", \"runningPolls\": -1,"
        "  \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}], \"rows\": [[\"5\"]]}]";

    /// The table the SQL engine looks up: on its road "select a from t" goes out as a
    /// statement on `default`.`t`; the last scenario answers both forms.
    const std::string CATALOG_OPTION =
        ", \"catalog\": {\"tables\": [{\"name\": \"t\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}]},"
        " {\"name\": \"running\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}]}]}";

    /// The service test server over HTTP, taking any token as the password.
    constexpr const char* HTTP_OPTION = ", \"transport\": \"http\", \"acceptAnyPassword\": true";

    /// One connection to a server that fails as the test scripts it.
    class QuarventisServerFaultsTest : public ::testing::Test
    {
    protected:
        /// in_isHttp: the server and the connection speak HTTP (the server takes any token).
        void Start(const std::string& in_faults,
                   const std::string& in_gates = "[]",
                   const std::string& in_keys = "",
                   const std::string& in_options = "",
                   bool in_isHttp = false)
        {
            m_journal = std::make_unique<ServiceJournal>(QuarventisConfiguration().Folder());
            m_server = std::make_unique<ServiceServerProcess>(
                QuarventisConfiguration().Folder(), "3.5.0", 0xA509, FAULT_SCENARIOS,
                m_journal->Option() + ", \"faults\": " + in_faults + ", \"gates\": " + in_gates + in_options +
                    (in_isHttp ? HTTP_OPTION : ""));
            m_handles = std::make_unique<Handles>();
            const std::string keys =
                in_isHttp ? "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(m_server->Port()) +
                                ";AuthMech=3;UID=token;PWD=faults-test;ThriftTransport=2;HTTPPath=cliservice;SSL=0" + in_keys
                          : m_server->ConnectionKeys(in_keys);
            ASSERT_TRUE(SQL_SUCCEEDED(m_handles->DriverConnect(keys))) << DescribeDiagnostics(SQL_HANDLE_DBC, m_handles->Connection());
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles->Connection(), &m_statement));
        }

        void TearDown() override
        {
            if (m_server)
            {
                m_server->OpenGates();
            }
            if (SQL_NULL_HSTMT != m_statement)
            {
                // Whatever the fault left behind, the statement can be freed.
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, m_statement));
            }
            m_handles.reset();
            m_server.reset();
        }

        SQLRETURN ExecDirect(const char* in_text)
        {
            return SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text)), SQL_NTS);
        }

        /// Fetches until the fetch stops succeeding; the rows read and the last return code.
        std::pair<SQLLEN, SQLRETURN> FetchAll()
        {
            SQLLEN rows = 0;
            SQLRETURN result = SQL_SUCCESS;
            while (SQL_SUCCEEDED(result = SQLFetch(m_statement)))
            {
                ++rows;
            }
            return {rows, result};
        }

        std::string FirstState()
        {
            const std::vector<DiagRecord> records = Diagnostics(SQL_HANDLE_STMT, m_statement);
            return records.empty() ? std::string() : records[0].m_state + " " + records[0].m_text;
        }

        std::unique_ptr<ServiceJournal> m_journal;
        std::unique_ptr<ServiceServerProcess> m_server;
        std::unique_ptr<Handles> m_handles;
        SQLHSTMT m_statement = SQL_NULL_HSTMT;
    };

    /// A FetchResults answered with an exception (at the first page and at a later one, with
    /// pages of 100 rows and of the default size) ends the fetch with an error: the result is
    /// never shortened silently, and a result read to its end has every row.
    TEST_F(QuarventisServerFaultsTest, AFailedPageIsAnErrorNotAShorterResult)
    {
        struct Case
        {
            int m_failingCall;
            const char* m_keys;
        };
        const Case cases[] = {{3, ";RowsFetchedPerBlock=100"}, {1, ";RowsFetchedPerBlock=100"}, {1, ""}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string("FetchResults call ") + std::to_string(c.m_failingCall) + c.m_keys);
            Start("[{\"method\": \"FetchResults\", \"call\": " + std::to_string(c.m_failingCall) +
                      ", \"kind\": \"exceptionReply\", \"text\": \"page lost\"}]",
                  "[]", c.m_keys);
            ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("select n from thousand"))) << FirstState();
            const auto [rows, result] = FetchAll();
            if (SQL_NO_DATA == result)
            {
                EXPECT_EQ(THOUSAND_ROWS, rows) << "the result ended early without an error";
            }
            else
            {
                EXPECT_EQ(SQL_ERROR, result);
                EXPECT_LT(rows, THOUSAND_ROWS);
                EXPECT_NE(std::string::npos, FirstState().find("page lost")) << FirstState();
            }
            TearDown();
            m_statement = SQL_NULL_HSTMT;
        }
    }

    /// A FetchResults reply that cannot be read as one (a required field missing, another
    /// method's name) ends SQLFetch with an error instead of waiting for ever, and the
    /// statement is freed after it.
    TEST_F(QuarventisServerFaultsTest, AMalformedPageReplyEndsTheFetchWithAnError)
    {
        for (const char* kind : {"missingRequiredField", "wrongMethodName"})
        {
            SCOPED_TRACE(kind);
            Start(std::string("[{\"method\": \"FetchResults\", \"call\": 1, \"kind\": \"") + kind + "\"}]");
            ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("select n from thousand"))) << FirstState();
            const auto [rows, result] = FetchAll();
            EXPECT_EQ(SQL_ERROR, result) << rows << " rows";
            EXPECT_EQ(0, rows);
            EXPECT_FALSE(FirstState().empty());
            // The connection serves the next statement.
            SQLFreeStmt(m_statement, SQL_CLOSE);
            ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("select n from paused"))) << FirstState();
            EXPECT_EQ(SQL_SUCCESS, SQLFetch(m_statement)) << FirstState();
            TearDown();
            m_statement = SQL_NULL_HSTMT;
        }
    }

    /// A page narrower or wider than the result (no columns, or four for two, with a NULL
    /// among the values) is refused as a malformed row set: never read as a result without
    /// rows, nor with values taken from the wrong column.
    TEST_F(QuarventisServerFaultsTest, APageOfAnotherWidthThanTheResultIsRefused)
    {
        struct Case
        {
            const char* m_statement;
            const char* m_text;
        };
        const Case cases[] = {
            {"select a, b from narrow",
             "(902) The server sent a malformed row set: it holds 0 columns, but the result has 2 columns."},
            {"select a, b from wide",
             "(902) The server sent a malformed row set: it holds 4 columns, but the result has 2 columns."},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_statement);
            Start("[]");
            ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect(c.m_statement))) << FirstState();
            const auto [rows, result] = FetchAll();
            EXPECT_EQ(SQL_ERROR, result) << rows << " rows";
            EXPECT_EQ(0, rows);
            const std::string text = FirstState();
            EXPECT_EQ(0u, text.find("HY000 ")) << text;
            EXPECT_NE(std::string::npos, text.find(c.m_text)) << text;
            TearDown();
            m_statement = SQL_NULL_HSTMT;
        }
    }

    /// What the driver itself finds during a fetch (a setting that refuses the result files,
    /// a reply it cannot read) reaches the application in the driver's words, not as an error
    /// code the server reported; an exception the server answered with says it is the
    /// server's.
    TEST_F(QuarventisServerFaultsTest, TheDriversOwnFindingsAreNotWordedAsTheServers)
    {
        struct Case
        {
            const char* m_faults;
            const char* m_statement;
            const char* m_text;
        };
        const Case cases[] = {
            {"[]", "select n from linked",
             "HY000 [Kelvo][Feldspire] (301) Result files can only be downloaded on a connection with SSL enabled"},
            {"[{\"method\": \"FetchResults\", \"call\": 1, \"kind\": \"missingRequiredField\"}]",
             "select n from thousand",
             "HY000 [Kelvo][Feldspire] (928) The driver could not read the server's reply: "},
            {"[{\"method\": \"FetchResults\", \"call\": 1, \"kind\": \"wrongMethodName\"}]", "select n from thousand",
             "HY000 [Kelvo][Feldspire] (928) The driver could not read the server's reply: "},
            {"[{\"method\": \"FetchResults\", \"call\": 1, \"kind\": \"exceptionReply\", \"text\": \"page lost\"}]",
             "select n from thousand",
             "HY000 [Kelvo][Feldspire] (924) The server reported an error while the result rows were fetched: "
             "page lost"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_statement) + " " + c.m_faults);
            Start(c.m_faults);
            ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect(c.m_statement))) << FirstState();
            const auto [rows, result] = FetchAll();
            EXPECT_EQ(SQL_ERROR, result) << rows << " rows";
            EXPECT_EQ(0, rows);
            const std::string text = FirstState();
            EXPECT_EQ(0u, text.find(c.m_text)) << text;
            EXPECT_EQ(std::string::npos, text.find("reported error")) << text;
            TearDown();
            m_statement = SQL_NULL_HSTMT;
        }
    }

    /// A page reply the driver cannot read whole (a list announcing 10^9 entries) closes the
    /// connection; the INSERT after it never reached the server, so it goes out once on a
    /// new connection instead of being refused as a possible second run.
    TEST_F(QuarventisServerFaultsTest, AnInsertAfterAHalfReadReplyGoesOutOnceOnTheNewConnection)
    {
        Start("[{\"method\": \"FetchResults\", \"call\": 1, \"kind\": \"hugeListCount\"}]");
        ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("select n from thousand"))) << FirstState();
        EXPECT_EQ(SQL_ERROR, FetchAll().second);
        SQLFreeStmt(m_statement, SQL_CLOSE);
        EXPECT_TRUE(SQL_SUCCEEDED(ExecDirect("insert into t values (1)"))) << FirstState();
        std::size_t inserts = 0;
        for (const JournalStatement& statement : m_journal->Statements())
        {
            inserts += ("insert into t values (1)" == statement.m_statement) ? 1 : 0;
        }
        EXPECT_EQ(1u, inserts);
    }

    /// A query time-out bounds the wait for the execution's reply: a server that holds it
    /// ends SQLExecDirect with HYT00, and the statement serves the next execution.
    TEST_F(QuarventisServerFaultsTest, AQueryTimeoutBoundsTheWaitForTheExecutionReply)
    {
        // The first ExecuteStatement of the run is the test's: the connection sends none.
        Start("[]", "[{\"method\": \"ExecuteStatement\", \"call\": 1}]");
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0));
        EXPECT_EQ(SQL_ERROR, ExecDirect("select n from paused"));
        const std::string timedOut = FirstState();
        EXPECT_EQ("HYT00", timedOut.substr(0, 5)) << timedOut;
        // No handle came back, so no cancel was sent: the statement's fate is unknown.
        EXPECT_EQ(std::string::npos, timedOut.find("cancelled on the server")) << timedOut;
        EXPECT_NE(std::string::npos, timedOut.find("unknown")) << timedOut;
        m_server->OpenGates();

        SQLFreeStmt(m_statement, SQL_CLOSE);
        ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("select n from paused"))) << FirstState();
        EXPECT_EQ(SQL_SUCCESS, SQLFetch(m_statement)) << FirstState();
    }

    /// A query time-out while the execution polls a statement that never ends: HYT00, the
    /// server is asked to cancel, and the statement serves the next execution.
    TEST_F(QuarventisServerFaultsTest, AQueryTimeoutEndsPolling)
    {
        Start("[]");
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0));
        EXPECT_EQ(SQL_ERROR, ExecDirect("select n from forever"));
        EXPECT_EQ("HYT00", FirstState().substr(0, 5)) << FirstState();
        EXPECT_EQ(1u, m_journal->Count("CancelOperation"));
        SQLFreeStmt(m_statement, SQL_CLOSE);
        ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("select n from paused"))) << FirstState();
        EXPECT_EQ(SQL_SUCCESS, SQLFetch(m_statement)) << FirstState();
    }
    /// A query time-out bounds the waits for catalog replies made for the statement: the
    /// SQL engine's look-up of the table's columns before anything is executed (the engine's
    /// road), and the catalog functions on either road; without direct results, the reading
    /// of the rows of such a request (a listing or look-up the driver reads itself) too, whose
    /// result is then cancelled on the server. The server holds the reply until the test has
    /// seen the call end with HYT00; the statement is never sent, and the statement handle
    /// serves the next call.
    TEST_F(QuarventisServerFaultsTest, AQueryTimeoutBoundsTheWaitForACatalogReply)
    {
        enum class Call
        {
            Select,
            Columns,
            Tables,
            AllSchemas
        };
        struct Case
        {
            const char* m_label;
            const char* m_keys;
            const char* m_heldMethod;
            Call m_call;
        };
        const Case cases[] = {
            {"the engine's column look-up", ";UseNativeQuery=0", "GetColumns", Call::Select},
            {"SQLColumns, native", "", "GetColumns", Call::Columns},
            {"SQLColumns, the engine's road", ";UseNativeQuery=0", "GetColumns", Call::Columns},
            {"SQLTables, native", "", "GetTables", Call::Tables},
            {"the rows of the engine's column look-up", ";UseNativeQuery=0;EnableDirectResults=0", "FetchResults", Call::Select},
            {"the rows of SQLColumns, the engine's road", ";UseNativeQuery=0;EnableDirectResults=0", "FetchResults",
             Call::Columns},
            {"the rows of the schema listing, the engine's road", ";UseNativeQuery=0;EnableDirectResults=0", "FetchResults",
             Call::AllSchemas},
            {"the rows of the schema listing, native", ";EnableDirectResults=0", "FetchResults", Call::AllSchemas},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            Start("[]", std::string("[{\"method\": \"") + c.m_heldMethod + "\", \"call\": 1}]", c.m_keys, CATALOG_OPTION);
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0));
            SQLCHAR table[] = "t";
            SQLCHAR all[] = "%";
            SQLCHAR none[] = "";
            const SQLRETURN result =
                (Call::Select == c.m_call)    ? ExecDirect("select a from t")
                : (Call::Columns == c.m_call) ? SQLColumns(m_statement, nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0)
                : (Call::Tables == c.m_call)  ? SQLTables(m_statement, nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0)
                                              : SQLTables(m_statement, none, 0, all, SQL_NTS, none, 0, nullptr, 0);
            EXPECT_EQ(SQL_ERROR, result);
            EXPECT_EQ("HYT00", FirstState().substr(0, 5)) << FirstState();
            EXPECT_EQ(1u, m_journal->Count(c.m_heldMethod));
            EXPECT_EQ(0u, m_journal->Statements().size());
            m_server->OpenGates();

            SQLFreeStmt(m_statement, SQL_CLOSE);
            ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("select a from t"))) << FirstState();
            EXPECT_EQ(SQL_SUCCESS, SQLFetch(m_statement)) << FirstState();
            if (std::string("FetchResults") == c.m_heldMethod)
            {
                // The result given up is cancelled by the courier, on a connection of its
                // own; a cancel that never comes is ended by the test's time limit.
                m_journal->WaitFor("CancelOperation", 1);
                EXPECT_EQ(1u, m_journal->Count("CancelOperation"));
            }
            TearDown();
            m_statement = SQL_NULL_HSTMT;
        }
    }

    /// The row of a staging operation (what the driver must put or get) is read under the
    /// statement's query time-out: a server that never sends it cannot hold the execution.
    TEST_F(QuarventisServerFaultsTest, AQueryTimeoutBoundsTheWaitForAStagingOperationsRow)
    {
        Start("[]", "[{\"method\": \"FetchResults\", \"call\": 1}]", ";UseNativeQuery=1;EnableDirectResults=0");
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0));
        EXPECT_EQ(SQL_ERROR, ExecDirect("put '/nowhere' into '/volume/f'"));
        EXPECT_EQ("HYT00", FirstState().substr(0, 5)) << FirstState();
        EXPECT_EQ(1u, m_journal->Count("FetchResults"));
        m_server->OpenGates();
        SQLFreeStmt(m_statement, SQL_CLOSE);
        ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("select n from paused"))) << FirstState();
        EXPECT_EQ(SQL_SUCCESS, SQLFetch(m_statement)) << FirstState();
    }

    /// SQL_ATTR_CONNECTION_DEAD, as a connection pool asks it, on either road and over TCP and
    /// HTTP (whose connection reaches the server only with a call): alive while the server
    /// answers; dead once a statement found the server gone (killed) and the driver's
    /// reconnect failed, so that the pool drops the connection; alive again once a server on
    /// the same port took the next statement on a new connection.
    TEST_F(QuarventisServerFaultsTest, AConnectionIsDeadAfterAFailedReconnectAndAliveAfterASuccessfulOne)
    {
        struct Case
        {
            const char* m_keys;
            bool m_isHttp;
        };
        for (const Case& c : {Case{"", false}, Case{";UseNativeQuery=0", false}, Case{";UseNativeQuery=1", true},
                              Case{";UseNativeQuery=0", true}})
        {
            const char* const keys = c.m_keys;
            SCOPED_TRACE(std::string("keys: ") + keys + (c.m_isHttp ? ", HTTP" : ", TCP"));
            Start("[]", "[]", keys, CATALOG_OPTION, c.m_isHttp);
            const auto isDead = [this]() {
                SQLUINTEGER dead = 7;
                EXPECT_EQ(SQL_SUCCESS, SQLGetConnectAttr(m_handles->Connection(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))
                    << DescribeDiagnostics(SQL_HANDLE_DBC, m_handles->Connection());
                EXPECT_TRUE((SQL_CD_TRUE == dead) || (SQL_CD_FALSE == dead)) << dead;
                return SQL_CD_TRUE == dead;
            };
            ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("select a from t"))) << FirstState();
            EXPECT_EQ(SQL_SUCCESS, SQLFetch(m_statement)) << FirstState();
            SQLFreeStmt(m_statement, SQL_CLOSE);
            EXPECT_FALSE(isDead());

            const std::uint16_t port = m_server->Port();
            m_server->Kill();
            EXPECT_EQ(SQL_ERROR, ExecDirect("select a from t"));
            const std::string lost = FirstState();
            EXPECT_EQ("08S01", lost.substr(0, 5)) << lost;
            EXPECT_NE(std::string::npos, lost.find("Reconnecting to the server failed")) << lost;
            EXPECT_TRUE(isDead());
            // Asking again changes nothing.
            EXPECT_TRUE(isDead());
            // A statement on a new handle fails to reach the server too: a failed link, as an
            // application that reconnects on class 08 expects.
            SQLHSTMT another = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles->Connection(), &another));
            EXPECT_EQ(SQL_ERROR, SQLExecDirect(another, reinterpret_cast<SQLCHAR*>(const_cast<char*>("select a from t")), SQL_NTS));
            const std::vector<DiagRecord> again = Diagnostics(SQL_HANDLE_STMT, another);
            ASSERT_FALSE(again.empty());
            EXPECT_EQ("08S01", again[0].m_state) << again[0].m_text;
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, another));
            EXPECT_TRUE(isDead());

            m_journal = std::make_unique<ServiceJournal>(QuarventisConfiguration().Folder());
            m_server = std::make_unique<ServiceServerProcess>(QuarventisConfiguration().Folder(), "3.5.0", 0xA509,
                                                              FAULT_SCENARIOS,
                                                              m_journal->Option() + CATALOG_OPTION + (c.m_isHttp ? HTTP_OPTION : ""), port);
            SQLFreeStmt(m_statement, SQL_CLOSE);
            ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("select a from t"))) << FirstState();
            EXPECT_EQ(SQL_SUCCESS, SQLFetch(m_statement)) << FirstState();
            EXPECT_FALSE(isDead());
            TearDown();
            m_statement = SQL_NULL_HSTMT;
        }
    }

    /// The driver manager's pool (Pooling=Yes, CPTimeout on the driver), over TCP and HTTP, in
    /// an application of its own (the pool belongs to the process): a pooled connection whose
    /// server is gone (killed) fails its statement with 08S01 and reads dead, so the pool never
    /// hands it out again: the next connect reaches the server started again on the port, or
    /// fails (08S01, the driver's failure to reach a server at connect, or 08001) when there
    /// is none.
    TEST(QuarventisPooledConnection, ADeadConnectionIsNeverHandedOutAgain)
    {
        struct Case
        {
            const char* m_label;
            bool m_isHttp;
            bool m_isRestarted;
        };
        const Case cases[] = {
            {"TCP, server started again", false, true},
            {"TCP, no server", false, false},
            {"HTTP, server started again", true, true},
            {"HTTP, no server", true, false},
        };
        E2EConfiguration& shared = QuarventisConfiguration();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            E2EConfiguration pooled(true, false);
            pooled.Write("odbcinst.ini", E2EConfiguration::Read(pooled.Folder() / "odbcinst.ini") + "[Quarventis]\nDriver=" +
                                             KELVO_DRIVER_LIBRARY + "\nThreading=0\nCPTimeout=60\n\n");
            pooled.Write("config/kelvo/registry.ini",
                         E2EConfiguration::Read(pooled.Folder() / "config/kelvo/registry.ini") +
                             "\n[SOFTWARE\\Kelvo\\Kelvo Quarventis ODBC Driver\\Driver]\nLogLevel=6\nLogPath=" +
                             pooled.LogFolder().string() + "/\nERRORMESSAGESPATH=" + (shared.Folder() / "messages").string() + "/\n");
            const std::filesystem::path signals = pooled.Folder() / "signals";
            std::filesystem::create_directories(signals);
            const ServiceJournal journal(shared.Folder());
            const std::string options = journal.Option() + CATALOG_OPTION + (c.m_isHttp ? HTTP_OPTION : "");
            auto server = std::make_unique<ServiceServerProcess>(shared.Folder(), "3.5.0", 0xA509, FAULT_SCENARIOS, options);
            const std::uint16_t port = server->Port();
            const std::string keys =
                c.m_isHttp ? "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(port) +
                                 ";AuthMech=3;UID=token;PWD=pool-test;ThriftTransport=2;HTTPPath=cliservice;SSL=0;UseNativeQuery=1"
                           : server->ConnectionKeys();
            std::future<ProcessResult> client = std::async(std::launch::async, [&] {
                return RunProcess({KELVO_E2E_FETCH_CLIENT, "pool", keys, signals.string()}, pooled.Variables());
            });
            // The application gives up waiting for a file after two minutes, and so does this.
            const auto awaitFile = [&](const char* in_name) {
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
                while (!std::filesystem::exists(signals / in_name) && (std::chrono::steady_clock::now() < giveUp) &&
                       (std::future_status::timeout == client.wait_for(std::chrono::milliseconds(10))))
                {
                }
                return std::filesystem::exists(signals / in_name);
            };
            const auto signal = [&](const char* in_name) { std::ofstream(signals / in_name).flush(); };
            EXPECT_TRUE(awaitFile("alive"));
            server->Kill();
            signal("gone");
            EXPECT_TRUE(awaitFile("released"));
            if (c.m_isRestarted)
            {
                server = std::make_unique<ServiceServerProcess>(shared.Folder(), "3.5.0", 0xA509, FAULT_SCENARIOS, options, port);
            }
            signal("next");
            const ProcessResult result = client.get();
            EXPECT_EQ(0, result.m_status) << result.m_output;
            EXPECT_NE(std::string::npos, result.m_output.find("exec 08S01\n")) << result.m_output;
            EXPECT_NE(std::string::npos, result.m_output.find("dead true\n")) << result.m_output;
            // A connect that cannot reach the server fails as a failed link; one handed the dead
            // connection from the pool would have succeeded.
            const bool isRefused = (std::string::npos != result.m_output.find("connect 08S01\n")) ||
                                   (std::string::npos != result.m_output.find("connect 08001\n"));
            EXPECT_TRUE(c.m_isRestarted ? (std::string::npos != result.m_output.find("connect ok 5\n")) : isRefused)
                << result.m_output;
        }
    }

    /// Over HTTP a 503 with a long Retry-After (3600 s) refuses the first request of the call:
    /// the SQL engine's look-up of the table's columns (default settings: its road),
    /// SQLColumns, the native execution, or the first poll of a statement that runs on (either
    /// road). The query time-out ends the wait with HYT00 long before the server's hour; the
    /// request is never sent after it, a statement the server runs is cancelled there (the
    /// driver gave up on it), and the handle serves the next execution.
    TEST(QuarventisRetryAfterTimeout, AQueryTimeoutEndsARetryAfterWait)
    {
        struct Case
        {
            const char* m_label;
            const char* m_keys;
            const char* m_refusedMethod;
            bool m_isColumns;
            const char* m_text;
            std::size_t m_cancels;
            std::size_t m_executions;
        };
        const Case cases[] = {
            {"the engine's column look-up", ";UseNativeQuery=0", "GetColumns", false, "select a from t", 0, 1},
            {"SQLColumns, the engine's road", ";UseNativeQuery=0", "GetColumns", true, "select a from t", 0, 1},
            {"the native execution", ";UseNativeQuery=1", "ExecuteStatement", false, "select a from t", 0, 1},
            {"a poll, native", ";UseNativeQuery=1", "GetOperationStatus", false, "select a from running", 1, 2},
            {"a poll, the engine's road", ";UseNativeQuery=0", "GetOperationStatus", false, "select a from running", 1, 2},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            E2EConfiguration& config = QuarventisConfiguration();
            ServiceJournal journal(config.Folder());
            ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, FAULT_SCENARIOS,
                                        journal.Option() + ", \"transport\": \"http\", \"acceptAnyPassword\": true," +
                                            " \"retryAfter\": {\"method\": \"" + c.m_refusedMethod +
                                            "\", \"seconds\": 3600}" + CATALOG_OPTION);
            Handles handles;
            const std::string keys = "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(server.Port()) +
                                     ";AuthMech=3;UID=token;PWD=timeout-test;ThriftTransport=2;HTTPPath=cliservice;SSL=0" +
                                     c.m_keys;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(keys))) << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            SQLHSTMT statement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0));
            const auto execDirect = [statement](const char* in_text) {
                return SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text)), SQL_NTS);
            };
            const bool isColumns = c.m_isColumns;
            std::future<SQLRETURN> running = std::async(std::launch::async, [&] {
                SQLCHAR table[] = "t";
                return isColumns ? SQLColumns(statement, nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0)
                                 : execDirect(c.m_text);
            });
            // Far beyond the time-out: a call still waiting then waits out the server's hour
            // (and holds the test until the ctest limit ends it).
            EXPECT_EQ(std::future_status::ready, running.wait_for(std::chrono::seconds(30)))
                << "the call waits out the Retry-After";
            EXPECT_EQ(SQL_ERROR, running.get());
            const std::vector<DiagRecord> records = Diagnostics(SQL_HANDLE_STMT, statement);
            ASSERT_FALSE(records.empty());
            EXPECT_EQ("HYT00", records[0].m_state) << records[0].m_text;
            EXPECT_EQ(1u, journal.Count("RetryAfter"));
            EXPECT_EQ(c.m_cancels, journal.Count("CancelOperation"));

            SQLFreeStmt(statement, SQL_CLOSE);
            EXPECT_TRUE(SQL_SUCCEEDED(execDirect("select a from t"))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(statement))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            EXPECT_EQ(c.m_executions, journal.Count("ExecuteStatement"));
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }
    }

    /// A statement the server runs for ever, whose first poll's reply the server holds: the
    /// query time-out ends SQLExecDirect with HYT00, a cancel from a second thread with HY008,
    /// on either road, while the reply is still held; the handle serves the next execution.
    TEST_F(QuarventisServerFaultsTest, TheQueryTimeOutAndACancelEndAWaitForAPollReply)
    {
        struct Case
        {
            const char* m_label;
            const char* m_keys;
            bool m_isCancel;
        };
        const Case cases[] = {
            {"native, time-out", "", false},
            {"native, cancel", "", true},
            {"the engine's road, time-out", ";UseNativeQuery=0", false},
            {"the engine's road, cancel", ";UseNativeQuery=0", true},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            Start("[]", "[{\"method\": \"GetOperationStatus\", \"call\": 1}]", c.m_keys, CATALOG_OPTION);
            if (!c.m_isCancel)
            {
                ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0));
            }
            std::future<SQLRETURN> running = std::async(std::launch::async, [this] { return ExecDirect("select a from running"); });
            if (c.m_isCancel)
            {
                m_journal->WaitFor("GetOperationStatus", 1);
                EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_statement)) << FirstState();
            }
            // Far beyond the time-out and the cancel: a call still waiting then waits for the
            // held reply.
            EXPECT_EQ(std::future_status::ready, running.wait_for(std::chrono::seconds(30))) << "the poll's wait did not end";
            m_server->OpenGates();
            EXPECT_EQ(SQL_ERROR, running.get());
            EXPECT_EQ(c.m_isCancel ? "HY008" : "HYT00", FirstState().substr(0, 5)) << FirstState();

            SQLFreeStmt(m_statement, SQL_CLOSE);
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(0), 0));
            ASSERT_TRUE(SQL_SUCCEEDED(ExecDirect("select a from t"))) << FirstState();
            EXPECT_EQ(SQL_SUCCESS, SQLFetch(m_statement)) << FirstState();
            TearDown();
            m_statement = SQL_NULL_HSTMT;
        }
    }
    /// Whose an error is, the same on every request road: an exception the server answered
    /// with is the server's error naming the request, a reply the driver could not read is the
    /// driver's finding, and a failed status says the server's code only where it sent one
    /// (0 is no code). Each row: the fault, what the application does, and the first record.
    TEST_F(QuarventisServerFaultsTest, EveryRequestRoadSaysWhoseAnErrorIs)
    {
        enum class Road
        {
            Connect,
            Execute,
            Tables,
            Fetch
        };
        struct Case
        {
            const char* m_method;
            const char* m_kind;
            Road m_road;
            const char* m_statement;
            const char* m_state;
            SQLINTEGER m_native;
            const char* m_text;
        };
        const char* const unreadable = "[Kelvo][Feldspire] (928) The driver could not read the server's reply: ";
        const Case cases[] = {
            {"OpenSession", "exceptionReply", Road::Connect, "", "HY000", 929,
             "[Kelvo][Feldspire] (929) The server reported an error in its reply to OpenSession: fault-text"},
            {"OpenSession", "missingRequiredField", Road::Connect, "", "HY000", 928, unreadable},
            {"ExecuteStatement", "exceptionReply", Road::Execute, "select n from paused", "HY000", 929,
             "[Kelvo][Feldspire] (929) The server reported an error in its reply to ExecuteStatement: fault-text"},
            {"ExecuteStatement", "missingRequiredField", Road::Execute, "select n from paused", "HY000", 928, unreadable},
            {"GetOperationStatus", "exceptionReply", Road::Execute, "select n from polled", "HY000", 929,
             "[Kelvo][Feldspire] (929) The server reported an error in its reply to GetOperationStatus: fault-text"},
            {"GetOperationStatus", "missingRequiredField", Road::Execute, "select n from polled", "HY000", 928,
             unreadable},
            {"GetResultSetMetadata", "exceptionReply", Road::Execute, "select n from undescribed", "HY000", 929,
             "[Kelvo][Feldspire] (929) The server reported an error in its reply to GetResultSetMetadata: fault-text"},
            {"GetResultSetMetadata", "missingRequiredField", Road::Execute, "select n from undescribed", "HY000", 928,
             unreadable},
            {"GetTables", "exceptionReply", Road::Tables, "", "HY000", 929,
             "[Kelvo][Feldspire] (929) The server reported an error in its reply to GetTables: fault-text"},
            {"GetTables", "missingRequiredField", Road::Tables, "", "HY000", 928, unreadable},
            {"FetchResults", "exceptionReply", Road::Fetch, "select n from thousand", "HY000", 924,
             "[Kelvo][Feldspire] (924) The server reported an error while the result rows were fetched: fault-text"},
            {"FetchResults", "missingRequiredField", Road::Fetch, "select n from thousand", "HY000", 928, unreadable},
            // Failed statuses: code 0 at the poll and at the execution, and a real code.
            {"", "", Road::Execute, "select n from zero", "HY000", 55,
             "[Kelvo][Feldspire] (55) The server reported an error: poll-zero"},
            {"", "", Road::Execute, "select n from divided", "22012", 55,
             "[Kelvo][Feldspire] (55) The server reported an error: Division by zero"},
            {"", "", Road::Execute, "select n from coded", "HY000", 51,
             "[Kelvo][Feldspire] (51) The server reported error 3: coded failure"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_method) + " " + c.m_kind + " " + c.m_statement);
            const std::string faults =
                ('\0' == c.m_method[0]) ? std::string("[]")
                                        : std::string("[{\"method\": \"") + c.m_method + "\", \"call\": 1, \"kind\": \"" +
                                              c.m_kind + "\", \"text\": \"fault-text\"}]";
            std::vector<DiagRecord> records;
            if (Road::Connect == c.m_road)
            {
                ServiceServerProcess server(QuarventisConfiguration().Folder(), "3.5.0", 0xA509, FAULT_SCENARIOS,
                                            "\"faults\": " + faults);
                Handles handles;
                EXPECT_EQ(SQL_ERROR, handles.DriverConnect(server.ConnectionKeys()));
                records = Diagnostics(SQL_HANDLE_DBC, handles.Connection());
            }
            else
            {
                Start(faults);
                SQLRETURN result = SQL_SUCCESS;
                if (Road::Tables == c.m_road)
                {
                    result = SQLTables(m_statement, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
                }
                else
                {
                    result = ExecDirect(c.m_statement);
                    if ((Road::Fetch == c.m_road) && SQL_SUCCEEDED(result))
                    {
                        result = FetchAll().second;
                    }
                }
                EXPECT_EQ(SQL_ERROR, result);
                records = Diagnostics(SQL_HANDLE_STMT, m_statement);
                TearDown();
                m_statement = SQL_NULL_HSTMT;
            }
            if (records.empty())
            {
                ADD_FAILURE() << "no diagnostic record";
                continue;
            }
            EXPECT_EQ(c.m_state, records[0].m_state);
            EXPECT_EQ(c.m_native, records[0].m_native);
            EXPECT_EQ(0u, records[0].m_text.find(c.m_text)) << records[0].m_text;
        }
    }
}
#endif

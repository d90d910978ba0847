// The driver library itself through the driver manager: registered in odbcinst.ini next to
// the test data source, reached by programs through libodbc and by isql, iusql and pyodbc.
// Connects that reach no server end with the driver's own clear error, with numbered
// connection logs free of every secret; against the service test server's standalone
// program, statements run and their rows come back.

#include <cstring>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "driver/QuarventisServiceJournal.h"
#include "driver/QuarventisServiceTest.h"

namespace
{
    using namespace KelvoE2ETest;

    /// The numbers of the driver's connection logs in the log folder.
    std::set<unsigned long> ConnectionLogNumbers()
    {
        std::set<unsigned long> numbers;
        const std::regex pattern("_connection_([0-9]+)\\.log$");
        for (const auto& entry : std::filesystem::directory_iterator(QuarventisConfiguration().LogFolder()))
        {
            std::smatch match;
            const std::string name = entry.path().filename().string();
            if (std::regex_search(name, match, pattern))
            {
                numbers.insert(std::stoul(match[1].str()));
            }
        }
        return numbers;
    }

    /// One connect through libodbc; the diagnostics of the refusal.
    std::vector<KelvoE2ETest::DiagRecord> ConnectOnce(const std::string& in_keys = std::string("DSN=") + QUARVENTIS_DSN)
    {
        KelvoE2ETest::Handles handles;
        const std::string& keys = in_keys;
        SQLCHAR out[512] = {};
        SQLSMALLINT outLength = 0;
        const SQLRETURN result =
            SQLDriverConnect(handles.Connection(), nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(keys.c_str())),
                             SQL_NTS, out, sizeof(out), &outLength, SQL_DRIVER_NOPROMPT);
        EXPECT_EQ(SQL_ERROR, result);
        return KelvoE2ETest::Diagnostics(SQL_HANDLE_DBC, handles.Connection());
    }

    TEST(QuarventisDriverTest, ConnectEndsWithTheDriversClearError)
    {
        QuarventisConfiguration();
        const std::vector<KelvoE2ETest::DiagRecord> records = ConnectOnce();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ("08S01", records[0].m_state);
        EXPECT_NE(std::string::npos, records[0].m_text.find("[Kelvo]")) << records[0].m_text;
        EXPECT_NE(std::string::npos, records[0].m_text.find(REFUSAL_TEXT)) << records[0].m_text;
    }

    TEST(QuarventisDriverTest, ConnectsReachTheClientFactoryAndLogNoSecretAtTheMostVerboseLevel)
    {
        QuarventisConfiguration();
        for (const std::string& keys : {std::string("DSN=") + SECRETS_DSN,
                                       std::string("DSN=") + SECRETS_DSN + ";PWD=e2e-secret-string;Auth_Client_Secret=e2e-secret-cs"})
        {
            const std::vector<KelvoE2ETest::DiagRecord> records = ConnectOnce(keys);
            ASSERT_FALSE(records.empty());
            EXPECT_NE(std::string::npos, records[0].m_text.find(REFUSAL_TEXT)) << records[0].m_text;
        }
        const std::string logs = AllLogs();
        // The settings were read and logged, and the connect went as far as the client.
        EXPECT_NE(std::string::npos, logs.find("quarventis_secrets"));
        EXPECT_NE(std::string::npos, logs.find("EstablishInternal"));
        EXPECT_EQ(std::string::npos, logs.find("e2e-secret")) << "a secret reached a log";
    }

    TEST(QuarventisDriverTest, ConnectionLogsTakeTheNextNumberAfterEachDisconnect)
    {
        QuarventisConfiguration();
        ConnectOnce();
        const std::set<unsigned long> first = ConnectionLogNumbers();
        ASSERT_FALSE(first.empty());
        ConnectOnce();
        const std::set<unsigned long> second = ConnectionLogNumbers();
        ASSERT_EQ(first.size() + 1, second.size());
        EXPECT_EQ(*first.rbegin() + 1, *second.rbegin());
    }

#ifdef KELVO_E2E_RUN_CLIENTS
    TEST(QuarventisDriverTest, IsqlAndPyodbcShowTheRefusal)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        struct ClientCase
        {
            std::vector<std::string> m_arguments;
            const char* m_state; // as the client shows it; isql runs at ODBC 2
        };
        const ClientCase cases[] = {
            {{"isql", "-b", "-v", QUARVENTIS_DSN}, "[08S01]"},
            {{"isql", "-3", "-b", "-v", QUARVENTIS_DSN}, "[08S01]"},
            {{"isql", "-3", "-b", "-v", SECRETS_DSN}, "[08S01]"},
            {{"iusql", "-b", "-v", QUARVENTIS_DSN}, "[Kelvo]"},
            {{"/usr/bin/python3", KELVO_E2E_PYODBC_SCRIPT, "manual", std::string("DSN=") + QUARVENTIS_DSN},
             "error=08S01"}};
        for (const ClientCase& entry : cases)
        {
            const KelvoE2ETest::ProcessResult result = KelvoE2ETest::RunProcess(entry.m_arguments, config.Variables());
            EXPECT_NE(std::string::npos, result.m_output.find(REFUSAL_TEXT)) << entry.m_arguments[0] << ":\n"
                                                                             << result.m_output;
            EXPECT_NE(std::string::npos, result.m_output.find(entry.m_state)) << entry.m_arguments[0] << ":\n"
                                                                              << result.m_output;
        }
        EXPECT_EQ(std::string::npos, AllLogs().find("e2e-secret")) << "a secret reached a log";
    }

    /// The capabilities pyodbc reads after connecting to the service test server, by the
    /// server's version and protocol.
    TEST(QuarventisDriverTest, PyodbcReadsTheCapabilitiesTheServersVersionAndProtocolDecide)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        struct ServerCase
        {
            const char* m_version;
            std::int32_t m_protocol;
            const char* m_subqueries;     // SQL_SUBQUERIES (95)
            const char* m_predicates;     // SQL_SQL92_PREDICATES (160)
            const char* m_identifierCase; // SQL_IDENTIFIER_CASE (28)
        };
        const ServerCase cases[] = {
            {"1.9.9", 0xA504, "0", "6662", "2"},
            {"2.0.5", 0xA504, "23", "7687", "2"},
            {"2.4.0", 0xA507, "23", "7687", "4"},
            {"3.0.0", 0xA507, "23", "7687", "4"},
            {"3.4.1", 0xA509, "23", "7687", "4"},
        };
        for (const ServerCase& c : cases)
        {
            SCOPED_TRACE(c.m_version);
            const ServiceServerProcess server(config.Folder(), c.m_version, c.m_protocol);
            const std::string keys = "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(server.Port()) +
                                     ";AuthMech=0;ThriftTransport=0";
            const KelvoE2ETest::ProcessResult result = KelvoE2ETest::RunProcess(
                {"/usr/bin/python3", KELVO_E2E_PYODBC_SCRIPT, "autocommit", keys, "18,95,160,28"}, config.Variables());
            EXPECT_NE(std::string::npos, result.m_output.find(std::string("info18=") + c.m_version)) << result.m_output;
            EXPECT_NE(std::string::npos, result.m_output.find(std::string("info95=") + c.m_subqueries)) << result.m_output;
            EXPECT_NE(std::string::npos, result.m_output.find(std::string("info160=") + c.m_predicates)) << result.m_output;
            EXPECT_NE(std::string::npos, result.m_output.find(std::string("info28=") + c.m_identifierCase))
                << result.m_output;
            EXPECT_NE(std::string::npos, result.m_output.find("closed")) << result.m_output;
        }
    }
    /// Three rows of an INT and a STRING column (one NULL), for "select id, name from t".
    constexpr const char* QUERY_SCENARIOS =
        "[{\"pattern\": \"select id, name from t ?\", \"columns\": [{\"name\": \"id\", \"type\": \"INT\"}, "
        "{\"name\": \"name\", \"type\": \"STRING\"}], \"rows\": [[\"1\", \"one\"], [\"2\", null], "
        "[\"3\", \"three\"]]}]";

    /// pyodbc reads a result whose column is named with more characters than an SQLSMALLINT
    /// length counts: the name comes cut, never as a negative size.
    TEST(QuarventisDriverTest, PyodbcReadsAColumnNamedLongerThanALengthCounts)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        const std::string name(40000, 'x');
        const ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509,
                                          "[{\"pattern\": \"select long_name from t\", \"columns\": [{\"name\": \"" +
                                              name + "\", \"type\": \"STRING\"}], \"rows\": [[\"v\"]]}]");
        for (const char* python : {"/usr/bin/python3", KELVO_E2E_VENV_PYTHON})
        {
            SCOPED_TRACE(python);
            const ProcessResult result = KelvoE2ETest::RunProcess(
                {python, KELVO_E2E_PYODBC_STATEMENTS_SCRIPT, server.ConnectionKeys(), "select long_name from t"},
                config.Variables());
            const std::size_t columns = result.m_output.find("columns=");
            ASSERT_NE(std::string::npos, columns) << result.m_output.substr(0, 2000);
            const std::size_t start = columns + std::strlen("columns=");
            const std::string shown = result.m_output.substr(start, result.m_output.find('\n', start) - start);
            EXPECT_FALSE(shown.empty());
            EXPECT_EQ(std::string::npos, shown.find_first_not_of('x')) << "a prefix of the name";
            EXPECT_NE(std::string::npos, result.m_output.find("row=('v',)")) << result.m_output.substr(0, 2000);
            EXPECT_NE(std::string::npos, result.m_output.find("closed")) << result.m_output.substr(0, 2000);
        }
    }

    /// isql and iusql run one SELECT against the service test server: prepared and executed
    /// directly, at ODBC 2 and 3, reading every column as narrow or wide text.
    TEST(QuarventisDriverTest, IsqlAndIusqlRunASelectAgainstTheServiceTestServer)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        const ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, QUERY_SCENARIOS);
        const std::string keys = server.ConnectionKeys();
        // iusql takes a data source name only.
        const std::string dsn = "quarventis_query_" + std::to_string(server.Port());
        config.Write("odbc.ini", E2EConfiguration::Read(config.Folder() / "odbc.ini") + "[" + dsn +
                                     "]\nDriver=Quarventis\nHost=127.0.0.1\nPort=" + std::to_string(server.Port()) +
                                     "\nAuthMech=0\nThriftTransport=0\nUseNativeQuery=1\n\n");
        const std::vector<std::vector<std::string>> runs = {
            {"isql", "-b", "-d,", "-k", keys},
            {"isql", "-b", "-d,", "-e", "-k", keys},
            {"isql", "-3", "-b", "-d,", "-k", keys},
            {"iusql", "-b", "-d,", dsn},
            {"iusql", "-b", "-d,", "-e", dsn},
        };
        for (const std::vector<std::string>& arguments : runs)
        {
            const KelvoE2ETest::ProcessResult result =
                KelvoE2ETest::RunProcess(arguments, config.Variables(), "select id, name from t\n");
            std::string described;
            for (const std::string& argument : arguments)
            {
                described += argument + " ";
            }
            EXPECT_NE(std::string::npos, result.m_output.find("1,one\n2,\n3,three\n")) << described << ":\n"
                                                                                      << result.m_output;
            EXPECT_EQ(std::string::npos, result.m_output.find("[ISQL]ERROR")) << described << ":\n" << result.m_output;
        }
    }

    /// The same SELECT through libodbc: row by row into bound columns, and in one fetch into
    /// bound column arrays, prepared once and executed twice.
    TEST(QuarventisDriverTest, ApplicationsFetchRowByRowAndIntoBoundArrays)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        const ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, QUERY_SCENARIOS);
        KelvoE2ETest::Handles handles;
        ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(server.ConnectionKeys())))
            << KelvoE2ETest::DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
        SQLHSTMT statement = SQL_NULL_HSTMT;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
        const auto check = [&](SQLRETURN in_result) {
            EXPECT_TRUE(SQL_SUCCEEDED(in_result)) << KelvoE2ETest::DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        };

        // Row by row.
        check(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("select id, name from t;")), SQL_NTS));
        SQLINTEGER id = 0;
        SQLLEN idIndicator = 0;
        SQLCHAR name[16] = {};
        SQLLEN nameIndicator = 0;
        check(SQLBindCol(statement, 1, SQL_C_SLONG, &id, 0, &idIndicator));
        check(SQLBindCol(statement, 2, SQL_C_CHAR, name, sizeof(name), &nameIndicator));
        std::string rows;
        SQLRETURN fetched = SQL_SUCCESS;
        while (SQL_SUCCEEDED(fetched = SQLFetch(statement)))
        {
            rows += std::to_string(id) + "=" +
                    ((SQL_NULL_DATA == nameIndicator) ? std::string("NULL") : std::string(reinterpret_cast<char*>(name))) + ";";
        }
        EXPECT_EQ(SQL_NO_DATA, fetched) << KelvoE2ETest::DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        EXPECT_EQ("1=one;2=NULL;3=three;", rows);
        check(SQLFreeStmt(statement, SQL_CLOSE));
        check(SQLFreeStmt(statement, SQL_UNBIND));

        // Column arrays of ten rows, prepared once and executed twice.
        SQLINTEGER ids[10] = {};
        SQLLEN idIndicators[10] = {};
        SQLCHAR names[10][16] = {};
        SQLLEN nameIndicators[10] = {};
        SQLULEN rowsFetched = 0;
        check(SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(10), 0));
        check(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetched, 0));
        check(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("select id, name from t")), SQL_NTS));
        check(SQLBindCol(statement, 1, SQL_C_SLONG, ids, 0, idIndicators));
        check(SQLBindCol(statement, 2, SQL_C_CHAR, names, sizeof(names[0]), nameIndicators));
        for (int execution = 1; execution <= 2; ++execution)
        {
            SCOPED_TRACE(execution);
            check(SQLExecute(statement));
            check(SQLFetch(statement));
            ASSERT_EQ(3u, rowsFetched);
            EXPECT_EQ(1, ids[0]);
            EXPECT_EQ(2, ids[1]);
            EXPECT_EQ(3, ids[2]);
            EXPECT_EQ("one", std::string(reinterpret_cast<char*>(names[0])));
            EXPECT_EQ(SQL_NULL_DATA, nameIndicators[1]);
            EXPECT_EQ("three", std::string(reinterpret_cast<char*>(names[2])));
            EXPECT_EQ(SQL_NO_DATA, SQLFetch(statement));
            check(SQLFreeStmt(statement, SQL_CLOSE));
        }
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
    }

    /// pyodbc's login timeout against a server that takes the connection and never answers:
    /// the connect fails with HYT01, and what comes after it ends too (pyodbc's second try in
    /// the narrow form, the driver manager's free of each failed connection, which joins the
    /// driver's abandoned attempt, and the process's exit), without a socket timeout as with
    /// one. The script's watchdog ends it should anything wait for ever; its bound (40 s) is
    /// ten times what both attempts take, and below what the default socket timeout would
    /// let them take. The silent servers: a listener nobody reads from (the kernel accepts), the
    /// service test server stopped with SIGSTOP, and one whose replies to OpenSession are
    /// held (it journals what it reads: the two OpenSession requests, nothing else).
    TEST(QuarventisDriverTest, PyodbcsLoginTimeoutEndsAConnectToASilentServerWithHyt01)
    {
        enum class Silence
        {
            Listener,
            Paused,
            HeldOpenSession
        };
        struct Case
        {
            Silence m_silence;
            const char* m_transport; // "tcp", "sasl" or "http"
            const char* m_socketTimeout; // appended to the keys; empty: the default
        };
        const Case cases[] = {
            {Silence::Listener, "tcp", ";SocketTimeout=2"},
            {Silence::Listener, "tcp", ";SocketTimeout=0"},
            {Silence::Listener, "tcp", ""},
            {Silence::Listener, "sasl", ";SocketTimeout=0"},
            {Silence::Listener, "sasl", ""},
            {Silence::Listener, "http", ";SocketTimeout=0"},
            {Silence::Listener, "http", ""},
            {Silence::Paused, "tcp", ";SocketTimeout=0"},
            {Silence::Paused, "sasl", ""},
            {Silence::Paused, "http", ";SocketTimeout=0"},
            {Silence::HeldOpenSession, "tcp", ";SocketTimeout=0"},
            {Silence::HeldOpenSession, "sasl", ";SocketTimeout=0"},
            {Silence::HeldOpenSession, "http", ""},
        };
        E2EConfiguration& config = QuarventisConfiguration();
        for (const Case& c : cases)
        {
            const std::string transport = c.m_transport;
            SCOPED_TRACE(std::to_string(static_cast<int>(c.m_silence)) + " " + transport + c.m_socketTimeout);
            std::unique_ptr<KelvoTest::LoopbackListener> listener;
            std::unique_ptr<ServiceJournal> journal;
            std::unique_ptr<ServiceServerProcess> server;
            std::uint16_t port = 0;
            if (Silence::Listener == c.m_silence)
            {
                listener = std::make_unique<KelvoTest::LoopbackListener>("silent server");
                port = listener->Port();
            }
            else
            {
                journal = std::make_unique<ServiceJournal>(config.Folder());
                const std::string gates = (Silence::HeldOpenSession == c.m_silence)
                                              ? ", \"gates\": [{\"method\": \"OpenSession\", \"call\": 1}, "
                                                "{\"method\": \"OpenSession\", \"call\": 2}]"
                                              : "";
                const std::string served =
                    ("tcp" == transport) ? "" : ", \"transport\": \"" + transport + "\", \"acceptAnyPassword\": true";
                server = std::make_unique<ServiceServerProcess>(config.Folder(), "3.5.0", 0xA509, "[]",
                                                                journal->Option() + served + gates);
                port = server->Port();
                if (Silence::Paused == c.m_silence)
                {
                    ASSERT_TRUE(server->Pause());
                }
            }
            const std::string host = "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(port);
            const std::string keys =
                host +
                (("tcp" == transport)    ? ";AuthMech=0;ThriftTransport=0"
                 : ("sasl" == transport) ? ";AuthMech=3;ThriftTransport=1;UID=token;PWD=login-test"
                                         : ";AuthMech=3;UID=token;PWD=login-test;ThriftTransport=2;HTTPPath=cliservice;SSL=0") +
                c.m_socketTimeout;
            const KelvoE2ETest::ProcessResult result =
                KelvoE2ETest::RunProcess({"/usr/bin/python3", KELVO_E2E_PYODBC_SCRIPT, "timeout2", keys}, config.Variables());
            EXPECT_EQ(0, result.m_status) << result.m_output;
            EXPECT_NE(std::string::npos, result.m_output.find("error=HYT01")) << result.m_output;
            EXPECT_NE(std::string::npos, result.m_output.find("login timeout")) << result.m_output;
            if (server)
            {
                // Read while a paused server is still stopped: it could read what waits for it
                // once resumed (its destruction resumes it).
                std::multiset<std::string> read;
                for (const rapidjson::Document& line : journal->Lines())
                {
                    read.insert(line["method"].GetString());
                }
                // A paused server read nothing; a held one the two sessions asked for.
                const std::multiset<std::string> expected = (Silence::Paused == c.m_silence)
                                                                ? std::multiset<std::string>{}
                                                                : std::multiset<std::string>{"OpenSession", "OpenSession"};
                EXPECT_EQ(expected, read);
            }
        }
    }
#endif
}

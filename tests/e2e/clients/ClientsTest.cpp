// The applications users run, against the test data source through unixODBC: isql (ANSI,
// SQLConnect, or SQLDriverConnect with -k), iusql (wide, SQLDriverConnectW), and pyodbc
// (Debian's under Debian's own python3, and the PyPI wheel in the project's virtual
// environment), each connecting, failing the way users see failures, and disconnecting.

#include <algorithm>

#include "e2e/E2ETestSupport.h"

namespace KelvoE2ETest
{
    namespace
    {
        class ClientsTest : public E2ETest
        {
        protected:
            ProcessResult Run(const std::vector<std::string>& in_arguments, const std::string& in_input = "")
            {
                return RunProcess(in_arguments, m_config.Variables(), in_input);
            }
        };

        struct IsqlCase
        {
            std::vector<std::string> m_arguments;
            const char* m_input;
            int m_status;
            std::vector<std::string> m_lines; ///< lines the output must hold, in order
            bool m_connects;
        };

        const std::string PWD_KEY = std::string(";PWD=") + PASSWORD;

        TEST_F(ClientsTest, IsqlAndIusqlConnectFailAndDisconnectAsUsersSeeIt)
        {
            const IsqlCase cases[] = {
                // ODBC 2 unless -3; SQLConnect; -k passes a whole connection string to SQLDriverConnect.
                {{"isql", "-b", "e2e", "alice", PASSWORD}, "", 0, {}, true},
                {{"isql", "e2e", "alice", PASSWORD, "-b", "-3"}, "", 0, {}, true},
                {{"isql", "-b", "-k", "DSN=e2e;UID=alice" + PWD_KEY}, "", 0, {}, true},
                {{"iusql", "-b", "e2e", "alice", PASSWORD}, "", 0, {}, true},
                // iusql's usage lists -3 and -k, but it refuses both and prints its usage.
                {{"iusql", "e2e", "alice", PASSWORD, "-b", "-3"}, "", 1, {"Syntax"}, false},
                {{"iusql", "-b", "-k", "DSN=e2e;UID=alice" + PWD_KEY}, "", 1, {"Syntax"}, false},
                // isql shows the SQLSTATE, and the driver manager's tag on what SQLConnect left.
                {{"isql", "-b", "-v", "e2e", "alice", "wrong"}, "", 1, {"[28000][unixODBC]Invalid username or password."}, false},
                {{"isql", "-b", "-v", "e2e"}, "", 1,
                 {"[08001][unixODBC][Kelvo][ODBC] (1110) Unable to establish a connection with the data source. "
                  "Missing settings: {[PWD] [UID]}."},
                 false},
                {{"isql", "-b", "-v", "-k", "DSN=e2e;UID=alice"}, "", 1,
                 {"[28000][Kelvo][ODBC] (1024) Credentials are missing: {[PWD]}.",
                  "[08001][Kelvo][ODBC] (1110) Unable to establish a connection with the data source. Missing settings: {[PWD]}."},
                 false},
                // iusql shows the texts without their SQLSTATEs.
                {{"iusql", "-b", "-v", "e2e", "alice", "wrong"}, "", 1, {"Invalid username or password."}, false},
                {{"iusql", "-b", "-v", "e2e"}, "", 1,
                 {"[Kelvo][ODBC] (1024) Credentials are missing: {[PWD] [UID]}.",
                  "[Kelvo][ODBC] (1110) Unable to establish a connection with the data source. Missing settings: {[PWD] [UID]}."},
                 false},
                // A text the data source cannot prepare fails with its state; ODBC 2 applications
                // see the ODBC 2 form. A failed statement does not change isql's exit status.
                {{"isql", "e2e", "alice", PASSWORD, "-b", "-v"}, "SELECT 1\n", 0, {"[37000]"}, true},
                {{"isql", "e2e", "alice", PASSWORD, "-b", "-v", "-3"}, "SELECT 1\n", 0, {"[42000]"}, true},
            };
            for (const IsqlCase& test : cases)
            {
                std::string command;
                for (const std::string& argument : test.m_arguments)
                {
                    command += argument + " ";
                }
                SCOPED_TRACE(command);
                m_config.Reset();
                const ProcessResult result = Run(test.m_arguments, test.m_input);
                EXPECT_EQ(test.m_status, result.m_status) << result.m_output;
                std::size_t at = 0;
                for (const std::string& line : test.m_lines)
                {
                    at = result.m_output.find(line, at);
                    ASSERT_NE(std::string::npos, at) << "missing: " << line << "\nin:\n" << result.m_output;
                }
                const std::vector<std::string> expected =
                    test.m_connects ? std::vector<std::string>{"connect alice", "disconnect alice"} : std::vector<std::string>{};
                EXPECT_EQ(expected, m_config.Journal());
            }
        }

        /// A result set with a NULL, UTF-8 text and a value longer than isql's display width.
        const char* const ROUND_TRIP_FIXTURE =
            "Statement=SELECT id, name FROM people\n"
            "Columns=id INTEGER|name VARCHAR(400)\n"
            "Row=1|Ada\n"
            "Row=2|\\N\n"
            "Row=3|Zo\xc3\xab \xe2\x82\xac\n"
            "Row=4|\\*300:x\n";

        TEST_F(ClientsTest, IsqlAndIusqlReadAResultSetPreparedAndExecutedDirectly)
        {
            const std::string longValue(300, 'x');
            const std::vector<std::vector<std::string>> runs = {
                {"isql", "e2e", "alice", PASSWORD, "-b", "-v"},
                {"isql", "e2e", "alice", PASSWORD, "-b", "-v", "-3"},
                {"isql", "e2e", "alice", PASSWORD, "-b", "-v", "-e"},
                {"isql", "e2e", "alice", PASSWORD, "-b", "-v", "-3", "-e"},
                {"iusql", "e2e", "alice", PASSWORD, "-b", "-v"},
            };
            for (const std::vector<std::string>& arguments : runs)
            {
                std::string command;
                for (const std::string& argument : arguments)
                {
                    command += argument + " ";
                }
                SCOPED_TRACE(command);
                m_config.Reset();
                m_config.WriteFixture(ROUND_TRIP_FIXTURE);
                // -d: a separator without padding, -c: the column names first; one row a line.
                std::vector<std::string> withFormat = arguments;
                withFormat.push_back("-d|");
                withFormat.push_back("-c");
                const ProcessResult result = Run(withFormat, "SELECT id, name FROM people\n");
                EXPECT_EQ(0, result.m_status) << result.m_output;
                // iusql reads the text as UTF-16 and prints the low byte of each code unit.
                const std::string utf8Row =
                    ("iusql" == arguments[0]) ? std::string("3|Zo\xeb \xac") : std::string("3|Zo\xc3\xab \xe2\x82\xac");
                std::size_t at = 0;
                for (const std::string& line :
                     {std::string("id|name"), std::string("1|Ada"), std::string("2|"), utf8Row,
                      "4|" + longValue})
                {
                    at = result.m_output.find(line, at);
                    ASSERT_NE(std::string::npos, at) << "missing: " << line << "\nin:\n" << result.m_output;
                }
                EXPECT_EQ(std::string::npos, result.m_output.find("[ISQL]ERROR")) << result.m_output;
            }
        }

        /// The Python interpreters with pyodbc: Debian's package (only under Debian's own
        /// python3) and the wheel in the project's virtual environment.
        class PyodbcTest : public ClientsTest, public ::testing::WithParamInterface<std::pair<const char*, const char*>>
        {
        protected:
            ProcessResult Connect(const std::string& in_mode, const std::string& in_keys)
            {
                return Run({GetParam().first, KELVO_E2E_PYODBC_SCRIPT, in_mode, in_keys});
            }
        };

        TEST_P(PyodbcTest, ConnectsReadsInformationEndsTransactionsAndDisconnects)
        {
            const std::size_t allocationsBefore = CountOccurrences(m_config.Logs(), "Allocating statement handle.");
            const ProcessResult result = Connect("manual", GoodConnectionString());
            ASSERT_EQ(0, result.m_status) << result.m_output;
            EXPECT_EQ(0u, result.m_output.find(std::string("version=") + GetParam().second)) << result.m_output;
            const std::string expected =
                "autocommit=False\ninfo77=03.80\ninfo10002=True\ninfo111=False\ninfo17=TEXT\nended=yes\nclosed\n";
            EXPECT_NE(std::string::npos, result.m_output.find(expected)) << result.m_output;
            // Autocommit went off right after connecting; pyodbc's first type probe, a catalog
            // call, opened the transaction the script then committed.
            EXPECT_EQ((std::vector<std::string>{"connect alice", "begin alice", "commit alice", "disconnect alice"}), m_config.Journal());
            // pyodbc made one short-lived statement for each of its four type probes, which read
            // the test data source's type rows.
            EXPECT_EQ(allocationsBefore + 4, CountOccurrences(m_config.Logs(), "Allocating statement handle."));
        }

        TEST_P(PyodbcTest, KeepsAutocommitWhenAskedTo)
        {
            const ProcessResult result = Connect("autocommit", GoodConnectionString());
            ASSERT_EQ(0, result.m_status) << result.m_output;
            EXPECT_NE(std::string::npos, result.m_output.find("autocommit=True\n")) << result.m_output;
        }

        TEST_P(PyodbcTest, ConnectFailuresArriveWithTheirStatesAndTexts)
        {
            const std::pair<std::string, std::string> cases[] = {
                {"DSN=e2e;UID=alice;PWD=wrong", "error=28000\nmessage=[28000] Invalid username or password. (0) (SQLDriverConnect)\n"},
                {"DSN=e2e;UID=alice",
                 // pyodbc raises with the first record only: the 08001 after it is not shown.
                 "error=28000\nmessage=[28000] [Kelvo][ODBC] (1024) Credentials are missing: {[PWD]}. (1024) (SQLDriverConnect)\n"},
            };
            for (const auto& [keys, expected] : cases)
            {
                SCOPED_TRACE(keys);
                const ProcessResult result = Connect("manual", keys);
                ASSERT_EQ(0, result.m_status) << result.m_output;
                EXPECT_NE(std::string::npos, result.m_output.find(expected)) << result.m_output;
            }
            EXPECT_TRUE(m_config.Journal().empty());
        }

        TEST_P(PyodbcTest, ConnectsToADataSourceWithoutTransactionsOnlyWithAutocommitKept)
        {
            const std::string keys = GoodConnectionString() + ";TxnCapable=0;ReadOnly=N";
            // Turning autocommit off right after connecting fails, and so does the connect.
            ProcessResult result = Connect("manual", keys);
            ASSERT_EQ(0, result.m_status) << result.m_output;
            EXPECT_NE(std::string::npos,
                      result.m_output.find("error=HYC00\nmessage=[HYC00] [Kelvo][ODBC] (1109) Transactions are not supported. (1109) "
                                           "(SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT))\n"))
                << result.m_output;
            EXPECT_EQ((std::vector<std::string>{"connect alice", "disconnect alice"}), m_config.Journal());
            for (const std::string& way : {std::string("autocommit"), std::string("manual-ignoring")})
            {
                SCOPED_TRACE(way);
                result = ("autocommit" == way) ? Connect(way, keys) : Connect("manual", keys + ";IgnoreTransactions=1");
                ASSERT_EQ(0, result.m_status) << result.m_output;
                EXPECT_NE(std::string::npos, result.m_output.find("closed\n")) << result.m_output;
            }
        }

        TEST_P(PyodbcTest, ReadsResultSetsWithNullsUtf8AndLongValues)
        {
            m_config.WriteFixture(std::string(ROUND_TRIP_FIXTURE) +
                                  "Statement=SELECT id, name FROM later\n"
                                  "DescribeAtExecute=1\n"
                                  "Columns=id INTEGER|name WVARCHAR(20)\n"
                                  "Row=7|\\N\n");
            ProcessResult result = Run({GetParam().first, KELVO_E2E_PYODBC_QUERY_SCRIPT, "select", GoodConnectionString()});
            ASSERT_EQ(0, result.m_status) << result.m_output;
            const std::string expected = "columns=id,name\nrow=(1, 'Ada')\nrow=(2, None)\nrow=(3, 'Zo\xc3\xab \xe2\x82\xac')\nrow=(4, '" +
                std::string(300, 'x') + "')\n";
            EXPECT_EQ(expected, result.m_output);
            // Prepared, with the columns known only once the statement ran.
            result = Run({GetParam().first, KELVO_E2E_PYODBC_QUERY_SCRIPT, "prepared", GoodConnectionString()});
            ASSERT_EQ(0, result.m_status) << result.m_output;
            EXPECT_EQ("columns=id,name\nrow=(7, None)\n", result.m_output);
        }

        TEST_P(PyodbcTest, TypeInformationListsTheDataSourcesTypeRows)
        {
            const ProcessResult result = Run({GetParam().first, KELVO_E2E_PYODBC_QUERY_SCRIPT, "typeinfo", GoodConnectionString()});
            ASSERT_EQ(0, result.m_status) << result.m_output;
            EXPECT_EQ("type=VARCHAR|8000\n", result.m_output);
        }

        TEST_P(PyodbcTest, FastExecutemanySendsEveryRowAndReportsTheFailedOne)
        {
            const std::string fixture =
                "Statement=INSERT INTO people VALUES (?, ?, ?)\n"
                "Parameters=id INTEGER|name WVARCHAR(400)|amount DECIMAL(10,2)\n"
                "RowCount=3\n";
            m_config.WriteFixture(fixture);
            ProcessResult result = Run({GetParam().first, KELVO_E2E_PYODBC_QUERY_SCRIPT, "executemany", GoodConnectionString()});
            ASSERT_EQ(0, result.m_status) << result.m_output;
            EXPECT_EQ("executed\n", result.m_output);
            const std::vector<std::string> sets = {"set 1: 1|Ada|1.50", "set 2: 2|Zo\xc3\xab \xe2\x82\xac|-2.25",
                                                   "set 3: 3|" + std::string(300, 'x') + "|3.00"};
            std::vector<std::string> journal = m_config.Journal();
            journal.erase(std::remove_if(journal.begin(), journal.end(),
                                         [](const std::string& in_line) { return 0 != in_line.rfind("set ", 0); }),
                          journal.end());
            EXPECT_EQ(sets, journal);

            // The second row fails: the others still reach the data source.
            m_config.Reset();
            m_config.WriteFixture(fixture + "ParamSetError=2 23000 Duplicate key.\n");
            result = Run({GetParam().first, KELVO_E2E_PYODBC_QUERY_SCRIPT, "executemany", GoodConnectionString()});
            ASSERT_EQ(0, result.m_status) << result.m_output;
            // A failed row among successful ones is a success with information: pyodbc goes on,
            // and the wheel keeps the diagnostic of the row in the cursor's messages.
            EXPECT_EQ(0u, result.m_output.find("executed\n")) << result.m_output;
            if (std::string("5.") == GetParam().second)
            {
                EXPECT_NE(std::string::npos, result.m_output.find("[23000]")) << result.m_output;
                EXPECT_NE(std::string::npos, result.m_output.find("Duplicate key.")) << result.m_output;
            }
            journal = m_config.Journal();
            EXPECT_EQ(3, std::count_if(journal.begin(), journal.end(),
                                       [](const std::string& in_line) { return 0 == in_line.rfind("set ", 0); }));
        }

        TEST_P(PyodbcTest, ALongTextGoesAtExecutionInPieces)
        {
            m_config.WriteFixture(
                "Statement=INSERT INTO docs VALUES (?, ?)\n"
                "Parameters=id INTEGER|body WVARCHAR(0)\n"
                "RowCount=1\n");
            const ProcessResult result = Run({GetParam().first, KELVO_E2E_PYODBC_QUERY_SCRIPT, "longtext", GoodConnectionString()});
            ASSERT_EQ(0, result.m_status) << result.m_output;
            EXPECT_EQ("inserted\n", result.m_output);
            const std::vector<std::string> journal = m_config.Journal();
            const std::string expected = "set 1: 7|Zo\xc3\xab " + std::string(20000, 'y') + " \xe2\x82\xac";
            EXPECT_EQ(1, std::count(journal.begin(), journal.end(), expected));
            // The text came in pieces of the data source's chunk size at most.
            EXPECT_LE(1, std::count_if(journal.begin(), journal.end(),
                                       [](const std::string& in_line) { return 0 == in_line.rfind("push set 1 param 2: ", 0); }));
        }

        INSTANTIATE_TEST_SUITE_P(Interpreters, PyodbcTest,
                                 ::testing::Values(std::make_pair("/usr/bin/python3", "4."),
                                                   std::make_pair(KELVO_E2E_VENV_PYTHON, "5.")),
                                 [](const auto& in_info) { return std::string(0 == in_info.index ? "Debian" : "Wheel"); });
    }
}

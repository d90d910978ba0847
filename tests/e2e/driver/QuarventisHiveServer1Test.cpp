// The driver with server type 1 through the driver manager, against the standalone
// HiveServer1 test server: isql and pyodbc connect, run a query whose rows hold NULLs, list
// tables and columns, and disconnect; the server's call journal shows what reached it.

#if defined(KELVO_E2E_RUN_CLIENTS) && defined(KELVO_HS1_TEST_SERVER_PROGRAM)

#include <algorithm>
#include <string>
#include <vector>

#include "driver/QuarventisServiceTest.h"

namespace
{
    using namespace KelvoE2ETest;

    constexpr const char* HS1_QUERY = "SELECT id, name, price FROM people";

    /// The standalone HiveServer1 test server at one Hive version, with one query, an INSERT
    /// it accepts, the table "visits" in "default" and a database "sales" holding the table
    /// "orders"; every call it reads goes to its journal. in_faults: the scenario file's
    /// "faults" array.
    class HS1ServerProcess
    {
    public:
        explicit HS1ServerProcess(const std::string& in_hiveVersion, const std::string& in_faults = "[]")
            : m_journal(NewScenarioFile(QuarventisConfiguration().Folder(), "hs1-journal", "").string()),
              m_process(KELVO_HS1_TEST_SERVER_PROGRAM,
                        NewScenarioFile(QuarventisConfiguration().Folder(), "hs1-" + in_hiveVersion,
                                        R"({"port": 0, "hiveVersion": ")" + in_hiveVersion + R"(", "journal": ")" +
                                            m_journal + R"(", "faults": )" + in_faults + R"(,
                "scenarios": [{"text": ")" + std::string(HS1_QUERY) + R"(",
                               "columns": [{"name": "id", "type": "int"}, {"name": "name", "type": "string"},
                                           {"name": "price", "type": "double"}],
                               "rows": [["1", "ann", "2.5"], [null, "bob", null], ["3", null, "0.25"]]},
                              {"pattern": "INSERT INTO TABLE `default`.`visits` .*"}],
                "catalog": {"databases": {"default": [{"name": "visits",
                                                       "columns": [{"name": "visit_id", "type": "int"},
                                                                   {"name": "place", "type": "string"},
                                                                   {"name": "price", "type": "double"}]}],
                                          "sales": [{"name": "orders",
                                                     "columns": [{"name": "order_id", "type": "bigint"},
                                                                 {"name": "note", "type": "string"}]}]}}})"))
        {
        }

        std::string Keys() const
        {
            return "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(m_process.Port()) + ";SparkServerType=1";
        }

        const std::string& JournalPath() const
        {
            return m_journal;
        }

        /// The journal's lines for one method, read after the server stopped.
        std::vector<std::string> Journal(const std::string& in_method)
        {
            m_process.Stop();
            std::vector<std::string> lines;
            std::string text = E2EConfiguration::Read(m_journal);
            std::size_t start = 0;
            while (start < text.size())
            {
                std::size_t end = text.find('\n', start);
                end = (std::string::npos == end) ? text.size() : end;
                const std::string line = text.substr(start, end - start);
                if (std::string::npos != line.find("\"method\":\"" + in_method + "\""))
                {
                    lines.push_back(line);
                }
                start = end + 1;
            }
            return lines;
        }

    private:
        std::string m_journal;
        ListeningServerProcess m_process;
    };

    bool HasLineWith(const std::vector<std::string>& in_lines, const std::string& in_text)
    {
        return std::any_of(in_lines.begin(), in_lines.end(),
                           [&](const std::string& in_line) { return std::string::npos != in_line.find(in_text); });
    }

    /// pyodbc prints the query's rows, the tables of "sales" and the columns of its table.
    constexpr const char* PYODBC_HS1_SCRIPT = R"(
import sys
import pyodbc
connection = pyodbc.connect(sys.argv[1], autocommit=True)
cursor = connection.cursor()
for row in cursor.execute(sys.argv[2]).fetchall():
    print("row:" + "|".join("NULL" if value is None else str(value) for value in row))
for row in cursor.tables(schema="sales").fetchall():
    print("table:" + "|".join("NULL" if value is None else str(value) for value in row[:4]))
for row in cursor.columns(schema="sales", table="orders").fetchall():
    print("column:" + "|".join(str(value) for value in row[:6]))
connection.close()
print("closed")
)";

    /// By the version rule the catalog lists come from SHOW statements (0.9 to 0.x) or from
    /// the metastore calls (below 0.9 and from 1.0).
    TEST(QuarventisHiveServer1Test, PyodbcRunsAQueryAndListsTablesAndColumns)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        for (const char* version : {"0.8", "0.10", "1.2"})
        {
            for (const char* python : {"/usr/bin/python3", KELVO_E2E_VENV_PYTHON})
            {
                SCOPED_TRACE(std::string(version) + " " + python);
                HS1ServerProcess server(version);
                const ProcessResult result =
                    RunProcess({python, "-c", PYODBC_HS1_SCRIPT, server.Keys(), HS1_QUERY}, config.Variables());
                const std::string& output = result.m_output;
                EXPECT_EQ(0, result.m_status) << output;
                EXPECT_NE(std::string::npos, output.find("row:1|ann|2.5\nrow:NULL|bob|NULL\nrow:3|NULL|0.25\n")) << output;
                EXPECT_NE(std::string::npos, output.find("table:SPARK|sales|orders|TABLE\n")) << output;
                EXPECT_NE(std::string::npos, output.find("column:SPARK|sales|orders|order_id|" + std::to_string(SQL_BIGINT)))
                    << output;
                EXPECT_NE(std::string::npos, output.find("column:SPARK|sales|orders|note|")) << output;
                EXPECT_NE(std::string::npos, output.find("closed")) << output;

                const bool isQueryForm = ("0.10" == std::string(version));
                const std::vector<std::string> executed = server.Journal("execute");
                EXPECT_TRUE(HasLineWith(executed, "\"set -v\"")) << "the version is read at connect";
                EXPECT_EQ(1, std::count_if(executed.begin(), executed.end(), [](const std::string& in_line) {
                              return std::string::npos != in_line.find(HS1_QUERY);
                          }));
                EXPECT_EQ(isQueryForm, HasLineWith(executed, "SHOW TABLES FROM `sales`"));
                EXPECT_EQ(!isQueryForm, HasLineWith(server.Journal("get_all_tables"), "\"sales\""));
            }
        }
    }

    /// isql at ODBC 3 runs the query and, with "help", lists the tables and the columns of one.
    TEST(QuarventisHiveServer1Test, IsqlRunsAQueryAndListsTablesAndColumns)
    {
        HS1ServerProcess server("0.13");
        const ProcessResult result = RunProcess({"isql", "-3", "-b", "-d|", "-k", server.Keys()},
                                                QuarventisConfiguration().Variables(),
                                                std::string(HS1_QUERY) + "\nhelp\nhelp orders\n");
        const std::string& output = result.m_output;
        EXPECT_EQ(0, result.m_status) << output;
        EXPECT_NE(std::string::npos, output.find("1|ann|2.5\n|bob|\n3||0.25\n")) << output;
        EXPECT_NE(std::string::npos, output.find("SPARK|sales|orders|TABLE|")) << output;
        EXPECT_NE(std::string::npos, output.find("SPARK|sales|orders|order_id|" + std::to_string(SQL_BIGINT))) << output;
        EXPECT_EQ(std::string::npos, output.find("[ISQL]ERROR")) << output;
    }

    /// Tables and columns of every schema: those of "default" too.
    constexpr const char* PYODBC_HS1_ALL_SCHEMAS_SCRIPT = R"py(
import sys
import pyodbc
connection = pyodbc.connect(sys.argv[1], autocommit=True)
cursor = connection.cursor()
for row in cursor.tables().fetchall():
    print("table:" + "|".join("NULL" if value is None else str(value) for value in row[:4]))
for row in cursor.columns(table="visits").fetchall():
    print("column:" + "|".join(str(value) for value in row[:4]))
connection.close()
)py";

    TEST(QuarventisHiveServer1Test, PyodbcListsTheTablesOfEverySchemaDefaultIncluded)
    {
        for (const char* version : {"0.8", "0.10", "1.2"})
        {
            SCOPED_TRACE(version);
            HS1ServerProcess server(version);
            const ProcessResult result = RunProcess({"/usr/bin/python3", "-c", PYODBC_HS1_ALL_SCHEMAS_SCRIPT, server.Keys()},
                                                    QuarventisConfiguration().Variables());
            const std::string& output = result.m_output;
            EXPECT_EQ(0, result.m_status) << output;
            EXPECT_NE(std::string::npos, output.find("table:SPARK|default|visits|TABLE\n")) << output;
            EXPECT_NE(std::string::npos, output.find("table:SPARK|sales|orders|TABLE\n")) << output;
            EXPECT_NE(std::string::npos, output.find("column:SPARK|default|visits|visit_id\n")) << output;
        }
    }

    /// An INSERT with three parameter markers counts three parameters and goes to the server
    /// with their values, as with the second-generation servers.
    constexpr const char* PYODBC_HS1_INSERT_SCRIPT = R"py(
import sys
import pyodbc
connection = pyodbc.connect(sys.argv[1], autocommit=True)
cursor = connection.cursor()
cursor.execute("INSERT INTO visits VALUES (?, ?, ?)", 7, "Bern", 2.5)
print("inserted")
connection.close()
)py";

    TEST(QuarventisHiveServer1Test, PyodbcInsertsWithParameterMarkers)
    {
        HS1ServerProcess server("0.13");
        const ProcessResult result = RunProcess({"/usr/bin/python3", "-c", PYODBC_HS1_INSERT_SCRIPT, server.Keys()},
                                                QuarventisConfiguration().Variables());
        EXPECT_EQ(0, result.m_status) << result.m_output;
        EXPECT_NE(std::string::npos, result.m_output.find("inserted")) << result.m_output;
        const std::vector<std::string> executed = server.Journal("execute");
        EXPECT_TRUE(std::any_of(executed.begin(), executed.end(), [](const std::string& in_line) {
            return (std::string::npos != in_line.find("INSERT INTO TABLE `default`.`visits`")) &&
                   (std::string::npos != in_line.find("7, 'Bern', 2.5"));
        })) << server.Journal("execute").size();
    }

    /// A server that stops answering in the middle of a fetch: with the socket timeout kept
    /// after connect the application gets 08S01; a cancel from another thread ends the wait
    /// with HY008. One that never answers the statement: the application's query timeout
    /// ends the wait with HYT00. One that never answers the SQL engine's look-up of the
    /// table's columns during the prepare (a statement of the driver's own, or the metastore
    /// call): the query timeout ends it with HYT00, a cancel with HY008. One that never answers
    /// the clean of a statement read to its end: the statement's close returns within its query
    /// timeout, and the next statement runs. A watchdog ends the script should it wait for ever.
    constexpr const char* PYODBC_HS1_SILENT_SERVER_SCRIPT = R"py(
import faulthandler
import sys
import threading
import time
import pyodbc
faulthandler.dump_traceback_later(120, exit=True)
connection = pyodbc.connect(sys.argv[1], autocommit=True)
if "timeout" == sys.argv[3]:
    # Once answered, then run again with a query timeout (the server never answers the repeat).
    connection.cursor().execute(sys.argv[2]).fetchall()
    connection.timeout = 1
if sys.argv[3] in ("lookup-timeout", "close"):
    connection.timeout = 1
cursor = connection.cursor()
outcome = []
def run():
    try:
        cursor.execute(sys.argv[2])
        outcome.append("rows:%d" % len(cursor.fetchall()))
    except pyodbc.Error as error:
        outcome.append("error:" + error.args[0] + ":" + error.args[1])
worker = threading.Thread(target=run)
worker.start()
if "cancel" == sys.argv[3]:
    # Only a fetch journalled after the statement counts: the connect's own fetches come first.
    def fetching():
        journal = open(sys.argv[4]).read()
        return sys.argv[2] in journal and '"method":"fetchN"' in journal.split(sys.argv[2], 1)[1]
    while not fetching():
        time.sleep(0.02)
    cursor.cancel()
if "lookup-cancel" == sys.argv[3]:
    # The look-up is held once the server journalled its call (named by the last argument).
    while sys.argv[5] not in open(sys.argv[4]).read():
        time.sleep(0.02)
    cursor.cancel()
worker.join()
if "close" == sys.argv[3]:
    cursor.close()
    outcome.append("again:%d" % len(connection.cursor().execute(sys.argv[2]).fetchall()))
print(" ".join(outcome))
)py";

    TEST(QuarventisHiveServer1Test, PyodbcIsNeverLeftWaitingOnASilentServer)
    {
        struct Case
        {
            const char* m_label;
            std::string m_keys;
            const char* m_mode;
            std::string m_state;
            std::string m_faults;
            const char* m_hiveVersion = "0.13";
            const char* m_query = HS1_QUERY;
            const char* m_heldCall = "";
        };
        // The first fetch of the query is read and never answered; or the query's second run.
        const auto silent = [](const char* in_method) {
            return std::string(R"([{"method": ")") + in_method +
                   R"(", "call": 1, "kind": "noReply", "afterStatement": ")" + HS1_QUERY + R"("}])";
        };
        const std::string silentFetch = silent("fetchN");
        const std::string silentStatement = silent("execute");
        const std::string silentClean = silent("clean");
        // The engine's look-up of "visits": on 0.13 the second statement after the connect's
        // "set -v" (the statement's connection sends "use default", then SELECT * FROM the
        // table), from 1.0 on the metastore's get_schema call.
        const std::string silentLookUpStatement =
            R"([{"method": "execute", "call": 2, "kind": "noReply", "afterStatement": "set -v"}])";
        const std::string silentLookUpCall = R"([{"method": "get_schema", "call": 1, "kind": "noReply"}])";
        constexpr const char* ENGINE_QUERY = "SELECT visit_id FROM visits";
        constexpr const char* LOOK_UP_STATEMENT = "SELECT * FROM `default`.`visits`";
        constexpr const char* LOOK_UP_CALL = "\"method\":\"get_schema\"";
        const Case cases[] = {
            {"the socket timeout", ";SocketTimeout=1;SocketTimeoutAfterConnected=1;AutoReconnect=0;UseNativeQuery=1", "wait",
             "error:08S01:", silentFetch},
            {"a cancel", ";UseNativeQuery=1", "cancel", "error:HY008:", silentFetch},
            {"the query timeout", ";UseNativeQuery=1", "timeout", "error:HYT00:", silentStatement},
            {"the query timeout, the close", ";UseNativeQuery=1", "close", "rows:3 again:3", silentClean},
            {"the query timeout, the engine's look-up statement", "", "lookup-timeout", "error:HYT00:",
             silentLookUpStatement, "0.13", ENGINE_QUERY, LOOK_UP_STATEMENT},
            {"a cancel, the engine's look-up statement", "", "lookup-cancel", "error:HY008:", silentLookUpStatement, "0.13",
             ENGINE_QUERY, LOOK_UP_STATEMENT},
            {"the query timeout, the metastore look-up", "", "lookup-timeout", "error:HYT00:", silentLookUpCall, "1.2",
             ENGINE_QUERY, LOOK_UP_CALL},
            {"a cancel, the metastore look-up", "", "lookup-cancel", "error:HY008:", silentLookUpCall, "1.2", ENGINE_QUERY,
             LOOK_UP_CALL},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            HS1ServerProcess server(c.m_hiveVersion, c.m_faults);
            const ProcessResult result =
                RunProcess({"/usr/bin/python3", "-c", PYODBC_HS1_SILENT_SERVER_SCRIPT, server.Keys() + c.m_keys, c.m_query,
                            c.m_mode, server.JournalPath(), c.m_heldCall},
                           QuarventisConfiguration().Variables());
            EXPECT_EQ(0, result.m_status) << result.m_output;
            EXPECT_NE(std::string::npos, result.m_output.find(c.m_state)) << result.m_output;
            EXPECT_EQ(std::string::npos, result.m_output.find("ErrorException")) << result.m_output;
            if (std::string(ENGINE_QUERY) == c.m_query)
            {
                // The statement waited on its look-up: it never went out (only the look-up
                // names the table without the column).
                EXPECT_FALSE(HasLineWith(server.Journal("execute"), "visit_id"));
            }
        }
    }

    /// A server that never answers the connect's "use" of the initial database: the login
    /// timeout ends the connect with HYT01, and the attempt ends with it (the driver manager's
    /// free of the failed connection joins it; a watchdog ends the script should it wait for
    /// ever). Nothing else is sent. pyodbc tries the connect once more in its narrow form when
    /// the wide one fails: the server answers neither.
    TEST(QuarventisHiveServer1Test, PyodbcsLoginTimeoutEndsAConnectWhoseSetUpTheServerNeverAnswers)
    {
        constexpr const char* script = R"py(
import faulthandler
import sys
import pyodbc
faulthandler.dump_traceback_later(120, exit=True)
try:
    pyodbc.connect(sys.argv[1], autocommit=True, timeout=1)
    print("connected")
except pyodbc.Error as error:
    print("error:" + error.args[0])
)py";
        HS1ServerProcess server("0.13", R"([{"method": "execute", "call": 1, "kind": "noReply"},
                                             {"method": "execute", "call": 2, "kind": "noReply"}])");
        const ProcessResult result =
            RunProcess({"/usr/bin/python3", "-c", script, server.Keys()}, QuarventisConfiguration().Variables());
        EXPECT_EQ(0, result.m_status) << result.m_output;
        EXPECT_NE(std::string::npos, result.m_output.find("error:HYT01")) << result.m_output;
        const std::vector<std::string> executed = server.Journal("execute");
        ASSERT_FALSE(executed.empty());
        for (const std::string& line : executed)
        {
            EXPECT_NE(std::string::npos, line.find("\"use default\"")) << line;
        }
    }

    /// SSL with server type 1 is refused before anything is sent, never sent in clear text.
    TEST(QuarventisHiveServer1Test, IsqlShowsTheRefusalOfSslWithServerType1)
    {
        HS1ServerProcess server("0.13");
        const ProcessResult result =
            RunProcess({"isql", "-3", "-b", "-v", "-k", server.Keys() + ";SSL=1"}, QuarventisConfiguration().Variables());
        EXPECT_NE(0, result.m_status) << result.m_output;
        EXPECT_NE(std::string::npos, result.m_output.find("[ISQL]ERROR: Could not SQLDriverConnect")) << result.m_output;
        EXPECT_TRUE(server.Journal("execute").empty());
    }
}

#endif

// Statements the SQL engine runs itself, through the driver manager against the service test
// server: table definitions reach the server as the driver writes them (forms only the server
// knows still go as written), queries of the system-environment table send no statement of
// their own, and changes of server rows get the server's refusal.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "SmallStack.h"
#include "driver/QuarventisJournalledServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    /// The engine's road (the first value of a key wins over the fixture's native default).
    constexpr const char* ENGINE_KEYS = ";UseNativeQuery=0";

    /// Table definitions answer without rows, changes of rows are refused, the environment
    /// read has one row of the server's (in Arrow batches, with a third column, as the
    /// service sends it); a catalog with the tables the engine builds
    /// statements over.
    constexpr const char* LOCAL_SCENARIOS =
        "[{\"pattern\": \"create (temporary )?table .*\", \"modifiedRows\": 0, \"definesTables\": true},"
        " {\"pattern\": \"drop table .*\", \"modifiedRows\": 0, \"definesTables\": true},"
        " {\"pattern\": \"insert into .*\", \"modifiedRows\": 2},"
        " {\"pattern\": \"set hive\\\\..*\", \"modifiedRows\": 0},"
        " {\"pattern\": \"select .* from `default`.`tmp_[0-9a-f]+`.*\", \"columns\": [{\"name\": \"a\", \"type\": \"INT\"},"
        "  {\"name\": \"b\", \"type\": \"STRING\"}], \"rows\": [[\"1\", \"x\"], [\"2\", null]]},"
        " {\"pattern\": \"(update|delete) .*\", \"error\": {\"sqlState\": \"HY000\", \"message\": \"UPDATE and DELETE are not supported for this table\"}},"
        " {\"pattern\": \"select \\\\* from `default`.`orders`\", \"columns\": [{\"name\": \"id\", \"type\": \"BIGINT\"},"
        "  {\"name\": \"note\", \"type\": \"STRING\"}], \"rows\": [[\"1\", \"test\"]]},"
        " {\"pattern\": \"set -v\", \"format\": \"arrow\", \"columns\": [{\"name\": \"key\", \"type\": \"STRING\"},"
        "  {\"name\": \"value\", \"type\": \"STRING\"}, {\"name\": \"meaning\", \"type\": \"STRING\"}],"
        "  \"rows\": [[\"spark.app.name\", \"test\", \"The application's name\"]]}]";

    constexpr const char* LOCAL_CATALOG =
        "\"catalog\": {\"schemas\": {\"spark_catalog\": [\"default\", \"spark_system\"]},"
        " \"tables\": [{\"catalog\": \"spark_catalog\", \"schema\": \"default\", \"name\": \"orders\","
        "  \"columns\": [{\"name\": \"id\", \"type\": \"BIGINT\"}, {\"name\": \"note\", \"type\": \"STRING\"}]},"
        " {\"catalog\": \"spark_catalog\", \"schema\": \"spark_system\", \"name\": \"spark_system\","
        "  \"columns\": [{\"name\": \"key\", \"type\": \"STRING\"}, {\"name\": \"value\", \"type\": \"STRING\"}]}]}";

    class QuarventisLocalStatementsTest : public JournalledServiceTest
    {
    protected:
        QuarventisLocalStatementsTest() : JournalledServiceTest(LOCAL_SCENARIOS, LOCAL_CATALOG)
        {
        }

        void Connect(const std::string& in_more = std::string())
        {
            JournalledServiceTest::Connect(ENGINE_KEYS + in_more);
        }
    };

    /// Each statement reaches the server once, as the text given.
    TEST_F(QuarventisLocalStatementsTest, TableDefinitionsReachTheServerAsTheDriverWritesThem)
    {
        Connect();
        struct Case
        {
            const char* m_text;
            const char* m_sent;
        };
        const Case cases[] = {
            {"CREATE TABLE t1 (a INT, b VARCHAR(10))", "CREATE TABLE `default`.`t1` (`a` INT, `b` VARCHAR(10))"},
            {"DROP TABLE orders", "DROP TABLE IF EXISTS `default`.`orders`"},
            // Forms only the server knows are refused by the engine before anything is sent,
            // and go to the server as written.
            {"CREATE TABLE p1 (a INT) USING parquet", "CREATE TABLE p1 (a INT) USING parquet"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            const std::size_t before = Received().size();
            EXPECT_EQ(SQL_SUCCESS, Run(c.m_text)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            const std::vector<std::string> received = Received();
            EXPECT_EQ(std::vector<std::string>{c.m_sent}, std::vector<std::string>(received.begin() + before, received.end()));
        }
    }

    /// The system-environment table is read by the driver's own set command; the query over
    /// it runs in the driver and never reaches the server, alone or joined with a server
    /// table, which is only read.
    TEST_F(QuarventisLocalStatementsTest, SystemEnvironmentQueriesRunInTheDriver)
    {
        Connect();
        struct Case
        {
            const char* m_text;
            std::vector<std::string> m_rows;
            std::vector<std::string> m_sent;
        };
        const Case cases[] = {
            {"SELECT envkey FROM SPARK.spark_system.spark_system WHERE envkey LIKE 'sys%' ORDER BY envkey DESC",
             {"sys.env.server.version", "sys.env.distribution.vendor"},
             {"set -v", "set -v"}},
            {"SELECT envvalue, COUNT(*) FROM SPARK.spark_system.spark_system WHERE envkey = 'spark.app.name' GROUP BY envvalue",
             {"test|1"},
             {"set -v", "set -v"}},
            {"SELECT e.envkey, o.id FROM SPARK.spark_system.spark_system e JOIN orders o ON o.note = e.envvalue",
             {"spark.app.name|1"},
             {"set -v", "set -v", "SELECT * FROM `default`.`orders`"}},
            // A group shows its value as its rows held it, trailing blank and all.
            {"SELECT s, COUNT(*) FROM (SELECT 'cherry ' AS s FROM SPARK.spark_system.spark_system) x GROUP BY s",
             {"cherry |3"},
             {"set -v", "set -v"}},
            // A correlated subquery reads its table again for every outer row.
            {"SELECT e.envkey, (SELECT COUNT(*) FROM SPARK.spark_system.spark_system x WHERE x.envkey <= e.envkey) "
             "FROM SPARK.spark_system.spark_system e ORDER BY e.envkey",
             {"spark.app.name|1", "sys.env.distribution.vendor|2", "sys.env.server.version|3"},
             {"set -v", "set -v", "set -v", "set -v"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            const std::size_t before = Received().size();
            ASSERT_EQ(SQL_SUCCESS, Run(c.m_text)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            EXPECT_EQ(c.m_rows, Rows());
            const std::vector<std::string> received = Received();
            EXPECT_EQ(c.m_sent, std::vector<std::string>(received.begin() + before, received.end()));
        }

        // Prepared once, executed three times: the same rows each time.
        SQLFreeStmt(m_statement, SQL_CLOSE);
        const char* prepared = "SELECT envkey FROM SPARK.spark_system.spark_system WHERE envkey LIKE 'sys%' ORDER BY envkey";
        ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(prepared)), SQL_NTS))
            << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        for (int run = 0; run < 3; ++run)
        {
            SCOPED_TRACE(run);
            ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            std::vector<std::string> rows;
            while (SQL_SUCCEEDED(SQLFetch(m_statement)))
            {
                char cell[128] = {};
                SQLLEN length = 0;
                EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(m_statement, 1, SQL_C_CHAR, cell, sizeof(cell), &length)));
                rows.emplace_back(cell);
            }
            EXPECT_EQ((std::vector<std::string>{"sys.env.distribution.vendor", "sys.env.server.version"}), rows);
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_statement, SQL_CLOSE));
        }

        // A parameter of a local query, one value per execution.
        const char* parameterized = "SELECT envvalue FROM SPARK.spark_system.spark_system WHERE envkey = ?";
        ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(parameterized)), SQL_NTS))
            << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        char key[64] = {};
        SQLLEN keyLength = SQL_NTS;
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 63, 0, key, sizeof(key),
                                                &keyLength));
        const std::pair<const char*, const char*> lookups[] = {{"spark.app.name", "test"}, {"sys.env.server.version", "3.5.0"}};
        for (const auto& [name, value] : lookups)
        {
            SCOPED_TRACE(name);
            std::snprintf(key, sizeof(key), "%s", name);
            ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            std::vector<std::string> rows;
            while (SQL_SUCCEEDED(SQLFetch(m_statement)))
            {
                char cell[128] = {};
                SQLLEN length = 0;
                EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(m_statement, 1, SQL_C_CHAR, cell, sizeof(cell), &length)));
                rows.emplace_back(cell);
            }
            EXPECT_EQ(std::vector<std::string>{value}, rows);
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_statement, SQL_CLOSE));
        }
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_statement, SQL_RESET_PARAMS));
    }

    /// A long cross join with the system-environment table runs in the driver on an
    /// application thread of 8 MiB: every row comes, each fetch succeeds.
    TEST_F(QuarventisLocalStatementsTest, ALongCrossJoinWithTheSystemEnvironmentTableGivesItsRows)
    {
        Connect();
        const std::string table = "SPARK.spark_system.spark_system";
        const std::string one = "(SELECT envkey FROM " + table + " WHERE envkey = 'spark.app.name')";
        struct Shape
        {
            const char* m_label;
            std::function<std::string(std::size_t)> m_text;
        };
        const auto numbered = [](const std::string& in_first, const std::string& in_next, std::size_t in_count) {
            std::string text = in_first;
            for (std::size_t i = 1; i < in_count; ++i)
            {
                std::string next = in_next;
                for (std::size_t at = next.find('#'); std::string::npos != at; at = next.find('#'))
                {
                    next.replace(at, 1, std::to_string(i));
                }
                text += next;
            }
            return text;
        };
        const Shape shapes[] = {
            {"commas over one-row tables", [&](std::size_t in_count) {
                 return "SELECT t0.envkey FROM " + table + " t0" + numbered("", ", " + one + " t#", in_count);
             }},
            {"commas filtered in WHERE", [&](std::size_t in_count) {
                 return "SELECT t0.envkey FROM " + table + " t0" + numbered("", ", " + table + " t#", in_count) + " WHERE " +
                        numbered("1 = 1", " AND t#.envkey = 'spark.app.name'", in_count);
             }},
            {"CROSS JOIN", [&](std::size_t in_count) {
                 return "SELECT t0.envkey FROM " + table + " t0" + numbered("", " CROSS JOIN " + one + " t#", in_count);
             }},
            {"joined ON", [&](std::size_t in_count) {
                 return "SELECT t0.envkey FROM " + table + " t0" + numbered("", " JOIN " + table + " t# ON t#.envkey = 'spark.app.name'", in_count);
             }},
            {"server tables", [&](std::size_t in_count) {
                 return "SELECT t0.envkey FROM " + table + " t0" + numbered("", ", orders t#", in_count);
             }},
            {"commas with a marker", [&](std::size_t in_count) {
                 return "SELECT t0.envkey FROM " + table + " t0" + numbered("", ", " + one + " t#", in_count) + " WHERE t0.envkey <> ?";
             }},
        };
        for (const Shape& shape : shapes)
        for (const std::size_t tables : {std::size_t{60}, std::size_t{130}})
        {
            SCOPED_TRACE(shape.m_label);
            SCOPED_TRACE(tables);
            const std::string text = shape.m_text(tables);
            std::vector<std::string> rows;
            const bool hasMarker = std::string::npos != text.find('?');
            char marker[] = "none";
            SQLLEN markerLength = SQL_NTS;
            KelvoTest::RunOnStack(8 * 1024 * 1024, [&] {
                SQLFreeStmt(m_statement, SQL_CLOSE);
                ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS))
                    << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                if (hasMarker)
                {
                    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, marker,
                                                            sizeof(marker), &markerLength));
                }
                ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                SQLRETURN fetched = SQL_SUCCESS;
                while (SQL_SUCCESS == (fetched = SQLFetch(m_statement)))
                {
                    char cell[128] = {};
                    SQLLEN length = 0;
                    ASSERT_EQ(SQL_SUCCESS, SQLGetData(m_statement, 1, SQL_C_CHAR, cell, sizeof(cell), &length))
                        << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                    rows.emplace_back(cell);
                }
                EXPECT_EQ(SQL_NO_DATA, fetched) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                SQLFreeStmt(m_statement, SQL_RESET_PARAMS);
            });
            std::sort(rows.begin(), rows.end());
            EXPECT_EQ((std::vector<std::string>{"spark.app.name", "sys.env.distribution.vendor", "sys.env.server.version"}), rows);
        }
    }

    /// A server that has TEMPORARY tables turns the emulation on: a "#" table is the
    /// driver's, its definition goes to the temporary-table manager, which makes a backend
    /// table of the session on the server; rows inserted and read reach that backend table,
    /// never a table named "#t"; dropping it drops the backend table.
    TEST_F(QuarventisLocalStatementsTest, TemporaryTablesLiveInBackendTablesOfTheSession)
    {
        Connect();
        const std::size_t before = Received().size();
        ASSERT_EQ(SQL_SUCCESS, Run("CREATE TABLE \"#t\" (a INT, b VARCHAR(10))")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        ASSERT_EQ(SQL_SUCCESS, Run("INSERT INTO \"#t\" VALUES (1, 'x'), (2, NULL)"))
            << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        // The catalog shows the table by its own name (a server that lists its session's
        // TEMPORARY tables shows the backend table too: only older servers' backend names are
        // recognised and hidden).
        SQLFreeStmt(m_statement, SQL_CLOSE);
        ASSERT_EQ(SQL_SUCCESS, SQLTables(m_statement, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>("default")), SQL_NTS,
                                         reinterpret_cast<SQLCHAR*>(const_cast<char*>("%")), SQL_NTS, nullptr, 0))
            << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        std::vector<std::string> tables;
        while (SQL_SUCCEEDED(SQLFetch(m_statement)))
        {
            char name[128] = {};
            SQLLEN length = 0;
            EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(m_statement, 3, SQL_C_CHAR, name, sizeof(name), &length)));
            tables.emplace_back(name);
        }
        EXPECT_NE(tables.end(), std::find(tables.begin(), tables.end(), "#t"));
        EXPECT_NE(tables.end(), std::find(tables.begin(), tables.end(), "orders"));
        ASSERT_EQ(SQL_SUCCESS, Run("SELECT a, b FROM \"#t\" ORDER BY a")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        // The columns carry the statement's names, not the aliases of the text sent;
        // qualified by their table once the session names result columns uniquely.
        const auto names = [this] {
            std::vector<std::string> found;
            for (SQLUSMALLINT column = 1; column <= 2; ++column)
            {
                SQLCHAR name[32] = {};
                SQLSMALLINT length = 0;
                EXPECT_EQ(SQL_SUCCESS, SQLColAttribute(m_statement, column, SQL_DESC_NAME, name, sizeof(name), &length, nullptr));
                found.emplace_back(reinterpret_cast<char*>(name));
            }
            return found;
        };
        EXPECT_EQ((std::vector<std::string>{"a", "b"}), names());
        // Described before execution too.
        SQLFreeStmt(m_statement, SQL_CLOSE);
        ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT a, b FROM \"#t\"")), SQL_NTS))
            << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        EXPECT_EQ((std::vector<std::string>{"a", "b"}), names());
        ASSERT_EQ(SQL_SUCCESS, Run("SET hive.resultset.use.unique.column.names=true"))
            << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        ASSERT_EQ(SQL_SUCCESS, Run("SELECT x.a, b FROM \"#t\" x")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        EXPECT_EQ((std::vector<std::string>{"x.a", "x.b"}), names());
        ASSERT_EQ(SQL_SUCCESS, Run("SELECT a, b FROM \"#t\" ORDER BY a")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        std::vector<std::string> rows;
        while (SQL_SUCCEEDED(SQLFetch(m_statement)))
        {
            char a[16] = {};
            char b[16] = {};
            SQLLEN lengthA = 0;
            SQLLEN lengthB = 0;
            EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(m_statement, 1, SQL_C_CHAR, a, sizeof(a), &lengthA)));
            EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(m_statement, 2, SQL_C_CHAR, b, sizeof(b), &lengthB)));
            rows.push_back(std::string(a) + "|" + (SQL_NULL_DATA == lengthB ? std::string("NULL") : std::string(b)));
        }
        EXPECT_EQ((std::vector<std::string>{"1|x", "2|NULL"}), rows);
        ASSERT_EQ(SQL_SUCCESS, Run("DROP TABLE \"#t\"")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        const std::vector<std::string> received = Received();
        const std::vector<std::string> sent(received.begin() + before, received.end());
        // CREATE, INSERT, SELECT, the prepared SELECT's description, SET, two SELECTs, DROP.
        ASSERT_EQ(8u, sent.size()) << ::testing::PrintToString(sent);
        // The backend name: the connection's own 32-digit id, then schema and table in hexadecimal.
        const std::smatch name = [&] {
            std::smatch match;
            EXPECT_TRUE(std::regex_search(sent[0], match, std::regex("`default`\\.`(TMP_[0-9a-f]{32}64656661756c742374)`")))
                << sent[0];
            return match;
        }();
        ASSERT_FALSE(name.empty());
        const std::string backend = "`default`.`" + name[1].str() + "`";
        EXPECT_EQ(0u, sent[0].rfind("CREATE TEMPORARY TABLE " + backend + " (`a` INT, `b` VARCHAR(10)) ROW FORMAT DELIMITED", 0))
            << sent[0];
        EXPECT_EQ("INSERT INTO TABLE " + backend + " VALUES (1, 'x'), (2, NULL)", sent[1]);
        for (std::size_t select : {2, 3, 5, 6})
        {
            EXPECT_NE(std::string::npos, sent[select].find(" FROM " + backend)) << sent[select];
        }
        EXPECT_EQ("SET hive.resultset.use.unique.column.names=true", sent[4]);
        EXPECT_EQ("DROP TABLE IF EXISTS " + backend, sent[7]);

        // A second connection's backend table of the same name is another one.
        Handles other;
        ASSERT_TRUE(SQL_SUCCEEDED(other.DriverConnect(m_server.ConnectionKeys(ENGINE_KEYS))))
            << DescribeDiagnostics(SQL_HANDLE_DBC, other.Connection());
        SQLHSTMT statement = SQL_NULL_HSTMT;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, other.Connection(), &statement));
        EXPECT_EQ(SQL_SUCCESS, SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("CREATE TABLE \"#t\" (a INT)")), SQL_NTS))
            << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        const std::string created = Received().back();
        EXPECT_EQ(0u, created.rfind("CREATE TEMPORARY TABLE `default`.`TMP_", 0)) << created;
        EXPECT_EQ(std::string::npos, created.find(backend)) << created;
    }

#ifdef KELVO_E2E_RUN_CLIENTS
    /// The same statements through pyodbc and isql: the system-environment query sends no
    /// statement of its own, a "#" table goes through its backend table, a change of a server
    /// table gets the server's refusal.
    TEST_F(QuarventisLocalStatementsTest, PyodbcAndIsqlRunTheSameStatements)
    {
        E2EConfiguration& config = m_config;
        const std::string keys = m_server.ConnectionKeys(ENGINE_KEYS);
        const std::size_t before = Received().size();
        const KelvoE2ETest::ProcessResult result = KelvoE2ETest::RunProcess(
            {KELVO_E2E_VENV_PYTHON, KELVO_E2E_PYODBC_STATEMENTS_SCRIPT, keys,
             "SELECT envkey, envvalue FROM SPARK.spark_system.spark_system WHERE envkey LIKE 'spark.%' ORDER BY envkey",
             "CREATE TABLE \"#t\" (a INT, b VARCHAR(10))", "INSERT INTO \"#t\" VALUES (1, 'x'), (2, NULL)",
             "SELECT a, b FROM \"#t\" ORDER BY a", "DROP TABLE \"#t\"", "UPDATE orders SET note = 'x'"},
            config.Variables());
        for (const char* line : {"columns=envkey,envvalue\nrow=('spark.app.name', 'test')\n",
                                 "rowcount=-1\nrowcount=-1\ncolumns=a,b\nrow=(1, 'x')\nrow=(2, None)\nrowcount=-1\n",
                                 "error=HY000\n", "closed\n"})
        {
            EXPECT_NE(std::string::npos, result.m_output.find(line)) << line << "\n" << result.m_output;
        }
        const KelvoE2ETest::ProcessResult isql = KelvoE2ETest::RunProcess(
            {"isql", "-b", "-v", "-d|", "-k", keys}, config.Variables(),
            "SELECT envkey, COUNT(*) FROM SPARK.spark_system.spark_system WHERE envkey = 'spark.app.name' GROUP BY envkey\n");
        EXPECT_NE(std::string::npos, isql.m_output.find("spark.app.name|1\n")) << isql.m_output;
        const std::vector<std::string> received = Received();
        for (std::size_t i = before; i < received.size(); ++i)
        {
            EXPECT_EQ(std::string::npos, received[i].find("spark_system")) << received[i];
            EXPECT_EQ(std::string::npos, received[i].find("#t")) << received[i];
        }
    }
#endif

    /// The service cannot change rows of its tables in place: UPDATE and DELETE reach it and
    /// its refusal is the statement's error.
    TEST_F(QuarventisLocalStatementsTest, ChangesOfServerRowsGetTheServersRefusal)
    {
        Connect();
        for (const char* text : {"UPDATE orders SET note = 'x'", "DELETE FROM orders WHERE id = 1"})
        {
            SCOPED_TRACE(text);
            EXPECT_EQ(SQL_ERROR, Run(text));
            const std::vector<DiagRecord> records = Diagnostics(SQL_HANDLE_STMT, m_statement);
            ASSERT_FALSE(records.empty());
            EXPECT_EQ("HY000", records[0].m_state);
            EXPECT_NE(std::string::npos, records[0].m_text.find("not supported for this table")) << records[0].m_text;
        }
    }
}
#endif

// One statement, two roads, one answer: each statement below runs once over rows of the
// system-environment table, which makes the driver's own engine run all of it, and once over
// a Spark table of as many rows, which sends it to the server; both read the same values
// back, and those are the server's.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/QuarventisServiceJournal.h"
#include "driver/QuarventisServiceTest.h"
#include "fixtures/SparkServerFixture.h"

namespace
{
    using namespace KelvoE2ETest;

    /// The engine's road: the first value of a key wins over the fixture's native default.
    constexpr const char* ENGINE_KEYS = ";UseNativeQuery=0";

    /// Where a statement reads its rows from, on one road: "$ONE" stands for a FROM clause of
    /// one row (conditions may follow with AND), "$ROWS" for a derived table of two rows.
    struct Road
    {
        const char* m_name;
        std::string m_one;
        std::string m_rows;
    };

    /// The driver's own rows of the environment (the server's "set" rows carry other keys).
    const Road LOCAL_ROAD = {
        "run by the driver", " FROM SPARK.spark_system.spark_system e WHERE e.envkey = 'sys.env.server.version'",
        "(SELECT envkey AS k FROM SPARK.spark_system.spark_system WHERE envkey LIKE 'sys.env.%')"};
    const Road PUSHED_ROAD = {"pushed down", " FROM e2e_answer_rows e WHERE e.n = 1", "(SELECT n AS k FROM e2e_answer_rows)"};

    std::string Place(std::string in_text, const Road& in_road)
    {
        for (const auto& [token, value] : {std::pair<std::string, std::string>{"$ONE", in_road.m_one}, {"$ROWS", in_road.m_rows}})
        {
            for (std::size_t at = in_text.find(token); std::string::npos != at; at = in_text.find(token, at + value.size()))
            {
                in_text.replace(at, token.size(), value);
            }
        }
        return in_text;
    }

    struct AnswerCase
    {
        std::string m_text;
        /// The rows both roads give: cells as SQL_C_CHAR text joined by "|".
        std::vector<std::string> m_rows;
    };

    class QuarventisLocalAnswersSparkTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            s_spark = KelvoTest::FindSparkServer("binary");
            if (!s_spark.m_skipReason.empty())
            {
                return;
            }
            E2EConfiguration& config = QuarventisConfiguration();
            s_journal = std::make_unique<ServiceJournal>(config.Folder());
            s_server = std::make_unique<ServiceServerProcess>(config.Folder(), "3.5.0", 0xA50B, "[]",
                                                              "\"forwardPort\": " + std::to_string(s_spark.m_port) +
                                                                  ", \"forwardWaitMs\": 2000, " + s_journal->Option());
            Handles handles;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(s_server->ConnectionKeys())))
                << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            for (const char* text : {"DROP TABLE IF EXISTS e2e_answer_rows", "CREATE TABLE e2e_answer_rows (n INT) USING parquet",
                                     "INSERT INTO e2e_answer_rows VALUES (1), (2)"})
            {
                SQLHSTMT statement = SQL_NULL_HSTMT;
                ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
                EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS)))
                    << text << "\n" << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
            }
        }

        static void TearDownTestSuite()
        {
            s_server.reset();
            s_journal.reset();
        }

        void SetUp() override
        {
            if (!s_spark.m_skipReason.empty())
            {
                GTEST_SKIP() << s_spark.m_skipReason;
            }
            ASSERT_NE(nullptr, s_server) << "the forwarding service test server did not start";
            ASSERT_TRUE(SQL_SUCCEEDED(m_handles.DriverConnect(s_server->ConnectionKeys(ENGINE_KEYS))))
                << DescribeDiagnostics(SQL_HANDLE_DBC, m_handles.Connection());
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles.Connection(), &m_statement));
        }

        void TearDown() override
        {
            if (SQL_NULL_HSTMT != m_statement)
            {
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, m_statement));
            }
            if (HasFailure() && s_spark.m_skipReason.empty())
            {
                KelvoTest::PrintSparkServerLog(s_spark);
            }
        }

        /// The rows of the statement, cells as SQL_C_CHAR text joined by "|", NULL as
        /// "NULL"; the diagnostics in place of a row where a call fails.
        std::vector<std::string> Answer(const std::string& in_text)
        {
            SQLFreeStmt(m_statement, SQL_CLOSE);
            if (!SQL_SUCCEEDED(SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)))
            {
                return {"error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement)};
            }
            SQLSMALLINT columns = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(m_statement, &columns));
            std::vector<std::string> rows;
            for (;;)
            {
                const SQLRETURN fetched = SQLFetch(m_statement);
                if (SQL_NO_DATA == fetched)
                {
                    break;
                }
                if (!SQL_SUCCEEDED(fetched))
                {
                    rows.push_back("error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement));
                    break;
                }
                std::string row;
                for (SQLSMALLINT column = 1; column <= columns; ++column)
                {
                    char cell[128] = {};
                    SQLLEN length = 0;
                    const SQLRETURN got = SQLGetData(m_statement, column, SQL_C_CHAR, cell, sizeof(cell), &length);
                    const std::string text = SQL_SUCCEEDED(got)
                                                 ? ((SQL_NULL_DATA == length) ? std::string("NULL") : std::string(cell))
                                                 : "error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                    row += (1 == column ? "" : "|") + text;
                }
                rows.push_back(row);
            }
            return rows;
        }

        /// The statements the server was sent while in_run ran.
        template <typename Run>
        std::vector<std::string> SentDuring(Run&& in_run)
        {
            const std::size_t before = s_journal->Statements().size();
            in_run();
            std::vector<std::string> sent;
            const std::vector<JournalStatement> statements = s_journal->Statements();
            for (std::size_t i = before; i < statements.size(); ++i)
            {
                sent.push_back(statements[i].m_statement);
            }
            return sent;
        }

        /// Each statement on both roads: the same rows, the expected ones; the driver's road
        /// sends the server nothing but its environment command, the other the statement; no
        /// text an application reads names a source file or an assertion.
        void CheckBothRoads(const std::vector<AnswerCase>& in_cases)
        {
            for (const AnswerCase& c : in_cases)
            {
                SCOPED_TRACE(c.m_text);
                std::vector<std::string> local;
                const std::vector<std::string> sentLocally = SentDuring([&] { local = Answer(Place(c.m_text, LOCAL_ROAD)); });
                std::vector<std::string> pushed;
                const std::vector<std::string> sentPushed = SentDuring([&] { pushed = Answer(Place(c.m_text, PUSHED_ROAD)); });
                EXPECT_EQ(pushed, local) << "left: " << PUSHED_ROAD.m_name << ", right: " << LOCAL_ROAD.m_name;
                EXPECT_EQ(c.m_rows, pushed) << PUSHED_ROAD.m_name;
                for (const std::string& text : sentLocally)
                {
                    EXPECT_EQ(0u, text.rfind("set", 0)) << "sent while the driver ran the statement: " << text;
                }
                EXPECT_FALSE(sentPushed.empty()) << "the pushed-down statement reached no server";
                for (const std::vector<std::string>* rows : {&local, &pushed})
                {
                    for (const std::string& row : *rows)
                    {
                        EXPECT_EQ(std::string::npos, row.find(".cpp")) << row;
                        EXPECT_EQ(std::string::npos, row.find("Assertion")) << row;
                    }
                }
            }
        }

        static KelvoTest::SparkServerInfo s_spark;
        static std::unique_ptr<ServiceJournal> s_journal;
        static std::unique_ptr<ServiceServerProcess> s_server;

        Handles m_handles;
        SQLHSTMT m_statement = SQL_NULL_HSTMT;
    };

    KelvoTest::SparkServerInfo QuarventisLocalAnswersSparkTest::s_spark;
    std::unique_ptr<ServiceJournal> QuarventisLocalAnswersSparkTest::s_journal;
    std::unique_ptr<ServiceServerProcess> QuarventisLocalAnswersSparkTest::s_server;

    TEST_F(QuarventisLocalAnswersSparkTest, EmptyTextIsAValue)
    {
        CheckBothRoads({
            {"SELECT '' AS x$ONE", {""}},
            {"SELECT COALESCE(CASE WHEN 1 = 0 THEN 'a' END, '')$ONE", {""}},
            {"SELECT CONCAT('', 'a'), {fn CONCAT('', '')}$ONE", {"a|"}},
            {"SELECT {fn LENGTH('')}$ONE", {"0"}},
            {"SELECT 1$ONE AND '' = ''", {"1"}},
            {"SELECT 1$ONE AND '' < 'a'", {"1"}},
            // Empty values grouped, sorted, made distinct, united and aggregated.
            {"SELECT DISTINCT '' AS v FROM $ROWS r", {""}},
            {"SELECT v, COUNT(*) FROM (SELECT '' AS v FROM $ROWS r) x GROUP BY v", {"|2"}},
            {"SELECT v FROM (SELECT '' AS v FROM $ROWS r) x ORDER BY v", {"", ""}},
            {"SELECT '' AS v$ONE UNION SELECT ''$ONE", {""}},
            {"SELECT MIN(v), MAX(v), COUNT(v) FROM (SELECT '' AS v FROM $ROWS r) x", {"||2"}},
            // Functions whose answer is empty.
            {"SELECT {fn UCASE('')}, {fn SUBSTRING('abc', 2, 0)}, {fn LTRIM('  ')}, {fn REPLACE('ab', 'ab', '')}$ONE",
             {"|||"}},
        });
    }

    TEST_F(QuarventisLocalAnswersSparkTest, ApproximateNumbersKeyEquiJoins)
    {
        // Two rows a side: every pair of equal values joins, -0.0 and 0.0 are one value, and a
        // REAL meets a DOUBLE of the same value.
        const auto join = [](const std::string& in_left, const std::string& in_right, const std::string& in_kind = "JOIN") {
            return "SELECT COUNT(*) FROM (SELECT " + in_left + " AS v FROM $ROWS r) a " + in_kind + " (SELECT " + in_right +
                   " AS v FROM $ROWS r) b ON a.v = b.v";
        };
        CheckBothRoads({
            {join("CAST(1.5 AS DOUBLE)", "CAST(1.5 AS DOUBLE)"), {"4"}},
            {join("CAST(2.5 AS REAL)", "CAST(2.5 AS REAL)"), {"4"}},
            {join("CAST(0 AS DOUBLE)", "-CAST(0 AS DOUBLE)"), {"4"}},
            {join("CAST(2.5 AS REAL)", "CAST(2.5 AS DOUBLE)"), {"4"}},
            {join("CAST(1.5 AS DOUBLE)", "CAST(2.5 AS DOUBLE)"), {"0"}},
            {join("CAST('NaN' AS DOUBLE)", "CAST('NaN' AS DOUBLE)"), {"4"}},
            {join("CAST(1.5 AS DOUBLE)", "CAST(2.5 AS DOUBLE)", "LEFT OUTER JOIN") + " WHERE b.v IS NULL", {"2"}},
        });
    }

    TEST_F(QuarventisLocalAnswersSparkTest, CastsRoundHalfUpAndReadBooleanWords)
    {
        CheckBothRoads({
            {"SELECT CAST(88.5 AS DECIMAL(5,0)), CAST(-88.5 AS DECIMAL(5,0)), CAST(88.49 AS DECIMAL(5,0))$ONE", {"89|-89|88"}},
            {"SELECT CAST(99999.99 AS DECIMAL(8,1)), CAST(12.345 AS DECIMAL(5,2)), CAST(-12.344 AS DECIMAL(5,2))$ONE",
             {"100000.0|12.35|-12.34"}},
            {"SELECT CAST('true' AS BOOLEAN), CAST('TRUE' AS BOOLEAN), CAST(' false ' AS BOOLEAN)$ONE", {"1|1|0"}},
            {"SELECT CAST('t' AS BOOLEAN), CAST('F' AS BOOLEAN), CAST('yes' AS BOOLEAN), CAST('No' AS BOOLEAN)$ONE", {"1|0|1|0"}},
        });
    }

    TEST_F(QuarventisLocalAnswersSparkTest, TextAndDateFunctionsAnswerAsTheServer)
    {
        CheckBothRoads({
            // Trailing blanks count in comparisons and LIKE.
            {"SELECT COUNT(*) FROM (SELECT 'cherry ' AS v FROM $ROWS r) x WHERE v = 'cherry'", {"0"}},
            {"SELECT COUNT(*) FROM (SELECT 'cherry ' AS v FROM $ROWS r) x WHERE v LIKE 'cherry'", {"0"}},
            {"SELECT COUNT(*) FROM (SELECT 'cherry ' AS v FROM $ROWS r) x WHERE v = 'cherry '", {"2"}},
            {"SELECT COUNT(*) FROM (SELECT 'cherry ' AS v FROM $ROWS r) x WHERE v > 'cherry'", {"2"}},
            // LENGTH leaves out trailing spaces only.
            {"SELECT {fn LENGTH('a\tb\t')}, {fn LENGTH('ab  ')}, {fn LENGTH('  ab')}$ONE", {"4|2|4"}},
            // Days between calendar dates, the times of day aside.
            {"SELECT {fn TIMESTAMPDIFF(SQL_TSI_DAY, {ts '2024-02-29 23:00:00'}, {ts '2024-03-01 01:00:00'})}$ONE", {"1"}},
            {"SELECT {fn TIMESTAMPDIFF(SQL_TSI_MONTH, {ts '2021-01-31 00:00:00'}, {ts '2021-02-28 00:00:00'})}$ONE", {"1"}},
            // Every other unit, across its boundaries and backwards.
            {"SELECT {fn TIMESTAMPDIFF(SQL_TSI_WEEK, {ts '2021-01-01 23:00:00'}, {ts '2021-01-08 01:00:00'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_HOUR, {ts '2021-01-01 10:30:00'}, {ts '2021-01-01 09:00:00'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_MINUTE, {ts '2021-01-01 10:00:59'}, {ts '2021-01-01 10:01:58'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_SECOND, {ts '2021-01-01 10:00:00.9'}, {ts '2021-01-01 10:00:01.1'})}$ONE",
             {"1|-1|0|1"}},
            {"SELECT {fn TIMESTAMPDIFF(SQL_TSI_MONTH, {ts '2021-01-30 00:00:00'}, {ts '2021-02-28 00:00:00'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_QUARTER, {ts '2021-01-31 00:00:00'}, {ts '2021-04-30 00:00:00'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_YEAR, {ts '2020-02-29 00:00:00'}, {ts '2021-02-28 00:00:00'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_DAY, {ts '2024-03-01 01:00:00'}, {ts '2024-02-29 23:00:00'})}$ONE",
             {"0|1|1|-1"}},
        });
    }

    TEST_F(QuarventisLocalAnswersSparkTest, DifferencesOfDatesAreDayIntervals)
    {
        CheckBothRoads({
            {"SELECT MAX(d) - MIN(d) FROM (SELECT {d '2024-03-01'} AS d$ONE UNION ALL SELECT {d '2024-02-28'}$ONE) x",
             {"2 00:00:00.000000000"}},
            {"SELECT {d '2024-03-01'} - {d '2024-02-28'}, {d '2023-12-31'} - {d '2024-01-02'}$ONE",
             {"2 00:00:00.000000000|-2 00:00:00.000000000"}},
        });
    }
}

// One statement, two roads, one answer: each statement below runs once over rows of the
// system-environment table, which makes the driver's own engine run all of it, and once over
// a Spark table of as many rows, which sends it to the server; both read the same values
// back, and those are the server's.

#include <algorithm>
#include <cstdio>
#include <initializer_list>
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
            RunEach(handles.Connection(), {"DROP TABLE IF EXISTS e2e_answer_rows", "CREATE TABLE e2e_answer_rows (n INT) USING parquet",
                                           "INSERT INTO e2e_answer_rows VALUES (1), (2)"});
        }

        /// Each statement executed directly on the connection, in order.
        static void RunEach(SQLHDBC in_connection, std::initializer_list<const char*> in_texts)
        {
            for (const char* text : in_texts)
            {
                SQLHSTMT statement = SQL_NULL_HSTMT;
                ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, in_connection, &statement));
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

        /// The described columns, "TYPE(size,digits)" joined by "|", TYPE the SQL type's
        /// number (a floating type's alone).
        std::string Described()
        {
            SQLSMALLINT columns = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(m_statement, &columns));
            std::string described;
            for (SQLSMALLINT column = 1; column <= columns; ++column)
            {
                SQLSMALLINT type = 0;
                SQLULEN size = 0;
                SQLSMALLINT digits = 0;
                EXPECT_TRUE(SQL_SUCCEEDED(SQLDescribeCol(m_statement, column, nullptr, 0, nullptr, &type, &size, &digits, nullptr)));
                const bool approximate = (SQL_DOUBLE == type) || (SQL_FLOAT == type) || (SQL_REAL == type);
                described += (1 == column ? "" : "|") + std::to_string(type) +
                             (approximate ? "" : "(" + std::to_string(size) + "," + std::to_string(digits) + ")");
            }
            return described;
        }

        /// Every attribute an application sizes buffers by, of each column of the statement:
        /// type name, column size, decimal digits, octet length, display size, nullability.
        std::string Attributes(const std::string& in_text)
        {
            SQLFreeStmt(m_statement, SQL_CLOSE);
            if (!SQL_SUCCEEDED(SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)))
            {
                return "error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            }
            SQLSMALLINT columns = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(m_statement, &columns));
            std::string attributes;
            for (SQLSMALLINT column = 1; column <= columns; ++column)
            {
                SQLCHAR name[64] = {};
                EXPECT_TRUE(SQL_SUCCEEDED(SQLColAttribute(m_statement, column, SQL_DESC_TYPE_NAME, name, sizeof(name), nullptr, nullptr)));
                attributes += (1 == column ? "" : "|") + std::string(reinterpret_cast<const char*>(name));
                for (const SQLUSMALLINT field :
                     {SQL_DESC_LENGTH, SQL_DESC_PRECISION, SQL_DESC_SCALE, SQL_DESC_OCTET_LENGTH, SQL_DESC_DISPLAY_SIZE, SQL_DESC_NULLABLE})
                {
                    SQLLEN value = 0;
                    EXPECT_TRUE(SQL_SUCCEEDED(SQLColAttribute(m_statement, column, field, nullptr, 0, nullptr, &value)));
                    attributes += " " + std::to_string(value);
                }
            }
            return attributes;
        }

        /// The described columns (Described) after SQLPrepare and again after SQLExecute,
        /// joined by " then "; the diagnostics where a call fails.
        std::string DescribedPreparedAndExecuted(const std::string& in_text)
        {
            SQLFreeStmt(m_statement, SQL_CLOSE);
            if (!SQL_SUCCEEDED(SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)))
            {
                return "error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            }
            const std::string prepared = Described();
            if (!SQL_SUCCEEDED(SQLExecute(m_statement)))
            {
                return "error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            }
            return prepared + " then " + Described();
        }

        /// One cell: floating values read as SQL_C_DOUBLE and written with every digit (so
        /// -0, NaN and the last bit show), others as SQL_C_CHAR text; NULL as "NULL".
        std::string Cell(SQLSMALLINT in_column)
        {
            SQLSMALLINT type = 0;
            EXPECT_TRUE(SQL_SUCCEEDED(SQLDescribeCol(m_statement, in_column, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr)));
            SQLLEN length = 0;
            if ((SQL_DOUBLE == type) || (SQL_FLOAT == type) || (SQL_REAL == type))
            {
                double value = 0;
                if (!SQL_SUCCEEDED(SQLGetData(m_statement, in_column, SQL_C_DOUBLE, &value, sizeof(value), &length)))
                {
                    return "error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                }
                char text[64] = {};
                std::snprintf(text, sizeof(text), "%.17g", value);
                return (SQL_NULL_DATA == length) ? std::string("NULL") : std::string(text);
            }
            if (m_decimalsAsStructs && ((SQL_DECIMAL == type) || (SQL_NUMERIC == type)))
            {
                return NumericCell(in_column);
            }
            char cell[128] = {};
            const SQLRETURN got = SQLGetData(m_statement, in_column, SQL_C_CHAR, cell, sizeof(cell), &length);
            return SQL_SUCCEEDED(got) ? ((SQL_NULL_DATA == length) ? std::string("NULL") : std::string(cell))
                                      : "error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        }

        /// A DECIMAL cell read as SQL_C_NUMERIC at its described precision and scale, written
        /// "<sign><unscaled value>e-<scale>" with the struct's own sign byte ("-0e-6" is a
        /// negative zero, which text hides); NULL as "NULL".
        std::string NumericCell(SQLSMALLINT in_column)
        {
            SQLULEN precision = 0;
            SQLSMALLINT scale = 0;
            EXPECT_TRUE(SQL_SUCCEEDED(SQLDescribeCol(m_statement, in_column, nullptr, 0, nullptr, nullptr, &precision, &scale, nullptr)));
            SQLHDESC row = SQL_NULL_HDESC;
            EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttr(m_statement, SQL_ATTR_APP_ROW_DESC, &row, 0, nullptr));
            EXPECT_EQ(SQL_SUCCESS, SQLSetDescField(row, in_column, SQL_DESC_TYPE, reinterpret_cast<SQLPOINTER>(SQL_C_NUMERIC), 0));
            EXPECT_EQ(SQL_SUCCESS, SQLSetDescField(row, in_column, SQL_DESC_PRECISION, reinterpret_cast<SQLPOINTER>(precision), 0));
            EXPECT_EQ(SQL_SUCCESS,
                      SQLSetDescField(row, in_column, SQL_DESC_SCALE, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(scale)), 0));
            SQL_NUMERIC_STRUCT numeric = {};
            SQLLEN length = 0;
            if (!SQL_SUCCEEDED(SQLGetData(m_statement, in_column, SQL_ARD_TYPE, &numeric, sizeof(numeric), &length)))
            {
                return "error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            }
            if (SQL_NULL_DATA == length)
            {
                return "NULL";
            }
            unsigned __int128 value = 0;
            for (int i = SQL_MAX_NUMERIC_LEN - 1; i >= 0; --i)
            {
                value = (value << 8) | numeric.val[i];
            }
            std::string digits;
            do
            {
                digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
                value /= 10;
            } while (0 != value);
            return (1 == numeric.sign ? "" : "-") + digits + "e-" + std::to_string(numeric.scale);
        }

        /// With in_typed, the typed rows of the statement; where a call fails, the first
        /// diagnostic's state alone ("error 22003"), whichever call it was.
        std::vector<std::string> Answer(const std::string& in_text, bool in_typed = false)
        {
            std::vector<std::string> rows = AnswerRows(in_text, in_typed);
            for (const std::string& row : rows)
            {
                const std::size_t at = row.find("error: [");
                if (in_typed && (std::string::npos != at))
                {
                    return {"error " + row.substr(at + 8, 5)};
                }
            }
            return rows;
        }

        /// The rows of the statement, cells as SQL_C_CHAR text joined by "|", NULL as
        /// "NULL"; the diagnostics in place of a row where a call fails. With in_typed, the
        /// first row is the described columns and floating cells are written exactly.
        std::vector<std::string> AnswerRows(const std::string& in_text, bool in_typed)
        {
            SQLFreeStmt(m_statement, SQL_CLOSE);
            if (!SQL_SUCCEEDED(SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)))
            {
                return {"error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement)};
            }
            SQLSMALLINT columns = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(m_statement, &columns));
            std::vector<std::string> rows;
            if (in_typed)
            {
                rows.push_back(Described());
            }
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
                for (SQLSMALLINT column = 1; in_typed && (column <= columns); ++column)
                {
                    row += (1 == column ? "" : "|") + Cell(column);
                }
                for (SQLSMALLINT column = 1; !in_typed && (column <= columns); ++column)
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
        void CheckBothRoads(const std::vector<AnswerCase>& in_cases, bool in_typed = false)
        {
            for (const AnswerCase& c : in_cases)
            {
                SCOPED_TRACE(c.m_text);
                std::vector<std::string> local;
                const std::vector<std::string> sentLocally = SentDuring([&] { local = Answer(Place(c.m_text, LOCAL_ROAD), in_typed); });
                std::vector<std::string> pushed;
                const std::vector<std::string> sentPushed = SentDuring([&] { pushed = Answer(Place(c.m_text, PUSHED_ROAD), in_typed); });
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

        /// Sent as written (UseNativeQuery=1), the statements over the server's table answer
        /// as both roads do: the typed rows of each case.
        void CheckSentAsWritten(const std::vector<AnswerCase>& in_cases)
        {
            Handles asIs;
            ASSERT_TRUE(SQL_SUCCEEDED(asIs.DriverConnect(s_server->ConnectionKeys(";UseNativeQuery=1"))))
                << DescribeDiagnostics(SQL_HANDLE_DBC, asIs.Connection());
            SQLHSTMT nativeStatement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, asIs.Connection(), &nativeStatement));
            for (const AnswerCase& c : in_cases)
            {
                SCOPED_TRACE(c.m_text);
                std::swap(m_statement, nativeStatement);
                const std::vector<std::string> server = Answer(Place(c.m_text, PUSHED_ROAD), true);
                std::swap(m_statement, nativeStatement);
                ASSERT_EQ(c.m_rows.size(), server.size());
                EXPECT_EQ(c.m_rows.back(), server.back()) << "sent as it is";
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, nativeStatement));
        }

        /// Every cell of the statement read whole, in pieces of 4 KiB as in_cType (text or
        /// bytes), "--" after each row; NULL as "NULL"; the diagnostics where a call fails.
        std::vector<std::string> WholeCells(const std::string& in_text, SQLSMALLINT in_cType)
        {
            std::vector<std::string> answer;
            SQLFreeStmt(m_statement, SQL_CLOSE);
            if (!SQL_SUCCEEDED(SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)))
            {
                return std::vector<std::string>{"error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement)};
            }
            SQLSMALLINT columns = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(m_statement, &columns));
            for (SQLRETURN fetched = SQLFetch(m_statement); SQL_NO_DATA != fetched; fetched = SQLFetch(m_statement))
            {
                if (!SQL_SUCCEEDED(fetched))
                {
                    answer.push_back("error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement));
                    break;
                }
                for (SQLSMALLINT column = 1; column <= columns; ++column)
                {
                    // Integers are read as text even among bytes.
                    SQLSMALLINT type = 0;
                    EXPECT_TRUE(SQL_SUCCEEDED(SQLDescribeCol(m_statement, column, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr)));
                    const bool bytes = (SQL_C_BINARY == in_cType) && ((SQL_BINARY == type) || (SQL_VARBINARY == type) || (SQL_LONGVARBINARY == type));
                    std::string cell;
                    char piece[4096];
                    SQLLEN length = 0;
                    SQLRETURN got = SQL_SUCCESS_WITH_INFO;
                    while (SQL_SUCCESS_WITH_INFO == got)
                    {
                        got = SQLGetData(m_statement, column, bytes ? SQL_C_BINARY : SQL_C_CHAR, piece, sizeof(piece), &length);
                        if (!SQL_SUCCEEDED(got) || (SQL_NULL_DATA == length))
                        {
                            continue;
                        }
                        if (!bytes)
                        {
                            cell += piece;
                            continue;
                        }
                        // A piece that leaves more fills the buffer; the last says its length.
                        const bool full = (SQL_SUCCESS_WITH_INFO == got) || (SQL_NO_TOTAL == length) || (length > SQLLEN(sizeof(piece)));
                        cell.append(piece, full ? sizeof(piece) : static_cast<std::size_t>(length));
                    }
                    answer.push_back((SQL_NO_DATA == got) || SQL_SUCCEEDED(got) ? ((SQL_NULL_DATA == length) ? "NULL" : cell)
                                                                               : "error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement));
                }
                answer.push_back("--");
            }
            return answer;
        }

        /// Each statement on both roads, cells read whole (WholeCells): the same cells, and
        /// the row count given with it pushed down.
        void CheckWholeOnBothRoads(const std::vector<std::pair<std::string, std::size_t>>& in_cases, SQLSMALLINT in_cType)
        {
            for (const auto& [text, count] : in_cases)
            {
                SCOPED_TRACE(text);
                const std::vector<std::string> pushed = WholeCells(Place(text, PUSHED_ROAD), in_cType);
                const std::vector<std::string> local = WholeCells(Place(text, LOCAL_ROAD), in_cType);
                EXPECT_EQ(count, static_cast<std::size_t>(std::count(pushed.begin(), pushed.end(), std::string("--"))))
                    << (pushed.empty() ? std::string() : pushed.back().substr(0, 300));
                EXPECT_EQ(pushed.size(), local.size()) << (local.empty() ? std::string() : local.back().substr(0, 300));
                for (std::size_t i = 0; i < std::min(pushed.size(), local.size()); ++i)
                {
                    EXPECT_TRUE(pushed[i] == local[i]) << "cell " << i << ": " << pushed[i].size() << " bytes pushed down, " << local[i].size()
                                                       << " run by the driver: " << local[i].substr(0, 300);
                }
            }
        }

        static KelvoTest::SparkServerInfo s_spark;
        static std::unique_ptr<ServiceJournal> s_journal;
        static std::unique_ptr<ServiceServerProcess> s_server;

        Handles m_handles;
        SQLHSTMT m_statement = SQL_NULL_HSTMT;
        /// Whether typed answers read DECIMAL cells as SQL_C_NUMERIC structs (NumericCell).
        bool m_decimalsAsStructs = false;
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

    // TRUE and FALSE are the BOOLEAN literals, not names, and a truth value stands alone as a
    // condition, NULL as unknown.
    TEST_F(QuarventisLocalAnswersSparkTest, TruthValuesAreLiteralsAndStandAsConditions)
    {
        const std::string b = " FROM (SELECT 2 AS v, 1 = 1 AS t, 1 = 2 AS f, CAST(NULL AS BOOLEAN) AS u$ONE) x";
        CheckBothRoads({{"SELECT TRUE, false, NOT TRUE, t, NOT t, f" + b, {"-7(1,0)|-7(1,0)|-7(1,0)|-7(1,0)|-7(1,0)|-7(1,0)", "1|0|0|1|0|0"}}},
                       true);
        CheckBothRoads({
            {"SELECT v" + b + " WHERE t", {"2"}},
            {"SELECT COUNT(*)" + b + " WHERE f", {"0"}},
            {"SELECT COUNT(*)" + b + " WHERE NOT f AND t", {"1"}},
            {"SELECT COUNT(*)" + b + " WHERE t = (1 = 1) AND t AND v > 1", {"1"}},
            {"SELECT COUNT(*)" + b + " WHERE u OR NOT u", {"0"}},
            {"SELECT CASE WHEN t THEN 'y' ELSE 'n' END, CASE WHEN NOT t THEN 'y' ELSE 'n' END, CASE WHEN u THEN 'y' ELSE 'n' END" + b,
             {"y|n|n"}},
            {"SELECT COUNT(*)$ONE AND TRUE", {"1"}},
            {"SELECT COUNT(*)$ONE AND (FALSE OR NOT TRUE)", {"0"}},
        });
        // Over the server's table the server reads the truth literals as the application
        // wrote them, not as numbers, and a truth value alone as the same condition.
        std::vector<std::string> rows;
        const std::vector<std::string> sent = SentDuring([&] {
            rows = Answer("SELECT COUNT(*), TRUE FROM (SELECT n, n = 1 AS t FROM e2e_answer_rows) x WHERE t AND NOT FALSE");
        });
        EXPECT_EQ(std::vector<std::string>{"1|1"}, rows);
        ASSERT_FALSE(sent.empty());
        EXPECT_NE(std::string::npos, sent.back().find("SELECT COUNT(1) AS `C_455850525f31`, true AS ")) << sent.back();
        EXPECT_NE(std::string::npos, sent.back().find(" WHERE ((`C_74`) AND NOT (false))")) << sent.back();
    }

    // Without an ESCAPE clause the backslash escapes in LIKE: before "%", "_" or itself it
    // makes that character literal, and anywhere else (or last) the pattern is refused.
    TEST_F(QuarventisLocalAnswersSparkTest, LikeTakesTheBackslashAsItsEscape)
    {
        const auto count = [](const std::string& in_value, const std::string& in_pattern) {
            return "SELECT COUNT(*) FROM (SELECT " + in_value + " AS v FROM $ROWS r) x WHERE v LIKE " + in_pattern;
        };
        CheckBothRoads({
            {count("'a%b'", "'a\\%b'"), {"2"}},
            {count("'axb'", "'a\\%b'"), {"0"}},
            {count("'a_b'", "'a\\_b'"), {"2"}},
            {count("'axb'", "'a\\_b'"), {"0"}},
            // The literal 'a\\b' is the text a\b; the pattern 'a\\\\b' is a\\b, an escaped backslash.
            {count("'a\\\\b'", "'a\\\\\\\\b'"), {"2"}},
            {count("'a\\\\\\\\b'", "'a\\\\\\\\b'"), {"0"}},
            // A prefix with an escaped wildcard, as a seek over the prefix reads it.
            {count("'a%bc'", "'a\\%%'"), {"2"}},
            {count("'abc'", "'a\\%%'"), {"0"}},
            // An ESCAPE clause keeps its own escape: the backslash is an ordinary character.
            {count("'a\\\\b'", "'a\\\\%' ESCAPE '#'"), {"2"}},
            {count("'a%b'", "'a#%b' ESCAPE '#'"), {"2"}},
        });
        CheckBothRoads({
            {count("'ab'", "'a\\\\b'"), {"error 42601"}},
            {count("'a'", "'a\\\\'"), {"error 42601"}},
            {"SELECT 'ab' LIKE 'a\\\\b'$ONE", {"error 42601"}},
            {count("'ab'", "'a#b' ESCAPE '#'"), {"error 42601"}},
            // A wildcard as the escape escapes only itself and the other wildcard.
            {count("'ab'", "'a%b' ESCAPE '%'"), {"error 42601"}},
            {count("'a_'", "'a_' ESCAPE '_'"), {"error 42601"}},
            // An escape of other than one character is refused as the server reads it.
            {count("'ab'", "'ab' ESCAPE 'ab'"), {"error 42604"}},
            {count("'ab'", "'ab' ESCAPE ''"), {"error 42604"}},
            // Refused over no rows as well, as the statement is compiled.
            {"SELECT COUNT(*) FROM (SELECT 'x' AS v FROM $ROWS r WHERE r.k IS NULL) x WHERE v LIKE 'a\\\\'", {"error 42601"}},
            {"SELECT COUNT(*) FROM (SELECT 'x' AS v FROM $ROWS r WHERE r.k IS NULL) x WHERE v LIKE 'a#b' ESCAPE '#'", {"error 42601"}},
        },
                       true);
        // A wildcard may be the escape: doubled, or before the other wildcard, it is that
        // character, and it is a wildcard no more.
        CheckBothRoads({
            {count("'a%'", "'a%%' ESCAPE '%'"), {"2"}},
            {count("'ab'", "'a%%' ESCAPE '%'"), {"0"}},
            {count("'a_'", "'a%_' ESCAPE '%'"), {"2"}},
            {count("'ab'", "'a%_' ESCAPE '%'"), {"0"}},
            {count("'a_'", "'a__' ESCAPE '_'"), {"2"}},
            {count("'ab'", "'a_%%' ESCAPE '_'"), {"0"}},
            {count("'a%'", "'a_%' ESCAPE '_'"), {"2"}},
            {count("'a%bc'", "'a_%%' ESCAPE '_'"), {"2"}},
        });
        // A bad pattern where the server's folding of constant conditions drops the predicate
        // counts for nothing; anywhere else it is refused. An escape of other than one
        // character is refused wherever it stands.
        const std::string v = "SELECT COUNT(*) FROM (SELECT CAST(r.k AS STRING) AS v FROM $ROWS r) x WHERE ";
        const std::vector<AnswerCase> folded = {
            {v + "1 = 0 AND v LIKE 'a\\\\'", {"-5(19,0)", "0"}},
            {v + "v LIKE 'a\\\\' AND false", {"-5(19,0)", "0"}},
            {v + "'x' = 'y' AND v NOT LIKE 'a#b' ESCAPE '#'", {"-5(19,0)", "0"}},
            {v + "2 < 1 AND v LIKE 'a\\\\'", {"-5(19,0)", "0"}},
            {v + "v LIKE 'a%' ESCAPE '%' AND 1 = 0", {"-5(19,0)", "0"}},
            {v + "1 = 1 OR v LIKE 'a\\\\'", {"-5(19,0)", "2"}},
            {v + "NOT (v LIKE 'a\\\\' OR 1 <> 0)", {"-5(19,0)", "0"}},
            {v + "v IS NOT NULL OR (1 = 0 AND v LIKE 'a\\\\')", {"-5(19,0)", "2"}},
            {v + "CASE WHEN 1 = 0 THEN v LIKE 'a\\\\' ELSE true END", {"-5(19,0)", "2"}},
            {"SELECT CASE WHEN 1 = 0 THEN 'ab' LIKE 'a\\\\b' END$ONE", {"-7(1,0)", "NULL"}},
            {"SELECT 1 = 0 AND 'ab' LIKE 'a\\\\b'$ONE", {"-7(1,0)", "0"}},
            {"SELECT COUNT(*) FROM (SELECT 'ab' LIKE 'a\\\\b' AS b$ONE) q WHERE 1 = 0", {"-5(19,0)", "0"}},
            {v + "1 = 1 AND v LIKE 'a\\\\'", {"error 42601"}},
            {v + "1 = 0 OR v LIKE 'a\\\\'", {"error 42601"}},
            {v + "v IS NULL AND v LIKE 'a\\\\'", {"error 42601"}},
            {"SELECT CASE WHEN 1 = 1 THEN 'ab' LIKE 'a\\\\b' END$ONE", {"error 42601"}},
            {v + "1 = 0 AND v LIKE 'ab' ESCAPE 'ab'", {"error 42604"}},
        };
        CheckBothRoads(folded, true);
        CheckSentAsWritten(folded);
        // The driver refuses a bad literal pattern as it prepares the statement, before a row
        // is read.
        EXPECT_EQ(0u, DescribedPreparedAndExecuted(Place(count("'a'", "'a\\\\'"), LOCAL_ROAD)).rfind("error: [42601]", 0));
        EXPECT_EQ(0u, DescribedPreparedAndExecuted(Place(count("'a'", "'a' ESCAPE '##'"), LOCAL_ROAD)).rfind("error: [42604]", 0));
        EXPECT_EQ(0u, DescribedPreparedAndExecuted(Place(v + "1 = 1 AND v LIKE 'a\\\\'", LOCAL_ROAD)).rfind("error: [42601]", 0));
    }

    // A LIKE pattern's literal reaches the server with the meaning the application wrote:
    // each backslash form, written over the driver's rows, over the server's table and sent
    // as written, answers alike, and the text the server receives holds the same pattern.
    TEST_F(QuarventisLocalAnswersSparkTest, APatternsBackslashesReachTheServerWithTheirMeaning)
    {
        struct PatternCase
        {
            /// The value and the pattern, as SQL literals.
            std::string m_value;
            std::string m_pattern;
            /// The pattern literal as the pushed-down text holds it.
            std::string m_sent;
            /// The answer, "1"/"0" or "error <state>".
            std::string m_answer;
        };
        const PatternCase cases[] = {
            {"'a\\\\'", "'a\\\\\\\\'", "'a\\\\\\\\'", "1"},
            {"'a%c'", "'a\\%c'", "'a\\\\%c'", "1"},
            {"'abc'", "'a\\%c'", "'a\\\\%c'", "0"},
            {"'a_c'", "'a\\_c'", "'a\\\\_c'", "1"},
            {"'a''c'", "'a\\'c'", "'a\\'c'", "1"},
            {"'abc'", "'a\\bc'", "'a\\bc'", "0"},
            {"'aAc'", "'a\\u0041c'", "'aAc'", "1"},
            {"'a\\\\c'", "'a\\\\\\\\c'", "'a\\\\\\\\c'", "1"},
        };
        const char* const errors[][2] = {
            // Two backslashes: the pattern a\, which ends in its escape.
            {"'abc'", "'a\\\\'"},
            // The escape before a letter.
            {"'abc'", "'a\\\\bc'"},
        };
        std::vector<AnswerCase> answers;
        for (const PatternCase& c : cases)
        {
            SCOPED_TRACE(c.m_value + " LIKE " + c.m_pattern);
            const std::string text = "SELECT " + c.m_value + " LIKE " + c.m_pattern + "$ONE";
            answers.push_back({text, {"-7(1,0)", c.m_answer}});
            const std::vector<std::string> sent = SentDuring([&] { Answer(Place(text, PUSHED_ROAD)); });
            ASSERT_FALSE(sent.empty());
            EXPECT_NE(std::string::npos, sent.back().find(" LIKE " + c.m_sent + ")")) << sent.back();
        }
        for (const auto& [value, pattern] : errors)
        {
            answers.push_back({std::string("SELECT ") + value + " LIKE " + pattern + "$ONE", {"error 42601"}});
        }
        CheckBothRoads(answers, true);
        CheckSentAsWritten(answers);
    }

    // A condition must be a truth value: a number or a text standing as one is refused as
    // the server refuses it, with its state.
    TEST_F(QuarventisLocalAnswersSparkTest, ConditionsThatAreNoTruthValuesAreRefusedAsTheServerRefusesThem)
    {
        const std::string x = " FROM (SELECT 1 AS v, 'a' AS s$ONE) x";
        CheckBothRoads({
            {"SELECT COUNT(*)" + x + " WHERE 1", {"error 42K09"}},
            {"SELECT COUNT(*)" + x + " WHERE s", {"error 42K09"}},
            {"SELECT COUNT(*)" + x + " WHERE v AND v > 0", {"error 42K09"}},
            {"SELECT COUNT(*)" + x + " WHERE NOT v", {"error 42K09"}},
            {"SELECT CASE WHEN v THEN 1 ELSE 0 END" + x, {"error 42K09"}},
        },
                       true);
        // A comparison is a grouping key like any value, in the select list as well.
        const std::string three = " FROM (SELECT 1 AS v$ONE UNION ALL SELECT 2$ONE UNION ALL SELECT 3$ONE) t";
        CheckBothRoads({
            {"SELECT t.v < 2, COUNT(*)" + three + " GROUP BY t.v < 2 ORDER BY 1", {"0|2", "1|1"}},
            {"SELECT COUNT(*)" + three + " GROUP BY v > 1 ORDER BY 1", {"1", "2"}},
        });
    }

    // An operand of NOT, AND or OR may be a text, in any clause: it is cast to a truth value
    // as the server casts it (its words, NULL unknown, any other text an invalid cast). A text
    // as the whole WHERE or CASE WHEN condition, and a number or a date under a connective,
    // stay refused.
    TEST_F(QuarventisLocalAnswersSparkTest, ATextUnderAConnectiveIsCastToATruthValue)
    {
        const std::string x = " FROM (SELECT 1 AS v, 'a' AS s, 'true' AS t$ONE) x";
        const std::vector<AnswerCase> cases = {
            {"SELECT COUNT(*)" + x + " WHERE NOT t", {"-5(19,0)", "0"}},
            {"SELECT COUNT(*)" + x + " WHERE t OR v = 5", {"-5(19,0)", "1"}},
            {"SELECT COUNT(*)" + x + " WHERE v = 1 AND t", {"-5(19,0)", "1"}},
            {"SELECT COUNT(*)" + x + " WHERE NOT (v = 1 AND t)", {"-5(19,0)", "0"}},
            {"SELECT COUNT(*)" + x + " WHERE NOT ' No '", {"-5(19,0)", "1"}},
            {"SELECT COUNT(*)" + x + " WHERE NOT CAST(NULL AS STRING)", {"-5(19,0)", "0"}},
            {"SELECT COUNT(*)" + x + " WHERE NOT CAST('f' AS CHAR(1))", {"-5(19,0)", "1"}},
            {"SELECT COUNT(*)" + x + " WHERE NOT s", {"error 22018"}},
            {"SELECT COUNT(*)" + x + " WHERE s OR v = 1", {"error 22018"}},
            {"SELECT COUNT(*)" + x + " WHERE NOT ''", {"error 22018"}},
            {"SELECT COUNT(*)$ONE HAVING NOT 'true'", {"-5(19,0)"}},
            {"SELECT COUNT(*)$ONE HAVING NOT 'false'", {"-5(19,0)", "1"}},
            {"SELECT COUNT(*)$ONE HAVING 'yes' AND COUNT(*) > 0", {"-5(19,0)", "1"}},
            {"SELECT COUNT(*)$ONE HAVING '0' OR COUNT(*) > 5", {"-5(19,0)"}},
            {"SELECT COUNT(*)$ONE HAVING NOT MAX('t')", {"-5(19,0)"}},
            {"SELECT COUNT(*)$ONE HAVING 'x' OR COUNT(*) > 0", {"error 22018"}},
            {"SELECT NOT t, t AND v = 1, 'no' OR v = 2" + x, {"-7(1,0)|-7(1,0)|-7(1,0)", "0|1|0"}},
            {"SELECT CASE WHEN NOT t THEN 1 ELSE 0 END" + x, {"4(10,0)", "0"}},
            {"SELECT COUNT(*) FROM $ROWS r JOIN $ROWS q ON r.k = q.k AND 'true'", {"-5(19,0)", "2"}},
            // Refused as they were: a text as the whole condition, a number, a date or bytes
            // under a connective.
            {"SELECT COUNT(*)" + x + " WHERE t", {"error 42K09"}},
            {"SELECT CASE WHEN t THEN 1 ELSE 0 END" + x, {"error 42K09"}},
            {"SELECT COUNT(*)" + x + " WHERE NOT v", {"error 42K09"}},
            {"SELECT COUNT(*)" + x + " WHERE t AND v", {"error 42K09"}},
            {"SELECT COUNT(*)$ONE HAVING NOT 1", {"error 42K09"}},
            {"SELECT COUNT(*)$ONE HAVING 'true' AND 1", {"error 42K09"}},
            {"SELECT COUNT(*)" + x + " WHERE NOT DATE '2020-01-01'", {"error 42K09"}},
            {"SELECT COUNT(*)" + x + " WHERE t OR X'01'", {"error 42K09"}},
        };
        CheckBothRoads(cases, true);
        CheckSentAsWritten(cases);
    }

    // Without GROUP BY a HAVING condition tests the one group of the whole statement, made
    // over no rows too: a false condition gives no row, whatever it reads.
    TEST_F(QuarventisLocalAnswersSparkTest, HavingWithoutGroupingTestsTheOneGroup)
    {
        CheckBothRoads({
            {"SELECT COUNT(*)$ONE HAVING 1 = 0", {}},
            {"SELECT 5$ONE HAVING 1 = 0", {}},
            {"SELECT COUNT(*)$ONE HAVING 1 = 0 OR 2 = 3", {}},
            {"SELECT COUNT(*)$ONE HAVING 1 = 1", {"1"}},
            {"SELECT COUNT(*)$ONE HAVING COUNT(*) > 0", {"1"}},
            {"SELECT COUNT(*)$ONE HAVING COUNT(*) > 5", {}},
            {"SELECT COUNT(*), MAX(r.k) FROM $ROWS r WHERE r.k IS NULL HAVING 1 = 1", {"0|NULL"}},
            {"SELECT COUNT(*) FROM $ROWS r WHERE r.k IS NULL HAVING COUNT(*) = 0", {"0"}},
            // The whole HAVING condition is read as a truth value: a number is true unless
            // zero (a NaN too), NULL unknown.
            {"SELECT COUNT(*)$ONE HAVING 1", {"1"}},
            {"SELECT COUNT(*)$ONE HAVING 0", {}},
            {"SELECT COUNT(*)$ONE HAVING COUNT(*)", {"1"}},
            {"SELECT COUNT(*)$ONE HAVING COUNT(*) - 1", {}},
            {"SELECT COUNT(*)$ONE HAVING 1.5", {"1"}},
            {"SELECT COUNT(*)$ONE HAVING -0.0", {}},
            {"SELECT COUNT(*)$ONE HAVING CAST('NaN' AS DOUBLE)", {"1"}},
            {"SELECT COUNT(*)$ONE HAVING NULL", {}},
            {"SELECT COUNT(*) FROM $ROWS r GROUP BY r.k HAVING COUNT(*) - 1", {}},
        });
        // Only the whole condition: a number under AND is still no truth value, and a date or
        // bytes are none anywhere.
        CheckBothRoads({{"SELECT COUNT(*)$ONE HAVING 1 AND COUNT(*) > 0", {"error 42K09"}},
                        {"SELECT COUNT(*)$ONE HAVING DATE '2020-01-01'", {"error 42K09"}},
                        {"SELECT COUNT(*)$ONE HAVING X'01'", {"error 42K09"}}},
                       true);
        // A text as the whole condition is cast to a truth value: its words in any case and
        // blanks around, NULL unknown, any other text (an empty one too) an invalid cast. In
        // WHERE it is no truth value.
        const std::string s = " FROM (SELECT 'true' AS s, 'x' AS b$ONE) x";
        const std::vector<AnswerCase> texts = {
            {"SELECT COUNT(*)$ONE HAVING 'true'", {"-5(19,0)", "1"}},
            {"SELECT COUNT(*)$ONE HAVING 'false'", {"-5(19,0)"}},
            {"SELECT COUNT(*)$ONE HAVING ' TRUE '", {"-5(19,0)", "1"}},
            {"SELECT COUNT(*)$ONE HAVING 'yes'", {"-5(19,0)", "1"}},
            {"SELECT COUNT(*)$ONE HAVING '1'", {"-5(19,0)", "1"}},
            {"SELECT COUNT(*)$ONE HAVING 'n'", {"-5(19,0)"}},
            {"SELECT COUNT(*)$ONE HAVING CAST(NULL AS STRING)", {"-5(19,0)"}},
            {"SELECT COUNT(*)" + s + " HAVING MAX(s)", {"-5(19,0)", "1"}},
            {"SELECT COUNT(*)" + s + " HAVING CASE WHEN COUNT(*) > 0 THEN 'no' END", {"-5(19,0)"}},
            {"SELECT COUNT(*)" + s + " HAVING CAST('f' AS CHAR(1))", {"-5(19,0)"}},
            {"SELECT COUNT(*)$ONE HAVING 'x'", {"error 22018"}},
            {"SELECT COUNT(*)$ONE HAVING ''", {"error 22018"}},
            {"SELECT COUNT(*)" + s + " WHERE 'true'", {"error 42K09"}},
            {"SELECT COUNT(*)" + s + " WHERE s", {"error 42K09"}},
        };
        CheckBothRoads(texts, true);
        CheckSentAsWritten(texts);
    }

    // A parameter marker standing as a condition takes a bound truth value (NULL as unknown);
    // bound as a number or a text it is refused, as the server refuses the value written in.
    TEST_F(QuarventisLocalAnswersSparkTest, AMarkerStandingAsAConditionTakesATruthValue)
    {
        struct MarkerCase
        {
            std::string m_text;
            SQLSMALLINT m_cType;
            SQLSMALLINT m_sqlType;
            /// The value bound; null for NULL.
            const char* m_value;
            std::vector<std::string> m_rows;
        };
        const std::string count = "SELECT COUNT(*) FROM $ROWS r WHERE ?";
        const std::string choice = "SELECT CASE WHEN ? THEN 'y' ELSE 'n' END$ONE";
        const std::vector<MarkerCase> cases = {
            {count, SQL_C_CHAR, SQL_BIT, "1", {"-5(19,0)", "2"}},
            {count, SQL_C_CHAR, SQL_BIT, "0", {"-5(19,0)", "0"}},
            {count, SQL_C_CHAR, SQL_BIT, nullptr, {"-5(19,0)", "0"}},
            {count + " AND r.k IS NOT NULL", SQL_C_CHAR, SQL_BIT, "1", {"-5(19,0)", "2"}},
            {count, SQL_C_CHAR, SQL_INTEGER, "1", {"error 42K09"}},
            {count, SQL_C_CHAR, SQL_VARCHAR, "true", {"error 42K09"}},
            {choice, SQL_C_CHAR, SQL_BIT, "1", {"12(255,0)", "y"}},
            {choice, SQL_C_CHAR, SQL_INTEGER, "1", {"error 42K09"}},
        };
        for (const MarkerCase& c : cases)
        {
            SCOPED_TRACE(c.m_text + " bound " + (nullptr == c.m_value ? "NULL" : c.m_value));
            std::vector<std::vector<std::string>> answers;
            for (const Road* road : {&PUSHED_ROAD, &LOCAL_ROAD})
            {
                SQLLEN indicator = (nullptr == c.m_value) ? SQL_NULL_DATA : SQL_NTS;
                EXPECT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, c.m_cType, c.m_sqlType, 10, 0,
                                                        const_cast<char*>(nullptr == c.m_value ? "" : c.m_value), 0, &indicator));
                answers.push_back(Answer(Place(c.m_text, *road), true));
                EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(m_statement, SQL_RESET_PARAMS));
            }
            EXPECT_EQ(answers[0], answers[1]) << "left: " << PUSHED_ROAD.m_name << ", right: " << LOCAL_ROAD.m_name;
            EXPECT_EQ(c.m_rows, answers[0]) << PUSHED_ROAD.m_name;
        }
    }

    // Binary values compare byte by byte as unsigned numbers, a value that is a prefix of
    // another ordering first: in comparisons, IN, BETWEEN, joins, sorts, groups and MIN/MAX.
    TEST_F(QuarventisLocalAnswersSparkTest, BinaryValuesCompareByTheirUnsignedBytes)
    {
        const std::string rows = "(SELECT 1 AS k, X'01' AS b, X'0102' AS c$ONE UNION ALL SELECT 2, X'FF', X'01'$ONE"
                                 " UNION ALL SELECT 3, X'', X'FF00'$ONE UNION ALL SELECT 4, CAST(NULL AS BINARY), X'7F'$ONE"
                                 " UNION ALL SELECT 5, X'0100', X'80'$ONE)";
        const std::string t = " FROM " + rows + " t";
        CheckBothRoads({
            {"SELECT k" + t + " WHERE b = X'01' ORDER BY k", {"1"}},
            {"SELECT k, b < c, b = c, b >= c, b <> c" + t + " ORDER BY k",
             {"1|1|0|0|1", "2|0|0|1|1", "3|1|0|0|1", "4|NULL|NULL|NULL|NULL", "5|1|0|0|1"}},
            {"SELECT k" + t + " WHERE b IN (X'01', X'FF') ORDER BY k", {"1", "2"}},
            {"SELECT k" + t + " WHERE b BETWEEN X'00' AND X'0100' ORDER BY k", {"1", "5"}},
            {"SELECT k" + t + " ORDER BY b, k", {"4", "3", "1", "5", "2"}},
            {"SELECT c, COUNT(*)" + t + " GROUP BY c ORDER BY c", {"01|1", "0102|1", "7F|1", "80|1", "FF00|1"}},
            {"SELECT MIN(c), MAX(c), MIN(b), MAX(b)" + t, {"01|FF00||FF"}},
            {"SELECT a.k, z.k FROM " + rows + " a JOIN " + rows + " z ON a.b = z.c ORDER BY 1", {"1|2"}},
        });
        // Beside text, bytes compare with the text's UTF-8 bytes; beside a number or a date
        // they are refused as the server refuses them.
        CheckBothRoads({
            {"SELECT X'61' = 'a', CAST('a' AS BINARY) = 'a', X'61' < 'b', 'a' = X'6100', X'6162' > 'a', '\xC3\xA9' = X'C3A9'$ONE",
             {"1|1|1|0|1|1"}},
            {"SELECT X'62' IN ('a', 'b'), X'61' BETWEEN 'a' AND 'b', X'FF' BETWEEN 'a' AND 'b'$ONE", {"1|1|0"}},
            {"SELECT k" + t + " WHERE c = CONCAT('', '\x7F') OR b = 'x' ORDER BY k", {"4"}},
            {"SELECT COUNT(*) FROM (SELECT X'61' AS b$ONE) x JOIN (SELECT 'a' AS s$ONE) y ON x.b = y.s", {"1"}},
        });
        CheckBothRoads({{"SELECT X'01' = 1$ONE", {"error 42K09"}}, {"SELECT X'01' < DATE '2024-01-01'$ONE", {"error 42K09"}}}, true);
    }

    // A cast between text and bytes is the server's: text becomes its UTF-8 bytes, bytes read
    // as UTF-8 text, and cast back they are the same bytes; every binary result is the
    // server's BINARY, described 32,767 bytes long.
    TEST_F(QuarventisLocalAnswersSparkTest, TextAndBytesCastIntoEachOtherAsTheServerCastsThem)
    {
        CheckBothRoads(
            {
                {"SELECT X'0102', CAST('ab' AS BINARY), CAST(NULL AS BINARY), CAST('' AS BINARY)$ONE",
                 {"-3(32767,0)|-3(32767,0)|-3(32767,0)|-3(32767,0)", "0102|6162|NULL|"}},
                {"SELECT CAST(X'0102' AS STRING), MAX(X'01'), CAST(CAST('0102' AS BINARY) AS STRING)$ONE",
                 {"12(255,0)|-3(32767,0)|12(255,0)", "\x01\x02|01|0102"}},
                {"SELECT CAST('\xC3\x89t\xC3\xA9' AS BINARY), CAST(CAST('\xC3\x89t\xC3\xA9' AS BINARY) AS STRING),"
                 " LENGTH(CAST(X'C389' AS STRING))$ONE",
                 {"-3(32767,0)|12(255,0)|4(10,0)", "C38974C3A9|\xC3\x89t\xC3\xA9|1"}},
                {"SELECT CAST(CAST(X'C3A9FF41' AS STRING) AS BINARY), CAST(CAST(X'E282' AS STRING) AS BINARY), CAST(X'C3A941' AS STRING)$ONE",
                 {"-3(32767,0)|-3(32767,0)|12(255,0)", "C3A9FF41|E282|\xC3\xA9" "A"}},
            },
            true);
        // A binary column of a "#" table (the driver's alone, over a server table of the same
        // definition: the forwarding server reports Spark's own version, which has no
        // TEMPORARY tables of a row format): its cells and casts as those of a server table
        // of the same rows.
        ServiceServerProcess forwarding(QuarventisConfiguration().Folder(), s_spark.m_version, 0xA509, "[]",
                                    "\"forwardPort\": " + std::to_string(s_spark.m_port) + ", \"forwardWaitMs\": 2000");
        Handles own;
        ASSERT_TRUE(SQL_SUCCEEDED(own.DriverConnect(forwarding.ConnectionKeys()))) << DescribeDiagnostics(SQL_HANDLE_DBC, own.Connection());
        RunEach(own.Connection(),
                {"DROP TABLE IF EXISTS e2e_cast_bytes", "CREATE TABLE e2e_cast_bytes (k INT, b BINARY) USING parquet",
                 "INSERT INTO e2e_cast_bytes VALUES (1, X'0102'), (2, X'C3A9FF'), (3, NULL)", "CREATE TABLE `#e2e_cast_bytes` (k INT, b BINARY)",
                 "INSERT INTO `#e2e_cast_bytes` VALUES (1, X'0102'), (2, X'C3A9FF'), (3, NULL)"});
        ASSERT_FALSE(HasFailure());
        SQLHSTMT statement = SQL_NULL_HSTMT;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, own.Connection(), &statement));
        std::swap(statement, m_statement);
        const std::string columns = "SELECT k, b, CAST(b AS STRING) AS s, CAST(CAST(b AS STRING) AS BINARY) AS r, CAST(CAST(k AS STRING) AS BINARY) AS t FROM ";
        const std::vector<std::string> pushed = Answer(columns + "e2e_cast_bytes ORDER BY k", true);
        const std::vector<std::string> local = Answer(columns + "`#e2e_cast_bytes` ORDER BY k", true);
        std::swap(statement, m_statement);
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        EXPECT_EQ(pushed, local);
        EXPECT_EQ((std::vector<std::string>{"4(10,0)|-3(32767,0)|12(255,0)|-3(32767,0)|-3(32767,0)", "1|0102|\x01\x02|0102|31",
                                            "2|C3A9FF|\xC3\xA9\xEF\xBF\xBD|C3A9FF|32", "3|NULL|NULL|NULL|33"}),
                  pushed);
    }

    // HEX writes an integer's 64 bits, bytes and text's UTF-8 bytes in upper-case digits;
    // UNHEX reads digits back (an odd count with a leading 0, NULL for anything else); bytes
    // joined to bytes stay bytes, joined to text are text.
    TEST_F(QuarventisLocalAnswersSparkTest, HexDigitsAndJoinedBytesAnswerAsTheServer)
    {
        const std::string b = "-3(32767,0)";
        const std::string t = "12(255,0)";
        const std::vector<AnswerCase> cases = {
            {"SELECT hex(X'0aff'), hex(X''), hex(CAST(NULL AS BINARY)), hex('abc'), hex('\xC3\x89t\xC3\xA9'), hex('')$ONE",
             {t + "|" + t + "|" + t + "|" + t + "|" + t + "|" + t, "0AFF||NULL|616263|C38974C3A9|"}},
            {"SELECT hex(17), hex(-1), hex(0), hex(CAST(-2 AS TINYINT)), hex(1.5), hex(CAST(-2.5 AS DOUBLE)), hex(true),"
             " hex(DATE '2024-01-01')$ONE",
             {t + "|" + t + "|" + t + "|" + t + "|" + t + "|" + t + "|" + t + "|" + t,
              "11|FFFFFFFFFFFFFFFF|0|FFFFFFFFFFFFFFFE|1|FFFFFFFFFFFFFFFE|74727565|323032342D30312D3031"}},
            {"SELECT unhex('0aFF'), unhex('abc'), unhex('a'), unhex(''), unhex('zz'), unhex('0a '), unhex(CAST(NULL AS STRING)),"
             " unhex(123), unhex(X'3041')$ONE",
             {b + "|" + b + "|" + b + "|" + b + "|" + b + "|" + b + "|" + b + "|" + b + "|" + b, "0AFF|0ABC|0A||NULL|NULL|NULL|0123|0A"}},
            {"SELECT X'01' || X'02', concat(X'01', X'02', X'03'), concat(X'01', CAST(NULL AS BINARY)), concat(X'', X''),"
             " concat(X'C3', X'A9'), X'0100' || X'00'$ONE",
             {b + "|" + b + "|" + b + "|" + b + "|" + b + "|" + b, "0102|010203|NULL||C3A9|010000"}},
            {"SELECT X'01' || 'a', concat(X'41', 'a'), 'a' || X'41', concat(X'41', 1)$ONE", {t + "|" + t + "|" + t + "|" + t, "\x01" "a|Aa|aA|A1"}},
            {"SELECT k, hex(b), unhex(hex(b)), b || b, hex(k) FROM (SELECT 1 AS k, X'0aff' AS b$ONE UNION ALL SELECT 2, CAST(NULL AS BINARY)$ONE"
             " UNION ALL SELECT 3, X''$ONE) u ORDER BY k",
             {"4(10,0)|" + t + "|" + b + "|" + b + "|" + t, "1|0AFF|0AFF|0AFF0AFF|1", "2|NULL|NULL|NULL|2", "3||||3"}},
        };
        CheckBothRoads(cases, true);
        CheckSentAsWritten(cases);
    }

    // A cast the type refuses of a value the statement holds (a literal, a parameter bound at
    // execution) fails the execution on every road, as the server's does, not the first fetch;
    // one in a branch no row takes fails nowhere.
    TEST_F(QuarventisLocalAnswersSparkTest, ACastOfAConstantTheTypeRefusesFailsTheExecution)
    {
        // "execute STATE" or "fetch STATE" where a call fails, else the rows' count.
        const auto stageOf = [](SQLHSTMT in_statement, const std::string& in_text, const char* in_parameter) {
            SQLFreeStmt(in_statement, SQL_CLOSE);
            SQLFreeStmt(in_statement, SQL_RESET_PARAMS);
            SQLLEN indicator = SQL_NTS;
            if (nullptr != in_parameter)
            {
                EXPECT_TRUE(SQL_SUCCEEDED(SQLBindParameter(in_statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0,
                                                           const_cast<char*>(in_parameter), 0, &indicator)));
            }
            const auto state = [&] {
                const std::vector<DiagRecord> records = Diagnostics(SQL_HANDLE_STMT, in_statement);
                return records.empty() ? std::string("none") : records.front().m_state;
            };
            if (!SQL_SUCCEEDED(SQLExecDirect(in_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)))
            {
                return "execute " + state();
            }
            std::size_t rows = 0;
            for (SQLRETURN fetched = SQLFetch(in_statement); SQL_NO_DATA != fetched; fetched = SQLFetch(in_statement), ++rows)
            {
                char cell[64];
                SQLLEN length = 0;
                if (!SQL_SUCCEEDED(fetched) || !SQL_SUCCEEDED(SQLGetData(in_statement, 1, SQL_C_CHAR, cell, sizeof(cell), &length)))
                {
                    return "fetch " + state();
                }
            }
            return std::to_string(rows) + " rows";
        };
        struct StageCase
        {
            std::string m_text;
            const char* m_parameter;
            std::string m_stage;
        };
        const std::vector<StageCase> cases = {
            {"SELECT CAST('7.0' AS INT)$ONE", nullptr, "execute 22018"},
            {"SELECT 1, CAST('7' AS INT) + CAST('x' AS BIGINT)$ONE", nullptr, "execute 22018"},
            {"SELECT CAST('2024-13-01' AS DATE), CAST('x' AS DOUBLE)$ONE", nullptr, "execute 22018"},
            {"SELECT CAST('1e999' AS DECIMAL(5,2))$ONE", nullptr, "execute 22003"},
            {"SELECT CAST(? AS INT)$ONE", "x", "execute 22018"},
            {"SELECT CAST(? AS INT) + 1$ONE", "7", "1 rows"},
            {"SELECT CAST('x' AS INT)$ONE AND 1 = 0", nullptr, "execute 22018"},
            {"SELECT CASE WHEN 1 = 0 THEN CAST('x' AS INT) ELSE 1 END$ONE", nullptr, "1 rows"},
            {"SELECT CAST('7' AS INT), CAST('x' AS STRING)$ONE", nullptr, "1 rows"},
            // An EXISTS subquery's select list is never computed; an IN or a scalar
            // subquery's is, over no row too.
            {"SELECT COUNT(*)$ONE AND EXISTS (SELECT CAST('x' AS INT) FROM $ROWS r)", nullptr, "1 rows"},
            {"SELECT COUNT(*)$ONE AND NOT EXISTS (SELECT CAST('x' AS INT), r.k FROM $ROWS r)", nullptr, "1 rows"},
            {"SELECT COUNT(*)$ONE AND 1 IN (SELECT CAST('x' AS INT) FROM $ROWS r WHERE r.k IS NULL)", nullptr, "execute 22018"},
            {"SELECT (SELECT CAST('x' AS INT) FROM $ROWS r WHERE r.k IS NULL)$ONE", nullptr, "execute 22018"},
        };
        Handles asIs;
        ASSERT_TRUE(SQL_SUCCEEDED(asIs.DriverConnect(s_server->ConnectionKeys(";UseNativeQuery=1"))))
            << DescribeDiagnostics(SQL_HANDLE_DBC, asIs.Connection());
        SQLHSTMT nativeStatement = SQL_NULL_HSTMT;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, asIs.Connection(), &nativeStatement));
        for (const StageCase& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            EXPECT_EQ(c.m_stage, stageOf(m_statement, Place(c.m_text, LOCAL_ROAD), c.m_parameter)) << LOCAL_ROAD.m_name;
            EXPECT_EQ(c.m_stage, stageOf(m_statement, Place(c.m_text, PUSHED_ROAD), c.m_parameter)) << PUSHED_ROAD.m_name;
            EXPECT_EQ(c.m_stage, stageOf(nativeStatement, Place(c.m_text, PUSHED_ROAD), c.m_parameter)) << "sent as it is";
        }
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, nativeStatement));
        SQLFreeStmt(m_statement, SQL_RESET_PARAMS);
        const std::vector<AnswerCase> exists = {
            {"SELECT COUNT(*)$ONE AND EXISTS (SELECT CAST('x' AS INT) FROM $ROWS r)", {"-5(19,0)", "1"}},
            {"SELECT COUNT(*)$ONE AND NOT EXISTS (SELECT CAST('x' AS INT) FROM $ROWS r)", {"-5(19,0)", "0"}},
            {"SELECT COUNT(*)$ONE AND EXISTS (SELECT CAST('x' AS INT) FROM $ROWS r WHERE r.k IS NULL)", {"-5(19,0)", "0"}},
            {"SELECT COUNT(*) FROM $ROWS o WHERE EXISTS (SELECT CAST('x' AS INT) FROM $ROWS r WHERE r.k = o.k)", {"-5(19,0)", "2"}},
        };
        CheckBothRoads(exists, true);
        CheckSentAsWritten(exists);
    }

    // A value of the statement's own (of its parameters, reading no row) is the same in every
    // row of one execution and is computed anew for each: a prepared statement executed
    // again with other values answers with those.
    TEST_F(QuarventisLocalAnswersSparkTest, AValueOfTheParametersIsComputedAnewForEachExecution)
    {
        const std::string text = "SELECT CAST(? AS INT) + 1, UPPER(CONCAT(?, 'x')) FROM $ROWS r";
        const std::vector<std::pair<std::pair<const char*, const char*>, std::vector<std::string>>> executions = {
            {{"7", "a"}, {"8|AX", "8|AX"}},
            {{"8", "b"}, {"9|BX", "9|BX"}},
            {{"9", nullptr}, {"10|NULL", "10|NULL"}},
            {{"x", "c"}, {"error 22018"}},
            {{"-1", "d"}, {"0|DX", "0|DX"}},
        };
        for (const Road* road : {&PUSHED_ROAD, &LOCAL_ROAD})
        {
            SCOPED_TRACE(road->m_name);
            SQLFreeStmt(m_statement, SQL_CLOSE);
            const std::string placed = Place(text, *road);
            ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(placed.c_str())), SQL_NTS))
                << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            char number[16] = {};
            char word[16] = {};
            SQLLEN numberLength = SQL_NTS;
            SQLLEN wordLength = SQL_NTS;
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, number, sizeof(number), &numberLength));
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, word, sizeof(word), &wordLength));
            for (const auto& [values, rows] : executions)
            {
                SCOPED_TRACE(std::string(values.first) + ", " + (nullptr == values.second ? "NULL" : values.second));
                std::snprintf(number, sizeof(number), "%s", values.first);
                std::snprintf(word, sizeof(word), "%s", (nullptr == values.second) ? "" : values.second);
                wordLength = (nullptr == values.second) ? SQL_NULL_DATA : SQL_NTS;
                SQLFreeStmt(m_statement, SQL_CLOSE);
                std::vector<std::string> answer;
                if (!SQL_SUCCEEDED(SQLExecute(m_statement)))
                {
                    answer.push_back("error " + Diagnostics(SQL_HANDLE_STMT, m_statement).front().m_state);
                }
                for (SQLRETURN fetched = answer.empty() ? SQLFetch(m_statement) : SQL_NO_DATA; SQL_NO_DATA != fetched;
                     fetched = SQLFetch(m_statement))
                {
                    if (!SQL_SUCCEEDED(fetched))
                    {
                        answer.push_back("error " + Diagnostics(SQL_HANDLE_STMT, m_statement).front().m_state);
                        break;
                    }
                    std::string row;
                    for (SQLUSMALLINT column = 1; column <= 2; ++column)
                    {
                        char cell[64] = {};
                        SQLLEN length = 0;
                        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(m_statement, column, SQL_C_CHAR, cell, sizeof(cell), &length)));
                        row += (1 == column ? "" : "|") + ((SQL_NULL_DATA == length) ? std::string("NULL") : std::string(cell));
                    }
                    answer.push_back(row);
                }
                EXPECT_EQ(rows, answer);
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(m_statement, SQL_RESET_PARAMS));
        }
    }

    // Bytes that are no valid UTF-8, cast to text, are written out as the server writes them
    // (one replacement character for a surrogate, the server's count for every other invalid
    // form), read by UPPER as the server's UPPER reads them and counted by LENGTH as the
    // server counts them, read as narrow and as wide text alike.
    TEST_F(QuarventisLocalAnswersSparkTest, InvalidUtf8CastToTextIsWrittenAndCountedAsTheServerDoes)
    {
        const std::string r = "\xEF\xBF\xBD";
        // The bytes in digits, then the text written out, upper-cased, and its length.
        const std::vector<std::pair<std::string, std::string>> forms = {
            {"EDA080", r + "|" + r + r + r + "|1"},
            {"EDBFBF", r + "|" + r + r + r + "|1"},
            {"EDA0", r + "|" + r + r + "|1"},
            {"EDA080EDB080", r + r + "|" + r + r + r + r + r + r + "|2"},
            {"ED9FBF", "\xED\x9F\xBF|\xED\x9F\xBF|1"},
            {"8080", r + r + "|" + r + r + "|2"},
            {"BF41", r + "A|" + r + "A|2"},
            {"C080", r + r + "|" + r + r + "|2"},
            {"E08080", r + r + r + "|" + r + r + r + "|1"},
            {"F08F8080", r + r + r + r + "|" + r + r + r + r + "|1"},
            {"E282", r + "|" + r + "|1"},
            {"F09F98", r + "|" + r + "|1"},
            {"E28241", r + "A|" + r + "A|1"},
            {"F4908080", r + r + r + r + "|" + r + r + r + r + "|1"},
            {"F5808080", r + r + r + r + "|" + r + r + r + r + "|4"},
            {"C3A9FF41", "\xC3\xA9" + r + "A|\xC3\x89" + r + "A|3"},
        };
        std::vector<AnswerCase> cases;
        for (const auto& [digits, row] : forms)
        {
            const std::string text = "CAST(X'" + digits + "' AS STRING)";
            cases.push_back({"SELECT " + text + ", upper(" + text + "), length(" + text + ")$ONE", {"12(255,0)|12(255,0)|4(10,0)", row}});
        }
        CheckBothRoads(cases, true);
        CheckSentAsWritten(cases);
        // Read as wide text, each road gives the same characters.
        const auto wide = [&](const std::string& in_text) {
            SQLFreeStmt(m_statement, SQL_CLOSE);
            std::u16string cells;
            if (!SQL_SUCCEEDED(SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)) ||
                !SQL_SUCCEEDED(SQLFetch(m_statement)))
            {
                return u"error: " + std::u16string(u"?");
            }
            for (SQLUSMALLINT column = 1; column <= 2; ++column)
            {
                SQLWCHAR cell[64] = {};
                SQLLEN length = 0;
                EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(m_statement, column, SQL_C_WCHAR, cell, sizeof(cell), &length)));
                cells += std::u16string(reinterpret_cast<const char16_t*>(cell)) + u"|";
            }
            return cells;
        };
        for (const AnswerCase& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            EXPECT_TRUE(wide(Place(c.m_text, PUSHED_ROAD)) == wide(Place(c.m_text, LOCAL_ROAD)));
        }
    }

    // SOUNDEX takes text alone: any other argument is refused on every road, the error of
    // the server's class (a statement the server cannot compile), and NULL is NULL.
    TEST_F(QuarventisLocalAnswersSparkTest, SoundexOfAnythingButTextIsRefused)
    {
        for (const char* argument : {"12", "CAST(NULL AS INT)", "X'41'", "DATE '2024-01-01'", "true", "CAST(1.5 AS DOUBLE)"})
        {
            const std::string text = std::string("SELECT soundex(") + argument + ")$ONE";
            SCOPED_TRACE(text);
            for (const Road* road : {&LOCAL_ROAD, &PUSHED_ROAD})
            {
                const std::vector<std::string> rows = Answer(Place(text, *road), true);
                ASSERT_EQ(1u, rows.size()) << road->m_name;
                EXPECT_EQ(0u, rows[0].rfind("error 42", 0)) << road->m_name << ": " << rows[0];
            }
        }
        CheckBothRoads({{"SELECT soundex(NULL), soundex('Robert'), soundex(CAST(NULL AS STRING))$ONE", {"12(255,0)|12(255,0)|12(255,0)", "NULL|R163|NULL"}}},
                       true);
    }

    // Values inserted into a BOOLEAN column of a "#" table and of a server table read back
    // alike: a number as its truth (0 false), a truth literal as itself; a text is refused as
    // the server refuses it for any column that is no text, with its state.
    TEST_F(QuarventisLocalAnswersSparkTest, ValuesInsertedIntoATruthColumnReadAsTheServerReadsThem)
    {
        ServiceServerProcess forwarding(QuarventisConfiguration().Folder(), s_spark.m_version, 0xA50A, "[]",
                                        "\"forwardPort\": " + std::to_string(s_spark.m_port) + ", \"forwardWaitMs\": 2000");
        Handles own;
        ASSERT_TRUE(SQL_SUCCEEDED(own.DriverConnect(forwarding.ConnectionKeys(ENGINE_KEYS))))
            << DescribeDiagnostics(SQL_HANDLE_DBC, own.Connection());
        RunEach(own.Connection(), {"DROP TABLE IF EXISTS e2e_truth_rows", "CREATE TABLE e2e_truth_rows (k INT, v BOOLEAN, i INT) USING parquet",
                                   "CREATE TABLE `#e2e_truth_rows` (k INT, v BOOLEAN, i INT)"});
        ASSERT_FALSE(HasFailure());
        SQLHSTMT statement = SQL_NULL_HSTMT;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, own.Connection(), &statement));
        std::swap(statement, m_statement);
        // The state of the first diagnostic of the statement's execution; "" when it succeeds.
        const auto executed = [&](const std::string& in_text) -> std::string {
            SQLFreeStmt(m_statement, SQL_CLOSE);
            if (SQL_SUCCEEDED(SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)))
            {
                return "";
            }
            const std::string diagnostics = DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            const std::size_t at = diagnostics.find('[');
            return (std::string::npos == at) ? diagnostics : diagnostics.substr(at + 1, 5);
        };
        for (const std::string table : {"e2e_truth_rows", "`#e2e_truth_rows`"})
        {
            SCOPED_TRACE(table);
            EXPECT_EQ("", executed("INSERT INTO " + table + " VALUES (1, false, 1), (2, 0, 2), (3, TRUE, 3), (4, 1, 4), (5, 0.0, 5)"));
            EXPECT_EQ((std::vector<std::string>{"1|0", "2|0", "3|1", "4|1", "5|0"}), Answer("SELECT k, v FROM " + table + " ORDER BY k"));
            for (const char* refused : {"(6, 'false', 6)", "(7, 'true', 7)", "(8, true, '8')", "(9, true, ' 9 ')"})
            {
                SCOPED_TRACE(refused);
                EXPECT_EQ("KD000", executed("INSERT INTO " + table + " VALUES " + refused));
            }
            EXPECT_EQ((std::vector<std::string>{"5"}), Answer("SELECT COUNT(*) FROM " + table));
        }
        std::swap(statement, m_statement);
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        RunEach(own.Connection(), {"DROP TABLE `#e2e_truth_rows`"});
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
            // Timestamps (and a timestamp and a date) differ by days, hours, minutes and seconds.
            {"SELECT ts - TIMESTAMP '2024-01-01 00:00:00', ts - TIMESTAMP '2024-03-02 00:00:00' FROM"
             " (SELECT TIMESTAMP '2024-03-01 12:30:00.5' AS ts$ONE) x",
             {"60 12:30:00.500000000|-0 11:29:59.500000000"}},
            {"SELECT ts - {d '2024-02-28'}, {d '2024-02-28'} - ts FROM (SELECT TIMESTAMP '2024-03-01 12:30:00.123456' AS ts$ONE) x",
             {"2 12:30:00.123456000|-2 12:30:00.123456000"}},
        });
    }

    // Each case below also compares the described columns (the first row: SQL type, size,
    // decimal digits) and floating cells to the last bit.

    TEST_F(QuarventisLocalAnswersSparkTest, IntegerArithmeticIsExactAndChecked)
    {
        const std::string i = " FROM (SELECT CAST(2147483647 AS INT) AS i$ONE) x";
        CheckBothRoads({
            {"SELECT 1 + 1, CAST(9007199254740993 AS BIGINT) + 0$ONE", {"4(10,0)|-5(19,0)", "2|9007199254740993"}},
            {"SELECT i - 1, 7 / 2, i * 0, -1 * i" + i, {"4(10,0)|8|4(10,0)|4(10,0)", "2147483646|3.5|0|-2147483647"}},
            // Beyond the width the server's ANSI mode raises an overflow.
            {"SELECT i * 2" + i, {"error 22003"}},
            {"SELECT i + 1" + i, {"error 22003"}},
            {"SELECT CAST(9223372036854775807 AS BIGINT) + 1$ONE", {"error 22003"}},
            {"SELECT CAST(100 AS TINYINT) + CAST(27 AS TINYINT), CAST(-1 AS SMALLINT) * i" + i,
             {"-6(3,0)|4(10,0)", "127|-2147483647"}},
            {"SELECT SUM(v), SUM(CASE WHEN v > 0 THEN 1 ELSE 0 END) FROM (SELECT 2147483647 AS v FROM $ROWS r) x",
             {"-5(19,0)|-5(19,0)", "4294967294|2"}},
        }, true);
    }

    // a DIV b: a BIGINT truncated toward zero, of integers (text read as a BIGINT) or of
    // decimals, whose whole quotient past BIGINT keeps its low 64 bits; by zero 22012, the
    // smallest BIGINT by -1 22003; a floating number, a date, a truth value or bytes refused.
    // The word is a name where no operands stand around it. Pushed down it is sent as DIV.
    TEST_F(QuarventisLocalAnswersSparkTest, IntegralDivisionAnswersAsTheServer)
    {
        const std::string x = " FROM (SELECT CAST(7 AS INT) AS i, CAST(-7 AS BIGINT) AS b, CAST(-7.5 AS DECIMAL(10,2)) AS d,"
                              " CAST(7.9 AS DOUBLE) AS f, CAST(2 AS TINYINT) AS t, CAST(2 AS SMALLINT) AS sm$ONE) x";
        const std::string bigints7 = "-5(19,0)|-5(19,0)|-5(19,0)|-5(19,0)|-5(19,0)|-5(19,0)|-5(19,0)";
        const std::vector<AnswerCase> cases = {
            {"SELECT 7 DIV 2, -7 DIV 2, 7 div -2, 7 Div+2, 1 + 7 DIV 2 * 3, 7 DIV 2 DIV 2, 7 DIV 3 % 2$ONE", {bigints7, "3|-3|-3|3|10|1|0"}},
            {"SELECT i DIV t, b DIV 2, d DIV 2, i DIV d, d DIV 0.5, t DIV sm, d DIV 0.001" + x, {bigints7, "3|-3|-3|0|-15|1|-7500"}},
            {"SELECT NULL DIV 2, i DIV CAST(NULL AS DECIMAL(5,2)), '7' DIV 2, 7 DIV '2'" + x,
             {"-5(19,0)|-5(19,0)|-5(19,0)|-5(19,0)", "NULL|NULL|3|3"}},
            {"SELECT SUM(i) DIV 2" + x, {"-5(19,0)", "3"}},
            {"SELECT 2147483647 DIV -1, -2147483648 DIV -1, CAST(-128 AS TINYINT) DIV CAST(-1 AS TINYINT)$ONE",
             {"-5(19,0)|-5(19,0)|-5(19,0)", "-2147483647|2147483648|128"}},
            {"SELECT CAST(99999999999999999999999999999999999999 AS DECIMAL(38,0)) DIV 1, CAST(9223372036854775808 AS DECIMAL(19,0)) DIV 1,"
             " CAST(-9223372036854775809 AS DECIMAL(19,0)) DIV 1, CAST(18446744073709551617.9 AS DECIMAL(21,1)) DIV 1$ONE",
             {"-5(19,0)|-5(19,0)|-5(19,0)|-5(19,0)", "687399551400673279|-9223372036854775808|9223372036854775807|1"}},
            {"SELECT k FROM (SELECT 7 AS k$ONE) y WHERE k DIV 2 = 3 AND CASE WHEN true THEN 9 END DIV (2) = 4", {"4(10,0)", "7"}},
            {"SELECT 7 div, t.div DIV 2 FROM (SELECT 5 AS div$ONE) t", {"4(10,0)|-5(19,0)", "7|2"}},
            {"SELECT i DIV 0" + x, {"error 22012"}},
            {"SELECT d DIV CAST(0 AS DECIMAL(3,1))" + x, {"error 22012"}},
            {"SELECT CAST(-9223372036854775808 AS BIGINT) DIV -1$ONE", {"error 22003"}},
            {"SELECT '7.9' DIV 2$ONE", {"error 22018"}},
            {"SELECT f DIV 2" + x, {"error 42K09"}},
            {"SELECT 7.5 DIV 1.0E0$ONE", {"error 42K09"}},
            {"SELECT DATE '2020-01-01' DIV 2$ONE", {"error 42K09"}},
            {"SELECT true DIV 2$ONE", {"error 42K09"}},
            {"SELECT X'01' DIV 2$ONE", {"error 42K09"}},
            {"SELECT '7' DIV d" + x, {"error 42K09"}},
        };
        CheckBothRoads(cases, true);
        CheckSentAsWritten(cases);
        const std::vector<std::string> sent = SentDuring([&] { Answer(Place("SELECT 7 DIV 2$ONE", PUSHED_ROAD)); });
        ASSERT_FALSE(sent.empty());
        EXPECT_NE(std::string::npos, sent.back().find("(7 DIV 2)")) << sent.back();
    }

    TEST_F(QuarventisLocalAnswersSparkTest, DecimalResultsTakeTheServerTypes)
    {
        const std::string m = " FROM (SELECT CAST(1.5 AS DECIMAL(20,6)) AS m$ONE) x";
        CheckBothRoads({
            {"SELECT ROUND(m, 0), FLOOR(m), CEILING(m), {fn TRUNCATE(m, 0)}, ROUND(-m, 1), ROUND(m, 9), ROUND(m, -1)" + m,
             {"3(15,0)|3(15,0)|3(15,0)|3(15,0)|3(16,1)|3(21,6)|3(15,0)", "2|1|2|1|-1.5|1.500000|0"}},
            {"SELECT m / 3, m * m, m + 1, -m, CAST(2 AS DECIMAL(20,6)) / 3, 123.45 * 2" + m,
             {"3(22,8)|3(38,9)|3(21,6)|3(20,6)|3(22,8)|3(7,2)", ".50000000|2.250000000|2.500000|-1.500000|.66666667|246.90"}},
            {"SELECT SUM(m), AVG(m) FROM (SELECT CAST(1.5 AS DECIMAL(20,6)) AS m FROM $ROWS r) x",
             {"3(30,6)|3(24,10)", "3.000000|1.5000000000"}},
            {"SELECT CAST(-0.000001 AS DECIMAL(20,0)), -(m - m), ROUND(-0.4, 0)" + m, {"3(20,0)|3(21,6)|3(1,0)", "0|0|0"}},
            // A remainder has the fewer integral digits of its operands and the larger scale
            // (an integer column counts its type's digits, a BIGINT twenty, an integer literal
            // its own), its dividend's sign, and every digit however wide the dividend.
            {"SELECT MOD(p, bi), MOD(p, i), {fn MOD(p, bi)}, MOD(bi, p), MOD(p, 7), MOD(7, p), MOD(p, 2.5), MOD(p, t)"
             " FROM (SELECT CAST(12345678.91 AS DECIMAL(10,2)) AS p, CAST(7 AS BIGINT) AS bi, CAST(7 AS INT) AS i, CAST(7 AS TINYINT) AS t$ONE) x",
             {"3(10,2)|3(10,2)|3(10,2)|3(10,2)|3(3,2)|3(3,2)|3(3,2)|3(5,2)", "2.91|2.91|2.91|7.00|2.91|7.00|1.41|2.91"}},
            {"SELECT MOD(p, d), MOD(d, p), MOD(-p, d), MOD(p, -d), MOD(CAST(7.5 AS DECIMAL(38,2)), CAST(2 AS DECIMAL(38,10))),"
             " MOD(CAST(9 AS BIGINT), CAST(99999999999999999999.5 AS DECIMAL(38,1))), MOD(-7.5, 2)"
             " FROM (SELECT CAST(-7.5 AS DECIMAL(10,2)) AS p, CAST(2.25 AS DECIMAL(5,3)) AS d$ONE) x",
             {"3(5,3)|3(5,3)|3(5,3)|3(5,3)|3(38,10)|3(21,1)|3(2,1)", "-.750|2.250|.750|-.750|1.5000000000|9.0|-1.5"}},
        }, true);
    }

    // A decimal zero has no sign however it is made (negation, differences, products of a
    // negative, rounding and truncating small negatives, remainders, sums to zero): its
    // SQL_C_NUMERIC struct says positive, as the server's does. Cells are the structs.
    TEST_F(QuarventisLocalAnswersSparkTest, DecimalZerosHaveNoSign)
    {
        m_decimalsAsStructs = true;
        const std::string zero = " FROM (SELECT CAST(0 AS DECIMAL(20,6)) AS m$ONE) x";
        const std::string sums = " FROM (SELECT CAST(-2.5 AS DECIMAL(20,6)) AS v$ONE UNION ALL SELECT CAST(2.5 AS DECIMAL(20,6))$ONE) x";
        const std::vector<AnswerCase> asWritten = {
            {"SELECT CAST(-0.000001 AS DECIMAL(20,0)), -m, m - m, m * -1, -m * 2, m / -3, -(m - m)" + zero,
             {"3(20,0)|3(20,6)|3(21,6)|3(22,6)|3(22,6)|3(22,8)|3(21,6)", "0e-0|0e-6|0e-6|0e-6|0e-6|0e-8|0e-6"}},
            {"SELECT ROUND(-0.04, 1), ROUND(-0.4, 0), CEILING(-0.4), FLOOR(0.4), CEILING(CAST(-0.4 AS DECIMAL(20,6))),"
             " ROUND(CAST(-0.000001 AS DECIMAL(20,6)), 2), ROUND(CAST(-0.4 AS DECIMAL(20,6)), -1)$ONE",
             {"3(2,1)|3(1,0)|3(1,0)|3(1,0)|3(15,0)|3(17,2)|3(15,0)", "0e-1|0e-0|0e-0|0e-0|0e-0|0e-2|0e-0"}},
            {"SELECT ABS(-m), MOD(-m, 1), MOD(CAST(-2 AS DECIMAL(5,1)), 1), -m % 1, ROUND(-m, 2)" + zero,
             {"3(20,6)|3(7,6)|3(2,1)|3(7,6)|3(17,2)", "0e-6|0e-6|0e-1|0e-6|0e-2"}},
            {"SELECT SUM(v), AVG(v), MIN(v) - MIN(v), MAX(v) - MAX(v)" + sums,
             {"3(30,6)|3(24,10)|3(21,6)|3(21,6)", "0e-6|0e-10|0e-6|0e-6"}},
            {"SELECT v - MIN(v) FROM (SELECT CAST(-2.5 AS DECIMAL(20,6)) AS v$ONE) x GROUP BY v", {"3(21,6)", "0e-6"}},
            // The control: a negative value keeps its sign.
            {"SELECT -m, ROUND(-m, 0) FROM (SELECT CAST(1.5 AS DECIMAL(20,6)) AS m$ONE) x", {"3(20,6)|3(15,0)", "-1500000e-6|-2e-0"}},
        };
        CheckBothRoads(asWritten, true);
        CheckSentAsWritten(asWritten);
        CheckBothRoads({
            {"SELECT {fn ROUND(-0.04, 1)}, {fn TRUNCATE(-0.4, 0)}, {fn TRUNCATE(CAST(-0.000001 AS DECIMAL(20,6)), 0)}, {fn MOD(-m, 1)}" + zero,
             {"3(2,1)|3(1,0)|3(15,0)|3(7,6)", "0e-1|0e-0|0e-0|0e-6"}},
        }, true);
    }

    // ROUND of one value rounds it to a whole number, as ROUND(x, 0): the same value and type
    // on every road, whatever the operand's type.
    TEST_F(QuarventisLocalAnswersSparkTest, RoundOfOneValueRoundsToAWholeNumber)
    {
        const std::vector<AnswerCase> cases = {
            {"SELECT ROUND(m), ROUND(-m), ROUND(CAST(-0.4 AS DECIMAL(20,6))), ROUND(1.5), ROUND(-0.5)"
             " FROM (SELECT CAST(2.5 AS DECIMAL(20,6)) AS m$ONE) x",
             {"3(15,0)|3(15,0)|3(15,0)|3(2,0)|3(1,0)", "3|-3|0|2|-1"}},
            {"SELECT ROUND(CAST(7 AS INT)), ROUND(CAST(-7 AS BIGINT)), ROUND(CAST(3 AS TINYINT)), ROUND(CAST(2.5 AS DOUBLE)),"
             " ROUND(CAST(-0.5 AS DOUBLE)), ROUND(CAST(2.5 AS FLOAT)), ROUND('2.5')$ONE",
             {"4(10,0)|-5(19,0)|-6(3,0)|8|8|7|8", "7|-7|3|3|-1|3|3"}},
        };
        CheckBothRoads(cases, true);
        CheckSentAsWritten(cases);
        CheckBothRoads({
            {"SELECT {fn ROUND(CAST(2.5 AS DOUBLE))}, {fn ROUND(CAST(2.55 AS DOUBLE), 1)}, {fn ROUND(m)}, {fn ROUND(m, 1)}"
             " FROM (SELECT CAST(2.5 AS DECIMAL(20,6)) AS m$ONE) x",
             {"8|8|3(15,0)|3(16,1)", "3|2.6000000000000001|3|2.5"}},
        }, true);
    }

    // BROUND rounds half-way values to the even neighbour, in ROUND's types: a decimal to
    // the places kept, an integer in its own type (22003 past it), a double or float by its
    // shortest decimal text (2.675 is half-way though its binary value lies below), text
    // read as a DOUBLE. ROUND reads doubles by that text too. Pushed down it is sent as BROUND.
    TEST_F(QuarventisLocalAnswersSparkTest, HalfEvenRoundingAnswersAsTheServer)
    {
        const std::vector<AnswerCase> cases = {
            {"SELECT BROUND(2.5), BROUND(2.345, 2), BROUND(25, -1), BROUND(-0.5), BROUND(CAST(-2.5 AS DECIMAL(20,6))),"
             " BROUND(CAST(15 AS DECIMAL(20,6)), -1), BROUND(CAST(99.5 AS DECIMAL(3,1))), BROUND(CAST(1234.5 AS DECIMAL(10,1)), -40)$ONE",
             {"3(2,0)|3(4,2)|4(10,0)|3(1,0)|3(15,0)|3(15,0)|3(3,0)|3(38,0)", "2|2.34|20|0|-2|20|100|0"}},
            {"SELECT BROUND(CAST(2.5 AS DOUBLE)), BROUND(CAST(-0.5 AS DOUBLE)), BROUND(CAST(0.125 AS DOUBLE), 2),"
             " BROUND(CAST(2.675 AS DOUBLE), 2), BROUND(CAST(1.005 AS DOUBLE), 2), BROUND(CAST(1.5e308 AS DOUBLE), -308),"
             " BROUND(CAST(25 AS DOUBLE), -1)$ONE",
             {"8|8|8|8|8|8|8", "2|0|0.12|2.6800000000000002|1|inf|20"}},
            {"SELECT BROUND(CAST(2.5 AS FLOAT)), BROUND(CAST(2.675 AS FLOAT), 2), BROUND(CAST(0.125 AS FLOAT), 2), BROUND(CAST(25 AS BIGINT), -1),"
             " BROUND(CAST(35 AS SMALLINT), -1), BROUND(CAST(125 AS TINYINT), -1), BROUND(CAST(-2147483648 AS INT), -9)$ONE",
             {"7|7|7|-5(19,0)|5(5,0)|-6(3,0)|4(10,0)", "2|2.6700000762939453|0.11999999731779099|20|40|120|-2000000000"}},
            {"SELECT BROUND('2.5'), BROUND('25', -1), BROUND('-0.5'), BROUND(NULL), BROUND(CAST(NULL AS INT), -1), BROUND(CAST(NULL AS DOUBLE), 1)$ONE",
             {"8|8|8|8|4(10,0)|8", "2|20|0|NULL|NULL|NULL"}},
            {"SELECT BROUND(' 3.5 '), ROUND('\t2.5\n'), ABS(' -1.5')$ONE", {"8|8|8", "4|3|1.5"}},
            {"SELECT BROUND(' ')$ONE", {"error 22018"}},
            {"SELECT ROUND(CAST(1.005 AS DOUBLE), 2), ROUND(CAST(0.285 AS DOUBLE), 2), ROUND(CAST(2.675 AS FLOAT), 2),"
             " ROUND(CAST(1.7976931348623157e308 AS DOUBLE), -308)$ONE",
             {"8|8|7|8", "1.01|0.28999999999999998|2.6700000762939453|inf"}},
            {"SELECT BROUND(2.5, NULL), ROUND(CAST(2.25 AS DECIMAL(5,2)), NULL)$ONE", {"3(2,0)|3(4,0)", "NULL|NULL"}},
            {"SELECT BROUND(CAST(127 AS TINYINT), -1)$ONE", {"error 22003"}},
            {"SELECT ROUND(CAST(99999999999999999999999999999999999999 AS DECIMAL(38,0)), -1)$ONE", {"error 22003"}},
            {"SELECT BROUND(CAST(-9999999999999999999999999999999999999.5 AS DECIMAL(38,1)))$ONE", {"3(38,0)", "-10000000000000000000000000000000000000"}},
            {"SELECT BROUND(CAST(9223372036854775807 AS BIGINT), -1)$ONE", {"error 22003"}},
            {"SELECT BROUND('x')$ONE", {"error 22018"}},
            // Of no number nor text, or to places read from rows, the server refuses the call.
            {"SELECT BROUND(true)$ONE", {"error 42K09"}},
            {"SELECT BROUND(DATE '2020-01-01')$ONE", {"error 42K09"}},
            {"SELECT ROUND(X'01')$ONE", {"error 42K09"}},
            {"SELECT BROUND(2.5, n) FROM (SELECT 1 AS n$ONE) x", {"error 42K09"}},
            {"SELECT ROUND(2.5, n + 1) FROM (SELECT 1 AS n$ONE) x", {"error 42K09"}},
            {"SELECT BROUND(CAST(2.5 AS DOUBLE), 1 - 1), BROUND(CAST(2.25 AS DOUBLE), 1 + 0) FROM (SELECT 1 AS n$ONE) x", {"8|8", "2|2.2000000000000002"}},
        };
        CheckBothRoads(cases, true);
        CheckSentAsWritten(cases);
        // TRUNCATE of a REAL is a DOUBLE cut from the REAL's value at 7 places (a REAL 0.57 cuts
        // to 0.57, not 0.56); from 1e15 on the value is kept whole. Past what the server's decimal
        // of a REAL (1e7) or a double (1e15) holds, places before the point still cut it.
        CheckBothRoads({{"SELECT {fn TRUNCATE(CAST(0.57 AS FLOAT), 2)}, {fn TRUNCATE(CAST(-0.57 AS FLOAT), 1)}, {fn TRUNCATE(CAST(1.1 AS REAL), 1)},"
                         " {fn TRUNCATE(CAST(123.456 AS FLOAT), -1)}, {fn TRUNCATE(CAST(0.12345678 AS FLOAT), 8)}, {fn TRUNCATE(CAST(1e-8 AS FLOAT), 9)},"
                         " {fn TRUNCATE(CAST(2.5e15 AS FLOAT), 0)}, {fn TRUNCATE(CAST(NULL AS FLOAT), 1)}$ONE",
                         {"8|8|8|8|8|8|8|8", "0.56999999999999995|-0.5|1.1000000000000001|120|0.12345680000000001|0|2500000068141056|NULL"}},
                        {"SELECT {fn TRUNCATE(CAST(12345678.0 AS FLOAT), 1)}, {fn TRUNCATE(CAST(-12345678.0 AS FLOAT), -2)},"
                         " {fn TRUNCATE(CAST(1.2345678901234e16 AS DOUBLE), -3)}, {fn TRUNCATE(CAST(-1e300 AS DOUBLE), -400)},"
                         " {fn TRUNCATE(CAST('Infinity' AS DOUBLE), -2)}$ONE",
                         {"8|8|8|8|8", "12345678|-12345600|12345678901234000|0|inf"}}},
                       true);
        const std::vector<std::string> sent = SentDuring([&] { Answer(Place("SELECT BROUND(CAST(2.5 AS DOUBLE)), bround(7, -1)$ONE", PUSHED_ROAD)); });
        ASSERT_FALSE(sent.empty());
        EXPECT_NE(std::string::npos, sent.back().find("BROUND(CAST(2.5 AS DOUBLE), 0)")) << sent.back();
        // The name as the statement spells it: the server reads it without regard to case.
        EXPECT_NE(std::string::npos, sent.back().find("bround(7, -1)")) << sent.back();
    }

    // A value the server fails on while it plans the statement (a cast or a division of a
    // group's aggregate, folded to a constant) has the error's own state on every road, as the
    // same failure over rows has: the server sends the general HY000 there and names the state
    // in its message.
    TEST_F(QuarventisLocalAnswersSparkTest, AFailureWhileTheServerPlansTheStatementHasTheErrorsOwnState)
    {
        const std::string t = " FROM (SELECT 1 AS k, 'x' AS s$ONE) t";
        const std::vector<AnswerCase> cases = {
            {"SELECT k" + t + " GROUP BY k HAVING MAX(s) > 1", {"error 22018"}},
            {"SELECT k" + t + " GROUP BY k HAVING CAST(MAX(s) AS INT) > 1", {"error 22018"}},
            {"SELECT CAST(MAX(s) AS INT)" + t, {"error 22018"}},
            {"SELECT k" + t + " GROUP BY k HAVING MAX(k) / 0 > 1", {"error 22012"}},
            {"SELECT k" + t + " GROUP BY k HAVING MAX(s) = 'x'", {"4(10,0)", "1"}},
        };
        CheckBothRoads(cases, true);
        CheckSentAsWritten(cases);
    }

    // A decimal cast to text is the server's text of it: every digit of its scale, a zero
    // before the point, zero unsigned and with its scale, 38 digits whole.
    TEST_F(QuarventisLocalAnswersSparkTest, DecimalsAsTextAreTheServersText)
    {
        const std::vector<AnswerCase> cases = {
            {"SELECT CAST(-m AS STRING), CONCAT('a', -m), CAST(CAST(-0.000001 AS DECIMAL(20,0)) AS STRING), CAST(CAST(0 AS DECIMAL(10,2)) AS STRING),"
             " CAST(0.5 AS STRING), CAST(-0.05 AS STRING), CONCAT(CAST(0 AS DECIMAL(5,2)), 'x')"
             " FROM (SELECT CAST(0 AS DECIMAL(20,6)) AS m$ONE) x",
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)", "0.000000|a0.000000|0|0.00|0.5|-0.05|0.00x"}},
            {"SELECT CAST(CAST(-12345678901234567890123456789012345678 AS DECIMAL(38,0)) AS STRING),"
             " CAST(CAST(0.00000000000000000000000000000000000001 AS DECIMAL(38,38)) AS STRING),"
             " CAST(CAST(-0.5 AS DECIMAL(38,37)) AS STRING), CAST(CAST(7 AS DECIMAL(5,0)) AS STRING),"
             " CONCAT(CAST(-0.05 AS DECIMAL(5,2)), '/', CAST(0.5 AS DECIMAL(3,1)), '/', CAST(12.50 AS DECIMAL(6,3)))$ONE",
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)",
              "-12345678901234567890123456789012345678|0.00000000000000000000000000000000000001|-0.5000000000000000000000000000000000000|7|"
              "-0.05/0.5/12.500"}},
        };
        CheckBothRoads(cases, true);
        CheckSentAsWritten(cases);
        CheckBothRoads({
            {"SELECT {fn CONVERT(-0.0, SQL_VARCHAR)}, {fn CONVERT(-m, SQL_VARCHAR)}, {fn CONVERT(CAST(0.25 AS DECIMAL(4,3)), SQL_VARCHAR)}"
             " FROM (SELECT CAST(0 AS DECIMAL(20,6)) AS m$ONE) x",
             {"12(255,0)|12(255,0)|12(255,0)", "0.0|0.000000|0.250"}},
        }, true);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, NegativeZeroAndNaNOrderAsTheServer)
    {
        const std::string zeros = "(SELECT CAST(0 AS DOUBLE) AS d$ONE UNION ALL SELECT -CAST(0 AS DOUBLE)$ONE) x";
        const std::string nan = "(SELECT CAST('NaN' AS DOUBLE) AS d$ONE UNION ALL SELECT CAST('Infinity' AS DOUBLE)$ONE"
                                " UNION ALL SELECT -CAST(0 AS DOUBLE)$ONE) x";
        const std::string negativeZeros = "(SELECT -CAST(0 AS DOUBLE) AS d$ONE UNION ALL SELECT -CAST(0 AS DOUBLE)$ONE) x";
        const std::string nans = "(SELECT CAST('NaN' AS DOUBLE) AS d$ONE UNION ALL SELECT CAST('NaN' AS DOUBLE)$ONE) x";
        CheckBothRoads({
            {"SELECT MIN(d), MAX(d) FROM " + zeros, {"8|8", "0|0"}},
            {"SELECT MIN(d), MAX(d) FROM " + nan, {"8|8", "-0|nan"}},
            // A key of -0.0 and 0.0 is one key, 0.0; NaN equals NaN.
            {"SELECT d, COUNT(*) FROM " + zeros + " GROUP BY d", {"8|-5(19,0)", "0|2"}},
            {"SELECT d, COUNT(*) FROM " + negativeZeros + " GROUP BY d", {"8|-5(19,0)", "0|2"}},
            {"SELECT DISTINCT d FROM " + negativeZeros, {"8", "0"}},
            {"SELECT d FROM " + negativeZeros + " UNION SELECT d FROM " + zeros, {"8", "0"}},
            {"SELECT d, COUNT(*) FROM " + nans + " GROUP BY d", {"8|-5(19,0)", "nan|2"}},
            {"SELECT DISTINCT d FROM " + nans, {"8", "nan"}},
            {"SELECT {fn ROUND(-CAST(0.01 AS DOUBLE), 1)}, {fn TRUNCATE(-CAST(0.5 AS DOUBLE), 0)}, SIGN(-CAST(0 AS DOUBLE))$ONE",
             {"8|8|8", "0|0|-0"}},
        }, true);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, NaNAndInfinitiesAreValues)
    {
        const std::string d = " FROM (SELECT CAST('Infinity' AS DOUBLE) AS d, CAST(1e308 AS DOUBLE) AS b$ONE) x";
        CheckBothRoads({
            {"SELECT d * 0, d - d, b * b, -b * b" + d, {"8|8|8|8", "nan|nan|inf|-inf"}},
            {"SELECT {fn POWER(b, 2)}, {fn EXP(b)}, {fn SQRT(-b)}, {fn LOG(-b)}, {fn LOG(0 * b)}" + d,
             {"8|8|8|8|8", "inf|inf|nan|NULL|NULL"}},
            // Beyond the REAL range a cast gives the infinity.
            {"SELECT CAST(b AS REAL), CAST(-b AS FLOAT), CAST(d AS REAL)" + d, {"7|7|7", "inf|-inf|inf"}},
            // A DOUBLE meets a REAL as a DOUBLE, whatever its magnitude.
            {"SELECT COUNT(*) FROM (SELECT CAST(1e308 AS DOUBLE) AS d, CAST(2.5 AS REAL) AS f$ONE) x WHERE d = f OR d > f",
             {"-5(19,0)", "1"}},
            {"SELECT COUNT(*) FROM (SELECT CAST(1e308 AS DOUBLE) AS d FROM $ROWS r) a JOIN (SELECT CAST(2.5 AS REAL) AS f FROM $ROWS r) b"
             " ON a.d = b.f",
             {"-5(19,0)", "0"}},
        }, true);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, LengthsOfTextInCharactersOctetsAndBits)
    {
        CheckBothRoads({
            {"SELECT CHAR_LENGTH(s), OCTET_LENGTH(s), {fn BIT_LENGTH(s)}, CHARACTER_LENGTH(s) FROM (SELECT 'Été ' AS s$ONE) x",
             {"4(10,0)|4(10,0)|4(10,0)|4(10,0)", "4|6|48|4"}},
            {"SELECT CHAR_LENGTH(''), OCTET_LENGTH(CAST(NULL AS VARCHAR(3)))$ONE", {"4(10,0)|4(10,0)", "0|NULL"}},
        }, true);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, SortedRowsKeepTheirWholeValues)
    {
        // A cast to a shorter text type cuts nothing, sorted or not.
        CheckBothRoads({
            {"SELECT k, CAST(s AS VARCHAR(3)) FROM (SELECT 2 AS k, 'Été ' AS s$ONE UNION ALL SELECT 1, 'ab'$ONE) x ORDER BY k",
             {"1|ab", "2|Été "}},
            {"SELECT k, CAST(s AS VARCHAR(3)) FROM (SELECT 2 AS k, 'Été ' AS s$ONE UNION ALL SELECT 1, 'ab'$ONE) x", {"2|Été ", "1|ab"}},
        });
    }

    TEST_F(QuarventisLocalAnswersSparkTest, NamesOfDaysAndMonthsAndCodesOfCharacters)
    {
        CheckBothRoads({
            {"SELECT {fn MONTHNAME({d '2024-02-29'})}, {fn DAYNAME({d '2024-02-29'})}, {fn ASCII('')}, {fn ASCII('Été')}$ONE",
             {"Feb|Thu|0|201"}},
        });
    }

    TEST_F(QuarventisLocalAnswersSparkTest, ApproximateNumbersAsTextAreTheServersText)
    {
        const auto text = [](const std::string& in_value) {
            return "SELECT {fn CONVERT(v, SQL_VARCHAR)}, CAST(-v AS VARCHAR(30)) FROM (SELECT " + in_value + " AS v$ONE) x";
        };
        CheckBothRoads({
            {text("CAST(0 AS DOUBLE)"), {"0.0|-0.0"}},
            {text("CAST('Infinity' AS DOUBLE)"), {"Infinity|-Infinity"}},
            {text("CAST('NaN' AS DOUBLE)"), {"NaN|NaN"}},
            {text("CAST(1e308 AS DOUBLE)"), {"1.0E308|-1.0E308"}},
            {text("CAST(4.9e-324 AS DOUBLE)"), {"4.9E-324|-4.9E-324"}},
            {text("CAST(0.1 AS DOUBLE)"), {"0.1|-0.1"}},
            {text("CAST(1234567.0 AS DOUBLE)"), {"1234567.0|-1234567.0"}},
            {text("CAST(10000000.0 AS DOUBLE)"), {"1.0E7|-1.0E7"}},
            {text("CAST(0.001 AS DOUBLE)"), {"0.001|-0.001"}},
            {text("CAST(0.0001 AS DOUBLE)"), {"1.0E-4|-1.0E-4"}},
            {text("CAST(0.1 AS REAL)"), {"0.1|-0.1"}},
            {text("CAST(1e20 AS REAL)"), {"1.0E20|-1.0E20"}},
        });
    }

    TEST_F(QuarventisLocalAnswersSparkTest, ResultColumnsAreDescribedAsTheServerDescribesThem)
    {
        const std::string m = " FROM (SELECT CAST(1.5 AS DECIMAL(20,6)) AS m$ONE) x";
        const std::vector<AnswerCase> cases = {
            // Text of every kind is the server's STRING of the default length.
            {"SELECT 'a', '', CAST('x' AS VARCHAR(10)), CAST('x' AS CHAR(3)), {fn UCASE('ab')}, CONCAT('a', 'b')$ONE",
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)", "a||x|x|AB|ab"}},
            {"SELECT 1 = 1, CAST(NULL AS INT), NULL, {fn LENGTH('ab')}$ONE", {"-7(1,0)|4(10,0)|12(255,0)|4(10,0)", "1|NULL|NULL|2"}},
            {"SELECT COUNT(*), COUNT(DISTINCT k) FROM $ROWS r", {"-5(19,0)|-5(19,0)", "2|2"}},
            {"SELECT CAST(1.5 AS DOUBLE), CAST(1.5 AS REAL)$ONE", {"8|7", "1.5|1.5"}},
            {"SELECT {ts '2024-01-01 10:00:00'}, CAST('2024-01-01 10:00:00.123' AS TIMESTAMP), {d '2024-01-01'}$ONE",
             {"93(26,6)|93(26,6)|91(10,0)", "2024-01-01 10:00:00|2024-01-01 10:00:00.123000|2024-01-01"}},
            {"SELECT CAST(m AS BIGINT), CAST(m AS INT), CAST(m AS SMALLINT), CAST(m AS TINYINT)" + m,
             {"-5(19,0)|4(10,0)|5(5,0)|-6(3,0)", "1|1|1|1"}},
            // A difference in calendar units is an INTEGER, one in hours and shorter a BIGINT.
            {"SELECT {fn TIMESTAMPDIFF(SQL_TSI_DAY, {ts '2024-02-29 23:00:00'}, {ts '2024-03-01 01:00:00'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_WEEK, {ts '2024-02-29 23:00:00'}, {ts '2024-03-01 01:00:00'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_MONTH, {ts '2024-02-29 23:00:00'}, {ts '2024-03-01 01:00:00'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_QUARTER, {ts '2024-02-29 23:00:00'}, {ts '2024-03-01 01:00:00'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_YEAR, {ts '2024-02-29 23:00:00'}, {ts '2024-03-01 01:00:00'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_HOUR, {ts '2024-02-29 23:00:00'}, {ts '2024-03-01 01:00:00'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_MINUTE, {ts '2024-02-29 23:00:00'}, {ts '2024-03-01 01:00:00'})},"
             " {fn TIMESTAMPDIFF(SQL_TSI_SECOND, {ts '2024-02-29 23:00:00'}, {ts '2024-03-01 01:00:00'})}$ONE",
             {"4(10,0)|4(10,0)|4(10,0)|4(10,0)|4(10,0)|-5(19,0)|-5(19,0)|-5(19,0)", "1|0|0|0|0|2|120|7200"}},
            {"SELECT {d '2024-03-01'} - {d '2024-02-28'}, m / 3, m * m" + m,
             {"110(21,9)|3(22,8)|3(38,9)", "2 00:00:00.000000000|.50000000|2.250000000"}},
            // Beside a DECIMAL a BIGINT counts as DECIMAL(20,0).
            {"SELECT m - b, b * m, m / b, COALESCE(m, b), CASE WHEN m > 1 THEN b ELSE m END, CAST(2.5 AS DECIMAL(3,1)) + b"
             " FROM (SELECT CAST(1.5 AS DECIMAL(20,6)) AS m, CAST(7 AS BIGINT) AS b$ONE) x",
             {"3(27,6)|3(38,6)|3(38,24)|3(26,6)|3(26,6)|3(22,1)", "-5.500000|10.500000|.214285714285714285714286|1.500000|7.000000|9.5"}},
        };
        CheckBothRoads(cases, true);
        // Beyond type, size and digits, every other attribute agrees: names, octet lengths,
        // display sizes.
        for (const AnswerCase& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            EXPECT_EQ(Attributes(Place(c.m_text, PUSHED_ROAD)), Attributes(Place(c.m_text, LOCAL_ROAD)));
        }
    }

    TEST_F(QuarventisLocalAnswersSparkTest, ASubqueryOverAGroupRunsForEachGroup)
    {
        // HAVING and a grouped select list pass the group's key or aggregate into the
        // subquery: it runs once per group, after the groups are made.
        const std::string groups = " FROM (SELECT k AS a FROM $ROWS r) t GROUP BY a";
        CheckBothRoads({
            {"SELECT COUNT(*) FROM (SELECT a" + groups + " HAVING (SELECT COUNT(*) FROM $ROWS u WHERE u.k = t.a) = 1) x", {"2"}},
            {"SELECT COUNT(*) FROM (SELECT a" + groups + " HAVING (SELECT COUNT(*) FROM $ROWS u WHERE u.k = MAX(t.a)) = 1) x", {"2"}},
            {"SELECT COUNT(*) FROM (SELECT a" + groups + " HAVING (SELECT COUNT(*) FROM $ROWS u WHERE u.k = t.a) = 2) x", {"0"}},
            {"SELECT COUNT(*) FROM (SELECT a" + groups + " HAVING EXISTS (SELECT 1 FROM $ROWS u WHERE u.k = t.a)) x", {"2"}},
        });
    }

    TEST_F(QuarventisLocalAnswersSparkTest, LiteralsWithAnExponentAreDoubles)
    {
        CheckBothRoads({
            {"SELECT 1e0, 1.5e-3, 1E+2, 1e7, -2.5E-3, 4.9e-324$ONE", {"8|8|8|8|8|8", "1|0.0015|100|10000000|-0.0025000000000000001|4.9406564584124654e-324"}},
            // Beside an exact operand the result is a DOUBLE too.
            {"SELECT 1e0 + 1, 1e0 * 2.5, 2 - 1E+2, 1e0 * CAST(2 AS DECIMAL(5,1)), 1.5e0 = 1.5$ONE",
             {"8|8|8|8|-7(1,0)", "2|2.5|-98|2|1"}},
        }, true);
        CheckBothRoads({
            {"SELECT CAST(1e7 AS VARCHAR(30)), CAST(1.5e-3 AS VARCHAR(30)), CAST(1E+2 AS VARCHAR(30)), CAST(1e0 AS VARCHAR(30))$ONE",
             {"1.0E7|0.0015|100.0|1.0"}},
        });
    }

    TEST_F(QuarventisLocalAnswersSparkTest, RepeatedTextHasEveryRepetition)
    {
        // The value read into a buffer of 128 bytes: its first 127 characters, truncated.
        std::string first(127, 'a');
        for (std::size_t i = 1; i < first.size(); i += 2)
        {
            first[i] = 'b';
        }
        CheckBothRoads({
            {"SELECT {fn LENGTH({fn REPEAT('ab', 3000)})}, {fn SUBSTRING({fn REPEAT('ab', 3000)}, 5999, 2)}$ONE", {"6000|ab"}},
            {"SELECT {fn REPEAT('ab', 3000)}$ONE", {first}},
            {"SELECT COUNT(*) FROM (SELECT DISTINCT r FROM (SELECT {fn REPEAT('ab', 3000)} AS r$ONE UNION ALL"
             " SELECT {fn REPEAT('ab', 3001)}$ONE) x) y",
             {"2"}},
            {"SELECT {fn LENGTH(r)} FROM (SELECT {fn REPEAT('Été', 1500)} AS r$ONE UNION ALL SELECT {fn REPEAT('', 9)}$ONE) x"
             " ORDER BY 1",
             {"0", "4500"}},
        });
        // Texts that differ only after their first 256, 4096 or 65536 characters are two
        // values, ordered by where they differ.
        std::vector<AnswerCase> longer;
        for (const char* length : {"256", "4096", "65536"})
        {
            const std::string text = "{fn CONCAT({fn REPEAT('m', " + std::string(length) + ")}, 'a')}";
            const std::string other = "{fn CONCAT({fn REPEAT('m', " + std::string(length) + ")}, 'b')}";
            const std::string rows = "(SELECT 1 AS k, " + other + " AS r$ONE UNION ALL SELECT 2, " + text + "$ONE UNION ALL SELECT 3, " +
                                     other + "$ONE) x";
            longer.push_back({"SELECT COUNT(DISTINCT r), COUNT(*) FROM " + rows, {"2|3"}});
            longer.push_back({"SELECT k FROM " + rows + " ORDER BY r DESC, k", {"1", "3", "2"}});
        }
        CheckBothRoads(longer);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, TheCurrentTimestampHoldsMicroseconds)
    {
        // One instant for every current-time function of a statement, on both roads.
        CheckBothRoads({
            {"SELECT {fn NOW()} = CURRENT_TIMESTAMP, CURRENT_TIMESTAMP = CURRENT_TIMESTAMP$ONE", {"1|1"}},
        });
        // To the microsecond: no digit beyond it, and not whole seconds (three readings all
        // on a second's boundary would be a chance of one in 10^18).
        bool anyFraction = false;
        for (int reading = 0; reading < 3; ++reading)
        {
            SQLFreeStmt(m_statement, SQL_CLOSE);
            const std::string text = Place("SELECT {fn NOW()}$ONE", LOCAL_ROAD);
            ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS)))
                << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            ASSERT_EQ(SQL_SUCCESS, SQLFetch(m_statement));
            SQL_TIMESTAMP_STRUCT now = {};
            SQLLEN length = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLGetData(m_statement, 1, SQL_C_TYPE_TIMESTAMP, &now, sizeof(now), &length));
            EXPECT_EQ(0u, now.fraction % 1000u) << now.fraction;
            anyFraction = anyFraction || (0u != now.fraction);
        }
        EXPECT_TRUE(anyFraction);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, FixedLengthTextComparesBlankPadded)
    {
        // The server pads each CHAR value it reads and compares it blank-padded with a constant
        // or another CHAR value, exactly with VARCHAR.
        Handles native;
        ASSERT_TRUE(SQL_SUCCEEDED(native.DriverConnect(s_server->ConnectionKeys())))
            << DescribeDiagnostics(SQL_HANDLE_DBC, native.Connection());
        RunEach(native.Connection(), {"DROP TABLE IF EXISTS e2e_char_rows",
                                      "CREATE TABLE e2e_char_rows (id INT, c CHAR(5), v VARCHAR(8), c3 CHAR(3)) USING parquet",
                                      "INSERT INTO e2e_char_rows VALUES (1, 'ab', 'ab', 'ab'), (2, 'ab ', 'ab ', 'ab'), "
                                      "(3, 'abc', 'abc', 'abc'), (4, NULL, NULL, NULL), (5, 'a', 'a ', 'a')"});
        ASSERT_FALSE(HasFailure());
        const auto ids = [](const std::string& in_condition) {
            return "SELECT t.id FROM e2e_char_rows t, (SELECT 1 AS one$ONE) o WHERE " + in_condition + " ORDER BY t.id";
        };
        const std::vector<AnswerCase> cases = {
            {"SELECT t.c, t.c3 FROM e2e_char_rows t, (SELECT 1 AS one$ONE) o WHERE t.id = 1", {"ab   |ab "}},
            {ids("t.c = 'ab'"), {"1", "2"}},
            {ids("t.c = 'ab      '"), {"1", "2"}},
            {ids("t.c <> 'ab'"), {"3", "5"}},
            {ids("t.c < 'ab '"), {"5"}},
            {ids("t.c IN ('ab', 'abc ')"), {"1", "2", "3"}},
            // The bounds of a range test written apart are padded.
            {ids("t.c >= 'ab' AND t.c <= 'ab '"), {"1", "2"}},
            {ids("t.c3 = 'ab'"), {"1", "2"}},
            {ids("t.c = t.c3"), {"1", "2", "3", "5"}},
            {ids("t.c = t.v"), {}},
            {ids("t.v = 'ab'"), {"1"}},
            {ids("t.v IN ('ab', 'a')"), {"1"}},
            {"SELECT t.c, COUNT(*) FROM e2e_char_rows t, (SELECT 1 AS one$ONE) o WHERE t.c <> 'x' GROUP BY t.c ORDER BY t.c",
             {"a    |1", "ab   |2", "abc  |1"}},
            // LENGTH leaves out trailing blanks on both roads; the other lengths count a CHAR
            // value's padding.
            {"SELECT t.id, {fn LENGTH(t.c)}, {fn LENGTH(t.v)}, {fn CHAR_LENGTH(t.c)}, {fn OCTET_LENGTH(t.c3)}"
             " FROM e2e_char_rows t, (SELECT 1 AS one$ONE) o ORDER BY t.id",
             {"1|2|2|5|3", "2|2|2|5|3", "3|3|3|5|3", "4|NULL|NULL|NULL|NULL", "5|1|1|5|3"}},
        };
        // Run by the driver, the statement has the server read the table whole, nothing else.
        const auto expectTableReadOnly = [](const std::vector<std::string>& in_sent) {
            for (const std::string& text : in_sent)
            {
                EXPECT_TRUE((0 == text.rfind("set", 0)) || ("SELECT * FROM `default`.`e2e_char_rows`" == text))
                    << "sent while the driver ran the statement: " << text;
            }
        };
        for (const AnswerCase& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            std::vector<std::string> local;
            const std::vector<std::string> sentLocally = SentDuring([&] { local = Answer(Place(c.m_text, LOCAL_ROAD)); });
            const std::vector<std::string> pushed = Answer(Place(c.m_text, PUSHED_ROAD));
            EXPECT_EQ(pushed, local) << "left: " << PUSHED_ROAD.m_name << ", right: " << LOCAL_ROAD.m_name;
            EXPECT_EQ(c.m_rows, pushed) << PUSHED_ROAD.m_name;
            expectTableReadOnly(sentLocally);
        }
        // The driver's own answer, the server's to the text sent as it is, and the server's
        // to the text the engine writes are the same. A range test compares CHAR exactly (the
        // engine writes the range test again, not two comparisons the server would pad).
        const auto joined = [](const std::string& in_join) {
            return "SELECT a.id, b.id FROM e2e_char_rows a " + in_join + ", (SELECT 1 AS one$ONE) o ORDER BY a.id, b.id";
        };
        const std::vector<std::string> padded = {"1|1", "1|2", "2|1", "2|2", "3|3", "5|5"};
        const std::vector<AnswerCase> ranges = {
            {ids("t.c BETWEEN 'ab' AND 'ab '"), {}},
            {ids("t.c NOT BETWEEN 'ab' AND 'ab '"), {"1", "2", "3", "5"}},
            {ids("t.c BETWEEN 'a' AND 'ab'"), {"5"}},
            // A constant is any value that reads no column; a function of a column, a cast of
            // one and a subquery's value are compared exactly.
            {ids("t.c = concat('a', 'b')"), {"1", "2"}},
            {ids("concat('a', 'b') = t.c"), {"1", "2"}},
            {ids("t.c <> concat('a', 'b')"), {"3", "5"}},
            {ids("t.c > concat('ab', ' ')"), {"3"}},
            {ids("t.c = CAST('ab' AS VARCHAR(3))"), {"1", "2"}},
            {ids("t.c = coalesce(NULL, 'ab')"), {"1", "2"}},
            {ids("t.c = CASE WHEN 1 = 1 THEN 'ab' END"), {"1", "2"}},
            {ids("t.c = coalesce(t.c3, 'ab')"), {}},
            {ids("t.c = CASE WHEN EXISTS (SELECT 1 FROM e2e_char_rows) THEN 'ab' END"), {}},
            {ids("t.c = concat(t.c3, '')"), {}},
            {ids("t.c = CAST(t.v AS CHAR(5))"), {}},
            {ids("t.c = (SELECT MAX(c3) FROM e2e_char_rows)"), {}},
            {ids("t.c IN (SELECT c3 FROM e2e_char_rows)"), {}},
            // An IN list of constants only, or of CHAR columns only, is padded; a mixed one exact.
            {ids("t.c IN (concat('a', 'b'), 'abc')"), {"1", "2", "3"}},
            {ids("t.c IN (t.c3, t.c3)"), {"1", "2", "3", "5"}},
            {ids("t.c IN ('ab', t.c3)"), {}},
            // A simple CASE compares as the equality written out.
            {"SELECT t.id, CASE t.c WHEN 'ab' THEN 1 WHEN 'abc' THEN 2 ELSE 0 END, CASE t.c WHEN t.c3 THEN 1 ELSE 0 END,"
             " CASE 'ab' WHEN t.c THEN 1 ELSE 0 END, CASE t.c WHEN t.v THEN 1 ELSE 0 END"
             " FROM e2e_char_rows t, (SELECT 1 AS one$ONE) o ORDER BY t.id",
             {"1|1|1|1|0", "2|1|1|1|0", "3|2|1|0|0", "4|0|0|0|0", "5|0|1|0|0"}},
            // NULLIF compares exactly; the CASE it means, written out, pads.
            {"SELECT t.id, NULLIF(t.c, 'ab'), NULLIF(t.c, t.c3), CASE WHEN t.c = 'ab' THEN NULL ELSE t.c END"
             " FROM e2e_char_rows t, (SELECT 1 AS one$ONE) o ORDER BY t.id",
             {"1|ab   |ab   |NULL", "2|ab   |ab   |NULL", "3|abc  |abc  |abc  ", "4|NULL|NULL|NULL", "5|a    |a    |a    "}},
            // Joined CHAR columns of two lengths match padded.
            {joined("JOIN e2e_char_rows b ON a.c = b.c3"), padded},
            {joined("JOIN (SELECT id, c3 AS k FROM e2e_char_rows) b ON a.c = b.k"), padded},
            {joined("LEFT JOIN e2e_char_rows b ON a.c3 = b.c"), {"1|1", "1|2", "2|1", "2|2", "3|3", "4|NULL", "5|5"}},
            {joined("JOIN e2e_char_rows b ON a.c = b.v"), {}},
            {"SELECT t.id, CHAR_LENGTH(t.c), OCTET_LENGTH(t.c3) FROM e2e_char_rows t, (SELECT 1 AS one$ONE) o ORDER BY t.id",
             {"1|5|3", "2|5|3", "3|5|3", "4|NULL|NULL", "5|5|3"}},
        };
        Handles asIs;
        ASSERT_TRUE(SQL_SUCCEEDED(asIs.DriverConnect(s_server->ConnectionKeys(";UseNativeQuery=1"))))
            << DescribeDiagnostics(SQL_HANDLE_DBC, asIs.Connection());
        SQLHSTMT nativeStatement = SQL_NULL_HSTMT;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, asIs.Connection(), &nativeStatement));
        for (const AnswerCase& c : ranges)
        {
            SCOPED_TRACE(c.m_text);
            std::vector<std::string> local;
            const std::vector<std::string> sentLocally = SentDuring([&] { local = Answer(Place(c.m_text, LOCAL_ROAD)); });
            expectTableReadOnly(sentLocally);
            std::swap(m_statement, nativeStatement);
            const std::vector<std::string> server = Answer(Place(c.m_text, PUSHED_ROAD));
            std::swap(m_statement, nativeStatement);
            EXPECT_EQ(c.m_rows, server) << "sent as it is";
            EXPECT_EQ(c.m_rows, local) << LOCAL_ROAD.m_name;
            EXPECT_EQ(c.m_rows, Answer(Place(c.m_text, PUSHED_ROAD))) << PUSHED_ROAD.m_name;
        }
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, nativeStatement));
    }

    TEST_F(QuarventisLocalAnswersSparkTest, TextColumnsOfATableAreDescribedWithTheirDeclaredLength)
    {
        // A CHAR(n) or VARCHAR(n) column selected as it is keeps its type and length, through
        // names, derived tables, grouping, sorting, DISTINCT and joins; text a statement
        // computes from it is the server's STRING. Prepared and executed, both alike.
        Handles native;
        ASSERT_TRUE(SQL_SUCCEEDED(native.DriverConnect(s_server->ConnectionKeys())))
            << DescribeDiagnostics(SQL_HANDLE_DBC, native.Connection());
        RunEach(native.Connection(), {"DROP TABLE IF EXISTS e2e_declared_text",
                                      "CREATE TABLE e2e_declared_text (id INT, c CHAR(5), v VARCHAR(8), c3 CHAR(3), s STRING) USING parquet",
                                      "INSERT INTO e2e_declared_text VALUES (1, 'ab', 'abcdefgh', 'x', 'hello'), (2, 'abcde', 'a ', 'xyz', NULL)"});
        ASSERT_FALSE(HasFailure());
        const std::string rows = " FROM e2e_declared_text t, (SELECT 1 AS one$ONE) o";
        const std::string first = rows + " WHERE t.id = 1";
        const std::vector<AnswerCase> cases = {
            {"SELECT t.c, t.v, t.s, t.c3, t.id" + first, {"1(5,0)|12(8,0)|12(255,0)|1(3,0)|4(10,0)", "ab   |abcdefgh|hello|x  |1"}},
            {"SELECT t.c AS a, t.v b FROM (SELECT c, v, id FROM e2e_declared_text) t, (SELECT 1 AS one$ONE) o ORDER BY t.v",
             {"1(5,0)|12(8,0)", "abcde|a ", "ab   |abcdefgh"}},
            {"SELECT y FROM (SELECT x AS y FROM (SELECT t.v AS x" + first + ") p) q", {"12(8,0)", "abcdefgh"}},
            {"SELECT DISTINCT t.c3" + rows + " ORDER BY 1", {"1(3,0)", "x  ", "xyz"}},
            {"SELECT t.c3, COUNT(*), MAX(t.c), MIN(t.v)" + rows + " GROUP BY t.c3 ORDER BY t.c3",
             {"1(3,0)|-5(19,0)|12(255,0)|12(255,0)", "x  |1|ab   |abcdefgh", "xyz|1|abcde|a "}},
            {"SELECT k FROM (SELECT t.c AS k" + rows + ") x GROUP BY k HAVING k <> 'z' ORDER BY k", {"1(5,0)", "ab   ", "abcde"}},
            {"SELECT a.c, b.v FROM e2e_declared_text a JOIN e2e_declared_text b ON a.id = b.id, (SELECT 1 AS one$ONE) o WHERE a.id = 2",
             {"1(5,0)|12(8,0)", "abcde|a "}},
            {"SELECT x FROM (SELECT t.c AS x" + first + " UNION ALL SELECT t.c" + first + ") u", {"1(5,0)", "ab   ", "ab   "}},
            {"SELECT t.c, t.v" + first + " UNION ALL SELECT t.c, t.v" + rows + " WHERE t.id = 2 UNION ALL SELECT t.c, t.v" + first,
             {"1(5,0)|12(8,0)", "ab   |abcdefgh", "abcde|a ", "ab   |abcdefgh"}},
            {"SELECT t.v, t.c3" + rows + " UNION SELECT t.v, t.c3" + first + " ORDER BY 1", {"12(8,0)|1(3,0)", "a |xyz", "abcdefgh|x  "}},
            // The first branch's type where it holds every other branch's values: a shorter
            // column of either text type, a literal no longer than it; each value as its own
            // branch gives it (a CHAR(3) keeps its three characters).
            {"SELECT t.c, t.v" + first + " UNION ALL SELECT t.c3, t.c" + rows + " WHERE t.id = 2 UNION ALL SELECT 'xyz', 'abcdefgh'" + first,
             {"1(5,0)|12(8,0)", "ab   |abcdefgh", "xyz|abcde", "xyz|abcdefgh"}},
            {"SELECT x FROM (SELECT t.v AS x" + first + " UNION SELECT t.c3" + rows + " WHERE t.id = 2) u ORDER BY 1", {"12(8,0)", "abcdefgh", "xyz"}},
            {"SELECT concat(t.c, t.c3), substring(t.c, 1, 2), upper(t.v), CASE WHEN t.id = 1 THEN t.c ELSE t.c3 END" + first,
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)", "ab   x  |ab|ABCDEFGH|ab   "}},
            {"SELECT COALESCE(t.c, t.c3), COALESCE(t.c3, t.c), CAST(t.c AS VARCHAR(3)), CAST(t.s AS CHAR(4)), {fn LCASE(t.c3)}" + first,
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)", "ab   |x  |ab   |hello|x  "}},
        };
        // The server describes a union by its first branch's column, though a later one of
        // another type or length gives longer values (CHAR(3) then CHAR(5) holds 'abcde'):
        // the driver says STRING whenever the branches differ.
        const std::vector<AnswerCase> differing = {
            {"SELECT t.c3" + first + " UNION ALL SELECT t.c" + rows + " WHERE t.id = 2", {"12(255,0)", "x  ", "abcde"}},
            {"SELECT t.v, t.c" + first + " UNION ALL SELECT t.s, t.v" + first, {"12(255,0)|12(255,0)", "abcdefgh|ab   ", "hello|abcdefgh"}},
            {"SELECT t.c" + first + " UNION ALL SELECT 'abcdef'" + first, {"12(255,0)", "ab   ", "abcdef"}},
        };
        const auto isDiffering = [&](const AnswerCase& in_case) {
            return std::any_of(differing.begin(), differing.end(), [&](const AnswerCase& d) { return d.m_text == in_case.m_text; });
        };
        std::vector<AnswerCase> all = cases;
        all.insert(all.end(), differing.begin(), differing.end());
        for (const AnswerCase& c : all)
        {
            SCOPED_TRACE(c.m_text);
            const std::string local = Place(c.m_text, LOCAL_ROAD);
            const std::string pushed = Place(c.m_text, PUSHED_ROAD);
            std::vector<std::string> localRows;
            const std::vector<std::string> sentLocally = SentDuring([&] { localRows = Answer(local, true); });
            for (const std::string& text : sentLocally)
            {
                EXPECT_TRUE((0 == text.rfind("set", 0)) || ("SELECT * FROM `default`.`e2e_declared_text`" == text))
                    << "sent while the driver ran the statement: " << text;
            }
            const std::vector<std::string> pushedRows = Answer(pushed, true);
            if (isDiffering(c))
            {
                // The same values, described otherwise.
                ASSERT_FALSE(pushedRows.empty());
                EXPECT_EQ(std::vector<std::string>(c.m_rows.begin() + 1, c.m_rows.end()),
                          std::vector<std::string>(pushedRows.begin() + 1, pushedRows.end()))
                    << PUSHED_ROAD.m_name;
            }
            else
            {
                EXPECT_EQ(c.m_rows, pushedRows) << PUSHED_ROAD.m_name;
                EXPECT_EQ(DescribedPreparedAndExecuted(pushed), DescribedPreparedAndExecuted(local));
                EXPECT_EQ(Attributes(pushed), Attributes(local));
            }
            EXPECT_EQ(c.m_rows, localRows) << LOCAL_ROAD.m_name;
            EXPECT_EQ(c.m_rows[0] + " then " + c.m_rows[0], DescribedPreparedAndExecuted(local));
        }
    }

    TEST_F(QuarventisLocalAnswersSparkTest, CoalesceAndNullIfNestedInEachOtherAnswerAsTheServer)
    {
        // Each level tests the value it gives: read once, not copied, the statement stays the
        // size of its text on both roads.
        const auto mixed = [](std::size_t in_levels) {
            std::string text = "1";
            for (std::size_t level = 0; level < in_levels; ++level)
            {
                text = (0 == level % 2) ? "NULLIF(" + text + " + 1, " + std::to_string(level % 5) + ")" : "COALESCE(" + text + ", " + std::to_string(level) + ")";
            }
            return "SELECT " + text + "$ONE";
        };
        const std::vector<AnswerCase> cases = {
            {"SELECT COALESCE(NULLIF(COALESCE(NULLIF(1, 1), 0), 2), 0), NULLIF(COALESCE(NULLIF(2, 1), 0), 2)$ONE", {"4(10,0)|4(10,0)", "0|NULL"}},
            {"SELECT NULLIF(COALESCE(CAST(NULL AS INT), 2) + 1, 3), COALESCE(NULLIF(1 + 1, 2), 7), NULLIF(NULLIF(CONCAT('a', 'b'), 'ab'), 'c')$ONE",
             {"4(10,0)|4(10,0)|12(255,0)", "NULL|7|NULL"}},
            {"SELECT COALESCE(NULLIF(CAST(2.5 AS DECIMAL(5,2)) * 2, 5), 1), NULLIF(COALESCE(CAST(NULL AS BIGINT), 3), 3)$ONE",
             {"3(12,2)|-5(19,0)", "1.00|NULL"}},
            {"SELECT CASE WHEN NULLIF(COALESCE(NULL, 4) - 1, 3) IS NULL THEN 'x' ELSE 'y' END, "
             "CASE WHEN COALESCE(NULLIF(4 - 1, 3), 9) > 5 THEN COALESCE(NULLIF(4 - 1, 3), 9) END$ONE",
             {"12(255,0)|4(10,0)", "x|9"}},
            {mixed(16), {"4(10,0)", "10"}},
        };
        CheckBothRoads(cases, true);
        // IFNULL, COALESCE, CASE and NULLIF of two types answer in the type the server gives
        // them, which holds the value of either side unchanged: an INT and a DECIMAL make a
        // DECIMAL wide enough for both (a BIGINT counts twenty digits), a bare NULL takes the
        // other side's type.
        CheckBothRoads(
            {
                {"SELECT {fn IFNULL(CAST(NULL AS INT), 1.5)}, {fn IFNULL(NULL, 1)}, {fn IFNULL(1, 1.5)}, {fn IFNULL(1, NULL)},"
                 " {fn IFNULL(NULL, 'a')}$ONE",
                 {"3(11,1)|4(10,0)|3(11,1)|4(10,0)|12(255,0)", "1.5|1|1.0|1|a"}},
                {"SELECT {fn IFNULL(CAST(NULL AS INT), CAST(1.5 AS DOUBLE))}, {fn IFNULL(CAST(NULL AS DECIMAL(5,2)), CAST(1.5 AS DECIMAL(10,4)))},"
                 " {fn IFNULL(CAST(1.25 AS DECIMAL(5,2)), CAST(1.5 AS DECIMAL(10,4)))}, {fn IFNULL(CAST(NULL AS DECIMAL(20,2)), CAST(1.5 AS DECIMAL(38,10)))}$ONE",
                 {"8|3(10,4)|3(10,4)|3(38,10)", "1.5|1.5000|1.2500|1.5000000000"}},
                {"SELECT {fn IFNULL(CAST(NULL AS BIGINT), 1.5)}, {fn IFNULL(DATE '2024-01-01', TIMESTAMP '2024-01-01 10:00:00')},"
                 " {fn IFNULL(CAST(NULL AS INT), CAST(3000000000 AS BIGINT))}, {fn IFNULL(CAST(NULL AS SMALLINT), 7)}$ONE",
                 {"3(21,1)|93(26,6)|-5(19,0)|4(10,0)", "1.5|2024-01-01 00:00:00|3000000000|7"}},
                {"SELECT COALESCE(CAST(NULL AS INT), 1.5), COALESCE(CAST(NULL AS BIGINT), 1.5), COALESCE(CAST(NULL AS INT), CAST(3000000000 AS BIGINT)),"
                 " COALESCE(CAST(NULL AS DATE), TIMESTAMP '2024-01-01 10:00:00'), COALESCE(NULL, 'a'), COALESCE(CAST(NULL AS FLOAT), 1)$ONE",
                 {"3(11,1)|3(21,1)|-5(19,0)|93(26,6)|12(255,0)|8", "1.5|1.5|3000000000|2024-01-01 10:00:00|a|1"}},
                {"SELECT CASE WHEN 1 = 1 THEN 1 ELSE 1.5 END, CASE WHEN 1 = 0 THEN 1 ELSE CAST(3000000000 AS BIGINT) END,"
                 " CASE WHEN 1 = 1 THEN CAST(1 AS BIGINT) ELSE 1.5 END, CASE WHEN 1 = 1 THEN DATE '2024-01-01' ELSE TIMESTAMP '2024-01-01 10:00:00' END$ONE",
                 {"3(11,1)|-5(19,0)|3(21,1)|93(26,6)", "1.0|3000000000|1.0|2024-01-01 00:00:00"}},
                {"SELECT NULLIF(1, 1.5), NULLIF(1.5, 1), NULLIF(2, CAST(2 AS DOUBLE)), NULLIF(CAST(2 AS BIGINT), 1.5)$ONE",
                 {"4(10,0)|3(2,1)|4(10,0)|-5(19,0)", "1|1.5|NULL|2"}},
                // Arithmetic and UNION count a BIGINT's digits the same way.
                {"SELECT CAST(NULL AS BIGINT) + 1.5, CAST(2 AS BIGINT) * 1.5, CAST(2 AS BIGINT) / 1.5, CAST(2 AS BIGINT) - CAST(1 AS DECIMAL(38,2))$ONE",
                 {"3(22,1)|3(23,1)|3(27,6)|3(38,2)", "NULL|3.0|1.333333|1.00"}},
                {"SELECT CAST(2 AS BIGINT) AS v$ONE UNION ALL SELECT 1.5$ONE", {"3(21,1)", "2.0", "1.5"}},
                // Text beside a number is read as a BIGINT beside an integer, as a DOUBLE beside
                // any other number, as a timestamp beside one; text that does not read so fails.
                {"SELECT COALESCE(s, 1), COALESCE(1, s), CASE WHEN 1 = 1 THEN s ELSE 1 END, {fn IFNULL(s, 1)},"
                 " COALESCE(CAST(NULL AS STRING), CAST(2.5 AS DECIMAL(5,2))), COALESCE(' 12 ', CAST(1 AS TINYINT)),"
                 " COALESCE(CAST(NULL AS VARCHAR(3)), CAST(1.5 AS REAL)), COALESCE('2024-02-03 10:00:00', TIMESTAMP '2024-01-01 00:00:00')"
                 " FROM (SELECT '7' AS s$ONE) x",
                 {"-5(19,0)|-5(19,0)|-5(19,0)|-5(19,0)|8|-5(19,0)|8|93(26,6)", "7|1|7|7|2.5|12|1.5|2024-02-03 10:00:00"}},
                {"SELECT COALESCE(s, 1) FROM (SELECT 'ab' AS s$ONE) x", {"error 22018"}},
                {"SELECT CASE WHEN 1 = 0 THEN 1 ELSE s END FROM (SELECT 'x' AS s$ONE) x", {"error 22018"}},
                {"SELECT '7' AS v$ONE UNION ALL SELECT 1$ONE", {"-5(19,0)", "7", "1"}},
                {"SELECT CAST('7' AS VARCHAR(3)) AS v$ONE UNION ALL SELECT 1.5$ONE", {"8", "7", "1.5"}},
                // A bare NULL takes the other branch's type.
                {"SELECT NULL AS v$ONE UNION ALL SELECT 1$ONE", {"4(10,0)", "NULL", "1"}},
            },
            true);
        // Sent as written, the server answers COALESCE alike (it has no IFNULL escape).
        Handles asIs;
        ASSERT_TRUE(SQL_SUCCEEDED(asIs.DriverConnect(s_server->ConnectionKeys(";UseNativeQuery=1"))))
            << DescribeDiagnostics(SQL_HANDLE_DBC, asIs.Connection());
        SQLHSTMT nativeStatement = SQL_NULL_HSTMT;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, asIs.Connection(), &nativeStatement));
        std::swap(m_statement, nativeStatement);
        const std::vector<std::string> server = Answer(
            Place("SELECT COALESCE(CAST(NULL AS BIGINT), 1.5), COALESCE(CAST(NULL AS INT), 1.5), COALESCE(NULL, 1)$ONE", PUSHED_ROAD), true);
        std::swap(m_statement, nativeStatement);
        EXPECT_EQ((std::vector<std::string>{"3(21,1)|3(11,1)|4(10,0)", "1.5|1.5|1"}), server);
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, nativeStatement));
        // The text sent grows with the levels, not with their powers of two. (The server's own
        // work doubles with each NULLIF level: the levels stay few.)
        const std::string statement = Place(mixed(16), PUSHED_ROAD);
        const std::vector<std::string> sent = SentDuring([&] { Answer(statement); });
        ASSERT_FALSE(sent.empty());
        for (const std::string& text : sent)
        {
            EXPECT_LT(text.size(), 4 * statement.size()) << text.substr(0, 300);
        }
    }

    TEST_F(QuarventisLocalAnswersSparkTest, ServerTextFunctionsAndTheStringTypeRunInTheDriver)
    {
        // Forty parts with one NULL among them: any NULL part makes the whole NULL.
        std::string many = "concat(";
        std::string withNull = "concat(";
        for (int part = 0; part < 40; ++part)
        {
            many += std::string(0 == part ? "" : ", ") + "'" + static_cast<char>('a' + part % 26) + "'";
            withNull += std::string(0 == part ? "" : ", ") + (33 == part ? "NULL" : "'x'");
        }
        many += ")";
        withNull += ")";
        const std::vector<AnswerCase> cases = {
            // Spaces at both ends go, and nothing else: a tab stays.
            {"SELECT trim(' ab '), trim('   '), trim(''), trim(CAST(NULL AS VARCHAR(3))), trim('\ta Été \t ')$ONE",
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)", "ab|||NULL|\ta Été \t"}},
            {"SELECT concat('a', 'b', 'c'), concat('a', 'b', 'c', 'd', 'e'), concat('a', NULL, 'c'), concat('', '', ''),"
             " concat('[', trim(' Été '), ']', '')$ONE",
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)", "abc|abcde|NULL||[Été]"}},
            {"SELECT " + many + ", " + withNull + "$ONE", {"12(255,0)|12(255,0)", "abcdefghijklmnopqrstuvwxyzabcdefghijklmn|NULL"}},
            {"SELECT CAST(1 AS STRING), CAST(1.5 AS STRING), CAST(NULL AS STRING), CAST('Été ' AS STRING),"
             " CAST(CAST(2.5 AS DOUBLE) AS STRING), CAST(DATE '2024-02-29' AS STRING), CAST(CAST(1.5 AS DECIMAL(5,2)) AS STRING)$ONE",
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)", "1|1.5|NULL|Été |2.5|2024-02-29|1.50"}},
            {"SELECT concat(CAST(1 AS STRING), '-', CAST(CAST(-0.5 AS DOUBLE) AS STRING), '-', trim(CAST(' 7 ' AS STRING)))$ONE",
             {"12(255,0)", "1--0.5-7"}},
        };
        CheckBothRoads(cases, true);
        CheckSentAsWritten(cases);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, ServerFunctionsOfBareNamesAnswerAsTheServerOnEveryRoad)
    {
        // The rows of three texts: trailing blank, two-byte characters, NULL.
        const std::string texts =
            " FROM (SELECT 'ab ' AS s$ONE UNION ALL SELECT 'Été '$ONE UNION ALL SELECT CAST(NULL AS STRING)$ONE) u ORDER BY 1";
        const std::vector<AnswerCase> cases = {
            // Trailing blanks count, characters are not bytes.
            {"SELECT length('a '), length(''), length(CAST(NULL AS STRING)), length('Été ')$ONE",
             {"4(10,0)|4(10,0)|4(10,0)|4(10,0)", "2|0|NULL|4"}},
            // An empty text is found at 1 (past the end too); nothing before a start of 1; a
            // NULL start finds nothing.
            {"SELECT locate('b', 'abcb'), locate('b', 'abcb', 3), locate('', 'abc'), locate('', 'abc', 0), locate('b', 'abcb', 0),"
             " locate('b', 'abcb', -1), locate('', 'abc', 9), locate('b', 'abc', CAST(NULL AS INT)), locate('é', 'Été'),"
             " locate(CAST(NULL AS STRING), 'abc', 1)$ONE",
             {"4(10,0)|4(10,0)|4(10,0)|4(10,0)|4(10,0)|4(10,0)|4(10,0)|4(10,0)|4(10,0)|4(10,0)", "2|4|1|0|0|0|1|0|3|NULL"}},
            // A start of 0 is 1, a negative one counts from the end, a count of 0 or less is empty.
            {"SELECT substr('abc', 2), substr('abc', 0), substr('abc', -1), substr('abc', -5, 3), substr('abc', -5, 2),"
             " substr('Été', 2), substr('abc', 1, 0), substr('abc', 2, -1), substr('abc', CAST(NULL AS INT))$ONE",
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)", "bc|abc|c|a||té|||NULL"}},
            {"SELECT substring('abc', 0, 2), substring('abc', -2, 1), substring('abc', 2, -1), substring('abc', 0), substring('abc', -1),"
             " substring('Été', 2, 1)$ONE",
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)", "ab|b||abc|c|t"}},
            // The common type of both, as COALESCE's.
            {"SELECT nvl(NULL, 2), nvl(1, 2.5), nvl(CAST(NULL AS STRING), 'x'), nvl(CAST(NULL AS BIGINT), 7),"
             " nvl(DATE '2024-02-29', TIMESTAMP '2024-03-01 10:00:00'), nvl(CAST(NULL AS INT), CAST(NULL AS INT))$ONE",
             {"4(10,0)|3(11,1)|12(255,0)|-5(19,0)|93(26,6)|4(10,0)", "2|1.0|x|7|2024-02-29 00:00:00|NULL"}},
            {"SELECT date_format(TIMESTAMP '2024-02-29 13:04:05.123456', 'yyyy-MM-dd HH:mm:ss.SSS a EEE EEEE MMM MMMM y M d H'),"
             " date_format(DATE '2024-02-29', 'yyyy-MM'), date_format(TIMESTAMP '2024-02-29 00:04:05.987654', 'hh:mm a h S SSSSSS yy'),"
             " date_format(TIMESTAMP '2024-02-29 13:04:05', '''it''''s'' yyyy''T''HH'), date_format(CAST(NULL AS TIMESTAMP), 'yyyy'),"
             " date_format(TIMESTAMP '0005-03-01 13:04:05', 'y yyy yyyy yy yyyyy')$ONE",
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)",
              "2024-02-29 13:04:05.123 PM Thu Thursday Feb February 2024 2 29 13|2024-02|12:04 AM 12 9 987654 24|it's 2024T13|NULL|"
              "5 005 0005 05 00005"}},
            // The standalone quarter and month are those of the date.
            {"SELECT date_format(DATE '2024-09-01', 'q qq qqq qqqq'), date_format(DATE '2024-09-01', 'L LL LLL LLLL'),"
             " date_format(DATE '2024-05-01', 'LLLL q')$ONE",
             {"12(255,0)|12(255,0)|12(255,0)", "3 03 Q3 3rd quarter|9 09 Sep September|May 2"}},
            // CHAR of the code modulo 256, nothing for a negative code; REPEAT nothing for a
            // negative count; SOUNDEX of any text; SIGN a DOUBLE.
            {"SELECT char(65), char(321), char(233), char(-1), repeat('ab', -1), repeat('Été', 2), soundex('Robert'), soundex('Ashcraft'),"
             " soundex('Été'), soundex(''), soundex('Bwb'), soundex('zÉta')$ONE",
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)",
              "A|A|é|||ÉtéÉté|R163|A261|Été||B000|Z300"}},
            {"SELECT sign(-2.5), sign(0), sign(CAST(-3 AS INT)), sign(7)$ONE", {"8|8|8|8", "-1|0|-1|1"}},
            // A number or a date is read as its text.
            {"SELECT substr(12345, 2), length(12345), locate(3, 12345), substr(DATE '2024-02-29', 6), length(1.5), upper(1.5),"
             " trim(12345)$ONE",
             {"12(255,0)|4(10,0)|4(10,0)|12(255,0)|4(10,0)|12(255,0)|12(255,0)", "2345|5|3|02-29|3|1.5|12345"}},
            // Over the rows of a derived table (the grammar's road) and sorted.
            {"SELECT length(s), substr(s, -2), locate(' ', s), nvl(s, '-'), substring(s, 0, 2), length(substr(s, 2))" + texts,
             {"4(10,0)|12(255,0)|4(10,0)|12(255,0)|12(255,0)|4(10,0)", "NULL|NULL|NULL|-|NULL|NULL", "3|b |3|ab |ab|2", "4|é |4|Été |Ét|3"}},
            {"SELECT date_format(d, 'EEEE d MMMM yyyy'), date_format(d, 'MM/dd/yy hh:mm:ss a') FROM (SELECT TIMESTAMP '2024-12-31 23:59:59.999999'"
             " AS d$ONE UNION ALL SELECT TIMESTAMP '2000-01-01 00:00:00'$ONE) u ORDER BY 1",
             {"12(255,0)|12(255,0)", "Saturday 1 January 2000|01/01/00 12:00:00 AM", "Tuesday 31 December 2024|12/31/24 11:59:59 PM"}},
        };
        CheckBothRoads(cases, true);
        CheckSentAsWritten(cases);
        // Prepared, the driver describes each column as the server's answer does.
        for (const AnswerCase& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            const std::string local = Place(c.m_text, LOCAL_ROAD);
            const std::string pushed = Place(c.m_text, PUSHED_ROAD);
            EXPECT_EQ(c.m_rows[0] + " then " + c.m_rows[0], DescribedPreparedAndExecuted(local));
            EXPECT_EQ(Attributes(pushed), Attributes(local));
        }
        // Written as an escape, a name keeps ODBC's meaning on both roads: LENGTH drops
        // trailing blanks, whichever parser reads the statement.
        CheckBothRoads({
            {"SELECT {fn LENGTH('a ')}, length('a '), {fn LENGTH('Été ')}, length('Été ')$ONE", {"1|2|3|4"}},
            {"SELECT {fn LENGTH(s)}, length(s)" + texts, {"NULL|NULL", "2|3", "3|4"}},
        });
    }

    TEST_F(QuarventisLocalAnswersSparkTest, EscapesAndLiteralsAnswerAsTheServer)
    {
        // An escape reaches the server as the call of the same name, so both roads answer as
        // the server answers that call: LOCATE finds an empty text at 1 and nothing before a
        // start of 1; SUBSTRING counts a negative start from the end; SIGN is a DOUBLE; CHAR
        // takes the code modulo 256; REPEAT and SOUNDEX take any count and text.
        CheckBothRoads(
            {
                {"SELECT {fn LOCATE('', 'abc')}, {fn LOCATE('b', 'abcb', 0)}, {fn LOCATE('b', 'abcb', -1)}, {fn LOCATE('', 'abc', 9)}$ONE",
                 {"4(10,0)|4(10,0)|4(10,0)|4(10,0)", "1|0|0|1"}},
                {"SELECT {fn SUBSTRING('abc', -2, 2)}, {fn SUBSTRING('abc', 0, 2)}, {fn SUBSTRING('abc', -5, 3)}$ONE",
                 {"12(255,0)|12(255,0)|12(255,0)", "bc|ab|a"}},
                {"SELECT {fn SIGN(-2)}, {fn SIGN(2.5)}, {fn SIGN(0)}$ONE", {"8|8|8", "-1|1|0"}},
                {"SELECT {fn ASCII({fn CHAR(256)})}, {fn CHAR(321)}, {fn CHAR(-1)}, {fn CHAR(65)}$ONE",
                 {"4(10,0)|12(255,0)|12(255,0)|12(255,0)", "0|A||A"}},
                {"SELECT {fn REPEAT('ab', -1)}, {fn SOUNDEX('\xC3\x89t\xC3\xA9')}, {fn SOUNDEX('Robert')}$ONE",
                 {"12(255,0)|12(255,0)|12(255,0)", "|\xC3\x89t\xC3\xA9|R163"}},
                // CEILING and FLOOR of anything but a DECIMAL are BIGINT (NaN is 0); of a
                // DECIMAL(p,s) a DECIMAL(p-s+1,0).
                {"SELECT {fn CEILING(CAST(1.5 AS DOUBLE))}, {fn FLOOR(CAST(-1.5 AS DOUBLE))}, {fn CEILING(3)}, floor(CAST(3 AS INT)),"
                 " ceiling(CAST(-0.5 AS DOUBLE)), floor(CAST('NaN' AS DOUBLE)), {fn CEILING(CAST(1.25 AS DECIMAL(5,2)))}$ONE",
                 {"-5(19,0)|-5(19,0)|-5(19,0)|-5(19,0)|-5(19,0)|-5(19,0)|3(4,0)", "2|-2|3|3|0|0|2"}},
                {"SELECT ceiling(CAST(1e308 AS DOUBLE))$ONE", {"error 22003"}},
                // Outside their domains the functions answer NaN, an infinity or NULL, of a
                // literal as of a column; a remainder by zero is refused.
                {"SELECT {fn ACOS(2)}, asin(2), {fn LOG(0)}, {fn LOG10(-1)}, {fn SQRT(-1)}, {fn POWER(0, -1)}, {fn COT(0)},"
                 " {fn ATAN2(0, 0)}$ONE",
                 {"8|8|8|8|8|8|8|8", "nan|nan|NULL|NULL|nan|inf|inf|0"}},
                {"SELECT acos(d), {fn SQRT(d)}, {fn LOG(d)} FROM (SELECT CAST(-2 AS DOUBLE) AS d$ONE) x", {"8|8|8", "nan|nan|NULL"}},
                {"SELECT mod(5, 0)$ONE", {"error 22012"}},
                // Text beside an integer reads as a BIGINT, in nvl and IFNULL as in COALESCE.
                {"SELECT nvl(1, 'a'), {fn IFNULL(1, 'a')}, nvl('7', 1)$ONE", {"-5(19,0)|-5(19,0)|-5(19,0)", "1|1|7"}},
                // The backslash of a LIKE escape clause is one character.
                {"SELECT COUNT(*) FROM (SELECT 'a%b' AS v$ONE) x WHERE v LIKE 'a\\%b' {escape '\\'}", {"-5(19,0)", "1"}},
            },
            true);
        // A text literal reads as the server reads it, sent as written too: a backslash
        // escapes the character after it.
        const std::vector<AnswerCase> literals = {
            {"SELECT 'a\\tb', '\\\\', '\\'', '\\%\\_', '\\q', 'it''s', '\\u00e9\\u0041', '\\101', '\\401', 'a\\\\''b', '\\U0001F600',"
             " 'x\\ny\\r\\Z'$ONE",
             {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)",
              "a\tb|\\|'|\\%\\_|q|it's|\xC3\xA9" "A|A|401|a\\'b|\xF0\x9F\x98\x80|x\ny\r\x1A"}},
            {"SELECT COUNT(*) FROM (SELECT 'a\tb' AS v$ONE) x WHERE v = 'a\\tb'", {"-5(19,0)", "1"}},
        };
        CheckBothRoads(literals, true);
        CheckSentAsWritten(literals);
    }

    // A text cast to each type reads as the server reads it: the same value, or the same
    // refusal (22018 where the text is no value of the type, 22003 for a decimal beyond its
    // precision).
    TEST_F(QuarventisLocalAnswersSparkTest, TextCastToEachTypeReadsAsTheServerReadsIt)
    {
        const std::vector<std::pair<std::string, std::string>> types = {
            {"TINYINT", "-6(3,0)"},   {"SMALLINT", "5(5,0)"}, {"INT", "4(10,0)"},      {"BIGINT", "-5(19,0)"},
            {"DECIMAL(10,2)", "3(10,2)"}, {"DOUBLE", "8"},   {"FLOAT", "7"},          {"BOOLEAN", "-7(1,0)"},
            {"DATE", "91(10,0)"},     {"TIMESTAMP", "93(26,6)"}};
        // The literal as written in the statement, then its cell for each type in the order
        // above: "!" refused with 22018, "~" with 22003.
        struct TextRow
        {
            const char* m_literal;
            std::vector<const char*> m_cells;
        };
        const char* const R = "!";
        const char* const O = "~";
        const TextRow rows[] = {
            {"'7.0'", {R, R, R, R, "7.00", "7", "7", R, R, R}},
            {"' 7 '", {"7", "7", "7", "7", "7.00", "7", "7", R, R, R}},
            {"'\\t7\\n'", {"7", "7", "7", "7", "7.00", "7", "7", R, R, R}},
            {"'\\u00017\\u007f'", {"7", "7", "7", "7", R, R, R, R, R, R}},
            {"'+7'", {"7", "7", "7", "7", "7.00", "7", "7", R, R, R}},
            {"'-0'", {"0", "0", "0", "0", "0", "-0", "-0", R, R, R}},
            {"'1e3'", {R, R, R, R, "1000.00", "1000", "1000", R, R, R}},
            {"'7d'", {R, R, R, R, R, "7", "7", R, R, R}},
            {"'0x1A'", {R, R, R, R, R, R, R, R, R, R}},
            {"'0x1p3'", {R, R, R, R, R, "8", "8", R, R, R}},
            {"''", {R, R, R, R, R, R, R, R, R, R}},
            {"'\xEF\xBC\x97'", {R, R, R, R, "7.00", R, R, R, R, R}},
            {"'200'", {R, "200", "200", "200", "200.00", "200", "200", R, R, R}},
            {"'2147483648'", {R, R, R, "2147483648", O, "2147483648", "2147483648", R, R, R}},
            {"'9223372036854775808'", {R, R, R, R, O, "9.2233720368547758e+18", "9.2233720368547758e+18", R, R, R}},
            {"'NaN'", {R, R, R, R, R, "nan", "nan", R, R, R}},
            {"'inf'", {R, R, R, R, R, "inf", "inf", R, R, R}},
            {"'Infinity'", {R, R, R, R, R, "inf", "inf", R, R, R}},
            {"'-Infinity'", {R, R, R, R, R, "-inf", "-inf", R, R, R}},
            {"'+nan'", {R, R, R, R, R, R, R, R, R, R}},
            {"'1.5e308'", {R, R, R, R, O, "1.5e+308", "inf", R, R, R}},
            {"'1e999999999'", {R, R, R, R, O, "inf", "inf", R, R, R}},
            {"'-0.001'", {R, R, R, R, "0", "-0.001", "-0.0010000000474974513", R, R, R}},
            {"'true'", {R, R, R, R, R, R, R, "1", R, R}},
            {"'t'", {R, R, R, R, R, R, R, "1", R, R}},
            {"'yes'", {R, R, R, R, R, R, R, "1", R, R}},
            {"'1'", {"1", "1", "1", "1", "1.00", "1", "1", "1", R, R}},
            {"'2024-2-9'", {R, R, R, R, R, R, R, R, "2024-02-09", "2024-02-09 00:00:00"}},
            {"'2024-02-09 1:2:3'", {R, R, R, R, R, R, R, R, "2024-02-09", "2024-02-09 01:02:03"}},
            {"'2024-02-09T01:02:03.1234567'", {R, R, R, R, R, R, R, R, "2024-02-09", "2024-02-09 01:02:03.123456"}},
            {"'2024-02-09 01'", {R, R, R, R, R, R, R, R, "2024-02-09", "2024-02-09 01:00:00"}},
            {"'2024-02-09 24:00:00'", {R, R, R, R, R, R, R, R, "2024-02-09", R}},
            {"'2024-02-30'", {R, R, R, R, R, R, R, R, R, R}},
            {"'2024'", {R, "2024", "2024", "2024", "2024.00", "2024", "2024", R, "2024-01-01", "2024-01-01 00:00:00"}},
            {"'2024-02'", {R, R, R, R, R, R, R, R, "2024-02-01", "2024-02-01 00:00:00"}},
            {"' 2024-02-09 '", {R, R, R, R, R, R, R, R, "2024-02-09", "2024-02-09 00:00:00"}},
        };
        std::vector<AnswerCase> cases;
        for (const TextRow& row : rows)
        {
            ASSERT_EQ(types.size(), row.m_cells.size()) << row.m_literal;
            for (std::size_t i = 0; i < types.size(); ++i)
            {
                const std::string cell = row.m_cells[i];
                const std::string text = "SELECT CAST(" + std::string(row.m_literal) + " AS " + types[i].first + ")$ONE";
                cases.push_back({text, (R == cell) ? std::vector<std::string>{"error 22018"}
                                       : (O == cell) ? std::vector<std::string>{"error 22003"}
                                                     : std::vector<std::string>{types[i].second, cell}});
            }
        }
        CheckBothRoads(cases, true);
        // The same reading where a date function takes a text, and the quarter and the day
        // of the year.
        CheckBothRoads(
            {
                {"SELECT date_format('2024-2-9', 'yyyy-MM-dd'), date_format('2024-02-09 1:2:3', 'yyyy-MM-dd HH:mm:ss'),"
                 " date_format('2024-02-09T01:02:03', 'HH:mm:ss'), date_format(' 2024-02 ', 'yyyy-MM-dd'),"
                 " date_format('2024-02-09 01:02:03.1234567', 'SSSSSS')$ONE",
                 {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)",
                  "2024-02-09|2024-02-09 01:02:03|01:02:03|2024-02-01|123456"}},
                {"SELECT date_format('x', 'yyyy')$ONE", {"error 22018"}},
                {"SELECT date_format('2024-02-30', 'yyyy')$ONE", {"error 22018"}},
                {"SELECT date_format(TIMESTAMP '2024-02-29 13:04:05', 'Q QQ QQQ QQQQ D DD DDD'),"
                 " date_format(TIMESTAMP '2023-12-31 00:00:00', 'Q QQ QQQ QQQQ D DD DDD'),"
                 " date_format(DATE '0005-01-09', 'QQQQ D DD DDD'), date_format(TIMESTAMP '2024-09-30 01:00:00', 'QQQ DDD')$ONE",
                 {"12(255,0)|12(255,0)|12(255,0)|12(255,0)",
                  "1 01 Q1 1st quarter 60 60 060|4 04 Q4 4th quarter 365 365 365|1st quarter 9 09 009|Q3 274"}},
            },
            true);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, EverySpellingOfANumericOrTextFunctionAnswersAsTheServer)
    {
        // The server's other names of the functions, and the remainder operator: each answers
        // as the function it stands for, of literals and of columns.
        CheckBothRoads(
            {
                {"SELECT ceil(1.5), ceil(CAST(-1.5 AS DOUBLE)), ceil(CAST(1.25 AS DECIMAL(5,2))), ceil(-7), CEIL(CAST('NaN' AS DOUBLE))$ONE",
                 {"3(2,0)|-5(19,0)|3(4,0)|-5(19,0)|-5(19,0)", "2|-1|2|-7|0"}},
                {"SELECT pow(2, 3), pow(-8, 0.5), ln(1), ln(0), ln(CAST(-1 AS DOUBLE)), signum(-2.5), signum(0)$ONE",
                 {"8|8|8|8|8|8|8", "8|nan|0|NULL|NULL|-1|0"}},
                {"SELECT chr(65), chr(321), chr(-1), lcase('AB'), ucase('ab'), char_length('ab '), character_length('\xC3\x89t\xC3\xA9 ')$ONE",
                 {"12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|4(10,0)|4(10,0)", "A|A||ab|AB|3|4"}},
                {"SELECT mod(7, 3), 7 % 3, mod(-7, 2), -7 % 2, mod(CAST(7.5 AS DOUBLE), 2), day(DATE '2024-02-29')$ONE",
                 {"4(10,0)|4(10,0)|4(10,0)|4(10,0)|8|4(10,0)", "1|1|-1|-1|1.5|29"}},
                {"SELECT len('ab '), weekofyear(DATE '2024-12-30'), weekofyear(DATE '2021-01-03'), random(7) = rand(7)$ONE",
                 {"4(10,0)|4(10,0)|4(10,0)|-7(1,0)", "3|1|53|1"}},
                {"SELECT ceil(d), pow(d, 2), ln(d), chr(c), signum(d), mod(c, 7), c % 7 * 2, 1 + c % 4 FROM (SELECT CAST(2.5 AS DOUBLE) AS d, 66 AS c$ONE) x",
                 {"-5(19,0)|8|8|12(255,0)|8|4(10,0)|4(10,0)|4(10,0)", "3|6.25|0.91629073187415511|B|1|3|6|3"}},
                // The answers the executors give for edge arguments: a start of 0, an empty
                // text found at 1, a code taken modulo 256 (0 for 256), nothing for a negative
                // code or count, SOUNDEX of a text that begins with no ASCII letter as it is.
                {"SELECT substring('abcdef', 0, 3), substring('abc', 5), substring('abc', 2, -1), locate('', 'abc'), locate('b', 'abcb', 3),"
                 " ascii(char(256)), char(-1), repeat('ab', -1), soundex('\xC3\xA9t\xC3\xA9'), soundex('Tymczak'), soundex('iris')$ONE",
                 {"12(255,0)|12(255,0)|12(255,0)|4(10,0)|4(10,0)|4(10,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)|12(255,0)",
                  "abc|||1|4|0|||\xC3\xA9t\xC3\xA9|T522|I620"}},
            },
            true);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, PowerOutsideItsDomainIsNaNOrAnInfinity)
    {
        const std::string v = " FROM (SELECT CAST(-8 AS DOUBLE) AS b, 0.5 AS e, CAST('NaN' AS DOUBLE) AS n, CAST('Infinity' AS DOUBLE) AS i,"
                              " -CAST(0 AS DOUBLE) AS z$ONE) x";
        // A negative base to a fraction is NaN, as is a NaN exponent and 1 or -1 to an
        // infinity; a zero to a negative power and every overflow an infinity of IEEE's sign.
        CheckBothRoads(
            {
                {"SELECT power(-8, 0.5), {fn POWER(-8, 0.5)}, power(0, -1), {fn POWER(0, -1)}, power(2, 10000), power(-2, 10001),"
                 " power(2, -10000), power(0, 0)$ONE",
                 {"8|8|8|8|8|8|8|8", "nan|nan|inf|inf|inf|-inf|0|1"}},
                {"SELECT power(b, e), power(b, 1.0 / 3), power(z, -1), power(z, -2), power(n, 0), power(1, n), power(-1, i), power(-1, -i),"
                 " power(i, 0.5), power(-i, 0.5), power(-i, 3), power(0.5, -i), power(b, CAST(NULL AS DOUBLE))" + v,
                 {"8|8|8|8|8|8|8|8|8|8|8|8|8", "nan|nan|-inf|inf|1|nan|nan|nan|inf|inf|-inf|inf|NULL"}},
                {"SELECT {fn POWER(b, e)}, {fn POWER(1, n)}, {fn POWER(-1, i)}, {fn POWER(z, -1)}" + v, {"8|8|8|8", "nan|nan|nan|-inf"}},
            },
            true);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, ARemainderOfTheWidestDecimalsHasTheServersTypeAndValue)
    {
        const std::string v = " FROM (SELECT CAST(7 AS DECIMAL(38,0)) AS a, CAST(0.3 AS DECIMAL(38,38)) AS b,"
                              " CAST(-12345678901234567890123456789012345677 AS DECIMAL(38,0)) AS c, CAST(0.7 AS DECIMAL(38,37)) AS f$ONE) x";
        // The remainder of the fewer integral digits and the larger scale, every digit exact,
        // the dividend's sign; by zero refused as the server refuses it.
        const std::string r38 = ".10000000000000000000000000000000000000";
        CheckBothRoads(
            {
                {"SELECT MOD(a, b), a % b, {fn MOD(a, b)}, MOD(b, a), MOD(c, b), c % b, MOD(c, f), MOD(b, f)" + v,
                 {"3(38,38)|3(38,38)|3(38,38)|3(38,38)|3(38,38)|3(38,38)|3(38,37)|3(38,38)",
                  r38 + "|" + r38 + "|" + r38 + "|.30000000000000000000000000000000000000|-.20000000000000000000000000000000000000|"
                  "-.20000000000000000000000000000000000000|-.3000000000000000000000000000000000000|.30000000000000000000000000000000000000"}},
                {"SELECT MOD(a, CAST(0 AS DECIMAL(38,38)))" + v, {"error 22012"}},
                {"SELECT a % CAST(0 AS DECIMAL(38,38))" + v, {"error 22012"}},
            },
            true);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, ADatePatternTheDriverCannotFormatIsRefusedByName)
    {
        // The server answers each (an era, an optional section, a text read in the session's
        // time zone or on the current day); the driver refuses them by name rather than
        // answer otherwise, and sends nothing for them.
        const std::string zoned = "A timestamp text that names a time zone or holds no date";
        const std::vector<std::pair<std::string, std::string>> cases = {
            {"SELECT date_format(TIMESTAMP '2024-02-29 13:04:05', 'G')$ONE", "date_format pattern letter 'G'"},
            {"SELECT date_format(TIMESTAMP '2024-02-29 13:04:05', 'yyyy[-MM]')$ONE", "date_format pattern character '['"},
            {"SELECT date_format('2024-02-09T01:02:03Z', 'ss')$ONE", zoned},
            {"SELECT date_format('2024-02-09 01:02:03.5 UTC', 'ss')$ONE", zoned},
            {"SELECT date_format('01:02:03', 'ss')$ONE", zoned},
        };
        const std::vector<std::string> server = {"AD", "2024-02", "03", "03", "03"};
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            SCOPED_TRACE(cases[i].first);
            std::vector<std::string> local;
            const std::vector<std::string> sentLocally = SentDuring([&] { local = Answer(Place(cases[i].first, LOCAL_ROAD)); });
            ASSERT_EQ(1u, local.size());
            EXPECT_EQ(0u, local[0].rfind("error: [HYC00]", 0)) << local[0];
            EXPECT_NE(std::string::npos, local[0].find(cases[i].second)) << local[0];
            for (const std::string& text : sentLocally)
            {
                EXPECT_EQ(0u, text.rfind("set", 0)) << "sent for a statement the driver refused: " << text;
            }
            EXPECT_EQ(std::vector<std::string>{server[i]}, Answer(Place(cases[i].first, PUSHED_ROAD)));
        }
    }

    TEST_F(QuarventisLocalAnswersSparkTest, WhatTheDriverCannotRunIsRefusedByNameAndNotSent)
    {
        struct RefusedCase
        {
            std::string m_text;
            /// What the refusal names.
            std::string m_construct;
            /// The server's answer to the statement over its own table.
            std::string m_server;
        };
        const std::vector<RefusedCase> cases = {
            {"SELECT initcap('abc')$ONE", "initcap", "Abc"},
            {"SELECT instr('abc', 'b')$ONE", "instr", "2"},
            {"SELECT greatest(1, 2)$ONE", "greatest", "2"},
            {"SELECT COUNT(*) FROM (SELECT 1 AS v$ONE AND instr('a', 'a') = 1) x", "instr", "1"},
        };
        for (const RefusedCase& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            std::vector<std::string> local;
            const std::vector<std::string> sentLocally = SentDuring([&] { local = Answer(Place(c.m_text, LOCAL_ROAD)); });
            ASSERT_EQ(1u, local.size());
            // The refusal names the table the server lacks and the function the driver cannot run.
            EXPECT_EQ(0u, local[0].rfind("error: [42000]", 0)) << local[0];
            EXPECT_NE(std::string::npos, local[0].find("SPARK.spark_system.spark_system")) << local[0];
            EXPECT_NE(std::string::npos, local[0].find("Unknown scalar function: " + c.m_construct)) << local[0];
            EXPECT_EQ(std::string::npos, local[0].find("TABLE_OR_VIEW_NOT_FOUND")) << local[0];
            for (const std::string& text : sentLocally)
            {
                EXPECT_EQ(0u, text.rfind("set", 0)) << "sent for a statement the driver refused: " << text;
            }
            // Over the server's own table the statement still goes to the server as written.
            EXPECT_EQ(std::vector<std::string>{c.m_server}, Answer(Place(c.m_text, PUSHED_ROAD)));
        }
    }

    // A text naming the driver's own table that the driver cannot read (or read but cannot
    // run) is refused with where the reading stopped (or the engine's reason), not sent for
    // the server to answer that it has no such table; over
    // the server's own table the same text still goes to the server as written.
    TEST_F(QuarventisLocalAnswersSparkTest, WhatTheDriverCannotReadIsRefusedWhereItStoppedAndNotSent)
    {
        struct UnreadCase
        {
            std::string m_text;
            /// Where the reading stopped, as the refusal marks it.
            std::string m_stop;
            /// The server's answer to the statement over its own table.
            std::string m_server;
        };
        const UnreadCase cases[] = {
            {"SELECT 1 <=> 1$ONE", "SELECT 1 <=><<< ??? >>> 1 FROM", "1"},
            {"SELECT 7 ^ 2$ONE", "SELECT 7 ^<<< ??? >>> 2 FROM", "5"},
            // Read, then refused by the engine before it looks its tables up: its reason, not
            // the server's answer that it has no such table.
            {"SELECT ROW_NUMBER() OVER (ORDER BY 1)$ONE", "", "1"},
            {"SELECT 'a' RLIKE 'a'$ONE", "", "1"},
        };
        for (const auto& [text, stop, server] : cases)
        {
            SCOPED_TRACE(text);
            std::vector<std::string> local;
            const std::vector<std::string> sentLocally = SentDuring([&] { local = Answer(Place(text, LOCAL_ROAD)); });
            ASSERT_EQ(1u, local.size());
            EXPECT_EQ(0u, local[0].rfind("error: [42000]", 0)) << local[0];
            EXPECT_NE(std::string::npos, local[0].find("(1116) The statement reads SPARK.spark_system.spark_system")) << local[0];
            EXPECT_TRUE(stop.empty() || (std::string::npos != local[0].find("(4174) syntax error in the statement: " + stop))) << local[0];
            EXPECT_EQ(std::string::npos, local[0].find("TABLE_OR_VIEW_NOT_FOUND")) << local[0];
            for (const std::string& sent : sentLocally)
            {
                EXPECT_EQ(0u, sent.rfind("set", 0)) << "sent for a statement the driver refused: " << sent;
            }
            EXPECT_EQ(std::vector<std::string>{server}, Answer(Place(text, PUSHED_ROAD)));
        }
        // A temporary table is the driver's alone as well: a text over one that the driver
        // cannot read is refused, naming the table, and the server is sent nothing of it
        // (the text is refused before any table is looked up).
        for (const auto& [text, stop] : {std::pair<std::string, std::string>{"SELECT 1 <=> 1 FROM `#e2e_refused`", "SELECT 1 <=><<< ??? >>> 1"},
                                         {"SELECT 7 ^ 2 FROM `#e2e_refused`", "SELECT 7 ^<<< ??? >>> 2"}})
        {
            SCOPED_TRACE(text);
            std::vector<std::string> local;
            const std::vector<std::string> sent = SentDuring([&] { local = Answer(text); });
            ASSERT_EQ(1u, local.size());
            EXPECT_EQ(0u, local[0].rfind("error: [42000]", 0)) << local[0];
            EXPECT_NE(std::string::npos, local[0].find("(1116) The statement reads #e2e_refused")) << local[0];
            EXPECT_NE(std::string::npos, local[0].find("(4174) syntax error in the statement: " + stop)) << local[0];
            for (const std::string& statement : sent)
            {
                EXPECT_EQ(0u, statement.rfind("set", 0)) << "sent for a statement the driver refused: " << statement;
            }
        }
    }

    // RAND draws a new value on each row, as the server does; with a constant seed the same
    // statement gives the same sequence at each execution. One row's value is one value
    // wherever the row reads it. The values themselves are each road's own generator's.
    TEST_F(QuarventisLocalAnswersSparkTest, RandDrawsOnEachRowAndASeedRepeatsItsSequence)
    {
        const Road roads[] = {
            {LOCAL_ROAD.m_name, "",
             "(SELECT a.envkey AS k FROM SPARK.spark_system.spark_system a CROSS JOIN SPARK.spark_system.spark_system b"
             " WHERE a.envkey LIKE 'sys.env.%' LIMIT 100) q"},
            PUSHED_ROAD};
        for (const Road& road : roads)
        {
            SCOPED_TRACE(road.m_name);
            const std::string text = Place("SELECT r, r, CASE WHEN r < 0.5 THEN r ELSE r END, s FROM (SELECT RAND() AS r, RAND(7) AS s FROM $ROWS) t", road);
            std::vector<std::vector<double>> seeded;
            for (int execution = 0; execution < 2; ++execution)
            {
                const std::vector<std::string> rows = Answer(text, true);
                ASSERT_LT(1u, rows.size()) << rows[0];
                EXPECT_EQ("8|8|8|8", rows[0]);
                std::vector<double> unseeded;
                seeded.emplace_back();
                for (std::size_t row = 1; row < rows.size(); ++row)
                {
                    double r[3] = {};
                    double s = 0;
                    ASSERT_EQ(4, std::sscanf(rows[row].c_str(), "%lg|%lg|%lg|%lg", &r[0], &r[1], &r[2], &s)) << rows[row];
                    EXPECT_EQ(r[0], r[1]) << rows[row];
                    EXPECT_EQ(r[0], r[2]) << rows[row];
                    for (const double value : {r[0], s})
                    {
                        EXPECT_LE(0.0, value) << rows[row];
                        EXPECT_GT(1.0, value) << rows[row];
                    }
                    unseeded.push_back(r[0]);
                    seeded.back().push_back(s);
                }
                for (std::vector<double> values : {unseeded, seeded.back()})
                {
                    std::sort(values.begin(), values.end());
                    EXPECT_LT(1, std::unique(values.begin(), values.end()) - values.begin()) << "one value on every row";
                }
            }
            EXPECT_EQ(seeded[0], seeded[1]);
        }
        // The seed is a constant: one read from rows the server refuses.
        CheckBothRoads({{"SELECT RAND(n) FROM (SELECT 1 AS n$ONE) x", {"error 42K08"}},
                        {"SELECT RAND(n + 1) FROM (SELECT 1 AS n$ONE) x", {"error 42K08"}}},
                       true);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, ServerTextLongerThanItsDescribedLengthStaysWholeInEveryTable)
    {
        // The server's STRING is described 255 long and holds any length: the driver's own
        // sorts, distinct sets, unions and subquery sets hold each value whole, as the
        // unsorted statement and the server give it. Values of 100 to 70,000 characters, of
        // one byte and of two, each ending in a digit of its own.
        Handles native;
        ASSERT_TRUE(SQL_SUCCEEDED(native.DriverConnect(s_server->ConnectionKeys())))
            << DescribeDiagnostics(SQL_HANDLE_DBC, native.Connection());
        RunEach(native.Connection(),
                {"DROP TABLE IF EXISTS e2e_long_text", "CREATE TABLE e2e_long_text (k INT, s STRING) USING parquet",
                 "INSERT INTO e2e_long_text SELECT k, CONCAT(REPEAT(IF(k % 2 = 0, 'x', '\xC3\xA9'), n - 1), CAST(k % 10 AS STRING))"
                 " FROM VALUES (1, 100), (2, 100), (3, 255), (4, 255), (5, 256), (6, 256), (7, 300), (8, 300), (9, 5000),"
                 " (10, 5000), (11, 70000), (12, 70000) AS v(k, n) UNION ALL SELECT 13, NULL"});
        ASSERT_FALSE(HasFailure());
        const std::string rows = " FROM e2e_long_text t, (SELECT 1 AS one$ONE) o";
        // Each case: the statement and the row count both roads give.
        const std::vector<std::pair<std::string, std::size_t>> cases = {
            {"SELECT t.k, t.s" + rows + " ORDER BY t.s, t.k", 13},
            {"SELECT t.k, t.s" + rows + " ORDER BY t.s DESC, t.k", 13},
            {"SELECT t.k, t.s" + rows + " ORDER BY t.s DESC, t.k LIMIT 3", 3},
            {"SELECT t.k, t.s" + rows + " ORDER BY t.k DESC LIMIT 4", 4},
            {"SELECT DISTINCT t.s" + rows + " ORDER BY 1", 13},
            {"SELECT COUNT(DISTINCT t.s), COUNT(*), COUNT(DISTINCT {fn LENGTH(t.s)})" + rows, 1},
            {"SELECT t.s, COUNT(*)" + rows + " GROUP BY t.s ORDER BY 1", 13},
            {"SELECT t.s" + rows + " UNION SELECT t.s" + rows + " ORDER BY 1", 13},
            {"SELECT t.k" + rows + " WHERE t.s IN (SELECT u.s FROM e2e_long_text u, (SELECT 1 AS one$ONE) p WHERE u.k > 6) ORDER BY 1", 6},
            {"SELECT MIN(t.s), MAX(t.s), MAX({fn LENGTH(t.s)})" + rows, 1},
            {"SELECT t.k, {fn LENGTH(t.s)}, CONCAT(t.s, 'z')" + rows + " ORDER BY 3, 1", 13},
            {"SELECT t.k, SUBSTRING(t.s, 2)" + rows + " ORDER BY 2, 1", 13},
            {"SELECT t.k, CASE WHEN t.k > 0 THEN t.s END, COALESCE(t.s, 'n')" + rows + " ORDER BY 2, 1", 13},
            {"SELECT DISTINCT {fn UCASE(t.s)}" + rows + " ORDER BY 1", 13},
            // A hash join's blocks, in memory and in its file, hold every value whole.
            {"SELECT a.k, b.k, a.s FROM e2e_long_text a JOIN e2e_long_text b ON a.s = b.s, (SELECT 1 AS one$ONE) o ORDER BY 1", 12},
            {"SELECT a.k, b.s FROM e2e_long_text a JOIN e2e_long_text b ON a.k = b.k, (SELECT 1 AS one$ONE) o ORDER BY 1", 13},
            {"SELECT a.k, b.s FROM e2e_long_text a LEFT JOIN e2e_long_text b ON a.k = b.k + 1, (SELECT 1 AS one$ONE) o ORDER BY 1", 13},
        };
        CheckWholeOnBothRoads(cases, SQL_C_CHAR);
    }

    TEST_F(QuarventisLocalAnswersSparkTest, ServerBinaryLongerThanItsDescribedLengthStaysWholeInEveryTable)
    {
        // The server's BINARY is described 32,767 bytes long and holds any length: the
        // driver's own sorts, distinct sets, groups, unions and hash joins hold each value
        // whole, byte for byte as the server gives it (the engine compares no binary values,
        // so none is a join key). Values of 0, 1, 32,767, 32,768
        // and 100,000 bytes of 0x00 and 0xFF, differing in their last byte; two rows repeat
        // a value.
        Handles native;
        ASSERT_TRUE(SQL_SUCCEEDED(native.DriverConnect(s_server->ConnectionKeys())))
            << DescribeDiagnostics(SQL_HANDLE_DBC, native.Connection());
        RunEach(native.Connection(),
                {"DROP TABLE IF EXISTS e2e_long_binary", "CREATE TABLE e2e_long_binary (k INT, b BINARY) USING parquet",
                 "INSERT INTO e2e_long_binary SELECT k, UNHEX(CONCAT(REPEAT(p, n - 1), l)) FROM VALUES (1, 0, '00', ''), (2, 1, '00', '00'),"
                 " (3, 1, '00', 'FF'), (4, 32767, '00', 'FF'), (5, 32767, 'FF', '00'), (6, 32768, '00', 'FF'), (7, 32768, '00', 'FE'),"
                 " (8, 100000, 'FF', '00'), (9, 100000, 'FF', '01'), (10, 100000, 'FF', '00'), (11, 32767, '00', 'FF') AS v(k, n, p, l)"
                 " UNION ALL SELECT 12, NULL"});
        ASSERT_FALSE(HasFailure());
        const std::string rows = " FROM e2e_long_binary t, (SELECT 1 AS one$ONE) o";
        // Each case: the statement and the row count both roads give.
        const std::vector<std::pair<std::string, std::size_t>> cases = {
            {"SELECT t.k, t.b" + rows + " ORDER BY t.k", 12},
            {"SELECT t.k, t.b" + rows + " ORDER BY t.b, t.k", 12},
            {"SELECT t.k, t.b" + rows + " ORDER BY t.b DESC, t.k", 12},
            {"SELECT t.k, t.b" + rows + " ORDER BY t.b DESC, t.k LIMIT 3", 3},
            {"SELECT t.k, t.b" + rows + " ORDER BY t.k DESC LIMIT 4", 4},
            {"SELECT DISTINCT t.b" + rows + " ORDER BY 1", 10},
            {"SELECT COUNT(DISTINCT t.b), COUNT(*), COUNT(t.b)" + rows, 1},
            {"SELECT t.b, COUNT(*)" + rows + " GROUP BY t.b ORDER BY 1", 10},
            {"SELECT t.b" + rows + " UNION SELECT t.b" + rows + " ORDER BY 1", 10},
            {"SELECT MIN(t.b), MAX(t.b)" + rows, 1},
            {"SELECT d.g, MIN(d.b), MAX(d.b) FROM (SELECT CASE WHEN t.k < 6 THEN 0 ELSE 1 END AS g, t.b AS b" + rows +
                 ") d GROUP BY d.g ORDER BY 1",
             2},
            // A hash join's blocks, in memory and in its file, hold every value whole.
            {"SELECT a.k, b.b FROM e2e_long_binary a JOIN e2e_long_binary b ON a.k = b.k, (SELECT 1 AS one$ONE) o ORDER BY 1", 12},
            {"SELECT a.k, b.b FROM e2e_long_binary a LEFT JOIN e2e_long_binary b ON a.k = b.k + 1, (SELECT 1 AS one$ONE) o ORDER BY 1", 12},
        };
        CheckWholeOnBothRoads(cases, SQL_C_BINARY);
    }
}

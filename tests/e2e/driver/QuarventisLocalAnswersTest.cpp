// The same statement answers the same run by the driver's own engine as pushed down to the
// server. Each statement below reads one row of the system-environment table in a cross join,
// which makes the driver run all of it; the answer it must give is the one the server gives
// the statement without that join (written into the table from the server's rules, since the
// scripted test server computes nothing).

#include <optional>
#include <string>
#include <vector>

#include "driver/QuarventisJournalledServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    constexpr const char* ANSWER_SCENARIOS =
        "[{\"pattern\": \"set -v\", \"format\": \"arrow\", \"columns\": [{\"name\": \"key\", \"type\": \"STRING\"},"
        "  {\"name\": \"value\", \"type\": \"STRING\"}, {\"name\": \"meaning\", \"type\": \"STRING\"}],"
        "  \"rows\": [[\"spark.app.name\", \"test\", \"The application's name\"]]}]";

    constexpr const char* ANSWER_CATALOG =
        "\"catalog\": {\"schemas\": {\"spark_catalog\": [\"default\", \"spark_system\"]},"
        " \"tables\": [{\"catalog\": \"spark_catalog\", \"schema\": \"spark_system\", \"name\": \"spark_system\","
        "  \"columns\": [{\"name\": \"key\", \"type\": \"STRING\"}, {\"name\": \"value\", \"type\": \"STRING\"}]}]}";

    /// One row of the environment: joined with it, a statement runs in the driver.
    constexpr const char* ONE_ROW = " FROM SPARK.spark_system.spark_system e WHERE e.envkey = 'spark.app.name'";

    /// Three rows of one value v of the select list, as a derived table.
    std::string ValueRows(const std::string& in_value)
    {
        return "(SELECT " + in_value + " AS v FROM SPARK.spark_system.spark_system)";
    }

    struct AnswerCase
    {
        std::string m_text;
        /// The server's rows for the statement.
        std::vector<std::string> m_server;
    };

    class QuarventisLocalAnswersTest : public JournalledServiceTest
    {
    protected:
        QuarventisLocalAnswersTest() : JournalledServiceTest(ANSWER_SCENARIOS, ANSWER_CATALOG)
        {
        }

        /// The rows of the statement, cells as SQL_C_CHAR text joined by "|", NULL as
        /// "NULL"; the diagnostics instead when it fails.
        std::vector<std::string> Answer(const std::string& in_text)
        {
            if (!SQL_SUCCEEDED(Run(in_text)))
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
                    std::string text = SQL_SUCCEEDED(got) ? ((SQL_NULL_DATA == length) ? "NULL" : std::string(cell))
                                                          : "error: " + DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                    row += (1 == column ? "" : "|") + text;
                }
                rows.push_back(row);
            }
            return rows;
        }

        /// Each statement run by the driver answers with the server's rows; no message an
        /// application reads names a source file or an assertion.
        void CheckAnswers(const std::vector<AnswerCase>& in_cases)
        {
            for (const AnswerCase& c : in_cases)
            {
                SCOPED_TRACE(c.m_text);
                const std::vector<std::string> local = Answer(c.m_text);
                EXPECT_EQ(c.m_server, local);
                for (const std::string& row : local)
                {
                    EXPECT_EQ(std::string::npos, row.find(".cpp")) << row;
                    EXPECT_EQ(std::string::npos, row.find("Assertion")) << row;
                }
            }
        }
    };

    TEST_F(QuarventisLocalAnswersTest, EmptyTextIsAValue)
    {
        Connect(";UseNativeQuery=0");
        const std::string one = ONE_ROW;
        CheckAnswers({
                         {"SELECT e.envkey, '' AS x" + one, {"spark.app.name|"}},
                         {"SELECT COALESCE(CASE WHEN 1 = 0 THEN e.envvalue END, '')" + one, {""}},
                         {"SELECT CONCAT('', 'a'), {fn CONCAT('', '')}" + one, {"a|"}},
                         {"SELECT {fn LENGTH('')}" + one, {"0"}},
                         {"SELECT e.envvalue" + one + " AND '' = ''", {"test"}},
                         {"SELECT e.envvalue" + one + " AND '' < 'a'", {"test"}},
                     });
    }

    TEST_F(QuarventisLocalAnswersTest, ApproximateNumbersKeyEquiJoins)
    {
        Connect(";UseNativeQuery=0");
        // Three rows a side, every pair equal: -0.0 and 0.0 are one value.
        CheckAnswers({
                         {"SELECT COUNT(*) FROM " + ValueRows("CAST(1.5 AS DOUBLE)") + " a JOIN " + ValueRows("CAST(1.5 AS DOUBLE)") + " b ON a.v = b.v",
                          {"9"}},
                         {"SELECT COUNT(*) FROM " + ValueRows("CAST(2.5 AS REAL)") + " a JOIN " + ValueRows("CAST(2.5 AS REAL)") + " b ON a.v = b.v",
                          {"9"}},
                         {"SELECT COUNT(*) FROM " + ValueRows("CAST(0 AS DOUBLE)") + " a JOIN " + ValueRows("-CAST(0 AS DOUBLE)") + " b ON a.v = b.v",
                          {"9"}},
                         {"SELECT COUNT(*) FROM " + ValueRows("CAST(1.5 AS DOUBLE)") + " a JOIN " + ValueRows("CAST(2.5 AS DOUBLE)") + " b ON a.v = b.v",
                          {"0"}},
                         {"SELECT COUNT(*) FROM " + ValueRows("CAST(1.5 AS DOUBLE)") + " a LEFT OUTER JOIN " + ValueRows("CAST(2.5 AS DOUBLE)") +
                              " b ON a.v = b.v WHERE b.v IS NULL",
                          {"3"}},
                     });
    }

    TEST_F(QuarventisLocalAnswersTest, CastsRoundAndReadBooleansAsTheServerDoes)
    {
        Connect(";UseNativeQuery=0");
        const std::string one = ONE_ROW;
        CheckAnswers({
                         // Fewer decimals round half away from zero.
                         {"SELECT CAST(88.5 AS DECIMAL(5,0)), CAST(-88.5 AS DECIMAL(5,0)), CAST(88.49 AS DECIMAL(5,0))" + one,
                          {"89|-89|88"}},
                         {"SELECT CAST(99999.99 AS DECIMAL(8,1)), CAST(12.345 AS DECIMAL(5,2)), CAST(-12.344 AS DECIMAL(5,2))" + one,
                          {"100000.0|12.35|-12.34"}},
                         // Text as a boolean: trimmed, any case.
                         {"SELECT CAST('true' AS BOOLEAN), CAST('TRUE' AS BOOLEAN), CAST(' false ' AS BOOLEAN)" + one, {"1|1|0"}},
                         {"SELECT CAST('t' AS BOOLEAN), CAST('F' AS BOOLEAN), CAST('yes' AS BOOLEAN), CAST('No' AS BOOLEAN)" + one,
                          {"1|0|1|0"}},
                         {"SELECT CAST('y' AS BOOLEAN), CAST('n' AS BOOLEAN), CAST('1' AS BOOLEAN), CAST('0' AS BOOLEAN)" + one,
                          {"1|0|1|0"}},
                     });
    }

    TEST_F(QuarventisLocalAnswersTest, CallsOverAggregatesAndGroupsAnswerPerGroup)
    {
        Connect(";UseNativeQuery=0");
        CheckAnswers({
                         {"SELECT CAST(COUNT(*) AS INTEGER), ABS(-COUNT(*)), {fn CONVERT(COUNT(*), SQL_VARCHAR)} FROM " + ValueRows("1") + " x",
                          {"3|3|3"}},
                         {"SELECT {fn UCASE(MAX(v))}, CAST(MAX(v) AS VARCHAR(10)) FROM " + ValueRows("'ab'") + " x", {"AB|ab"}},
                         // GROUP BY an alias no column has, and a call over the grouped value.
                         {"SELECT {fn LCASE(v)} AS k, COUNT(*) FROM " + ValueRows("'X'") + " x GROUP BY k", {"x|3"}},
                         {"SELECT {fn UCASE(v)}, COUNT(*) FROM " + ValueRows("'y'") + " x GROUP BY v", {"Y|3"}},
                         // CASE forms over the grouped value and over aggregates, in HAVING too.
                         {"SELECT v, COALESCE(v, 'z'), CASE WHEN v IS NULL THEN 1 ELSE 2 END FROM " + ValueRows("'y'") + " x GROUP BY v",
                          {"y|y|2"}},
                         {"SELECT NULLIF(MAX(v), 'a'), IFNULL(MIN(v), 'n') FROM " + ValueRows("'ab'") + " x", {"ab|ab"}},
                         {"SELECT COUNT(*) FROM " + ValueRows("1") + " x HAVING COALESCE(COUNT(*), -1) > 0", {"3"}},
                     });
    }

    TEST_F(QuarventisLocalAnswersTest, ASubqueryInTheOperandOfAnInListOrBetweenIsComputedForEachRow)
    {
        Connect(";UseNativeQuery=0");
        const std::string env = "SPARK.spark_system.spark_system";
        const std::string keys = "SELECT e.envkey FROM " + env + " e WHERE ";
        const std::string order = " ORDER BY e.envkey";
        const std::string inSys = "(CASE WHEN e.envkey IN (SELECT x.envkey FROM " + env + " x WHERE x.envkey LIKE 'sys%') THEN 2 ELSE 0 END)";
        const std::string existsSpark =
            "(CASE WHEN EXISTS (SELECT * FROM " + env + " x WHERE x.envkey = e.envkey AND x.envkey LIKE 'spark%') THEN 5 ELSE 1 END)";
        // 1, 2 and 3 for the keys in their order.
        const std::string rank = "(SELECT COUNT(*) FROM " + env + " x WHERE x.envkey <= e.envkey)";
        const std::string none = "(SELECT MAX(x.envvalue) FROM " + env + " x WHERE x.envkey = e.envkey AND 1 = 0)";
        const std::vector<std::string> sys = {"sys.env.distribution.vendor", "sys.env.server.version"};
        CheckAnswers({
                         {keys + inSys + " IN (-1, 2)" + order, sys},
                         {keys + inSys + " NOT IN (-1, 2)" + order, {"spark.app.name"}},
                         {keys + existsSpark + " BETWEEN 3 AND 9" + order, {"spark.app.name"}},
                         {keys + existsSpark + " NOT BETWEEN 3 AND 9" + order, sys},
                         {keys + rank + " IN (1, 3)" + order, {"spark.app.name", "sys.env.server.version"}},
                         {keys + rank + " BETWEEN 2 AND 3" + order, sys},
                         {keys + rank + " NOT BETWEEN 2 AND 3" + order, {"spark.app.name"}},
                         // NULL in the operand or the list: never true unless an item matches.
                         {keys + rank + " IN (NULL, 2)" + order, {"sys.env.distribution.vendor"}},
                         {keys + rank + " NOT IN (1, NULL)" + order, {}},
                         {keys + none + " NOT IN ('a')" + order, {}},
                         {keys + none + " BETWEEN 'a' AND 'z'" + order, {}},
                     });
    }

    // Sub-queries in the WHERE of a join of three relations: each conjunct keeps its meaning
    // wherever the engine places it, a correlated sub-query too.
    TEST_F(QuarventisLocalAnswersTest, SubqueriesInTheFilterOfAJoinOfThreeRelations)
    {
        Connect(";UseNativeQuery=0");
        const std::string env = "SPARK.spark_system.spark_system";
        const std::string join = "SELECT a.envkey, c.envkey FROM " + env + " a, " + env + " b, " + env +
                                 " c WHERE a.envkey = b.envkey AND c.envkey LIKE 'spark%' AND ";
        const std::string order = " ORDER BY a.envkey";
        CheckAnswers({
                         {join + "a.envkey = (SELECT MAX(x.envkey) FROM " + env + " x)" + order,
                          {"sys.env.server.version|spark.app.name"}},
                         {join + "b.envkey IN (SELECT x.envkey FROM " + env + " x GROUP BY x.envkey HAVING MIN(x.envkey) LIKE 'sys%')" + order,
                          {"sys.env.distribution.vendor|spark.app.name", "sys.env.server.version|spark.app.name"}},
                         {join + "a.envkey <= (SELECT MAX(x.envkey) FROM " + env + " x WHERE x.envkey <= b.envkey AND x.envkey <> c.envkey)" + order,
                          {"sys.env.distribution.vendor|spark.app.name", "sys.env.server.version|spark.app.name"}},
                         {join + "c.envkey = (SELECT MIN(x.envkey) FROM " + env + " x WHERE x.envkey >= b.envkey)" + order,
                          {"spark.app.name|spark.app.name"}},
                     });
    }

    /// A correlated subquery among a join's conditions answers for each joined row: an
    /// equality with it is no hash key read from one side, a comparison with it does not keep
    /// the join a cross product, and outer rows repeating a value share its answer.
    TEST_F(QuarventisLocalAnswersTest, CorrelatedSubqueriesAmongJoinConditionsAnswerPerJoinedRow)
    {
        Connect(";UseNativeQuery=0");
        const std::string env = "SPARK.spark_system.spark_system";
        const std::string pairs = "SELECT e.envkey, f.envkey FROM " + env + " e, " + env + " f WHERE ";
        const std::string order = " ORDER BY e.envkey, f.envkey";
        // The key before e's, and e's rank (1, 2 and 3 for the keys in their order).
        const std::string before = "(SELECT MAX(x.envkey) FROM " + env + " x WHERE x.envkey < e.envkey)";
        const std::string rank = "(SELECT COUNT(*) FROM " + env + " x WHERE x.envkey <= f.envkey)";
        const std::string app = "spark.app.name";
        const std::string vendor = "sys.env.distribution.vendor";
        const std::string version = "sys.env.server.version";
        CheckAnswers({
                         {pairs + "f.envkey = " + before + order, {vendor + "|" + app, version + "|" + vendor}},
                         {pairs + "e.envvalue = f.envvalue AND f.envkey = " + before + order, {}},
                         {pairs + "e.envkey = f.envkey AND " + rank + " >= 2" + order, {vendor + "|" + vendor, version + "|" + version}},
                         {"SELECT e.envkey, " + rank + " FROM " + env + " e, " + env + " f WHERE e.envkey LIKE 'sys%' ORDER BY 1, 2",
                          {vendor + "|1", vendor + "|2", vendor + "|3", version + "|1", version + "|2", version + "|3"}},
                         // A subquery drawing random numbers runs for every outer row: nine draws.
                         {"SELECT COUNT(DISTINCT r) FROM (SELECT (SELECT MAX(RAND()) FROM " + env + " x WHERE x.envkey = f.envkey) r FROM " +
                              env + " e, " + env + " f) t",
                          {"9"}},
                     });
    }

    TEST_F(QuarventisLocalAnswersTest, ACrossJoinOfManyTablesLeavesMemoryForItsAggregate)
    {
        Connect(";UseNativeQuery=0");
        // Each rescanned table of a cross join may keep a cache of its rows; 180 of them would
        // reserve more than the whole memory budget, and the grouping after them needs some.
        std::string from;
        std::string where;
        for (int i = 0; i < 180; ++i)
        {
            const std::string name = "e" + std::to_string(i);
            from += (0 == i ? "" : ", ") + std::string("SPARK.spark_system.spark_system ") + name;
            where += (0 == i ? "" : " AND ") + name + ".envkey = 'spark.app.name'";
        }
        CheckAnswers({
                         {"SELECT e0.envkey, COUNT(*) FROM " + from + " WHERE " + where + " GROUP BY e0.envkey", {"spark.app.name|1"}},
                     });
    }

    // Narrow text the driver computes goes out as the server writes it however it is read:
    // in pieces by SQLGetData and cut into a bound column's buffer, whose length is the whole
    // text's. Well-formed text comes out as it is; bytes that are not (cast from a binary
    // value) come out with the server's replacement characters, also where they fit the buffer
    // and the replacements do not, or sit past the first piece.
    TEST_F(QuarventisLocalAnswersTest, NarrowTextReadInPiecesIsWrittenAsTheServerWritesIt)
    {
        Connect(";UseNativeQuery=0");
        const std::string r = "\xEF\xBF\xBD";
        const auto digits = [](const char* in_byte, std::size_t in_count) {
            std::string text;
            for (std::size_t i = 0; i < in_count; ++i)
            {
                text += in_byte;
            }
            return text;
        };
        struct PieceCase
        {
            std::string m_value;
            /// As written out; nullopt for NULL.
            std::optional<std::string> m_written;
        };
        const std::vector<PieceCase> cases = {
            {"CAST(X'" + digits("41", 50) + "' AS STRING)", std::string(50, 'A')},
            {"CAST(X'616263' AS STRING)", std::string("abc")},
            {"CAST(X'" + digits("41", 40) + "FF" + digits("42", 40) + "' AS STRING)", std::string(40, 'A') + r + std::string(40, 'B')},
            {"CAST(X'" + digits("41", 20) + "EDA080" + digits("42", 20) + "' AS STRING)", std::string(20, 'A') + r + std::string(20, 'B')},
            {"CAST(X'" + digits("41", 14) + "C3' AS STRING)", std::string(14, 'A') + r},
            {"CAST(X'FF' AS STRING)", r},
            {"CAST(CAST(NULL AS BINARY) AS STRING)", std::nullopt},
        };
        constexpr SQLLEN PIECE = 16;
        for (const PieceCase& c : cases)
        {
            const std::string text = "SELECT " + c.m_value + ONE_ROW;
            SCOPED_TRACE(text);
            ASSERT_TRUE(SQL_SUCCEEDED(Run(text))) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            ASSERT_EQ(SQL_SUCCESS, SQLFetch(m_statement));
            std::string pieces;
            SQLLEN length = 0;
            SQLRETURN got = SQL_SUCCESS_WITH_INFO;
            for (int call = 0; (SQL_SUCCESS_WITH_INFO == got) && (call < 20); ++call)
            {
                char cell[PIECE] = {};
                got = SQLGetData(m_statement, 1, SQL_C_CHAR, cell, PIECE, &length);
                if (SQL_SUCCEEDED(got) && (SQL_NULL_DATA != length))
                {
                    pieces += cell;
                }
            }
            EXPECT_EQ(SQL_SUCCESS, got);
            EXPECT_EQ(c.m_written, (SQL_NULL_DATA == length) ? std::nullopt : std::optional<std::string>(pieces));
            EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(m_statement, SQL_CLOSE));

            char bound[PIECE] = {};
            SQLLEN indicator = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLBindCol(m_statement, 1, SQL_C_CHAR, bound, PIECE, &indicator));
            ASSERT_TRUE(SQL_SUCCEEDED(Run(text))) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(m_statement)));
            if (c.m_written)
            {
                EXPECT_EQ(static_cast<SQLLEN>(c.m_written->size()), indicator);
                EXPECT_EQ(c.m_written->substr(0, PIECE - 1), std::string(bound));
            }
            else
            {
                EXPECT_EQ(SQL_NULL_DATA, indicator);
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(m_statement, SQL_CLOSE));
            EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(m_statement, SQL_UNBIND));
        }
    }

    TEST_F(QuarventisLocalAnswersTest, TextAndDateFunctionsAnswerAsTheServer)
    {
        Connect(";UseNativeQuery=0");
        const std::string one = ONE_ROW;
        CheckAnswers({
                         // Text compares without padding.
                         {"SELECT COUNT(*) FROM " + ValueRows("'cherry '") + " x WHERE v = 'cherry'", {"0"}},
                         {"SELECT COUNT(*) FROM " + ValueRows("'cherry '") + " x WHERE v LIKE 'cherry'", {"0"}},
                         {"SELECT COUNT(*) FROM " + ValueRows("'cherry '") + " x WHERE v = 'cherry '", {"3"}},
                         {"SELECT COUNT(*) FROM " + ValueRows("'cherry '") + " x WHERE v > 'cherry'", {"3"}},
                         // LENGTH strips trailing spaces only.
                         {"SELECT {fn LENGTH('a\tb\t')}, {fn LENGTH('ab  ')}, {fn LENGTH('  ab')}" + one, {"4|2|4"}},
                         // TIMESTAMPDIFF counts boundaries as the server's text does.
                         {"SELECT {fn TIMESTAMPDIFF(SQL_TSI_DAY, {ts '2024-02-29 23:00:00'}, {ts '2024-03-01 01:00:00'})}" + one, {"1"}},
                     });
    }
}
#endif

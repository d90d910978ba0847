// The 22 decision-support queries on Spark, over tables of scale 0.01 that Spark generates
// itself: each query, written plainly and written with ODBC escapes as reporting tools write
// it, goes through the SQL engine (default settings) and must give exactly the rows and
// columns Spark gives for the plain text sent as written (UseNativeQuery=1), with the
// engine's own text being what reached the server, never the original re-sent.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/QuarventisServiceJournal.h"
#include "driver/QuarventisServiceTest.h"
#include "fixtures/SparkServerFixture.h"

namespace
{
    using namespace KelvoE2ETest;

    /// The statements of a file of tests/e2e/tpch: each ends with a line holding ";", lines
    /// starting with "--" are comments; "$ONE" marks where a one-row join may go (here: none).
    std::vector<std::string> TpchStatements(const std::string& in_file)
    {
        // The folder comes from KELVO_SOURCE_DIR, a macro fixed when the test is built, so the
        // statements are read from the source tree and not from the working directory.
        const std::string text = E2EConfiguration::Read(std::string(KELVO_SOURCE_DIR) + "/tests/e2e/tpch/" + in_file);
        std::vector<std::string> statements;
        std::string current;
        std::size_t start = 0;
        while (start < text.size())
        {
            std::size_t end = text.find('\n', start);
            // A last line without a newline runs to the end of the text; start then becomes size +
            // 1 and the loop ends.
            end = (std::string::npos == end) ? text.size() : end;
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            // The separator must be the whole line. A semicolon at the end of a longer line stays
            // in the statement's text.
            if (";" == line)
            {
                statements.push_back(current);
                current.clear();
            }
            else if (0 != line.rfind("--", 0))
            {
                // Lines are joined with a newline between them and none at the end: "select 1",
                // "from t", ";" gives "select 1\nfrom t". Empty lines before the first text leave
                // no trace.
                current += (current.empty() ? "" : "\n") + line;
            }
        }
        // A last statement without its ";" line still counts, unless only blanks and newlines are
        // left.
        if (current.find_first_not_of(" \n") != std::string::npos)
        {
            statements.push_back(current);
        }
        for (std::string& statement : statements)
        {
            for (std::size_t at = statement.find("$ONE"); std::string::npos != at; at = statement.find("$ONE"))
            {
                statement.erase(at, 4);
            }
        }
        return statements;
    }

    class QuarventisTpchSparkTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            s_spark = KelvoTest::FindSparkServer("binary");
            if (!s_spark.m_skipReason.empty())
            {
                // Leaves s_server null and s_loaded false; SetUp looks at the skip reason before
                // it uses either.
                return;
            }
            E2EConfiguration& config = QuarventisConfiguration();
            // The journal has to exist before the server, which receives the journal's Option()
            // among its own options.
            s_journal = std::make_unique<ServiceJournal>(config.Folder());
            s_server = std::make_unique<ServiceServerProcess>(config.Folder(), "3.5.0", 0xA50B, "[]",
                                                              "\"forwardPort\": " + std::to_string(s_spark.m_port) +
                                                                  ", \"forwardWaitMs\": 2000, " + s_journal->Option());
            Handles handles;
            // A failed ASSERT returns from this function at once, so s_loaded stays false and
            // every test then stops in SetUp.
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(s_server->ConnectionKeys(";UseNativeQuery=1"))))
                << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            for (const std::string& text : TpchStatements("generate.sql"))
            {
                SQLHSTMT statement = SQL_NULL_HSTMT;
                ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
                const SQLRETURN done = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
                // The diagnostics belong to the statement handle, so they are copied out before it
                // is freed. The ASSERT comes after the free because it may return, which would
                // leave the handle allocated.
                const std::string diagnostics = SQL_SUCCEEDED(done) ? std::string() : DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
                ASSERT_TRUE(SQL_SUCCEEDED(done)) << text << "\n" << diagnostics;
            }
            s_loaded = true;
        }

        static void TearDownTestSuite()
        {
            s_server.reset();
            s_journal.reset();
        }

        void SetUp() override
        {
            // Comes before the s_loaded check: without a Spark server nothing was loaded, and the
            // test must be reported as skipped, not as failed.
            if (!s_spark.m_skipReason.empty())
            {
                GTEST_SKIP() << s_spark.m_skipReason;
            }
            // Also guards s_server, which is set whenever s_loaded is true.
            ASSERT_TRUE(s_loaded) << "the tables were not generated";
            // Both connections go to the same server process and differ only in UseNativeQuery, so
            // a difference in the answers comes from the road the text takes.
            ASSERT_TRUE(SQL_SUCCEEDED(m_native.DriverConnect(s_server->ConnectionKeys(";UseNativeQuery=1"))))
                << DescribeDiagnostics(SQL_HANDLE_DBC, m_native.Connection());
            ASSERT_TRUE(SQL_SUCCEEDED(m_engine.DriverConnect(s_server->ConnectionKeys(";UseNativeQuery=0"))))
                << DescribeDiagnostics(SQL_HANDLE_DBC, m_engine.Connection());
        }

        void TearDown() override
        {
            if (HasFailure() && s_spark.m_skipReason.empty())
            {
                KelvoTest::PrintSparkServerLog(s_spark, 40);
            }
        }

        /// One cell in its binary form, read as the C type of its SQL type: integers as
        /// SQL_C_SBIGINT, floating values as the bits of a SQL_C_DOUBLE, dates as the
        /// SQL_DATE_STRUCT, decimals and text as their exact characters (a decimal's text
        /// carries its scale; text keeps its trailing blanks).
        static std::string Cell(SQLHSTMT in_statement, SQLSMALLINT in_column, SQLSMALLINT in_type)
        {
            SQLLEN length = 0;
            SQLRETURN got = SQL_ERROR;
            std::string cell;
            switch (in_type)
            {
            case SQL_TINYINT:
            case SQL_SMALLINT:
            case SQL_INTEGER:
            case SQL_BIGINT:
            {
                // One C type serves each integer width, so 5 reads as "i:5" from an INTEGER and a
                // BIGINT alike. A difference in the column's type shows in the description row
                // that Answer puts first.
                SQLBIGINT value = 0;
                got = SQLGetData(in_statement, in_column, SQL_C_SBIGINT, &value, sizeof(value), &length);
                cell = "i:" + std::to_string(value);
                break;
            }
            case SQL_DOUBLE:
            case SQL_FLOAT:
            case SQL_REAL:
            {
                double value = 0;
                got = SQLGetData(in_statement, in_column, SQL_C_DOUBLE, &value, sizeof(value), &length);
                unsigned long long bits = 0;
                // Comparing bits leaves no tolerance: 1.0 becomes "f:4607182418800017408", and a
                // result off by its last bit, or -0.0 for 0.0, is a mismatch.
                std::memcpy(&bits, &value, sizeof(bits));
                cell = "f:" + std::to_string(bits);
                break;
            }
            case SQL_TYPE_DATE:
            {
                SQL_DATE_STRUCT value = {};
                got = SQLGetData(in_statement, in_column, SQL_C_TYPE_DATE, &value, sizeof(value), &length);
                cell = "d:" + std::to_string(value.year) + "-" + std::to_string(value.month) + "-" + std::to_string(value.day);
                break;
            }
            default:
            {
                char value[512] = {};
                got = SQLGetData(in_statement, in_column, SQL_C_CHAR, value, sizeof(value), &length);
                cell = "c:" + std::string(value);
                break;
            }
            }
            if (!SQL_SUCCEEDED(got))
            {
                return "error: " + DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
            }
            // For NULL the text built above holds just the initial value and is dropped. The bare
            // "NULL" can't be confused with a string of those letters, which reads "c:NULL".
            return (SQL_NULL_DATA == length) ? std::string("NULL") : cell;
        }

        /// The described columns ("name type(size,digits)", floating types without size) as
        /// the first row, then every row's cells; the diagnostics alone where a call fails.
        static std::vector<std::string> Answer(SQLHDBC in_connection, const std::string& in_text)
        {
            SQLHSTMT statement = SQL_NULL_HSTMT;
            // EXPECT and not ASSERT here and below, since ASSERT returns without a value and so
            // can't be used in a function that returns one.
            EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, in_connection, &statement));
            std::vector<std::string> rows;
            if (!SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)))
            {
                // A failed execution gives exactly one entry, which CheckTranslated tells from a
                // real answer by the size.
                rows.push_back("error: " + DescribeDiagnostics(SQL_HANDLE_STMT, statement));
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
                return rows;
            }
            SQLSMALLINT columns = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(statement, &columns));
            // ODBC numbers columns from 1, so the extra slot lets the column number be the index;
            // slot 0 is unused.
            std::vector<SQLSMALLINT> types(static_cast<std::size_t>(columns) + 1, 0);
            std::string described;
            for (SQLSMALLINT column = 1; column <= columns; ++column)
            {
                SQLCHAR name[256] = {};
                SQLULEN size = 0;
                SQLSMALLINT digits = 0;
                EXPECT_TRUE(SQL_SUCCEEDED(
                    SQLDescribeCol(statement, column, name, sizeof(name), nullptr, &types[column], &size, &digits, nullptr)));
                // A DECIMAL(12,2) column named total is described as "total 3(12,2)", a DOUBLE one
                // as "total 8".
                const bool approximate = (SQL_DOUBLE == types[column]) || (SQL_FLOAT == types[column]) || (SQL_REAL == types[column]);
                described += (1 == column ? "" : "|") + std::string(reinterpret_cast<const char*>(name)) + " " +
                             std::to_string(types[column]) +
                             (approximate ? "" : "(" + std::to_string(size) + "," + std::to_string(digits) + ")");
            }
            // Pushed before any fetch, so a result without rows has size 1 and one with n rows n +
            // 1.
            rows.push_back(described);
            for (;;)
            {
                const SQLRETURN fetched = SQLFetch(statement);
                if (SQL_NO_DATA == fetched)
                {
                    break;
                }
                if (!SQL_SUCCEEDED(fetched))
                {
                    // The rows read so far stay, and the error follows them as the last entry, so
                    // a result that breaks off can't equal a complete one.
                    rows.push_back("error: " + DescribeDiagnostics(SQL_HANDLE_STMT, statement));
                    break;
                }
                std::string row;
                for (SQLSMALLINT column = 1; column <= columns; ++column)
                {
                    row += (1 == column ? "" : "|") + Cell(statement, column, types[column]);
                }
                rows.push_back(row);
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
            return rows;
        }

        /// Each query of the file through the engine against the plain query as Spark runs it.
        void CheckTranslated(const std::string& in_file)
        {
            const std::vector<std::string> plain = TpchStatements("queries.sql");
            const std::vector<std::string> written = TpchStatements(in_file);
            ASSERT_EQ(22u, plain.size());
            // Queries are paired by position, so both files must hold them in the same order;
            // equal sizes also keep written[i] in range.
            ASSERT_EQ(plain.size(), written.size());
            for (std::size_t i = 0; i < plain.size(); ++i)
            {
                SCOPED_TRACE("query " + std::to_string(i + 1) + " of " + in_file);
                const std::vector<std::string> spark = Answer(m_native.Connection(), plain[i]);
                // Requires at least one data row, so two empty results can't pass as agreement.
                // front() is then the column description or the error, as Answer returns at least
                // one entry.
                ASSERT_LT(1u, spark.size()) << "Spark gives no row: " << spark.front();
                // Counted after Spark's plain run and before the engine's, so entries from this
                // index on belong to the engine: with 40 entries now, its first is statements[40].
                const std::size_t before = s_journal->Statements().size();
                const std::vector<std::string> engine = Answer(m_engine.Connection(), written[i]);
                // A mismatch doesn't end the test, so the checks of the sent text below still run
                // for this query and the loop goes on to the next.
                EXPECT_EQ(spark, engine);
                const std::vector<JournalStatement> statements = s_journal->Statements();
                std::vector<std::string> sent;
                for (std::size_t at = before; at < statements.size(); ++at)
                {
                    sent.push_back(statements[at].m_statement);
                }
                // Must be an ASSERT: sent.back() below needs an element.
                ASSERT_FALSE(sent.empty()) << "the statement reached no server";
                for (const std::string& text : sent)
                {
                    // Holds for the plain file too, where the engine gets the very text that Spark
                    // got.
                    EXPECT_NE(written[i], text) << "the text was re-sent as written";
                    EXPECT_EQ(std::string::npos, text.find('{')) << "an ODBC escape reached the server: " << text;
                }
                // The engine's text names every table by its catalog and alias.
                EXPECT_NE(std::string::npos, sent.back().find("`default`.`")) << sent.back();
            }
        }

        // Shared by all tests of the suite, as generating the tables once serves them all.
        // SetUpTestSuite fills these and SetUp reads them.
        static KelvoTest::SparkServerInfo s_spark;
        static std::unique_ptr<ServiceJournal> s_journal;
        static std::unique_ptr<ServiceServerProcess> s_server;
        static bool s_loaded;

        // GoogleTest makes a new fixture object for each test, so each test opens its own pair of
        // connections.
        Handles m_native;
        Handles m_engine;
    };

    KelvoTest::SparkServerInfo QuarventisTpchSparkTest::s_spark;
    std::unique_ptr<ServiceJournal> QuarventisTpchSparkTest::s_journal;
    std::unique_ptr<ServiceServerProcess> QuarventisTpchSparkTest::s_server;
    bool QuarventisTpchSparkTest::s_loaded = false;

    TEST_F(QuarventisTpchSparkTest, PlainQueriesAreTranslatedToSparksAnswers)
    {
        CheckTranslated("queries.sql");
    }

    TEST_F(QuarventisTpchSparkTest, EscapedQueriesAreTranslatedToSparksAnswers)
    {
        // The escaped statement goes to the engine only; Spark still answers the plain one at the
        // same position.
        CheckTranslated("queries-escaped.sql");
    }
}

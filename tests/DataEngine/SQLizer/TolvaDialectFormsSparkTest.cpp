// The dialect's rewritten texts run on a real Spark Thrift server: each must parse, and give
// the answer the ODBC function it stands for gives.
// Arrow first: the ODBC headers define BOOL, one of Arrow's type names.
#include <arrow/api.h>

#include <sql.h>
#include <sqlext.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaDialectForms.h"
#include "DataEngine/SQLizer/TolvaInsertValuesWriter.h"
#include "HiveClient/TolvaSparkTestSupport.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTime.h"

using namespace KelvoTest;
using namespace Kelvo::Tolva;

namespace
{
    using SparkCell = std::optional<std::string>;

    /// The connection to the fixture's server and the dialect settings of a server of its
    /// version (4.x: every native form).
    class DialectSparkTest : public SparkServerTest
    {
    protected:
        void SetUp() override
        {
            // These values are set by hand and not read from the connection, so they have to agree
            // with the server the fixture runs. A mismatch would make the tests send forms meant
            // for another version.
            m_dialect.m_serverMajorVersion = 4;
            m_dialect.m_serverMinorVersion = 3;
            m_dialect.m_serverPatchVersion = 0;
            m_dialect.m_hiveVersionLevel = 4;
            m_dialect.m_hiveMajorVersion = 2;
            m_dialect.m_hiveMinorVersion = 3;
            // The capability flags are set one by one, as nothing in this fixture derives them
            // from the version numbers above.
            m_dialect.m_isSupportsTimestampDiffNatively = true;
            m_dialect.m_isSupportsTimestampAddNatively = true;
            m_dialect.m_isSupportsTimestampAddSecondsNatively = true;
            m_dialect.m_isSpark22OrLater = true;
        }

        /// The single cell of SELECT <expression>.
        SparkCell Select(SparkClientConnection& io_connection, const std::string& in_expression)
        {
            auto context = io_connection.Run("SELECT " + in_expression);
            const auto rows = io_connection.FetchAll(*context);
            // A missing row and a SQL NULL both come back as an empty cell; this check is what
            // tells them apart. It also continues after a failure, so the next line must not index
            // an empty result.
            EXPECT_EQ(1u, rows.size()) << in_expression;
            return rows.empty() ? SparkCell() : rows[0].at(0);
        }

        static double Number(const SparkCell& in_cell)
        {
            // A NULL cell, or text that from_chars can't read, leaves NaN in place. EXPECT_NEAR
            // fails on NaN, so neither can pass for a computed number.
            double value = std::numeric_limits<double>::quiet_NaN();
            if (in_cell)
            {
                std::from_chars(in_cell->data(), in_cell->data() + in_cell->size(), value);
            }
            return value;
        }

        // Turns a generator that writes to an output parameter into one that returns its text, so
        // that it can be nested in a larger expression.
        std::string Text(const std::function<void(std::string&)>& in_form)
        {
            std::string text;
            in_form(text);
            return text;
        }

        /// A value holder of the SQL type, kept by the fixture; the caller writes its value.
        Kelvo::Support::SqlData& MakeData(std::int16_t in_sqlType)
        {
            // The data object gets only a bare pointer to its metadata, so the metadata is stored
            // in the fixture before the data is created from it.
            m_metadata.push_back(m_metadataFactory.CreateNewSqlTypeMetadata(in_sqlType, false));
            m_data.push_back(m_dataFactory.CreateNewSqlData(m_metadata.back().get()));
            // The vector holds pointers, so this reference stays valid when later calls make the
            // vector grow.
            return *m_data.back();
        }

        /// The value as a parameter literal outside INSERT VALUES.
        std::string ParameterLiteral(const Kelvo::Support::SqlData& in_value)
        {
            return Text([&](std::string& o) { GenerateParameterLiteral(in_value, false, m_dialect, o); });
        }

        Kelvo::Support::SqlTypeMetadataFactory m_metadataFactory{Kelvo::Support::ENC_UTF8, Kelvo::Support::ENC_UTF16_LE};
        Kelvo::Support::SqlDataFactory m_dataFactory;
        // Declared before m_data, so that the data objects are destroyed while the metadata they
        // were created with still exists.
        std::vector<std::unique_ptr<Kelvo::Support::SqlTypeMetadata>> m_metadata;
        std::vector<std::unique_ptr<Kelvo::Support::SqlData>> m_data;
        // The settings below keep pointers to these locks, so the locks have to be declared first
        // and destroyed last.
        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_dialect{&m_locks[0], &m_locks[1], &m_locks[2]};
    };

    TEST_F(DialectSparkTest, StringRewritesGiveTheOdbcAnswers)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkClientConnection connection(m_server.m_port, 0);
        connection.Start().TestConnection();
        struct Row
        {
            std::function<void(std::string&)> m_form;
            SparkCell m_expected;
        };
        // Character codes are passed both as a literal and as an expression, because the argument
        // is SQL text that may be either. 65 and (60 + 5) must both give A, whereas the computed
        // 233 must give NULL.
        const std::vector<Row> rows = {
            {[](std::string& o) { GenerateLeftFunction("'abc'", "2", o); }, "ab"},
            {[](std::string& o) { GenerateRightFunction("'abc'", "2", o); }, "bc"},
            // Longer than the text: the whole text, not its last character.
            {[](std::string& o) { GenerateRightFunction("'abc'", "5", o); }, "abc"},
            {[](std::string& o) { GenerateRightFunction("'abc'", "0", o); }, ""},
            {[](std::string& o) { GenerateCharFunction("65", o); }, "A"},
            {[](std::string& o) { GenerateCharFunction("(60 + 5)", o); }, "A"},
            {[](std::string& o) { GenerateCharFunction("(200 + 33)", o); }, std::nullopt},
            {[](std::string& o) { GenerateConcat("'a'", "'b'", o); }, "ab"},
        };
        for (const Row& row : rows)
        {
            const std::string expression = Text(row.m_form);
            SCOPED_TRACE(expression);
            // The comparison is between optionals, so an empty string and NULL are different
            // answers: the right 0 characters of 'abc' are "", not NULL.
            EXPECT_EQ(row.m_expected, Select(connection, expression));
        }
        // With x = 0 the quotient y / x doesn't exist, so a plain arctangent of it could not give
        // the expected half pi.
        EXPECT_NEAR(M_PI / 2, Number(Select(connection, Text([](std::string& o) { GenerateAtan2Function("1", "0", o); }))), 1e-12);
        // The quotient of -1 and -1 is 1, whose arctangent is pi / 4. Only a form that looks at
        // both signs reaches the third quadrant and gives -3 pi / 4.
        EXPECT_NEAR(-3 * M_PI / 4,
                    Number(Select(connection, Text([](std::string& o) { GenerateAtan2Function("-1", "-1", o); }))), 1e-12);
        // A NULL argument must make the result NULL, even where the other argument is 0. The CAST
        // gives the NULL a numeric type.
        EXPECT_EQ(std::nullopt, Select(connection, Text([](std::string& o) { GenerateAtan2Function("0", "CAST(NULL AS DOUBLE)", o); })));
    }

    TEST_F(DialectSparkTest, IntervalFunctionsGiveWholeIntervals)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkClientConnection connection(m_server.m_port, 0);
        connection.Start().TestConnection();
        struct Row
        {
            const char* m_interval;
            const char* m_start;
            const char* m_end;
            const char* m_expected;
        };
        // Only completed intervals count. Nine days hold 1 week, and 90 minutes hold 1 hour.
        // December 31 to January 1 crosses a year boundary but gives 0 years, and January 15 to
        // March 14 gives 1 month because the second would end on March 15. A start after the end
        // gives a negative count: 1.000001 seconds back is -1000001000 billionths.
        const std::vector<Row> rows = {
            {"'SQL_TSI_WEEK'", "2020-01-01 00:00:00", "2020-01-10 00:00:00", "1"},
            {"'SQL_TSI_DAY'", "2020-01-01 00:00:00", "2020-01-10 00:00:00", "9"},
            {"'SQL_TSI_HOUR'", "2020-01-01 00:00:00", "2020-01-01 01:30:00", "1"},
            {"'SQL_TSI_MINUTE'", "2020-01-01 00:00:00", "2020-01-01 01:30:00", "90"},
            {"'SQL_TSI_SECOND'", "2020-01-01 00:00:00", "2020-01-01 01:30:00", "5400"},
            // ODBC counts fractions of a second in billionths.
            {"'SQL_TSI_FRAC_SECOND'", "2020-01-01 00:00:00", "2020-01-01 00:00:01.5", "1500000000"},
            {"'SQL_TSI_FRAC_SECOND'", "2020-01-01 00:00:01.000001", "2020-01-01 00:00:00", "-1000001000"},
            {"'SQL_TSI_YEAR'", "2020-12-31 00:00:00", "2021-01-01 00:00:00", "0"},
            {"'SQL_TSI_YEAR'", "2020-01-01 00:00:00", "2022-06-01 00:00:00", "2"},
            {"'SQL_TSI_QUARTER'", "2020-01-01 00:00:00", "2020-07-01 00:00:00", "2"},
            {"'SQL_TSI_MONTH'", "2020-01-15 00:00:00", "2020-03-14 00:00:00", "1"},
        };
        for (const Row& row : rows)
        {
            std::string start;
            std::string end;
            // Both ends go through the driver's own timestamp literal, so its form is tested
            // together with the difference.
            GenerateTimestampLiteral(row.m_start, false, m_dialect, start);
            GenerateTimestampLiteral(row.m_end, false, m_dialect, end);
            const std::string expression = Text([&](std::string& o) { GenerateTimestampDiff(row.m_interval, start, end, m_dialect, o); });
            SCOPED_TRACE(expression);
            // The cell is compared as text, so a result such as 1.5 or 1.0 would not pass for the
            // whole number 1.
            EXPECT_EQ(SparkCell(row.m_expected), Select(connection, expression));
        }
        std::string timestamp;
        GenerateTimestampLiteral("2020-01-01 10:00:00", false, m_dialect, timestamp);
        // Two days after January 1 is January 3, and the time of day must stay at 10:00:00.
        EXPECT_EQ(SparkCell("2020-01-03 10:00:00"),
                  Select(connection, Text([&](std::string& o) { GenerateTimestampAdd("'SQL_TSI_DAY'", "2", timestamp, m_dialect, o); })));
        // 1500000000 billionths are 1.5 seconds, so the fraction has to survive as well as the
        // whole second.
        EXPECT_EQ(SparkCell("2020-01-01 10:00:01.5"),
                  Select(connection, Text([&](std::string& o) {
                             // ODBC counts fractions of a second in billionths.
                             GenerateTimestampAdd("'SQL_TSI_FRAC_SECOND'", "1500000000", timestamp, m_dialect, o);
                         })));
        EXPECT_EQ(SparkCell("2"), Select(connection, Text([](std::string& o) { GenerateWeek("DATE '2020-01-08'", o); })));
        // The week of the year, not the ISO week (which makes December 31, 2024 week 1).
        EXPECT_EQ(SparkCell("53"), Select(connection, Text([](std::string& o) { GenerateWeek("DATE '2024-12-31'", o); })));
        // January 1, 2023 is a Sunday, which ISO counts as week 52 of the year before; the
        // expected answer is 1. This call also shows that a TIMESTAMP is accepted where the others
        // pass a DATE.
        EXPECT_EQ(SparkCell("1"), Select(connection, Text([](std::string& o) { GenerateWeek("TIMESTAMP '2023-01-01 10:00:00'", o); })));
    }

    TEST_F(DialectSparkTest, InlinedValuesComeBackAsTheyWereBound)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkClientConnection connection(m_server.m_port, 0);
        connection.Start().TestConnection();
        // The return type is spelled out because a deduced one would drop the reference, and the
        // caller would then fill a copy instead of the object the fixture holds.
        const auto make = [&](std::int16_t in_sqlType) -> Kelvo::Support::SqlData& { return MakeData(in_sqlType); };
        const auto literal = [&](const Kelvo::Support::SqlData& in_value) { return ParameterLiteral(in_value); };
        // Mixes characters that could end or change a quoted literal (both quotes, a backslash
        // before a quote, a line break, a semicolon, a comment start) with a four-byte UTF-8
        // character. The round trip has to return exactly these bytes.
        const std::string hostile = "it's a \\' \" test\n; DROP TABLE x; -- \xF0\x9F\x98\x80";
        Kelvo::Support::SqlData& text = make(SQL_VARCHAR);
        text.GetMetadata()->SetEncoding(Kelvo::Support::ENC_UTF8);
        // The length is in bytes, not characters, and is set before the buffer is fetched for the
        // copy.
        text.SetLength(static_cast<std::uint32_t>(hostile.size()));
        std::memcpy(text.GetBuffer(), hostile.data(), hostile.size());
        EXPECT_EQ(SparkCell(hostile), Select(connection, literal(text)));

        Kelvo::Support::SqlData& binary = make(SQL_VARBINARY);
        binary.SetLength(3);
        // The size is given explicitly because the value starts with a zero byte, at which a C
        // string would end. The expected string below is built with its length for the same
        // reason.
        std::memcpy(binary.GetBuffer(), "\0\xFF'", 3);
        EXPECT_EQ(SparkCell(std::string("\0\xFF'", 3)), Select(connection, literal(binary)));

        Kelvo::Support::SqlData& nan = make(SQL_DOUBLE);
        *static_cast<double*>(nan.GetBuffer()) = std::numeric_limits<double>::quiet_NaN();
        // NaN is unequal to itself, so the value is tested with isnan and not by comparison.
        EXPECT_TRUE(std::isnan(Number(Select(connection, literal(nan)))));
        Kelvo::Support::SqlData& infinity = make(SQL_DOUBLE);
        *static_cast<double*>(infinity.GetBuffer()) = -std::numeric_limits<double>::infinity();
        // The server does the comparison, and the cast to INT makes the cell read 1 whatever text
        // it uses for a boolean.
        EXPECT_EQ(SparkCell("1"), Select(connection, "CAST(" + literal(infinity) + " < -1e308 AS INT)"));
        Kelvo::Support::SqlData& half = make(SQL_DOUBLE);
        *static_cast<double*>(half.GetBuffer()) = 1.5;
        // Puts two literals in one argument list to show that each stays a single expression. If
        // 1.5 were written with a decimal comma, the array would have 4 elements, not 2.
        EXPECT_EQ(SparkCell("2"), Select(connection, "size(array(" + literal(half) + ", " + literal(half) + "))"));

        // A leap day, which exists only if year, month and day all arrive in the right places.
        Kelvo::Support::SqlData& date = make(SQL_TYPE_DATE);
        *static_cast<Kelvo::Support::TDWDate*>(date.GetBuffer()) = Kelvo::Support::TDWDate(2024, 2, 29);
        EXPECT_EQ(SparkCell("2024-02-29"), Select(connection, literal(date)));
    }

    // Each literal is of the SQL type the application bound, as Spark itself types it, and
    // keeps its value: doubles stay doubles (their product does not overflow an integer, -0.0
    // keeps its sign), a REAL is a FLOAT, small integers keep their width, a time is its text
    // (the server has no time of day type), a NULL has its parameter's type.
    TEST_F(DialectSparkTest, InlinedValuesHaveTheTypeTheyWereBoundWith)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkClientConnection connection(m_server.m_port, 0);
        connection.Start().TestConnection();
        // The C++ type of the argument decides how many bytes are written to the buffer, so it
        // must match the SQL type: 0.1f for SQL_REAL, std::int16_t for SQL_SMALLINT. decay_t
        // strips the const and the reference from the parameter's type to get that value type.
        const auto literal = [&](std::int16_t in_sqlType, const auto& in_value, bool in_isNull = false) {
            Kelvo::Support::SqlData& data = MakeData(in_sqlType);
            if (!in_isNull)
            {
                *static_cast<std::decay_t<decltype(in_value)>*>(data.GetBuffer()) = in_value;
            }
            // For a NULL nothing is written to the buffer, so the value passed is a mere
            // placeholder. That is why an integer 0 can stand beside SQL_VARCHAR.
            data.SetNull(in_isNull);
            return ParameterLiteral(data);
        };
        struct Row
        {
            std::string m_literal;
            const char* m_type;
            SparkCell m_value;
        };
        // SQL_FLOAT is expected as double, since ODBC's FLOAT has double precision; only SQL_REAL
        // becomes Spark's float. The last three rows check that a NULL still reports the type of
        // its parameter.
        const Row rows[] = {
            {literal(SQL_DOUBLE, 0.1), "double", "0.1"},
            {literal(SQL_DOUBLE, -0.0), "double", "-0.0"},
            {literal(SQL_FLOAT, 3e9), "double", "3.0E9"},
            {literal(SQL_REAL, 0.1f), "float", "0.1"},
            {literal(SQL_SMALLINT, std::int16_t{-7}), "smallint", "-7"},
            {literal(SQL_TINYINT, std::int8_t{5}), "tinyint", "5"},
            {literal(SQL_TYPE_TIME, Kelvo::Support::TDWTime(13, 14, 15, 0)), "string", "13:14:15"},
            {literal(SQL_INTEGER, std::int32_t{0}, true), "int", std::nullopt},
            {literal(SQL_VARCHAR, std::int32_t{0}, true), "string", std::nullopt},
            {literal(SQL_TYPE_DATE, Kelvo::Support::TDWDate(2020, 1, 2), true), "date", std::nullopt},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_literal);
            EXPECT_EQ(SparkCell(row.m_type), Select(connection, "typeof(" + row.m_literal + ")"));
            // The cast gives a text for each type, in which the sign of -0.0 is visible, while
            // NULL remains NULL.
            EXPECT_EQ(row.m_value, Select(connection, "CAST(" + row.m_literal + " AS STRING)"));
        }
        // The product 1.2E19 is above the largest BIGINT, about 9.22E18. Had the literals been
        // written as whole numbers, the multiplication could not give this result.
        EXPECT_EQ(SparkCell("1.2E19"),
                  Select(connection, "CAST(" + literal(SQL_DOUBLE, 3e9) + " * " + literal(SQL_DOUBLE, 4e9) + " AS STRING)"));
    }

    TEST_F(DialectSparkTest, InsertValuesKeepsColumnDefaultsAndSumsTheRows)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkClientConnection connection(m_server.m_port, 0);
        TolvaTCLIServiceClient& client = connection.Start();
        // Removes a table left by a run that stopped before its own cleanup; otherwise the CREATE
        // below would fail.
        client.ExecuteStatement("DROP TABLE IF EXISTS spark_dialect_insert", nullptr);
        client.ExecuteStatement("CREATE TABLE spark_dialect_insert (a INT, b STRING, c INT DEFAULT 7) USING parquet", nullptr);
        TolvaInsertValuesWriter::Target target;
        target.m_table = "`spark_dialect_insert`";
        target.m_columns = {"`a`", "`b`", "`c`"};
        // Positions count from 0, so 1 selects b. Although the target lists three columns, each
        // row added to this writer has just one value.
        target.m_columnPositions = std::vector<std::size_t>{1};
        target.m_correlationName = "spark_dialect_insert";
        // The limit of 1 << 20 leaves ample room for the single short row, so splitting plays no
        // part here. Whether a column list is sent is decided by the dialect, not fixed by the
        // test.
        TolvaInsertValuesWriter named(target, true, TolvaInsertValuesWriter::SendsColumnList(m_dialect), 1 << 20);
        // Rows are given as SQL text, so a string value brings its own quotes.
        named.AddRow({"'x'"});
        for (const std::string& statement : named.TakeStatements())
        {
            client.ExecuteStatement(statement, nullptr);
        }
        // Two statements of two rows each in the form without VALUES.
        target.m_columnPositions.reset();
        // Room for two rows of " SELECT 1, 'y', 2" between the statement's head and tail.
        TolvaInsertValuesWriter selected(target, false, false, 160);
        // With the column positions reset, each row supplies all three columns. Four rows against
        // room for two force the writer to split.
        for (int i = 0; i < 4; ++i)
        {
            selected.AddRow({"1", "'y'", "2"});
        }
        const std::vector<std::string> statements = selected.TakeStatements();
        // Checks only that a split took place. The row count below shows that nothing was lost or
        // sent twice where one statement ends and the next begins.
        EXPECT_LT(1u, statements.size());
        for (const std::string& statement : statements)
        {
            client.ExecuteStatement(statement, nullptr);
        }
        auto context = connection.Run("SELECT a, b, c FROM spark_dialect_insert ORDER BY b");
        const auto rows = connection.FetchAll(*context);
        // One row from the first writer and four from the second. The test must stop here on a
        // mismatch, because rows[0] is read next.
        ASSERT_EQ(5u, rows.size());
        // Ordering by b puts x before y. Column a was not named and has no default, so it is NULL,
        // while c takes its default 7.
        EXPECT_EQ((std::vector<SparkCell>{std::nullopt, "x", "7"}), rows[0]);
        // The remaining rows are identical, so the order in which the server returns them doesn't
        // matter.
        for (std::size_t i = 1; i < rows.size(); ++i)
        {
            EXPECT_EQ((std::vector<SparkCell>{"1", "y", "2"}), rows[i]);
        }
        client.ExecuteStatement("DROP TABLE IF EXISTS spark_dialect_insert", nullptr);
    }
}

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "Core/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaDialectForms.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace
{
    using namespace Kelvo::Tolva;

    /// A server profile: its version and the switches the connection derives from it.
    struct Profile
    {
        const char* m_name;
        std::uint16_t m_major;
        std::uint16_t m_minor;
        std::uint16_t m_patch;
        std::int32_t m_hiveLevel;
        std::uint16_t m_hiveMajor;
        std::uint16_t m_hiveMinor;
    };

    constexpr Profile SERVER_1_4{"1.4", 1, 4, 0, 4, 0, 13};
    constexpr Profile SERVER_1_6{"1.6", 1, 6, 0, 4, 1, 1};
    constexpr Profile SERVER_2_1{"2.1", 2, 1, 0, 4, 1, 2};
    constexpr Profile SERVER_2_2{"2.2", 2, 2, 0, 4, 2, 3};
    constexpr Profile SERVER_3_0_0{"3.0.0", 3, 0, 0, 4, 2, 3};
    constexpr Profile SERVER_3_0_1{"3.0.1", 3, 0, 1, 4, 2, 3};

    class TolvaDialectFormsTest : public ::testing::Test
    {
    protected:
        /// The settings of a connection to the profile's server, as the connect derives them.
        const TolvaSettings& On(const Profile& in_profile)
        {
            m_settings.m_serverMajorVersion = in_profile.m_major;
            m_settings.m_serverMinorVersion = in_profile.m_minor;
            m_settings.m_serverPatchVersion = in_profile.m_patch;
            m_settings.m_hiveVersionLevel = in_profile.m_hiveLevel;
            m_settings.m_hiveMajorVersion = in_profile.m_hiveMajor;
            m_settings.m_hiveMinorVersion = in_profile.m_hiveMinor;
            m_settings.m_isSupportsTimestampDiffNatively = m_settings.IsServerVersionAtLeast(2, 0, 0);
            m_settings.m_isSupportsTimestampAddNatively = m_settings.IsServerVersionAtLeast(3, 0, 0);
            m_settings.m_isSupportsTimestampAddSecondsNatively = m_settings.IsServerVersionAtLeast(3, 0, 1);
            m_settings.m_isSpark22OrLater = m_settings.IsServerVersionAtLeast(2, 2, 0);
            return m_settings;
        }

        /// The appended text, or "error <key>" (the output then must be untouched).
        static std::string TextOf(const std::function<void(std::string&)>& in_call)
        {
            std::string out = "^";
            try
            {
                in_call(out);
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ("^", out);
                return "error " + e.GetMessageKeyOrText().GetAsUTF8();
            }
            return out.substr(1);
        }

        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };

    struct IntervalRow
    {
        Profile m_profile;
        const char* m_interval;
        std::string m_expected;
    };

    TEST_F(TolvaDialectFormsTest, TimestampAddByServerVersion)
    {
        const std::vector<IntervalRow> rows = {
            {SERVER_3_0_1, "'SQL_TSI_DAY'", "ts + make_interval(0, 0, 0, n)"},
            {SERVER_3_0_1, "'SQL_TSI_YEAR'", "ts + make_interval(n)"},
            {SERVER_3_0_1, "'SQL_TSI_QUARTER'", "ts + make_interval(0, 3 * n)"},
            {SERVER_3_0_1, "'SQL_TSI_WEEK'", "ts + make_interval(0, 0, n)"},
            {SERVER_3_0_1, "'SQL_TSI_SECOND'", "ts + make_interval(0, 0, 0, 0, 0, 0, n)"},
            {SERVER_3_0_1, "'SQL_TSI_FRAC_SECOND'", "ts + make_interval(0, 0, 0, 0, 0, 0, 0.000001 * n)"},
            // The interval name in any letter case.
            {SERVER_3_0_1, "'sql_tsi_Hour'", "ts + make_interval(0, 0, 0, 0, n)"},
            {SERVER_3_0_0, "'SQL_TSI_MINUTE'", "ts + make_interval(0, 0, 0, 0, 0, n)"},
            {SERVER_3_0_0, "'SQL_TSI_SECOND'",
             "CAST(concat(from_unixtime(unix_timestamp(substring(ts, 1, 19)) + (CAST(n AS BIGINT))), substring(ts, 20)) AS TIMESTAMP)"},
            {SERVER_3_0_0, "'SQL_TSI_FRAC_SECOND'", "error TolvaUnsupportedTimestampInterval"},
            {SERVER_2_1, "'SQL_TSI_WEEK'", "CAST(concat(date_add(ts, 7 * (n)), substring(ts, 11)) AS TIMESTAMP)"},
            {SERVER_2_1, "'SQL_TSI_DAY'", "CAST(concat(date_add(ts, n), substring(ts, 11)) AS TIMESTAMP)"},
            {SERVER_2_1, "'SQL_TSI_MONTH'", "CAST(concat(add_months(ts, n), substring(ts, 11)) AS TIMESTAMP)"},
            {SERVER_2_1, "'SQL_TSI_YEAR'", "CAST(concat(add_months(ts, 12 * (n)), substring(ts, 11)) AS TIMESTAMP)"},
            {SERVER_2_1, "'SQL_TSI_HOUR'",
             "CAST(concat(from_unixtime(unix_timestamp(substring(ts, 1, 19)) + (3600 * (CAST(n AS BIGINT)))), substring(ts, 20)) AS TIMESTAMP)"},
            {SERVER_2_1, "'SQL_TSI_MINUTE'",
             "CAST(concat(from_unixtime(unix_timestamp(substring(ts, 1, 19)) + (60 * (CAST(n AS BIGINT)))), substring(ts, 20)) AS TIMESTAMP)"},
            {SERVER_1_4, "'SQL_TSI_QUARTER'", "CAST(concat(add_months(ts, 3 * (n)), substring(ts, 11)) AS TIMESTAMP)"},
            {SERVER_1_4, "'SQL_TSI_SECOND'", "error TolvaUnsupportedTimestampInterval"},
            {SERVER_1_4, "'SQL_TSI_HOUR'", "error TolvaUnsupportedTimestampInterval"},
            {SERVER_3_0_1, "'SQL_TSI_CENTURY'", "error TolvaUnsupportedTimestampInterval"},
            {SERVER_3_0_1, "SQL_TSI_DAY", "error TolvaUnsupportedTimestampInterval"},
        };
        for (const IntervalRow& row : rows)
        {
            SCOPED_TRACE(std::string(row.m_profile.m_name) + " " + row.m_interval);
            const TolvaSettings& settings = On(row.m_profile);
            EXPECT_EQ(row.m_expected,
                      TextOf([&](std::string& io_out) { GenerateTimestampAdd(row.m_interval, "n", "ts", settings, io_out); }));
        }
    }

    // Whole intervals on every server version: the result is an integer, the same for the same
    // timestamps whichever server runs it.
    TEST_F(TolvaDialectFormsTest, TimestampDiffCountsWholeIntervalsOnEveryVersion)
    {
        const std::string months = "CAST((months_between(b ,a)";
        const std::string seconds = "(UNIX_TIMESTAMP(b) - UNIX_TIMESTAMP(a))";
        const std::string days = "DATEDIFF(CAST(b AS STRING), CAST(a AS STRING))";
        std::vector<IntervalRow> rows;
        for (const Profile& profile : {SERVER_1_6, SERVER_2_1, SERVER_3_0_1})
        {
            rows.push_back({profile, "'SQL_TSI_YEAR'", months + " / 12) AS INT)"});
            rows.push_back({profile, "'SQL_TSI_QUARTER'", months + " / 3) AS INT)"});
            rows.push_back({profile, "'SQL_TSI_MONTH'", months + ") AS INT)"});
            rows.push_back({profile, "'sql_tsi_week'", "CAST((" + days + " / 7) AS INT)"});
            rows.push_back({profile, "'SQL_TSI_DAY'", "(" + days + ")"});
            rows.push_back({profile, "'SQL_TSI_HOUR'", "CAST((" + seconds + " / 3600) AS BIGINT)"});
            rows.push_back({profile, "'SQL_TSI_MINUTE'", "CAST((" + seconds + " / 60) AS BIGINT)"});
            rows.push_back({profile, "'SQL_TSI_SECOND'", "(" + seconds + ")"});
            rows.push_back({profile, "'SQL_TSI_FRAC_SECOND'", "error TolvaUnsupportedTimestampInterval"});
            rows.push_back({profile, "'SQL_TSI_DECADE'", "error TolvaUnsupportedTimestampInterval"});
        }
        rows.push_back({SERVER_1_4, "'SQL_TSI_DAY'", "(" + days + ")"});
        rows.push_back({SERVER_1_4, "'SQL_TSI_WEEK'", "CAST((" + days + " / 7) AS INT)"});
        rows.push_back({SERVER_1_4, "'SQL_TSI_YEAR'", "error TolvaUnsupportedTimestampInterval"});
        rows.push_back({SERVER_1_4, "'SQL_TSI_MINUTE'", "error TolvaUnsupportedTimestampInterval"});
        for (const IntervalRow& row : rows)
        {
            SCOPED_TRACE(std::string(row.m_profile.m_name) + " " + row.m_interval);
            const TolvaSettings& settings = On(row.m_profile);
            EXPECT_EQ(row.m_expected,
                      TextOf([&](std::string& io_out) { GenerateTimestampDiff(row.m_interval, "a", "b", settings, io_out); }));
        }
        EXPECT_EQ("WEEKOFYEAR(d)", TextOf([](std::string& io_out) { GenerateWeek("d", io_out); }));
    }

    TEST_F(TolvaDialectFormsTest, DateAndTimestampLiteralsByVersion)
    {
        struct Row
        {
            Profile m_profile;
            std::int32_t m_hiveLevel;
            bool m_insertValues;
            bool m_isDate;
            const char* m_value;
            std::string m_expected;
        };
        const std::vector<Row> rows = {
            {SERVER_2_1, 4, false, false, "2020-01-02 10:11:12.5", "TIMESTAMP '2020-01-02 10:11:12.5'"},
            {SERVER_2_1, 4, true, false, "2020-01-02 10:11:12", "'2020-01-02 10:11:12'"},
            {SERVER_1_6, 1, false, false, "2020-01-02 10:11:12", "from_utc_timestamp('2020-01-02 10:11:12', 'UTC+00:00')"},
            {SERVER_1_6, 0, false, false, "2020-01-02 10:11:12", "unix_timestamp('2020-01-02 10:11:12')"},
            {SERVER_2_1, 4, false, true, "2020-01-02", "DATE '2020-01-02'"},
            {SERVER_2_1, 4, true, true, "2020-01-02", "'2020-01-02'"},
            // Hive 1.1: no DATE keyword.
            {SERVER_1_6, 4, false, true, "2020-01-02", "'2020-01-02'"},
            {SERVER_1_6, 2, false, true, "2020-01-02", "from_utc_timestamp('2020-01-02 00:00:00', 'UTC+00:00')"},
            {SERVER_2_1, 2, false, true, "2020-01-02", "TIMESTAMP '2020-01-02 00:00:00'"},
            // Written between quotes unescaped: nothing but digits and separators gets there.
            {SERVER_2_1, 4, false, false, "2020-01-02' OR '1'='1", "error TolvaInvalidDateTimeLiteral"},
            {SERVER_2_1, 4, true, true, "2020-01-02\\", "error TolvaInvalidDateTimeLiteral"},
            {SERVER_1_6, 0, false, false, "", "error TolvaInvalidDateTimeLiteral"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.m_profile.m_name) + " " + row.m_value);
            TolvaSettings& settings = const_cast<TolvaSettings&>(On(row.m_profile));
            settings.m_hiveVersionLevel = row.m_hiveLevel;
            EXPECT_EQ(row.m_expected, TextOf([&](std::string& io_out) {
                          if (row.m_isDate)
                          {
                              GenerateDateLiteral(row.m_value, row.m_insertValues, settings, io_out);
                          }
                          else
                          {
                              GenerateTimestampLiteral(row.m_value, row.m_insertValues, settings, io_out);
                          }
                      }));
        }
    }

    TEST_F(TolvaDialectFormsTest, StringFunctionRewrites)
    {
        EXPECT_EQ("SUBSTRING('abc', 1, 2)", TextOf([](std::string& io_out) { GenerateLeftFunction("'abc'", "2", io_out); }));
        // RIGHT('abc', 5) is the whole text: a start before the first character would count
        // from the end and give 'c'.
        EXPECT_EQ("SUBSTRING('abc', GREATEST(CAST(LENGTH('abc') - (5) + 1 AS INT), 1))",
                  TextOf([](std::string& io_out) { GenerateRightFunction("'abc'", "5", io_out); }));
        EXPECT_EQ("SUBSTRING(s, GREATEST(CAST(LENGTH(s) - ((n - 1)) + 1 AS INT), 1))",
                  TextOf([](std::string& io_out) { GenerateRightFunction("s", "(n - 1)", io_out); }));
        EXPECT_EQ("CONCAT('a', 'b')", TextOf([](std::string& io_out) { GenerateConcat("'a'", "'b'", io_out); }));
    }

    // A byte above 127 alone is not UTF-8: CHAR(233) must not send byte E9 for 'é'.
    TEST_F(TolvaDialectFormsTest, CharWritesAsciiCodesOnly)
    {
        struct Row
        {
            const char* m_code;
            std::string m_expected;
        };
        const std::vector<Row> rows = {
            {"65", "CAST(UNHEX(HEX(CAST(65 AS INT))) AS STRING)"},
            {"0", "CAST(UNHEX(HEX(CAST(0 AS INT))) AS STRING)"},
            {"0127", "CAST(UNHEX(HEX(CAST(0127 AS INT))) AS STRING)"},
            {"128", "error TolvaCharCodeOutOfRange"},
            {"233", "error TolvaCharCodeOutOfRange"},
            {"99999999999999999999", "error TolvaCharCodeOutOfRange"},
            {"c", "CASE WHEN CAST(c AS INT) BETWEEN 0 AND 127 THEN CAST(UNHEX(HEX(CAST(c AS INT))) AS STRING) END"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_code);
            EXPECT_EQ(row.m_expected, TextOf([&](std::string& io_out) { GenerateCharFunction(row.m_code, io_out); }));
        }
    }

    TEST_F(TolvaDialectFormsTest, Atan2IsTheQuadrantCaseAndItsGrowthIsBounded)
    {
        EXPECT_EQ("( CASE WHEN (b > 0) THEN  (ATAN(a/b)) WHEN ((b < 0) and (a >= 0)) THEN  (ATAN(a/b) + pi()) "
                  "WHEN ((b < 0) and (a < 0)) THEN  (ATAN(a/b) - pi()) WHEN ((b = 0) and (a > 0)) THEN  (pi()/2) "
                  "WHEN ((b = 0) and (a < 0)) THEN  (-pi()/2) WHEN ((b = 0) and (a = 0)) THEN  0 ELSE NULL END)",
                  TextOf([](std::string& io_out) { GenerateAtan2Function("a", "b", io_out); }));
        // Nested calls multiply the text; each level checks what it was given.
        std::string nested = "a";
        std::string failure;
        for (int level = 0; (level < 12) && failure.empty(); ++level)
        {
            const std::string text = TextOf([&](std::string& io_out) { GenerateAtan2Function(nested, "b", io_out); });
            if (0 == text.rfind("error ", 0))
            {
                failure = text;
            }
            nested = text;
            EXPECT_LE(nested.size(), TOLVA_MAX_REWRITE_BYTES);
        }
        EXPECT_EQ("error TolvaRewrittenTextTooLong", failure);
    }

    TEST_F(TolvaDialectFormsTest, CastTargetsByType)
    {
        const std::string sqlVarchar = "SQL_VARCHAR";
        const std::string nchar = "nchar";
        const std::string stringName = "STRING) AS x FROM t; --";
        const std::string length = "20";
        struct Row
        {
            const char* m_name;
            Profile m_profile;
            TolvaCastTarget m_target;
            std::string m_expected;
        };
        const std::vector<Row> rows = {
            {"varchar, 2.2", SERVER_2_2, {SQL_VARCHAR, 0, 0, 2, &sqlVarchar, nullptr}, "CAST(x AS VARCHAR(255))"},
            {"varchar, 2.1", SERVER_2_1, {SQL_VARCHAR, 0, 0, 2, &sqlVarchar, nullptr}, "CAST(x AS VARCHAR)"},
            {"char with length", SERVER_2_1, {SQL_WCHAR, 0, 0, 3, &nchar, &length}, "CAST(x AS CHAR(20))"},
            {"name not in the map", SERVER_2_2, {SQL_VARCHAR, 0, 0, 2, &stringName, nullptr}, "error CastArgumentTypeMismatch"},
            {"name not a literal", SERVER_2_2, {SQL_VARCHAR, 0, 0, 2, nullptr, nullptr}, "error CastArgumentTypeMismatch"},
            {"one argument", SERVER_2_2, {SQL_CHAR, 0, 0, 1, nullptr, nullptr}, "error CastArgumentsWrongNumber"},
            {"decimal", SERVER_2_1, {SQL_DECIMAL, 10, 2, 2, nullptr, nullptr}, "CAST(x AS DECIMAL(10,2))"},
            {"integer", SERVER_2_1, {SQL_INTEGER, 10, 0, 2, nullptr, nullptr}, "CAST(x AS INT)"},
            {"bit", SERVER_2_1, {SQL_BIT, 1, 0, 2, nullptr, nullptr}, "CAST(x AS BOOLEAN)"},
            {"date", SERVER_2_1, {SQL_TYPE_DATE, 10, 0, 2, nullptr, nullptr}, "CAST(x AS DATE)"},
            {"timestamp", SERVER_2_1, {SQL_TIMESTAMP, 29, 9, 2, nullptr, nullptr}, "CAST(x AS TIMESTAMP)"},
            {"real", SERVER_2_1, {SQL_REAL, 7, 0, 2, nullptr, nullptr}, "CAST(x AS FLOAT)"},
            {"numeric", SERVER_2_1, {SQL_NUMERIC, 10, 2, 2, nullptr, nullptr}, "error TolvaUnsupportSQLType"},
            {"time", SERVER_2_1, {SQL_TYPE_TIME, 8, 0, 2, nullptr, nullptr}, "error TolvaUnsupportSQLType"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            const TolvaSettings& settings = On(row.m_profile);
            EXPECT_EQ(row.m_expected,
                      TextOf([&](std::string& io_out) { GenerateCastFunction("x", row.m_target, settings, io_out); }));
        }
        TolvaSettings& settings = const_cast<TolvaSettings&>(On(SERVER_2_1));
        settings.m_hiveVersionLevel = 3;
        EXPECT_EQ("CAST(x AS DECIMAL)", TextOf([&](std::string& io_out) {
                      GenerateCastFunction("x", {SQL_DECIMAL, 10, 2, 2, nullptr, nullptr}, settings, io_out);
                  }));
    }
}

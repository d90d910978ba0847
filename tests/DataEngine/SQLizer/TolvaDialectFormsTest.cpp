/*
 * Runs the SQL text generators on small operand texts such as n, ts or x and compares the exact
 * text they append, so a change of a single blank in a generator shows up here. Where a form
 * depends on the server, a profile goes through On into the fixture's one settings object, and the
 * generator reads that object. TextOf turns the outcome into one string, either the appended SQL
 * or the error key, so a table row can expect a refusal as easily as a rewrite. The parameter
 * tests build on the same fixture: they make typed values that the fixture owns and pass them
 * through Literal. Nothing is sent to a server; the expected strings are the whole contract.
 */
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaDialectForms.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "TolvaDialectProfiles.h"
#include "Utils/TolvaUtils.h"

namespace
{
    using namespace Kelvo::Tolva;

    using Profile = KelvoTest::DialectProfile;
    using KelvoTest::SERVER_1_4;
    using KelvoTest::SERVER_1_6;
    using KelvoTest::SERVER_2_1;
    using KelvoTest::SERVER_2_2;
    using KelvoTest::SERVER_3_0_0;
    using KelvoTest::SERVER_3_0_1;
    using KelvoTest::SERVER_3_1_0;

    // Holds one settings object for each test. On returns a reference to that same object every
    // time, so a reference kept from an earlier call shows the newer profile after the next one.
    // The tests therefore call On once for each row, just before the generator runs.
    class TolvaDialectFormsTest : public ::testing::Test
    {
    protected:
        /// The settings of a connection to the profile's server, as the connect derives them.
        const TolvaSettings& On(const Profile& in_profile)
        {
            // The profile is written into the existing settings rather than into a fresh object. A
            // test that changes a field by hand has to do so after this call, as the literal and
            // cast tests do with the Hive level.
            KelvoTest::ApplyDialectProfile(in_profile, m_settings);
            return m_settings;
        }

        /// The appended text, or "error <key>" (the output then must be untouched).
        static std::string TextOf(const std::function<void(std::string&)>& in_call)
        {
            // The marker stands for text the caller has already written. It shows that a generator
            // appends: one that assigned CONCAT(...) instead would come back as ONCAT(...),
            // because the first character is cut off below, and the comparison would fail.
            std::string out = "^";
            try
            {
                in_call(out);
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                // A generator has to make its checks before it writes, or half a rewrite would
                // stay in the caller's statement. EXPECT rather than ASSERT is needed here,
                // because ASSERT returns void and would not compile in a function that returns a
                // string.
                EXPECT_EQ("^", out);
                return "error " + e.GetMessageKeyOrText().GetAsUTF8();
            }
            // Drops the marker only. A generator that succeeds without writing gives an empty
            // string, which the size check test uses as its sign of success.
            return out.substr(1);
        }

        // Declared before the settings, whose initializer takes the addresses of these three
        // locks. Members are destroyed in reverse order, so the settings also go before the locks
        // they point to.
        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };

    // One case for both timestamp tests. The interval is passed as it appears in the statement,
    // quotes included, and the expected text is either the SQL or "error " followed by the message
    // key.
    struct IntervalRow
    {
        Profile m_profile;
        const char* m_interval;
        std::string m_expected;
    };

    // The forms fall into three groups. 3.0.1 adds a make_interval, where the position of n
    // selects the unit: years, months, weeks, days, hours, minutes, seconds. 3.0.0 uses it down to
    // minutes but adds seconds by way of text. Older servers rebuild the timestamp from pieces of
    // its text, and 1.4 refuses hours and seconds.
    TEST_F(TolvaDialectFormsTest, TimestampAddByServerVersion)
    {
        // The text forms rely on a timestamp printing as 10 characters of date, then a blank and
        // the time, with the fraction from character 20. Adding one month to 2020-01-31 10:11:12.5
        // gives the date 2020-02-29, and substring(ts, 11) puts " 10:11:12.5" back. For hours and
        // seconds the first 19 characters go through unix seconds and substring(ts, 20) restores
        // ".5". The count is wrapped in parentheses before it is multiplied, so that n may be an
        // expression. An interval name without quotes is refused.
        const std::vector<IntervalRow> rows = {
            {SERVER_3_0_1, "'SQL_TSI_DAY'", "ts + make_interval(0, 0, 0, n)"},
            {SERVER_3_0_1, "'SQL_TSI_YEAR'", "ts + make_interval(n)"},
            {SERVER_3_0_1, "'SQL_TSI_QUARTER'", "ts + make_interval(0, 3 * n)"},
            {SERVER_3_0_1, "'SQL_TSI_WEEK'", "ts + make_interval(0, 0, n)"},
            {SERVER_3_0_1, "'SQL_TSI_SECOND'", "ts + make_interval(0, 0, 0, 0, 0, 0, n)"},
            {SERVER_3_0_1, "'SQL_TSI_FRAC_SECOND'", "ts + make_interval(0, 0, 0, 0, 0, 0, 0.000000001 * n)"},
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
            // Many rows differ in the server alone, so the trace names both the server and the
            // interval; the expected text would not identify the row.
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
        // These three are fragments of the expected SQL. The first is left open on purpose and
        // each row closes it, with or without a divisor. The blank before the comma belongs to the
        // generated text and has to match. The operands are passed as a, then b, and the result is
        // b minus a.
        const std::string months = "CAST((months_between(b ,a)";
        const std::string seconds = "(UNIX_TIMESTAMP(b) - UNIX_TIMESTAMP(a))";
        const std::string days = "DATEDIFF(CAST(b AS STRING), CAST(a AS STRING))";
        std::vector<IntervalRow> rows;
        // The same nine expectations are repeated for each of these servers, so a form that
        // differed on one of them would fail under its name.
        for (const Profile& profile : {SERVER_1_6, SERVER_2_1, SERVER_3_0_1, SERVER_3_1_0})
        {
            // The cast to INT drops the part of the interval that is not complete: 14 months / 12
            // is 1.17 and counts as 1 year, and 14 / 3 is 4.67 and counts as 4 quarters. It cuts
            // toward zero, so -14 months is -1 year and not -2.
            rows.push_back({profile, "'SQL_TSI_YEAR'", months + " / 12) AS INT)"});
            rows.push_back({profile, "'SQL_TSI_QUARTER'", months + " / 3) AS INT)"});
            rows.push_back({profile, "'SQL_TSI_MONTH'", months + ") AS INT)"});
            rows.push_back({profile, "'sql_tsi_week'", "CAST((" + days + " / 7) AS INT)"});
            rows.push_back({profile, "'SQL_TSI_DAY'", "(" + days + ")"});
            // Differences in seconds are cast to BIGINT rather than INT. 5400 seconds / 3600 is
            // 1.5, which counts as 1 hour.
            rows.push_back({profile, "'SQL_TSI_HOUR'", "CAST((" + seconds + " / 3600) AS BIGINT)"});
            rows.push_back({profile, "'SQL_TSI_MINUTE'", "CAST((" + seconds + " / 60) AS BIGINT)"});
            rows.push_back({profile, "'SQL_TSI_SECOND'", "(" + seconds + ")"});
            rows.push_back({profile, "'SQL_TSI_DECADE'", "error TolvaUnsupportedTimestampInterval"});
        }
        // Billionths of a second from the microseconds the server keeps, where it can read them.
        for (const Profile& profile : {SERVER_1_6, SERVER_2_1, SERVER_3_0_1})
        {
            rows.push_back({profile, "'SQL_TSI_FRAC_SECOND'", "error TolvaUnsupportedTimestampInterval"});
        }
        // The difference is taken in whole microseconds and multiplied afterwards: 1500
        // microseconds become 1500000 billionths. The result is a multiple of 1000, since finer
        // digits are not kept.
        rows.push_back({SERVER_3_1_0, "'SQL_TSI_FRAC_SECOND'",
                        "((unix_micros(CAST(b AS TIMESTAMP)) - unix_micros(CAST(a AS TIMESTAMP))) * 1000)"});
        // The oldest profile still gets days and weeks, which need only DATEDIFF. Years, which use
        // months_between elsewhere, and minutes are refused.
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
        // Weeks begin on Sunday and the first one may be short. 1 January 2020 was a Wednesday, so
        // DAYOFWEEK gives 4: that day is (1 + 4 - 2) / 7, floored to 0, plus 1, which is week 1.
        // Sunday the 5th is (5 + 4 - 2) / 7 = 1, plus 1, which is week 2.
        EXPECT_EQ("(CAST(FLOOR((DAYOFYEAR(d) + DAYOFWEEK(TRUNC(d, 'YEAR')) - 2) / 7) AS INT) + 1)",
                  TextOf([](std::string& io_out) { GenerateWeek("d", io_out); }));
    }

    // The form depends on three things together: the server version, the Hive level and whether
    // the literal stands in a VALUES row. A change to one condition in the generator can therefore
    // move rows that seem to belong to another.
    TEST_F(TolvaDialectFormsTest, DateAndTimestampLiteralsByVersion)
    {
        // Dates and timestamps share one table, and m_isDate picks the generator. The value is the
        // bare text between the quotes, as the generator receives it.
        struct Row
        {
            Profile m_profile;
            // Replaces the level that the profile gave, so that a server version can be paired
            // with a level of its own. At level 2 a date becomes a timestamp at midnight, and at
            // level 0 a timestamp becomes a unix_timestamp call.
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
            // Casting const away is allowed because the object behind the reference is the
            // fixture's own non-const member. The level is set after On, so the generator sees the
            // level of the row and not that of the profile.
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

    // A literal 0 for a BIT column is FALSE in every spelling of zero.
    TEST(TolvaDialectForms, BitLiteralsAreFalseOnlyForZero)
    {
        // The digits before the exponent decide: if they are all zero, the sign, the point and the
        // exponent change nothing, so 0e5 is zero as well.
        for (const char* zero : {"0", "0.0", "00", "-0", "+0.000", ".0", "0.", "0e5", "0E-3"})
        {
            EXPECT_STREQ("FALSE", BooleanKeywordOfLiteral(zero)) << zero;
        }
        // 1e-400 is not zero, although it would become 0 if it were read as a double, so the
        // answer has to come from the digits. Text that is not a decimal number, such as an empty
        // string, a lone point or 0x0, gives TRUE.
        for (const char* other : {"1", "5", "0.5", "-0.01", "1e-400", "10", "", ".", "e0", "0x0", "abc", "0..0"})
        {
            EXPECT_STREQ("TRUE", BooleanKeywordOfLiteral(other)) << other;
        }
    }

    TEST_F(TolvaDialectFormsTest, StringFunctionRewrites)
    {
        // LEFT needs no guard like the one in RIGHT, because its start is fixed at 1 and only the
        // length comes from the caller.
        EXPECT_EQ("SUBSTRING('abc', 1, 2)", TextOf([](std::string& io_out) { GenerateLeftFunction("'abc'", "2", io_out); }));
        // RIGHT('abc', 5) is the whole text: a start before the first character would count
        // from the end and give 'c'.
        EXPECT_EQ("SUBSTRING('abc', GREATEST(CAST(LENGTH('abc') - (5) + 1 AS INT), 1))",
                  TextOf([](std::string& io_out) { GenerateRightFunction("'abc'", "5", io_out); }));
        // The count gets parentheses of its own even when it already has some. With a bare n - 1,
        // LENGTH(s) - n - 1 + 1 would take one character too few off the start position. For a
        // text of 5 characters and a count of 2 the start is 5 - 2 + 1 = 4, the last two
        // characters.
        EXPECT_EQ("SUBSTRING(s, GREATEST(CAST(LENGTH(s) - ((n - 1)) + 1 AS INT), 1))",
                  TextOf([](std::string& io_out) { GenerateRightFunction("s", "(n - 1)", io_out); }));
        EXPECT_EQ("CONCAT('a', 'b')", TextOf([](std::string& io_out) { GenerateConcat("'a'", "'b'", io_out); }));
    }

    // The ODBC functions the server spells otherwise or computes with another meaning.
    TEST_F(TolvaDialectFormsTest, OdbcMeaningsInTheServersTerms)
    {
        // A shorter name for TextOf, which keeps the long expectations below readable.
        const auto text = [](const std::function<void(std::string&)>& in_call) { return TextOf(in_call); };
        // INSERT deletes length characters from start and puts the replacement there.
        EXPECT_EQ("overlay(s PLACING r FROM 2 FOR 3)", text([](std::string& io_out) { GenerateInsertFunction("s", "2", "3", "r", io_out); }));
        // LENGTH leaves out trailing blanks; the server's counts them.
        EXPECT_EQ("LENGTH(RTRIM(s))", text([](std::string& io_out) { GenerateLengthFunction("s", io_out); }));
        // TRUNCATE cuts toward zero: FLOOR alone would take -1.239 to -1.24.
        EXPECT_EQ("CASE WHEN x < 0 THEN CEIL(x, 2) ELSE FLOOR(x, 2) END",
                  text([](std::string& io_out) { GenerateTruncateFunction("x", "2", false, false, io_out); }));
        // Past what the server's decimal of a double (a REAL) holds, the value less its remainder:
        // FLOOR(x, d) would refuse it.
        EXPECT_EQ("CAST(CASE WHEN ABS(x) >= 1e15 THEN CASE WHEN (d) >= 0 OR ABS(x) = CAST('Infinity' AS DOUBLE) THEN x"
                  " ELSE (x) - (x) % POWER(10, -(d)) END WHEN x < 0 THEN CEIL(x, d) ELSE FLOOR(x, d) END AS DOUBLE)",
                  text([](std::string& io_out) { GenerateTruncateFunction("x", "d", true, false, io_out); }));
        // The last flag marks a REAL and lowers the bound from 1e15 to 1e7. With -1 places,
        // 123456789 is above it and becomes 123456789 - 9 = 123456780. Zero or more places return
        // the value as it stands, and so does infinity, whose remainder would be NaN. The places
        // are in parentheses because -(-1) without them would read --1, which starts a comment in
        // SQL.
        EXPECT_EQ("CAST(CASE WHEN ABS(r) >= 1e7 THEN CASE WHEN (-1) >= 0 OR ABS(r) = CAST('Infinity' AS DOUBLE) THEN r"
                  " ELSE (r) - (r) % POWER(10, -(-1)) END WHEN r < 0 THEN CEIL(r, -1) ELSE FLOOR(r, -1) END AS DOUBLE)",
                  text([](std::string& io_out) { GenerateTruncateFunction("r", "-1", true, true, io_out); }));
        // Times of day are texts: the server has no TIME type.
        EXPECT_EQ("'13:45:30'", text([](std::string& io_out) { GenerateTimeLiteral("13:45:30", io_out); }));
        // A quote in the text is refused rather than escaped, by the same error key as for dates
        // and timestamps.
        EXPECT_EQ("error TolvaInvalidDateTimeLiteral", text([](std::string& io_out) { GenerateTimeLiteral("13' OR '1", io_out); }));
        // The precision sets how many S letters follow the seconds: none for 0, three for 3. A
        // request for 9 stops at six, as the server keeps microseconds.
        EXPECT_EQ("date_format(current_timestamp(), 'HH:mm:ss')", text([](std::string& io_out) { GenerateCurrentTime(0, io_out); }));
        EXPECT_EQ("date_format(current_timestamp(), 'HH:mm:ss.SSS')", text([](std::string& io_out) { GenerateCurrentTime(3, io_out); }));
        EXPECT_EQ("date_format(current_timestamp(), 'HH:mm:ss.SSSSSS')", text([](std::string& io_out) { GenerateCurrentTime(9, io_out); }));
        // The server's CURRENT_TIMESTAMP(p) refuses p below 6: the fraction is cut to p digits here.
        EXPECT_EQ("timestamp_micros(unix_micros(current_timestamp()) DIV 1000000 * 1000000)",
                  text([](std::string& io_out) { GenerateCurrentTimestamp(0, io_out); }));
        // Integer division followed by multiplication clears the lower digits: 1234567
        // microseconds DIV 1000 is 1234, and times 1000 that is 1234000. The fraction is cut and
        // never rounded up, so the result can't lie in the future.
        EXPECT_EQ("timestamp_micros(unix_micros(current_timestamp()) DIV 1000 * 1000)",
                  text([](std::string& io_out) { GenerateCurrentTimestamp(3, io_out); }));
        // With nine digits asked for there is nothing to cut from a value in microseconds, so the
        // plain call stands.
        EXPECT_EQ("current_timestamp()", text([](std::string& io_out) { GenerateCurrentTimestamp(9, io_out); }));
        // A date gains days as a DATE on the server; ODBC's result is a TIMESTAMP.
        const TolvaSettings& settings = On(SERVER_3_0_1);
        // The trailing false says that the operand is not a timestamp yet, which adds the cast.
        // The calls in the version table leave the argument out and get ts without one.
        EXPECT_EQ("CAST(d AS TIMESTAMP) + make_interval(0, 0, 0, 3)", text([&](std::string& io_out) {
                      GenerateTimestampAdd("'SQL_TSI_DAY'", "3", "d", settings, io_out, false);
                  }));
    }

    // The limit has to apply to the size of the result, counted before it is built. A check of the
    // operands alone would let all of these through, because each is shorter than the limit.
    TEST_F(TolvaDialectFormsTest, RepeatingRewritesAreBounded)
    {
        // Each text alone is below the limit; the form's repetitions are not.
        const std::string third(TOLVA_MAX_REWRITE_BYTES / 3, 'x');
        // Just over half the limit: the number of places appears twice in the plain TRUNCATE form,
        // once under CEIL and once under FLOOR, so the total passes the limit by a little.
        const std::string half(TOLVA_MAX_REWRITE_BYTES / 2 + 1, 'x');
        // Four copies make four fifths of the limit, which leaves room for the 100 fixed bytes.
        // This is the accepted case, so that a check refusing everything would fail too.
        const std::string small(TOLVA_MAX_REWRITE_BYTES / 5, 'x');
        // Two thirds of the limit, used twice by the week form, comes to four thirds.
        EXPECT_EQ("error TolvaRewrittenTextTooLong", TextOf([&](std::string& io_out) { GenerateWeek(third + third, io_out); }));
        // The form for doubles repeats its value eight times, so even a third of the limit is far
        // too much.
        EXPECT_EQ("error TolvaRewrittenTextTooLong", TextOf([&](std::string& io_out) { GenerateTruncateFunction(third, "2", true, false, io_out); }));
        EXPECT_EQ("error TolvaRewrittenTextTooLong", TextOf([&](std::string& io_out) { GenerateTruncateFunction("x", half, false, false, io_out); }));
        // Sizes near the largest value must not wrap around into a small total.
        EXPECT_EQ("error TolvaRewrittenTextTooLong", TextOf([](std::string&) {
                      // Each pair is a size and how often the form repeats it; the last argument
                      // is the size of the fixed text. Half of the largest value plus 1, taken
                      // twice, is exactly one more than size_t can hold and would wrap to 0, which
                      // any limit accepts.
                      CheckRewriteSize("F", {{std::numeric_limits<std::size_t>::max() / 2 + 1, 2}}, 0);
                  }));
        EXPECT_EQ("", TextOf([&](std::string&) { CheckRewriteSize("F", {{small.size(), 4}}, 100); }));
    }

    // A byte above 127 alone is not UTF-8: CHAR(233) must not send byte E9 for 'é'.
    TEST_F(TolvaDialectFormsTest, CharWritesAsciiCodesOnly)
    {
        // The code is the argument's SQL text, so it may be a number or an expression such as a
        // column name.
        struct Row
        {
            const char* m_code;
            std::string m_expected;
        };
        // A literal is checked when the text is written and copied unchanged, so 0127 keeps its
        // leading zero and counts as 127. A number too long for an integer is refused and doesn't
        // wrap. A column can only be checked by the server: the CASE has no ELSE, so a code
        // outside 0 to 127 gives NULL. In the form itself, 65 becomes the hex text 41 and UNHEX
        // turns that into the single byte for A.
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
        // ATAN(a/b) alone can't tell opposite quadrants apart. For a = 1 and b = -1 it gives
        // -pi/4, and adding pi makes 3pi/4; for a = -1 and b = -1 it gives pi/4, and subtracting
        // pi makes -3pi/4. The rows with b = 0 avoid the division. A NULL operand makes each
        // comparison unknown and ends at ELSE NULL.
        EXPECT_EQ("( CASE WHEN (b > 0) THEN  (ATAN(a/b)) WHEN ((b < 0) and (a >= 0)) THEN  (ATAN(a/b) + pi()) "
                  "WHEN ((b < 0) and (a < 0)) THEN  (ATAN(a/b) - pi()) WHEN ((b = 0) and (a > 0)) THEN  (pi()/2) "
                  "WHEN ((b = 0) and (a < 0)) THEN  (-pi()/2) WHEN ((b = 0) and (a = 0)) THEN  0 ELSE NULL END)",
                  TextOf([](std::string& io_out) { GenerateAtan2Function("a", "b", io_out); }));
        // Nested calls multiply the text; each level checks what it was given.
        std::string nested = "a";
        // The form repeats its first operand eight times, so each level is more than eight times
        // as long as the one before. Without a limit, twelve levels would need more than 8 to the
        // 12th, about 69 billion, characters.
        std::string failure;
        for (int level = 0; (level < 12) && failure.empty(); ++level)
        {
            const std::string text = TextOf([&](std::string& io_out) { GenerateAtan2Function(nested, "b", io_out); });
            // rfind with position 0 matches at the start only, so it tests for the prefix without
            // searching the whole of a long text.
            if (0 == text.rfind("error ", 0))
            {
                failure = text;
            }
            nested = text;
            // The last accepted level must already be within the limit; it isn't enough that the
            // next one fails. After a failure the text is the short error string, which passes
            // this line, and the loop then ends.
            EXPECT_LE(nested.size(), TOLVA_MAX_REWRITE_BYTES);
        }
        EXPECT_EQ("error TolvaRewrittenTextTooLong", failure);
    }

    TEST_F(TolvaDialectFormsTest, CastTargetsByType)
    {
        // The cast targets below hold pointers to these strings, so they have to outlive the
        // table.
        const std::string sqlVarchar = "SQL_VARCHAR";
        const std::string nchar = "nchar";
        const std::string stringName = "STRING) AS x FROM t; --";
        const std::string length = "20";
        // The values of a target are, in order, the SQL type, precision, scale, number of
        // arguments, type name and length text. A null name means that the argument was not a
        // literal, and a null length that none was given.
        struct Row
        {
            const char* m_name;
            Profile m_profile;
            TolvaCastTarget m_target;
            std::string m_expected;
        };
        // Character types go by the name the caller wrote, which must be one of the known names:
        // the third string above would otherwise close the CAST and carry on as SQL of its own.
        // Other types go by the type code and accept a null name. A VARCHAR without a length gets
        // 255 on 2.2 but stays bare on 2.1. TIME has no counterpart and is refused.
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
            // The server's DECIMAL, DOUBLE and BINARY hold ODBC's NUMERIC, FLOAT and binary types.
            {"numeric", SERVER_2_1, {SQL_NUMERIC, 10, 2, 2, nullptr, nullptr}, "CAST(x AS DECIMAL(10,2))"},
            {"float", SERVER_2_1, {SQL_FLOAT, 15, 0, 2, nullptr, nullptr}, "CAST(x AS DOUBLE)"},
            {"binary", SERVER_2_1, {SQL_BINARY, 8, 0, 2, nullptr, nullptr}, "CAST(x AS BINARY)"},
            {"varbinary", SERVER_2_1, {SQL_VARBINARY, 8, 0, 2, nullptr, nullptr}, "CAST(x AS BINARY)"},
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
        // At this level DECIMAL takes no precision or scale, so the 10 and 2 of the target are
        // dropped from the text. The same target on the same server gives DECIMAL(10,2) in the
        // table above.
        settings.m_hiveVersionLevel = 3;
        EXPECT_EQ("CAST(x AS DECIMAL)", TextOf([&](std::string& io_out) {
                      GenerateCastFunction("x", {SQL_DECIMAL, 10, 2, 2, nullptr, nullptr}, settings, io_out);
                  }));
    }

    /// Parameter values of one SQL type, as the application's bound data arrives.
    class TolvaParameterLiteralTest : public TolvaDialectFormsTest
    {
    protected:
        // The fixture owns both the metadata and the value. The returned reference stays good when
        // later calls grow the vectors, because these move only the unique_ptrs and not the
        // objects. Several tests rely on this by making many values first and using them
        // afterwards.
        Kelvo::Support::SqlData& Make(std::int16_t in_sqlType, bool in_isUnsigned = false)
        {
            m_metadata.push_back(m_metadataFactory.CreateNewSqlTypeMetadata(in_sqlType, in_isUnsigned));
            m_data.push_back(m_dataFactory.CreateNewSqlData(m_metadata.back().get()));
            return *m_data.back();
        }

        // T has to be the type that the value's buffer holds for this SQL type and sign, for
        // example int64_t for a signed SQL_BIGINT. Nothing checks it: the cast from the buffer
        // accepts any T, so a wrong one would write too many or too few bytes.
        template <typename T>
        Kelvo::Support::SqlData& MakeValue(std::int16_t in_sqlType, const T& in_value, bool in_isUnsigned = false)
        {
            Kelvo::Support::SqlData& data = Make(in_sqlType, in_isUnsigned);
            *static_cast<T*>(data.GetBuffer()) = in_value;
            return data;
        }

        // The length counts bytes and not characters, also for wide types. It is set before the
        // buffer is asked for, so the copy goes into the buffer as it is for that length.
        Kelvo::Support::SqlData& MakeBytes(std::int16_t in_sqlType, const std::string& in_bytes, Kelvo::Support::EncodingType in_encoding)
        {
            Kelvo::Support::SqlData& data = Make(in_sqlType);
            data.GetMetadata()->SetEncoding(in_encoding);
            data.SetLength(static_cast<std::uint32_t>(in_bytes.size()));
            std::memcpy(data.GetBuffer(), in_bytes.data(), in_bytes.size());
            return data;
        }

        // By default the value stands in an expression on server 3.0.1. Tests name the place or
        // the profile only where these matter.
        std::string Literal(const Kelvo::Support::SqlData& in_value,
                            bool in_isInsertValues = false,
                            const KelvoTest::DialectProfile& in_profile = SERVER_3_0_1)
        {
            const TolvaSettings& settings = On(in_profile);
            return TextOf([&](std::string& io_out) { GenerateParameterLiteral(in_value, in_isInsertValues, settings, io_out); });
        }

        Kelvo::Support::SqlTypeMetadataFactory m_metadataFactory{Kelvo::Support::ENC_UTF8, Kelvo::Support::ENC_UTF16_LE};
        Kelvo::Support::SqlDataFactory m_dataFactory;
        // Declared before m_data, so the values are destroyed first and the metadata they were
        // created with is still there until then.
        std::vector<std::unique_ptr<Kelvo::Support::SqlTypeMetadata>> m_metadata;
        std::vector<std::unique_ptr<Kelvo::Support::SqlData>> m_data;
    };

    // Every value stays one literal, whatever bytes it holds and whatever encoding it came in.
    TEST_F(TolvaParameterLiteralTest, CharacterValuesAreOneEscapedUtf8Literal)
    {
        using Kelvo::Support::ENC_LATIN1;
        using Kelvo::Support::ENC_UTF16_LE;
        using Kelvo::Support::ENC_UTF8;
        const auto GBK = static_cast<Kelvo::Support::EncodingType>(32);
        struct Row
        {
            std::int16_t m_sqlType;
            std::string m_bytes;
            Kelvo::Support::EncodingType m_encoding;
            std::string m_expected;
        };
        // A backslash has to be doubled, because a single one at the end would escape the closing
        // quote and let the literal run on into the statement. Conversion to UTF-8 comes together
        // with escaping: the Latin-1, GBK and UTF-16 rows end in a quote that must still be
        // escaped after the bytes before it have changed. Texts with a zero byte are built with
        // their length, since a plain C string would stop at it.
        const std::vector<Row> rows = {
            {SQL_VARCHAR, "it's", ENC_UTF8, "'it\\'s'"},
            {SQL_VARCHAR, "x' OR '1'='1", ENC_UTF8, "'x\\' OR \\'1\\'=\\'1'"},
            {SQL_VARCHAR, "a\\", ENC_UTF8, "'a\\\\'"},
            {SQL_VARCHAR, "a\\'; DROP TABLE t; --", ENC_UTF8, "'a\\\\\\'; DROP TABLE t; --'"},
            {SQL_VARCHAR, std::string("a\0b", 3), ENC_UTF8, "'a\\0b'"},
            {SQL_VARCHAR, "\"q\"\n", ENC_UTF8, "'\\\"q\\\"\\n'"},
            {SQL_VARCHAR, "\xF0\x9F\x98\x80", ENC_UTF8, "'\xF0\x9F\x98\x80'"},
            {SQL_VARCHAR, "caf\xE9'", ENC_LATIN1, "'caf\xC3\xA9\\''"},
            {SQL_VARCHAR, "\xD6\xD0'", GBK, "'\xE4\xB8\xAD\\''"},
            {SQL_WVARCHAR, std::string("\x3D\xD8\x00\xDE'\x00", 6), ENC_UTF16_LE, "'\xF0\x9F\x98\x80\\''"},
            {SQL_VARCHAR, "", ENC_UTF8, "''"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_expected);
            EXPECT_EQ(row.m_expected, Literal(MakeBytes(row.m_sqlType, row.m_bytes, row.m_encoding)));
        }
        // Binary data is written as hex digits, so no byte needs escaping: the quote is simply 27.
        // The encoding passed along plays no part in the result.
        EXPECT_EQ("X'00FF27'", Literal(MakeBytes(SQL_VARBINARY, std::string("\0\xFF'", 3), ENC_UTF8)));
        EXPECT_EQ("X''", Literal(MakeBytes(SQL_BINARY, "", ENC_UTF8)));
        EXPECT_EQ("'01234567-89AB-CDEF-0123-456789ABCDEF'",
                  Literal(MakeValue(SQL_GUID, Kelvo::Support::TDWGuid("01234567-89ab-cdef-0123-456789abcdef", true))));
    }

    // A NULL keeps the type the application bound; inside VALUES rows the column types it.
    TEST_F(TolvaParameterLiteralTest, NullsAreTypedAsTheirParameter)
    {
        // Types the server doesn't have take the type of the literal they are otherwise written
        // as: TIME and GUID become STRING. The names also shift, since ODBC's FLOAT is a DOUBLE
        // here and its REAL a FLOAT.
        const std::vector<std::pair<std::int16_t, std::string>> rows = {
            {SQL_VARCHAR, "CAST(NULL AS STRING)"},  {SQL_WCHAR, "CAST(NULL AS STRING)"},
            {SQL_INTEGER, "CAST(NULL AS INTEGER)"}, {SQL_SMALLINT, "CAST(NULL AS SMALLINT)"},
            {SQL_DOUBLE, "CAST(NULL AS DOUBLE)"},   {SQL_FLOAT, "CAST(NULL AS DOUBLE)"},
            {SQL_REAL, "CAST(NULL AS FLOAT)"},      {SQL_TYPE_DATE, "CAST(NULL AS DATE)"},
            {SQL_TYPE_TIME, "CAST(NULL AS STRING)"}, {SQL_BIT, "CAST(NULL AS BOOLEAN)"},
            {SQL_VARBINARY, "CAST(NULL AS BINARY)"}, {SQL_GUID, "CAST(NULL AS STRING)"},
        };
        for (const auto& [sqlType, expected] : rows)
        {
            SCOPED_TRACE(expected);
            Kelvo::Support::SqlData& null = Make(sqlType);
            null.SetNull(true);
            EXPECT_EQ(expected, Literal(null));
            // The same NULL is written once more as part of a VALUES row, so the place alone makes
            // the cast go away.
            EXPECT_EQ("NULL", Literal(null, true));
        }
    }

    // Numbers are written in the C locale's form: a comma decimal separator in an IN list
    // would turn two values into four.
    TEST_F(TolvaParameterLiteralTest, NumbersIgnoreTheApplicationsLocale)
    {
        // Passing nullptr only asks for the current locale. The returned text may be overwritten
        // by the next setlocale call, so it is copied before the locale is changed.
        const char* const previous = std::setlocale(LC_ALL, nullptr);
        const std::string saved = (nullptr == previous) ? "C" : previous;
        // The decimal comma of a German locale, where the machine has one.
        const bool german = (nullptr != std::setlocale(LC_ALL, "de_DE.UTF-8"));
        // Under a German locale printf would write 1,5 here, so a formatter that follows the
        // locale fails on this line.
        EXPECT_EQ("1.5e+00", Literal(MakeValue(SQL_DOUBLE, 1.5)));
        EXPECT_EQ("CAST('-2.25' AS FLOAT)", Literal(MakeValue(SQL_REAL, -2.25f)));
        // NaN and the infinities can't be written as numbers, so they go as quoted text inside a
        // cast to the bound type.
        EXPECT_EQ("CAST('NaN' AS DOUBLE)", Literal(MakeValue(SQL_DOUBLE, std::numeric_limits<double>::quiet_NaN())));
        EXPECT_EQ("CAST('Infinity' AS DOUBLE)", Literal(MakeValue(SQL_FLOAT, std::numeric_limits<double>::infinity())));
        EXPECT_EQ("CAST('-Infinity' AS FLOAT)", Literal(MakeValue(SQL_REAL, -std::numeric_limits<float>::infinity())));
        EXPECT_EQ("-5", Literal(MakeValue(SQL_INTEGER, std::int32_t{-5})));
        // The bits of this value are those of -1 as a signed INTEGER. The unsigned flag on the
        // metadata makes it print as 4294967295.
        EXPECT_EQ("4294967295", Literal(MakeValue(SQL_INTEGER, std::uint32_t{4294967295u}, true)));
        EXPECT_EQ("-9223372036854775808", Literal(MakeValue(SQL_BIGINT, std::numeric_limits<std::int64_t>::min())));
        EXPECT_EQ("TRUE", Literal(MakeValue(SQL_BIT, std::uint8_t{1})));
        EXPECT_EQ("FALSE", Literal(MakeValue(SQL_BIT, std::uint8_t{0})));
        // The locale belongs to the whole process, so later tests would run under it if it stayed.
        // The expectations above don't leave the function when they fail, so this line is still
        // reached.
        std::setlocale(LC_ALL, saved.c_str());
        if (!german)
        {
            // Without the German locale the test passes but has not shown much, and the log says
            // so.
            GTEST_LOG_(INFO) << "no de_DE.UTF-8 locale here: the numbers were checked under " << saved;
        }
    }

    // Each value keeps its SQL type: a bare number would be an INT, a BIGINT or a DECIMAL to
    // the server (3e9 * 4e9 would overflow, 0.1 would be DECIMAL(1,1)); a number literal is
    // read through a decimal, which has no negative zero.
    TEST_F(TolvaParameterLiteralTest, NumbersKeepTheirSqlType)
    {
        // The exponent is what makes the literal a DOUBLE, so it is written even where the number
        // doesn't need one, as in 1.5e+00 or 0e+00.
        EXPECT_EQ("3e+09", Literal(MakeValue(SQL_DOUBLE, 3e9)));
        EXPECT_EQ("1e-01", Literal(MakeValue(SQL_DOUBLE, 0.1)));
        EXPECT_EQ("CAST('-0.0' AS DOUBLE)", Literal(MakeValue(SQL_DOUBLE, -0.0)));
        EXPECT_EQ("CAST('-0.0' AS DOUBLE)", Literal(MakeValue(SQL_FLOAT, -0.0)));
        EXPECT_EQ("0e+00", Literal(MakeValue(SQL_DOUBLE, 0.0)));
        // The largest and the smallest double have to come back as the same value. The first needs
        // 17 digits for that; 5e-324 gets by with one, so the digits are as many as the value
        // needs and not a fixed count.
        EXPECT_EQ("1.7976931348623157e+308", Literal(MakeValue(SQL_FLOAT, std::numeric_limits<double>::max())));
        EXPECT_EQ("5e-324", Literal(MakeValue(SQL_DOUBLE, std::numeric_limits<double>::denorm_min())));
        // The digits are the shortest that give the same float back. Had the value been widened to
        // double first, the text would be 0.10000000149011612.
        EXPECT_EQ("CAST('0.1' AS FLOAT)", Literal(MakeValue(SQL_REAL, 0.1f)));
        EXPECT_EQ("CAST('-0' AS FLOAT)", Literal(MakeValue(SQL_REAL, -0.0f)));
        EXPECT_EQ("CAST('NaN' AS FLOAT)", Literal(MakeValue(SQL_REAL, std::numeric_limits<float>::quiet_NaN())));
        // A bare -7 would be an INT to the server, so the smaller types need a cast.
        EXPECT_EQ("CAST(-7 AS SMALLINT)", Literal(MakeValue(SQL_SMALLINT, std::int16_t{-7})));
        EXPECT_EQ("CAST(-128 AS TINYINT)", Literal(MakeValue(SQL_TINYINT, std::int8_t{-128})));
        // An unsigned value keeps its type where it fits the signed one, else takes a wider
        // one; a VALUES row's column types its value.
        EXPECT_EQ("CAST(7 AS TINYINT)", Literal(MakeValue(SQL_TINYINT, std::uint8_t{7}, true)));
        // 255 is above TINYINT's 127 and moves up to SMALLINT. 65535 is above SMALLINT's 32767 and
        // moves up to INT, which a bare number already is, so it needs no cast.
        EXPECT_EQ("CAST(255 AS SMALLINT)", Literal(MakeValue(SQL_TINYINT, std::uint8_t{255}, true)));
        EXPECT_EQ("CAST(32767 AS SMALLINT)", Literal(MakeValue(SQL_SMALLINT, std::uint16_t{32767}, true)));
        EXPECT_EQ("65535", Literal(MakeValue(SQL_SMALLINT, std::uint16_t{65535}, true)));
        // Here true is the argument of Literal and means a VALUES row; in the lines above it
        // belongs to MakeValue and means unsigned.
        EXPECT_EQ("-7", Literal(MakeValue(SQL_SMALLINT, std::int16_t{-7}), true));
        // A BIGINT within INT's range says its type (2147483647 + 1 must not be INT
        // arithmetic); beyond it the number is a BIGINT or, unsigned above, a DECIMAL as it stands.
        const struct
        {
            // The table goes one step to either side of INT's two ends, where the cast appears or
            // disappears. 2147483647 still needs it and 2147483648 doesn't.
            std::int64_t m_value;
            bool m_insertValues;
            const char* m_literal;
        } bigints[] = {
            {42, false, "CAST(42 AS BIGINT)"},
            {2147483647, false, "CAST(2147483647 AS BIGINT)"},
            {-2147483648LL, false, "CAST(-2147483648 AS BIGINT)"},
            {2147483648LL, false, "2147483648"},
            {-2147483649LL, false, "-2147483649"},
            {std::numeric_limits<std::int64_t>::min(), false, "-9223372036854775808"},
            {42, true, "42"},
        };
        for (const auto& test : bigints)
        {
            EXPECT_EQ(test.m_literal, Literal(MakeValue(SQL_BIGINT, test.m_value), test.m_insertValues)) << test.m_value;
        }
        // An unsigned BIGINT within INT's range gets the same cast as a signed one.
        EXPECT_EQ("CAST(7 AS BIGINT)", Literal(MakeValue(SQL_BIGINT, std::uint64_t{7}, true)));
        EXPECT_EQ("18446744073709551615", Literal(MakeValue(SQL_BIGINT, std::numeric_limits<std::uint64_t>::max(), true)));
    }

    // Beside the text, the server takes a row count as an INT only: an integer that fits one
    // goes as one there, whatever its bound type; anywhere else, and for any other value, the
    // bound type stands.
    TEST_F(TolvaParameterLiteralTest, NativeRowCountsAreIntsWhereTheyFit)
    {
        // Works out the type name that goes with a value sent beside the statement. The value's
        // text is made first and handed over, as the choice for a row count depends on the number
        // itself. A NULL has no text, so the string stays empty and the bound type decides.
        const auto typeOf = [](const Kelvo::Support::SqlData& in_value, TolvaValuePlace in_place) {
            std::string value;
            if (!in_value.IsNull())
            {
                TolvaUtils::GetParameterValueAsString(value, in_value);
            }
            std::string type;
            GetNativeParameterTypeName(in_value, value, in_place, type);
            return type;
        };
        Kelvo::Support::SqlData& null = Make(SQL_BIGINT);
        null.SetNull(true);
        // The table holds references to values that the fixture owns, so they stay valid although
        // further values are made while the table is being filled.
        const struct
        {
            const char* m_name;
            const Kelvo::Support::SqlData& m_value;
            // The type expected where the value is a row count. The next field is the type
            // expected in both other places.
            const char* m_rowCount;
            const char* m_elsewhere;
        } cases[] = {
            {"bigint", MakeValue(SQL_BIGINT, std::int64_t{5}), "INTEGER", "BIGINT"},
            {"bigint at INT's top", MakeValue(SQL_BIGINT, std::int64_t{2147483647}), "INTEGER", "BIGINT"},
            {"bigint at INT's bottom", MakeValue(SQL_BIGINT, std::int64_t{-2147483648LL}), "INTEGER", "BIGINT"},
            {"bigint above INT", MakeValue(SQL_BIGINT, std::int64_t{2147483648LL}), "BIGINT", "BIGINT"},
            {"bigint below INT", MakeValue(SQL_BIGINT, std::int64_t{-2147483649LL}), "BIGINT", "BIGINT"},
            {"integer", MakeValue(SQL_INTEGER, std::int32_t{5}), "INTEGER", "INTEGER"},
            {"unsigned integer above INT", MakeValue(SQL_INTEGER, std::uint32_t{4294967295u}, true), "BIGINT", "BIGINT"},
            {"smallint", MakeValue(SQL_SMALLINT, std::int16_t{5}), "INTEGER", "SMALLINT"},
            {"unsigned smallint", MakeValue(SQL_SMALLINT, std::uint16_t{65535}, true), "INTEGER", "INTEGER"},
            {"tinyint", MakeValue(SQL_TINYINT, std::int8_t{5}), "INTEGER", "TINYINT"},
            {"unsigned tinyint", MakeValue(SQL_TINYINT, std::uint8_t{255}, true), "INTEGER", "SMALLINT"},
            {"unsigned bigint", MakeValue(SQL_BIGINT, std::uint64_t{7}, true), "INTEGER", "BIGINT"},
            {"double", MakeValue(SQL_DOUBLE, 5.0), "DOUBLE", "DOUBLE"},
            {"text", MakeBytes(SQL_VARCHAR, "5", Kelvo::Support::ENC_UTF8), "STRING", "STRING"},
            {"null bigint", null, "BIGINT", "BIGINT"},
        };
        // An unsigned INTEGER of 4294967295 is a BIGINT even as a row count, since it doesn't fit
        // an INT. A text "5" stays a STRING: the value must be of an integer type, and looking
        // like a number isn't enough. A NULL BIGINT keeps its type too.
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            EXPECT_EQ(c.m_rowCount, typeOf(c.m_value, TolvaValuePlace::RowCount));
            EXPECT_EQ(c.m_elsewhere, typeOf(c.m_value, TolvaValuePlace::Expression));
            // A VALUES row changes nothing here, unlike in literals, where it takes the cast away.
            EXPECT_EQ(c.m_elsewhere, typeOf(c.m_value, TolvaValuePlace::InsertRow));
        }
    }

    TEST_F(TolvaParameterLiteralTest, DatesAndTimestampsTakeTheServersLiteralForm)
    {
        using Kelvo::Support::TDWDate;
        using Kelvo::Support::TDWTimestamp;
        EXPECT_EQ("DATE '2020-01-02'", Literal(MakeValue(SQL_TYPE_DATE, TDWDate(2020, 1, 2))));
        // The last number is in billionths of a second and is padded to nine digits: 123 becomes
        // .000000123. Without the leading zeros it would read as .123, a thousandth-second value.
        EXPECT_EQ("TIMESTAMP '2024-02-29 13:45:06.000000123'",
                  Literal(MakeValue(SQL_TYPE_TIMESTAMP, TDWTimestamp(2024, 2, 29, 13, 45, 6, 123))));
        // Inside INSERT VALUES a bare string before server 3; from 3 on a column refuses a
        // string where it holds a date or timestamp, so the typed form stays.
        EXPECT_EQ("'2020-01-02'", Literal(MakeValue(SQL_TYPE_DATE, TDWDate(2020, 1, 2)), true, SERVER_2_2));
        EXPECT_EQ("'2024-02-29 13:45:06.000000123'",
                  Literal(MakeValue(SQL_TYPE_TIMESTAMP, TDWTimestamp(2024, 2, 29, 13, 45, 6, 123)), true, SERVER_2_2));
        // The same date and the same place as in the bare form above; only the profile differs,
        // which is 3.0.1 by default.
        EXPECT_EQ("DATE '2020-01-02'", Literal(MakeValue(SQL_TYPE_DATE, TDWDate(2020, 1, 2)), true));
        // The server has no time of day: a time is its text, as time literals are, also inside
        // INSERT VALUES rows.
        using Kelvo::Support::TDWTime;
        EXPECT_EQ("'13:14:15'", Literal(MakeValue(SQL_TYPE_TIME, TDWTime(13, 14, 15, 0))));
        // A fraction of 0 is left out altogether, while half a second is written with all nine
        // digits. Times and timestamps follow the same padding.
        EXPECT_EQ("'00:00:59.500000000'", Literal(MakeValue(SQL_TYPE_TIME, TDWTime(0, 0, 59, 500000000))));
        EXPECT_EQ("'13:14:15'", Literal(MakeValue(SQL_TYPE_TIME, TDWTime(13, 14, 15, 0)), true));
        EXPECT_EQ("TIMESTAMP '2024-02-29 13:45:06.000000123'",
                  Literal(MakeValue(SQL_TYPE_TIMESTAMP, TDWTimestamp(2024, 2, 29, 13, 45, 6, 123)), true));
    }
}

/*
 * Drives interval parameters through the conversion into text, exact numeric, integer and interval
 * columns, and also calls some IntervalTypesConversion functions directly. Most tests are tables:
 * CInterval builds the bytes of an SQL_INTERVAL_STRUCT, RunInterval or a ready-made converter
 * converts them, and the outcome is compared with the row. Two sweeps at the end cross sources
 * with targets, one with zero values and a count of the supported pairs, one with pseudo-random
 * fields and checks on the validity of the result. An empty result string means success
 * throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sqlext.h>

#include "Support/Exceptions/InvalidTypeConversionException.h"
#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"
#include "Support/TypedDataWrapper/ConversionFunctors/IntervalTypesConversion.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlIntervalTestHelpers.h"
#include "tests/Support/TypedDataWrapper/TDWTestHelpers.h"

namespace Kelvo::Support
{
    // The application's structure the interval rows read: 28 bytes, the sign at 4, the
    // fields from 8; MONTH and HOUR share offset 12.
    static_assert(sizeof(SQL_INTERVAL_STRUCT) == 28);
    static_assert(offsetof(SQL_INTERVAL_STRUCT, interval_sign) == 4);
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.year_month.year) == 8);
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.day) == 8);
    // Because month and hour share a slot, one CInterval argument serves both: CInterval(0, 1, 12)
    // is 1 year 12 months when read as YEAR_TO_MONTH and 1 day 12 hours when read as DAY_TO_HOUR.
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.year_month.month) == offsetof(SQL_INTERVAL_STRUCT, intval.day_second.hour));
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.hour) == 12);

    namespace
    {
        using CToSqlTest::CInterval;
        using CToSqlTest::Target;

        class CToSqlIntervalFunctorTest : public CToSqlTest::CToSqlIntervalFixture
        {
        };

        /// An interval parameter into text: the source's precisions and the pad flag, then
        /// the result and the text (length included) the column receives.
        struct CToSqlIntervalTextCase
        {
            std::int16_t m_cType;
            std::string m_source;
            Target m_target;
            // Digits allowed in the source's leading field; with m_pad set it is also the width
            // that field is filled to with zeros.
            std::int32_t m_leading;
            std::int16_t m_fraction;
            bool m_pad;
            std::string m_result;
            // Left empty, it skips the check of text and length, so a row that reports a result
            // and still writes text can state both.
            std::string m_text;
        };
    }

    // Two refusals look alike but differ: 100 days at leading precision 2 gives LeadingPrecision,
    // while 1000000000 hours, a ten-digit field at precision 9, counts as a bad field and gives
    // 22015/2.
    TEST_F(CToSqlIntervalFunctorTest, TextChecksTheFieldsAndLeadingPrecisionAndPadsOnlyWithTheFlag)
    {
        using CToSqlTest::Utf16;
        const std::int16_t negative = SQL_TRUE;
        // The fraction is a count of units at the source's precision: 70 at precision 3 is 70
        // thousandths and prints as .070. Padding widens the leading field alone, with the sign in
        // front and not counted, so -7 at precision 5 becomes -00007; trailing fields have two
        // digits with or without the flag, as in 5 03. MONTH reads the second field, so
        // CInterval(0, 8, 9) gives 9.
        const std::vector<CToSqlIntervalTextCase> cases = {
            {SQL_C_INTERVAL_DAY, CInterval(0, 100), {SQL_VARCHAR, 30}, 2, 0, false, "LeadingPrecision", ""},
            {SQL_C_INTERVAL_DAY, CInterval(0, 100), {SQL_VARCHAR, 30}, 3, 0, false, "", "100"},
            {SQL_C_INTERVAL_DAY, CInterval(negative, 100), {SQL_VARCHAR, 30}, 3, 0, false, "", "-100"},
            // Leading precision 2, the pad flag off and on.
            {SQL_C_INTERVAL_DAY, CInterval(0, 7), {SQL_VARCHAR, 30}, 2, 0, false, "", "7"},
            {SQL_C_INTERVAL_DAY, CInterval(0, 7), {SQL_VARCHAR, 30}, 2, 0, true, "", "07"},
            {SQL_C_INTERVAL_DAY, CInterval(negative, 7), {SQL_VARCHAR, 30}, 2, 0, true, "", "-07"},
            {SQL_C_INTERVAL_DAY, CInterval(0, 99), {SQL_VARCHAR, 30}, 2, 0, true, "", "99"},
            {SQL_C_INTERVAL_DAY, CInterval(0, 7), {SQL_VARCHAR, 30}, 5, 0, true, "", "00007"},
            {SQL_C_INTERVAL_DAY, CInterval(negative, 7), {SQL_VARCHAR, 30}, 5, 0, true, "", "-00007"},
            {SQL_C_INTERVAL_DAY, CInterval(negative, 7), {SQL_VARCHAR, 30}, 5, 0, false, "", "-7"},
            // Fields beyond their clock fail before any text is built.
            {SQL_C_INTERVAL_HOUR_TO_MINUTE, CInterval(0, 0, 1, 60), {SQL_VARCHAR, 30}, 2, 0, false, "22015/2", ""},
            {SQL_C_INTERVAL_DAY_TO_HOUR, CInterval(0, 1, 24), {SQL_VARCHAR, 30}, 2, 0, false, "22015/2", ""},
            {SQL_C_INTERVAL_HOUR, CInterval(0, 0, 1000000000), {SQL_VARCHAR, 30}, 9, 0, false, "22015/2", ""},
            {SQL_C_INTERVAL_YEAR_TO_MONTH, CInterval(0, 1, 12), {SQL_VARCHAR, 30}, 2, 0, false, "22015/2", ""},
            {SQL_C_INTERVAL_YEAR_TO_MONTH, CInterval(0, 12, 11), {SQL_VARCHAR, 30}, 2, 0, false, "", "12-11"},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 999999999), {SQL_VARCHAR, 30}, 9, 0, false, "", "999999999"},
            // The fraction: written at its precision, not examined at precision 0, zeros when
            // it has more digits than the precision.
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 5, 5), {SQL_VARCHAR, 30}, 2, 6, false, "", "5.000005"},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 5, 5), {SQL_VARCHAR, 30}, 2, 0, false, "", "5"},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 5, 1234567), {SQL_VARCHAR, 30}, 2, 6, false, "FractionalPrecision", "5.000000"},
            {SQL_C_INTERVAL_DAY_TO_SECOND, CInterval(negative, 3, 4, 5, 6, 70), {SQL_VARCHAR, 30}, 2, 3, false, "", "-3 04:05:06.070"},
            {SQL_C_INTERVAL_DAY_TO_SECOND, CInterval(negative, 3, 4, 5, 6, 70), {SQL_VARCHAR, 30}, 2, 3, true, "", "-03 04:05:06.070"},
            {SQL_C_INTERVAL_HOUR_TO_SECOND, CInterval(0, 0, 12, 0, 59, 1), {SQL_VARCHAR, 30}, 2, 1, false, "", "12:00:59.1"},
            {SQL_C_INTERVAL_MINUTE_TO_SECOND, CInterval(0, 0, 0, 5, 7, 25), {SQL_VARCHAR, 30}, 2, 2, false, "", "5:07.25"},
            {SQL_C_INTERVAL_DAY_TO_MINUTE, CInterval(0, 1, 2, 3), {SQL_VARCHAR, 30}, 2, 0, false, "", "1 02:03"},
            // Only a sign of 1 is negative; the structure's type word is never read.
            {SQL_C_INTERVAL_DAY, CInterval(2, 4), {SQL_VARCHAR, 30}, 2, 0, false, "", "4"},
            {SQL_C_INTERVAL_DAY, CInterval(-1, 4), {SQL_VARCHAR, 30}, 2, 0, false, "", "4"},
            {SQL_C_INTERVAL_DAY, CInterval(0, 4, 0, 0, 0, 0, SQL_IS_YEAR), {SQL_VARCHAR, 30}, 2, 0, false, "", "4"},
            {SQL_C_INTERVAL_MONTH, CInterval(0, 8, 9), {SQL_VARCHAR, 30}, 2, 0, false, "", "9"},
            // The text goes whole or not at all.
            {SQL_C_INTERVAL_DAY_TO_HOUR, CInterval(0, 5, 3), {SQL_VARCHAR, 4}, 2, 0, false, "", "5 03"},
            {SQL_C_INTERVAL_DAY_TO_HOUR, CInterval(0, 5, 3), {SQL_VARCHAR, 3}, 2, 0, false, "22001", ""},
            {SQL_C_INTERVAL_DAY_TO_HOUR, CInterval(0, 5, 3), {SQL_WVARCHAR, 4}, 2, 0, false, "", Utf16("5 03")},
            {SQL_C_INTERVAL_DAY_TO_HOUR, CInterval(0, 5, 3), {SQL_WVARCHAR, 3}, 2, 0, false, "22001", ""},
            {SQL_C_INTERVAL_DAY_TO_SECOND, CInterval(negative, 3, 4, 5, 6, 70), {SQL_WCHAR, 30}, 2, 3, true, "", Utf16("-03 04:05:06.070")},
        };
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            const CToSqlIntervalTextCase& c = cases[i];
            const CToSqlTest::Outcome outcome = RunInterval(c.m_cType, c.m_source, c.m_target, {c.m_leading, c.m_fraction}, c.m_pad);
            EXPECT_EQ(c.m_result, outcome.m_result) << "case " << i;
            // The text is checked by its own column and not by success: 1234567 at precision 6
            // reports FractionalPrecision and still delivers 5.000000.
            if (!c.m_text.empty())
            {
                EXPECT_EQ(c.m_text, outcome.Text()) << "case " << i;
                EXPECT_EQ(c.m_text.size(), outcome.m_convertedLength) << "case " << i;
            }
        }
    }

    // Room for integer digits is precision minus scale: NUMERIC(6,2) has 4, so 1234 fits and 12345
    // gives 22003/2. Nonzero fraction digits beyond the scale are dropped and reported as 01S07:
    // -12.123456 at scale 3 becomes -12.123.
    TEST_F(CToSqlIntervalFunctorTest, SingleFieldsAndSecondsIntoNumericCountIntegerAndSignificantFractionDigits)
    {
        struct Case
        {
            std::int16_t m_cType;
            std::string m_source;
            // The source's seconds precision, which gives the unit of the fraction: 5 at precision
            // 1 is 0.5, 5 at precision 6 is 0.000005. Rows without seconds pass -1.
            std::int16_t m_fraction;
            std::int16_t m_precision;
            std::int16_t m_scale;
            std::string m_result;
            std::string m_text;
        };
        const std::int16_t negative = SQL_TRUE;
        // The suffix of 01S07 follows the sign: /1 for 0.000005 and /0 for -0.000005. In the
        // second the minus goes with the digits, since the stored value is zero and reads 0.000.
        // The row with 4294967295.999999999 takes the largest 32-bit field and nine fraction
        // digits, 19 digits in all, more than a double can hold exactly.
        const std::vector<Case> cases = {
            {SQL_C_INTERVAL_DAY, CInterval(0, 12345), -1, 6, 2, "22003/2", ""},
            {SQL_C_INTERVAL_DAY, CInterval(0, 1234), -1, 6, 2, "", "1234"},
            {SQL_C_INTERVAL_DAY, CInterval(negative, 1234), -1, 6, 2, "", "-1234"},
            {SQL_C_INTERVAL_DAY, CInterval(0, 0), -1, 2, 2, "", "0"},
            {SQL_C_INTERVAL_DAY, CInterval(negative, 0), -1, 2, 2, "", "0"},
            {SQL_C_INTERVAL_MONTH, CInterval(0, 7, 11), -1, 2, 0, "", "11"},
            {SQL_C_INTERVAL_YEAR, CInterval(0, 4294967295U), -1, 10, 0, "", "4294967295"},
            {SQL_C_INTERVAL_MINUTE, CInterval(0, 0, 0, 100), -1, 3, 1, "22003/2", ""},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 12, 5), 1, 6, 3, "", "12.500"},
            // A fraction counts by its significant digits: 0.5 s fits scale 3 whatever the
            // source's seconds precision, and digits dropped below the scale are said.
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 12, 500000), 6, 6, 3, "", "12.500"},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 0, 5), 6, 6, 3, "01S07/1", "0.000"},
            {SQL_C_INTERVAL_SECOND, CInterval(negative, 0, 0, 0, 0, 5), 6, 6, 3, "01S07/0", "0.000"},
            {SQL_C_INTERVAL_SECOND, CInterval(negative, 0, 0, 0, 12, 123456), 6, 6, 3, "01S07/0", "-12.123"},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 0, 5), 1, 2, 2, "", "0.50"},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 4294967295U, 999999999), 9, 38, 9, "", "4294967295.999999999"},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 1234, 0), 6, 5, 2, "22003/2", ""},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 1, 1234567), 6, 10, 6, "22015/2", ""},
        };
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            const Case& c = cases[i];
            for (const std::int16_t sqlType : {SQL_NUMERIC, SQL_DECIMAL})
            {
                const CToSqlTest::Outcome outcome =
                    RunInterval(c.m_cType, c.m_source, {sqlType, -1, c.m_precision, c.m_scale}, {-1, c.m_fraction});
                EXPECT_EQ(c.m_result, outcome.m_result) << "case " << i;
                // 01S07 is a warning that comes with a stored value, so the value is checked
                // wherever the row states one.
                if (!c.m_text.empty())
                {
                    ASSERT_EQ(sizeof(TDWExactNumericType), outcome.m_convertedLength) << "case " << i;
                    EXPECT_EQ(c.m_text, ValueOf<TDWExactNumericType>(outcome).ToString(true)) << "case " << i;
                }
            }
        }
    }

    // The sign is applied before the range check: a magnitude of 128 fits signed TINYINT as -128
    // but not as 128. A negative zero is refused by an unsigned target with 22003/1, although as
    // NUMERIC it is a plain 0. Fields are unsigned 32-bit numbers, so 4294967295 minutes is too
    // large for INTEGER and must not turn into -1.
    TEST_F(CToSqlIntervalFunctorTest, SingleFieldsIntoIntegersCheckTheRangeWithTheSign)
    {
        struct Case
        {
            std::int16_t m_cType;
            std::string m_source;
            Target m_target;
            std::string m_result;
            std::string m_value;
        };
        const std::int16_t negative = SQL_TRUE;
        using CToSqlTest::BytesOf;
        const std::vector<Case> cases = {
            {SQL_C_INTERVAL_DAY, CInterval(negative, 128), {SQL_TINYINT}, "", BytesOf<std::int8_t>(-128)},
            {SQL_C_INTERVAL_DAY, CInterval(0, 128), {SQL_TINYINT}, "22003/0", ""},
            {SQL_C_INTERVAL_DAY, CInterval(negative, 0), {SQL_TINYINT, -1, -1, -1, -1, true}, "22003/1", ""},
            {SQL_C_INTERVAL_DAY, CInterval(0, 255), {SQL_TINYINT, -1, -1, -1, -1, true}, "", BytesOf<std::uint8_t>(255)},
            {SQL_C_INTERVAL_HOUR, CInterval(0, 0, 32768), {SQL_SMALLINT}, "22003/0", ""},
            {SQL_C_INTERVAL_HOUR, CInterval(negative, 0, 32768), {SQL_SMALLINT}, "", BytesOf<std::int16_t>(-32768)},
            {SQL_C_INTERVAL_MINUTE, CInterval(0, 0, 0, 4294967295U), {SQL_INTEGER}, "22003/0", ""},
            {SQL_C_INTERVAL_MINUTE, CInterval(0, 0, 0, 4294967295U), {SQL_INTEGER, -1, -1, -1, -1, true}, "", BytesOf<std::uint32_t>(4294967295U)},
            {SQL_C_INTERVAL_MONTH, CInterval(negative, 0, 4294967295U), {SQL_BIGINT}, "", BytesOf<std::int64_t>(-4294967295LL)},
            {SQL_C_INTERVAL_YEAR, CInterval(negative, 1), {SQL_BIGINT, -1, -1, -1, -1, true}, "22003/1", ""},
            // The seconds' fraction is not part of an integer and not reported.
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 5, 999), {SQL_INTEGER}, "", BytesOf<std::int32_t>(5)},
            {SQL_C_INTERVAL_SECOND, CInterval(negative, 0, 0, 0, 5, 999), {SQL_INTEGER}, "", BytesOf<std::int32_t>(-5)},
        };
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            const Case& c = cases[i];
            const CToSqlTest::Outcome outcome = RunInterval(c.m_cType, c.m_source, c.m_target);
            EXPECT_EQ(c.m_result, outcome.m_result) << "case " << i;
            if (!c.m_value.empty())
            {
                EXPECT_EQ(c.m_value, outcome.Text()) << "case " << i;
            }
        }
    }

    // Fields are folded into a finer unit by multiplication or split into coarser ones by
    // division, in arithmetic wide enough that 178956971 * 24 = 4294967304 is seen whole; in 32
    // bits it would wrap to 8 and pass as 8 hours. A remainder with no place in the target gives
    // 22015/2, as does a fold longer than the leading precision.
    TEST_F(CToSqlIntervalFunctorTest, IntervalsRegroupIn64BitsAndReportEveryLostField)
    {
        struct Case
        {
            std::int16_t m_cType;
            std::string m_source;
            std::int16_t m_sourceFraction;
            std::int16_t m_sqlType;
            std::int32_t m_leading;
            std::int16_t m_fraction;
            std::string m_result;
            // Expected fields joined by colons, with a minus in front when negative; the fraction,
            // if the type has one, comes last as a plain count.
            std::string m_fields;
        };
        const std::int16_t negative = SQL_TRUE;
        // 1501 minutes are 1 day, 1 hour and 1 minute, so DAY TO HOUR gets 1:1 and reports the
        // lost minute. 5 days 30 hours are 150 hours, or 6 days 6 hours. 49710 days are 4294944000
        // seconds, which fits 32 bits but has ten digits, one more than the leading precision of
        // 9; 11574 days are 999993600 and fit. Among the fractions, 5 tenths become 500
        // thousandths, while 501 thousandths cannot become tenths and leave 0 in the field.
        const std::vector<Case> cases = {
            // Folds at the 32-bit limit: never wrapped to a small value.
            {SQL_C_INTERVAL_DAY, CInterval(0, 178956970), -1, SQL_INTERVAL_HOUR, 9, -1, "22015/2", "0"},
            {SQL_C_INTERVAL_DAY, CInterval(0, 178956971), -1, SQL_INTERVAL_HOUR, 9, -1, "22015/2", "0"},
            {SQL_C_INTERVAL_DAY, CInterval(0, 41666666), -1, SQL_INTERVAL_HOUR, 9, -1, "", "999999984"},
            {SQL_C_INTERVAL_DAY, CInterval(0, 49710), -1, SQL_INTERVAL_SECOND, 9, 0, "22015/2", "0:0"},
            {SQL_C_INTERVAL_DAY, CInterval(0, 11574), -1, SQL_INTERVAL_SECOND, 9, 0, "", "999993600:0"},
            {SQL_C_INTERVAL_HOUR, CInterval(0, 0, 1193047), -1, SQL_INTERVAL_SECOND, 9, 0, "22015/2", "0:0"},
            {SQL_C_INTERVAL_YEAR, CInterval(0, 357913942), -1, SQL_INTERVAL_MONTH, 9, -1, "22015/2", "0"},
            {SQL_C_INTERVAL_YEAR, CInterval(0, 83333333), -1, SQL_INTERVAL_MONTH, 9, -1, "", "999999996"},
            {SQL_C_INTERVAL_DAY, CInterval(0, 5), -1, SQL_INTERVAL_HOUR, 2, -1, "22015/2", "0"},
            {SQL_C_INTERVAL_DAY_TO_MINUTE, CInterval(0, 1, 2, 3), -1, SQL_INTERVAL_HOUR_TO_SECOND, 2, 6, "", "26:3:0:0"},
            // Finer into coarser: split, a remainder lost is an overflow.
            {SQL_C_INTERVAL_HOUR, CInterval(0, 0, 25), -1, SQL_INTERVAL_DAY, 2, -1, "22015/2", "1"},
            {SQL_C_INTERVAL_HOUR, CInterval(0, 0, 48), -1, SQL_INTERVAL_DAY, 2, -1, "", "2"},
            {SQL_C_INTERVAL_HOUR, CInterval(0, 0, 25), -1, SQL_INTERVAL_DAY_TO_HOUR, 2, -1, "", "1:1"},
            {SQL_C_INTERVAL_MINUTE, CInterval(0, 0, 0, 1501), -1, SQL_INTERVAL_DAY_TO_HOUR, 2, -1, "22015/2", "1:1"},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 86400, 0), 6, SQL_INTERVAL_DAY, 2, -1, "", "1"},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 86400, 1), 6, SQL_INTERVAL_DAY, 2, -1, "22015/2", "1"},
            {SQL_C_INTERVAL_MONTH, CInterval(0, 0, 14), -1, SQL_INTERVAL_YEAR_TO_MONTH, 2, -1, "", "1:2"},
            {SQL_C_INTERVAL_MONTH, CInterval(0, 0, 14), -1, SQL_INTERVAL_YEAR, 2, -1, "22015/2", "1"},
            {SQL_C_INTERVAL_YEAR, CInterval(0, 3), -1, SQL_INTERVAL_MONTH, 2, -1, "", "36"},
            // Fractions rescale only when exact.
            {SQL_C_INTERVAL_DAY_TO_SECOND, CInterval(0, 0, 1, 2, 3, 5), 1, SQL_INTERVAL_HOUR_TO_SECOND, 2, 3, "", "1:2:3:500"},
            {SQL_C_INTERVAL_DAY_TO_SECOND, CInterval(0, 0, 1, 2, 3, 500), 3, SQL_INTERVAL_HOUR_TO_SECOND, 2, 1, "", "1:2:3:5"},
            {SQL_C_INTERVAL_DAY_TO_SECOND, CInterval(0, 0, 1, 2, 3, 501), 3, SQL_INTERVAL_HOUR_TO_SECOND, 2, 1, "22015/2", "1:2:3:0"},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 4, 7), 3, SQL_INTERVAL_SECOND, 2, 0, "22015/2", "4:0"},
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 4, 7), 3, SQL_INTERVAL_MINUTE_TO_SECOND, 2, 9, "", "0:4:7000000"},
            {SQL_C_INTERVAL_MINUTE_TO_SECOND, CInterval(0, 0, 0, 1, 2, 3), 3, SQL_INTERVAL_MINUTE, 2, -1, "22015/2", "1"},
            // A fraction of more digits than its precision is no count of 10^-fp seconds: never
            // rescaled into a second or more.
            {SQL_C_INTERVAL_SECOND, CInterval(0, 0, 0, 0, 4, 1000), 3, SQL_INTERVAL_SECOND, 2, 6, "22015/2", "4:0"},
            {SQL_C_INTERVAL_DAY_TO_SECOND, CInterval(0, 0, 1, 2, 3, 1000), 3, SQL_INTERVAL_HOUR_TO_SECOND, 2, 3, "22015/2", "1:2:3:0"},
            // The leading precision of a copied or split field: written, with the side.
            {SQL_C_INTERVAL_HOUR, CInterval(negative, 0, 200), -1, SQL_INTERVAL_HOUR, 2, -1, "22015/1", "-200"},
            {SQL_C_INTERVAL_HOUR, CInterval(0, 0, 200), -1, SQL_INTERVAL_HOUR, 2, -1, "22015/0", "200"},
            // Trailing fields beyond their clock carry over rather than make an invalid value.
            {SQL_C_INTERVAL_DAY_TO_HOUR, CInterval(0, 5, 30), -1, SQL_INTERVAL_DAY_TO_HOUR, 2, -1, "", "6:6"},
            {SQL_C_INTERVAL_DAY_TO_HOUR, CInterval(0, 5, 30), -1, SQL_INTERVAL_HOUR, 3, -1, "", "150"},
            // A zero is never negative.
            {SQL_C_INTERVAL_DAY, CInterval(negative, 0), -1, SQL_INTERVAL_DAY, 2, -1, "", "0"},
            {SQL_C_INTERVAL_DAY_TO_SECOND, CInterval(negative, 1, 2, 3, 4, 5), 6, SQL_INTERVAL_DAY_TO_SECOND, 2, 6, "", "-1:2:3:4:5"},
        };
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            const Case& c = cases[i];
            // The fraction precision of an interval target goes in the slot that holds the
            // precision of a NUMERIC one, and the target's leading precision comes last.
            const CToSqlTest::Outcome outcome =
                RunInterval(c.m_cType, c.m_source, {c.m_sqlType, -1, c.m_fraction, -1, c.m_leading}, {-1, c.m_sourceFraction});
            EXPECT_EQ(c.m_result, outcome.m_result) << "case " << i;
            // Compared after a failure too, because a refused conversion leaves defined fields: a
            // fold that is too long leaves 0, a lost remainder leaves the fields that fit, and an
            // over-long copied field is kept, as in -200.
            EXPECT_EQ(c.m_fields, CToSqlTest::IntervalFieldsText(c.m_sqlType, outcome.m_bytes)) << "case " << i;
        }
    }

    // Calls the function itself, without a converter, so that precisions such as -1 and 40 can be
    // tried. A failing row returns 0 and leaves 22015/2 in the holder.
    TEST(CToSqlIntervalRescaleTest, FractionsRescaleOnlyWhenExactAndWithin32Bits)
    {
        struct Case
        {
            std::uint32_t m_fraction;
            std::int32_t m_from;
            std::int32_t m_to;
            bool m_fails;
            std::uint32_t m_result;
        };
        // 42 tenths at precision 9 are 42 * 10^8 = 4200000000, below 2^32 = 4294967296; 43 give
        // 4300000000 and fail. Going down, 500 from precision 3 to 1 is divided by 100 to give 5,
        // and 501 leaves a remainder and fails. Zero passes from 3 to 0 because nothing is lost.
        // Precision 0 allows no fraction digits, so 1 at precision 0 fails even when scaled up.
        const std::vector<Case> cases = {
            {0, 0, 9, false, 0},        {1, 0, 9, true, 0},        {7, 3, 0, true, 0},         {0, 3, 0, false, 0},
            {7, 3, 3, false, 7},        {500, 3, 1, false, 5},     {501, 3, 1, true, 0},       {5, 1, 3, false, 500},
            {42, 1, 9, false, 4200000000U}, {43, 1, 9, true, 0},   {4, 0, 1, true, 0},         {1, -1, 3, true, 0},
            {1, 3, -1, true, 0},        {999999999, 9, 9, false, 999999999}, {1, 1, 40, true, 0},
        };
        for (const Case& c : cases)
        {
            ConversionResultHolder holder;
            EXPECT_EQ(c.m_result, IntervalTypesConversion::RescaleFraction(c.m_fraction, c.m_from, c.m_to, holder))
                << c.m_fraction << " " << c.m_from << "->" << c.m_to;
            // TakeResult hands the result over to the unique_ptr, which keeps it alive while
            // ResultText reads the raw pointer.
            const std::unique_ptr<ConversionResult> result = holder.TakeResult();
            EXPECT_EQ(c.m_fails ? "22015/2" : "", CToSqlTest::ResultText(result.get())) << c.m_fraction << " " << c.m_from << "->" << c.m_to;
        }
    }

    // Conversions through one converter must be independent: the second value, negative and with
    // larger fields, follows the first on the same object.
    TEST_F(CToSqlIntervalFunctorTest, OneConverterServesManyValuesAndTheTextBoundComesFromThePrecisions)
    {
        const std::unique_ptr<ICToSqlConverter> converter =
            MakeIntervalConverter(SQL_C_INTERVAL_DAY_TO_SECOND, {SQL_VARCHAR, 100}, {2, 3});
        EXPECT_EQ("1 02:03:04.005", Run(*converter, SQL_C_INTERVAL_DAY_TO_SECOND, CInterval(0, 1, 2, 3, 4, 5), {SQL_VARCHAR, 100}).Text());
        EXPECT_EQ("-99 23:59:59.999",
            Run(*converter, SQL_C_INTERVAL_DAY_TO_SECOND, CInterval(SQL_TRUE, 99, 23, 59, 59, 999), {SQL_VARCHAR, 100}).Text());
        // The bound of the text is the longest form plus one.
        for (const std::int16_t fraction : {0, 3, 9})
        {
            // At leading precision 2 the longest form is a sign, 2 digits, a space and hh:mm:ss, 1
            // + 2 + 1 + 8 = 12, and one more makes 13. A fraction adds its point and digits: at
            // precision 3, -99 23:59:59.999 is 16 characters and the bound is 17.
            EXPECT_EQ((0 == fraction) ? 13 : (14 + fraction),
                IntervalTypesConversion::GetCIntervalCharLength(TDW_C_INTERVAL_DAY_TO_SECOND, 2, fraction));
        }
        // DAY has no seconds, so the fraction precision of 6 adds nothing: a sign, 2 digits and
        // one more make 4. SECOND at precision 9 has a sign, 2 digits, a point, 9 digits and one
        // more, 14.
        EXPECT_EQ(4, IntervalTypesConversion::GetCIntervalCharLength(TDW_C_INTERVAL_DAY, 2, 6));
        EXPECT_EQ(14, IntervalTypesConversion::GetCIntervalCharLength(TDW_C_INTERVAL_SECOND, 2, 9));
        // Precisions beyond what a value can carry are refused when the converter is made.
        EXPECT_EQ("InvalidFractionalPrecision",
            Testing::RaisedKey([&] { MakeIntervalConverter(SQL_C_INTERVAL_SECOND, {SQL_INTERVAL_SECOND}, {2, 10}); }));
        // Here the 10 is the target's leading precision, while the check before it has 10 as the
        // source's fraction precision; both are one past nine digits.
        EXPECT_EQ("InvalidLeadingPrecision",
            Testing::RaisedKey([&] { MakeIntervalConverter(SQL_C_INTERVAL_DAY, {SQL_INTERVAL_HOUR, -1, -1, -1, 10}, {}); }));
    }
}

namespace Kelvo::Support
{
    // The length argument works both ways: it goes in as the capacity in bytes and comes back as
    // the bytes written. On a refusal it keeps the capacity, 7 staying 7, so the length alone does
    // not reveal the failure; the result in the holder does.
    TEST_F(CToSqlIntervalFunctorTest, WideTextNeedsOneCodeUnitPerCharacterAndOtherwiseWritesNothing)
    {
        const std::string bytes = CInterval(0, 5, 3);
        const IntervalTypesConversion::Value value = IntervalTypesConversion::ReadCInterval(TDW_C_INTERVAL_DAY_TO_HOUR, bytes.data());
        struct Case
        {
            EncodingType m_encoding;
            std::int32_t m_capacity;
            std::string m_result;
            std::int32_t m_length;
        };
        // "5 03" is four characters: 8 bytes of UTF-16, 16 of UTF-32.
        const std::vector<Case> cases = {
            {ENC_UTF16_LE, 8, "", 8},
            {ENC_UTF16_LE, 7, "22001", 7},
            {ENC_UTF32_LE, 16, "", 16},
            {ENC_UTF32_LE, 15, "22001", 15},
        };
        for (const Case& c : cases)
        {
            unsigned char target[32];
            // 0x7F is a filler that neither the characters of the text nor their zero bytes
            // contain, so an untouched byte can be told from a written one.
            std::memset(target, 0x7F, sizeof(target));
            std::int32_t length = c.m_capacity;
            ConversionResultHolder holder;
            IntervalTypesConversion::ConvertCIntervalToWChar(value, 2, 0, false, c.m_encoding, target, length, holder);
            const std::unique_ptr<ConversionResult> result = holder.TakeResult();
            EXPECT_EQ(c.m_result, CToSqlTest::ResultText(result.get())) << c.m_encoding << " " << c.m_capacity;
            EXPECT_EQ(c.m_length, length) << c.m_encoding << " " << c.m_capacity;
            if (c.m_result.empty())
            {
                // A character takes 2 or 4 bytes, lowest first, so character i sits at i * unit
                // with 0 in the byte after it.
                const std::size_t unit = (ENC_UTF32_LE == c.m_encoding) ? 4 : 2;
                for (std::size_t i = 0; i < 4; ++i)
                {
                    EXPECT_EQ(static_cast<unsigned char>("5 03"[i]), target[i * unit]) << i;
                    EXPECT_EQ(0, target[i * unit + 1]) << i;
                }
                // The byte right after the text, at index 8 for UTF-16 and 16 for UTF-32, must
                // keep the filler: the returned length is what tells where the text ends.
                EXPECT_EQ(0x7F, target[4 * unit]) << "no terminator";
            }
            else
            {
                EXPECT_EQ(0x7F, target[0]) << "nothing written";
            }
        }
    }
}

namespace Kelvo::Support
{
    // Crosses 13 interval types and two floating types with 29 targets. A pair counts as supported
    // when MakeConverter returns and as unsupported when it throws InvalidTypeConversionException.
    // A supported pair must turn zero into a non-null, non-empty value without a result code. The
    // final count catches a pair that is gained or lost, which skipping alone would hide.
    TEST_F(CToSqlIntervalFunctorTest, EveryIntervalCellConvertsAZeroValueCleanly)
    {
        const std::int16_t sources[] = {SQL_C_INTERVAL_YEAR, SQL_C_INTERVAL_MONTH, SQL_C_INTERVAL_DAY, SQL_C_INTERVAL_HOUR,
            SQL_C_INTERVAL_MINUTE, SQL_C_INTERVAL_SECOND, SQL_C_INTERVAL_YEAR_TO_MONTH, SQL_C_INTERVAL_DAY_TO_HOUR,
            SQL_C_INTERVAL_DAY_TO_MINUTE, SQL_C_INTERVAL_DAY_TO_SECOND, SQL_C_INTERVAL_HOUR_TO_MINUTE,
            SQL_C_INTERVAL_HOUR_TO_SECOND, SQL_C_INTERVAL_MINUTE_TO_SECOND, SQL_C_FLOAT, SQL_C_DOUBLE};
        std::vector<Target> targets = {{SQL_CHAR, 30}, {SQL_VARCHAR, 30}, {SQL_LONGVARCHAR, 30}, {SQL_WCHAR, 30},
            {SQL_WVARCHAR, 30}, {SQL_WLONGVARCHAR, 30}, {SQL_NUMERIC, -1, 10, 2}, {SQL_DECIMAL, -1, 10, 2}};
        for (const std::int16_t integer : {SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER, SQL_BIGINT})
        {
            targets.push_back({integer});
            targets.push_back({integer, -1, -1, -1, -1, true});
        }
        // The interval codes in sqlext.h run without gaps from SQL_INTERVAL_YEAR to
        // SQL_INTERVAL_MINUTE_TO_SECOND, single fields first, so the loop visits all 13.
        for (std::int16_t interval = SQL_INTERVAL_YEAR; interval <= SQL_INTERVAL_MINUTE_TO_SECOND; ++interval)
        {
            targets.push_back({interval});
        }
        std::size_t made = 0;
        for (const std::int16_t cType : sources)
        {
            // A zero structure, or a zero FLOAT or DOUBLE (the first bytes of the same zeros).
            const std::string zero = CInterval(0, 0);
            for (const Target& target : targets)
            {
                const bool isNumberSource = (SQL_C_FLOAT == cType) || (SQL_C_DOUBLE == cType);
                // The range from YEAR to SECOND covers the six single-field intervals, which
                // leaves 6 targets for each floating source.
                if (isNumberSource && ((target.m_sqlType < SQL_INTERVAL_YEAR) || (target.m_sqlType > SQL_INTERVAL_SECOND)))
                {
                    continue;  // the floating rows' other cells have their own tests
                }
                std::unique_ptr<ICToSqlConverter> converter;
                try
                {
                    converter = MakeConverter(cType, target);
                }
                catch (const InvalidTypeConversionException&)
                {
                    continue;
                }
                ++made;
                const CToSqlTest::Outcome outcome = Run(*converter, cType, isNumberSource ? zero.substr(0, (SQL_C_FLOAT == cType) ? 4 : 8) : zero, target);
                EXPECT_EQ("", outcome.m_result) << cType << " -> " << target.m_sqlType;
                EXPECT_FALSE(outcome.m_isNull) << cType << " -> " << target.m_sqlType;
                EXPECT_GT(outcome.m_convertedLength, 0U) << cType << " -> " << target.m_sqlType;
            }
        }
        // 247 cells of the interval rows and the six interval cells of each floating row.
        EXPECT_EQ(247U + 12U, made);
    }
}

namespace Kelvo::Support
{
    // There are no expected values here, just properties: an outcome either carries a 22015 code
    // or is clean, and then its fields must pass the bounds checked below. One converter serves 40
    // structures in a row, so state left from an earlier value would also have a chance to show.
    TEST_F(CToSqlIntervalFunctorTest, RandomStructuresNeverMakeAnInvalidIntervalOrOverrunTheTarget)
    {
        // Fields drawn near the limits that matter (clock and calendar bounds, nine digits,
        // 32 bits) and at random; a fixed seed keeps the run repeatable.
        std::mt19937 random(20261217U);
        // Pairs such as 11 and 12, 23 and 24, 59 and 60 sit on both sides of a field's limit; 999
        // and 1000 do so for the source's fraction precision of 3, and 178956970 and 178956971 for
        // days whose hours still fit 32 bits.
        const std::uint32_t edges[] = {0U, 1U, 11U, 12U, 23U, 24U, 59U, 60U, 99U, 100U, 999U, 1000U, 86400U, 999999999U,
            1000000000U, 178956970U, 178956971U, 4294967295U};
        // Half of the draws pick an edge, since a uniform 32-bit number would seldom hit one.
        const auto draw = [&random, &edges]() {
            return (0 == random() % 2) ? edges[random() % std::size(edges)] : static_cast<std::uint32_t>(random());
        };
        const std::int16_t sources[] = {SQL_C_INTERVAL_YEAR, SQL_C_INTERVAL_MONTH, SQL_C_INTERVAL_DAY, SQL_C_INTERVAL_HOUR,
            SQL_C_INTERVAL_MINUTE, SQL_C_INTERVAL_SECOND, SQL_C_INTERVAL_YEAR_TO_MONTH, SQL_C_INTERVAL_DAY_TO_HOUR,
            SQL_C_INTERVAL_DAY_TO_MINUTE, SQL_C_INTERVAL_DAY_TO_SECOND, SQL_C_INTERVAL_HOUR_TO_MINUTE,
            SQL_C_INTERVAL_HOUR_TO_SECOND, SQL_C_INTERVAL_MINUTE_TO_SECOND};
        const std::int16_t yearMonth[] = {SQL_INTERVAL_YEAR, SQL_INTERVAL_MONTH, SQL_INTERVAL_YEAR_TO_MONTH};
        for (const std::int16_t cType : sources)
        {
            const bool isYearMonth = (SQL_C_INTERVAL_YEAR == cType) || (SQL_C_INTERVAL_MONTH == cType) || (SQL_C_INTERVAL_YEAR_TO_MONTH == cType);
            for (std::int16_t sqlType = SQL_INTERVAL_YEAR; sqlType <= SQL_INTERVAL_MINUTE_TO_SECOND; ++sqlType)
            {
                const bool targetYearMonth = std::find(std::begin(yearMonth), std::end(yearMonth), sqlType) != std::end(yearMonth);
                // Year-month and day-time intervals have no common unit, as a month has no fixed
                // number of days, so mixed pairs are left out.
                if (isYearMonth != targetYearMonth)
                {
                    continue;
                }
                for (const std::int32_t leading : {2, 9})
                {
                    // The target keeps 6 fraction digits and the source 3, so a fraction of 999
                    // has to be scaled to 999000.
                    const Target target = {sqlType, -1, 6, -1, leading};
                    const std::unique_ptr<ICToSqlConverter> converter = MakeIntervalConverter(cType, target, {-1, 3});
                    for (int i = 0; i < 40; ++i)
                    {
                        const std::string bytes = CInterval(static_cast<std::int16_t>(random() % 3), draw(), draw(), draw(), draw(), draw());
                        const CToSqlTest::Outcome outcome = Run(*converter, cType, bytes, target);
                        ASSERT_LE(outcome.m_convertedLength, 24U);
                        if (!outcome.m_result.empty())
                        {
                            EXPECT_EQ("22015/", outcome.m_result.substr(0, 6)) << cType << " -> " << sqlType;
                            continue;
                        }
                        // A clean value is a valid one: leading field within the precision,
                        // the others within their clock or calendar.
                        const std::string fields = CToSqlTest::IntervalFieldsText(sqlType, outcome.m_bytes);
                        std::vector<std::uint64_t> values;
                        // Splits a text like -1:2:3 into 1, 2 and 3. The last field has no colon,
                        // so find returns npos and min turns that into the size; at then passes
                        // the end and the loop stops.
                        for (std::size_t at = (('-' == fields[0]) ? 1 : 0); at < fields.size();)
                        {
                            const std::size_t end = std::min(fields.find(':', at), fields.size());
                            values.push_back(std::stoull(fields.substr(at, end - at)));
                            at = end + 1;
                        }
                        // The first number is the leading field, so its digit count is held
                        // against the target's leading precision, 2 or 9.
                        EXPECT_LE(std::to_string(values[0]).size(), static_cast<std::size_t>(leading))
                            << fields;
                        const bool hasFraction = (SQL_INTERVAL_SECOND == sqlType) || (SQL_INTERVAL_DAY_TO_SECOND == sqlType) ||
                                                 (SQL_INTERVAL_HOUR_TO_SECOND == sqlType) || (SQL_INTERVAL_MINUTE_TO_SECOND == sqlType);
                        // The fraction is a count of millionths and not a clock field, so it is
                        // left out of the loop over trailing fields and tested apart.
                        const std::size_t whole = values.size() - (hasFraction ? 1 : 0);
                        for (std::size_t f = 1; f < whole; ++f)
                        {
                            EXPECT_LE(values[f], isYearMonth ? 11U : 59U) << fields;
                        }
                        if (hasFraction)
                        {
                            EXPECT_LE(values.back(), 999999U) << fields;
                        }
                    }
                }
            }
        }
    }
}

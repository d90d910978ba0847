/*
 * Checks conversions into intervals from text, integers, exact numbers and floating numbers. Most
 * tests are tables of rows passed to one shared routine, which fills the source, converts it into
 * a target that already holds a known value, and compares the outcome and the fields. An error
 * must leave that old value in place. In the 22015 rows the suffix is 0 for a value too large, 1
 * for one too far below zero, and 2 where the value has no fitting form in the target. The last
 * test covers precisions that are refused before any value is converted.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlIntoIntervalConverters.h"
#include "SqlToSqlTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using SqlToSqlTest::Holder;
        using SqlToSqlTest::Make;

        // One conversion: the source value as text, the target type with its leading and seconds
        // precision, and what should come out. The sign is kept apart from the fields, which are
        // magnitudes.
        struct IntoIntervalCase
        {
            int m_source;
            const char* m_value;
            int m_target;
            std::int32_t m_leading;
            std::int16_t m_seconds;
            const char* m_outcome;
            std::vector<std::uint32_t> m_fields;  ///< empty: the target keeps its old value
            bool m_negative;
        };

        // Runs one row with its own source and target, so rows can be added or moved freely.
        void Check(const IntoIntervalCase& in_case)
        {
            SCOPED_TRACE(std::to_string(in_case.m_source) + " '" + in_case.m_value + "' -> " + std::to_string(in_case.m_target) +
                         " (" + std::to_string(in_case.m_leading) + ", " + std::to_string(in_case.m_seconds) + ")");
            Holder source = Make(in_case.m_source);
            // Text goes in as it stands, malformed input included, while any other type needs its
            // value set as a number.
            if (SqlToSqlCells::IsText(in_case.m_source))
            {
                SqlToSqlTest::SetText(source, in_case.m_value);
            }
            else
            {
                SqlToSqlTest::SetNumberText(source, in_case.m_value);
            }
            Holder target = SqlToSqlTest::MarkedIntervalTarget(in_case.m_target, in_case.m_leading, in_case.m_seconds);
            EXPECT_EQ(in_case.m_outcome, SqlToSqlTest::Convert(source, target));
            // With an empty field list this checks that the failed conversion did not touch the
            // target.
            SqlToSqlTest::ExpectIntervalWritten(target, in_case.m_fields, in_case.m_negative);
        }

        constexpr int VC = TDW_SQL_VARCHAR;
        constexpr int WVC = TDW_SQL_WVARCHAR;
    }

    // Which units the text names depends on the target: "10:30" is hours and minutes for HOUR TO
    // MINUTE, but minutes and seconds for MINUTE TO SECOND and for SECOND, where it gives 630. A
    // lone number counts in the target's leading unit. The parts are added up and spread over the
    // target's fields. A remainder smaller than the last field is error 22015, where an interval
    // source would only give a warning; just the digits of a second's fraction may be cut with
    // 01S07.
    TEST(SqlToSqlIntoIntervalTest, DayTimeTextIsAddedUpAndCarried)
    {
        // "1 25" is 24 + 25 = 49 hours, stored as {2, 1}. "2 48" is 96 hours, exactly 4 days,
        // while "1 12" is one and a half days and fails. 3000000 days are 4320000000 minutes,
        // which would wrap to 25032704 in 32 bits and then seem to fit nine digits; 49711 days in
        // seconds would likewise wrap to 63104. "3.1200" warns at precision 2 although the digits
        // cut are zeros, while a fraction of nothing but zeros, as in "3.000", is dropped quietly.
        const IntoIntervalCase cases[] = {
            {VC, "5", TDW_SQL_INTERVAL_HOUR, 2, 0, "", {5}, false},
            {WVC, "5", TDW_SQL_INTERVAL_HOUR_TO_MINUTE, 2, 0, "", {5, 0}, false},
            {VC, "90", TDW_SQL_INTERVAL_HOUR, 2, 0, "", {90}, false},
            {VC, "90", TDW_SQL_INTERVAL_HOUR, 1, 0, "22015/0", {}, false},
            {VC, "-90", TDW_SQL_INTERVAL_HOUR, 1, 0, "22015/1", {}, false},
            {VC, "1 25", TDW_SQL_INTERVAL_DAY_TO_HOUR, 2, 0, "", {2, 1}, false},
            {VC, "1 12", TDW_SQL_INTERVAL_DAY, 2, 0, "22015/2", {}, false},
            {VC, "2 48", TDW_SQL_INTERVAL_DAY, 2, 0, "", {4}, false},
            {VC, "1 25:00", TDW_SQL_INTERVAL_DAY_TO_MINUTE, 2, 0, "", {2, 1, 0}, false},
            {VC, "10:30", TDW_SQL_INTERVAL_MINUTE_TO_SECOND, 2, 6, "", {10, 30, 0}, false},
            {VC, "10:30", TDW_SQL_INTERVAL_HOUR_TO_MINUTE, 2, 0, "", {10, 30}, false},
            {VC, "10:30", TDW_SQL_INTERVAL_SECOND, 3, 6, "", {630, 0}, false},
            {VC, "1:02:03.5", TDW_SQL_INTERVAL_HOUR_TO_SECOND, 2, 2, "", {1, 2, 3, 50}, false},
            {VC, "  -1 02:03:04.123456789  ", TDW_SQL_INTERVAL_DAY_TO_SECOND, 2, 9, "", {1, 2, 3, 4, 123456789}, true},
            {VC, "+4:05.25", TDW_SQL_INTERVAL_MINUTE_TO_SECOND, 2, 3, "", {4, 5, 250}, false},
            {VC, "0.05", TDW_SQL_INTERVAL_SECOND, 2, 1, "01S07/1", {0, 0}, false},
            {VC, "0.05", TDW_SQL_INTERVAL_SECOND, 2, 2, "", {0, 5}, false},
            {VC, "3.1200", TDW_SQL_INTERVAL_SECOND, 2, 2, "01S07/1", {3, 12}, false},
            {VC, "-3.129", TDW_SQL_INTERVAL_SECOND, 2, 2, "01S07/0", {3, 12}, true},
            {VC, "3.000", TDW_SQL_INTERVAL_SECOND, 2, 1, "", {3, 0}, false},
            {VC, "1.5", TDW_SQL_INTERVAL_MINUTE, 2, 0, "22015/2", {}, false},
            {VC, "90:00", TDW_SQL_INTERVAL_HOUR, 2, 0, "", {90}, false},
            {VC, "90:30", TDW_SQL_INTERVAL_HOUR, 2, 0, "22015/2", {}, false},
            // Four billion minutes do not wrap 32 bits into a small value.
            {VC, "3000000 00:00", TDW_SQL_INTERVAL_MINUTE, 9, 0, "22015/0", {}, false},
            {VC, "49711", TDW_SQL_INTERVAL_DAY_TO_SECOND, 9, 0, "", {49711, 0, 0, 0, 0}, false},
            {VC, "49711 00:00:00", TDW_SQL_INTERVAL_SECOND, 9, 0, "22015/0", {}, false},
            {VC, "1000", TDW_SQL_INTERVAL_DAY, 2, 0, "22015/0", {}, false},
            {VC, "1000", TDW_SQL_INTERVAL_DAY, 4, 0, "", {1000}, false},
            {VC, "999999999", TDW_SQL_INTERVAL_DAY, 9, 0, "", {999999999}, false},
            {VC, "1234567890", TDW_SQL_INTERVAL_DAY, 9, 0, "22015/0", {}, false},
            {VC, "-1234567890", TDW_SQL_INTERVAL_DAY, 9, 0, "22015/1", {}, false},
            {VC, "1.1234567890", TDW_SQL_INTERVAL_SECOND, 2, 9, "22015/2", {}, false},
            // Malformed text.
            {VC, ".5", TDW_SQL_INTERVAL_SECOND, 2, 6, "22018", {}, false},
            {VC, "5 123", TDW_SQL_INTERVAL_DAY_TO_HOUR, 2, 0, "22018", {}, false},
            {VC, "5  10", TDW_SQL_INTERVAL_DAY_TO_HOUR, 2, 0, "22018", {}, false},
            {VC, "INTERVAL '5' DAY", TDW_SQL_INTERVAL_DAY, 2, 0, "22018", {}, false},
            {VC, "'5'", TDW_SQL_INTERVAL_DAY, 2, 0, "22018", {}, false},
            {VC, "{INTERVAL '5' DAY}", TDW_SQL_INTERVAL_DAY, 2, 0, "22018", {}, false},
            {VC, "", TDW_SQL_INTERVAL_DAY, 2, 0, "22018", {}, false},
            {VC, "   ", TDW_SQL_INTERVAL_HOUR, 2, 0, "22018", {}, false},
            {VC, "-", TDW_SQL_INTERVAL_HOUR, 2, 0, "22018", {}, false},
            {VC, "5x", TDW_SQL_INTERVAL_HOUR, 2, 0, "22018", {}, false},
            {VC, "10:", TDW_SQL_INTERVAL_HOUR, 2, 0, "22018", {}, false},
            {VC, "1:2:3:4", TDW_SQL_INTERVAL_HOUR_TO_SECOND, 2, 0, "22018", {}, false},
            {VC, "1-2", TDW_SQL_INTERVAL_DAY, 2, 0, "22018", {}, false},
        };
        // The malformed rows fix the grammar: outer spaces are skipped but two inner ones are not,
        // a fraction needs a digit before its point, later fields have at most two digits, and
        // interval literals with quotes or keywords are refused. A leading field or a fraction of
        // ten digits counts as overflow, 22015, and not as bad text.
        for (const IntoIntervalCase& c : cases)
        {
            Check(c);
        }
    }

    // Years and months are added up as months, but a month part above 11 is malformed instead of
    // being carried as hours are. A text with a month part is refused for a YEAR target even when
    // that part is zero, unlike "90:00" into HOUR.
    TEST(SqlToSqlIntoIntervalTest, YearMonthText)
    {
        // "2-6" is 2 * 12 + 6 = 30 months. "8-4" is 100 months, too long for leading precision 2
        // but not for 3. In "-8-4" the first minus is the sign and the second the separator.
        const IntoIntervalCase cases[] = {
            {VC, "2-6", TDW_SQL_INTERVAL_YEAR_TO_MONTH, 2, 0, "", {2, 6}, false},
            {WVC, "2-6", TDW_SQL_INTERVAL_MONTH, 2, 0, "", {30}, false},
            {VC, "2-6", TDW_SQL_INTERVAL_YEAR, 2, 0, "22015/2", {}, false},
            {VC, "1-0", TDW_SQL_INTERVAL_YEAR, 2, 0, "22015/2", {}, false},
            {VC, "-2", TDW_SQL_INTERVAL_YEAR_TO_MONTH, 2, 0, "", {2, 0}, true},
            {VC, "30", TDW_SQL_INTERVAL_MONTH, 2, 0, "", {30}, false},
            {VC, "8-4", TDW_SQL_INTERVAL_MONTH, 2, 0, "22015/0", {}, false},
            {VC, "-8-4", TDW_SQL_INTERVAL_MONTH, 3, 0, "", {100}, true},
            {VC, "1-12", TDW_SQL_INTERVAL_YEAR_TO_MONTH, 2, 0, "22018", {}, false},
            {VC, "1-123", TDW_SQL_INTERVAL_YEAR_TO_MONTH, 2, 0, "22018", {}, false},
            {VC, "1 2", TDW_SQL_INTERVAL_YEAR_TO_MONTH, 2, 0, "22018", {}, false},
            {VC, "1234567890", TDW_SQL_INTERVAL_YEAR, 9, 0, "22015/0", {}, false},
        };
        for (const IntoIntervalCase& c : cases)
        {
            Check(c);
        }
    }

    TEST(SqlToSqlIntoIntervalTest, WideTextBeyondAsciiIsInvalid)
    {
        Holder source = Make(TDW_SQL_WCHAR);
        // A valid digit comes first, so the text has to be refused for its second character. The
        // array has no terminator, and its size is passed in bytes.
        const char16_t text[] = {u'5', u'\u00E9'};
        SqlToSqlTest::SetBytes(source, text, sizeof(text));
        Holder target = SqlToSqlTest::MarkedIntervalTarget(TDW_SQL_INTERVAL_DAY, 2, 0);
        EXPECT_EQ("22018", SqlToSqlTest::Convert(source, target));
        SqlToSqlTest::ExpectIntervalWritten(target, {}, false);
    }

    // The number becomes the leading field in the target's own unit, and a SECOND target gets a
    // fraction of zero. The digits of the magnitude must fit the leading precision; nothing is cut
    // to make them fit.
    TEST(SqlToSqlIntoIntervalTest, IntegersAndBitsBecomeTheLeadingField)
    {
        // The extremes guard the sign handling. The smallest 64-bit integer has no positive
        // counterpart in its own type, so plain negation would overflow, and the largest unsigned
        // one would turn negative if it were read as signed.
        const IntoIntervalCase cases[] = {
            {TDW_SQL_SSMALLINT, "120", TDW_SQL_INTERVAL_HOUR, 2, 0, "22015/0", {}, false},
            {TDW_SQL_SSMALLINT, "-120", TDW_SQL_INTERVAL_HOUR, 2, 0, "22015/1", {}, false},
            {TDW_SQL_SSMALLINT, "120", TDW_SQL_INTERVAL_HOUR, 3, 0, "", {120}, false},
            {TDW_SQL_SINTEGER, "-5", TDW_SQL_INTERVAL_DAY, 2, 0, "", {5}, true},
            {TDW_SQL_BIT, "1", TDW_SQL_INTERVAL_YEAR, 2, 0, "", {1}, false},
            {TDW_SQL_STINYINT, "-128", TDW_SQL_INTERVAL_MINUTE, 3, 0, "", {128}, true},
            {TDW_SQL_UTINYINT, "255", TDW_SQL_INTERVAL_MONTH, 3, 0, "", {255}, false},
            {TDW_SQL_SBIGINT, "1000000000", TDW_SQL_INTERVAL_SECOND, 9, 6, "22015/0", {}, false},
            {TDW_SQL_SBIGINT, "-9223372036854775808", TDW_SQL_INTERVAL_DAY, 9, 0, "22015/1", {}, false},
            {TDW_SQL_UBIGINT, "18446744073709551615", TDW_SQL_INTERVAL_DAY, 9, 0, "22015/0", {}, false},
            {TDW_SQL_UINTEGER, "999999999", TDW_SQL_INTERVAL_SECOND, 9, 6, "", {999999999, 0}, false},
            {TDW_SQL_SINTEGER, "7", TDW_SQL_INTERVAL_SECOND, 2, 6, "", {7, 0}, false},
            {TDW_SQL_SINTEGER, "0", TDW_SQL_INTERVAL_DAY, 1, 0, "", {0}, false},
        };
        for (const IntoIntervalCase& c : cases)
        {
            Check(c);
        }
    }

    // For SECOND the decimals fill the fraction field, scaled to the seconds precision; other
    // targets drop them. Digits are cut and not rounded, with 01S07 as the warning.
    TEST(SqlToSqlIntoIntervalTest, ExactNumbersKeepTheirFractionInSeconds)
    {
        // 3.25 gives a fraction of 250000 at precision 6 and of 2 at precision 1. For -0.5 the
        // sign is kept although the leading field is 0. 999999999.5 loses its fraction first and
        // then fits nine digits. 1.500 warns at precision 1 because of its extra zeros, but 12.00
        // into MINUTE does not, since its whole fraction is zero.
        const IntoIntervalCase cases[] = {
            {TDW_SQL_DECIMAL, "12.75", TDW_SQL_INTERVAL_MINUTE, 2, 0, "01S07/1", {12}, false},
            {TDW_SQL_DECIMAL, "-12.75", TDW_SQL_INTERVAL_MINUTE, 2, 0, "01S07/0", {12}, true},
            {TDW_SQL_DECIMAL, "12.00", TDW_SQL_INTERVAL_MINUTE, 2, 0, "", {12}, false},
            {TDW_SQL_NUMERIC, "3.25", TDW_SQL_INTERVAL_SECOND, 2, 6, "", {3, 250000}, false},
            {TDW_SQL_NUMERIC, "3.25", TDW_SQL_INTERVAL_SECOND, 2, 1, "01S07/1", {3, 2}, false},
            {TDW_SQL_NUMERIC, "2.75319", TDW_SQL_INTERVAL_SECOND, 2, 3, "01S07/1", {2, 753}, false},
            {TDW_SQL_NUMERIC, "1.500", TDW_SQL_INTERVAL_SECOND, 2, 1, "01S07/1", {1, 5}, false},
            {TDW_SQL_NUMERIC, "5", TDW_SQL_INTERVAL_SECOND, 2, 6, "", {5, 0}, false},
            {TDW_SQL_NUMERIC, "-0.5", TDW_SQL_INTERVAL_SECOND, 2, 6, "", {0, 500000}, true},
            {TDW_SQL_NUMERIC, "999999999.5", TDW_SQL_INTERVAL_DAY, 9, 0, "01S07/1", {999999999}, false},
            {TDW_SQL_NUMERIC, "1000000000", TDW_SQL_INTERVAL_DAY, 9, 0, "22015/0", {}, false},
            {TDW_SQL_NUMERIC, "-2147483648", TDW_SQL_INTERVAL_DAY, 9, 0, "22015/1", {}, false},
            {TDW_SQL_NUMERIC, "1E+30", TDW_SQL_INTERVAL_YEAR, 9, 0, "22015/0", {}, false},
            {TDW_SQL_NUMERIC, "100", TDW_SQL_INTERVAL_YEAR, 2, 0, "22015/0", {}, false},
            {TDW_SQL_NUMERIC, "0.000", TDW_SQL_INTERVAL_HOUR, 1, 0, "", {0}, false},
        };
        for (const IntoIntervalCase& c : cases)
        {
            Check(c);
        }

        // The source value stays as it was.
        Holder source = Make(TDW_SQL_DECIMAL);
        // A negative value with a fraction, so that losing either the sign or the decimals in the
        // source would show.
        SqlToSqlTest::SetExact(source, "-12.75");
        Holder target = SqlToSqlTest::MarkedIntervalTarget(TDW_SQL_INTERVAL_MINUTE, 2, 0);
        EXPECT_EQ("01S07/0", SqlToSqlTest::Convert(source, target));
        EXPECT_EQ(TDWExactNumericType("-12.75", 6, true), SqlToSqlTest::ValueOf<TDWExactNumericType>(source));
    }

    // The digits come from the short decimal form of the value and not from its full binary
    // expansion. Infinities overflow by their sign, and NaN, which is neither too large nor too
    // small, gets suffix 2.
    TEST(SqlToSqlIntoIntervalTest, FloatingNumbersWarnForEveryDroppedDigit)
    {
        // As a REAL, 0.1 is about 0.10000000149, which would give 100000001 at nine digits, but
        // 100000000 is expected. 1e-7 is 100 units of the ninth digit, while 1e-10 lies below it
        // and leaves zero with a warning. 999999999.5 is out of range here, although the same
        // exact number is cut and accepted. Negative zero loses its sign.
        const IntoIntervalCase cases[] = {
            {TDW_SQL_DOUBLE, "2.5", TDW_SQL_INTERVAL_DAY, 2, 0, "01S07/1", {2}, false},
            {TDW_SQL_DOUBLE, "-2.5", TDW_SQL_INTERVAL_DAY, 2, 0, "01S07/0", {2}, true},
            {TDW_SQL_DOUBLE, "1.25", TDW_SQL_INTERVAL_SECOND, 2, 2, "", {1, 25}, false},
            {TDW_SQL_DOUBLE, "1e10", TDW_SQL_INTERVAL_YEAR, 9, 0, "22015/0", {}, false},
            {TDW_SQL_DOUBLE, "-1e10", TDW_SQL_INTERVAL_YEAR, 9, 0, "22015/1", {}, false},
            {TDW_SQL_DOUBLE, "inf", TDW_SQL_INTERVAL_SECOND, 9, 6, "22015/0", {}, false},
            {TDW_SQL_DOUBLE, "-inf", TDW_SQL_INTERVAL_SECOND, 9, 6, "22015/1", {}, false},
            {TDW_SQL_DOUBLE, "nan", TDW_SQL_INTERVAL_SECOND, 9, 6, "22015/2", {}, false},
            {TDW_SQL_REAL, "nan", TDW_SQL_INTERVAL_DAY, 9, 0, "22015/2", {}, false},
            {TDW_SQL_FLOAT, "nan", TDW_SQL_INTERVAL_HOUR, 9, 0, "22015/2", {}, false},
            // Fraction digits beyond the seconds precision are not dropped silently.
            {TDW_SQL_DOUBLE, "1.2345", TDW_SQL_INTERVAL_SECOND, 2, 2, "01S07/1", {1, 23}, false},
            {TDW_SQL_FLOAT, "-1.2345", TDW_SQL_INTERVAL_SECOND, 2, 3, "01S07/0", {1, 234}, true},
            {TDW_SQL_REAL, "0.75", TDW_SQL_INTERVAL_SECOND, 2, 1, "01S07/1", {0, 7}, false},
            {TDW_SQL_DOUBLE, "1.5", TDW_SQL_INTERVAL_SECOND, 2, 0, "01S07/1", {1, 0}, false},
            // The digits are the value's own: 0.3 and 12.345678 are not cut to their binary
            // approximation's 0.2999... and 12.345677999...
            {TDW_SQL_DOUBLE, "0.3", TDW_SQL_INTERVAL_SECOND, 2, 1, "", {0, 3}, false},
            {TDW_SQL_DOUBLE, "12.345678", TDW_SQL_INTERVAL_SECOND, 2, 6, "", {12, 345678}, false},
            {TDW_SQL_REAL, "0.1", TDW_SQL_INTERVAL_SECOND, 2, 9, "", {0, 100000000}, false},
            {TDW_SQL_DOUBLE, "1e-7", TDW_SQL_INTERVAL_SECOND, 2, 9, "", {0, 100}, false},
            {TDW_SQL_DOUBLE, "1e-10", TDW_SQL_INTERVAL_SECOND, 2, 9, "01S07/1", {0, 0}, false},
            {TDW_SQL_DOUBLE, "999999999", TDW_SQL_INTERVAL_MINUTE, 9, 0, "", {999999999}, false},
            {TDW_SQL_DOUBLE, "999999999.5", TDW_SQL_INTERVAL_MINUTE, 9, 0, "22015/0", {}, false},
            {TDW_SQL_REAL, "1e9", TDW_SQL_INTERVAL_MINUTE, 9, 0, "22015/0", {}, false},
            {TDW_SQL_REAL, "-0", TDW_SQL_INTERVAL_HOUR, 2, 0, "", {0}, false},
        };
        for (const IntoIntervalCase& c : cases)
        {
            Check(c);
        }
    }

    TEST(SqlToSqlIntoIntervalTest, NumbersNeverSpreadOverSeveralFields)
    {
        // One source from each group of number types: bit, exact, integer and floating.
        for (const int source : {TDW_SQL_BIT, TDW_SQL_DECIMAL, TDW_SQL_SINTEGER, TDW_SQL_DOUBLE})
        {
            for (const int target : {TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_SQL_INTERVAL_YEAR_TO_MONTH, TDW_SQL_INTERVAL_HOUR_TO_MINUTE})
            {
                // The value 1 would fit any single field, so the refusal can only come from the
                // target having several.
                Check({source, "1", target, 2, 6, "22015/2", {}, false});
                // A NULL number stays NULL instead of failing the row.
                SqlToSqlTest::ExpectNullGivesNull(source, target);
            }
        }
    }

    TEST(SqlToSqlIntoIntervalTest, NullSourcesGiveNullTargets)
    {
        // One source each from narrow text, wide text, integers, exact numbers and floating
        // numbers.
        const int pairs[][2] = {{TDW_SQL_VARCHAR, TDW_SQL_INTERVAL_DAY_TO_SECOND}, {TDW_SQL_WLONGVARCHAR, TDW_SQL_INTERVAL_YEAR},
            {TDW_SQL_SSMALLINT, TDW_SQL_INTERVAL_HOUR}, {TDW_SQL_NUMERIC, TDW_SQL_INTERVAL_SECOND}, {TDW_SQL_REAL, TDW_SQL_INTERVAL_MONTH}};
        for (const auto& pair : pairs)
        {
            SqlToSqlTest::ExpectNullGivesNull(pair[0], pair[1]);
        }
    }

    // (The metadata itself refuses a seconds precision outside 0 to 9; a leading precision
    // it keeps as given.)
    TEST(SqlToSqlIntoIntervalTest, LeadingPrecisionsOutsideOneToNineAreRefusedWhenTheConverterIsMade)
    {
        // No value or outcome is needed, since the check happens when the converter is made and
        // not when it converts.
        struct Case
        {
            int m_source;
            int m_target;
            std::int32_t m_leading;
            std::int16_t m_seconds;
            bool m_refused;
        };
        // 0, 10 and -3 are refused; 1 and 9, the ends of the range, are accepted. The interval
        // sources show that the rule belongs to the target and holds there too.
        const Case cases[] = {
            {VC, TDW_SQL_INTERVAL_DAY, 0, 0, true},
            {VC, TDW_SQL_INTERVAL_DAY, 10, 0, true},
            {TDW_SQL_DOUBLE, TDW_SQL_INTERVAL_HOUR, -3, 0, true},
            {TDW_SQL_DECIMAL, TDW_SQL_INTERVAL_MONTH, 1, 0, false},
            {VC, TDW_SQL_INTERVAL_DAY_TO_SECOND, 9, 9, false},
            {TDW_SQL_INTERVAL_DAY, TDW_SQL_INTERVAL_HOUR, 0, 0, true},
            {TDW_SQL_INTERVAL_MONTH, TDW_SQL_INTERVAL_YEAR_TO_MONTH, 1, 0, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_target) + " " + std::to_string(c.m_leading) + " " + std::to_string(c.m_seconds));
            Holder source = Make(c.m_source);
            Holder target = Make(c.m_target);
            // Both precisions have to be in the metadata before the converter is requested, as
            // that is when they are read. SetPrecision carries the seconds precision.
            target.m_meta->SetIntervalPrecision(c.m_leading);
            target.m_meta->SetPrecision(c.m_seconds);
            if (c.m_refused)
            {
                // The refusal is an exception and not a conversion result, because no row has been
                // converted yet.
                EXPECT_THROW(SqlToSqlTest::ConverterFor(source, target), ErrorException);
            }
            else
            {
                EXPECT_NE(nullptr, SqlToSqlTest::ConverterFor(source, target));
            }
        }
    }
}

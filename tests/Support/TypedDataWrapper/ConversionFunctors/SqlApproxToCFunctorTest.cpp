/*
 * Checks what approximate SQL values (REAL, FLOAT and DOUBLE) become in C integer, bit, float,
 * numeric, text and interval targets. The tests pass Convert a source pointer, the source size and
 * the target capacity, then read the recorded results, the reported length and the target bytes
 * from the Outcome. Bytes that still equal POISON prove that a refused conversion wrote nothing.
 * Fixed-size targets are tested first, then narrow and wide text, where the capacity decides
 * between cutting and refusing, and last the intervals, which also depend on the precisions in the
 * settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"

namespace Kelvo::Support
{
    using namespace FunctorTest;

    namespace
    {
        constexpr double INF = std::numeric_limits<double>::infinity();
        const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
    }

    // The order matters at the edges: 2147483647.5 would truncate to the valid 2147483647, yet it
    // is refused because the untruncated value is above the range.
    TEST(SqlApproxToCFunctorTest, IntegerTargetsTestTheValueBeforeTruncation)
    {
        struct Case
        {
            double m_value;
            const char* m_results;
            // Compared only in rows without 22003; the zeros in the refused rows are placeholders.
            std::int64_t m_written;
        };
        for (const Case& c : {Case{3.7, "01S07/1", 3}, Case{-3.7, "01S07/0", -3}, Case{2147483647.5, "22003/0", 0},
                              Case{-2147483648.0, "", INT32_MIN}, Case{INF, "22003/0", 0}, Case{-INF, "22003/1", 0},
                              Case{NOT_A_NUMBER, "22003/0", 0}})
        {
            const Outcome out = Convert<TDW_SQL_DOUBLE, TDW_C_SLONG>(&c.m_value, 8, 4);
            EXPECT_EQ(c.m_results, out.m_results) << c.m_value;
            EXPECT_EQ(4, out.m_length);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (std::string(c.m_results).rfind("22003", 0) != 0)
            {
                std::int32_t written = 0;
                std::memcpy(&written, out.m_bytes.data(), 4);
                EXPECT_EQ(c.m_written, written);
            }
            else
            {
                EXPECT_EQ(std::vector<unsigned char>(4, POISON), out.m_bytes);
            }
        }
        // 2^63 is one more than the largest signed 64-bit value. That largest value itself rounds
        // to 2^63 as a double, so a plain "greater than the maximum" comparison in double would
        // let this through.
        const double twoTo63 = 9223372036854775808.0;
        EXPECT_EQ("22003/0", (Convert<TDW_SQL_DOUBLE, TDW_C_SBIGINT>(&twoTo63, 8, 8).m_results));
        const double twoTo64 = 18446744073709551616.0;
        EXPECT_EQ("22003/0", (Convert<TDW_SQL_FLOAT, TDW_C_UBIGINT>(&twoTo64, 8, 8).m_results));
        // The nearest float below 2^31 is 2147483520, so this is the first REAL above the range.
        const float realTwoTo31 = 2147483648.0f;
        EXPECT_EQ("22003/0", (Convert<TDW_SQL_REAL, TDW_C_SLONG>(&realTwoTo31, 4, 4).m_results));
        // Truncation alone would turn -0.5 into a valid 0; the unsigned target refuses it because
        // the value is negative before the cut.
        const float minusHalf = -0.5f;
        const Outcome unsignedTarget = Convert<TDW_SQL_REAL, TDW_C_USHORT>(&minusHalf, 4, 2);
        EXPECT_EQ("22003/1", unsignedTarget.m_results);
        EXPECT_EQ(2, unsignedTarget.m_length);
        // Negative zero compares equal to zero, so its sign bit must not make an unsigned target
        // refuse it.
        const double minusZero = -0.0;
        EXPECT_EQ("", (Convert<TDW_SQL_DOUBLE, TDW_C_UTINYINT>(&minusZero, 8, 1).m_results));
    }

    TEST(SqlApproxToCFunctorTest, BitFloatAndNumericTargets)
    {
        struct Case
        {
            double m_value;
            const char* m_results;
        };
        // Values from 0 up to but not including 2 are cut to a bit, so 1.5 only loses its
        // fraction, while -0.1 is refused instead of becoming 0.
        for (const Case& c : {Case{0.5, "01S07/1"}, Case{1.5, "01S07/1"}, Case{2.0, "22003/0"}, Case{-0.1, "22003/1"},
                              Case{1.0, ""}, Case{NOT_A_NUMBER, "22003/0"}})
        {
            EXPECT_EQ(c.m_results, (Convert<TDW_SQL_DOUBLE, TDW_C_BIT>(&c.m_value, 8, 1).m_results)) << c.m_value;
        }
        // 1e300 is beyond the float range. Unlike the integer targets, this one is written despite
        // the error and holds infinity.
        const double large = 1e300;
        const Outcome single = Convert<TDW_SQL_DOUBLE, TDW_C_FLOAT>(&large, 8, 4);
        EXPECT_EQ("22003/0", single.m_results);
        float written = 0;
        std::memcpy(&written, single.m_bytes.data(), 4);
        EXPECT_TRUE(std::isinf(written));

        SqlToCFunctorSettings numeric;
        numeric.m_targetPrecision = 10;
        numeric.m_targetScale = 2;
        // With a scale of 2, 12.345 loses its last digit and gets the truncation warning; the
        // values that are not finite are range errors.
        for (const Case& c : {Case{NOT_A_NUMBER, "22003/0"}, Case{INF, "22003/0"}, Case{-INF, "22003/1"}, Case{12.345, "01S07/1"}})
        {
            const Outcome out = Convert<TDW_SQL_DOUBLE, TDW_C_NUMERIC>(&c.m_value, 8, 19, numeric);
            EXPECT_EQ(c.m_results, out.m_results) << c.m_value;
            EXPECT_EQ(19, out.m_length);
        }
    }

    TEST(SqlApproxToCFunctorTest, TextTable)
    {
        struct Case
        {
            const char* m_name;
            double m_value;
            bool m_isReal;
            // Counts the terminator: the 8 characters of INFINITY need 9 bytes.
            std::int32_t m_capacity;
            const char* m_text;
            // The length of the whole text without terminator, also when it was cut or refused.
            std::int32_t m_length;
            const char* m_results;
        };
        // A cut may remove fraction digits but no whole digits. 1234.5 in 4 bytes has room for
        // three characters, fewer than its four whole digits, so it is refused; in 6 bytes it
        // becomes "1234." with a warning.
        const Case cases[] = {
            {"real exponent", 1e10, true, 20, "1e+010", 6, ""},
            {"double exponent", 1e20, false, 20, "1e+020", 6, ""},
            {"double fixed", 1e10, false, 20, "10000000000", 11, ""},
            {"whole does not fit", 1234.5, false, 4, "", 6, "22003/2"},
            {"fraction cut", 1234.5, false, 6, "1234.", 6, "01S07/1"},
            {"negative cut", -1234.5, false, 7, "-1234.", 7, "01S07/0"},
            {"infinity no room", INF, false, 8, "", 8, "22003/2"},
            {"infinity", INF, false, 9, "INFINITY", 8, ""},
            {"minus infinity", -INF, false, 10, "-INFINITY", 9, ""},
            {"nan", NOT_A_NUMBER, false, 4, "NaN", 3, ""},
            {"real digits", 0.1f, true, 20, "0.1", 3, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            Outcome out;
            if (c.m_isReal)
            {
                // The text must come from the float's own digits: 0.1f widened to double is about
                // 0.10000000149, but "0.1" is expected.
                const float value = static_cast<float>(c.m_value);
                out = Convert<TDW_SQL_REAL, TDW_C_CHAR>(&value, 4, c.m_capacity);
            }
            else
            {
                out = Convert<TDW_SQL_DOUBLE, TDW_C_CHAR>(&c.m_value, 8, c.m_capacity);
            }
            EXPECT_EQ(c.m_results, out.m_results);
            EXPECT_EQ(c.m_length, out.m_length);
            if (std::string(c.m_results) == "22003/2")
            {
                EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(c.m_capacity), POISON), out.m_bytes);
            }
            else
            {
                EXPECT_EQ(c.m_text, out.Text());
            }
        }
    }

    // An exponent text that lost its tail would show another magnitude, for example 1.5 instead of
    // 1.5e+020, so it is never shortened.
    TEST(SqlApproxToCFunctorTest, ExponentTextFitsWholeOrNotAtAll)
    {
        // "1.5e+020" is 8 characters: every shorter buffer refuses it, none cuts it.
        const double value = 1.5e20;
        for (std::int32_t capacity = 2; capacity <= 9; ++capacity)
        {
            SCOPED_TRACE(capacity);
            const Outcome out = Convert<TDW_SQL_DOUBLE, TDW_C_CHAR>(&value, 8, capacity);
            EXPECT_EQ(8, out.m_length);
            if (capacity < 9)
            {
                EXPECT_EQ("22003/2", out.m_results);
                EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(capacity), POISON), out.m_bytes);
            }
            else
            {
                EXPECT_EQ("1.5e+020", out.Text());
            }
            // Twice the bytes give the same number of two-byte characters, so the limit stays at
            // capacity 9 while the length doubles to 16.
            const Outcome wide = Convert<TDW_SQL_DOUBLE, TDW_C_WCHAR>(&value, 8, 2 * capacity);
            EXPECT_EQ(capacity < 9 ? "22003/2" : "", wide.m_results);
            EXPECT_EQ(16, wide.m_length);
        }
    }

    TEST(SqlApproxToCFunctorTest, WideTextKeepsTheWholeLength)
    {
        const double value = 1.25;
        // Four characters take 8 bytes, which leaves no room for the terminator, so "1.2" is
        // written and the length still counts all four.
        const Outcome out = Convert<TDW_SQL_DOUBLE, TDW_C_WCHAR>(&value, 8, 8);
        EXPECT_EQ("01S07/1", out.m_results);
        EXPECT_EQ(8, out.m_length);
        EXPECT_EQ((std::vector<unsigned char>{'1', 0, '.', 0, '2', 0, 0, 0}), out.m_bytes);
        // NaN needs 6 bytes and a two-byte terminator; with 7 it is refused whole, as a part of it
        // would mean nothing.
        const Outcome nan = Convert<TDW_SQL_DOUBLE, TDW_C_WCHAR>(&NOT_A_NUMBER, 8, 7);
        EXPECT_EQ("22003/2", nan.m_results);
        EXPECT_EQ(6, nan.m_length);
        const Outcome nanFits = Convert<TDW_SQL_DOUBLE, TDW_C_WCHAR>(&NOT_A_NUMBER, 8, 8);
        EXPECT_EQ((std::vector<unsigned char>{'N', 0, 'a', 0, 'N', 0, 0, 0}), nanFits.m_bytes);
    }

    TEST(SqlApproxToCFunctorTest, SingleFieldIntervals)
    {
        SqlToCFunctorSettings settings;
        settings.m_leadingPrecision = 2;
        settings.m_secondsPrecision = 1;
        const double value = -12.75;
        // The fraction is cut to one digit, not rounded: 12.75 gives 12 seconds and 7 tenths.
        const Outcome second = Convert<TDW_SQL_DOUBLE, TDW_C_INTERVAL_SECOND>(&value, 8, 28, settings);
        EXPECT_EQ("01S07/1", second.m_results);
        std::uint32_t fields[5] = {};
        // The five 32-bit fields start at byte 8. They hold magnitudes; the sign is kept apart at
        // byte 4.
        std::memcpy(fields, second.m_bytes.data() + 8, sizeof(fields));
        EXPECT_EQ(12u, fields[3]);
        EXPECT_EQ(7u, fields[4]);
        EXPECT_EQ(1, second.m_bytes[4]);

        // The 12 seconds need two leading digits, so a precision of 1 overflows the field, which
        // then reads 0.
        settings.m_leadingPrecision = 1;
        const Outcome narrow = Convert<TDW_SQL_DOUBLE, TDW_C_INTERVAL_SECOND>(&value, 8, 28, settings);
        EXPECT_EQ("22015/0", narrow.m_results);
        std::memcpy(fields, narrow.m_bytes.data() + 8, sizeof(fields));
        EXPECT_EQ(0u, fields[3]);

        settings.m_leadingPrecision = 9;
        // Ten digits, one more than the leading precision of 9 allows. Infinity counts as the same
        // field overflow, but NaN is a range error.
        const double billion = 1e9;
        EXPECT_EQ("22015/0", (Convert<TDW_SQL_DOUBLE, TDW_C_INTERVAL_DAY>(&billion, 8, 28, settings).m_results));
        EXPECT_EQ("22003/0", (Convert<TDW_SQL_DOUBLE, TDW_C_INTERVAL_DAY>(&NOT_A_NUMBER, 8, 28, settings).m_results));
        EXPECT_EQ("22015/0", (Convert<TDW_SQL_DOUBLE, TDW_C_INTERVAL_DAY>(&INF, 8, 28, settings).m_results));
        EXPECT_EQ("22015/2", (Convert<TDW_SQL_DOUBLE, TDW_C_INTERVAL_DAY_TO_HOUR>(&value, 8, 28, settings).m_results));
    }
}

/*
 * Checks what FLOAT and DOUBLE parameters become in text, integer, bit, approximate and exact
 * numeric columns. Each row packs a value into raw bytes, sends it with a column description
 * through the fixture's Run(), and compares the diagnostic and, where one is given, the stored
 * value. An empty diagnostic means success without a warning. Behind 22003 the number tells the
 * side: /0 for a value above the range, /1 for one below, /2 where no side applies. Behind 01S07
 * it tells where the exact value lay: /1 above the stored one, /0 below it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <sqlext.h>

#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using CToSqlTest::Target;

        /// A FLOAT or DOUBLE parameter, its column, and what arrives: the result and the
        /// bytes stored (text, or the value's bytes; "" when nothing counts).
        struct CToSqlApproxCase
        {
            std::int16_t m_cType;
            std::string m_source;
            Target m_target;
            std::string m_result;
            std::string m_value;
        };

        class CToSqlApproxFunctorTest : public CToSqlTest::CToSqlFixture
        {
        protected:
            void RunCases(const std::vector<CToSqlApproxCase>& in_cases)
            {
                // Failures name the row by its index, counted from 0, because the source is held
                // as raw bytes that would not print readably.
                for (std::size_t i = 0; i < in_cases.size(); ++i)
                {
                    const CToSqlApproxCase& c = in_cases[i];
                    const CToSqlTest::Outcome outcome = Run(c.m_cType, c.m_source, c.m_target);
                    EXPECT_EQ(c.m_result, outcome.m_result) << "case " << i;
                    // An empty expectation leaves the stored bytes and the length unchecked, so
                    // such a row tests the diagnostic alone.
                    if (!c.m_value.empty())
                    {
                        EXPECT_EQ(c.m_value, outcome.Text()) << "case " << i;
                        EXPECT_EQ(c.m_value.size(), outcome.m_convertedLength) << "case " << i;
                    }
                }
            }
        };

        // Held as doubles; the FLOAT cases cast them to float, which keeps a NaN a NaN and an
        // infinity an infinity.
        const double CTOSQL_NAN = std::numeric_limits<double>::quiet_NaN();
        const double CTOSQL_INF = std::numeric_limits<double>::infinity();
    }

    // A FLOAT shows seven significant digits in exponent form and a DOUBLE fifteen digits for 1/3,
    // but the whole number 12345678 keeps all eight of its digits even as a FLOAT. Exponents have
    // at least three digits, and a minus zero is written as "0".
    TEST_F(CToSqlApproxFunctorTest, TextKeepsItsIntegerDigitsAndExponentWholeAndCutsOnlyFractions)
    {
        using CToSqlTest::Utf16;
        // The lambdas fix the argument type, so that BytesOf packs a float for SQL_C_FLOAT rows
        // and a double for SQL_C_DOUBLE rows.
        const auto f = [](float in_value) { return CToSqlTest::BytesOf(in_value); };
        const auto d = [](double in_value) { return CToSqlTest::BytesOf(in_value); };
        // The number after the SQL type is the column size in characters. "123.456" has seven:
        // size 5 keeps "123.4" and warns, while size 2 cannot hold the integer digits "123" and is
        // refused. 1e300 needs the six characters of "1e+300", so size 4 refuses it as well. For
        // the wide types the expected length is in bytes, ten for the five characters of "123.4".
        RunCases({
            {SQL_C_FLOAT, f(123.456F), {SQL_VARCHAR, 20}, "", "123.456"},
            {SQL_C_DOUBLE, d(1.0 / 3.0), {SQL_VARCHAR, 30}, "", "0.333333333333333"},
            {SQL_C_FLOAT, f(12345678.0F), {SQL_VARCHAR, 20}, "", "12345678"},
            {SQL_C_FLOAT, f(2147483648.0F), {SQL_VARCHAR, 20}, "", "2.147484e+009"},
            {SQL_C_FLOAT, f(1e-8F), {SQL_VARCHAR, 20}, "", "1e-008"},
            {SQL_C_FLOAT, f(0.1F), {SQL_VARCHAR, 20}, "", "0.1"},
            {SQL_C_DOUBLE, d(0.1), {SQL_VARCHAR, 20}, "", "0.1"},
            {SQL_C_FLOAT, f(1e10F), {SQL_VARCHAR, 20}, "", "1e+010"},
            {SQL_C_FLOAT, f(-0.0F), {SQL_VARCHAR, 20}, "", "0"},
            {SQL_C_DOUBLE, d(-0.0), {SQL_VARCHAR, 20}, "", "0"},
            // The length is the characters written, not the whole text.
            {SQL_C_FLOAT, f(123.456F), {SQL_VARCHAR, 5}, "01S07/1", "123.4"},
            {SQL_C_DOUBLE, d(-123.456), {SQL_VARCHAR, 6}, "01S07/0", "-123.4"},
            {SQL_C_FLOAT, f(123.456F), {SQL_VARCHAR, 2}, "22003/2", ""},
            // An exponent text fits whole or not at all, never "1e+".
            {SQL_C_FLOAT, f(1e10F), {SQL_VARCHAR, 3}, "22003/2", ""},
            {SQL_C_DOUBLE, d(CTOSQL_NAN), {SQL_VARCHAR, 5}, "", "NaN"},
            {SQL_C_DOUBLE, d(CTOSQL_NAN), {SQL_VARCHAR, 2}, "22003/2", ""},
            {SQL_C_DOUBLE, d(CTOSQL_INF), {SQL_VARCHAR, 20}, "", "INFINITY"},
            {SQL_C_FLOAT, f(-std::numeric_limits<float>::infinity()), {SQL_VARCHAR, 20}, "", "-INFINITY"},
            {SQL_C_DOUBLE, d(-2.5), {SQL_WVARCHAR, 20}, "", Utf16("-2.5")},
            {SQL_C_FLOAT, f(123.456F), {SQL_WVARCHAR, 5}, "01S07/1", Utf16("123.4")},
            {SQL_C_DOUBLE, d(CTOSQL_NAN), {SQL_WCHAR, 10}, "", Utf16("NaN")},
            {SQL_C_DOUBLE, d(1e300), {SQL_WVARCHAR, 4}, "22003/2", ""},
        });
    }

    // The range test sees the unrounded value: 127.5 is too large for TINYINT although it would
    // cut to 127, and -0.5 is too small for an unsigned INTEGER although it would cut to 0. Minus
    // zero equals zero and passes. Integer columns drop a fraction silently, as 3.99 gives 3,
    // whereas BIT warns with 01S07.
    TEST_F(CToSqlApproxFunctorTest, NumberTargetsTestTheValueBeforeItsFractionIsDropped)
    {
        const auto f = [](float in_value) { return CToSqlTest::BytesOf(in_value); };
        const auto d = [](double in_value) { return CToSqlTest::BytesOf(in_value); };
        // The BIGINT rows sit on the exact limits. 2^63 and 2^64 are the first doubles beyond the
        // signed and unsigned ranges, and -2^63 still fits. INT64_MAX has no exact double and
        // rounds up to 2^63, so a converter that compares with "<=" against the rounded limit
        // would let 2^63 through. The trailing true in a target makes the column unsigned.
        RunCases({
            {SQL_C_FLOAT, f(127.5F), {SQL_TINYINT}, "22003/0", ""},
            {SQL_C_FLOAT, f(3.99F), {SQL_SMALLINT}, "", CToSqlTest::BytesOf<std::int16_t>(3)},
            {SQL_C_DOUBLE, d(-0.5), {SQL_INTEGER, -1, -1, -1, -1, true}, "22003/1", ""},
            {SQL_C_DOUBLE, d(-0.0), {SQL_INTEGER, -1, -1, -1, -1, true}, "", CToSqlTest::BytesOf<std::uint32_t>(0)},
            {SQL_C_DOUBLE, d(18446744073709551616.0), {SQL_BIGINT, -1, -1, -1, -1, true}, "22003/0", ""},
            {SQL_C_DOUBLE, d(9223372036854775808.0), {SQL_BIGINT}, "22003/0", ""},
            {SQL_C_DOUBLE, d(-9223372036854775808.0), {SQL_BIGINT}, "", CToSqlTest::BytesOf<std::int64_t>(INT64_MIN)},
            {SQL_C_DOUBLE, d(1.5), {SQL_BIT}, "01S07/1", std::string(1, '\1')},
            {SQL_C_DOUBLE, d(0.5), {SQL_BIT}, "01S07/1", std::string(1, '\0')},
            {SQL_C_DOUBLE, d(2.0), {SQL_BIT}, "22003/0", ""},
            {SQL_C_DOUBLE, d(-1.0), {SQL_BIT}, "22003/1", ""},
            {SQL_C_DOUBLE, d(1e300), {SQL_REAL}, "22003/0", ""},
            {SQL_C_DOUBLE, d(-1e300), {SQL_REAL}, "22003/1", ""},
            {SQL_C_DOUBLE, d(0.5), {SQL_REAL}, "", CToSqlTest::BytesOf<float>(0.5F)},
            {SQL_C_FLOAT, f(0.1F), {SQL_DOUBLE}, "", CToSqlTest::BytesOf<double>(static_cast<double>(0.1F))},
            {SQL_C_FLOAT, f(0.1F), {SQL_REAL}, "", CToSqlTest::BytesOf<float>(0.1F)},
            {SQL_C_DOUBLE, d(0.1), {SQL_FLOAT}, "", CToSqlTest::BytesOf<double>(0.1)},
        });
    }

    TEST_F(CToSqlApproxFunctorTest, NanAndInfinitiesIntoEveryTargetFamily)
    {
        struct Case
        {
            // One target with its three expected diagnostics, in the same order as the values
            // array in the loop below.
            Target m_target;
            std::string m_nan;
            std::string m_plusInf;
            std::string m_minusInf;
        };
        // A NaN is never cast: no side of a range is meant.
        const std::vector<Case> cases = {
            {{SQL_BIT}, "22003/2", "22003/0", "22003/1"},
            {{SQL_TINYINT}, "22003/2", "22003/0", "22003/1"},
            {{SQL_BIGINT, -1, -1, -1, -1, true}, "22003/2", "22003/0", "22003/1"},
            {{SQL_NUMERIC, -1, 10, 2}, "22003/2", "22003/2", "22003/2"},
            {{SQL_DECIMAL, -1, 10, 2}, "22003/2", "22003/2", "22003/2"},
            {{SQL_DOUBLE}, "", "", ""},
            {{SQL_VARCHAR, 20}, "", "", ""},
        };
        // Both C types share these expectations. REAL is absent from the table because there the
        // two sources differ; it is tested after the loop.
        for (const std::int16_t cType : {SQL_C_FLOAT, SQL_C_DOUBLE})
        {
            for (const Case& c : cases)
            {
                const double values[] = {CTOSQL_NAN, CTOSQL_INF, -CTOSQL_INF};
                const std::string expected[] = {c.m_nan, c.m_plusInf, c.m_minusInf};
                for (int i = 0; i < 3; ++i)
                {
                    const std::string bytes = (SQL_C_FLOAT == cType) ? CToSqlTest::BytesOf(static_cast<float>(values[i]))
                                                                     : CToSqlTest::BytesOf(values[i]);
                    // Only the diagnostic is compared here; the texts written for NaN and the
                    // infinities are covered by the text test.
                    EXPECT_EQ(expected[i], Run(cType, bytes, c.m_target).m_result)
                        << cType << " -> " << c.m_target.m_sqlType << " value " << values[i];
                }
            }
        }
        // A FLOAT copies into REAL as it is; a DOUBLE infinity is beyond REAL's range.
        EXPECT_EQ("", Run(SQL_C_FLOAT, CToSqlTest::BytesOf(std::numeric_limits<float>::infinity()), {SQL_REAL}).m_result);
        // NaN passes where the infinities fail, since it compares neither above nor below REAL's
        // limits.
        EXPECT_EQ("", Run(SQL_C_DOUBLE, CToSqlTest::BytesOf(CTOSQL_NAN), {SQL_REAL}).m_result);
        EXPECT_EQ("22003/0", Run(SQL_C_DOUBLE, CToSqlTest::BytesOf(CTOSQL_INF), {SQL_REAL}).m_result);
        EXPECT_EQ("22003/1", Run(SQL_C_DOUBLE, CToSqlTest::BytesOf(-CTOSQL_INF), {SQL_REAL}).m_result);
    }

    // Digits beyond the scale are cut, not rounded, and the precision then bounds what is left:
    // 123.456 at scale 2 is 123.45, five digits, which precision 4 refuses.
    TEST_F(CToSqlApproxFunctorTest, ExactTargetsCutToTheScaleAndCheckThePrecision)
    {
        struct Case
        {
            std::int16_t m_cType;
            double m_value;
            std::int16_t m_precision;
            std::int16_t m_scale;
            std::string m_result;
            std::string m_text;
        };
        // 2.5 and -0.125 are exact in binary and convert without a warning. The double 0.1 is
        // slightly more than one tenth, so even scale 2 drops nonzero digits: "0.10" arrives with
        // 01S07/1, and -0.1 mirrors it with /0.
        const std::vector<Case> cases = {
            {SQL_C_FLOAT, 1.5, 5, 0, "01S07/1", "1"},
            {SQL_C_FLOAT, 123.456, 4, 2, "22003/0", ""},
            {SQL_C_DOUBLE, -123.456, 4, 2, "22003/1", ""},
            {SQL_C_DOUBLE, 2.5, 5, 2, "", "2.50"},
            {SQL_C_DOUBLE, -0.125, 5, 3, "", "-0.125"},
            {SQL_C_DOUBLE, 0.1, 5, 2, "01S07/1", "0.10"},
            {SQL_C_DOUBLE, -0.1, 5, 2, "01S07/0", "-0.10"},
        };
        for (const Case& c : cases)
        {
            const std::string bytes = (SQL_C_FLOAT == c.m_cType) ? CToSqlTest::BytesOf(static_cast<float>(c.m_value))
                                                                 : CToSqlTest::BytesOf(c.m_value);
            const CToSqlTest::Outcome outcome = Run(c.m_cType, bytes, {SQL_NUMERIC, -1, c.m_precision, c.m_scale});
            EXPECT_EQ(c.m_result, outcome.m_result) << c.m_value;
            if (!c.m_text.empty())
            {
                // ASSERT rather than EXPECT, because the next line reads a whole
                // TDWExactNumericType out of the stored bytes.
                ASSERT_EQ(sizeof(TDWExactNumericType), outcome.m_convertedLength) << c.m_value;
                // Comparing text checks the scale too: 2.5 stored at scale 2 must read "2.50", not
                // "2.5".
                EXPECT_EQ(c.m_text, ValueOf<TDWExactNumericType>(outcome).ToString(true)) << c.m_value;
            }
        }
    }
}

/*
 * Checks the conversion of a one-byte SQL bit to integer, floating, text, numeric and interval
 * targets. The bit is first reduced to 0 or 1, then the target must have its full size according
 * to the settings, otherwise the conversion is refused with 22003 and reports the length it
 * needed. What a refusal leaves behind depends on the target: some buffers stay at POISON, the
 * wide text one is zeroed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"

namespace Kelvo::Support
{
    using namespace FunctorTest;

    TEST(SqlBitToCFunctorTest, FixedTargetsNeedTheirSizeAndAnyNonZeroByteIsOne)
    {
        const std::uint8_t seven = 7;
        const Outcome slong = Convert<TDW_SQL_BIT, TDW_C_SLONG>(&seven, 1, 4);
        EXPECT_EQ(4, slong.m_length);
        EXPECT_EQ("", slong.m_results);
        EXPECT_EQ((std::vector<unsigned char>{1, 0, 0, 0}), slong.m_bytes);
        // The settings name 2 bytes for a four-byte integer, and they decide here, although the
        // real buffer has 4.
        const Outcome shortBound = Convert<TDW_SQL_BIT, TDW_C_SLONG>(&seven, 1, 4, Settings(2));
        EXPECT_EQ("22003/2", shortBound.m_results);
        EXPECT_EQ(4, shortBound.m_length);
        EXPECT_EQ(std::vector<unsigned char>(4, POISON), shortBound.m_bytes);

        // A fixed-size target ignores the length a call brings in (an application's
        // BufferLength of 0 included).
        EXPECT_EQ("", (Convert<TDW_SQL_BIT, TDW_C_DOUBLE>(&seven, 1, 8, Settings(8), 0).m_results));
        const Outcome bit = Convert<TDW_SQL_BIT, TDW_C_BIT>(&seven, 1, 1);
        EXPECT_EQ(1, bit.m_bytes[0]);
        const Outcome text = Convert<TDW_SQL_BIT, TDW_C_CHAR>(&seven, 1, 2);
        EXPECT_EQ("1", text.Text());
    }

    TEST(SqlBitToCFunctorTest, TextNumericAndIntervalTargets)
    {
        const std::uint8_t one = 1;
        // One byte has room only for the terminator; the length of 1 is that of the text "1".
        const Outcome tooShort = Convert<TDW_SQL_BIT, TDW_C_CHAR>(&one, 1, 1);
        EXPECT_EQ("22003/2", tooShort.m_results);
        EXPECT_EQ(1, tooShort.m_length);

        SqlToCFunctorSettings wide;
        wide.m_driverManagerEncoding = ENC_UTF16_LE;
        // Three bytes cannot hold the character and its terminator of two bytes each. Unlike the
        // narrow target, the refused buffer is filled with zeros.
        const Outcome zeroed = Convert<TDW_SQL_BIT, TDW_C_WCHAR>(&one, 1, 3, wide);
        EXPECT_EQ("22003/2", zeroed.m_results);
        EXPECT_EQ(2, zeroed.m_length);
        EXPECT_EQ(std::vector<unsigned char>(3, 0), zeroed.m_bytes);
        const Outcome widened = Convert<TDW_SQL_BIT, TDW_C_WCHAR>(&one, 1, 4, wide);
        EXPECT_EQ((std::vector<unsigned char>{'1', 0, 0, 0}), widened.m_bytes);

        const Outcome numeric = Convert<TDW_SQL_BIT, TDW_C_NUMERIC>(&one, 1, 19);
        // The layout is precision, scale, sign and a 16-byte little-endian value: precision 1,
        // scale 0, a sign of 1 for positive, value 1.
        std::vector<unsigned char> expected(19, 0);
        expected[0] = 1;
        expected[2] = 1;
        expected[3] = 1;
        EXPECT_EQ(expected, numeric.m_bytes);

        SqlToCFunctorSettings interval;
        // With no leading digits allowed even 1 overflows. The interval type at byte 0 is written
        // all the same, while the hour at byte 12 stays 0.
        interval.m_leadingPrecision = 0;
        const Outcome hour = Convert<TDW_SQL_BIT, TDW_C_INTERVAL_HOUR>(&one, 1, 28, interval);
        EXPECT_EQ("22015/0", hour.m_results);
        EXPECT_EQ(4, hour.m_bytes[0]);
        EXPECT_EQ(0, hour.m_bytes[12]);
        interval.m_leadingPrecision = 1;
        const Outcome fits = Convert<TDW_SQL_BIT, TDW_C_INTERVAL_HOUR>(&one, 1, 28, interval);
        EXPECT_EQ(1, fits.m_bytes[12]);
        EXPECT_EQ("22015/2", (Convert<TDW_SQL_BIT, TDW_C_INTERVAL_YEAR_TO_MONTH>(&one, 1, 28).m_results));

        // The size check also runs without a target buffer.
        const Outcome noTarget = Convert<TDW_SQL_BIT, TDW_C_SLONG>(&one, 1, -1, Settings(2));
        EXPECT_EQ("22003/2", noTarget.m_results);
        EXPECT_EQ(4, noTarget.m_length);
    }
}

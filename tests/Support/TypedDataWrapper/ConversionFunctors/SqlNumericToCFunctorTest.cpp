/*
 * Checks how exact decimal values convert to text, integers, bits, intervals and the 19-byte
 * numeric structure. Values are parsed from text by Exact, or given an extreme exponent by
 * WithExponent, and go through Convert, whose Outcome holds the result code, length and bytes.
 * Unlike a lost whole digit, a lost fraction is a warning: text posts 01004 and the numeric
 * targets 01S07, and the shortened value is still delivered. The structure is compared with a
 * table of fixtures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::Support
{
    using namespace FunctorTest;

    namespace
    {
#include "ConversionFixtures.inc"

        TDWExactNumericType Exact(const char* in_text)
        {
            return TDWExactNumericType(in_text, std::strlen(in_text), true);
        }

        /// One times ten to the exponent, beyond what text can say: the exponent is written
        /// into the value's image as a retriever's bytes could carry it.
        TDWExactNumericType WithExponent(std::int32_t in_exponent)
        {
            // Starting from "1" keeps the digits at 1, so replacing the four exponent bytes gives
            // exactly a power of ten.
            TDWExactNumericType value = Exact("1");
            std::memcpy(reinterpret_cast<unsigned char*>(&value) + TDWExactNumericType::GetExponentOffset(), &in_exponent, 4);
            return value;
        }

        // The first flag chooses between "0.05" and ".05"; the second turns "0.00" into "0".
        SqlToCFunctorSettings TextFlags(bool in_keepLeadingZero, bool in_truncateZero)
        {
            SqlToCFunctorSettings settings;
            settings.m_keepLeadingZero = in_keepLeadingZero;
            settings.m_truncateZero = in_truncateZero;
            return settings;
        }
    }

    TEST(SqlNumericToCFunctorTest, TextTableReportsTheWholeLength)
    {
        struct TextCase
        {
            const char* m_value;
            bool m_keepLeadingZero;
            bool m_truncateZero;
            std::int32_t m_capacity;
            const char* m_text;
            std::int32_t m_length;
            const char* m_results;
        };
        // Text may be cut within the fraction but not within the whole part. "123.45" in 6 bytes
        // gives "123.4"; in 5 bytes the point would come last, so it is dropped and "123" remains.
        // In 3 bytes the whole part and terminator don't fit, so the value is refused with length
        // 3. When cut, the length is that of the full text, so the caller can see how much is
        // missing.
        const TextCase cases[] = {
            {"123.45", false, false, 7, "123.45", 6, ""},
            {"123.45", false, false, 6, "123.4", 6, "01004"},
            {"123.45", false, false, 5, "123", 6, "01004"},
            {"123.45", false, false, 4, "123", 6, "01004"},
            {"123.45", false, false, 3, "", 3, "22003/2"},
            {"-123.45", false, false, 5, "-123", 7, "01004"},
            {"0.05", false, false, 4, ".05", 3, ""},
            {"0.05", true, false, 5, "0.05", 4, ""},
            {"0.05", false, false, 3, "0", 3, "01004"},
            {"-0.05", true, false, 6, "-0.05", 5, ""},
            {"0.00", false, false, 4, ".00", 3, ""},
            {"0.00", true, false, 5, "0.00", 4, ""},
            {"0.00", false, true, 2, "0", 1, ""},
            {"0.00", false, false, 2, "0", 3, "01004"},
            {"1.5E3", false, false, 5, "1500", 4, ""},
            {"12345678901234567890.1234567890", false, false, 40, "12345678901234567890.1234567890", 31, ""},
        };
        for (const TextCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_value) + " in " + std::to_string(c.m_capacity));
            const TDWExactNumericType value = Exact(c.m_value);
            const Outcome out = Convert<TDW_SQL_DECIMAL, TDW_C_CHAR>(
                &value, 0, c.m_capacity, TextFlags(c.m_keepLeadingZero, c.m_truncateZero));
            EXPECT_EQ(c.m_results, out.m_results);
            EXPECT_EQ(c.m_length, out.m_length);
            if (std::string(c.m_results) != "22003/2")
            {
                EXPECT_EQ(c.m_text, out.Text());
            }
            else
            {
                // A refused value must leave the whole buffer untouched, so the bytes are compared
                // directly instead of being read as text.
                EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(c.m_capacity), POISON), out.m_bytes);
            }
        }
    }

    TEST(SqlNumericToCFunctorTest, HugeExponentsBuildOnlyWhatTheBufferHolds)
    {
        // 1E+2000000000 has two thousand million digits: the text is cut at the buffer
        // without being built whole, and its length is the overflow marker.
        TDWExactNumericType huge = WithExponent(2000000000);
        // A whole part this long can't fit in 8 bytes, and since whole digits can't be cut, the
        // value is refused.
        const Outcome small = Convert<TDW_SQL_NUMERIC, TDW_C_CHAR>(&huge, 0, 8);
        EXPECT_EQ("22003/2", small.m_results);
        TDWExactNumericType tiny = WithExponent(-2000000000);
        // Here the digits lost are fractional, so the text is cut to seven characters and a
        // terminator. The full length is "0." and 2000000000 decimals, 2000000002 in all, which
        // still fits a signed 32-bit integer.
        const Outcome cut = Convert<TDW_SQL_NUMERIC, TDW_C_CHAR>(&tiny, 0, 8, TextFlags(true, false));
        EXPECT_EQ("01004", cut.m_results);
        EXPECT_EQ("0.00000", cut.Text());
        EXPECT_EQ(2000000002, cut.m_length);
        // The default settings leave out the zero before the point, hence a length one less than
        // above.
        const Outcome none = Convert<TDW_SQL_NUMERIC, TDW_C_CHAR>(&tiny, 0, -1, SqlToCFunctorSettings(), 100);
        EXPECT_EQ(2000000001, none.m_length);
    }

    TEST(SqlNumericToCFunctorTest, WideTextIsCutByCharactersAndReportsTheWholeLength)
    {
        SqlToCFunctorSettings settings;
        settings.m_targetEncoding = ENC_UTF16_LE;
        const TDWExactNumericType value = Exact("123.45");
        // Ten bytes hold four characters and a terminator. The fourth would be the point, so it is
        // dropped, the terminator goes in its place and the last two bytes stay untouched. The
        // length is in bytes: six characters make 12.
        const Outcome out = Convert<TDW_SQL_NUMERIC, TDW_C_WCHAR>(&value, 0, 10, settings);
        EXPECT_EQ("01004", out.m_results);
        EXPECT_EQ(12, out.m_length);
        EXPECT_EQ((std::vector<unsigned char>{'1', 0, '2', 0, '3', 0, 0, 0, POISON, POISON}), out.m_bytes);
        const Outcome whole = Convert<TDW_SQL_NUMERIC, TDW_C_WCHAR>(&value, 0, 14, settings);
        EXPECT_EQ("", whole.m_results);
        EXPECT_EQ(12, whole.m_length);
        // Seven bytes hold three whole units, room for two digits and the terminator, so the whole
        // part 123 does not fit.
        EXPECT_EQ("22003/2", (Convert<TDW_SQL_NUMERIC, TDW_C_WCHAR>(&value, 0, 7, settings).m_results));
    }

    TEST(SqlNumericToCFunctorTest, IntegerBitAndIntervalTargets)
    {
        struct Case
        {
            const char* m_value;
            const char* m_results;
            std::int32_t m_written;
        };
        // Fractions are dropped toward zero, so -123.456 gives -123 and not -124. For 3000000000,
        // above the 32-bit maximum, the target is expected to hold zero and not POISON.
        for (const Case& c : {Case{"123.456", "01S07/1", 123}, Case{"-123.456", "01S07/0", -123}, Case{"3000000000", "22003/0", 0}})
        {
            const TDWExactNumericType value = Exact(c.m_value);
            const Outcome out = Convert<TDW_SQL_DECIMAL, TDW_C_SLONG>(&value, 0, 4);
            EXPECT_EQ(c.m_results, out.m_results) << c.m_value;
            std::int32_t written = 0;
            std::memcpy(&written, out.m_bytes.data(), 4);
            EXPECT_EQ(c.m_written, written);
        }
        // Dropping the fraction may bring a value into range: 1.5 becomes 1 with a warning. A
        // refused value leaves the byte at POISON, unlike the 32-bit target above.
        for (const Case& c : {Case{"0.5", "01S07/0", 0}, Case{"1.5", "01S07/1", 1}, Case{"-1", "22003/1", POISON}, Case{"2", "22003/0", POISON}, Case{"1", "", 1}})
        {
            const TDWExactNumericType value = Exact(c.m_value);
            const Outcome out = Convert<TDW_SQL_DECIMAL, TDW_C_BIT>(&value, 0, 1);
            EXPECT_EQ(c.m_results, out.m_results) << c.m_value;
            EXPECT_EQ(c.m_written, out.m_bytes[0]) << c.m_value;
        }

        SqlToCFunctorSettings interval;
        interval.m_leadingPrecision = 2;
        interval.m_secondsPrecision = 1;
        const TDWExactNumericType seconds = Exact("-12.75");
        const Outcome second = Convert<TDW_SQL_DECIMAL, TDW_C_INTERVAL_SECOND>(&seconds, 0, 28, interval);
        EXPECT_EQ("01S07/1", second.m_results);
        // The five interval fields start at offset 8; index 3 holds the seconds and index 4 their
        // fraction.
        std::uint32_t fields[5] = {};
        std::memcpy(fields, second.m_bytes.data() + 8, sizeof(fields));
        EXPECT_EQ(12u, fields[3]);
        // One digit of the fraction is kept and the rest is cut, not rounded: .75 gives 7, not 8.
        EXPECT_EQ(7u, fields[4]);
        EXPECT_EQ(1, second.m_bytes[4]);
        // An interval of days keeps no fraction, so the same value loses its .75 and gets a
        // warning.
        EXPECT_EQ("01S07/0", (Convert<TDW_SQL_DECIMAL, TDW_C_INTERVAL_DAY>(&seconds, 0, 28, interval).m_results));
        interval.m_leadingPrecision = 3;
        const TDWExactNumericType hours = Exact("1234");
        const Outcome hour = Convert<TDW_SQL_DECIMAL, TDW_C_INTERVAL_HOUR>(&hours, 0, 28, interval);
        EXPECT_EQ("22015/0", hour.m_results);
        // 1234 has more than three digits, and the type at the start of the structure is expected
        // to be left at zero.
        EXPECT_EQ(0, hour.m_bytes[0]);
        interval.m_secondsPrecision = 12;
        // The leading precision of 3 has room for 12, so it is the seconds precision of 12 that is
        // refused here.
        EXPECT_EQ("22015/2", (Convert<TDW_SQL_DECIMAL, TDW_C_INTERVAL_SECOND>(&seconds, 0, 28, interval).m_results));
    }

    TEST(SqlNumericToCFunctorTest, NumericStructMatchesTheFixtures)
    {
        for (const NumericStructFixture& f : NUMERIC_STRUCT_FIXTURES)
        {
            SCOPED_TRACE(std::string(f.m_text) + " p" + std::to_string(f.m_precision) + " s" + std::to_string(f.m_scale));
            SqlToCFunctorSettings settings;
            settings.m_targetPrecision = f.m_precision;
            settings.m_targetScale = f.m_scale;
            const TDWExactNumericType value = Exact(f.m_text);
            const Outcome out = Convert<TDW_SQL_NUMERIC, TDW_C_NUMERIC>(&value, 0, 19, settings);
            EXPECT_EQ(19, out.m_length);
            EXPECT_EQ(f.m_results, out.m_results);
            // Searching backwards from position 0 tests for a prefix, so any 22003 suffix counts
            // as a refusal with all 19 bytes untouched. Other results go on to the checks of the
            // structure.
            if (std::string(f.m_results).rfind("22003", 0) == 0)
            {
                EXPECT_EQ(std::vector<unsigned char>(19, POISON), out.m_bytes);
                continue;
            }
            EXPECT_EQ(f.m_precision, out.m_bytes[0]);
            EXPECT_EQ(f.m_scale, out.m_bytes[1]);
            EXPECT_EQ(f.m_sign, out.m_bytes[2]);
            // Three single bytes for precision, scale and sign come before the 16 bytes of
            // magnitude, which makes up the 19.
            EXPECT_EQ(std::vector<unsigned char>(f.m_magnitude, f.m_magnitude + 16), std::vector<unsigned char>(out.m_bytes.begin() + 3, out.m_bytes.end()));
        }
    }
}

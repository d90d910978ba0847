// A decimal128 read where it lies into SQL_NUMERIC_STRUCT, alone or by the rescaler the
// bulk road keeps per source scale, gives what the value-object road gives: the same struct
// bytes and the same warnings, across the 64-bit, 128-bit and 38-digit edges, cut fractions,
// overflow, both signs and the scales that take the general arithmetic.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include <sqltypes.h>

#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

#include "FunctorTestHelpers.h"

namespace
{
    using namespace Kelvo::Support;
    using Int128 = __int128;
    using UInt128 = unsigned __int128;
    using FunctorTest::Pow10Of128;

    struct Outcome
    {
        unsigned char m_bytes[sizeof(SQL_NUMERIC_STRUCT)];
        std::string m_warnings;
    };

    constexpr unsigned char FILL = 0xA5;

    /// The value-object road: the decimal as magnitude and sign, converted as a staged cell is.
    Outcome ThroughValue(Int128 in_value, std::int16_t in_sourceScale, std::int16_t in_precision, std::int16_t in_scale)
    {
        UInt128 magnitude = static_cast<UInt128>(in_value);
        const bool isNegative = in_value < 0;
        if (isNegative)
        {
            magnitude = ~magnitude + 1;
        }
        std::uint8_t bytes[16];
        std::memcpy(bytes, &magnitude, sizeof(bytes));
        TDWExactNumericType value;
        value.Set(bytes, 16, !isNegative, in_sourceScale, true);
        Outcome outcome;
        std::memset(outcome.m_bytes, FILL, sizeof(outcome.m_bytes));
        FunctorTest::RecordingListener listener;
        NumericTypesConversion::ConvertExactNumericToSqlNumeric(value, outcome.m_bytes, in_precision, in_scale, listener);
        outcome.m_warnings = listener.m_text;
        return outcome;
    }

    Outcome InPlace(Int128 in_value, std::int16_t in_sourceScale, std::int16_t in_precision, std::int16_t in_scale)
    {
        Outcome outcome;
        std::memset(outcome.m_bytes, FILL, sizeof(outcome.m_bytes));
        FunctorTest::RecordingListener listener;
        NumericTypesConversion::ConvertDecimal128ToSqlNumeric(&in_value, in_sourceScale, outcome.m_bytes, in_precision, in_scale, listener);
        outcome.m_warnings = listener.m_text;
        return outcome;
    }

    /// The rescaler the bulk road keeps per source scale.
    Outcome Rescaled(Int128 in_value, std::int16_t in_sourceScale, std::int16_t in_precision, std::int16_t in_scale)
    {
        Outcome outcome;
        std::memset(outcome.m_bytes, FILL, sizeof(outcome.m_bytes));
        FunctorTest::RecordingListener listener;
        const Decimal128NumericRescaler rescaler(in_sourceScale, in_precision, in_scale);
        rescaler.Convert(&in_value, outcome.m_bytes, listener);
        outcome.m_warnings = listener.m_text;
        return outcome;
    }

    TEST(Decimal128ToSqlNumericTest, SameStructAndWarningsAsTheValueRoad)
    {
        const Int128 max38 = static_cast<Int128>(Pow10Of128(38) - 1);
        const Int128 max128 = static_cast<Int128>(~UInt128{0} >> 1);
        const Int128 min128 = -max128 - 1;
        const Int128 values[] = {0, 1, -1, 5, -5, 12345678, -12345678, 9999, 10000, -10001,
                                 static_cast<Int128>(Pow10Of128(18)) - 1, -static_cast<Int128>(Pow10Of128(18)) + 1, static_cast<Int128>(Pow10Of128(18)),
                                 max38, -max38, max38 + 1, -max38 - 1, max128, min128, max128 / 7, min128 / 3,
                                 // The edges of the 64-bit magnitudes the rescaler cuts by a multiplication.
                                 static_cast<Int128>(~std::uint64_t{0}), -static_cast<Int128>(~std::uint64_t{0}),
                                 static_cast<Int128>(~std::uint64_t{0}) + 1, -static_cast<Int128>(~std::uint64_t{0}) - 1,
                                 static_cast<Int128>(Pow10Of128(19)) - 1, static_cast<Int128>(Pow10Of128(19)),
                                 -static_cast<Int128>(Pow10Of128(19)) - 7, -static_cast<Int128>(Pow10Of128(20)) + 1};
        struct Target
        {
            std::int16_t m_precision;
            std::int16_t m_scale;
        };
        // Default binding (38, 0), the column's own, wider and narrower scales, precisions
        // too small, beyond 38 and beyond the clamps, and negative scales (general road).
        const Target targets[] = {{38, 0}, {18, 4}, {38, 10}, {38, 38}, {1, 0}, {4, 4}, {5, 2}, {0, 0}, {38, 40},
                                  {60, 0}, {127, 5}, {200, 300}, {38, -2}, {10, -5}, {38, -128}, {19, 0}, {20, 1}, {9, 3}};
        // Every scale a decimal128 column has, so every power of ten a cut divides by in
        // 64 bits and those that leave nothing of a 64-bit magnitude.
        std::vector<std::int16_t> sourceScales;
        for (std::int16_t scale = 0; scale <= 38; ++scale)
        {
            sourceScales.push_back(scale);
        }
        for (const Int128 value : values)
        {
            for (const std::int16_t sourceScale : sourceScales)
            {
                for (const Target& target : targets)
                {
                    const Outcome expected = ThroughValue(value, sourceScale, target.m_precision, target.m_scale);
                    const Outcome actual = InPlace(value, sourceScale, target.m_precision, target.m_scale);
                    const std::string where = "value index " + std::to_string(&value - values) + ", source scale " +
                                              std::to_string(sourceScale) + ", target (" + std::to_string(target.m_precision) + "," +
                                              std::to_string(target.m_scale) + ")";
                    EXPECT_EQ(0, std::memcmp(expected.m_bytes, actual.m_bytes, sizeof(expected.m_bytes))) << where;
                    EXPECT_EQ(expected.m_warnings, actual.m_warnings) << where;
                    const Outcome rescaled = Rescaled(value, sourceScale, target.m_precision, target.m_scale);
                    EXPECT_EQ(0, std::memcmp(expected.m_bytes, rescaled.m_bytes, sizeof(expected.m_bytes))) << "rescaler, " << where;
                    EXPECT_EQ(expected.m_warnings, rescaled.m_warnings) << "rescaler, " << where;
                }
            }
        }
    }

    TEST(Decimal128ToSqlNumericTest, DefaultBindingCutsTheFractionAndWarnsOnce)
    {
        // 1234.5678 at scale 4 into the default (38, 0): 1234, sign 1, one 01S07.
        const Outcome outcome = InPlace(12345678, 4, 38, 0);
        SQL_NUMERIC_STRUCT numeric;
        std::memcpy(&numeric, outcome.m_bytes, sizeof(numeric));
        EXPECT_EQ(38, numeric.precision);
        EXPECT_EQ(0, numeric.scale);
        EXPECT_EQ(1, numeric.sign);
        EXPECT_EQ(1234 & 0xFF, numeric.val[0]);
        EXPECT_EQ(1234 >> 8, numeric.val[1]);
        EXPECT_EQ("01S07/1", outcome.m_warnings);

        const Outcome negative = InPlace(-12345678, 4, 38, 0);
        std::memcpy(&numeric, negative.m_bytes, sizeof(numeric));
        EXPECT_EQ(0, numeric.sign);
        EXPECT_EQ("01S07/0", negative.m_warnings);
    }

    // Magnitudes at every power of ten and of two (and one either side) through the 128-bit
    // range, rescaled by 64-bit and 128-bit divisors and multipliers: the struct holds the
    // magnitude cut or widened digit by digit, and the precision check counts its digits
    // as repeated comparisons with the powers of ten would.
    TEST(Decimal128ToSqlNumericTest, DigitsAndRescalingAtPowerEdges)
    {
        std::vector<UInt128> magnitudes;
        for (int k = 0; k <= 38; ++k)
        {
            const UInt128 power = Pow10Of128(k);
            magnitudes.insert(magnitudes.end(), {power - 1, power, power + 1});
        }
        for (int k = 1; k < 127; ++k)
        {
            const UInt128 power = UInt128{1} << k;
            magnitudes.insert(magnitudes.end(), {power - 1, power, power + 1});
        }
        struct Rescale
        {
            std::int16_t m_sourceScale;
            std::int16_t m_precision;
            std::int16_t m_scale;
        };
        const Rescale rescales[] = {{4, 38, 0}, {4, 18, 4}, {19, 38, 0}, {20, 38, 0}, {38, 38, 0}, {0, 38, 3}, {2, 20, 0}, {6, 19, 2}};
        for (const UInt128 magnitude : magnitudes)
        {
            for (const Rescale& rescale : rescales)
            {
                const int power = rescale.m_scale - rescale.m_sourceScale;
                UInt128 expected = magnitude;
                bool isTruncated = false;
                bool isTooWide = false;
                for (int i = 0; i < power; ++i)
                {
                    isTooWide = isTooWide || (expected > ~UInt128{0} / 10);
                    expected *= 10;
                }
                for (int i = 0; i > power; --i)
                {
                    isTruncated = isTruncated || (0 != expected % 10);
                    expected /= 10;
                }
                if (isTooWide || (static_cast<Int128>(magnitude) < 0))
                {
                    continue;
                }
                int digits = 1;
                for (UInt128 rest = expected / 10; 0 != rest; rest /= 10)
                {
                    ++digits;
                }
                for (const bool isNegative : {false, true})
                {
                    const Int128 value = isNegative ? -static_cast<Int128>(magnitude) : static_cast<Int128>(magnitude);
                    const Outcome actual = InPlace(value, rescale.m_sourceScale, rescale.m_precision, rescale.m_scale);
                    const bool isOverflow = (digits > 38) || (rescale.m_precision < std::max<int>(digits, rescale.m_scale));
                    const std::string where = std::to_string(static_cast<unsigned long long>(magnitude >> 64)) + ":" +
                                              std::to_string(static_cast<unsigned long long>(magnitude)) + " at scale " +
                                              std::to_string(rescale.m_sourceScale) + " into (" + std::to_string(rescale.m_precision) + "," +
                                              std::to_string(rescale.m_scale) + ")";
                    const Outcome rescaled = Rescaled(value, rescale.m_sourceScale, rescale.m_precision, rescale.m_scale);
                    EXPECT_EQ(0, std::memcmp(actual.m_bytes, rescaled.m_bytes, sizeof(actual.m_bytes))) << "rescaler, " << where;
                    EXPECT_EQ(actual.m_warnings, rescaled.m_warnings) << "rescaler, " << where;
                    if (isOverflow)
                    {
                        EXPECT_EQ("22003", actual.m_warnings.substr(0, 5)) << where;
                        continue;
                    }
                    SQL_NUMERIC_STRUCT numeric;
                    std::memcpy(&numeric, actual.m_bytes, sizeof(numeric));
                    UInt128 stored = 0;
                    std::memcpy(&stored, numeric.val, sizeof(stored));
                    EXPECT_EQ(expected, stored) << where;
                    EXPECT_EQ((value < 0) ? 0 : 1, numeric.sign) << where;
                    EXPECT_EQ(rescale.m_scale, numeric.scale) << where;
                    EXPECT_EQ(isTruncated, !actual.m_warnings.empty()) << where << ": " << actual.m_warnings;
                }
            }
        }
    }
}

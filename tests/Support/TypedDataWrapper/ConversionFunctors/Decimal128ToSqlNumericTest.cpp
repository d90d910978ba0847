// A decimal128 read where it lies into SQL_NUMERIC_STRUCT, alone or by the rescaler the
// bulk road keeps per source scale, gives what the value-object road gives: the same struct
// bytes and the same warnings, across the 64-bit, 128-bit and 38-digit edges, cut fractions,
// overflow, both signs and the scales that take the general arithmetic.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <algorithm>
#include <set>

#include <sqltypes.h>

#include "Support/TypedDataWrapper/BulkSourceBlock.h"
#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

#include "FunctorTestHelpers.h"

namespace
{
    using namespace Kelvo::Support;
    using Int128 = __int128;
    using UInt128 = unsigned __int128;
    using FunctorTest::Pow10Of128;

    // What one conversion left behind. Roads are compared on this alone, so it holds the raw
    // target bytes and the text of the posts.
    struct Outcome
    {
        // Raw bytes, not the struct, so a comparison also covers bytes that a conversion left
        // unwritten.
        unsigned char m_bytes[sizeof(SQL_NUMERIC_STRUCT)];
        std::string m_warnings;
    };

    // Put into targets before a conversion. A byte written by one road and left alone by the other
    // then shows as a difference, which a zeroed buffer could hide.
    constexpr unsigned char FILL = 0xA5;

    /// The value-object road: the decimal as magnitude and sign, converted as a staged cell is.
    Outcome ThroughValue(Int128 in_value, std::int16_t in_sourceScale, std::int16_t in_precision, std::int16_t in_scale)
    {
        // The sign is taken off in unsigned arithmetic. Negating the 128-bit minimum as a signed
        // value would overflow, while ~m + 1 on the unsigned form gives its magnitude, 2^127.
        UInt128 magnitude = static_cast<UInt128>(in_value);
        const bool isNegative = in_value < 0;
        if (isNegative)
        {
            magnitude = ~magnitude + 1;
        }
        std::uint8_t bytes[16];
        std::memcpy(bytes, &magnitude, sizeof(bytes));
        TDWExactNumericType value;
        // The third argument is true for a positive value, hence the negation.
        value.Set(bytes, 16, !isNegative, in_sourceScale, true);
        Outcome outcome;
        std::memset(outcome.m_bytes, FILL, sizeof(outcome.m_bytes));
        FunctorTest::RecordingListener listener;
        NumericTypesConversion::ConvertExactNumericToSqlNumeric(value, outcome.m_bytes, in_precision, in_scale, listener);
        outcome.m_warnings = listener.m_text;
        return outcome;
    }

    // Hands over the address of the integer itself, with no split into magnitude and sign
    // beforehand, so the conversion has to deal with the sign and the 128-bit minimum on its own.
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
        // Both scales and the precision are fixed at construction and Convert gets just the value,
        // the target and the listener. Convert runs on a const object, so one rescaler can serve
        // many rows of the same source scale.
        const Decimal128NumericRescaler rescaler(in_sourceScale, in_precision, in_scale);
        rescaler.Convert(&in_value, outcome.m_bytes, listener);
        outcome.m_warnings = listener.m_text;
        return outcome;
    }

    // Crosses the values with the source scales and the targets. ThroughValue supplies the
    // expected outcome for both other roads, so this test shows agreement between them; the tests
    // below check against numbers worked out separately.
    TEST(Decimal128ToSqlNumericTest, SameStructAndWarningsAsTheValueRoad)
    {
        // The largest number of 38 digits. It lies below 2^127 - 1, about 1.7 * 10^38, so one more
        // (39 digits) still fits the type and can be used to test a value too wide for the struct.
        const Int128 max38 = static_cast<Int128>(Pow10Of128(38) - 1);
        const Int128 max128 = static_cast<Int128>(~UInt128{0} >> 1);
        // Written as -max - 1 because 2^127 itself has no positive signed form to negate.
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
        // The element has to be taken by reference: the failure message finds its index as &value
        // - values, which means nothing for a copy.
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
                    // Compares the full struct size, so precision, scale and sign count as well as
                    // the digits, and so do the fill bytes where a conversion that fails leaves
                    // the target alone.
                    EXPECT_EQ(0, std::memcmp(expected.m_bytes, actual.m_bytes, sizeof(expected.m_bytes))) << where;
                    EXPECT_EQ(expected.m_warnings, actual.m_warnings) << where;
                    const Outcome rescaled = Rescaled(value, sourceScale, target.m_precision, target.m_scale);
                    EXPECT_EQ(0, std::memcmp(expected.m_bytes, rescaled.m_bytes, sizeof(expected.m_bytes))) << "rescaler, " << where;
                    EXPECT_EQ(expected.m_warnings, rescaled.m_warnings) << "rescaler, " << where;
                }
            }
        }
    }

    // Pins the result to literal numbers, so a mistake shared by the roads that are compared
    // elsewhere would still show here.
    TEST(Decimal128ToSqlNumericTest, DefaultBindingCutsTheFractionAndWarnsOnce)
    {
        // 1234.5678 at scale 4 into the default (38, 0): 1234, sign 1, one 01S07.
        const Outcome outcome = InPlace(12345678, 4, 38, 0);
        SQL_NUMERIC_STRUCT numeric;
        std::memcpy(&numeric, outcome.m_bytes, sizeof(numeric));
        EXPECT_EQ(38, numeric.precision);
        EXPECT_EQ(0, numeric.scale);
        EXPECT_EQ(1, numeric.sign);
        // The magnitude is stored low byte first: 1234 is 0x04D2, so val[0] is 0xD2 and val[1] is
        // 0x04.
        EXPECT_EQ(1234 & 0xFF, numeric.val[0]);
        EXPECT_EQ(1234 >> 8, numeric.val[1]);
        EXPECT_EQ("01S07/1", outcome.m_warnings);

        const Outcome negative = InPlace(-12345678, 4, 38, 0);
        std::memcpy(&numeric, negative.m_bytes, sizeof(numeric));
        EXPECT_EQ(0, numeric.sign);
        // The digit after the slash differs with the sign here: 1 for 1234.5678 above, 0 for
        // -1234.5678.
        EXPECT_EQ("01S07/0", negative.m_warnings);
    }

    // Magnitudes at every power of ten and of two (and one either side) through the 128-bit
    // range, rescaled by 64-bit and 128-bit divisors and multipliers: the struct holds the
    // magnitude cut or widened digit by digit, and the precision check counts its digits
    // as repeated comparisons with the powers of ten would.
    TEST(Decimal128ToSqlNumericTest, DigitsAndRescalingAtPowerEdges)
    {
        std::vector<UInt128> magnitudes;
        // Starts at 10^0, so the three neighbours are 0, 1 and 2 and zero is among the magnitudes.
        for (int k = 0; k <= 38; ++k)
        {
            const UInt128 power = Pow10Of128(k);
            magnitudes.insert(magnitudes.end(), {power - 1, power, power + 1});
        }
        // Stops at 2^126, so that one above the power is still positive as a signed 128-bit value;
        // 2^0 is already there as 10^0.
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
        // The difference of the scales picks the arithmetic. {4, 38, 0} divides by 10^4, {19, 38,
        // 0} by 10^19, the largest power of ten that fits 64 bits, and {20, 38, 0} by one that
        // does not. {0, 38, 3} multiplies by 1000, and {4, 18, 4} leaves the digits as they are
        // and tests the precision check alone.
        const Rescale rescales[] = {{4, 38, 0}, {4, 18, 4}, {19, 38, 0}, {20, 38, 0}, {38, 38, 0}, {0, 38, 3}, {2, 20, 0}, {6, 19, 2}};
        for (const UInt128 magnitude : magnitudes)
        {
            for (const Rescale& rescale : rescales)
            {
                // Target scale minus source scale: 0 - 4 = -4 runs the dividing loop four times, 3
                // - 0 = 3 runs the multiplying loop three times, and 0 runs neither.
                const int power = rescale.m_scale - rescale.m_sourceScale;
                UInt128 expected = magnitude;
                bool isTruncated = false;
                bool isTooWide = false;
                for (int i = 0; i < power; ++i)
                {
                    // Looked at before the multiplication, since afterwards the product may have
                    // wrapped and look small again. The flag stays set once raised.
                    isTooWide = isTooWide || (expected > ~UInt128{0} / 10);
                    expected *= 10;
                }
                for (int i = 0; i > power; --i)
                {
                    // A single nonzero digit among those dropped marks the value as cut. With four
                    // steps 10001 drops 1, 0, 0, 0 and leaves 1, cut; 10000 drops four zeros and
                    // leaves 1, not cut.
                    isTruncated = isTruncated || (0 != expected % 10);
                    expected /= 10;
                }
                // A product past 128 bits leaves this simple arithmetic with no expected value to
                // compare, so such a pair is passed over.
                if (isTooWide || (static_cast<Int128>(magnitude) < 0))
                {
                    continue;
                }
                // Starts at one, so zero counts as a one-digit number.
                int digits = 1;
                for (UInt128 rest = expected / 10; 0 != rest; rest /= 10)
                {
                    ++digits;
                }
                for (const bool isNegative : {false, true})
                {
                    const Int128 value = isNegative ? -static_cast<Int128>(magnitude) : static_cast<Int128>(magnitude);
                    const Outcome actual = InPlace(value, rescale.m_sourceScale, rescale.m_precision, rescale.m_scale);
                    // The precision has to cover the digits and the scale alike, and the struct
                    // holds at most 38 digits. Under {2, 20, 0}, 10^22 - 1 is cut to twenty nines
                    // and fits, while 10^22 becomes 10^20 with 21 digits and overflows. Under {0,
                    // 38, 3}, 10^35 becomes 10^38, which has 39 digits.
                    const bool isOverflow = (digits > 38) || (rescale.m_precision < std::max<int>(digits, rescale.m_scale));
                    // std::to_string takes no 128-bit integer, so the magnitude is printed as its
                    // high and low 64-bit halves.
                    const std::string where = std::to_string(static_cast<unsigned long long>(magnitude >> 64)) + ":" +
                                              std::to_string(static_cast<unsigned long long>(magnitude)) + " at scale " +
                                              std::to_string(rescale.m_sourceScale) + " into (" + std::to_string(rescale.m_precision) + "," +
                                              std::to_string(rescale.m_scale) + ")";
                    const Outcome rescaled = Rescaled(value, rescale.m_sourceScale, rescale.m_precision, rescale.m_scale);
                    // Stands before the overflow branch so that the two roads are compared on
                    // failing values too.
                    EXPECT_EQ(0, std::memcmp(actual.m_bytes, rescaled.m_bytes, sizeof(actual.m_bytes))) << "rescaler, " << where;
                    EXPECT_EQ(actual.m_warnings, rescaled.m_warnings) << "rescaler, " << where;
                    if (isOverflow)
                    {
                        // Only the five characters of the SQLSTATE are checked; the target bytes
                        // have no expected digits after an overflow.
                        EXPECT_EQ("22003", actual.m_warnings.substr(0, 5)) << where;
                        continue;
                    }
                    SQL_NUMERIC_STRUCT numeric;
                    std::memcpy(&numeric, actual.m_bytes, sizeof(numeric));
                    UInt128 stored = 0;
                    // The 16 bytes of val, lowest first, are the memory image of an unsigned
                    // 128-bit integer on a little-endian machine.
                    std::memcpy(&stored, numeric.val, sizeof(stored));
                    EXPECT_EQ(expected, stored) << where;
                    // Asks the value and not isNegative: magnitude 0 also goes through the
                    // negative pass, where the value is still 0 and the sign has to be 1.
                    EXPECT_EQ((value < 0) ? 0 : 1, numeric.sign) << where;
                    EXPECT_EQ(rescale.m_scale, numeric.scale) << where;
                    // Works both ways: a dropped nonzero digit must post something, and a cut that
                    // drops only zeros must post nothing.
                    EXPECT_EQ(isTruncated, !actual.m_warnings.empty()) << where << ": " << actual.m_warnings;
                }
            }
        }
    }

    // The bulk converter of a decimal128 block into SQL_C_NUMERIC, which hands the cut rows
    // of each 64 over in one call, leaves what converting the rows one by one leaves (the
    // listener's default takes a word row by row): the same structs, lengths, and posts with
    // their rows in row order, across 64-row words and blocks, with values out of range
    // (64 and 128 bits) and wide values between cut rows, both signs and NULLs between; the
    // NULLs read from the lengths or from a bitmap, the values at a stride of their own.
    TEST(Decimal128ToSqlNumericTest, BulkBlocksLeaveTheStructsAndPostsOfOneByOne)
    {
        // Three full words of 64 rows and a last one of 8, so a partly filled word is covered as
        // well.
        constexpr std::uint32_t ROWS = 200;
        // A 16-byte value and a 4-byte gap. As 20 is no multiple of 16, most values do not lie on
        // a 16-byte boundary, and the converter has to read them where they are.
        constexpr std::size_t VALUE_STRIDE = 20;
        // Two bytes more than the 19-byte struct. The gap has to keep its fill, which shows a
        // write past an element or at the wrong stride.
        constexpr std::size_t ELEMENT_STRIDE = 21;
        // Sets of 0-based rows that shape the column. A row may be in several: wide wins over
        // large, large wins over cut, and the sign is applied last.
        struct Pattern
        {
            const char* m_name;
            std::set<std::uint32_t> (*m_cut)();
            std::set<std::uint32_t> m_negative;
            std::set<std::uint32_t> m_nulls;
            std::set<std::uint32_t> m_large;
            std::set<std::uint32_t> m_wide;
        };
        const auto all = [] {
            std::set<std::uint32_t> rows;
            for (std::uint32_t i = 0; i < ROWS; ++i)
            {
                rows.insert(i);
            }
            return rows;
        };
        // First and last rows of the 64-row words, where a cut row could be lost or charged to a
        // neighbouring word.
        const auto wordEdges = [] { return std::set<std::uint32_t>{0, 63, 64, 127, 128, 191, 192, ROWS - 1}; };
        const auto alternating = [] {
            std::set<std::uint32_t> rows;
            for (std::uint32_t i = 0; i < ROWS; i += 2)
            {
                rows.insert(i);
            }
            return rows;
        };
        const auto none = [] { return std::set<std::uint32_t>(); };
        // The unary plus turns each lambda into the plain function pointer that m_cut holds. That
        // works only while the lambdas capture nothing; ROWS needs no capture because it is a
        // constexpr constant.
        const Pattern patterns[] = {
            {"word edges", +wordEdges, {63, 64}, {}, {}, {}},
            {"all cut", +all, {}, {}, {}, {}},
            {"all cut, NULLs between", +all, {1, 2, 3, 100}, {0, 1, 62, 63, 64, 65, ROWS - 1}, {}, {}},
            {"alternating", +alternating, {0, 5, 10, 64, 66}, {}, {}, {}},
            {"none cut", +none, {7, 70}, {3}, {}, {}},
            {"out of range and wide between cut rows", +all, {3, 4, 63, 64}, {}, {4, 63, 64, 100, ROWS - 1}, {0, 62, 65, 150}},
        };
        struct Target
        {
            std::int16_t m_precision;
            std::int16_t m_scale;
        };
        // The default binding, a precision too small for the large values, a scale of its own.
        const Target targets[] = {{38, 0}, {5, 0}, {20, 2}};
        // With 70 the blocks hold 70, 70 and 60 rows, so words counted from a block's start do not
        // line up with those of the column. With 64 the last block has 8 rows, and ROWS converts
        // the column in one call.
        const std::uint32_t blockSizes[] = {70, 64, ROWS};
        for (const Pattern& pattern : patterns)
        {
            const std::set<std::uint32_t> cut = pattern.m_cut();
            std::vector<Int128> values(ROWS);
            // Filler for the gaps between values, so that a read at the wrong stride gives a wrong
            // number instead of zeros.
            std::vector<unsigned char> data(ROWS * VALUE_STRIDE, 0xEE);
            std::vector<std::int32_t> lengths(ROWS, 16);
            std::vector<unsigned char> nullBits((ROWS + 7) / 8, 0);
            for (std::uint32_t row = 0; row < ROWS; ++row)
            {
                // At scale 4 the row number is the whole part and a cut row gets a fraction of its
                // own: row 9 holds 95002, which is 9.5002 and is cut to 9. A row that is not cut
                // holds 90000, exactly 9.
                Int128 value = static_cast<Int128>(row) * 10000 + (cut.count(row) ? 5000 + row % 7 : 0);
                // 123456.5 at scale 4: six whole digits overflow (5, 0), (38, 0) cuts it to
                // 123456, and (20, 2) holds it exactly.
                value = pattern.m_large.count(row) ? Int128{1234565000} : value;
                // 2^64 + 5 needs more than 64 bits. At scale 4 it has 16 whole digits, so it
                // overflows (5, 0) and is cut by the other two targets.
                value = pattern.m_wide.count(row) ? (Int128{1} << 64) + 5 : value;
                values[row] = pattern.m_negative.count(row) ? -value : value;
                std::memcpy(data.data() + row * VALUE_STRIDE, &values[row], sizeof(Int128));
                if (pattern.m_nulls.count(row))
                {
                    // A NULL is marked in both places, so the same arrays serve the runs with
                    // lengths and those with a bitmap. The value bytes stay filled in, and
                    // converting them by mistake would change the target.
                    lengths[row] = BULK_NULL_LENGTH;
                    nullBits[row / 8] = static_cast<unsigned char>(nullBits[row / 8] | (1U << (row % 8)));
                }
            }
            for (const Target& target : targets)
            {
                // One by one: each row's struct and posts, charged to the row (1-based).
                std::vector<unsigned char> expectedBytes(ROWS * ELEMENT_STRIDE, FILL);
                // NULL rows keep this value and the fill in their structs, since the loop below
                // skips them.
                std::vector<SQLLEN> expectedLengths(ROWS, SQL_NULL_DATA);
                std::vector<std::string> expectedPosts;
                for (std::uint32_t row = 0; row < ROWS; ++row)
                {
                    if (pattern.m_nulls.count(row))
                    {
                        continue;
                    }
                    const Outcome one = ThroughValue(values[row], 4, target.m_precision, target.m_scale);
                    std::memcpy(expectedBytes.data() + row * ELEMENT_STRIDE, one.m_bytes, sizeof(one.m_bytes));
                    // Set for a row out of range too: it posts an error, yet its length slot still
                    // holds the struct size.
                    expectedLengths[row] = sizeof(SQL_NUMERIC_STRUCT);
                    if (!one.m_warnings.empty())
                    {
                        // In "all cut", row 1 holds 1.5001, which (38, 0) cuts to 1, so its entry
                        // reads "2:01S07/1".
                        expectedPosts.push_back(std::to_string(row + 1) + ":" + one.m_warnings);
                    }
                }
                for (const std::uint32_t blockSize : blockSizes)
                {
                    for (const bool hasBitmap : {false, true})
                    {
                        SCOPED_TRACE(std::string(pattern.m_name) + ", target (" + std::to_string(target.m_precision) + "," +
                                     std::to_string(target.m_scale) + "), blocks of " + std::to_string(blockSize) +
                                     (hasBitmap ? ", bitmap" : ", lengths"));
                        SqlToCFunctorSettings settings;
                        settings.m_targetPrecision = target.m_precision;
                        settings.m_targetScale = target.m_scale;
                        settings.m_bufferLength = sizeof(SQL_NUMERIC_STRUCT);
                        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_DECIMAL, TDW_C_NUMERIC>, 0> converter(settings);
                        // One listener lives through the blocks of a run, so row numbers and posts
                        // carry on from one block to the next.
                        FunctorTest::BulkRowListener listener;
                        std::vector<unsigned char> bytes(ROWS * ELEMENT_STRIDE, FILL);
                        // Neither a struct length nor the NULL mark, so a slot that was not
                        // written stands out.
                        std::vector<SQLLEN> slots(ROWS, 0x5A5A);
                        for (std::uint32_t first = 0; first < ROWS; first += blockSize)
                        {
                            BulkSourceBlock block;
                            block.m_layout = BULK_LAYOUT_DECIMAL128;
                            block.m_rowCount = std::min(blockSize, ROWS - first);
                            block.m_data = data.data() + first * VALUE_STRIDE;
                            block.m_dataStride = static_cast<std::int32_t>(VALUE_STRIDE);
                            block.m_lengths = lengths.data() + first;
                            block.m_decimalScale = 4;
                            block.m_hasNullBitmap = hasBitmap;
                            block.m_nullBitmap.m_bytes = nullBits.data();
                            block.m_nullBitmap.m_size = nullBits.size();
                            // Data and lengths are moved to the block's first row by pointer, but
                            // the bitmap keeps its start and gets a bit offset, because a block
                            // may begin inside a byte: row 70 is bit 6 of byte 8.
                            block.m_nullBitmap.m_firstBit = first;
                            // The return value counts the rows gone through, including NULLs and
                            // rows that posted an error.
                            EXPECT_EQ(block.m_rowCount, converter.Convert(block, bytes.data() + first * ELEMENT_STRIDE, sizeof(SQL_NUMERIC_STRUCT),
                                                                          static_cast<std::int32_t>(ELEMENT_STRIDE), slots.data() + first,
                                                                          static_cast<std::int32_t>(sizeof(SQLLEN)), listener));
                            // The listener's row is 1-based and stands on the next row to convert:
                            // after a first block of 70 it is 71.
                            EXPECT_EQ(first + block.m_rowCount + 1, listener.m_row);
                        }
                        // Compared once the whole column is done, so a block that wrote into the
                        // rows of an earlier one is noticed as well.
                        EXPECT_EQ(expectedBytes, bytes);
                        EXPECT_EQ(expectedLengths, slots);
                        EXPECT_EQ(expectedPosts, listener.m_posted);
                    }
                }
            }
        }
    }
}

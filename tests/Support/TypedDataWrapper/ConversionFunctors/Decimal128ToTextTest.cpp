// A decimal128 read where it lies into SQL_C_CHAR and SQL_C_WCHAR text gives what the
// value-object road gives: the same bytes, reported lengths and warnings, for every buffer
// length from none to past the text, both leading-zero and zero-truncation settings, across
// the 10^19 steps of the digit writer and the 128-bit edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

#include "FunctorTestHelpers.h"

namespace
{
    using namespace Kelvo::Support;
    using Int128 = __int128;
    using UInt128 = unsigned __int128;
    using FunctorTest::Pow10Of128;

    // What one conversion left: the whole room and not just the stated buffer, the length it
    // reported, its return value and its posts.
    struct TextOutcome
    {
        std::vector<unsigned char> m_bytes;
        std::int32_t m_length = 0;
        // Only the narrow conversions assign this; a wide case keeps true on both roads, so it
        // takes no part in their comparison.
        bool m_isConverted = true;
        std::string m_warnings;

        bool operator==(const TextOutcome&) const = default;
    };

    // One call's input, kept together so that the same case can be run by either road.
    struct TextCase
    {
        Int128 m_value;
        std::int16_t m_scale;
        std::int32_t m_bufferLength;
        bool m_isWide;
        bool m_keepLeadingZero;
        bool m_truncateZero;
    };

    constexpr unsigned char TEXT_FILL = 0xA5;
    // More than the largest buffer length used, 90 bytes, so a write beyond the stated length
    // lands in filled room and shows as a difference.
    constexpr std::int32_t TEXT_ROOM = 200;

    // Runs one case by the road chosen. Everything but the source is the same for both, so a
    // difference in the outcome comes from the road.
    TextOutcome Convert(const TextCase& in_case, bool in_isInPlace)
    {
        TextOutcome outcome;
        outcome.m_bytes.assign(TEXT_ROOM, TEXT_FILL);
        // Goes in as the capacity of the buffer in bytes and comes back as the length of the text.
        outcome.m_length = in_case.m_bufferLength;
        FunctorTest::RecordingListener listener;
        // A buffer length of zero goes together with a null target, the call that asks for the
        // length alone.
        void* const target = (0 == in_case.m_bufferLength) ? nullptr : outcome.m_bytes.data();
        if (in_isInPlace)
        {
            if (in_case.m_isWide)
            {
                NumericTypesConversion::ConvertDecimal128ToWChar(&in_case.m_value, in_case.m_scale, target, outcome.m_length, ENC_UTF16_LE,
                                                                 listener, in_case.m_keepLeadingZero, in_case.m_truncateZero, true);
            }
            else
            {
                outcome.m_isConverted = NumericTypesConversion::ConvertDecimal128ToChar(
                    &in_case.m_value, in_case.m_scale, target, outcome.m_length, listener, in_case.m_keepLeadingZero,
                    in_case.m_truncateZero, true);
            }
        }
        else
        {
            TDWExactNumericType value;
            value.SetFromDecimal128(&in_case.m_value, in_case.m_scale);
            if (in_case.m_isWide)
            {
                NumericTypesConversion::ConvertExactNumericToWChar(value, 0, target, outcome.m_length, ENC_UTF16_LE, listener,
                                                                   in_case.m_keepLeadingZero, in_case.m_truncateZero, true);
            }
            else
            {
                outcome.m_isConverted = NumericTypesConversion::ConvertExactNumericToChar(
                    value, 0, target, outcome.m_length, listener, in_case.m_keepLeadingZero, in_case.m_truncateZero, true);
            }
        }
        outcome.m_warnings = listener.m_text;
        return outcome;
    }

    TEST(Decimal128ToTextTest, SameTextLengthsAndWarningsAsTheValueRoad)
    {
        const Int128 max38 = static_cast<Int128>(Pow10Of128(38) - 1);
        const Int128 max128 = static_cast<Int128>(~UInt128{0} >> 1);
        const Int128 min128 = -max128 - 1;
        const auto p19 = static_cast<Int128>(Pow10Of128(19));
        // 10^19 and its square, 10^38, with neighbours on both sides, are where a writer that
        // works in steps of 19 digits takes up another step; 10^38 still fits a signed 128-bit
        // integer.
        const Int128 values[] = {0, 1, -1, 5, -12345678, 10000, -10001, 1000, p19 - 1, p19, -p19, p19 + 1, p19 * p19 - 1, p19 * p19,
                                 -(p19 * p19) - 7, max38, -max38, max128, min128, max128 / 7, min128 / 3};
        const std::int16_t scales[] = {0, 1, 4, 18, 19, 38};
        std::size_t checked = 0;
        for (const Int128 value : values)
        {
            for (const std::int16_t scale : scales)
            {
                for (const bool isWide : {false, true})
                {
                    // The longest text here has 41 characters: a sign, 39 digits and a point. A
                    // length of 45 therefore goes past the text and its terminator. Wide buffers
                    // grow by two bytes, one UTF-16 unit at a time.
                    for (std::int32_t bufferLength = 0; bufferLength <= (isWide ? 2 * 45 : 45); bufferLength += (isWide ? 2 : 1))
                    {
                        // Bit 0 keeps the leading zero and bit 1 truncates zeros, so 0 to 3 are
                        // the four combinations.
                        for (const int flags : {0, 1, 2, 3})
                        {
                            const TextCase c{value, scale, bufferLength, isWide, 0 != (flags & 1), 0 != (flags & 2)};
                            const TextOutcome expected = Convert(c, false);
                            const TextOutcome actual = Convert(c, true);
                            EXPECT_TRUE(expected == actual)
                                << "value index " << (&value - values) << ", scale " << scale << (isWide ? ", wide" : ", narrow")
                                << ", buffer " << bufferLength << ", flags " << flags << ": length " << expected.m_length << " / "
                                << actual.m_length << ", warnings '" << expected.m_warnings << "' / '" << actual.m_warnings << "'";
                            ++checked;
                        }
                    }
                }
            }
        }
        // Fails if a change to the loops leaves few cases or none, when the comparisons would pass
        // without having shown much.
        EXPECT_GT(checked, 10000u);
    }

    // The wide text is the narrow text of the same capacity in characters, widened: a value
    // below one keeps its digits in a buffer that holds them (".5", not "0" cut), on both the
    // value road and the decimal128 road.
    TEST(Decimal128ToTextTest, WideTextIsTheNarrowTextOfTheSameCharacters)
    {
        struct Value
        {
            Int128 m_value;
            std::int16_t m_scale;
        };
        // Mostly values below one, where the leading zero is optional: {25, 2} is 0.25 and {7, 3}
        // is 0.007. {15, 1} and {123456, 3}, 1.5 and 123.456, have a whole part.
        const Value values[] = {{5, 1}, {-5, 1}, {1, 1}, {3, 1}, {25, 2}, {-25, 2}, {7, 3}, {0, 1}, {0, 3}, {15, 1}, {-15, 1}, {123456, 3}};
        for (const Value& v : values)
        {
            for (std::int32_t characters = 1; characters <= 12; ++characters)
            {
                for (const int flags : {0, 1, 2, 3})
                {
                    const bool keep = 0 != (flags & 1);
                    const bool truncateZero = 0 != (flags & 2);
                    // The narrow text is made once, by the decimal128 road, and is what both wide
                    // roads are held against.
                    const TextOutcome narrow = Convert({v.m_value, v.m_scale, characters, false, keep, truncateZero}, true);
                    for (const bool isInPlace : {false, true})
                    {
                        const TextOutcome wide = Convert({v.m_value, v.m_scale, 2 * characters, true, keep, truncateZero}, isInPlace);
                        const std::string where = "value " + std::to_string(static_cast<long long>(v.m_value)) + " scale " +
                                                  std::to_string(v.m_scale) + ", " + std::to_string(characters) + " characters, flags " +
                                                  std::to_string(flags) + (isInPlace ? ", decimal128" : ", value");
                        EXPECT_EQ(narrow.m_warnings, wide.m_warnings) << where;
                        if (!narrow.m_isConverted)
                        {
                            // The wide calls are judged by their length here: where the narrow one
                            // returns false, the wide one has to leave the capacity it was given.
                            EXPECT_EQ(2 * characters, wide.m_length) << where;
                            continue;
                        }
                        // Wide lengths are in bytes, two for each character. The assertion ends
                        // the test, since comparing characters of texts with different lengths
                        // would add nothing.
                        ASSERT_EQ(2 * narrow.m_length, wide.m_length) << where;
                        // The characters written and their terminator (the lengths report the whole text).
                        std::int32_t written = 0;
                        while ((written < characters) && (0 != narrow.m_bytes[written]))
                        {
                            ++written;
                        }
                        // One past the last character takes in the terminator. The bound by the
                        // capacity keeps the loop inside the buffer if no terminator was found.
                        for (std::int32_t i = 0; i < std::min(written + 1, characters); ++i)
                        {
                            // Digits, point and sign are ASCII, so in little-endian UTF-16 the
                            // narrow byte comes first and a zero byte follows.
                            EXPECT_EQ(narrow.m_bytes[i], wide.m_bytes[2 * i]) << where << ", character " << i;
                            EXPECT_EQ(0, wide.m_bytes[2 * i + 1]) << where << ", character " << i;
                        }
                    }
                }
            }
        }
        // The values of the report, by name.
        const Int128 half = 5;
        const Int128 minusHalf = -5;
        // The pairs hold pointers because the conversion reads the decimal at its address; half
        // and minusHalf outlive the loop.
        for (const auto& [value, text] : {std::pair{&half, std::u16string(u".5")}, std::pair{&minusHalf, std::u16string(u"-.5")}})
        {
            char16_t wideText[16] = {};
            std::int32_t length = sizeof(wideText);
            FunctorTest::RecordingListener listener;
            NumericTypesConversion::ConvertDecimal128ToWChar(value, 1, wideText, length, ENC_UTF16_LE, listener, false, false, true);
            EXPECT_EQ(text, std::u16string(wideText));
            // In bytes without the terminator: 4 for ".5" and 6 for "-.5".
            EXPECT_EQ(static_cast<std::int32_t>(2 * text.size()), length);
            EXPECT_EQ("", listener.m_text);
        }
    }

    TEST(Decimal128ToTextTest, WritesTheDigitsOfLargeMagnitudes)
    {
        // 10^19 + 1 at scale 4, and the 128-bit minimum at scale 0.
        const Int128 tenPow19Plus1 = static_cast<Int128>(Pow10Of128(19)) + 1;
        char text[64] = {};
        std::int32_t length = sizeof(text);
        FunctorTest::RecordingListener listener;
        EXPECT_TRUE(NumericTypesConversion::ConvertDecimal128ToChar(&tenPow19Plus1, 4, text, length, listener, true, false, true));
        // The 20 digits are split by scale 4 into 16 and 4, which with the point makes 21
        // characters. Below the 10^19 step the rest is just 1, so its leading zeros have to be
        // written out.
        EXPECT_STREQ("1000000000000000.0001", text);
        EXPECT_EQ(21, length);

        const Int128 min128 = -static_cast<Int128>(~UInt128{0} >> 1) - 1;
        // The first call replaced the capacity with 21. Without this reset the 40 characters of
        // the next text would not fit.
        length = sizeof(text);
        EXPECT_TRUE(NumericTypesConversion::ConvertDecimal128ToChar(&min128, 0, text, length, listener, true, false, true));
        EXPECT_STREQ("-170141183460469231731687303715884105728", text);
        // The listener served both calls, so this shows that neither of them posted anything.
        EXPECT_EQ("", listener.m_text);
    }
}

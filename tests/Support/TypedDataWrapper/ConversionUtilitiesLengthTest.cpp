/*
 * Checks how the conversion helpers treat lengths, text buffers and interval statuses. The copy
 * and widening tests pass a capacity in bytes through the length argument and read the size of the
 * full text, without its terminator, back from the same variable. Warnings go to StateListener,
 * which folds each one into a single number, so a whole run of reports can be compared as one
 * vector.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        // Records each warning as state * 10 + detail, in order of arrival. The detail is the
        // fractional truncation info for CONV_FRACTIONAL_TRUNCATION and the overflow info for
        // every other state, so the last digit must be read together with the state.
        class StateListener : public IConversionListener
        {
        public:
            void PostWarning(const ConversionResult& in_result) override
            {
                m_states.push_back(in_result.GetConversionState() * 10 +
                                   ((CONV_FRACTIONAL_TRUNCATION == in_result.GetConversionState())
                                        ? in_result.GetFractionalTruncationInfo()
                                        : in_result.GetOverflowInfo()));
            }

            std::vector<std::int32_t> m_states;
        };

        constexpr std::int32_t OUT_OF_RANGE_BUFFER = CONV_NUMERIC_OUT_OF_RANGE * 10 + 2;
    }

    TEST(ConversionUtilitiesLengthTest, NormalizeAndSaturate)
    {
        EXPECT_EQ(5, ConversionUtilities::NormalizeTargetLength(5));
        EXPECT_EQ(5, ConversionUtilities::NormalizeTargetLength(-5));
        // The largest magnitude still accepted for a negative length is 2147483642; one step
        // further, at -2147483643, the result drops to 0.
        EXPECT_EQ(2147483642, ConversionUtilities::NormalizeTargetLength(-2147483642));
        EXPECT_EQ(0, ConversionUtilities::NormalizeTargetLength(-2147483643));
        EXPECT_EQ(0, ConversionUtilities::NormalizeTargetLength(std::numeric_limits<std::int32_t>::min()));
        // 2^40 does not fit in 32 bits, so the result stops at the nearest limit instead of
        // keeping just the low bits, which would give 0.
        EXPECT_EQ(std::numeric_limits<std::int32_t>::max(), ConversionUtilities::SaturateLength(std::int64_t{1} << 40));
        EXPECT_EQ(std::numeric_limits<std::int32_t>::min(), ConversionUtilities::SaturateLength(-(std::int64_t{1} << 40)));
        EXPECT_EQ(-4, ConversionUtilities::SaturateLength(-4));
    }

    TEST(ConversionUtilitiesLengthTest, CopyCharDataIsWholeOrNothing)
    {
        struct Case
        {
            std::int32_t m_capacity;
            bool m_written;
        };
        // "NaN" needs 3 bytes plus a terminator: capacity 4 takes it, while capacity 3 leaves all
        // four 'x' bytes untouched and posts one warning.
        for (const Case& c : {Case{4, true}, Case{3, false}, Case{0, false}})
        {
            StateListener listener;
            char target[4] = {'x', 'x', 'x', 'x'};
            std::int32_t length = c.m_capacity;
            ConversionUtilities::CopyCharData("NaN", 3, target, length, listener, true);
            EXPECT_EQ(3, length);
            EXPECT_EQ(c.m_written ? std::string("NaN") : std::string("xxxx"), std::string(target, c.m_written ? 3 : 4));
            EXPECT_EQ(c.m_written ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{OUT_OF_RANGE_BUFFER}, listener.m_states);
        }
        StateListener listener;
        // A null target with capacity 0 only asks for the size, so the length comes back as 3 and
        // nothing is posted.
        std::int32_t length = 0;
        ConversionUtilities::CopyCharData("NaN", 3, nullptr, length, listener, true);
        EXPECT_EQ(3, length);
        EXPECT_TRUE(listener.m_states.empty());
    }

    TEST(ConversionUtilitiesLengthTest, CopyCharDataToEncodingWritesCodeUnits)
    {
        StateListener listener;
        unsigned char target[12];
        std::memset(target, 0xAA, sizeof(target));
        // Three UTF-16 units and a two-byte terminator take 8 of the 10 bytes, so the ninth byte
        // must still hold 0xAA.
        std::int32_t length = 10;
        ConversionUtilities::CopyCharDataToEncoding(kelvo_wstring("INF"), target, length, ENC_UTF16_BE, listener, true);
        EXPECT_EQ(6, length);
        EXPECT_EQ((std::vector<unsigned char>{0, 'I', 0, 'N', 0, 'F', 0, 0, 0xAA}), std::vector<unsigned char>(target, target + 9));
        // The call above overwrote the length, so it is set again. 7 bytes are one short of the 8
        // needed.
        length = 7;
        ConversionUtilities::CopyCharDataToEncoding(kelvo_wstring("INF"), target, length, ENC_UTF16_BE, listener, true);
        EXPECT_EQ(std::vector<std::int32_t>{OUT_OF_RANGE_BUFFER}, listener.m_states);
    }

    TEST(ConversionUtilitiesLengthTest, IntegerTextWidensOrZeroFills)
    {
        unsigned char target[6];
        std::memset(target, 0xAA, sizeof(target));
        std::int32_t length = 6;
        // False means that the text was written: 4 bytes of digits and 2 of terminator fill the 6
        // bytes exactly.
        EXPECT_FALSE(ConversionUtilities::ConvertIntegerTextToWChar("12", 2, target, length, ENC_UTF16_LE, true));
        EXPECT_EQ(4, length);
        EXPECT_EQ((std::vector<unsigned char>{'1', 0, '2', 0, 0, 0}), std::vector<unsigned char>(target, target + 6));
        std::memset(target, 0xAA, sizeof(target));
        // With 5 bytes the text no longer fits. The call returns true and zeroes exactly those 5
        // bytes, leaving the sixth at 0xAA.
        length = 5;
        EXPECT_TRUE(ConversionUtilities::ConvertIntegerTextToWChar("12", 2, target, length, ENC_UTF16_LE, true));
        EXPECT_EQ(4, length);
        EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0, 0, 0xAA}), std::vector<unsigned char>(target, target + 6));
        length = 0;
        EXPECT_FALSE(ConversionUtilities::ConvertIntegerTextToWChar("12", 2, nullptr, length, ENC_UTF32_LE, true));
        EXPECT_EQ(8, length);
    }

    TEST(ConversionUtilitiesLengthTest, EncodedBufferOnlyForAsciiText)
    {
        const unsigned char ascii[] = {'4', 0, '2', 0};
        ConversionUtilities::EncodedBuffer narrow = ConversionUtilities::AllocateEncodedBuffer(ascii, 4, ENC_UTF16_LE);
        // The size counts the terminator: two digits and a zero byte make 3.
        ASSERT_EQ(3u, narrow.m_size);
        EXPECT_STREQ("42", narrow.m_buffer.get());
        // The units are '4', U+00E9 and U+0101. One leading ASCII character is not enough to get a
        // buffer.
        const unsigned char accented[] = {'4', 0, 0xE9, 0x00, 0x01, 0x01};
        ConversionUtilities::EncodedBuffer none = ConversionUtilities::AllocateEncodedBuffer(accented, 6, ENC_UTF16_LE);
        EXPECT_EQ(0u, none.m_size);
        EXPECT_EQ(nullptr, none.m_buffer);
    }

    TEST(ConversionUtilitiesLengthTest, IntervalStatusReports)
    {
        const std::int32_t overflow = CONV_INTERVAL_FIELD_OVERFLOW * 10;
        const std::int32_t truncation = CONV_FRACTIONAL_TRUNCATION * 10;
        const std::int32_t invalid = CONV_INVALID_CHAR_VAL_FOR_CAST * 10 + 2;
        // Eight statuses yield six reports, so two of them post nothing. Both lists follow status
        // order and differ only in their last two entries, where the fit variant reports
        // truncation instead of overflow.
        const std::vector<std::int32_t> field = {invalid, overflow + 2, overflow + 1, overflow + 0, overflow + 1, overflow + 0};
        const std::vector<std::int32_t> fit = {invalid, overflow + 2, overflow + 1, overflow + 0, truncation + 0, truncation + 1};
        StateListener fieldListener;
        StateListener fitListener;
        for (std::int32_t status = 0; status <= 7; ++status)
        {
            ConversionUtilities::ReportIntervalFieldResult(status, fieldListener);
            ConversionUtilities::ReportIntervalFitResult(status, fitListener);
        }
        EXPECT_EQ(field, fieldListener.m_states);
        EXPECT_EQ(fit, fitListener.m_states);
    }
}

#include "Support/TypedDataWrapper/ConversionUtilities.h"

#include <algorithm>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::Support
{
    namespace
    {
        template <typename TChar>
        bool ParseSignImpl(const TChar*& io_cursor, std::size_t& io_length)
        {
            while ((io_length > 0) && (TChar(' ') == *io_cursor))
            {
                ++io_cursor;
                --io_length;
            }
            if (0 == io_length)
            {
                return true;
            }
            if (TChar('-') == *io_cursor)
            {
                ++io_cursor;
                --io_length;
                return false;
            }
            if (TChar('+') == *io_cursor)
            {
                ++io_cursor;
                --io_length;
            }
            return true;
        }

        /// The overflow information of a value that does not fit: above for non-negative,
        /// below for negative values.
        std::int32_t OverflowInfoOf(const TDWExactNumericType& in_value)
        {
            return in_value.IsPositive() ? CONV_INFO_ABOVE : CONV_INFO_BELOW;
        }
    }

    bool ConversionUtilities::CheckConversionResultUnsafe(
        IWarningListener* in_warningListener,
        const ConversionResult* in_conversionResult,
        std::int16_t in_columnNumber,
        std::int32_t in_rowNumber)
    {
        KELVO_ASSERT(in_warningListener);
        KELVO_ASSERT(in_conversionResult);
        return in_conversionResult->Check(in_warningListener, in_columnNumber, in_rowNumber, true);
    }

    bool ConversionUtilities::CheckConversionResult(
        IWarningListener* in_warningListener,
        std::unique_ptr<ConversionResult> in_conversionResult,
        std::int16_t in_columnNumber,
        std::int32_t in_rowNumber)
    {
        KELVO_ASSERT(in_conversionResult);
        return CheckConversionResultUnsafe(in_warningListener, in_conversionResult.get(), in_columnNumber, in_rowNumber);
    }

    bool ConversionUtilities::ConvertExactNumericToInt32(
        const TDWExactNumericType& in_value,
        IConversionListener& in_listener,
        std::int32_t& out_value)
    {
        bool overflow = false;
        const std::int32_t value = in_value.GetInt32(overflow);
        if (overflow)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(OverflowInfoOf(in_value)));
            return false;
        }
        out_value = value;
        return true;
    }

    bool ConversionUtilities::ConvertExactNumericToUInt32(
        const TDWExactNumericType& in_value,
        IConversionListener& in_listener,
        std::uint32_t& out_value)
    {
        bool overflow = false;
        const std::uint32_t value = in_value.GetUInt32(overflow);
        if (overflow)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(OverflowInfoOf(in_value)));
            return false;
        }
        out_value = value;
        return true;
    }

    char* ConversionUtilities::GetLeadingIntervalField(
        std::uint32_t in_value,
        bool in_isNegative,
        std::int32_t in_leadingPrecision,
        char* in_buffer,
        std::size_t in_bufferLength,
        bool in_pad)
    {
        KELVO_ASSERT(in_buffer);
        KELVO_ASSERT((in_leadingPrecision >= 0) && (in_bufferLength >= 2) &&
                     (static_cast<std::size_t>(in_leadingPrecision) <= in_bufferLength - 2));

        char digits[10];
        std::size_t digitCount = 0;
        std::uint32_t rest = in_value;
        do
        {
            digits[digitCount++] = static_cast<char>('0' + (rest % 10));
            rest /= 10;
        } while (0 != rest);

        const std::size_t width =
            in_pad ? std::max(digitCount, static_cast<std::size_t>(in_leadingPrecision)) : digitCount;
        const std::size_t needed = width + (in_isNegative ? 1 : 0) + 1;
        // A value wider than its precision is written whole, so the buffer must also hold
        // that text: never write in front of the buffer.
        KELVO_ASSERT_MSG(needed <= in_bufferLength, "in_bufferLength = %zu < %zu", in_bufferLength, needed);

        char* position = in_buffer + in_bufferLength - 1;
        *position = '\0';
        for (std::size_t i = 0; i < digitCount; ++i)
        {
            *--position = digits[i];
        }
        for (std::size_t i = digitCount; i < width; ++i)
        {
            *--position = '0';
        }
        if (in_isNegative)
        {
            *--position = '-';
        }
        return position;
    }

    bool ConversionUtilities::ParseSign(const char*& io_cursor, std::size_t& io_length)
    {
        return ParseSignImpl(io_cursor, io_length);
    }

    bool ConversionUtilities::ParseSign(const char16_t*& io_cursor, std::size_t& io_length)
    {
        return ParseSignImpl(io_cursor, io_length);
    }
}

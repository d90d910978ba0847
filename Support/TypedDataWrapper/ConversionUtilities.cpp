#include "Support/TypedDataWrapper/ConversionUtilities.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"
#include "Support/PlatformHooks.h"
#include "Support/kelvo_wstring.h"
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

    void ConversionUtilities::CopyCharData(
        const char* in_text,
        std::int32_t in_length,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener,
        bool in_nullTerminate)
    {
        const std::int64_t capacity = NormalizeTargetLength(io_targetLength);
        const std::int32_t length = NormalizeTargetLength(in_length);
        io_targetLength = length;
        if (nullptr == in_target)
        {
            return;
        }
        if (static_cast<std::int64_t>(length) + (in_nullTerminate ? 1 : 0) > capacity)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(CONV_INFO_NOT_GIVEN));
            return;
        }
        char* target = static_cast<char*>(in_target);
        std::memcpy(target, in_text, static_cast<std::size_t>(length));
        if (in_nullTerminate)
        {
            target[length] = '\0';
        }
    }

    void ConversionUtilities::CopyCharDataToEncoding(
        const kelvo_wstring& in_text,
        void* in_target,
        std::int32_t& io_targetLength,
        EncodingType in_encoding,
        IConversionListener& in_listener,
        bool in_nullTerminate)
    {
        const std::int64_t capacity = NormalizeTargetLength(io_targetLength);
        const std::int64_t unit = EncodingInfo::GetNumBytesInCodeUnit(in_encoding);
        const std::int64_t length = static_cast<std::int64_t>(in_text.GetLength()) * unit;
        io_targetLength = SaturateLength(length);
        if (nullptr == in_target)
        {
            return;
        }
        const std::int64_t room = in_nullTerminate ? (capacity - unit) : capacity;
        if (room >= length)
        {
            bool truncated = false;
            PlatformHooks::GetWStringConverter().ConvertFromWString(
                in_text, in_target, static_cast<std::int32_t>(room), in_encoding, &truncated);
            if (in_nullTerminate)
            {
                std::memset(static_cast<char*>(in_target) + length, 0, static_cast<std::size_t>(unit));
            }
            if (!truncated)
            {
                return;
            }
        }
        in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(CONV_INFO_NOT_GIVEN));
    }

    bool ConversionUtilities::ConvertIntegerTextToWChar(
        const char* in_text,
        std::int32_t in_count,
        void* in_target,
        std::int32_t& io_targetLength,
        EncodingType in_encoding,
        bool in_nullTerminate)
    {
        const std::int32_t capacity = NormalizeTargetLength(io_targetLength);
        const std::int64_t unit = EncodingInfo::GetNumBytesInCodeUnit(in_encoding);
        io_targetLength = SaturateLength(static_cast<std::int64_t>(in_count) * unit);
        if (nullptr == in_target)
        {
            return false;
        }
        return !PlatformHooks::GetWStringConverter().ConvertFromASCIIString(
            in_text, in_count, in_target, capacity, in_encoding, in_nullTerminate);
    }

    ConversionUtilities::EncodedBuffer ConversionUtilities::AllocateEncodedBuffer(
        const void* in_bytes,
        std::int32_t in_byteLength,
        EncodingType in_encoding)
    {
        const std::int32_t byteLength = NormalizeTargetLength(in_byteLength);
        const std::size_t size = static_cast<std::size_t>(byteLength / EncodingInfo::GetNumBytesInCodeUnit(in_encoding)) + 1;
        EncodedBuffer result;
        result.m_buffer = std::make_unique<char[]>(size);
        result.m_size = size;
        if (!PlatformHooks::GetWStringConverter().ConvertToASCIIString(
                in_bytes, byteLength, in_encoding, result.m_buffer.get(), static_cast<std::int32_t>(size)))
        {
            return EncodedBuffer();
        }
        return result;
    }

    void ConversionUtilities::ReportIntervalFieldResult(std::int32_t in_status, IConversionListener& in_listener)
    {
        switch (in_status)
        {
            case 1:
                in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
                break;
            case 2:
                in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(CONV_INFO_NOT_GIVEN));
                break;
            case 3:
            case 5:
                in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(CONV_INFO_BELOW));
                break;
            case 4:
            case 6:
                in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(CONV_INFO_ABOVE));
                break;
            default:
                break;
        }
    }

    void ConversionUtilities::ReportIntervalFitResult(std::int32_t in_status, IConversionListener& in_listener)
    {
        switch (in_status)
        {
            case 5:
                in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(CONV_INFO_ABOVE));
                break;
            case 6:
                in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(CONV_INFO_BELOW));
                break;
            default:
                ReportIntervalFieldResult(in_status, in_listener);
                break;
        }
    }
}

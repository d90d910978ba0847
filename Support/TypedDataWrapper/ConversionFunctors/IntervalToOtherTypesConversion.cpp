/*
 * Converts an interval value into narrow or wide text, an integer or a SQL_NUMERIC_STRUCT. For
 * text, FormatText lays out the fields in a scratch buffer, and ConvertToChar then fits the result
 * to the target. The two number conversions look only at the leading field and the fraction. The
 * conversions store the output length before their range checks and report through the listener,
 * as they return nothing. Range errors are posted before anything is written, the warning about a
 * cut fraction afterwards.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/IntervalToOtherTypesConversion.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include <sql.h>
#include <sqltypes.h>

#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/NumberConverter.h"

namespace Kelvo::Support
{
    using namespace SqlToCSupport;

    namespace
    {
        using Value = IntervalToOtherTypesConversion::Value;

        using UInt128 = unsigned __int128;

        /// 10^0 to 10^38.
        UInt128 PowerOfTen128(std::int32_t in_exponent) noexcept
        {
            // The largest power needed, 10^38, still fits, as 128 bits reach about 3.4 * 10^38. An
            // exponent of 0 gives 1.
            UInt128 power = 1;
            for (std::int32_t i = 0; i < in_exponent; ++i)
            {
                power *= 10;
            }
            return power;
        }

        void PutTwoDigits(char* out_text, std::uint32_t in_value) noexcept
        {
            // Only the last two digits are taken, so 123 would come out as 23; a field must be
            // below 100 to appear whole.
            out_text[0] = static_cast<char>('0' + (in_value / 10) % 10);
            out_text[1] = static_cast<char>('0' + in_value % 10);
        }
    }

    // The returned pointer leads into out_scratch and is valid only as long as that buffer. The
    // end of the text is given by out_length, not by a NUL. A day-to-second value reads like 5
    // 04:03:02.123.
    const char* IntervalToOtherTypesConversion::FormatText(
        const Value& in_value,
        std::int32_t in_leadingPrecision,
        std::int16_t in_secondsPrecision,
        bool in_pad,
        char (&out_scratch)[TEXT_SCRATCH],
        std::int32_t& out_length,
        std::int32_t& out_pointIndex)
    {
        // The leading field ends right-aligned before LEADING_END (where its NUL goes), and
        // the other fields follow it there, so the text is one run without a move.
        constexpr std::size_t LEADING_END = 11;
        const std::int32_t precision = std::clamp(in_leadingPrecision, 0, 9);
        const char* start = ConversionUtilities::GetLeadingIntervalField(
            in_value.m_fields[in_value.m_leadingUnit], in_value.m_isNegative, precision, out_scratch, LEADING_END + 1, in_pad);
        // Starts on the NUL of the leading field, so the next character overwrites it. The 11
        // bytes before it hold a sign and up to ten digits.
        char* position = out_scratch + LEADING_END;
        // Runs from the field after the leading one to the finest, and not at all when they are
        // the same. Year-month fields are joined by a hyphen; otherwise a space goes before the
        // hours and a colon before the rest.
        for (std::int32_t unit = in_value.m_leadingUnit + 1; unit <= in_value.m_finestUnit; ++unit)
        {
            *position++ = in_value.m_isYearMonth ? '-' : ((UNIT_HOUR == unit) ? ' ' : ':');
            PutTwoDigits(position, in_value.m_fields[unit]);
            position += 2;
        }
        out_pointIndex = -1;
        const std::int32_t digits = std::clamp<std::int32_t>(in_secondsPrecision, 0, 9);
        if (in_value.m_hasFraction && (digits > 0))
        {
            out_pointIndex = static_cast<std::int32_t>(position - start);
            *position++ = '.';
            // The fraction is counted in units of its last digit, not in billionths: with three
            // digits, 45 gives .045. The modulo keeps the value within its slot.
            std::uint32_t fraction = in_value.m_fraction % IntervalToOtherTypesConversion::POWERS_OF_TEN[digits];
            for (std::int32_t i = digits - 1; i >= 0; --i)
            {
                position[i] = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            position += digits;
        }
        out_length = static_cast<std::int32_t>(position - start);
        return start;
    }

    void IntervalToOtherTypesConversion::ConvertToChar(
        const Value& in_value,
        std::int32_t in_leadingPrecision,
        std::int16_t in_secondsPrecision,
        bool in_pad,
        std::int32_t in_bufferLength,
        EncodingType in_encoding,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const std::int32_t capacity = Capacity(in_bufferLength, io_targetLength);
        const bool isWide = ENC_INVALID != in_encoding;
        const std::int32_t unit = isWide ? EncodingInfo::GetNumBytesInCodeUnit(in_encoding) : 1;
        char scratch[TEXT_SCRATCH];
        std::int32_t point = -1;
        std::int32_t length = 0;
        // The cast is allowed because FormatText returns a pointer into the local scratch array,
        // which is writable; the narrow branch below puts a NUL into it.
        char* const text = const_cast<char*>(
            FormatText(in_value, in_leadingPrecision, in_secondsPrecision, in_pad, scratch, length, point));
        io_targetLength = length * unit;
        if (nullptr == in_target)
        {
            return;
        }
        const std::int32_t characters = capacity / unit;
        std::int32_t kept = length;
        // One more character is needed for the NUL. For 5 04:03:02.123 the length is 14 and the
        // point is at 10: room for 13 keeps 12 characters, 5 04:03:02.1, while room for 11 is
        // refused.
        if (characters < length + 1)
        {
            // Only fraction digits may go: the text up to its point must stay.
            if ((point < 0) || (characters - 1 < point + 1))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
                return;
            }
            kept = characters - 1;
        }
        if (isWide)
        {
            // A separate variable, so that io_targetLength keeps the length of the full text
            // whatever the call does with its argument.
            std::int32_t wideLength = capacity;
            ConversionUtilities::ConvertIntegerTextToWChar(text, kept, in_target, wideLength, in_encoding, true);
        }
        else
        {
            text[kept] = '\0';
            std::memcpy(in_target, text, static_cast<std::size_t>(kept) + 1);
        }
        if (kept < length)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(in_value.m_isNegative)));
        }
    }

    template <typename T>
    void IntervalToOtherTypesConversion::ConvertToInteger(
        const Value& in_value,
        std::int32_t in_bufferLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(T));
        if (ConversionUtilities::NormalizeTargetLength(in_bufferLength) < static_cast<std::int32_t>(sizeof(T)))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        const std::uint64_t magnitude = in_value.m_fields[in_value.m_leadingUnit];
        if (in_value.m_isNegative)
        {
            // The magnitude of the lowest T. For int8_t, -128 wraps in 64 bits and 0 minus that is
            // 128, so 128 is accepted and stored as -128, while 129 is refused.
            const std::uint64_t lowest =
                std::is_signed_v<T> ? (0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(std::numeric_limits<T>::min()))) : 0u;
            if (!std::is_signed_v<T> || (magnitude > lowest))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BELOW));
                return;
            }
            Store<T>(in_target, static_cast<T>(0 - static_cast<std::int64_t>(magnitude)));
        }
        else
        {
            if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_ABOVE));
                return;
            }
            Store<T>(in_target, static_cast<T>(magnitude));
        }
        if (in_value.m_hasFraction && (0 != in_value.m_fraction))
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(in_value.m_isNegative)));
        }
    }

    // The template body is in this source file, so others can link only to the types instantiated
    // here; a further integer type needs its own line.
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::int8_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::uint8_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::int16_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::uint16_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::int32_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::uint32_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::int64_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::uint64_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);

    // Works on an integer scaled by 10^scale: first the whole part, then the fraction brought to
    // the same scale. The sum stays below 10^precision, at most 10^38, so it fits 128 bits.
    void IntervalToOtherTypesConversion::ConvertToNumeric(
        const Value& in_value,
        std::int16_t in_secondsPrecision,
        std::int16_t in_precision,
        std::int16_t in_scale,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = NumericTypesConversion::SQL_NUMERIC_STRUCT_SIZE;
        constexpr std::int32_t largestPrecision = 38;
        const std::int32_t precision = std::clamp<std::int32_t>(in_precision, 0, largestPrecision);
        const std::int32_t scale = std::clamp<std::int32_t>(in_scale, 0, precision);
        const std::uint32_t whole = in_value.m_fields[in_value.m_leadingUnit];
        const bool hasFraction = in_value.m_hasFraction && (0 != in_value.m_fraction);
        // A negative zero is zero.
        const bool isNegative = in_value.m_isNegative && ((0 != whole) || hasFraction);

        // Only precision - scale digits are left before the point: with precision 5 and scale 2,
        // 999 fits and 1000 is refused.
        if (NumberConverter::CountDigitsUInt32(whole) > precision - scale)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(RangeKind(isNegative)));
            return;
        }
        UInt128 magnitude = static_cast<UInt128>(whole) * PowerOfTen128(scale);
        bool truncated = false;
        if (hasFraction)
        {
            if ((in_secondsPrecision < 0) || (in_secondsPrecision > 9))
            {
                in_listener.PostWarning(ConversionResult::MAKE_INVALID_FRACTIONAL_PRECISION());
                return;
            }
            // t: the fraction without its trailing zeros, needing d decimal places.
            std::uint32_t t = in_value.m_fraction;
            std::int32_t zeros = 0;
            // Ends only because hasFraction rules out 0, which would loop forever. With seconds
            // precision 6, 120000 becomes t = 12 with 4 zeros, so places is 2.
            while (0 == t % 10)
            {
                t /= 10;
                ++zeros;
            }
            const std::int32_t places = in_secondsPrecision - zeros;
            // More digits than places would mean a fraction of 1 or more: 123 with seconds
            // precision 2 is refused.
            if (NumberConverter::CountDigitsUInt32(t) > places)
            {
                in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_BUFFER));
                return;
            }
            // For t = 12 with 2 places, scale 3 adds 12 * 10 = 120.
            if (places <= scale)
            {
                magnitude += static_cast<UInt128>(t) * PowerOfTen128(scale - places);
            }
            else
            {
                // With scale 1 the same t adds 12 / 10 = 1. Something is certainly lost here,
                // because t does not end in 0 and its last digit lies past the scale.
                magnitude += t / IntervalToOtherTypesConversion::POWERS_OF_TEN[places - scale];
                truncated = true;
            }
        }

        SQL_NUMERIC_STRUCT numeric;
        std::memset(&numeric, 0, sizeof(numeric));
        numeric.precision = static_cast<SQLCHAR>(precision);
        numeric.scale = static_cast<SQLSCHAR>(scale);
        numeric.sign = isNegative ? 0 : 1;
        // The lowest byte goes first, as ODBC lays out val: 300 becomes 0x2C, 0x01 and then zeros.
        for (std::size_t i = 0; i < sizeof(numeric.val); ++i)
        {
            numeric.val[i] = static_cast<SQLCHAR>(magnitude & 0xFF);
            magnitude >>= 8;
        }
        // Written once, after the last possible refusal, so a refused conversion leaves the target
        // alone.
        Store(in_target, numeric);
        if (truncated)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(isNegative)));
        }
    }
}

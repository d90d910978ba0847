/*
 * Turns an integer, held as a sign and a 64-bit magnitude, into a bit, narrow or wide text, a
 * single-field interval or a numeric structure. The text bodies read the incoming io_targetLength
 * as room before they replace it; the fixed-size ones overwrite it at once. FormatText supplies
 * the digits of both text bodies, except that UTF-16LE targets with enough room get theirs
 * straight from a table of digit pairs. Values that do not fit are reported to the listener.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/SqlIntegerToCFunctor.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SingleFieldIntervalStruct.h"
#include "Support/TypedDataWrapper/NumberConverter.h"

namespace Kelvo::Support
{
    using namespace SqlToCSupport;

    namespace
    {
        /// The longest text: "-9223372036854775808" and "18446744073709551615", and a NUL.
        constexpr std::size_t INTEGER_TEXT_SCRATCH = SqlIntegerToCFunctor::MAX_TEXT_LENGTH + 1;

        /// Largest value a leading interval field holds.
        constexpr std::uint64_t INTEGER_INTERVAL_FIELD_LIMIT = 999999999;

        /// The UTF-16LE units of each number from 0 to 99 as two digits, the first in the
        /// low half (one four-byte store).
        constexpr auto UTF16_DIGIT_PAIRS = []
        {
            std::array<std::uint32_t, 100> pairs{};
            for (std::uint32_t i = 0; i < 100; ++i)
            {
                // For 42 the word is 0x00320034, which little-endian memory holds as 34 00 32 00:
                // "4", then "2".
                pairs[i] =
                    (static_cast<std::uint32_t>('0') + i / 10) | ((static_cast<std::uint32_t>('0') + i % 10) << 16);
            }
            return pairs;
        }();

        /// The in_digits decimal digits of in_value as UTF-16LE units from out_target, two
        /// at a time from the last.
        void WriteUtf16Digits(std::uint64_t in_value, std::int32_t in_digits, unsigned char* out_target) noexcept
        {
            static_assert(
                std::endian::native == std::endian::little, "the digit pairs are stored as little-endian words");
            std::uint64_t value = in_value;
            std::int32_t position = in_digits;
            // With 12345 and 5 digits, 45 goes to units 3 and 4, 23 to units 1 and 2, and the
            // remaining 1 to unit 0 below. in_digits must be the exact count: a larger one gives
            // leading zeros, a smaller one loses or garbles the leading digits.
            while (position >= 2)
            {
                position -= 2;
                // Copied with memcpy because the target may start at any address, even an odd one.
                std::memcpy(out_target + 2 * position, &UTF16_DIGIT_PAIRS[value % 100], 4);
                value /= 100;
            }
            if (0 != position)
            {
                out_target[0] = static_cast<unsigned char>('0' + value);
                out_target[1] = 0;
            }
        }
    }

    std::int32_t SqlIntegerToCFunctor::FormatText(Value in_value, char* out_text) noexcept
    {
        char* position = out_text;
        if (in_value.m_isNegative)
        {
            *position++ = '-';
        }
        // The end is counted from out_text, so the sign uses up part of the room. A minus with 19
        // digits and an unsigned value of 20 digits both take 20 characters, which is why the
        // result's error code is not looked at. The caller's buffer must hold INTEGER_TEXT_SCRATCH
        // characters.
        position = std::to_chars(position, out_text + INTEGER_TEXT_SCRATCH, in_value.m_magnitude).ptr;
        return static_cast<std::int32_t>(position - out_text);
    }

    void SqlIntegerToCFunctor::ToBit(
        Value in_value,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // Set ahead of the range checks, so the length is 1 even for a refused value, whose target
        // byte stays as it was.
        io_targetLength = 1;
        if (in_value.m_isNegative)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BELOW));
            return;
        }
        if (in_value.m_magnitude > 1)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_ABOVE));
            return;
        }
        Store<std::uint8_t>(in_target, static_cast<std::uint8_t>(in_value.m_magnitude));
    }

    void SqlIntegerToCFunctor::ToChar(
        Value in_value,
        std::int32_t in_bufferLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // Taken before io_targetLength is overwritten, since the incoming length is one of its two
        // inputs.
        const std::int32_t capacity = Capacity(in_bufferLength, io_targetLength);
        char text[INTEGER_TEXT_SCRATCH];
        const std::int32_t length = FormatText(in_value, text);
        // Without a target the call only measures: the full text length is returned whatever the
        // capacity, and no warning is posted.
        if (nullptr == in_target)
        {
            io_targetLength = length;
            return;
        }
        // Equality is refused too, because the NUL needs a place: "-123" has 4 characters and fits
        // a capacity of 5, not 4.
        if (length >= capacity)
        {
            // The text and its NUL need more than the buffer: nothing usable is written.
            io_targetLength = capacity;
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        char* target = static_cast<char*>(in_target);
        std::memcpy(target, text, static_cast<std::size_t>(length));
        target[length] = '\0';
        io_targetLength = length;
    }

    void SqlIntegerToCFunctor::ToWChar(
        Value in_value,
        std::int32_t in_bufferLength,
        EncodingType in_encoding,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // From here on io_targetLength holds the room in bytes, which both the direct path and
        // ConvertIntegerTextToWChar read.
        io_targetLength = Capacity(in_bufferLength, io_targetLength);
        if ((ENC_UTF16_LE == in_encoding) && (nullptr != in_target))
        {
            // The usual wide target: the digits written as UTF-16LE units where they go,
            // when they fit with the NUL.
            const std::int32_t sign = in_value.m_isNegative ? 1 : 0;
            const std::int32_t digits = NumberConverter::CountDigitsUInt64(in_value.m_magnitude);
            const std::int32_t length = sign + digits;
            // Room is in bytes, two per unit: -42 has 3 units, needs 8 bytes with its NUL and
            // reports 6. A text that does not fit falls through to the general conversion below,
            // which decides on the warning.
            if (2 * (length + 1) <= io_targetLength)
            {
                auto* target = static_cast<unsigned char*>(in_target);
                if (in_value.m_isNegative)
                {
                    target[0] = '-';
                    target[1] = 0;
                }
                WriteUtf16Digits(in_value.m_magnitude, digits, target + 2 * sign);
                target[2 * length] = 0;
                target[2 * length + 1] = 0;
                io_targetLength = 2 * length;
                return;
            }
        }
        // Reached for other encodings, for a null target and for UTF-16LE text that is too long; a
        // true result from the conversion means the buffer warning is due.
        char text[INTEGER_TEXT_SCRATCH];
        const std::int32_t length = FormatText(in_value, text);
        if (ConversionUtilities::ConvertIntegerTextToWChar(text, length, in_target, io_targetLength, in_encoding, true))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
        }
    }

    void SqlIntegerToCFunctor::ToInterval(
        Value in_value,
        bool in_isSignedSource,
        std::int32_t in_code,
        std::int32_t in_leadingPrecision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = SingleFieldIntervalStruct::SIZE;
        const bool isNegative = in_isSignedSource && in_value.m_isNegative;
        const std::int32_t digits = NumberConverter::CountDigitsUInt64(in_value.m_magnitude);
        // The precision is checked before the field's own limit. With a leading precision of 3,
        // 1234 has 4 digits, so a field of 0 is written and the overflow posted. The kind posted
        // here depends on whether the value is zero, not on its sign.
        if (in_leadingPrecision < digits)
        {
            SingleFieldIntervalStruct::Write(in_target, in_code, isNegative, 0, 0);
            in_listener.PostWarning(
                ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW((0 == in_value.m_magnitude) ? KIND_BELOW : KIND_ABOVE));
            return;
        }
        if (in_value.m_magnitude <= INTEGER_INTERVAL_FIELD_LIMIT)
        {
            SingleFieldIntervalStruct::Write(
                in_target, in_code, isNegative, static_cast<std::uint32_t>(in_value.m_magnitude), 0);
            return;
        }
        // Too large for the field: a signed source keeps the low 32 bits of its magnitude,
        // an unsigned one leaves the field 0.
        const std::uint32_t kept = in_isSignedSource ? static_cast<std::uint32_t>(in_value.m_magnitude) : 0u;
        // Only a leading precision of 10 or more gets here, as the magnitude has at least 10
        // digits. A signed 5000000000 leaves 705032704 in the field (5000000000 - 4294967296), and
        // the overflow is posted all the same.
        SingleFieldIntervalStruct::Write(in_target, in_code, isNegative, kept, 0);
        in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(RangeKind(isNegative)));
    }

    void SqlIntegerToCFunctor::ToNumeric(
        const TDWExactNumericType& in_value,
        std::int16_t in_precision,
        std::int16_t in_scale,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // The conversion is not given the length, so it stays the structure's size whatever
        // warning is posted.
        io_targetLength = NumericTypesConversion::SQL_NUMERIC_STRUCT_SIZE;
        NumericTypesConversion::ConvertExactNumericToSqlNumeric(in_value, in_target, in_precision, in_scale, in_listener);
    }
}

/*
 * Turns date, time and timestamp fields into text, either narrow or in the code units of a given
 * encoding. Fields are checked first, then the length is worked out and the digits go into fixed
 * positions; the wide methods build the narrow text in a local buffer and then widen it. The
 * length argument works both ways: it brings in the room and takes out the text length, so the
 * room must be read before it is overwritten. No state is kept between calls, and the reason for a
 * refusal goes to the listener.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/DateTimeTypesConversion.h"

#include <cstring>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::Support
{
    using namespace SqlToCSupport;

    namespace
    {
        constexpr std::uint32_t DATETIME_POWERS_OF_TEN[] = {
            1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

        /// Writes in_count digits of the value, zero-padded, right-aligned at in_at.
        void PutDigits(char* in_at, std::uint32_t in_value, int in_count) noexcept
        {
            // Works from the last digit back, so 7 in two places gives 07. Higher digits that do
            // not fit are dropped silently (12345 in four places gives 2345), so the ranges must
            // be checked beforehand.
            for (int i = in_count - 1; i >= 0; --i)
            {
                in_at[i] = static_cast<char>('0' + (in_value % 10));
                in_value /= 10;
            }
        }

        /// [-]YYYY-MM-DD; returns its length (10 or 11).
        std::int32_t PutDate(char* out_text, std::int16_t in_year, std::uint16_t in_month, std::uint16_t in_day) noexcept
        {
            char* position = out_text;
            std::uint32_t year = static_cast<std::uint32_t>(in_year);
            if (in_year < 0)
            {
                *position++ = '-';
                // Negated as an unsigned number, which cannot overflow: -44 was widened to
                // 4294967252, and 0 minus that is 44, giving -0044.
                year = 0u - year;
            }
            PutDigits(position, year, 4);
            position[4] = '-';
            PutDigits(position + 5, in_month, 2);
            position[7] = '-';
            PutDigits(position + 8, in_day, 2);
            return static_cast<std::int32_t>(position + 10 - out_text);
        }

        bool IsValidPrecision(std::int16_t in_precision) noexcept
        {
            // Nine is the limit because a fraction is held as nine decimal digits; the digit
            // buffer and the table of powers go no further.
            return (0 <= in_precision) && (in_precision <= 9);
        }

        /// The clock part of time and timestamp text after a prefix already in the target
        /// (in_prefixLength characters). False after numeric value out of range kind 2. A
        /// buffer cut of fraction digits posts string right truncation when one of the digits
        /// from the kept ones up to in_checkedDigits is not 0.
        bool PutClockText(
            std::int32_t in_prefixLength,
            std::uint16_t in_hour,
            std::uint16_t in_minute,
            std::uint16_t in_second,
            std::uint32_t in_fraction,
            std::int16_t in_precision,
            bool in_keepZeroFraction,
            int in_checkedDigits,
            char* in_target,
            std::int64_t in_capacity,
            IConversionListener& in_listener,
            std::int64_t& out_written)
        {
            // Must stay the same test as in the two callers, which use it for the length they
            // report; otherwise that length and the text would disagree.
            const bool shown = (in_precision > 0) && ((0 != in_fraction) || in_keepZeroFraction);
            // Room for the whole text with its NUL: 8 for the clock, 1 for the NUL and, with a
            // fraction, the point and its digits. Precision 3 without a prefix gives 13.
            std::int64_t full = in_prefixLength + (shown ? (in_precision + 10) : 9);
            std::int64_t digits = shown ? in_precision : 0;
            if (in_capacity < full)
            {
                const std::int64_t needed = in_prefixLength + (shown ? 10 : 9);
                if (in_capacity < needed)
                {
                    in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
                    return false;
                }
                // Each missing byte costs one fraction digit. With no prefix, precision 3 and
                // capacity 11, full is 13, so 3 - 2 = 1 digit stays. The minimum checked above
                // keeps the count from going below 0.
                digits -= full - in_capacity;
                full = in_capacity;
            }
            char* clock = in_target + in_prefixLength;
            PutDigits(clock, in_hour, 2);
            clock[2] = ':';
            PutDigits(clock + 3, in_minute, 2);
            clock[5] = ':';
            PutDigits(clock + 6, in_second, 2);
            clock[8] = '\0';
            out_written = in_prefixLength + 8;
            if (0 == digits)
            {
                return true;
            }
            char fraction[9];
            // All nine digits are laid out first, so that the kept ones are the most significant:
            // 5000000 becomes 005000000, and three digits of it are 005.
            PutDigits(fraction, in_fraction, 9);
            // The upper limit decides which losses count. ConvertTimeToChar passes 9, so digits
            // past the precision are reported too; ConvertTimestampToChar passes its precision, so
            // only digits cut for lack of room are. One warning is enough, hence the break.
            for (int i = static_cast<int>(digits); i < in_checkedDigits; ++i)
            {
                if ('0' != fraction[i])
                {
                    in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
                    break;
                }
            }
            clock[8] = '.';
            std::memcpy(clock + 9, fraction, static_cast<std::size_t>(digits));
            in_target[full - 1] = '\0';
            out_written = full - 1;
            return true;
        }

        /// Fields a timestamp's text has room for.
        bool FitsTimestampText(
            std::int16_t in_year,
            std::uint16_t in_month,
            std::uint16_t in_day,
            std::uint16_t in_hour,
            std::uint16_t in_minute,
            std::uint16_t in_second,
            std::uint32_t in_fraction) noexcept
        {
            // Tests only that each field fits its digit slot, not that the date exists: month 13
            // passes, year 10000 does not. Without it PutDigits would lose the high digits.
            return (in_year >= -9999) && (in_year <= 9999) && (in_month <= 99) && (in_day <= 99) && (in_hour <= 99) &&
                   (in_minute <= 99) && (in_second <= 99) && (in_fraction <= 999999999u);
        }
    }

    // The text is built locally and copied in one step, so a refused call leaves the target
    // untouched. The length is stored before the room is checked, so a caller with too small a
    // buffer still learns the length of the text.
    bool DateTimeTypesConversion::ConvertDateToChar(
        std::int16_t in_year,
        std::uint16_t in_month,
        std::uint16_t in_day,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener,
        bool in_terminate)
    {
        if (!TDWDate::IsValid(in_year, in_month, in_day))
        {
            in_listener.PostWarning(ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW());
            return false;
        }
        const std::int32_t capacity = ConversionUtilities::NormalizeTargetLength(io_targetLength);
        char text[MAX_DATE_TEXT + 1];
        const std::int32_t length = PutDate(text, in_year, in_month, in_day);
        io_targetLength = length;
        if (nullptr == in_target)
        {
            return true;
        }
        // The NUL counts only with in_terminate: -0044-03-15 has 11 characters and needs 12 bytes
        // with it, 11 without.
        if (capacity < length + (in_terminate ? 1 : 0))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return false;
        }
        text[length] = '\0';
        std::memcpy(in_target, text, static_cast<std::size_t>(length + (in_terminate ? 1 : 0)));
        return true;
    }

    void DateTimeTypesConversion::ConvertTimeToChar(
        std::uint16_t in_hour,
        std::uint16_t in_minute,
        std::uint16_t in_second,
        std::uint32_t in_fraction,
        std::int16_t in_precision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener,
        bool in_keepZeroFraction)
    {
        if (!TDWTime::IsValid(in_hour, in_minute, in_second, in_fraction))
        {
            in_listener.PostWarning(ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW());
            return;
        }
        if (!IsValidPrecision(in_precision))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_FRACTIONAL_PRECISION());
            return;
        }
        const std::int64_t capacity = ConversionUtilities::NormalizeTargetLength(io_targetLength);
        const bool shown = (in_precision > 0) && ((0 != in_fraction) || in_keepZeroFraction);
        // Length without the NUL: 8 for the clock, plus the point and the digits, so precision 6
        // gives 15. It stays the full length even when PutClockText shortens the fraction.
        io_targetLength = shown ? (in_precision + 9) : 8;
        if (nullptr == in_target)
        {
            return;
        }
        std::int64_t written = 0;
        PutClockText(
            0,
            in_hour,
            in_minute,
            in_second,
            in_fraction,
            in_precision,
            in_keepZeroFraction,
            9,
            static_cast<char*>(in_target),
            capacity,
            in_listener,
            written);
    }

    bool DateTimeTypesConversion::ConvertTimestampToChar(
        std::int16_t in_year,
        std::uint16_t in_month,
        std::uint16_t in_day,
        std::uint16_t in_hour,
        std::uint16_t in_minute,
        std::uint16_t in_second,
        std::uint32_t in_fraction,
        std::int16_t in_precision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener,
        bool in_keepZeroFraction)
    {
        if (!FitsTimestampText(in_year, in_month, in_day, in_hour, in_minute, in_second, in_fraction))
        {
            in_listener.PostWarning(ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW());
            return false;
        }
        if (!IsValidPrecision(in_precision))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_FRACTIONAL_PRECISION());
            return false;
        }
        // A negative length is no room at all here.
        const std::int64_t capacity = (io_targetLength < 0) ? 0 : io_targetLength;
        const bool shown = (in_precision > 0) && ((0 != in_fraction) || in_keepZeroFraction);
        const std::int32_t prefix = (in_year < 0) ? 12 : 11;
        io_targetLength = prefix + (shown ? (in_precision + 9) : 8);
        if (nullptr == in_target)
        {
            return true;
        }
        char date[MAX_DATE_TEXT + 1];
        PutDate(date, in_year, in_month, in_day);
        date[prefix - 1] = ' ';
        // The same minimum as in PutClockText. With less room that call posts the warning, and
        // skipping the copy here keeps the target untouched. With room 23, precision 6 and a
        // positive year, the date goes in and the clock then keeps two of its six fraction digits.
        if (capacity >= prefix + (shown ? 10 : 9))
        {
            std::memcpy(in_target, date, static_cast<std::size_t>(prefix));
        }
        std::int64_t written = 0;
        return PutClockText(
            prefix,
            in_hour,
            in_minute,
            in_second,
            in_fraction,
            in_precision,
            in_keepZeroFraction,
            in_precision,
            static_cast<char*>(in_target),
            capacity,
            in_listener,
            written);
    }

    // Works in two steps, the narrow text and then its widening. If the first step fails, it has
    // already posted the reason, and the caller's length is unchanged.
    void DateTimeTypesConversion::ConvertTimestampToWChar(
        const void* in_source,
        std::int16_t in_precision,
        EncodingType in_encoding,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener,
        bool in_keepZeroFraction)
    {
        const TDWTimestamp value = Load<TDWTimestamp>(in_source);
        char text[MAX_TIMESTAMP_TEXT + 1];
        // Room for the longest text, 12 + 8 + 1 + 9 = 30 characters, and its NUL, so the narrow
        // step never cuts digits; the caller's room matters only when widening.
        std::int32_t length = MAX_TIMESTAMP_TEXT + 1;
        if (!ConvertTimestampToChar(
                value.Year,
                value.Month,
                value.Day,
                value.Hour,
                value.Minute,
                value.Second,
                value.Fraction,
                in_precision,
                text,
                length,
                in_listener,
                in_keepZeroFraction))
        {
            return;
        }
        if (ConversionUtilities::ConvertIntegerTextToWChar(text, length, in_target, io_targetLength, in_encoding, true))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
        }
    }

    // Writes straight into the target without a local copy, because the room for the whole text is
    // checked first. Exactly 8 bytes are touched, as no NUL follows.
    bool DateTimeTypesConversion::ConvertCTimeToChar(
        std::uint16_t in_hour,
        std::uint16_t in_minute,
        std::uint16_t in_second,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        constexpr std::int32_t TIME_TEXT = 8;
        if (!TDWTime::IsValid(in_hour, in_minute, in_second, 0))
        {
            in_listener.PostWarning(ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW());
            return false;
        }
        const std::int32_t capacity = ConversionUtilities::NormalizeTargetLength(io_targetLength);
        io_targetLength = TIME_TEXT;
        if (nullptr == in_target)
        {
            return true;
        }
        if (capacity < TIME_TEXT)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return false;
        }
        char* text = static_cast<char*>(in_target);
        PutDigits(text, in_hour, 2);
        text[2] = ':';
        PutDigits(text + 3, in_minute, 2);
        text[5] = ':';
        PutDigits(text + 6, in_second, 2);
        return true;
    }

    bool DateTimeTypesConversion::ConvertCTimeToWChar(
        std::uint16_t in_hour,
        std::uint16_t in_minute,
        std::uint16_t in_second,
        void* in_target,
        std::int32_t& io_targetLength,
        EncodingType in_encoding,
        IConversionListener& in_listener)
    {
        constexpr std::int32_t TIME_TEXT = 8;
        const std::int32_t unit = static_cast<std::int32_t>(EncodingInfo::GetNumBytesInCodeUnit(in_encoding));
        const std::int32_t capacity = ConversionUtilities::NormalizeTargetLength(io_targetLength);
        char text[TIME_TEXT];
        // Room in whole characters, so the narrow step makes the room check for the wide text: a
        // capacity of 15 bytes with 2-byte units is 7 characters, and the warning comes from
        // there. The caller's length is then left as it was.
        std::int32_t length = (capacity / unit < TIME_TEXT) ? (capacity / unit) : TIME_TEXT;
        if (!ConvertCTimeToChar(in_hour, in_minute, in_second, text, length, in_listener))
        {
            return false;
        }
        io_targetLength = TIME_TEXT * unit;
        if (nullptr == in_target)
        {
            return true;
        }
        if (ConversionUtilities::ConvertIntegerTextToWChar(text, TIME_TEXT, in_target, io_targetLength, in_encoding, false))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return false;
        }
        return true;
    }

    // Builds the whole text locally before it looks at the room, since the text is either copied
    // complete or refused. A refusal leaves both the target and the length as they were.
    bool DateTimeTypesConversion::ConvertCTimestampToChar(
        std::int16_t in_year,
        std::uint16_t in_month,
        std::uint16_t in_day,
        std::uint16_t in_hour,
        std::uint16_t in_minute,
        std::uint16_t in_second,
        std::uint32_t in_fraction,
        std::int16_t in_precision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener,
        bool in_keepZeroFraction)
    {
        // The precision indexes the table of powers below, so its range is a precondition on the
        // caller here, not an error posted to the listener.
        KELVO_ASSERT_MSG(IsValidPrecision(in_precision), "Invalid precision %d, must be in [0, %d]", in_precision, 9);
        if (!TDWTimestamp::IsValid(in_year, in_month, in_day, in_hour, in_minute, in_second, in_fraction))
        {
            in_listener.PostWarning(ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW());
            return false;
        }
        // Exactly the longest text: 11 for the date, 1 for the space, 8 for the clock, 1 for the
        // point and 9 digits. No NUL is stored.
        char text[MAX_TIMESTAMP_TEXT];
        std::int32_t length = PutDate(text, in_year, in_month, in_day);
        text[length] = ' ';
        char* clock = text + length + 1;
        PutDigits(clock, in_hour, 2);
        clock[2] = ':';
        PutDigits(clock + 3, in_minute, 2);
        clock[5] = ':';
        PutDigits(clock + 6, in_second, 2);
        length += 9;
        // One unit of the last kept digit. With precision 3 the step is 1000000, so 123456789
        // gives the digits 123 and the rest 456789, which brings the truncation warning further
        // down.
        const std::uint32_t step = DATETIME_POWERS_OF_TEN[9 - in_precision];
        if ((in_precision > 0) && ((0U != in_fraction) || in_keepZeroFraction))
        {
            text[length] = '.';
            PutDigits(text + length + 1, in_fraction / step, in_precision);
            length += 1 + in_precision;
        }
        // A negative length is no room at all here.
        if (((io_targetLength < 0) ? 0 : io_targetLength) < length)
        {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR());
            return false;
        }
        io_targetLength = length;
        if (nullptr != in_target)
        {
            std::memcpy(in_target, text, static_cast<std::size_t>(length));
        }
        // Digits past the precision are not sent; the value still converts.
        if ((in_precision > 0) && (0U != (in_fraction % step)))
        {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
        }
        return true;
    }

    bool DateTimeTypesConversion::ConvertCTimestampToWChar(
        std::int16_t in_year,
        std::uint16_t in_month,
        std::uint16_t in_day,
        std::uint16_t in_hour,
        std::uint16_t in_minute,
        std::uint16_t in_second,
        std::uint32_t in_fraction,
        std::int16_t in_precision,
        void* in_target,
        std::int32_t& io_targetLength,
        EncodingType in_encoding,
        IConversionListener& in_listener,
        bool in_keepZeroFraction)
    {
        char text[MAX_TIMESTAMP_TEXT];
        // Equal to the array size, so the narrow step cannot run out of room, and a false return
        // from it means an invalid value.
        std::int32_t length = MAX_TIMESTAMP_TEXT;
        if (!ConvertCTimestampToChar(
                in_year, in_month, in_day, in_hour, in_minute, in_second, in_fraction, in_precision, text, length, in_listener, in_keepZeroFraction))
        {
            return false;
        }
        // The caller's room is tested only now. The narrow step may already have posted a
        // truncation warning; a listener that keeps just the last result then holds this one
        // instead.
        if (ConversionUtilities::ConvertIntegerTextToWChar(text, length, in_target, io_targetLength, in_encoding, false))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return false;
        }
        return true;
    }
}

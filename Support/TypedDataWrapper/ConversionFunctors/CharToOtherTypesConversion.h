#pragma once

#include <charconv>
#include <cstdint>
#include <memory>
#include <system_error>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToIntervalConversion.h"

namespace Kelvo::Support
{
    class IConversionListener;
    class IWideStreamConverter;
    class TDWExactNumericType;
    class TDWGuid;
    class TDWTimestamp;

    /// Reading values out of narrow character data (wide text is narrowed to one byte per
    /// code unit first), and re-encoding text; shared by the SQL-to-C, C-to-SQL and
    /// SQL-to-SQL conversions. Bytes are read as ASCII in place, independent of any locale;
    /// only the space (0x20) is trimmed. Every problem is posted to the listener, never
    /// thrown. The truncation-is-an-error flag is off when fetching and on for parameters.
    class CharToOtherTypesConversion
    {
    public:
        /// Re-encodes the source into the target (capacity in bytes; null: nothing written)
        /// with a terminator when in_nullTerminate is set; out_written receives the bytes
        /// written (terminator excluded), out_totalLength the bytes of the whole converted
        /// text. Text left out posts string right truncation, or its error form with
        /// in_truncationIsError. io_converter is reused when it converts the pair, else
        /// replaced.
        static void ConvertEncoding(
            const void* in_source,
            std::int32_t in_sourceLength,
            EncodingType in_sourceEncoding,
            void* in_target,
            std::int32_t in_capacity,
            EncodingType in_targetEncoding,
            std::int32_t& out_written,
            std::int64_t& out_totalLength,
            bool in_nullTerminate,
            bool in_truncationIsError,
            std::unique_ptr<IWideStreamConverter>& io_converter,
            IConversionListener& in_listener);

        /// Integers: the value in the width (fraction dropped toward zero) is stored; a dropped
        /// fraction posts fractional truncation (string right truncation error with the
        /// flag). False, with nothing stored, when nothing usable was read or the value is out
        /// of range.
        static bool ConvertToInt8(const char* in_text, std::int32_t in_length, bool in_truncationIsError, std::int8_t& out_value, IConversionListener& in_listener);
        static bool ConvertToUInt8(const char* in_text, std::int32_t in_length, bool in_truncationIsError, std::uint8_t& out_value, IConversionListener& in_listener);
        static bool ConvertToInt16(const char* in_text, std::int32_t in_length, bool in_truncationIsError, std::int16_t& out_value, IConversionListener& in_listener);
        static bool ConvertToUInt16(const char* in_text, std::int32_t in_length, bool in_truncationIsError, std::uint16_t& out_value, IConversionListener& in_listener);
        static bool ConvertToInt32(const char* in_text, std::int32_t in_length, bool in_truncationIsError, std::int32_t& out_value, IConversionListener& in_listener);
        static bool ConvertToUInt32(const char* in_text, std::int32_t in_length, bool in_truncationIsError, std::uint32_t& out_value, IConversionListener& in_listener);
        static bool ConvertToInt64(const char* in_text, std::int32_t in_length, bool in_truncationIsError, std::int64_t& out_value, IConversionListener& in_listener);
        static bool ConvertToUInt64(const char* in_text, std::int32_t in_length, bool in_truncationIsError, std::uint64_t& out_value, IConversionListener& in_listener);

        /// A decimal value; true on success.
        static bool ConvertToExactNumeric(const char* in_text, std::int32_t in_length, TDWExactNumericType& out_value, IConversionListener& in_listener);

        /// A float (in_isDouble clear) or double into out_value (may be null); the special
        /// words store infinities and a quiet NaN.
        static void ConvertToApproxNumeric(const char* in_text, std::int32_t in_length, void* out_value, IConversionListener& in_listener, bool in_isDouble);

        /// The same from wide text in in_encoding, narrowed first (a character above U+00FF
        /// posts invalid character value for cast).
        static void ConvertWCharToApproxNumeric(
            const void* in_text,
            std::int32_t in_byteLength,
            void* out_value,
            EncodingType in_encoding,
            IConversionListener& in_listener,
            bool in_isDouble);

        /// Interval text of a day-time kind (3 to 12 of the literal numbering) or a year-month
        /// kind (0 to 2); the status codes of CharToIntervalConversion. A kind of the other
        /// family is invalid text.
        static std::int32_t ConvertToDayTimeInterval(
            const char* in_text,
            std::int32_t in_length,
            CharToIntervalConversion::Record& out_record,
            std::int32_t in_kind,
            IntervalParserHolder* io_holder);

        static std::int32_t ConvertToYearMonthInterval(
            const char* in_text,
            std::int32_t in_length,
            CharToIntervalConversion::Record& out_record,
            std::int32_t in_kind,
            IntervalParserHolder* io_holder);

        /// True when a bit was stored (also with a fractional truncation).
        static bool ConvertToBit(const char* in_text, std::int32_t in_length, std::uint8_t& out_value, IConversionListener& in_listener);

        /// The GUID (also in braces or in its escape); false after posting.
        static bool ConvertToGuid(const char* in_text, std::int32_t in_length, TDWGuid& out_value, IConversionListener& in_listener);

        /// Date, time and timestamp text (also in their escapes); false when nothing was
        /// stored.
        static bool ConvertToDate(
            const char* in_text,
            std::int32_t in_length,
            bool in_truncationIsError,
            std::int16_t& out_year,
            std::uint16_t& out_month,
            std::uint16_t& out_day,
            IConversionListener& in_listener);

        static bool ConvertToTime(
            const char* in_text,
            std::int32_t in_length,
            bool in_truncationIsError,
            std::int16_t in_precision,
            std::uint16_t& out_hour,
            std::uint16_t& out_minute,
            std::uint16_t& out_second,
            std::uint32_t& out_fraction,
            IConversionListener& in_listener);

        static bool ConvertToTimestamp(
            const char* in_text,
            std::int32_t in_length,
            bool in_truncationIsError,
            std::int16_t in_precision,
            TDWTimestamp& out_value,
            IConversionListener& in_listener);

        /// Integer text, an optional sign and digits only (no spaces), read straight into T:
        /// 0 read, 1 not such text (the general reading decides), 2 above and 3 below the
        /// range of T.
        template <typename T>
        static int ReadPlainInteger(const char* in_text, std::int32_t in_length, T& out_value) noexcept
        {
            const char* begin = in_text;
            const char* const end = in_text + in_length;
            if ((begin < end) && ('+' == *begin))
            {
                ++begin;
            }
            if (begin == end)
            {
                return 1;
            }
            const std::from_chars_result result = std::from_chars(begin, end, out_value);
            if (end != result.ptr)
            {
                return 1;
            }
            if (std::errc::result_out_of_range == result.ec)
            {
                return ('-' == *begin) ? 3 : 2;
            }
            return (std::errc() == result.ec) ? 0 : 1;
        }

        /// The text between the first and last non-space characters.
        static void Trim(const char*& io_text, std::int32_t& io_length) noexcept;
    };
}

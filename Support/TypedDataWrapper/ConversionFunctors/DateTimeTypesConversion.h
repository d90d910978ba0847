#pragma once

#include <cstdint>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class IConversionListener;

    /// Text writers of dates, times and timestamps, shared by the SQL-to-C bodies and the
    /// C-to-SQL conversions. Fields go into fixed, zero-padded slots; nothing is allocated.
    /// A fractional precision outside 0..9 posts InvalidFractionalPrecision and writes
    /// nothing.
    class DateTimeTypesConversion
    {
    public:
        /// Longest texts without their NUL: a negative-year date, a time with nine fraction
        /// digits, a negative-year timestamp with nine fraction digits.
        static constexpr std::int32_t MAX_DATE_TEXT = 11;
        static constexpr std::int32_t MAX_TIME_TEXT = 18;
        static constexpr std::int32_t MAX_TIMESTAMP_TEXT = 30;

        /// [-]YYYY-MM-DD. An invalid date posts datetime field overflow (length untouched);
        /// a buffer shorter than the text (and its NUL with in_terminate) posts numeric value
        /// out of range kind 2 and writes nothing. True when text was produced or only the
        /// length was asked for.
        static bool ConvertDateToChar(
            std::int16_t in_year,
            std::uint16_t in_month,
            std::uint16_t in_day,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener,
            bool in_terminate);

        /// hh:mm:ss[.fff] with in_precision fraction digits when the fraction is not zero or
        /// in_keepZeroFraction is set; a short buffer drops fraction digits (string right
        /// truncation when a dropped digit is not 0), a buffer without room for hh:mm:ss, the
        /// point and the NUL posts numeric value out of range kind 2. The length out is the
        /// whole text's.
        static void ConvertTimeToChar(
            std::uint16_t in_hour,
            std::uint16_t in_minute,
            std::uint16_t in_second,
            std::uint32_t in_fraction,
            std::int16_t in_precision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener,
            bool in_keepZeroFraction);

        /// [-]YYYY-MM-DD hh:mm:ss[.fff] by the same rules; fields that do not fit their slots
        /// (a year beyond 9999) post datetime field overflow. True when text was produced or
        /// only the length was asked for.
        static bool ConvertTimestampToChar(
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
            bool in_keepZeroFraction);

        /// The timestamp text widened into the encoding.
        static void ConvertTimestampToWChar(
            const void* in_source,
            std::int16_t in_precision,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener,
            bool in_keepZeroFraction);

        // The parameter side: the text is whole or refused, with no terminator -----------

        /// hh:mm:ss of a C time. An invalid time posts datetime field overflow; the length
        /// becomes 8 (without a target only that); fewer than 8 bytes of room post numeric
        /// value out of range kind 2 and write nothing. True when written.
        static bool ConvertCTimeToChar(
            std::uint16_t in_hour,
            std::uint16_t in_minute,
            std::uint16_t in_second,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The same text in the code units of the encoding: the length becomes 8 units.
        static bool ConvertCTimeToWChar(
            std::uint16_t in_hour,
            std::uint16_t in_minute,
            std::uint16_t in_second,
            void* in_target,
            std::int32_t& io_targetLength,
            EncodingType in_encoding,
            IConversionListener& in_listener);

        /// [-]YYYY-MM-DD hh:mm:ss[.f] of a C timestamp with the first in_precision (0 to 9)
        /// fraction digits, written when the fraction is not 0 or in_keepZeroFraction is set.
        /// An invalid value posts datetime field overflow, a text longer than the room string
        /// right truncation (22001), and nothing is written; digits past the precision that
        /// are not 0 are dropped with string right truncation (01004). True when written.
        static bool ConvertCTimestampToChar(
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
            bool in_keepZeroFraction);

        /// The same text in the code units of the encoding; without room numeric value out
        /// of range kind 2.
        static bool ConvertCTimestampToWChar(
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
            bool in_keepZeroFraction);
    };
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include <sqltypes.h>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"

namespace Kelvo::Support
{
    class IConversionListener;

    /// The bodies of the date, time, timestamp and GUID sources (their text writers are
    /// DateTimeTypesConversion's). Sources are read from possibly unaligned addresses.
    class SqlDateTimeToCFunctor
    {
    public:
        static void DateToChar(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);
        static void DateToWChar(const void* in_source, EncodingType in_encoding, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);
        static void DateToTimestamp(const void* in_source, void* in_target, std::int32_t& io_targetLength);

        static void TimeToChar(
            const void* in_source,
            std::int16_t in_precision,
            bool in_keepZeroFraction,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);
        static void TimeToWChar(
            const void* in_source,
            std::int16_t in_precision,
            bool in_keepZeroFraction,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);
        static void TimeToTime(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);

        /// Today's local date with the time; the fraction cut to in_precision digits.
        static void TimeToTimestamp(
            const void* in_source,
            std::int16_t in_precision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The same with the date given: callers that convert many times read the date once.
        static void TimeToTimestampOn(
            const SQL_DATE_STRUCT& in_date,
            const void* in_source,
            std::int16_t in_precision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The local date at in_now (the process's time zone).
        static SQL_DATE_STRUCT LocalDate(std::time_t in_now) noexcept;

        static void TimestampToChar(
            const void* in_source,
            std::int16_t in_precision,
            bool in_keepZeroFraction,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The same from a timestamp's fixed text (TDWTimestamp::IsFixedText): where the text
        /// already is what the formatting writes and fits whole, it is copied as it stands;
        /// otherwise it is read into its value and written as above. Same bytes, length and
        /// warnings either way.
        static void TimestampTextToChar(
            const char* in_text,
            std::size_t in_size,
            std::int16_t in_precision,
            bool in_keepZeroFraction,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The wide form of TimestampTextToChar: the text widened as it stands where it is
        /// what the formatting writes, else the value written by ConvertTimestampToWChar.
        static void TimestampTextToWChar(
            const char* in_text,
            std::size_t in_size,
            std::int16_t in_precision,
            bool in_keepZeroFraction,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        static void TimestampToDate(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);
        static void TimestampToTime(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);
        /// The structure with the fraction cut to in_precision digits. Nine digits keep every
        /// value as it is: that case is a copy, inline, since bulk fetches run it per row.
        static void TimestampToTimestamp(
            const void* in_source,
            std::int16_t in_precision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener)
        {
            if (9 == in_precision)
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(SQL_TIMESTAMP_STRUCT));
                SqlToCSupport::Store(in_target, SqlToCSupport::Load<SQL_TIMESTAMP_STRUCT>(in_source));
                return;
            }
            TimestampToTimestampCut(in_source, in_precision, in_target, io_targetLength, in_listener);
        }

        static void TimestampToTimestampCut(
            const void* in_source,
            std::int16_t in_precision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The 36-character upper-case text; a capacity of 36 bytes or less posts numeric
        /// value out of range kind 2.
        static void GuidToChar(
            const void* in_source,
            std::int32_t in_bufferLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);
        static void GuidToWChar(
            const void* in_source,
            std::int32_t in_bufferLength,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);
        static void GuidToGuid(const void* in_source, void* in_target, std::int32_t& io_targetLength);
    };
}

/*
 * Turns date, time, timestamp and GUID values into C structs, narrow text or wide text. Sources
 * are loaded by copy, then either a struct is filled here or DateTimeTypesConversion formats the
 * text. Wide text mostly starts as narrow text in a local buffer, which WidenText then expands
 * into the caller's encoding. For text, io_targetLength brings the capacity in and takes the byte
 * length out, so a method must read the capacity before anything overwrites it. Lost digits, bad
 * fields and short buffers are posted to the listener, and no state is kept between calls.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/SqlDateTimeToCFunctor.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ctime>

#include <sqltypes.h>

#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/ConversionFunctors/DateTimeTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::Support
{
    using namespace SqlToCSupport;

    // The struct sizes are reported as target lengths, and GuidToGuid copies its 16 bytes raw, so
    // a platform with other sizes must fail to build.
    static_assert(sizeof(SQL_DATE_STRUCT) == 6, "SQL_DATE_STRUCT is 6 bytes");
    static_assert(sizeof(SQL_TIME_STRUCT) == 6, "SQL_TIME_STRUCT is 6 bytes");
    static_assert(sizeof(SQL_TIMESTAMP_STRUCT) == 16, "SQL_TIMESTAMP_STRUCT is 16 bytes");
    static_assert(sizeof(SQLGUID) == 16, "SQLGUID is 16 bytes");
    // Timestamp to timestamp loads the source directly as a SQL_TIMESTAMP_STRUCT, so the fraction
    // must sit where TDWTimestamp keeps it.
    static_assert(offsetof(SQL_TIMESTAMP_STRUCT, fraction) == offsetof(TDWTimestamp, Fraction), "same layout");

    namespace
    {
        // Indexed by precision: entry p is 10^(9 - p) billionths of a second, the weight of the
        // last digit kept. Entry 0 is a whole second, so a fraction below one second is dropped
        // entirely.
        constexpr std::uint32_t DATETIME_FRACTION_STEPS[] = {
            1000000000u, 100000000u, 10000000u, 1000000u, 100000u, 10000u, 1000u, 100u, 10u, 1u};

        /// The fraction cut to the precision's digits, and whether digits were dropped.
        std::uint32_t CutFraction(std::uint32_t in_fraction, std::int16_t in_precision, bool& out_cut) noexcept
        {
            // Nine digits keep every fraction: no division in the common bulk case.
            if (9 == in_precision)
            {
                out_cut = false;
                return in_fraction;
            }
            // The index is not checked here; both callers run IsFractionPrecision first. For
            // 123456789 at precision 3 the step is 1000000, the remainder 456789 and the result
            // 123000000, reported as cut. For 120000000 the remainder is 0, so dropping only zeros
            // is not a cut.
            const std::uint32_t step = DATETIME_FRACTION_STEPS[in_precision];
            const std::uint32_t remainder = in_fraction % step;
            out_cut = 0 != remainder;
            return in_fraction - remainder;
        }

        /// Widens narrow text (its NUL included) into the target; numeric value out of range
        /// kind 2 when it does not fit. The length out is in_length code units.
        void WidenText(
            const char* in_text,
            std::int32_t in_length,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener)
        {
            // io_targetLength goes in as the capacity and is overwritten with the text's length,
            // so a caller that still needs the old value must pass a copy.
            if (ConversionUtilities::ConvertIntegerTextToWChar(in_text, in_length, in_target, io_targetLength, in_encoding, true))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            }
        }

        /// The time of day of a time or timestamp into a time struct; a fraction, which the
        /// struct cannot hold, is truncated with its warning.
        template <typename Source>
        void StoreTimeOfDay(
            const Source& in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener)
        {
            // Length and value are in place before the warning, so a truncated fraction still
            // delivers the rest: 10:20:30.5 stores 10:20:30 and then posts.
            io_targetLength = static_cast<std::int32_t>(sizeof(SQL_TIME_STRUCT));
            SQL_TIME_STRUCT time{};
            time.hour = in_source.Hour;
            time.minute = in_source.Minute;
            time.second = in_source.Second;
            Store(in_target, time);
            if (0 != in_source.Fraction)
            {
                in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
            }
        }

        bool IsFractionPrecision(std::int16_t in_precision, IConversionListener& in_listener)
        {
            // These are the bounds of DATETIME_FRACTION_STEPS; another precision would index
            // outside the table. Callers return on false with the target unwritten.
            if ((in_precision < 0) || (in_precision > 9))
            {
                in_listener.PostWarning(ConversionResult::MAKE_INVALID_FRACTIONAL_PRECISION());
                return false;
            }
            return true;
        }
    }

    void SqlDateTimeToCFunctor::DateToChar(
        const void* in_source,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const TDWDate date = Load<TDWDate>(in_source);
        DateTimeTypesConversion::ConvertDateToChar(
            date.Year, date.Month, date.Day, in_target, io_targetLength, in_listener, true);
    }

    void SqlDateTimeToCFunctor::DateToWChar(
        const void* in_source,
        EncodingType in_encoding,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const TDWDate date = Load<TDWDate>(in_source);
        // The text is formatted locally, so that only the widening deals with the caller's
        // capacity. If the formatter returns false, WidenText is not reached, and the target and
        // io_targetLength stay as they were.
        char text[DateTimeTypesConversion::MAX_DATE_TEXT + 1];
        std::int32_t length = DateTimeTypesConversion::MAX_DATE_TEXT;
        if (DateTimeTypesConversion::ConvertDateToChar(date.Year, date.Month, date.Day, text, length, in_listener, false))
        {
            WidenText(text, length, in_encoding, in_target, io_targetLength, in_listener);
        }
    }

    void SqlDateTimeToCFunctor::DateToTimestamp(const void* in_source, void* in_target, std::int32_t& io_targetLength)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(SQL_TIMESTAMP_STRUCT));
        const TDWDate date = Load<TDWDate>(in_source);
        // Value initialisation supplies midnight and a zero fraction. Nothing is lost on the way,
        // so the method takes no listener.
        SQL_TIMESTAMP_STRUCT value{};
        value.year = date.Year;
        value.month = date.Month;
        value.day = date.Day;
        Store(in_target, value);
    }

    void SqlDateTimeToCFunctor::TimeToChar(
        const void* in_source,
        std::int16_t in_precision,
        bool in_keepZeroFraction,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const TDWTime time = Load<TDWTime>(in_source);
        DateTimeTypesConversion::ConvertTimeToChar(
            time.Hour, time.Minute, time.Second, time.Fraction, in_precision, in_target, io_targetLength, in_listener, in_keepZeroFraction);
    }

    void SqlDateTimeToCFunctor::TimeToWChar(
        const void* in_source,
        std::int16_t in_precision,
        bool in_keepZeroFraction,
        EncodingType in_encoding,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // The narrow text is cut to the characters the wide buffer holds, then widened
        // whole; the length out is the whole text's.
        const TDWTime time = Load<TDWTime>(in_source);
        // Needed twice, first to limit the narrow text and then as the size of the wide buffer, so
        // it is taken before io_targetLength changes.
        const std::int32_t capacity = ConversionUtilities::NormalizeTargetLength(io_targetLength);
        const std::int32_t unit = EncodingInfo::GetNumBytesInCodeUnit(in_encoding);
        // Decided here because the formatter's result is not used below. The formatter still runs
        // on invalid input, so that what it posts reaches the listener; the method then returns
        // with io_targetLength unchanged.
        const bool valid = TDWTime::IsValid(time.Hour, time.Minute, time.Second, time.Fraction) &&
                           (0 <= in_precision) && (in_precision <= 9);
        char text[DateTimeTypesConversion::MAX_TIME_TEXT + 1];
        // Keeps strlen below well defined and skips the widening if the formatter writes nothing.
        text[0] = '\0';
        // A UTF-16 buffer of 12 bytes gives 12 / 2 = 6 narrow characters, the NUL among them. The
        // upper limit is the size of text, so a large caller buffer cannot send the formatter past
        // its end.
        std::int32_t length = std::min<std::int32_t>(capacity / unit, DateTimeTypesConversion::MAX_TIME_TEXT + 1);
        DateTimeTypesConversion::ConvertTimeToChar(
            time.Hour,
            time.Minute,
            time.Second,
            time.Fraction,
            in_precision,
            (nullptr == in_target) ? nullptr : text,
            length,
            in_listener,
            in_keepZeroFraction);
        if (!valid)
        {
            return;
        }
        if ((nullptr != in_target) && ('\0' != text[0]))
        {
            // WidenText replaces the length it gets with that of the possibly cut text, so it
            // works on a copy. The text is measured with strlen because length may already be that
            // of the longer, uncut text.
            std::int32_t wideLength = capacity;
            WidenText(text, static_cast<std::int32_t>(std::strlen(text)), in_encoding, in_target, wideLength, in_listener);
        }
        // Set last, and also for a null target: 12:34:56 is 8 characters, so UTF-16 reports 8 * 2
        // = 16 bytes, the terminator not counted.
        io_targetLength = length * unit;
    }

    void SqlDateTimeToCFunctor::TimeToTime(
        const void* in_source,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const TDWTime time = Load<TDWTime>(in_source);
        // The fraction is passed as 0 because it does not reach the struct and must not cause a
        // refusal. An invalid hour, minute or second leaves both target and length untouched.
        if (!TDWTime::IsValid(time.Hour, time.Minute, time.Second, 0))
        {
            in_listener.PostWarning(ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW());
            return;
        }
        StoreTimeOfDay(time, in_target, io_targetLength, in_listener);
    }

    void SqlDateTimeToCFunctor::TimeToTimestamp(
        const void* in_source,
        std::int16_t in_precision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // Reads the clock and the time zone on each call, which is why block conversion calls
        // TimeToTimestampOn with a date it already has.
        TimeToTimestampOn(LocalDate(std::time(nullptr)), in_source, in_precision, in_target, io_targetLength, in_listener);
    }

    SQL_DATE_STRUCT SqlDateTimeToCFunctor::LocalDate(std::time_t in_now) noexcept
    {
        std::tm local{};
        // The reentrant form fills the local struct instead of storage shared between threads.
        localtime_r(&in_now, &local);
        SQL_DATE_STRUCT date{};
        // tm_year counts from 1900 and tm_mon from 0, while tm_mday already starts at 1: 124, 0
        // and 15 become 2024, 1 and 15.
        date.year = static_cast<SQLSMALLINT>(local.tm_year + 1900);
        date.month = static_cast<SQLUSMALLINT>(local.tm_mon + 1);
        date.day = static_cast<SQLUSMALLINT>(local.tm_mday);
        return date;
    }

    void SqlDateTimeToCFunctor::TimeToTimestampOn(
        const SQL_DATE_STRUCT& in_date,
        const void* in_source,
        std::int16_t in_precision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // The struct's size is fixed, so the length is set even when the precision is then refused
        // and nothing is stored.
        io_targetLength = static_cast<std::int32_t>(sizeof(SQL_TIMESTAMP_STRUCT));
        if (!IsFractionPrecision(in_precision, in_listener))
        {
            return;
        }
        const TDWTime time = Load<TDWTime>(in_source);
        bool cut = false;
        // At precision 6 a fraction of 123456789 becomes 123456000 and is posted as truncated, but
        // the timestamp is still stored below.
        const std::uint32_t fraction = CutFraction(time.Fraction, in_precision, cut);
        if (cut)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
        }
        SQL_TIMESTAMP_STRUCT value{};
        value.year = in_date.year;
        value.month = in_date.month;
        value.day = in_date.day;
        value.hour = time.Hour;
        value.minute = time.Minute;
        value.second = time.Second;
        value.fraction = fraction;
        Store(in_target, value);
    }

    void SqlDateTimeToCFunctor::TimestampToChar(
        const void* in_source,
        std::int16_t in_precision,
        bool in_keepZeroFraction,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const TDWTimestamp value = Load<TDWTimestamp>(in_source);
        // TimestampTextCopyRule predicts the text written here. A change to this formatting must
        // be matched there, or copied rows and formatted rows would differ.
        DateTimeTypesConversion::ConvertTimestampToChar(
            value.Year,
            value.Month,
            value.Day,
            value.Hour,
            value.Minute,
            value.Second,
            value.Fraction,
            in_precision,
            in_target,
            io_targetLength,
            in_listener,
            in_keepZeroFraction);
    }

    // The sign of io_targetLength is tested before the cast, since a negative value would become a
    // huge size. The comparison is strict to leave a byte for the NUL: a text with three fraction
    // digits has 23 bytes and needs a capacity of 24. At 23, or without a target, the formatting
    // path below decides what is cut and posted.
    void SqlDateTimeToCFunctor::TimestampTextToChar(
        const char* in_text,
        std::size_t in_size,
        std::int16_t in_precision,
        bool in_keepZeroFraction,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // Room for the whole text and its NUL: nothing is cut and nothing is posted.
        if ((nullptr != in_target) && (io_targetLength > 0) && (static_cast<std::size_t>(io_targetLength) > in_size) &&
            TimestampTextCopyRule(in_precision, in_keepZeroFraction).IsAsWritten(in_text, in_size))
        {
            CopyTimestampText(in_text, in_size, in_target);
            io_targetLength = static_cast<std::int32_t>(in_size);
            return;
        }
        // io_targetLength has not been touched on this path, so TimestampToChar still sees the
        // caller's capacity.
        TDWTimestamp value;
        value.ReadFixedFields(in_text, in_size);
        TimestampToChar(&value, in_precision, in_keepZeroFraction, in_target, io_targetLength, in_listener);
    }

    void SqlDateTimeToCFunctor::TimestampTextToWChar(
        const char* in_text,
        std::size_t in_size,
        std::int16_t in_precision,
        bool in_keepZeroFraction,
        EncodingType in_encoding,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // Unlike the narrow form there is no test for room, because WidenText posts the warning
        // itself when the text does not fit. A 23-byte text ending in .120 is widened directly at
        // precision 3; at precision 6 the rule expects 26 bytes, so the value is read and
        // formatted anew.
        if (TimestampTextCopyRule(in_precision, in_keepZeroFraction).IsAsWritten(in_text, in_size))
        {
            WidenText(in_text, static_cast<std::int32_t>(in_size), in_encoding, in_target, io_targetLength, in_listener);
            return;
        }
        TDWTimestamp value;
        value.ReadFixedFields(in_text, in_size);
        DateTimeTypesConversion::ConvertTimestampToWChar(
            &value, in_precision, in_encoding, in_target, io_targetLength, in_listener, in_keepZeroFraction);
    }

    void SqlDateTimeToCFunctor::TimestampToDate(
        const void* in_source,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(SQL_DATE_STRUCT));
        const TDWTimestamp value = Load<TDWTimestamp>(in_source);
        SQL_DATE_STRUCT date{};
        date.year = value.Year;
        date.month = value.Month;
        date.day = value.Day;
        Store(in_target, date);
        // Checked after the store, so the date is delivered either way. Midnight exactly converts
        // silently, while one second past midnight posts the truncation.
        if ((0 != value.Hour) || (0 != value.Minute) || (0 != value.Second) || (0 != value.Fraction))
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
        }
    }

    void SqlDateTimeToCFunctor::TimestampToTime(
        const void* in_source,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // The date part is dropped without a warning; only a fraction posts one. The fields are
        // not validated as they are in TimeToTime.
        StoreTimeOfDay(Load<TDWTimestamp>(in_source), in_target, io_targetLength, in_listener);
    }

    void SqlDateTimeToCFunctor::TimestampToTimestampCut(
        const void* in_source,
        std::int16_t in_precision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // The inline TimestampToTimestamp handles precision 9 itself and sends every other value
        // here, including those out of range, so the check below is the one that refuses them.
        io_targetLength = static_cast<std::int32_t>(sizeof(SQL_TIMESTAMP_STRUCT));
        if (!IsFractionPrecision(in_precision, in_listener))
        {
            return;
        }
        // Loaded in the target's own type, so that all fields but the fraction pass through
        // unchanged.
        SQL_TIMESTAMP_STRUCT value = Load<SQL_TIMESTAMP_STRUCT>(in_source);
        bool cut = false;
        value.fraction = CutFraction(value.fraction, in_precision, cut);
        Store(in_target, value);
        if (cut)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
        }
    }

    void SqlDateTimeToCFunctor::GuidToChar(
        const void* in_source,
        std::int32_t in_bufferLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const std::int32_t capacity = Capacity(in_bufferLength, io_targetLength);
        // When the buffer is refused, this is the length the caller gets back: the capacity, not
        // the length needed.
        io_targetLength = capacity;
        // Equality is refused too: 36 bytes would hold the characters but not the NUL. The test
        // also applies when there is no target.
        if (capacity <= static_cast<std::int32_t>(TDWGuid::TEXT_LENGTH))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        io_targetLength = static_cast<std::int32_t>(TDWGuid::TEXT_LENGTH);
        if (nullptr != in_target)
        {
            const TDWGuid guid = Load<TDWGuid>(in_source);
            char text[TDWGuid::TEXT_LENGTH + 1];
            guid.ToString(text, true);
            // Copies 37 bytes, NUL included, while the reported length stays 36.
            std::memcpy(in_target, text, sizeof(text));
        }
    }

    void SqlDateTimeToCFunctor::GuidToWChar(
        const void* in_source,
        std::int32_t in_bufferLength,
        EncodingType in_encoding,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const std::int32_t capacity = Capacity(in_bufferLength, io_targetLength);
        const std::int32_t unit = EncodingInfo::GetNumBytesInCodeUnit(in_encoding);
        // All 37 characters must fit, NUL included: 74 bytes in UTF-16, 148 in UTF-32. On refusal
        // io_targetLength keeps the value it came with, unlike in GuidToChar.
        if (capacity < static_cast<std::int32_t>(TDWGuid::TEXT_LENGTH + 1) * unit)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        const TDWGuid guid = Load<TDWGuid>(in_source);
        char text[TDWGuid::TEXT_LENGTH + 1];
        guid.ToString(text, true);
        // WidenText takes its room from io_targetLength, so the capacity worked out above has to
        // be put there first. It comes back as 36 code units, 72 bytes in UTF-16.
        io_targetLength = capacity;
        WidenText(text, static_cast<std::int32_t>(TDWGuid::TEXT_LENGTH), in_encoding, in_target, io_targetLength, in_listener);
    }

    void SqlDateTimeToCFunctor::GuidToGuid(const void* in_source, void* in_target, std::int32_t& io_targetLength)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(SQLGUID));
        // The bytes are taken as they stand, with no reordering of the GUID's fields. Without a
        // target only the length of 16 is reported.
        if (nullptr != in_target)
        {
            std::memcpy(in_target, in_source, sizeof(SQLGUID));
        }
    }
}

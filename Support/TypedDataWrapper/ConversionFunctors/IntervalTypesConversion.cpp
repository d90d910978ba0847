/*
 * Turns the interval structure an application passes as a parameter into text, an exact numeric or
 * one of the SQL interval value classes. ReadCInterval first decodes the raw bytes into a Value,
 * and the conversions work from that Value. The two text conversions share one path that checks
 * the fields, formats them into a scratch on the caller's stack and copies the result only if it
 * fits. The numeric conversions do their own range checks, while interval to interval regroups the
 * units, rescales the fraction and ends in StoreSqlInterval. Problems go to the listener, and
 * nothing is kept between calls.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/IntervalTypesConversion.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include <sqltypes.h>

#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::Support
{
    using SqlToCSupport::KIND_BUFFER;
    using SqlToCSupport::Load;
    using SqlToCSupport::RangeKind;
    using SqlToCSupport::Store;
    using SqlToCSupport::TruncationKind;

    // The application's structure as it is read: 28 bytes, the sign at 4, the fields at 8
    // (year or day), 12 (month or hour: the two unions overlap), 16, 20 and the fraction at 24.
    static_assert(sizeof(SQL_INTERVAL_STRUCT) == IntervalTypesConversion::C_INTERVAL_SIZE, "interval structure of 28 bytes");
    // ReadCInterval finds a field at 8 + 4 * unit, so year and day (unit 0) must share byte 8, and
    // month and hour (unit 1) byte 12. A layout that differs would load the wrong fields.
    static_assert(offsetof(SQL_INTERVAL_STRUCT, interval_sign) == 4, "sign at byte 4");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.year_month.year) == 8, "year at byte 8");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.day) == 8, "day at byte 8");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.year_month.month) == 12, "month at byte 12");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.hour) == 12, "hour at byte 12");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.minute) == 16, "minute at byte 16");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.second) == 20, "second at byte 20");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.fraction) == 24, "fraction at byte 24");
    static_assert(sizeof(SQLSMALLINT) == 2 && sizeof(SQLUINTEGER) == 4, "16-bit sign, 32-bit fields");

    namespace
    {
        using IntervalEngine = IntervalToOtherTypesConversion;

        // Byte of unit 0, not of the type's own first field: MINUTE TO SECOND starts at unit 2,
        // byte 8 + 4 * 2 = 16.
        constexpr std::uint32_t C_INTERVAL_FIRST_FIELD = 8;
        constexpr std::uint32_t C_INTERVAL_FRACTION = 24;

        /// The largest field of the clock or calendar below the given unit.
        std::uint32_t CIntervalTrailingLimit(bool in_isYearMonth, std::int32_t in_unit) noexcept
        {
            // Month is the one unit that can trail in this family.
            if (in_isYearMonth)
            {
                return 11U;
            }
            // Unit 0 does not come here, because the caller starts one past the leading unit; what
            // is left after hour is minute and second. A second of 60 is over the limit.
            return (IntervalEngine::UNIT_HOUR == in_unit) ? 23U : 59U;
        }

        /// Digits of an unsigned value; 0 has one.
        std::int32_t CIntervalDigits(std::uint64_t in_value) noexcept
        {
            // Since 0 counts as one digit, a caller that allows zero digits has to test for zero
            // before it compares.
            return NumberConverter::CountDigitsUInt64(in_value);
        }

        /// 10^in_exponent from the 64-bit table; 10^19 stands for every larger exponent, which
        /// already decides every comparison with a 32-bit fraction.
        std::uint64_t CIntervalPowerOfTen(std::int32_t in_exponent) noexcept
        {
            // Only the upper end is clamped, so the exponent must not be negative: the cast would
            // make it huge. Going from precision 25 to 3 asks for 10^22 and gets 10^19; a 32-bit
            // fraction divided by either gives 0 with the same remainder.
            return NumberConverter::PowerOfTen(static_cast<std::uint32_t>(std::min(in_exponent, 19)));
        }

        /// The checked text of the value, or null when it must not be copied (the reason went
        /// to the listener).
        const char* CIntervalText(
            const IntervalTypesConversion::Value& in_value,
            std::int32_t in_leadingPrecision,
            std::int16_t in_fractionalPrecision,
            bool in_pad,
            char (&out_scratch)[IntervalEngine::TEXT_SCRATCH],
            std::int32_t& out_length,
            IConversionListener& in_listener)
        {
            // Set before the check, so that a refused value leaves a length of 0.
            out_length = 0;
            if (!IntervalTypesConversion::CheckCInterval(in_value, in_leadingPrecision, in_fractionalPrecision, in_listener))
            {
                return nullptr;
            }
            // The pointer returned lies inside out_scratch, so the caller's array must outlive its
            // use of the text.
            return IntervalTypesConversion::FormatCInterval(
                in_value, in_leadingPrecision, in_fractionalPrecision, in_pad, out_scratch, out_length, in_listener);
        }
    }

    // Which fields are read depends on in_cType alone; the type code inside the structure is not
    // looked at. The source must hold the full structure.
    IntervalTypesConversion::Value IntervalTypesConversion::ReadCInterval(TDWType in_cType, const void* in_source) noexcept
    {
        // The shape comes with all fields zero, so units outside the type stay 0 whatever the
        // application left in their bytes.
        Value value = IntervalEngine::ShapeOfCType(in_cType);
        const auto* bytes = static_cast<const unsigned char*>(in_source);
        for (std::int32_t unit = value.m_leadingUnit; unit <= value.m_finestUnit; ++unit)
        {
            // HOUR TO SECOND, units 1 to 3, reads bytes 12, 16 and 20.
            value.m_fields[unit] = Load<std::uint32_t>(bytes + C_INTERVAL_FIRST_FIELD + 4 * unit);
        }
        if (value.m_hasFraction)
        {
            value.m_fraction = Load<std::uint32_t>(bytes + C_INTERVAL_FRACTION);
        }
        // Only SQL_TRUE means negative; any other sign word is positive.
        value.m_isNegative = SQL_TRUE == Load<SQLSMALLINT>(bytes + offsetof(SQL_INTERVAL_STRUCT, interval_sign));
        // A zero with its sign set is still negative here, unlike in IntervalEngine::Read; the
        // numeric and interval conversions clear that sign themselves.
        return value;
    }

    // Decides whether the fields can be shown as text. At most one warning is posted, and a field
    // out of range takes priority over a leading field that is too long.
    bool IntervalTypesConversion::CheckCInterval(
        const Value& in_value,
        std::int32_t in_leadingPrecision,
        std::int16_t in_fractionalPrecision,
        IConversionListener& in_listener)
    {
        const std::uint32_t leading = in_value.m_fields[in_value.m_leadingUnit];
        // The leading field has only this fixed limit and the precision test below; the clock and
        // calendar limits apply to the fields after it.
        bool sound = leading <= TDW_INTERVAL_MAX_LEADING_VALUE;
        for (std::int32_t unit = in_value.m_leadingUnit + 1; unit <= in_value.m_finestUnit; ++unit)
        {
            // Nothing is carried over: 1 day 24 hours is refused because 24 is above 23, whereas
            // ConvertCIntervalToInterval would regroup it.
            sound = sound && (in_value.m_fields[unit] <= CIntervalTrailingLimit(in_value.m_isYearMonth, unit));
        }
        // Without fractional digits the fraction is not examined. One with more digits than the
        // precision can still pass here; FormatCInterval deals with it.
        if (in_value.m_hasFraction && (in_fractionalPrecision > 0))
        {
            sound = sound && (in_value.m_fraction <= TDW_INTERVAL_MAX_LEADING_VALUE);
        }
        if (!sound)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_BUFFER));
            return false;
        }
        // 1234 with a leading precision of 3 has 4 digits and is refused. A precision of 0 refuses
        // even a zero field, which counts as one digit.
        if (CIntervalDigits(leading) > in_leadingPrecision)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_LEADING_PRECISION());
            return false;
        }
        return true;
    }

    // Expects a value that CheckCInterval has accepted. A fraction that is too long costs only the
    // fraction: the warning is posted and the rest of the interval is still written.
    const char* IntervalTypesConversion::FormatCInterval(
        const Value& in_value,
        std::int32_t in_leadingPrecision,
        std::int16_t in_fractionalPrecision,
        bool in_pad,
        char (&out_scratch)[IntervalToOtherTypesConversion::TEXT_SCRATCH],
        std::int32_t& out_length,
        IConversionListener& in_listener)
    {
        // A copy, because the fraction may be cleared below and the caller's value is const.
        Value shown = in_value;
        // With precision 3 a fraction of 12 means 0.012 seconds and is kept, while 1234 has 4
        // digits and becomes 0.
        if (shown.m_hasFraction && (in_fractionalPrecision > 0) && (CIntervalDigits(shown.m_fraction) > in_fractionalPrecision))
        {
            // More digits than the precision says: not a count of 10^-fp seconds.
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_FRACTIONAL_PRECISION());
            shown.m_fraction = 0;
        }
        // FormatText needs somewhere to put the index of the point; it is not used here, since
        // parameter text is not cut at its fraction.
        std::int32_t point = -1;
        return IntervalEngine::FormatText(shown, in_leadingPrecision, in_fractionalPrecision, in_pad, out_scratch, out_length, point);
    }

    // Computes the length from the type and the precisions alone, without looking at a value.
    std::int32_t IntervalTypesConversion::GetCIntervalCharLength(
        TDWType in_cType,
        std::int32_t in_leadingPrecision,
        std::int16_t in_fractionalPrecision)
    {
        // The converter table keeps the fixed part of each form.
        const CToSqlCell cell = CToSqlCells::CapOf(in_cType);
        // The cell's first number serves text without a fraction. A second number of 0 marks a
        // form that has none, so its fractional precision is ignored.
        if ((0 == cell.m_second) || (0 == in_fractionalPrecision))
        {
            return in_leadingPrecision + cell.m_first;
        }
        return in_leadingPrecision + cell.m_second + in_fractionalPrecision;
    }

    // io_targetLength holds the room on entry and the length written on return. Every refusal
    // leaves both it and the target as they were.
    void IntervalTypesConversion::ConvertCIntervalToChar(
        const Value& in_value,
        std::int32_t in_leadingPrecision,
        std::int16_t in_fractionalPrecision,
        bool in_pad,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        char scratch[IntervalEngine::TEXT_SCRATCH];
        std::int32_t length = 0;
        const char* text = CIntervalText(in_value, in_leadingPrecision, in_fractionalPrecision, in_pad, scratch, length, in_listener);
        // The reason has already been posted, so nothing is added here.
        if (nullptr == text)
        {
            return;
        }
        // A parameter's text goes whole or not at all: a cut interval is another value.
        if (length > ConversionUtilities::NormalizeTargetLength(io_targetLength))
        {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR());
            return;
        }
        // A null target still gets the length, provided the text fits the room stated. No
        // terminating NUL is added.
        if (nullptr != in_target)
        {
            std::memcpy(in_target, text, static_cast<std::size_t>(length));
        }
        io_targetLength = length;
    }

    // Same contract as ConvertCIntervalToChar, with the room and the resulting length in bytes
    // rather than characters.
    void IntervalTypesConversion::ConvertCIntervalToWChar(
        const Value& in_value,
        std::int32_t in_leadingPrecision,
        std::int16_t in_fractionalPrecision,
        bool in_pad,
        EncodingType in_encoding,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        char scratch[IntervalEngine::TEXT_SCRATCH];
        std::int32_t length = 0;
        const char* text = CIntervalText(in_value, in_leadingPrecision, in_fractionalPrecision, in_pad, scratch, length, in_listener);
        if (nullptr == text)
        {
            return;
        }
        // Text of 19 characters in 2-byte units needs 38 bytes. The product is formed in 64 bits.
        const std::int64_t unit = EncodingInfo::GetNumBytesInCodeUnit(in_encoding);
        if (static_cast<std::int64_t>(length) * unit > ConversionUtilities::NormalizeTargetLength(io_targetLength))
        {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR());
            return;
        }
        // Works on a copy, so io_targetLength keeps the caller's figure if the conversion reports
        // that the text did not fit.
        std::int32_t written = io_targetLength;
        if (ConversionUtilities::ConvertIntegerTextToWChar(text, length, in_target, written, in_encoding, false))
        {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR());
            return;
        }
        io_targetLength = written;
    }

    // Reads the leading field and no other, so it suits single-field intervals without a fraction;
    // trailing fields would be ignored.
    void IntervalTypesConversion::ConvertCIntervalToExactNumeric(
        const Value& in_value,
        std::int32_t in_integerDigits,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // Set before the range check, so the length is filled in even when the value is refused
        // and the target left unwritten.
        io_targetLength = static_cast<std::int32_t>(sizeof(TDWExactNumericType));
        const std::uint32_t field = in_value.m_fields[in_value.m_leadingUnit];
        // Zero is let through first because it counts as one digit and would otherwise fail when
        // no integer digits are allowed.
        if ((0U != field) && (CIntervalDigits(field) > in_integerDigits))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        // A negative zero is stored with a positive sign.
        const std::int16_t sign = (in_value.m_isNegative && (0U != field)) ? std::int16_t{-1} : std::int16_t{1};
        Store<TDWExactNumericType>(in_target, TDWExactNumericType(field, 0, sign));
    }

    // Joins seconds and fraction into one unscaled integer of scale fp, then lets SetScale bring
    // it to the target's scale.
    void IntervalTypesConversion::ConvertCSecondIntervalToExactNumeric(
        const Value& in_value,
        std::int16_t in_fractionalPrecision,
        std::int16_t in_precision,
        std::int16_t in_scale,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const std::uint32_t seconds = in_value.m_fields[IntervalEngine::UNIT_SECOND];
        const std::uint32_t fraction = in_value.m_fraction;
        // fp is 0 to 9 (checked when the converter was made).
        const std::int32_t fp = std::clamp<std::int32_t>(in_fractionalPrecision, 0, 9);
        // With fp 3 a fraction of 1500 would add one and a half seconds to the sum below, so it is
        // refused. With fp 0 any fraction other than zero is refused. The length is not yet set at
        // this point.
        if ((0U != fraction) && (CIntervalDigits(fraction) > fp))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_BUFFER));
            return;
        }
        io_targetLength = static_cast<std::int32_t>(sizeof(TDWExactNumericType));
        // Precision 5 and scale 2 leave 3 digits, so 999 seconds fit and 1000 do not. When the
        // scale reaches the precision, only zero seconds pass.
        const std::int32_t integerDigits = (in_scale < in_precision) ? (in_precision - in_scale) : 0;
        if ((0U != seconds) && (CIntervalDigits(seconds) > integerDigits))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        // At most 10 + 9 digits: the unscaled value fits 64 bits.
        const bool isNegative = in_value.m_isNegative && ((0U != seconds) || (0U != fraction));
        // 12 seconds and a fraction of 345 at fp 3 give 12 * 1000 + 345 = 12345 with scale 3, that
        // is 12.345.
        TDWExactNumericType exact(
            static_cast<std::uint64_t>(seconds) * CIntervalPowerOfTen(fp) + fraction, fp, isNegative ? std::int16_t{-1} : std::int16_t{1});
        bool overflow = false;
        // A negative scale is treated as 0. At scale 1 the digits 45 of 12.345 do not fit, which
        // sets cut.
        const bool cut = exact.SetScale(std::max<std::int16_t>(in_scale, 0), overflow);
        if (overflow)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        if (exact.IsZero() && isNegative)
        {
            // Only digits below the scale were negative: the value left is zero, not minus zero.
            exact.Negate();
        }
        Store<TDWExactNumericType>(in_target, exact);
        // Significant fraction digits beyond the scale were dropped: said, never silent.
        if (cut)
        {
            // Uses the sign from before the scaling: -0.004 at scale 2 is stored as plain zero but
            // reported as a negative value that was cut.
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(isNegative)));
        }
    }

    // Both intervals must be of the same family, because Regroup takes its ratios from the source
    // and does not compare the two. Apart from an unknown target type, a value is stored even when
    // warnings are posted.
    void IntervalTypesConversion::ConvertCIntervalToInterval(
        const Value& in_value,
        TDWType in_sqlType,
        std::int16_t in_sourcePrecision,
        std::int32_t in_targetLeadingPrecision,
        std::int16_t in_targetPrecision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const Value shape = IntervalEngine::ShapeOfCType(in_sqlType);
        std::uint64_t fields[4] = {};
        bool dropped = false;
        // 90 minutes become 1 hour 30 minutes for HOUR TO MINUTE, and 1 day 2 hours become 26
        // hours for HOUR.
        IntervalEngine::Regroup(in_value, shape, fields, dropped);

        // Leading sums are 64-bit: 178956971 days are 4294967304 hours, never 8.
        const bool folded = in_value.m_leadingUnit < shape.m_leadingUnit;
        const std::uint64_t leading = fields[shape.m_leadingUnit];
        const bool tooLong = CIntervalDigits(leading) > in_targetLeadingPrecision;
        // With a leading precision of 2, 5 days into HOUR sum to 120, which is folded and too
        // long, so the field is given up. 120 hours into HOUR are not a sum: they are stored as
        // they are and reported at the end.
        const bool sumFailed = (leading > std::numeric_limits<std::uint32_t>::max()) || (folded && tooLong);
        if (sumFailed)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_BUFFER));
            // StoreSqlInterval keeps the low 32 bits, so a larger sum left here would be stored as
            // a different number. The other fields keep their values.
            fields[shape.m_leadingUnit] = 0;
        }
        // Regroup does not count the fraction, so it is tested here. 90 minutes into HOUR store 1
        // and report the lost 30 minutes as field overflow, where ConvertToInterval posts
        // fractional truncation.
        if (dropped || (in_value.m_hasFraction && !shape.m_hasFraction && (0U != in_value.m_fraction)))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_BUFFER));
        }
        std::uint32_t fraction = 0;
        if (in_value.m_hasFraction && shape.m_hasFraction)
        {
            // A source precision of 0 is left to RescaleFraction, which accepts only a zero
            // fraction then.
            if ((in_sourcePrecision > 0) && (CIntervalDigits(in_value.m_fraction) > in_sourcePrecision))
            {
                // Not a count of 10^-fp seconds: rescaled it would make a second or more.
                in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_BUFFER));
            }
            else
            {
                fraction = RescaleFraction(in_value.m_fraction, in_sourcePrecision, in_targetPrecision, in_listener);
            }
        }
        io_targetLength = StoreSqlInterval(in_sqlType, fields, fraction, in_value.m_isNegative, in_target);
        // Posted after the store, so the target already holds the whole leading field. A failed
        // sum was reported above and is not reported twice.
        if (!sumFailed && tooLong)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(RangeKind(in_value.m_isNegative)));
        }
    }

    // Converts only when no digit is lost and the result fits 32 bits; otherwise it posts one
    // warning and returns 0, not a shortened fraction.
    std::uint32_t IntervalTypesConversion::RescaleFraction(
        std::uint32_t in_fraction,
        std::int32_t in_from,
        std::int32_t in_to,
        IConversionListener& in_listener)
    {
        constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
        bool exact = (in_from >= 0) && (in_to >= 0);
        std::uint64_t result = 0;
        if (!exact)
        {
            // A negative precision counts nothing.
        }
        else if ((0 == in_from) || (0 == in_to))
        {
            // With no digits on one side, only a zero fraction means the same on both.
            exact = 0U == in_fraction;
        }
        else if (in_from == in_to)
        {
            result = in_fraction;
        }
        else if (in_from > in_to)
        {
            // From 6 to 3 digits, 123000 gives 123, while 123456 leaves a remainder of 456 and is
            // refused.
            const std::uint64_t divisor = CIntervalPowerOfTen(in_from - in_to);
            exact = 0U == (in_fraction % divisor);
            result = in_fraction / divisor;
        }
        else
        {
            const std::uint64_t factor = CIntervalPowerOfTen(in_to - in_from);
            // The limit is tested by division before multiplying. From 3 to 6 digits the factor is
            // 1000, so fractions up to 4294967 pass and 123 becomes 123000.
            exact = (factor <= largest) && (in_fraction <= largest / factor);
            result = exact ? (in_fraction * factor) : 0U;
        }
        if (!exact)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_BUFFER));
            return 0;
        }
        return static_cast<std::uint32_t>(result);
    }

    // Fills the value class that belongs to the type and returns its size in bytes, which the
    // caller hands on as the target length.
    std::int32_t IntervalTypesConversion::StoreSqlInterval(
        TDWType in_sqlType,
        const std::uint64_t (&in_fields)[4],
        std::uint32_t in_fraction,
        bool in_isNegative,
        void* in_target)
    {
        using E = IntervalEngine;
        // Cuts to 32 bits, so the caller must have cleared any leading field above that.
        const auto field = [&in_fields](std::int32_t in_unit) { return static_cast<std::uint32_t>(in_fields[in_unit]); };
        // Looks at the values after regrouping: minus 30 minutes into HOUR leaves 0 hours, which
        // must lose its sign.
        bool isZero = 0U == in_fraction;
        for (const std::uint64_t value : in_fields)
        {
            isZero = isZero && (0U == value);
        }
        // The value classes keep one sign for zero.
        const bool negative = in_isNegative && !isZero;
        // Set member by member: a leading field beyond the class's limit, which the caller has
        // already reported, must not raise here.
        const auto store = [in_target, negative](auto in_value) {
            in_value.IsNegative = negative;
            Store(in_target, in_value);
            // The size differs between the classes, so it is taken from the object actually
            // stored.
            return static_cast<std::int32_t>(sizeof(in_value));
        };
        switch (in_sqlType)
        {
            case TDW_SQL_INTERVAL_YEAR:
            case TDW_SQL_INTERVAL_MONTH:
            case TDW_SQL_INTERVAL_DAY:
            case TDW_SQL_INTERVAL_HOUR:
            case TDW_SQL_INTERVAL_MINUTE:
            {
                TDWSingleFieldInterval value;
                // Five types share this class; the shape tells which unit holds the value, for
                // MINUTE unit 2.
                value.Value = field(E::ShapeOfCType(in_sqlType).m_leadingUnit);
                return store(value);
            }
            case TDW_SQL_INTERVAL_SECOND:
            {
                TDWSecondInterval value;
                value.Second = field(E::UNIT_SECOND);
                // Already in units of the target's precision, as rescaled by the caller.
                value.Fraction = in_fraction;
                return store(value);
            }
            case TDW_SQL_INTERVAL_YEAR_TO_MONTH:
            {
                TDWYearMonthInterval value;
                // Year and day are both index 0, month and hour both index 1; the SQL type alone
                // gives the fields their meaning.
                value.Year = field(E::UNIT_YEAR);
                value.Month = field(E::UNIT_MONTH);
                return store(value);
            }
            case TDW_SQL_INTERVAL_DAY_TO_HOUR:
            {
                TDWDayHourInterval value;
                value.Day = field(E::UNIT_DAY);
                value.Hour = field(E::UNIT_HOUR);
                return store(value);
            }
            case TDW_SQL_INTERVAL_DAY_TO_MINUTE:
            {
                TDWDayMinuteInterval value;
                value.Day = field(E::UNIT_DAY);
                value.Hour = field(E::UNIT_HOUR);
                value.Minute = field(E::UNIT_MINUTE);
                return store(value);
            }
            case TDW_SQL_INTERVAL_DAY_TO_SECOND:
            {
                TDWDaySecondInterval value;
                value.Day = field(E::UNIT_DAY);
                value.Hour = field(E::UNIT_HOUR);
                value.Minute = field(E::UNIT_MINUTE);
                value.Second = field(E::UNIT_SECOND);
                value.Fraction = in_fraction;
                return store(value);
            }
            case TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
            {
                TDWHourMinuteInterval value;
                value.Hour = field(E::UNIT_HOUR);
                value.Minute = field(E::UNIT_MINUTE);
                return store(value);
            }
            case TDW_SQL_INTERVAL_HOUR_TO_SECOND:
            {
                TDWHourSecondInterval value;
                value.Hour = field(E::UNIT_HOUR);
                value.Minute = field(E::UNIT_MINUTE);
                value.Second = field(E::UNIT_SECOND);
                value.Fraction = in_fraction;
                return store(value);
            }
            case TDW_SQL_INTERVAL_MINUTE_TO_SECOND:
            {
                TDWMinuteSecondInterval value;
                // As the leading field it may exceed 59: 1 hour 5 minutes arrive here as 65.
                value.Minute = field(E::UNIT_MINUTE);
                value.Second = field(E::UNIT_SECOND);
                value.Fraction = in_fraction;
                return store(value);
            }
            default:
                // An unknown type writes nothing and yields a length of 0.
                return 0;
        }
    }
}

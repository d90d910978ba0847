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

    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.day) == 8, "day at byte 8");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.second) == 20, "second at byte 20");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.fraction) == 24, "fraction at byte 24");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.year_month.month) == 12, "month at byte 12");

    namespace
    {
        using Value = IntervalToOtherTypesConversion::Value;

        struct IntervalShape
        {
            bool m_isYearMonth;
            std::int32_t m_leadingUnit;
            std::int32_t m_finestUnit;
            bool m_hasFraction;
            std::int32_t m_code;  ///< SQL_IS_... of the C type
        };

        constexpr IntervalShape SHAPE_NONE = {false, 0, 0, false, 0};

        /// The shape of an SQL (65 to 77) or C (21 to 33) interval type.
        IntervalShape ShapeOf(TDWType in_type) noexcept
        {
            switch (in_type)
            {
                case TDW_SQL_INTERVAL_YEAR:
                case TDW_C_INTERVAL_YEAR:
                    return {true, 0, 0, false, SQL_IS_YEAR};
                case TDW_SQL_INTERVAL_MONTH:
                case TDW_C_INTERVAL_MONTH:
                    return {true, 1, 1, false, SQL_IS_MONTH};
                case TDW_SQL_INTERVAL_YEAR_TO_MONTH:
                case TDW_C_INTERVAL_YEAR_TO_MONTH:
                    return {true, 0, 1, false, SQL_IS_YEAR_TO_MONTH};
                case TDW_SQL_INTERVAL_DAY:
                case TDW_C_INTERVAL_DAY:
                    return {false, 0, 0, false, SQL_IS_DAY};
                case TDW_SQL_INTERVAL_HOUR:
                case TDW_C_INTERVAL_HOUR:
                    return {false, 1, 1, false, SQL_IS_HOUR};
                case TDW_SQL_INTERVAL_MINUTE:
                case TDW_C_INTERVAL_MINUTE:
                    return {false, 2, 2, false, SQL_IS_MINUTE};
                case TDW_SQL_INTERVAL_SECOND:
                case TDW_C_INTERVAL_SECOND:
                    return {false, 3, 3, true, SQL_IS_SECOND};
                case TDW_SQL_INTERVAL_DAY_TO_HOUR:
                case TDW_C_INTERVAL_DAY_TO_HOUR:
                    return {false, 0, 1, false, SQL_IS_DAY_TO_HOUR};
                case TDW_SQL_INTERVAL_DAY_TO_MINUTE:
                case TDW_C_INTERVAL_DAY_TO_MINUTE:
                    return {false, 0, 2, false, SQL_IS_DAY_TO_MINUTE};
                case TDW_SQL_INTERVAL_DAY_TO_SECOND:
                case TDW_C_INTERVAL_DAY_TO_SECOND:
                    return {false, 0, 3, true, SQL_IS_DAY_TO_SECOND};
                case TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
                case TDW_C_INTERVAL_HOUR_TO_MINUTE:
                    return {false, 1, 2, false, SQL_IS_HOUR_TO_MINUTE};
                case TDW_SQL_INTERVAL_HOUR_TO_SECOND:
                case TDW_C_INTERVAL_HOUR_TO_SECOND:
                    return {false, 1, 3, true, SQL_IS_HOUR_TO_SECOND};
                case TDW_SQL_INTERVAL_MINUTE_TO_SECOND:
                case TDW_C_INTERVAL_MINUTE_TO_SECOND:
                    return {false, 2, 3, true, SQL_IS_MINUTE_TO_SECOND};
                default:
                    return SHAPE_NONE;
            }
        }

        /// How many of a unit make one of the next coarser unit (index: the finer unit).
        constexpr std::uint64_t DAY_TIME_RATIOS[] = {1, 24, 60, 60};
        constexpr std::uint64_t YEAR_MONTH_RATIOS[] = {1, 12};

        /// How many of unit in_to make one of unit in_from (in_from not finer than in_to).
        std::uint64_t UnitFactor(bool in_isYearMonth, std::int32_t in_from, std::int32_t in_to) noexcept
        {
            std::uint64_t factor = 1;
            for (std::int32_t unit = in_from + 1; unit <= in_to; ++unit)
            {
                factor *= in_isYearMonth ? YEAR_MONTH_RATIOS[unit] : DAY_TIME_RATIOS[unit];
            }
            return factor;
        }

        constexpr std::uint32_t INTERVAL_POWERS_OF_TEN[] = {
            1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

        using UInt128 = unsigned __int128;

        /// 10^0 to 10^38.
        UInt128 PowerOfTen128(std::int32_t in_exponent) noexcept
        {
            UInt128 power = 1;
            for (std::int32_t i = 0; i < in_exponent; ++i)
            {
                power *= 10;
            }
            return power;
        }

        void PutTwoDigits(char* out_text, std::uint32_t in_value) noexcept
        {
            out_text[0] = static_cast<char>('0' + (in_value / 10) % 10);
            out_text[1] = static_cast<char>('0' + in_value % 10);
        }
    }

    IntervalToOtherTypesConversion::Value IntervalToOtherTypesConversion::Read(TDWType in_sourceType, const void* in_source) noexcept
    {
        const IntervalShape shape = ShapeOf(in_sourceType);
        Value value;
        value.m_isYearMonth = shape.m_isYearMonth;
        value.m_leadingUnit = shape.m_leadingUnit;
        value.m_finestUnit = shape.m_finestUnit;
        value.m_hasFraction = shape.m_hasFraction;
        // The 32-bit fields in the class's order, then the fraction, then the sign byte.
        const auto* bytes = static_cast<const unsigned char*>(in_source);
        const std::int32_t count = shape.m_finestUnit - shape.m_leadingUnit + 1;
        std::uint32_t words[5];
        // Fixed-size copies, which the compiler turns into plain loads.
        switch (count + (shape.m_hasFraction ? 1 : 0))
        {
            case 1:
                std::memcpy(words, bytes, 4);
                break;
            case 2:
                std::memcpy(words, bytes, 8);
                break;
            case 3:
                std::memcpy(words, bytes, 12);
                break;
            case 4:
                std::memcpy(words, bytes, 16);
                break;
            default:
                std::memcpy(words, bytes, 20);
                break;
        }
        for (std::int32_t i = 0; i < count; ++i)
        {
            value.m_fields[shape.m_leadingUnit + i] = words[i];
        }
        if (shape.m_hasFraction)
        {
            value.m_fraction = words[count];
        }
        const std::size_t offset = sizeof(std::uint32_t) * static_cast<std::size_t>(count + (shape.m_hasFraction ? 1 : 0));
        // A negative zero is zero: no "-0" text, no out-of-range for an unsigned target.
        const bool isZero = (0 == (value.m_fields[0] | value.m_fields[1] | value.m_fields[2] | value.m_fields[3] | value.m_fraction));
        value.m_isNegative = (0 != bytes[offset]) && !isZero;
        return value;
    }

    IntervalToOtherTypesConversion::Value IntervalToOtherTypesConversion::ShapeOfCType(TDWType in_cType) noexcept
    {
        const IntervalShape shape = ShapeOf(in_cType);
        Value value;
        value.m_isYearMonth = shape.m_isYearMonth;
        value.m_leadingUnit = shape.m_leadingUnit;
        value.m_finestUnit = shape.m_finestUnit;
        value.m_hasFraction = shape.m_hasFraction;
        return value;
    }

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
        char* position = out_scratch + LEADING_END;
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
            std::uint32_t fraction = in_value.m_fraction % INTERVAL_POWERS_OF_TEN[digits];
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
        char* const text = const_cast<char*>(
            FormatText(in_value, in_leadingPrecision, in_secondsPrecision, in_pad, scratch, length, point));
        io_targetLength = length * unit;
        if (nullptr == in_target)
        {
            return;
        }
        const std::int32_t characters = capacity / unit;
        std::int32_t kept = length;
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

    template void IntervalToOtherTypesConversion::ConvertToInteger<std::int8_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::uint8_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::int16_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::uint16_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::int32_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::uint32_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::int64_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);
    template void IntervalToOtherTypesConversion::ConvertToInteger<std::uint64_t>(const Value&, std::int32_t, void*, std::int32_t&, IConversionListener&);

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
            while (0 == t % 10)
            {
                t /= 10;
                ++zeros;
            }
            const std::int32_t places = in_secondsPrecision - zeros;
            if (NumberConverter::CountDigitsUInt32(t) > places)
            {
                in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_BUFFER));
                return;
            }
            if (places <= scale)
            {
                magnitude += static_cast<UInt128>(t) * PowerOfTen128(scale - places);
            }
            else
            {
                magnitude += t / INTERVAL_POWERS_OF_TEN[places - scale];
                truncated = true;
            }
        }

        SQL_NUMERIC_STRUCT numeric;
        std::memset(&numeric, 0, sizeof(numeric));
        numeric.precision = static_cast<SQLCHAR>(precision);
        numeric.scale = static_cast<SQLSCHAR>(scale);
        numeric.sign = isNegative ? 0 : 1;
        for (std::size_t i = 0; i < sizeof(numeric.val); ++i)
        {
            numeric.val[i] = static_cast<SQLCHAR>(magnitude & 0xFF);
            magnitude >>= 8;
        }
        Store(in_target, numeric);
        if (truncated)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(isNegative)));
        }
    }

    void IntervalToOtherTypesConversion::Regroup(
        const Value& in_source,
        const Value& in_shape,
        std::uint64_t (&out_fields)[4],
        bool& out_dropped) noexcept
    {
        // Everything in the finer of the two finest units, then regrouped.
        const bool yearMonth = in_source.m_isYearMonth;
        const std::int32_t finest = std::max(in_source.m_finestUnit, in_shape.m_finestUnit);
        std::uint64_t total = 0;
        for (std::int32_t unit = in_source.m_leadingUnit; unit <= in_source.m_finestUnit; ++unit)
        {
            total += static_cast<std::uint64_t>(in_source.m_fields[unit]) * UnitFactor(yearMonth, unit, finest);
        }
        std::uint64_t rest = total;
        for (std::int32_t unit = 0; unit < 4; ++unit)
        {
            out_fields[unit] = 0;
        }
        for (std::int32_t unit = in_shape.m_leadingUnit; unit <= in_shape.m_finestUnit; ++unit)
        {
            const std::uint64_t factor = UnitFactor(yearMonth, unit, finest);
            out_fields[unit] = rest / factor;
            rest %= factor;
        }
        out_dropped = 0 != rest;
    }

    void IntervalToOtherTypesConversion::WriteStruct(
        TDWType in_cType,
        bool in_isNegative,
        const std::uint64_t (&in_fields)[4],
        std::uint32_t in_fraction,
        void* in_target) noexcept
    {
        if (nullptr == in_target)
        {
            return;
        }
        const IntervalShape target = ShapeOf(in_cType);
        unsigned char image[sizeof(SQL_INTERVAL_STRUCT)] = {};
        const std::int32_t code = target.m_code;
        const std::int16_t sign = in_isNegative ? SQL_TRUE : SQL_FALSE;
        std::memcpy(image + offsetof(SQL_INTERVAL_STRUCT, interval_type), &code, sizeof(code));
        std::memcpy(image + offsetof(SQL_INTERVAL_STRUCT, interval_sign), &sign, sizeof(sign));
        for (std::int32_t unit = target.m_leadingUnit; unit <= target.m_finestUnit; ++unit)
        {
            const std::uint32_t field = static_cast<std::uint32_t>(in_fields[unit]);
            std::memcpy(image + 8 + 4 * unit, &field, sizeof(field));
        }
        if (target.m_hasFraction)
        {
            std::memcpy(image + offsetof(SQL_INTERVAL_STRUCT, intval.day_second.fraction), &in_fraction, sizeof(in_fraction));
        }
        std::memcpy(in_target, image, sizeof(image));
    }

    void IntervalToOtherTypesConversion::ConvertToInterval(
        const Value& in_value,
        TDWType in_cType,
        std::int16_t in_sourcePrecision,
        std::int32_t in_targetLeadingPrecision,
        std::int16_t in_targetPrecision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(SQL_INTERVAL_STRUCT));
        const IntervalShape target = ShapeOf(in_cType);

        std::uint64_t fields[4] = {};
        bool dropped = false;
        Regroup(in_value, ShapeOfCType(in_cType), fields, dropped);

        std::uint64_t fraction = 0;
        bool fractionCut = false;
        if (in_value.m_hasFraction && !target.m_hasFraction)
        {
            dropped = dropped || (0 != in_value.m_fraction);
        }
        else if (in_value.m_hasFraction)
        {
            if ((in_sourcePrecision < 0) || (in_sourcePrecision > 9) || (in_targetPrecision < 0) || (in_targetPrecision > 9))
            {
                in_listener.PostWarning(ConversionResult::MAKE_INVALID_FRACTIONAL_PRECISION());
            }
            else if (in_targetPrecision >= in_sourcePrecision)
            {
                fraction = static_cast<std::uint64_t>(in_value.m_fraction) * INTERVAL_POWERS_OF_TEN[in_targetPrecision - in_sourcePrecision];
            }
            else
            {
                const std::uint32_t divisor = INTERVAL_POWERS_OF_TEN[in_sourcePrecision - in_targetPrecision];
                fraction = in_value.m_fraction / divisor;
                fractionCut = 0 != (in_value.m_fraction % divisor);
            }
        }

        WriteStruct(in_cType, in_value.m_isNegative, fields, static_cast<std::uint32_t>(fraction), in_target);

        if (dropped || fractionCut)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(in_value.m_isNegative)));
        }
        const std::uint64_t leading = fields[target.m_leadingUnit];
        if ((leading > std::numeric_limits<std::uint32_t>::max()) ||
            (NumberConverter::CountDigitsUInt64(leading) > in_targetLeadingPrecision))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(RangeKind(in_value.m_isNegative)));
        }
    }
}

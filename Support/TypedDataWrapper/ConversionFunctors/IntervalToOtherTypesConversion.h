#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include <sql.h>
#include <sqlext.h>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    /// Conversions of SQL interval values (type index 65 to 77) into text, integers,
    /// SQL_C_NUMERIC and the interval C types; also used by the C-to-SQL and SQL-to-SQL
    /// conversions of intervals.
    ///
    /// Text is built in a fixed stack scratch: a leading field of more digits than its
    /// precision is written whole. Text with seconds is cut only inside its fraction
    /// (fractional truncation); a buffer that cannot keep the text up to its point posts
    /// numeric value out of range kind 2, and so does any cut of text without seconds.
    ///
    /// The reading of values and the conversions between intervals are inline: a cell whose
    /// two types are known when compiled folds their shapes into constants.
    class IntervalToOtherTypesConversion
    {
    public:
        /// 10^0 to 10^9.
        static constexpr std::uint32_t POWERS_OF_TEN[] = {
            1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

        /// The shape of an SQL (65 to 77) or C (21 to 33) interval type: family, leading
        /// and finest units, whether it has a fraction, and the SQL_IS_ code of the C type.
        struct Shape
        {
            bool m_isYearMonth;
            std::int32_t m_leadingUnit;
            std::int32_t m_finestUnit;
            bool m_hasFraction;
            std::int32_t m_code;
        };

        /// Longest text and its NUL: "-4294967295 23:59:59.999999999".
        static constexpr std::int32_t TEXT_SCRATCH = 32;

        /// The unit of a field: year and month for year-month intervals, day to second for
        /// day-time ones.
        enum Unit : std::int32_t
        {
            UNIT_YEAR = 0,
            UNIT_MONTH = 1,
            UNIT_DAY = 0,
            UNIT_HOUR = 1,
            UNIT_MINUTE = 2,
            UNIT_SECOND = 3
        };

        /// An interval value of any shape: its fields by unit, the fraction in units of
        /// 10^-precision seconds, and its sign.
        struct Value
        {
            bool m_isYearMonth = false;
            std::int32_t m_leadingUnit = 0;
            std::int32_t m_finestUnit = 0;
            bool m_hasFraction = false;
            std::uint32_t m_fields[4] = {};
            std::uint32_t m_fraction = 0;
            bool m_isNegative = false;
        };

        [[gnu::always_inline]] static constexpr Shape ShapeOf(TDWType in_type) noexcept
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
                    return {false, 0, 0, false, 0};
            }
        }

        /// How many of unit in_to make one of unit in_from (in_from not finer than in_to).
        static constexpr std::uint64_t UnitFactor(bool in_isYearMonth, std::int32_t in_from, std::int32_t in_to) noexcept
        {
            // How many of a unit make one of the next coarser unit (index: the finer unit).
            constexpr std::uint64_t dayTimeRatios[] = {1, 24, 60, 60};
            constexpr std::uint64_t yearMonthRatios[] = {1, 12};
            std::uint64_t factor = 1;
            for (std::int32_t unit = in_from + 1; unit <= in_to; ++unit)
            {
                factor *= in_isYearMonth ? yearMonthRatios[unit] : dayTimeRatios[unit];
            }
            return factor;
        }

        /// The source's fields regrouped into the shape's units (totals in 64 bits, the
        /// leading field unbounded); out_dropped when a part finer than the shape's finest
        /// field was not zero (the fraction not counted).
        [[gnu::always_inline]] static void Regroup(const Value& in_source, const Value& in_shape, std::uint64_t (&out_fields)[4], bool& out_dropped) noexcept
        {
            const bool yearMonth = in_source.m_isYearMonth;
            // The same units with every field below its unit's ratio: the fields as they are,
            // without the divisions the regrouping would take.
            if ((in_source.m_leadingUnit == in_shape.m_leadingUnit) && (in_source.m_finestUnit == in_shape.m_finestUnit))
            {
                bool inRange = true;
                for (std::int32_t unit = 0; unit < 4; ++unit)
                {
                    const bool kept = (unit >= in_shape.m_leadingUnit) && (unit <= in_shape.m_finestUnit);
                    out_fields[unit] = kept ? in_source.m_fields[unit] : 0;
                    inRange = inRange && (!kept || (unit == in_shape.m_leadingUnit) || (in_source.m_fields[unit] < UnitFactor(yearMonth, unit - 1, unit)));
                }
                if (inRange)
                {
                    out_dropped = false;
                    return;
                }
            }
            // Everything in the finer of the two finest units, then regrouped.
            const std::int32_t finest = (in_source.m_finestUnit > in_shape.m_finestUnit) ? in_source.m_finestUnit : in_shape.m_finestUnit;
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

        /// Writes SQL_INTERVAL_STRUCT of the C interval type (28 bytes; nothing for a null
        /// target): its code, the sign, the shape's fields (low 32 bits) and the fraction.
        [[gnu::always_inline]] static void WriteStruct(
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
            const Shape target = ShapeOf(in_cType);
            // The structure as seven 32-bit words, each stored straight into the target (a
            // whole image built on the stack would be read back before its stores have
            // landed): the code, the sign with the two padding bytes after it (zero on this
            // little-endian platform), the four fields and the fraction.
            auto* const out = static_cast<unsigned char*>(in_target);
            const auto put = [out](std::size_t in_index, std::uint32_t in_word)
            {
                std::memcpy(out + sizeof(in_word) * in_index, &in_word, sizeof(in_word));
            };
            put(0, static_cast<std::uint32_t>(target.m_code));
            put(1, in_isNegative ? SQL_TRUE : SQL_FALSE);
            for (std::int32_t unit = 0; unit < 4; ++unit)
            {
                const bool kept = (unit >= target.m_leadingUnit) && (unit <= target.m_finestUnit);
                put(2 + static_cast<std::size_t>(unit), kept ? static_cast<std::uint32_t>(in_fields[unit]) : 0u);
            }
            put(6, target.m_hasFraction ? in_fraction : 0u);
        }

        /// The shape of an interval C type, without fields.
        [[gnu::always_inline]] static Value ShapeOfCType(TDWType in_cType) noexcept
        {
            const Shape shape = ShapeOf(in_cType);
            Value value;
            value.m_isYearMonth = shape.m_isYearMonth;
            value.m_leadingUnit = shape.m_leadingUnit;
            value.m_finestUnit = shape.m_finestUnit;
            value.m_hasFraction = shape.m_hasFraction;
            return value;
        }

        /// The value of an SQL interval source (read unaligned-safe); a negative zero reads as
        /// zero.
        [[gnu::always_inline]] static Value Read(TDWType in_sourceType, const void* in_source) noexcept
        {
            const Shape shape = ShapeOf(in_sourceType);
            // ShapeOf serves SQL and C types alike.
            Value value = ShapeOfCType(in_sourceType);
            // The 32-bit fields in the class's order, then the fraction, then the sign byte.
            const auto* bytes = static_cast<const unsigned char*>(in_source);
            const std::int32_t count = shape.m_finestUnit - shape.m_leadingUnit + 1;
            const std::int32_t words = count + (shape.m_hasFraction ? 1 : 0);
            std::uint32_t word[5] = {};
            for (std::int32_t i = 0; i < words; ++i)
            {
                std::memcpy(&word[i], bytes + 4 * i, sizeof(std::uint32_t));
            }
            for (std::int32_t i = 0; i < count; ++i)
            {
                value.m_fields[shape.m_leadingUnit + i] = word[i];
            }
            if (shape.m_hasFraction)
            {
                value.m_fraction = word[count];
            }
            // A negative zero is zero: no "-0" text, no out-of-range for an unsigned target.
            const bool isZero = (0 == (value.m_fields[0] | value.m_fields[1] | value.m_fields[2] | value.m_fields[3] | value.m_fraction));
            value.m_isNegative = (0 != bytes[sizeof(std::uint32_t) * static_cast<std::size_t>(words)]) && !isZero;
            return value;
        }

        /// Writes the text (no NUL) into the scratch and returns where it starts; out_length
        /// its length, out_pointIndex the index of "." in it (-1 without one).
        static const char* FormatText(
            const Value& in_value,
            std::int32_t in_leadingPrecision,
            std::int16_t in_secondsPrecision,
            bool in_pad,
            char (&out_scratch)[TEXT_SCRATCH],
            std::int32_t& out_length,
            std::int32_t& out_pointIndex);

        /// SQL_C_CHAR and SQL_C_WCHAR (in_encoding ENC_INVALID: narrow). The length out is
        /// the whole text's.
        static void ConvertToChar(
            const Value& in_value,
            std::int32_t in_leadingPrecision,
            std::int16_t in_secondsPrecision,
            bool in_pad,
            std::int32_t in_bufferLength,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// An integer C type from a single-field interval or INTERVAL SECOND: out of the type's
        /// range posts numeric value out of range (a negative interval, zero included, is
        /// below every unsigned type); a dropped fraction posts fractional truncation.
        template <typename T>
        static void ConvertToInteger(
            const Value& in_value,
            std::int32_t in_bufferLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// SQL_C_NUMERIC of the C precision and scale (128-bit magnitude): the seconds'
        /// fraction of INTERVAL SECOND (precision in_secondsPrecision) kept to the scale.
        static void ConvertToNumeric(
            const Value& in_value,
            std::int16_t in_secondsPrecision,
            std::int16_t in_precision,
            std::int16_t in_scale,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// Another interval of the same family: fields regrouped into the target's units,
        /// dropped parts post fractional truncation, the fraction rescaled from
        /// in_sourcePrecision to in_targetPrecision, a leading field beyond the target's
        /// leading precision (or 32 bits) posts interval field overflow.
        [[gnu::always_inline]] static void ConvertToInterval(
            const Value& in_value,
            TDWType in_cType,
            std::int16_t in_sourcePrecision,
            std::int32_t in_targetLeadingPrecision,
            std::int16_t in_targetPrecision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener)
        {
            using namespace SqlToCSupport;
            io_targetLength = static_cast<std::int32_t>(sizeof(SQL_INTERVAL_STRUCT));
            const Shape target = ShapeOf(in_cType);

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
                    fraction = static_cast<std::uint64_t>(in_value.m_fraction) * POWERS_OF_TEN[in_targetPrecision - in_sourcePrecision];
                }
                else
                {
                    const std::uint32_t divisor = POWERS_OF_TEN[in_sourcePrecision - in_targetPrecision];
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
            // A field below 10^P has at most P digits: the count is needed only beyond that.
            const bool surelyFits = (in_targetLeadingPrecision >= 1) && (in_targetLeadingPrecision <= 9) &&
                                    (leading < POWERS_OF_TEN[in_targetLeadingPrecision]);
            if (!surelyFits && ((leading > std::numeric_limits<std::uint32_t>::max()) ||
                                (NumberConverter::CountDigitsUInt64(leading) > in_targetLeadingPrecision)))
            {
                in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(RangeKind(in_value.m_isNegative)));
            }
        }
    };

    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.day) == 8, "day at byte 8");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.second) == 20, "second at byte 20");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.day_second.fraction) == 24, "fraction at byte 24");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval.year_month.month) == 12, "month at byte 12");
    static_assert(sizeof(SQL_INTERVAL_STRUCT) == 28, "28 bytes, seven 32-bit words");
    static_assert(std::endian::little == std::endian::native, "the sign's word holds the sign in its first two bytes");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, interval_sign) == 4, "sign at byte 4");
}

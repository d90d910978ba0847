#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// How the converter of a C-to-SQL cell finds the most bytes its body may write (the size
    /// the target is given before the body runs).
    enum class CToSqlSizeRule : std::uint8_t
    {
        NONE,             ///< no converter for the pair
        FIXED,            ///< the size of the target type's value
        BIT_NARROW,       ///< SQL_C_BIT into narrow text: one byte
        BIT_WIDE,         ///< SQL_C_BIT into wide text: one code unit of the target encoding
        CAP,              ///< the smaller of the column size and K characters
        TIMESTAMP_CAP,    ///< as CAP with K = 20 + p (+ 1 for a negative year's sign when p > 0)
        INTERVAL_CAP,     ///< as CAP with K from the interval's leading and seconds precisions
        PER_VALUE_COPY,   ///< text into text: from each value's length (the encoding converters)
        PER_VALUE_HEX,    ///< hexadecimal text into binary: from each value's length
        PER_VALUE_BINARY  ///< bytes into text or binary: from each value's length
    };

    /// One cell of the C-to-SQL table. For CAP the two numbers are K for narrow and wide
    /// targets; for INTERVAL_CAP the characters added to the leading precision without a
    /// fraction, and with one (before the fraction's digits; 0: the type has no seconds).
    struct CToSqlCell
    {
        CToSqlSizeRule m_rule = CToSqlSizeRule::NONE;
        std::int16_t m_first = 0;
        std::int16_t m_second = 0;
    };

    /// The flags a converter takes when it is made.
    struct CToSqlFlags
    {
        bool m_keepLeadingZero = false;
        bool m_truncateZero = false;
        bool m_padLeadingField = false;
        bool m_keepTimestampFractionZero = false;
    };

    /// The C-to-SQL conversion matrix as data: which pairs convert and how their target is
    /// sized. The table fill, the converter makers and the tests all read it.
    namespace CToSqlCells
    {
        constexpr bool IsCharacterTarget(std::int32_t in_s) noexcept
        {
            return (in_s >= TDW_SQL_CHAR) && (in_s <= TDW_SQL_WLONGVARCHAR);
        }

        constexpr bool IsWideTarget(std::int32_t in_s) noexcept
        {
            return (in_s >= TDW_SQL_WCHAR) && (in_s <= TDW_SQL_WLONGVARCHAR);
        }

        constexpr bool IsBinaryTarget(std::int32_t in_s) noexcept
        {
            return (in_s >= TDW_SQL_BINARY) && (in_s <= TDW_SQL_LONGVARBINARY);
        }

        constexpr bool IsIntervalTarget(std::int32_t in_s) noexcept
        {
            return (in_s >= TDW_SQL_INTERVAL_DAY) && (in_s <= TDW_SQL_INTERVAL_YEAR_TO_MONTH);
        }

        /// Text, BIT, the exact, integer and floating types and the single-field intervals:
        /// what the numeric C types convert into.
        constexpr bool IsNumericRowTarget(std::int32_t in_s) noexcept
        {
            return ((in_s >= TDW_SQL_CHAR) && (in_s <= TDW_SQL_BIT)) || ((in_s >= TDW_SQL_NUMERIC) && (in_s <= TDW_SQL_DOUBLE)) ||
                   (TDW_SQL_INTERVAL_DAY == in_s) || (TDW_SQL_INTERVAL_HOUR == in_s) || (TDW_SQL_INTERVAL_MINUTE == in_s) ||
                   (TDW_SQL_INTERVAL_MONTH == in_s) || (TDW_SQL_INTERVAL_SECOND == in_s) || (TDW_SQL_INTERVAL_YEAR == in_s);
        }

        constexpr bool IsExactOrIntegerTarget(std::int32_t in_s) noexcept
        {
            return (in_s >= TDW_SQL_NUMERIC) && (in_s <= TDW_SQL_UBIGINT);
        }

        constexpr bool IsDayTimeTarget(std::int32_t in_s) noexcept
        {
            return ((in_s >= TDW_SQL_INTERVAL_DAY) && (in_s <= TDW_SQL_INTERVAL_MINUTE_TO_SECOND)) ||
                   (TDW_SQL_INTERVAL_SECOND == in_s);
        }

        constexpr bool IsYearMonthTarget(std::int32_t in_s) noexcept
        {
            return (TDW_SQL_INTERVAL_MONTH == in_s) || (TDW_SQL_INTERVAL_YEAR == in_s) ||
                   (TDW_SQL_INTERVAL_YEAR_TO_MONTH == in_s);
        }

        /// Whether the pair (C type index, SQL type index) has a converter.
        constexpr bool IsFilled(std::int32_t in_c, std::int32_t in_s) noexcept
        {
            const bool text = IsCharacterTarget(in_s);
            switch (in_c)
            {
                case TDW_C_CHAR:
                case TDW_C_WCHAR:
                case TDW_C_BINARY:
                    return (in_s >= TDW_SQL_CHAR) && (in_s <= TDW_SQL_GUID);
                case TDW_C_BIT:
                case TDW_C_NUMERIC:
                case TDW_C_STINYINT:
                case TDW_C_UTINYINT:
                case TDW_C_TINYINT:
                case TDW_C_SBIGINT:
                case TDW_C_UBIGINT:
                case TDW_C_SSHORT:
                case TDW_C_USHORT:
                case TDW_C_SHORT:
                case TDW_C_SLONG:
                case TDW_C_ULONG:
                case TDW_C_LONG:
                case TDW_C_FLOAT:
                case TDW_C_DOUBLE:
                    return IsNumericRowTarget(in_s);
                case TDW_C_TYPE_DATE:
                    return text || (TDW_SQL_TYPE_DATE == in_s) || (TDW_SQL_TYPE_TIMESTAMP == in_s);
                case TDW_C_TYPE_TIME:
                    return text || (TDW_SQL_TYPE_TIME == in_s) || (TDW_SQL_TYPE_TIMESTAMP == in_s);
                case TDW_C_TYPE_TIMESTAMP:
                    return text || ((in_s >= TDW_SQL_TYPE_DATE) && (in_s <= TDW_SQL_TYPE_TIMESTAMP));
                case TDW_C_INTERVAL_DAY:
                case TDW_C_INTERVAL_HOUR:
                case TDW_C_INTERVAL_MINUTE:
                case TDW_C_INTERVAL_SECOND:
                    return text || IsExactOrIntegerTarget(in_s) || IsDayTimeTarget(in_s);
                case TDW_C_INTERVAL_DAY_TO_HOUR:
                case TDW_C_INTERVAL_DAY_TO_MINUTE:
                case TDW_C_INTERVAL_DAY_TO_SECOND:
                case TDW_C_INTERVAL_HOUR_TO_MINUTE:
                case TDW_C_INTERVAL_HOUR_TO_SECOND:
                case TDW_C_INTERVAL_MINUTE_TO_SECOND:
                    return text || IsDayTimeTarget(in_s);
                case TDW_C_INTERVAL_MONTH:
                case TDW_C_INTERVAL_YEAR:
                    return text || IsExactOrIntegerTarget(in_s) || IsYearMonthTarget(in_s);
                case TDW_C_INTERVAL_YEAR_TO_MONTH:
                    return text || IsYearMonthTarget(in_s);
                case TDW_C_GUID:
                    return text || (TDW_SQL_GUID == in_s);
                default:
                    return false;
            }
        }

        /// The size of the value a fixed-size SQL type holds (0 for text and binary).
        constexpr std::uint32_t FixedTargetSize(std::int32_t in_s) noexcept
        {
            switch (in_s)
            {
                case TDW_SQL_BIT:
                case TDW_SQL_STINYINT:
                case TDW_SQL_UTINYINT:
                    return 1;
                case TDW_SQL_SSMALLINT:
                case TDW_SQL_USMALLINT:
                    return 2;
                case TDW_SQL_SINTEGER:
                case TDW_SQL_UINTEGER:
                case TDW_SQL_REAL:
                    return 4;
                case TDW_SQL_TYPE_DATE:
                    return 6;
                case TDW_SQL_SBIGINT:
                case TDW_SQL_UBIGINT:
                case TDW_SQL_FLOAT:
                case TDW_SQL_DOUBLE:
                case TDW_SQL_INTERVAL_DAY:
                case TDW_SQL_INTERVAL_HOUR:
                case TDW_SQL_INTERVAL_MINUTE:
                case TDW_SQL_INTERVAL_MONTH:
                case TDW_SQL_INTERVAL_YEAR:
                    return 8;
                case TDW_SQL_TYPE_TIME:
                case TDW_SQL_INTERVAL_SECOND:
                case TDW_SQL_INTERVAL_DAY_TO_HOUR:
                case TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
                case TDW_SQL_INTERVAL_YEAR_TO_MONTH:
                    return 12;
                case TDW_SQL_TYPE_TIMESTAMP:
                case TDW_SQL_INTERVAL_DAY_TO_MINUTE:
                case TDW_SQL_INTERVAL_MINUTE_TO_SECOND:
                    return 16;
                case TDW_SQL_INTERVAL_HOUR_TO_SECOND:
                case TDW_SQL_GUID:
                    return 20;
                case TDW_SQL_INTERVAL_DAY_TO_SECOND:
                    return 24;
                case TDW_SQL_NUMERIC:
                case TDW_SQL_DECIMAL:
                    return 68;
                default:
                    return 0;
            }
        }

        /// K of the numeric, date, time and GUID sources into text (narrow, wide); {0, 0}
        /// for the others.
        constexpr CToSqlCell CapOf(std::int32_t in_c) noexcept
        {
            using R = CToSqlSizeRule;
            switch (in_c)
            {
                case TDW_C_NUMERIC:
                    return {R::CAP, 136, 137};
                case TDW_C_STINYINT:
                case TDW_C_TINYINT:
                    return {R::CAP, 4, 5};
                case TDW_C_UTINYINT:
                    return {R::CAP, 3, 4};
                case TDW_C_SSHORT:
                case TDW_C_SHORT:
                    return {R::CAP, 6, 7};
                case TDW_C_USHORT:
                    return {R::CAP, 5, 6};
                case TDW_C_SLONG:
                case TDW_C_LONG:
                    return {R::CAP, 11, 12};
                case TDW_C_ULONG:
                    return {R::CAP, 10, 11};
                case TDW_C_SBIGINT:
                case TDW_C_UBIGINT:
                    return {R::CAP, 20, 21};
                case TDW_C_FLOAT:
                    return {R::CAP, 14, 14};
                case TDW_C_DOUBLE:
                    return {R::CAP, 24, 24};
                case TDW_C_TYPE_DATE:
                    return {R::CAP, 11, 11};
                case TDW_C_TYPE_TIME:
                    return {R::CAP, 8, 8};
                case TDW_C_TYPE_TIMESTAMP:
                    return {R::TIMESTAMP_CAP, 20, 20};
                case TDW_C_GUID:
                    return {R::CAP, 36, 36};
                case TDW_C_INTERVAL_DAY:
                case TDW_C_INTERVAL_HOUR:
                case TDW_C_INTERVAL_MINUTE:
                case TDW_C_INTERVAL_MONTH:
                case TDW_C_INTERVAL_YEAR:
                    return {R::INTERVAL_CAP, 2, 0};
                case TDW_C_INTERVAL_DAY_TO_HOUR:
                case TDW_C_INTERVAL_HOUR_TO_MINUTE:
                case TDW_C_INTERVAL_YEAR_TO_MONTH:
                    return {R::INTERVAL_CAP, 5, 0};
                case TDW_C_INTERVAL_DAY_TO_MINUTE:
                    return {R::INTERVAL_CAP, 8, 0};
                case TDW_C_INTERVAL_SECOND:
                    return {R::INTERVAL_CAP, 2, 3};
                case TDW_C_INTERVAL_MINUTE_TO_SECOND:
                    return {R::INTERVAL_CAP, 5, 6};
                case TDW_C_INTERVAL_HOUR_TO_SECOND:
                    return {R::INTERVAL_CAP, 8, 9};
                case TDW_C_INTERVAL_DAY_TO_SECOND:
                    return {R::INTERVAL_CAP, 11, 12};
                default:
                    return {};
            }
        }

        /// The cell of the pair: its sizing rule and K.
        constexpr CToSqlCell Describe(std::int32_t in_c, std::int32_t in_s) noexcept
        {
            using R = CToSqlSizeRule;
            if (!IsFilled(in_c, in_s))
            {
                return {};
            }
            const bool text = IsCharacterTarget(in_s);
            if ((TDW_C_CHAR == in_c) || (TDW_C_WCHAR == in_c))
            {
                return {text ? R::PER_VALUE_COPY : (IsBinaryTarget(in_s) ? R::PER_VALUE_HEX : R::FIXED), 0, 0};
            }
            if (TDW_C_BINARY == in_c)
            {
                return {(text || IsBinaryTarget(in_s)) ? R::PER_VALUE_BINARY : R::FIXED, 0, 0};
            }
            if (!text)
            {
                return {R::FIXED, 0, 0};
            }
            if (TDW_C_BIT == in_c)
            {
                return {IsWideTarget(in_s) ? R::BIT_WIDE : R::BIT_NARROW, 0, 0};
            }
            return CapOf(in_c);
        }

        /// The filled cells; checked against the matrix at compile time.
        constexpr std::int32_t CountFilled() noexcept
        {
            std::int32_t count = 0;
            for (std::int32_t c = 0; c < TDW_TYPE_COUNT; ++c)
            {
                for (std::int32_t s = 0; s < TDW_TYPE_COUNT; ++s)
                {
                    count += IsFilled(c, s) ? 1 : 0;
                }
            }
            return count;
        }

        static_assert(789 == CountFilled(), "the C-to-SQL matrix has 789 cells");

        /// The fractional precision of a time, timestamp or interval as it counts digits:
        /// HY104 (InvalidFractionalPrecision) outside 0 to 9.
        std::int16_t CheckFractionalPrecision(std::int32_t in_precision);

        /// The leading precision of an interval: HY104 (InvalidLeadingPrecision) outside 1 to 9.
        std::int32_t CheckLeadingPrecision(std::int32_t in_precision);

        /// The bound a CAP, TIMESTAMP_CAP or INTERVAL_CAP cell fixes when its converter is
        /// made, in bytes: the smaller of the column size and K, times the code-unit size of
        /// the target's encoding for a wide target. The precisions it reads are checked
        /// (HY104). BIT_NARROW and BIT_WIDE answer their one character; FIXED the value's size.
        std::uint32_t ComputeMaxTargetSize(
            std::int32_t in_c,
            std::int32_t in_s,
            const SqlCTypeMetadata& in_sourceMetadata,
            const SqlTypeMetadata& in_targetMetadata);

        /// The flags a converter takes: first the target metadata's flags source, then the
        /// given one, which wins. A missing source answers every flag as false.
        CToSqlFlags ReadFlags(const SqlTypeMetadata& in_targetMetadata, const IConversionFlagsSource* in_flagsSource);
    }
}

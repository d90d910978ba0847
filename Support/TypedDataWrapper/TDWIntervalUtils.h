#pragma once

// The machinery shared by the nine interval value classes. Each class describes its field
// layout once (TDWIntervalLayout) and hands its fields to these routines as an array of
// 64-bit numbers, largest unit first, the fraction last for the classes with seconds; the
// wide array lets arithmetic check a leading field before it is narrowed to 32 bits.

#include <array>
#include <cstddef>
#include <cstdint>

#include "Support/Exceptions/SupportError.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class TDWExactNumericType;

    /// The largest fractional-seconds precision of an interval.
    inline constexpr std::int16_t TDW_INTERVAL_MAX_FRACTION_PRECISION = 9;

    /// The largest value of a leading field.
    inline constexpr std::uint32_t TDW_INTERVAL_MAX_LEADING_VALUE = 999999999U;

    /// Adds two fractions of 10^-in_precision seconds; a sum reaching one second gives
    /// out_carry 1 and keeps the rest. in_precision must be 0 to 9.
    std::uint64_t AddFracSecs(std::uint64_t in_left, std::uint64_t in_right, std::int16_t in_precision, std::uint64_t& out_carry);

    /// The field layout of one interval class.
    struct TDWIntervalLayout
    {
        const char* m_className;
        /// Fields including the fraction.
        std::uint32_t m_fieldCount;
        /// The separators in the order they follow the fields ("." before the fraction).
        const char* m_separators;
        /// Separators that must be present in parsed text.
        std::uint32_t m_requiredSeparators;
        bool m_hasFraction;
        /// The largest value of each non-leading whole field (index 0 unused).
        std::array<std::uint32_t, 5> m_limits;
        /// The size of each whole field in the smallest whole unit (the last one is 1).
        std::array<std::uint64_t, 5> m_units;
        SupportErrorType m_invalidValueError;
        /// Printed as one signed decimal number (the single-field and second-only classes).
        bool m_signedDecimalForm;

        std::uint32_t WholeFieldCount() const
        {
            return m_fieldCount - (m_hasFraction ? 1 : 0);
        }

        std::uint32_t SeparatorCount() const;
    };

    using TDWIntervalFields = std::array<std::uint64_t, 5>;

    class TDWIntervalUtils
    {
    public:
        /// Leading field at most 999,999,999 and the other whole fields within their limits
        /// (the fraction is not tested).
        static bool IsValid(const TDWIntervalLayout& in_layout, const TDWIntervalFields& in_fields);

        /// IsValid and, with a fraction, a fraction of at most 999,999,999.
        static bool AreValidFields(const TDWIntervalLayout& in_layout, const TDWIntervalFields& in_fields);

        static bool IsZero(const TDWIntervalLayout& in_layout, const TDWIntervalFields& in_fields);

        /// Parses interval text: an optional sign, the fields between the class's
        /// separators, the leading precision and (with a fraction) the fractional precision
        /// applied. Unusable text raises the class's invalid-value error or, without
        /// in_throwOnError, leaves the invalid marker (all bits set).
        static void Parse(
            const TDWIntervalLayout& in_layout,
            const char* in_value,
            std::size_t in_length,
            std::int32_t in_leadingPrecision,
            std::int16_t in_fractionalPrecision,
            bool in_throwOnError,
            TDWIntervalFields& out_fields,
            bool& out_isNegative);

        /// The server's day-second text: all four separators required, the fraction digits
        /// taken as written, no precision checks.
        static void ParseExact(
            const TDWIntervalLayout& in_layout,
            const char* in_value,
            std::size_t in_length,
            bool in_throwOnError,
            TDWIntervalFields& out_fields,
            bool& out_isNegative);

        /// The text of the fields as they are, without checks. in_fractionDigits < 0: no
        /// fraction; otherwise the fraction zero-padded to that many digits.
        static kelvo_string Format(
            const TDWIntervalLayout& in_layout,
            const TDWIntervalFields& in_fields,
            bool in_isNegative,
            std::int32_t in_fractionDigits);

        /// The checked text of a value: InvalidOperationException for an invalid value,
        /// InvalidArgumentException for a fraction wider than the precision.
        static kelvo_string ToString(
            const TDWIntervalLayout& in_layout,
            const TDWIntervalFields& in_fields,
            bool in_isNegative,
            std::int16_t in_fractionalPrecision,
            bool in_forceFraction,
            const char* in_file,
            int in_line);

        /// The checked text in the default form (fraction digits as many as it has).
        static kelvo_string ToString(
            const TDWIntervalLayout& in_layout,
            const TDWIntervalFields& in_fields,
            bool in_isNegative,
            const char* in_file,
            int in_line);

        static std::size_t GetSortKeyLength(const TDWIntervalLayout& in_layout)
        {
            return 4 * in_layout.m_fieldCount + 1;
        }

        static std::size_t WriteSortKey(
            const TDWIntervalLayout& in_layout,
            const TDWIntervalFields& in_fields,
            bool in_isNegative,
            unsigned char* io_buffer,
            std::size_t in_length);

        static void ReadSortKey(
            const TDWIntervalLayout& in_layout,
            const unsigned char* in_buffer,
            std::size_t in_length,
            TDWIntervalFields& out_fields,
            bool& out_isNegative);

        /// HashBytes over the fields as little-endian 32-bit words followed by the sign byte.
        static std::uint64_t Hash(
            const TDWIntervalLayout& in_layout,
            const TDWIntervalFields& in_fields,
            bool in_isNegative,
            std::uint32_t in_seed);

        /// Signed order: a negative value before every other one,
        /// larger magnitudes first among negative values.
        static bool Less(
            const TDWIntervalLayout& in_layout,
            const TDWIntervalFields& in_left,
            bool in_leftNegative,
            const TDWIntervalFields& in_right,
            bool in_rightNegative);

        /// The magnitude of the whole fields in the smallest whole unit.
        static std::uint64_t GetTotal(const TDWIntervalLayout& in_layout, const TDWIntervalFields& in_fields);

        /// Splits a total into the whole fields (the fraction is left alone).
        static void SplitTotal(const TDWIntervalLayout& in_layout, std::uint64_t in_total, TDWIntervalFields& io_fields);

        /// Raises the class's invalid-value error with the value's text.
        [[noreturn]] static void ThrowInvalidValue(
            const TDWIntervalLayout& in_layout,
            const TDWIntervalFields& in_fields,
            bool in_isNegative);

        /// Raises KV_ERR_INTERVAL_ARITH_OVERFLOW with the operator's text.
        [[noreturn]] static void ThrowArithmeticOverflow(const char* in_operator);

        /// Raises std::runtime_error "<class>::<operation>: Division by zero!".
        [[noreturn]] static void ThrowDivisionByZero(const TDWIntervalLayout& in_layout, const char* in_operation);

        // Arithmetic of the multi-field classes. Results come back as fields and sign; the
        // callers build their values through the validating field constructors.

        /// Sum of two values without seconds; a leading field above the limit raises the
        /// class's invalid-value error.
        static void Add(
            const TDWIntervalLayout& in_layout,
            const TDWIntervalFields& in_left,
            bool in_leftNegative,
            const TDWIntervalFields& in_right,
            bool in_rightNegative,
            TDWIntervalFields& out_fields,
            bool& out_isNegative);

        /// In-place sum; a leading field above 999,999,999 raises KV_ERR_INTERVAL_ARITH_OVERFLOW
        /// ("+") and leaves the left value unchanged; a zero result is not negative.
        static void AddInPlace(
            const TDWIntervalLayout& in_layout,
            TDWIntervalFields& io_left,
            bool& io_leftNegative,
            const TDWIntervalFields& in_right,
            bool in_rightNegative);

        /// Sum of two values with seconds, fractions of precision in_precision (clamped to
        /// 0..9).
        static void AddWithFraction(
            const TDWIntervalLayout& in_layout,
            const TDWIntervalFields& in_left,
            bool in_leftNegative,
            const TDWIntervalFields& in_right,
            bool in_rightNegative,
            std::int16_t in_precision,
            TDWIntervalFields& out_fields,
            bool& out_isNegative);

        /// Classes without seconds: the total times or divided by a number. The sign is
        /// flipped by in_flipSign; multiplication limits the leading field.
        static void MultiplyUnsigned(
            const TDWIntervalLayout& in_layout,
            TDWIntervalFields& io_fields,
            std::uint64_t in_factor);
        static void DivideUnsigned(
            const TDWIntervalLayout& in_layout,
            TDWIntervalFields& io_fields,
            std::uint64_t in_divisor,
            const char* in_operation);
        static void MultiplyDouble(const TDWIntervalLayout& in_layout, TDWIntervalFields& io_fields, double in_factor);
        static void DivideDouble(const TDWIntervalLayout& in_layout, TDWIntervalFields& io_fields, double in_divisor);

        /// Classes without seconds, exact decimal numbers. out_flipSign tells whether the
        /// exact result was negative.
        static void MultiplyExact(
            const TDWIntervalLayout& in_layout,
            TDWIntervalFields& io_fields,
            const TDWExactNumericType& in_factor,
            bool& out_flipSign);
        static void DivideExact(
            const TDWIntervalLayout& in_layout,
            TDWIntervalFields& io_fields,
            const TDWExactNumericType& in_divisor,
            bool& out_flipSign);

        /// Classes with seconds; in_precision is clamped to 0..9.
        static void MultiplyUnsignedWithFraction(
            const TDWIntervalLayout& in_layout,
            TDWIntervalFields& io_fields,
            std::uint64_t in_factor,
            std::int16_t in_precision);
        static void DivideUnsignedWithFraction(
            const TDWIntervalLayout& in_layout,
            TDWIntervalFields& io_fields,
            std::uint64_t in_divisor,
            std::int16_t in_precision,
            const char* in_operation);
        static void DivideDoubleWithFraction(
            const TDWIntervalLayout& in_layout,
            TDWIntervalFields& io_fields,
            double in_divisor,
            std::int16_t in_precision);
        static void MultiplyExactWithFraction(
            const TDWIntervalLayout& in_layout,
            TDWIntervalFields& io_fields,
            const TDWExactNumericType& in_factor,
            std::int16_t in_precision,
            bool& out_flipSign);
        static void DivideExactWithFraction(
            const TDWIntervalLayout& in_layout,
            TDWIntervalFields& io_fields,
            const TDWExactNumericType& in_divisor,
            std::int16_t in_precision,
            bool& out_flipSign);

        /// The precision clamped to 0..9.
        static std::int16_t ClampPrecision(std::int16_t in_precision);
    };
}

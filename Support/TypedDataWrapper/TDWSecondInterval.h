#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class TDWExactNumericType;

    /// A value of INTERVAL SECOND: magnitudes in the fields, the sign in IsNegative. A zero is
    /// never negative after construction or parsing; Negate can make a negative zero, which
    /// sorts before zero.
    ///
    /// Fraction counts units of 10^-p second; p, the fractional-seconds precision, is passed
    /// to every operation that needs it and is the same for all values of one operation.
    class TDWSecondInterval
    {
    public:
        static constexpr std::size_t SORTKEY_LENGTH = 9;

        TDWSecondInterval() = default;

        /// Raises KV_ERR_INVALID_SECOND_INTERVAL_VALUE when a field is beyond its limit.
        TDWSecondInterval(std::uint32_t in_second, std::uint32_t in_fraction, bool in_isNegative);

        /// Parses the text (converted to narrow UTF-8) with Set.
        TDWSecondInterval(const kelvo_wstring& in_value, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes, validating always.
        TDWSecondInterval(const unsigned char* in_sortkeyBuffer, std::size_t in_length, bool in_validate);

        /// Parses interval text after an optional sign. Unusable text raises the invalid-value
        /// error, or without in_throwOnError leaves the invalid marker (all bits set).
        void Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError);

        bool IsValid() const;
        static bool IsValid(std::uint32_t in_second, std::uint32_t in_fraction);

        /// The text with the fraction printed in in_fractionalPrecision digits when it is not 0
        /// or in_forceFraction is set (and the precision is not 0). Raises on an invalid value
        /// or a fraction wider than the precision.
        kelvo_string ToString(std::int16_t in_fractionalPrecision, bool in_forceFraction) const;

        /// The text with as many fraction digits as Fraction has.
        kelvo_string ToString() const;

        bool operator==(const TDWSecondInterval& in_other) const;
        bool operator!=(const TDWSecondInterval& in_other) const;
        bool operator<(const TDWSecondInterval& in_other) const;
        bool operator<=(const TDWSecondInterval& in_other) const;
        bool operator>(const TDWSecondInterval& in_other) const;
        bool operator>=(const TDWSecondInterval& in_other) const;

        /// Flips the sign in place (a zero becomes a negative zero).
        TDWSecondInterval& Negate();

        std::size_t GetSortKey(unsigned char* io_buffer, std::size_t in_length) const;

        static std::uint64_t Hash(const TDWSecondInterval& in_value, std::uint32_t in_seed);

        /// Sum and difference with fractions of precision in_fractionalPrecision (0 to 9); a
        /// leading field above 999,999,999 raises the invalid-value error.
        TDWSecondInterval Add(const TDWSecondInterval& in_other, std::int16_t in_fractionalPrecision) const;
        TDWSecondInterval Subtract(const TDWSecondInterval& in_other, std::int16_t in_fractionalPrecision) const;

        /// Times or divided by an exact decimal, the result's fraction in
        /// in_fractionalPrecision digits (clamped to 0..9), truncated.
        TDWSecondInterval Multiply(const TDWExactNumericType& in_factor, std::int16_t in_fractionalPrecision) const;
        TDWSecondInterval Divide(const TDWExactNumericType& in_divisor, std::int16_t in_fractionalPrecision) const;

        /// Times or divided by a number, truncating; the sign flips for a negative number.
        TDWSecondInterval DoMultiply(std::uint64_t in_factor, std::int16_t in_fractionalPrecision) const;
        TDWSecondInterval DoDivide(std::uint64_t in_divisor, std::int16_t in_fractionalPrecision) const;
        TDWSecondInterval DoDivide(std::int64_t in_divisor, std::int16_t in_fractionalPrecision) const;
        TDWSecondInterval DoDivide(double in_divisor, std::int16_t in_fractionalPrecision) const;

        std::uint32_t Second = 0;
        std::uint32_t Fraction = 0;
        bool IsNegative = false;
    };
}

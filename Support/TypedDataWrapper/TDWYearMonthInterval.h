#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class TDWExactNumericType;

    /// A value of INTERVAL YEAR TO MONTH: magnitudes in the fields, the sign in IsNegative. A zero is
    /// never negative after construction or parsing; Negate can make a negative zero, which
    /// sorts before zero.
    class TDWYearMonthInterval
    {
    public:
        static constexpr std::size_t SORTKEY_LENGTH = 9;

        TDWYearMonthInterval() = default;

        /// Raises KV_ERR_INVALID_YEARMONTH_INTERVAL_VALUE when a field is beyond its limit.
        TDWYearMonthInterval(std::uint32_t in_year, std::uint32_t in_month, bool in_isNegative);

        /// Parses the text (converted to narrow UTF-8) with Set.
        TDWYearMonthInterval(const kelvo_wstring& in_value, std::int32_t in_leadingPrecision, bool in_throwOnError);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes, validating always.
        TDWYearMonthInterval(const unsigned char* in_sortkeyBuffer, std::size_t in_length, bool in_validate);

        /// Parses interval text after an optional sign. Unusable text raises the invalid-value
        /// error, or without in_throwOnError leaves the invalid marker (all bits set).
        void Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, bool in_throwOnError);

        /// The server's text: Set with leading precision 9.
        void Set(const char* in_value, std::size_t in_length, bool in_throwOnError);

        bool IsValid() const;
        static bool IsValid(std::uint32_t in_year, std::uint32_t in_month);

        kelvo_string ToString() const;

        bool operator==(const TDWYearMonthInterval& in_other) const;
        bool operator!=(const TDWYearMonthInterval& in_other) const;
        bool operator<(const TDWYearMonthInterval& in_other) const;
        bool operator<=(const TDWYearMonthInterval& in_other) const;
        bool operator>(const TDWYearMonthInterval& in_other) const;
        bool operator>=(const TDWYearMonthInterval& in_other) const;

        /// Flips the sign in place (a zero becomes a negative zero).
        TDWYearMonthInterval& Negate();

        std::size_t GetSortKey(unsigned char* io_buffer, std::size_t in_length) const;

        static std::uint64_t Hash(const TDWYearMonthInterval& in_value, std::uint32_t in_seed);

        /// Sums and differences; a leading field above 999,999,999 raises the invalid-value
        /// error.
        TDWYearMonthInterval operator+(const TDWYearMonthInterval& in_other) const;
        TDWYearMonthInterval operator-(const TDWYearMonthInterval& in_other) const;

        /// In-place sum without limit test (a result may fail IsValid); equal magnitudes of
        /// opposite signs leave a zero with the right operand's sign.
        TDWYearMonthInterval& operator+=(const TDWYearMonthInterval& in_other);

        /// Times or divided by an exact decimal; the sign flips when the exact result is
        /// negative. A product beyond the limit raises KV_ERR_INTERVAL_ARITH_OVERFLOW.
        TDWYearMonthInterval operator*(const TDWExactNumericType& in_factor) const;
        TDWYearMonthInterval operator/(const TDWExactNumericType& in_divisor) const;

        /// Times or divided by a number (truncating); the sign flips for a negative number.
        TDWYearMonthInterval Multiply(double in_factor) const;
        TDWYearMonthInterval Divide(double in_divisor) const;
        TDWYearMonthInterval Multiply(std::int64_t in_factor) const;
        TDWYearMonthInterval Divide(std::int64_t in_divisor) const;
        TDWYearMonthInterval Multiply(std::uint64_t in_factor) const;
        TDWYearMonthInterval Divide(std::uint64_t in_divisor) const;

        std::uint32_t Year = 0;
        std::uint32_t Month = 0;
        bool IsNegative = false;
    };
}

#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class TDWExactNumericType;

    /// A value of INTERVAL DAY TO HOUR: magnitudes in the fields, the sign in IsNegative. A zero is
    /// never negative after construction or parsing; Negate can make a negative zero, which
    /// sorts before zero.
    class TDWDayHourInterval
    {
    public:
        static constexpr std::size_t SORTKEY_LENGTH = 9;

        TDWDayHourInterval() = default;

        /// Raises KV_ERR_INVALID_DAYHOUR_INTERVAL_VALUE when a field is beyond its limit.
        TDWDayHourInterval(std::uint32_t in_day, std::uint32_t in_hour, bool in_isNegative);

        /// Parses the text (converted to narrow UTF-8) with Set.
        TDWDayHourInterval(const kelvo_wstring& in_value, std::int32_t in_leadingPrecision, bool in_throwOnError);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes, validating when in_validate is set.
        TDWDayHourInterval(const unsigned char* in_sortkeyBuffer, std::size_t in_length, bool in_validate);

        /// Parses interval text after an optional sign. Unusable text raises the invalid-value
        /// error, or without in_throwOnError leaves the invalid marker (all bits set).
        void Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, bool in_throwOnError);

        bool IsValid() const;
        static bool IsValid(std::uint32_t in_day, std::uint32_t in_hour);

        kelvo_string ToString() const;

        bool operator==(const TDWDayHourInterval& in_other) const;
        bool operator!=(const TDWDayHourInterval& in_other) const;
        bool operator<(const TDWDayHourInterval& in_other) const;
        bool operator<=(const TDWDayHourInterval& in_other) const;
        bool operator>(const TDWDayHourInterval& in_other) const;
        bool operator>=(const TDWDayHourInterval& in_other) const;

        /// Flips the sign in place (a zero becomes a negative zero).
        TDWDayHourInterval& Negate();

        std::size_t GetSortKey(unsigned char* io_buffer, std::size_t in_length) const;

        static std::uint64_t Hash(const TDWDayHourInterval& in_value, std::uint32_t in_seed);

        /// Sums and differences; a leading field above 999,999,999 raises the invalid-value
        /// error.
        TDWDayHourInterval operator+(const TDWDayHourInterval& in_other) const;
        TDWDayHourInterval operator-(const TDWDayHourInterval& in_other) const;

        /// In-place sum without limit test (a result may fail IsValid); equal magnitudes of
        /// opposite signs leave a zero with the right operand's sign.
        TDWDayHourInterval& operator+=(const TDWDayHourInterval& in_other);

        /// Times or divided by an exact decimal; the sign flips when the exact result is
        /// negative. A product beyond the limit raises KV_ERR_INTERVAL_ARITH_OVERFLOW.
        TDWDayHourInterval operator*(const TDWExactNumericType& in_factor) const;
        TDWDayHourInterval operator/(const TDWExactNumericType& in_divisor) const;

        /// Times or divided by a number (truncating); the sign flips for a negative number.
        TDWDayHourInterval Multiply(double in_factor) const;
        TDWDayHourInterval Divide(double in_divisor) const;
        TDWDayHourInterval Multiply(std::int64_t in_factor) const;
        TDWDayHourInterval Divide(std::int64_t in_divisor) const;
        TDWDayHourInterval Multiply(std::uint64_t in_factor) const;
        TDWDayHourInterval Divide(std::uint64_t in_divisor) const;

        std::uint32_t Day = 0;
        std::uint32_t Hour = 0;
        bool IsNegative = false;
    };
}

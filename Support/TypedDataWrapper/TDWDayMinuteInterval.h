#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class TDWExactNumericType;

    /// A value of INTERVAL DAY TO MINUTE: magnitudes in the fields, the sign in IsNegative. A zero is
    /// never negative after construction or parsing; Negate can make a negative zero, which
    /// sorts before zero.
    class TDWDayMinuteInterval
    {
    public:
        static constexpr std::size_t SORTKEY_LENGTH = 13;

        TDWDayMinuteInterval() = default;

        /// Raises KV_ERR_INVALID_DAYMINUTE_INTERVAL_VALUE when a field is beyond its limit.
        TDWDayMinuteInterval(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute, bool in_isNegative);

        /// Parses the text (converted to narrow UTF-8) with Set.
        TDWDayMinuteInterval(const kelvo_wstring& in_value, std::int32_t in_leadingPrecision, bool in_throwOnError);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes, validating always.
        TDWDayMinuteInterval(const unsigned char* in_sortkeyBuffer, std::size_t in_length, bool in_validate);

        /// Parses interval text after an optional sign. Unusable text raises the invalid-value
        /// error, or without in_throwOnError leaves the invalid marker (all bits set).
        void Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, bool in_throwOnError);

        bool IsValid() const;
        static bool IsValid(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute);

        kelvo_string ToString() const;

        bool operator==(const TDWDayMinuteInterval& in_other) const;
        bool operator!=(const TDWDayMinuteInterval& in_other) const;
        bool operator<(const TDWDayMinuteInterval& in_other) const;
        bool operator<=(const TDWDayMinuteInterval& in_other) const;
        bool operator>(const TDWDayMinuteInterval& in_other) const;
        bool operator>=(const TDWDayMinuteInterval& in_other) const;

        /// Flips the sign in place (a zero becomes a negative zero).
        TDWDayMinuteInterval& Negate();

        std::size_t GetSortKey(unsigned char* io_buffer, std::size_t in_length) const;

        static std::uint64_t Hash(const TDWDayMinuteInterval& in_value, std::uint32_t in_seed);

        /// Sums and differences; a leading field above 999,999,999 raises the invalid-value
        /// error.
        TDWDayMinuteInterval operator+(const TDWDayMinuteInterval& in_other) const;
        TDWDayMinuteInterval operator-(const TDWDayMinuteInterval& in_other) const;

        /// In-place sum without limit test (a result may fail IsValid); equal magnitudes of
        /// opposite signs leave a zero with the right operand's sign.
        TDWDayMinuteInterval& operator+=(const TDWDayMinuteInterval& in_other);

        /// Times or divided by an exact decimal; the sign flips when the exact result is
        /// negative. A product beyond the limit raises KV_ERR_INTERVAL_ARITH_OVERFLOW.
        TDWDayMinuteInterval operator*(const TDWExactNumericType& in_factor) const;
        TDWDayMinuteInterval operator/(const TDWExactNumericType& in_divisor) const;

        /// Times or divided by a number (truncating); the sign flips for a negative number.
        TDWDayMinuteInterval Multiply(double in_factor) const;
        TDWDayMinuteInterval Divide(double in_divisor) const;
        TDWDayMinuteInterval Multiply(std::int64_t in_factor) const;
        TDWDayMinuteInterval Divide(std::int64_t in_divisor) const;
        TDWDayMinuteInterval Multiply(std::uint64_t in_factor) const;
        TDWDayMinuteInterval Divide(std::uint64_t in_divisor) const;

        std::uint32_t Day = 0;
        std::uint32_t Hour = 0;
        std::uint32_t Minute = 0;
        bool IsNegative = false;
    };
}

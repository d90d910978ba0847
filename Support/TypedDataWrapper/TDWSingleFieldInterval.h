#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"
#include "Support/TypedDataWrapper/TDWSortKeyBytes.h"
#include "Support/TypedDataWrapper/TDWValueText.h"

namespace Kelvo::Support
{
    class TDWExactNumericType;

    /// A value of INTERVAL YEAR, MONTH, DAY, HOUR or MINUTE: one magnitude and a sign; the
    /// type metadata says which unit it counts. A zero is never negative: construction,
    /// parsing, arithmetic and Negate all leave zero with one sign.
    class TDWSingleFieldInterval
    {
    public:
        static constexpr std::size_t SORTKEY_LENGTH = 5;

        TDWSingleFieldInterval() = default;

        /// Raises KV_ERR_INVALID_SINGLE_FIELD_INTERVAL_VALUE above 999,999,999.
        TDWSingleFieldInterval(std::uint32_t in_value, bool in_isNegative);

        /// Parses the text (converted to narrow UTF-8) with Set.
        TDWSingleFieldInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, bool in_throwOnError);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes, validating when in_validate is
        /// set.
        TDWSingleFieldInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool in_validate);

        /// Parses an optional sign and a decimal number of at most in_leadingPrecision
        /// digits.
        void Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, bool in_throwOnError);

        bool IsValid() const;

        /// The bound of one field alone, before a value is built from it: at most
        /// 999,999,999 (nine digits), whatever the leading precision or the sign.
        static bool IsValid(std::uint32_t in_fields)
        {
            return in_fields <= 999999999U;
        }

        /// The signed decimal value.
        kelvo_string ToString() const;

        bool operator==(const TDWSingleFieldInterval& in_other) const;
        bool operator!=(const TDWSingleFieldInterval& in_other) const;
        bool operator<(const TDWSingleFieldInterval& in_other) const;
        bool operator<=(const TDWSingleFieldInterval& in_other) const;
        bool operator>(const TDWSingleFieldInterval& in_other) const;
        bool operator>=(const TDWSingleFieldInterval& in_other) const;

        TDWSingleFieldInterval& Negate();

        std::size_t GetSortKey(unsigned char* io_buffer, std::size_t in_length) const;

        static std::uint64_t Hash(const TDWSingleFieldInterval& in_value, std::uint32_t in_seed);

        /// Signed sums; a result above 999,999,999 raises the invalid-value error.
        TDWSingleFieldInterval operator+(const TDWSingleFieldInterval& in_other) const;
        TDWSingleFieldInterval operator-(const TDWSingleFieldInterval& in_other) const;

        /// In-place signed sum (a running SUM); a result above 999,999,999 raises
        /// KV_ERR_INTERVAL_ARITH_OVERFLOW and leaves the value as it was.
        TDWSingleFieldInterval& operator+=(const TDWSingleFieldInterval& in_other);

        /// Products and exact quotients above 999,999,999 raise KV_ERR_INTERVAL_ARITH_OVERFLOW;
        /// divisions by zero raise std::runtime_error; a value above the limit is divided to
        /// itself.
        TDWSingleFieldInterval operator*(const TDWExactNumericType& in_factor) const;
        TDWSingleFieldInterval operator/(const TDWExactNumericType& in_divisor) const;
        TDWSingleFieldInterval Multiply(double in_factor) const;
        TDWSingleFieldInterval Divide(double in_divisor) const;
        TDWSingleFieldInterval Multiply(std::int64_t in_factor) const;
        TDWSingleFieldInterval Divide(std::int64_t in_divisor) const;
        TDWSingleFieldInterval Multiply(std::uint64_t in_factor) const;
        TDWSingleFieldInterval Divide(std::uint64_t in_divisor) const;

        std::uint32_t Value = 0;
        bool IsNegative = false;

    private:
        TDWSingleFieldInterval MultiplyMagnitude(std::uint64_t in_factor, bool in_flipSign) const;
        TDWSingleFieldInterval DivideMagnitude(std::uint64_t in_divisor, bool in_flipSign) const;
    };
}

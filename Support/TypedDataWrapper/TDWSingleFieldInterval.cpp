/*
 * Implements a signed interval of one unit, kept as a 32-bit magnitude beside a sign flag.
 * Parsing, printing, sort keys, ordering and hashing widen the magnitude into a field array and
 * hand it, with one shared layout, to the common interval utilities. Sums and differences go
 * through signed 64-bit arithmetic, while products and quotients work on the magnitude alone and
 * settle the sign last. Arithmetic gives a zero result a positive sign, which equality depends on
 * because it compares the sign as well as the magnitude.
 */
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"

#include <cmath>
#include <stdexcept>

#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
namespace
{
    // The parse, print, key, order and hash calls must all pass this same layout, or a key written
    // by one method could not be read back by another.
    const TDWIntervalLayout LAYOUT = {
        "TDWSingleFieldInterval", 1, "", 0, false, {0, 0, 0, 0, 0}, {1ULL, 0ULL, 0ULL, 0ULL, 0ULL},
        KV_ERR_INVALID_SINGLE_FIELD_INTERVAL_VALUE, true};

    constexpr std::uint64_t LIMIT = TDW_INTERVAL_MAX_LEADING_VALUE;

    // The magnitude goes into element 0 and the value-initialisation clears the rest, so the
    // utilities never read an indeterminate field.
    TDWIntervalFields ToFields(std::uint64_t in_value)
    {
        TDWIntervalFields fields{};
        fields[0] = in_value;
        return fields;
    }

    // Value is widened to 64 bits before the minus sign is applied, so even the largest 32-bit
    // magnitude can be negated without overflow.
    std::int64_t SignedValue(const TDWSingleFieldInterval& in_value)
    {
        return in_value.IsNegative ? -static_cast<std::int64_t>(in_value.Value) : static_cast<std::int64_t>(in_value.Value);
    }

    // The validating constructor over a signed 64-bit result.
    TDWSingleFieldInterval FromSigned(std::int64_t in_value)
    {
        // The limit is tested on the 64-bit magnitude, before the cast to 32 bits could wrap a
        // large sum into a small number that looks valid.
        const std::uint64_t magnitude = TDWValueUtils::Magnitude(in_value);
        if (magnitude > LIMIT)
        {
            TDWIntervalUtils::ThrowInvalidValue(LAYOUT, ToFields(magnitude), in_value < 0);
        }
        return TDWSingleFieldInterval(static_cast<std::uint32_t>(magnitude), in_value < 0);
    }

    // Builds the result of a product or quotient. The sign is the old one, reversed when
    // in_flipSign is set, and is dropped for zero: -7 divided by 10 truncates to 0 and comes out
    // positive. The magnitude is narrowed to 32 bits unchecked, so callers must bound it first.
    TDWSingleFieldInterval WithValue(const TDWSingleFieldInterval& in_value, std::uint64_t in_magnitude, bool in_flipSign)
    {
        TDWSingleFieldInterval result(in_value);
        result.Value = static_cast<std::uint32_t>(in_magnitude);
        result.IsNegative = (in_value.IsNegative != in_flipSign) && (0 != in_magnitude);
        return result;
    }
}

// The sign is cleared for a zero before validation, so (0, true) and (0, false) build equal
// values.
TDWSingleFieldInterval::TDWSingleFieldInterval(std::uint32_t in_value, bool in_isNegative) :
    Value(in_value),
    IsNegative(in_isNegative && (0 != in_value))
{
    if (!IsValid())
    {
        TDWIntervalUtils::ThrowInvalidValue(LAYOUT, ToFields(Value), IsNegative);
    }
}

TDWSingleFieldInterval::TDWSingleFieldInterval(
    TDWValueText in_value,
    std::int32_t in_leadingPrecision,
    bool in_throwOnError)
{
    const kelvo_string text = static_cast<const kelvo_wstring&>(in_value).GetAsAnsiString();
    Set(text.c_str(), text.size(), in_leadingPrecision, in_throwOnError);
}

TDWSingleFieldInterval::TDWSingleFieldInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool in_validate)
{
    // The sign is decoded straight into the member, the magnitude by way of the field array. With
    // in_validate off, a magnitude above the limit is kept, and IsValid then reports it.
    TDWIntervalFields fields{};
    TDWIntervalUtils::ReadSortKey(LAYOUT, in_sortkeyBuffer, in_length, fields, IsNegative);
    Value = static_cast<std::uint32_t>(fields[0]);
    if (in_validate && !IsValid())
    {
        TDWIntervalUtils::ThrowInvalidValue(LAYOUT, fields, IsNegative);
    }
}

void TDWSingleFieldInterval::Set(
    const char* in_value,
    std::size_t in_length,
    std::int32_t in_leadingPrecision,
    bool in_throwOnError)
{
    // Parsing works on local copies and the members are assigned only after Parse returns, so an
    // exception from it leaves this value unchanged. The literal 0 is the fractional precision, as
    // this type has no fraction.
    TDWIntervalFields fields = ToFields(Value);
    bool isNegative = false;
    TDWIntervalUtils::Parse(LAYOUT, in_value, in_length, in_leadingPrecision, 0, in_throwOnError, fields, isNegative);
    Value = static_cast<std::uint32_t>(fields[0]);
    IsNegative = isNegative;
}

bool TDWSingleFieldInterval::IsValid() const
{
    return Value <= LIMIT;
}

kelvo_string TDWSingleFieldInterval::ToString() const
{
    return TDWIntervalUtils::ToString(LAYOUT, ToFields(Value), IsNegative, __FILE__, __LINE__);
}

bool TDWSingleFieldInterval::operator==(const TDWSingleFieldInterval& in_other) const
{
    return (Value == in_other.Value) && (IsNegative == in_other.IsNegative);
}

bool TDWSingleFieldInterval::operator!=(const TDWSingleFieldInterval& in_other) const
{
    return !(*this == in_other);
}

// The one real ordering test; the other three relational operators are built from it by swapping
// operands or negating, so a change here changes them all.
bool TDWSingleFieldInterval::operator<(const TDWSingleFieldInterval& in_other) const
{
    return TDWIntervalUtils::Less(LAYOUT, ToFields(Value), IsNegative, ToFields(in_other.Value), in_other.IsNegative);
}

bool TDWSingleFieldInterval::operator<=(const TDWSingleFieldInterval& in_other) const
{
    return !(in_other < *this);
}

bool TDWSingleFieldInterval::operator>(const TDWSingleFieldInterval& in_other) const
{
    return in_other < *this;
}

bool TDWSingleFieldInterval::operator>=(const TDWSingleFieldInterval& in_other) const
{
    return !(*this < in_other);
}

TDWSingleFieldInterval& TDWSingleFieldInterval::Negate()
{
    // The test on Value keeps a zero positive. For other magnitudes, calling this twice restores
    // the original sign.
    IsNegative = !IsNegative && (0 != Value);
    return *this;
}

std::size_t TDWSingleFieldInterval::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
{
    return TDWIntervalUtils::WriteSortKey(LAYOUT, ToFields(Value), IsNegative, io_buffer, in_length);
}

std::uint64_t TDWSingleFieldInterval::Hash(const TDWSingleFieldInterval& in_value, std::uint32_t in_seed)
{
    return TDWIntervalUtils::Hash(LAYOUT, ToFields(in_value.Value), in_value.IsNegative, in_seed);
}

TDWSingleFieldInterval TDWSingleFieldInterval::operator+(const TDWSingleFieldInterval& in_other) const
{
    // Two 32-bit magnitudes add up to less than 2^33, so the 64-bit sum cannot overflow. For
    // example, 5 + (-8) gives -3, which FromSigned splits into magnitude 3 and a negative sign.
    return FromSigned(SignedValue(*this) + SignedValue(in_other));
}

TDWSingleFieldInterval TDWSingleFieldInterval::operator-(const TDWSingleFieldInterval& in_other) const
{
    return FromSigned(SignedValue(*this) - SignedValue(in_other));
}

TDWSingleFieldInterval& TDWSingleFieldInterval::operator+=(const TDWSingleFieldInterval& in_other)
{
    const std::int64_t sum = SignedValue(*this) + SignedValue(in_other);
    const std::uint64_t magnitude = TDWValueUtils::Magnitude(sum);
    if (magnitude > LIMIT)
    {
        // A running sum (SUM over a column) must stop at the first value it cannot hold,
        // not carry an invalid one on to later additions.
        TDWIntervalUtils::ThrowArithmeticOverflow("+");
    }
    // Both members are written only after the range check, and a sum of zero is stored as positive
    // because the sign comes from sum < 0.
    Value = static_cast<std::uint32_t>(magnitude);
    IsNegative = sum < 0;
    return *this;
}

TDWSingleFieldInterval TDWSingleFieldInterval::MultiplyMagnitude(std::uint64_t in_factor, bool in_flipSign) const
{
    // Dividing the limit by Value bounds the factor without forming a product that could wrap.
    // With Value 400,000,000 the bound is 2, so a factor of 3 raises the overflow error. The zero
    // case avoids a division by zero.
    const std::uint64_t limit = (0 == Value) ? LIMIT : LIMIT / Value;
    // A Value above LIMIT makes the bound 0, which a factor of 0 would still pass, so Value needs
    // its own test.
    if ((in_factor > limit) || (Value > LIMIT))
    {
        TDWIntervalUtils::ThrowArithmeticOverflow("*");
    }
    return WithValue(*this, Value * in_factor, in_flipSign);
}

// The divisor must not be zero; the public overloads check that before calling. Integer division
// truncates toward zero, so -7 divided by 2 gives -3, and the quotient cannot exceed Value, so no
// overflow test is needed.
TDWSingleFieldInterval TDWSingleFieldInterval::DivideMagnitude(std::uint64_t in_divisor, bool in_flipSign) const
{
    if (Value > LIMIT)
    {
        return *this;
    }
    return WithValue(*this, Value / in_divisor, in_flipSign);
}

TDWSingleFieldInterval TDWSingleFieldInterval::Multiply(std::int64_t in_factor) const
{
    // The magnitude of INT64_MIN is 2^63, far beyond the limit, so a nonzero value times it must
    // overflow, while zero stays zero.
    if (INT64_MIN == in_factor)
    {
        if (0 != Value)
        {
            TDWIntervalUtils::ThrowArithmeticOverflow("*");
        }
        return TDWSingleFieldInterval(0, false);
    }
    return MultiplyMagnitude(TDWValueUtils::Magnitude(in_factor), in_factor < 0);
}

TDWSingleFieldInterval TDWSingleFieldInterval::Multiply(std::uint64_t in_factor) const
{
    return MultiplyMagnitude(in_factor, false);
}

TDWSingleFieldInterval TDWSingleFieldInterval::Multiply(double in_factor) const
{
    double product = static_cast<double>(Value) * in_factor;
    // The sign is read before fabs removes it. As Value carries no sign, a negative product means
    // the factor was negative and the result's sign must flip: 10 times -0.25 is -2.5, stored as
    // magnitude 2 with the sign reversed.
    const bool flipSign = product < 0.0;
    product = std::fabs(product);
    // A NaN product has no value to store and counts as out of range.
    if (!(product <= static_cast<double>(LIMIT)) || (Value > LIMIT))
    {
        TDWIntervalUtils::ThrowArithmeticOverflow("*");
    }
    return WithValue(*this, static_cast<std::uint64_t>(std::trunc(product)), flipSign);
}

TDWSingleFieldInterval TDWSingleFieldInterval::Divide(std::int64_t in_divisor) const
{
    if (0 == in_divisor)
    {
        KELVO_THROW(std::runtime_error("TDWSingleFieldInterval::Divide(kelvo_int64): Division by zero!"));
    }
    return DivideMagnitude(TDWValueUtils::Magnitude(in_divisor), in_divisor < 0);
}

TDWSingleFieldInterval TDWSingleFieldInterval::Divide(std::uint64_t in_divisor) const
{
    if (0 == in_divisor)
    {
        KELVO_THROW(std::runtime_error("TDWSingleFieldInterval::Divide(kelvo_uint64): Division by zero!"));
    }
    return DivideMagnitude(in_divisor, false);
}

TDWSingleFieldInterval TDWSingleFieldInterval::Divide(double in_divisor) const
{
    // Negative zero compares equal to 0.0, so it is rejected here too. A NaN divisor passes this
    // test and is caught by the range check below.
    if (0.0 == in_divisor)
    {
        KELVO_THROW(std::runtime_error("TDWSingleFieldInterval::Divide(kelvo_double64): Division by zero!"));
    }
    if (Value > LIMIT)
    {
        return *this;
    }
    const double quotient = static_cast<double>(Value) / in_divisor;
    // An infinite divisor yields 0 here, which WithValue then stores without a sign.
    const double magnitude = std::trunc(std::fabs(quotient));
    // A NaN divisor, or one so small that the quotient leaves the field, has no result.
    if (!(magnitude <= static_cast<double>(0xFFFFFFFFULL)))
    {
        TDWIntervalUtils::ThrowArithmeticOverflow("/");
    }
    return WithValue(*this, static_cast<std::uint64_t>(magnitude), quotient < 0.0);
}

TDWSingleFieldInterval TDWSingleFieldInterval::operator*(const TDWExactNumericType& in_factor) const
{
    // Only the magnitude enters the product, so its sign is that of the factor alone. Negating a
    // negative product lets one upper bound cover both directions and leaves a non-negative number
    // for GetUInt32.
    TDWExactNumericType product = in_factor * TDWExactNumericType(Value);
    const bool flipSign = product < 0;
    if (flipSign)
    {
        product.Negate();
    }
    if ((Value > LIMIT) || (product > static_cast<std::int32_t>(LIMIT)))
    {
        TDWIntervalUtils::ThrowArithmeticOverflow("*");
    }
    return WithValue(*this, product.GetUInt32(), flipSign);
}

TDWSingleFieldInterval TDWSingleFieldInterval::operator/(const TDWExactNumericType& in_divisor) const
{
    if (in_divisor.IsZero())
    {
        KELVO_THROW(std::runtime_error(
            "TDWSingleFieldInterval::operator/(const TDWExactNumericType&): Division by zero!"));
    }
    if (Value > LIMIT)
    {
        return *this;
    }
    TDWExactNumericType quotient = TDWExactNumericType(Value) / in_divisor;
    const bool flipSign = quotient < 0;
    if (flipSign)
    {
        quotient.Negate();
    }
    // A divisor below one can give a quotient beyond the limit: that is the user's
    // arithmetic overflowing, not an internal fault.
    bool overflow = false;
    // Both tests are needed, since a quotient can fit 32 bits and still be too large: 500,000,000
    // divided by 0.25 is 2,000,000,000, which only the comparison with LIMIT catches.
    const std::uint32_t magnitude = quotient.GetUInt32(overflow);
    if (overflow || (magnitude > LIMIT))
    {
        TDWIntervalUtils::ThrowArithmeticOverflow("/");
    }
    return WithValue(*this, magnitude, flipSign);
}
}

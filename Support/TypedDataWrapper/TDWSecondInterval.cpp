#include "Support/TypedDataWrapper/TDWSecondInterval.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"

namespace Kelvo::Support
{
namespace
{
    const TDWIntervalLayout LAYOUT = {
        "TDWSecondInterval",
        2,
        ".",
        0,
        true,
        {0, 0, 0, 0, 0},
        {1ULL, 0ULL, 0ULL, 0ULL, 0ULL},
        KV_ERR_INVALID_SECOND_INTERVAL_VALUE,
        true};

    TDWIntervalFields ToFields(const TDWSecondInterval& in_value)
    {
        TDWIntervalFields fields{};
        fields[0] = in_value.Second;
        fields[1] = in_value.Fraction;
        return fields;
    }

    TDWSecondInterval FromFields(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        TDWSecondInterval value;
        value.Second = static_cast<std::uint32_t>(in_fields[0]);
        value.Fraction = static_cast<std::uint32_t>(in_fields[1]);
        value.IsNegative = in_isNegative;
        return value;
    }

    // A result built through the validating field constructor.
    TDWSecondInterval MakeValidated(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        return TDWSecondInterval(static_cast<std::uint32_t>(in_fields[0]), static_cast<std::uint32_t>(in_fields[1]), in_isNegative);
    }
}

TDWSecondInterval::TDWSecondInterval(std::uint32_t in_second, std::uint32_t in_fraction, bool in_isNegative) :
    Second(in_second),
    Fraction(in_fraction),
    IsNegative(in_isNegative)
{
    const TDWIntervalFields fields = ToFields(*this);
    if (!TDWIntervalUtils::IsValid(LAYOUT, fields))
    {
        TDWIntervalUtils::ThrowInvalidValue(LAYOUT, fields, IsNegative);
    }
    if (TDWIntervalUtils::IsZero(LAYOUT, fields))
    {
        IsNegative = false;
    }
}

TDWSecondInterval::TDWSecondInterval(const kelvo_wstring& in_value, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError)
{
    const kelvo_string text = in_value.GetAsAnsiString();
    Set(text.c_str(), text.size(), in_leadingPrecision, in_fractionalPrecision, in_throwOnError);
}

TDWSecondInterval::TDWSecondInterval(const unsigned char* in_sortkeyBuffer, std::size_t in_length, bool in_validate)
{
    TDWIntervalFields fields{};
    TDWIntervalUtils::ReadSortKey(LAYOUT, in_sortkeyBuffer, in_length, fields, IsNegative);
    *this = FromFields(fields, IsNegative);
    // Keys of this class are always checked, whatever the flag says.
    (void)in_validate;
    if (!TDWIntervalUtils::IsValid(LAYOUT, fields))
    {
        TDWIntervalUtils::ThrowInvalidValue(LAYOUT, fields, IsNegative);
    }
}

void TDWSecondInterval::Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError)
{
    TDWIntervalFields fields = ToFields(*this);
    bool isNegative = false;
    TDWIntervalUtils::Parse(LAYOUT, in_value, in_length, in_leadingPrecision, in_fractionalPrecision, in_throwOnError, fields, isNegative);
    *this = FromFields(fields, isNegative);
}

bool TDWSecondInterval::IsValid() const
{
    return TDWIntervalUtils::IsValid(LAYOUT, ToFields(*this));
}

bool TDWSecondInterval::IsValid(std::uint32_t in_second, std::uint32_t in_fraction)
{
    TDWIntervalFields fields{};
    fields[0] = in_second;
    fields[1] = in_fraction;
    return TDWIntervalUtils::AreValidFields(LAYOUT, fields);
}

kelvo_string TDWSecondInterval::ToString(std::int16_t in_fractionalPrecision, bool in_forceFraction) const
{
    return TDWIntervalUtils::ToString(
        LAYOUT, ToFields(*this), IsNegative, in_fractionalPrecision, in_forceFraction, __FILE__, __LINE__);
}

kelvo_string TDWSecondInterval::ToString() const
{
    return TDWIntervalUtils::ToString(LAYOUT, ToFields(*this), IsNegative, __FILE__, __LINE__);
}

bool TDWSecondInterval::operator==(const TDWSecondInterval& in_other) const
{
    return ((Second == in_other.Second) && (Fraction == in_other.Fraction) &&
            (IsNegative == in_other.IsNegative));
}

bool TDWSecondInterval::operator!=(const TDWSecondInterval& in_other) const
{
    return !(*this == in_other);
}

bool TDWSecondInterval::operator<(const TDWSecondInterval& in_other) const
{
    return TDWIntervalUtils::Less(LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative);
}

bool TDWSecondInterval::operator<=(const TDWSecondInterval& in_other) const
{
    return !(in_other < *this);
}

bool TDWSecondInterval::operator>(const TDWSecondInterval& in_other) const
{
    return in_other < *this;
}

bool TDWSecondInterval::operator>=(const TDWSecondInterval& in_other) const
{
    return !(*this < in_other);
}

TDWSecondInterval& TDWSecondInterval::Negate()
{
    IsNegative = !IsNegative;
    return *this;
}

std::size_t TDWSecondInterval::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
{
    return TDWIntervalUtils::WriteSortKey(LAYOUT, ToFields(*this), IsNegative, io_buffer, in_length);
}

std::uint64_t TDWSecondInterval::Hash(const TDWSecondInterval& in_value, std::uint32_t in_seed)
{
    return TDWIntervalUtils::Hash(LAYOUT, ToFields(in_value), in_value.IsNegative, in_seed);
}

TDWSecondInterval TDWSecondInterval::Add(const TDWSecondInterval& in_other, std::int16_t in_fractionalPrecision) const
{
    TDWIntervalFields fields{};
    bool isNegative = false;
    TDWIntervalUtils::AddWithFraction(
        LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative, in_fractionalPrecision, fields, isNegative);
    return MakeValidated(fields, isNegative);
}

TDWSecondInterval TDWSecondInterval::Subtract(const TDWSecondInterval& in_other, std::int16_t in_fractionalPrecision) const
{
    TDWSecondInterval negated(in_other);
    negated.IsNegative = !negated.IsNegative;
    return Add(negated, in_fractionalPrecision);
}

TDWSecondInterval TDWSecondInterval::Multiply(const TDWExactNumericType& in_factor, std::int16_t in_fractionalPrecision) const
{
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::MultiplyExactWithFraction(LAYOUT, fields, in_factor, in_fractionalPrecision, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWSecondInterval TDWSecondInterval::Divide(const TDWExactNumericType& in_divisor, std::int16_t in_fractionalPrecision) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::DivideExactWithFraction(LAYOUT, fields, in_divisor, in_fractionalPrecision, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWSecondInterval TDWSecondInterval::DoMultiply(std::uint64_t in_factor, std::int16_t in_fractionalPrecision) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyUnsignedWithFraction(LAYOUT, fields, in_factor, in_fractionalPrecision);
    return FromFields(fields, IsNegative);
}

TDWSecondInterval TDWSecondInterval::DoDivide(std::uint64_t in_divisor, std::int16_t in_fractionalPrecision) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsignedWithFraction(LAYOUT, fields, in_divisor, in_fractionalPrecision, "DoDivide(kelvo_uint64)");
    return FromFields(fields, IsNegative);
}

TDWSecondInterval TDWSecondInterval::DoDivide(std::int64_t in_divisor, std::int16_t in_fractionalPrecision) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsignedWithFraction(
        LAYOUT, fields, TDWIntervalUtils::Magnitude(in_divisor), in_fractionalPrecision, "DoDivide(kelvo_int64)");
    return FromFields(fields, IsNegative != (in_divisor < 0));
}

TDWSecondInterval TDWSecondInterval::DoDivide(double in_divisor, std::int16_t in_fractionalPrecision) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideDoubleWithFraction(LAYOUT, fields, in_divisor, in_fractionalPrecision);
    return FromFields(fields, IsNegative != (in_divisor < 0.0));
}

}

#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"

namespace Kelvo::Support
{
namespace
{
    const TDWIntervalLayout LAYOUT = {
        "TDWHourSecondInterval",
        4,
        "::.",
        2,
        true,
        {0, 59, 59, 0, 0},
        {3600ULL, 60ULL, 1ULL, 0ULL, 0ULL},
        KV_ERR_INVALID_HOURSECOND_INTERVAL_VALUE,
        false};

    TDWIntervalFields ToFields(const TDWHourSecondInterval& in_value)
    {
        TDWIntervalFields fields{};
        fields[0] = in_value.Hour;
        fields[1] = in_value.Minute;
        fields[2] = in_value.Second;
        fields[3] = in_value.Fraction;
        return fields;
    }

    TDWHourSecondInterval FromFields(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        TDWHourSecondInterval value;
        value.Hour = static_cast<std::uint32_t>(in_fields[0]);
        value.Minute = static_cast<std::uint32_t>(in_fields[1]);
        value.Second = static_cast<std::uint32_t>(in_fields[2]);
        value.Fraction = static_cast<std::uint32_t>(in_fields[3]);
        value.IsNegative = in_isNegative;
        return value;
    }

    // A result built through the validating field constructor.
    TDWHourSecondInterval MakeValidated(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        return TDWHourSecondInterval(static_cast<std::uint32_t>(in_fields[0]), static_cast<std::uint32_t>(in_fields[1]), static_cast<std::uint32_t>(in_fields[2]), static_cast<std::uint32_t>(in_fields[3]), in_isNegative);
    }
}

TDWHourSecondInterval::TDWHourSecondInterval(std::uint32_t in_hour, std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction, bool in_isNegative) :
    Hour(in_hour),
    Minute(in_minute),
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

TDWHourSecondInterval::TDWHourSecondInterval(const kelvo_wstring& in_value, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError)
{
    const kelvo_string text = in_value.GetAsAnsiString();
    Set(text.c_str(), text.size(), in_leadingPrecision, in_fractionalPrecision, in_throwOnError);
}

TDWHourSecondInterval::TDWHourSecondInterval(const unsigned char* in_sortkeyBuffer, std::size_t in_length, bool in_validate)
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

void TDWHourSecondInterval::Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError)
{
    TDWIntervalFields fields = ToFields(*this);
    bool isNegative = false;
    TDWIntervalUtils::Parse(LAYOUT, in_value, in_length, in_leadingPrecision, in_fractionalPrecision, in_throwOnError, fields, isNegative);
    *this = FromFields(fields, isNegative);
}

bool TDWHourSecondInterval::IsValid() const
{
    return TDWIntervalUtils::IsValid(LAYOUT, ToFields(*this));
}

bool TDWHourSecondInterval::IsValid(std::uint32_t in_hour, std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction)
{
    TDWIntervalFields fields{};
    fields[0] = in_hour;
    fields[1] = in_minute;
    fields[2] = in_second;
    fields[3] = in_fraction;
    return TDWIntervalUtils::AreValidFields(LAYOUT, fields);
}

kelvo_string TDWHourSecondInterval::ToString(std::int16_t in_fractionalPrecision, bool in_forceFraction) const
{
    return TDWIntervalUtils::ToString(
        LAYOUT, ToFields(*this), IsNegative, in_fractionalPrecision, in_forceFraction, __FILE__, __LINE__);
}

kelvo_string TDWHourSecondInterval::ToString() const
{
    return TDWIntervalUtils::ToString(LAYOUT, ToFields(*this), IsNegative, __FILE__, __LINE__);
}

bool TDWHourSecondInterval::operator==(const TDWHourSecondInterval& in_other) const
{
    return ((Hour == in_other.Hour) && (Minute == in_other.Minute) && (Second == in_other.Second) && (Fraction == in_other.Fraction) &&
            (IsNegative == in_other.IsNegative));
}

bool TDWHourSecondInterval::operator!=(const TDWHourSecondInterval& in_other) const
{
    return !(*this == in_other);
}

bool TDWHourSecondInterval::operator<(const TDWHourSecondInterval& in_other) const
{
    return TDWIntervalUtils::Less(LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative);
}

bool TDWHourSecondInterval::operator<=(const TDWHourSecondInterval& in_other) const
{
    return !(in_other < *this);
}

bool TDWHourSecondInterval::operator>(const TDWHourSecondInterval& in_other) const
{
    return in_other < *this;
}

bool TDWHourSecondInterval::operator>=(const TDWHourSecondInterval& in_other) const
{
    return !(*this < in_other);
}

TDWHourSecondInterval& TDWHourSecondInterval::Negate()
{
    IsNegative = !IsNegative;
    return *this;
}

std::size_t TDWHourSecondInterval::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
{
    return TDWIntervalUtils::WriteSortKey(LAYOUT, ToFields(*this), IsNegative, io_buffer, in_length);
}

std::uint64_t TDWHourSecondInterval::Hash(const TDWHourSecondInterval& in_value, std::uint32_t in_seed)
{
    return TDWIntervalUtils::Hash(LAYOUT, ToFields(in_value), in_value.IsNegative, in_seed);
}

TDWHourSecondInterval TDWHourSecondInterval::Add(const TDWHourSecondInterval& in_other, std::int16_t in_fractionalPrecision) const
{
    TDWIntervalFields fields{};
    bool isNegative = false;
    TDWIntervalUtils::AddWithFraction(
        LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative, in_fractionalPrecision, fields, isNegative);
    return MakeValidated(fields, isNegative);
}

TDWHourSecondInterval TDWHourSecondInterval::Subtract(const TDWHourSecondInterval& in_other, std::int16_t in_fractionalPrecision) const
{
    TDWHourSecondInterval negated(in_other);
    negated.IsNegative = !negated.IsNegative;
    return Add(negated, in_fractionalPrecision);
}

TDWHourSecondInterval TDWHourSecondInterval::Multiply(const TDWExactNumericType& in_factor, std::int16_t in_fractionalPrecision) const
{
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::MultiplyExactWithFraction(LAYOUT, fields, in_factor, in_fractionalPrecision, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWHourSecondInterval TDWHourSecondInterval::Divide(const TDWExactNumericType& in_divisor, std::int16_t in_fractionalPrecision) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::DivideExactWithFraction(LAYOUT, fields, in_divisor, in_fractionalPrecision, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWHourSecondInterval TDWHourSecondInterval::DoMultiply(std::uint64_t in_factor, std::int16_t in_fractionalPrecision) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyUnsignedWithFraction(LAYOUT, fields, in_factor, in_fractionalPrecision);
    return FromFields(fields, IsNegative);
}

TDWHourSecondInterval TDWHourSecondInterval::DoDivide(std::uint64_t in_divisor, std::int16_t in_fractionalPrecision) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsignedWithFraction(LAYOUT, fields, in_divisor, in_fractionalPrecision, "DoDivide(kelvo_uint64)");
    return FromFields(fields, IsNegative);
}

TDWHourSecondInterval TDWHourSecondInterval::DoDivide(std::int64_t in_divisor, std::int16_t in_fractionalPrecision) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsignedWithFraction(
        LAYOUT, fields, TDWIntervalUtils::Magnitude(in_divisor), in_fractionalPrecision, "DoDivide(kelvo_int64)");
    return FromFields(fields, IsNegative != (in_divisor < 0));
}

TDWHourSecondInterval TDWHourSecondInterval::DoDivide(double in_divisor, std::int16_t in_fractionalPrecision) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideDoubleWithFraction(LAYOUT, fields, in_divisor, in_fractionalPrecision);
    return FromFields(fields, IsNegative != (in_divisor < 0.0));
}

}

#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"

namespace Kelvo::Support
{
namespace
{
    const TDWIntervalLayout LAYOUT = {
        "TDWDaySecondInterval",
        5,
        " ::.",
        3,
        true,
        {0, 23, 59, 59, 0},
        {86400ULL, 3600ULL, 60ULL, 1ULL, 0ULL},
        KV_ERR_INVALID_DAYSECOND_INTERVAL_VALUE,
        false};

    TDWIntervalFields ToFields(const TDWDaySecondInterval& in_value)
    {
        TDWIntervalFields fields{};
        fields[0] = in_value.Day;
        fields[1] = in_value.Hour;
        fields[2] = in_value.Minute;
        fields[3] = in_value.Second;
        fields[4] = in_value.Fraction;
        return fields;
    }

    TDWDaySecondInterval FromFields(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        TDWDaySecondInterval value;
        value.Day = static_cast<std::uint32_t>(in_fields[0]);
        value.Hour = static_cast<std::uint32_t>(in_fields[1]);
        value.Minute = static_cast<std::uint32_t>(in_fields[2]);
        value.Second = static_cast<std::uint32_t>(in_fields[3]);
        value.Fraction = static_cast<std::uint32_t>(in_fields[4]);
        value.IsNegative = in_isNegative;
        return value;
    }

    // A result built through the validating field constructor.
    TDWDaySecondInterval MakeValidated(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        return TDWDaySecondInterval(static_cast<std::uint32_t>(in_fields[0]), static_cast<std::uint32_t>(in_fields[1]), static_cast<std::uint32_t>(in_fields[2]), static_cast<std::uint32_t>(in_fields[3]), static_cast<std::uint32_t>(in_fields[4]), in_isNegative);
    }
}

TDWDaySecondInterval::TDWDaySecondInterval(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction, bool in_isNegative) :
    Day(in_day),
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

TDWDaySecondInterval::TDWDaySecondInterval(const kelvo_wstring& in_value, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError)
{
    const kelvo_string text = in_value.GetAsAnsiString();
    Set(text.c_str(), text.size(), in_leadingPrecision, in_fractionalPrecision, in_throwOnError);
}

TDWDaySecondInterval::TDWDaySecondInterval(const unsigned char* in_sortkeyBuffer, std::size_t in_length, bool in_validate)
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

void TDWDaySecondInterval::Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError)
{
    TDWIntervalFields fields = ToFields(*this);
    bool isNegative = false;
    TDWIntervalUtils::Parse(LAYOUT, in_value, in_length, in_leadingPrecision, in_fractionalPrecision, in_throwOnError, fields, isNegative);
    *this = FromFields(fields, isNegative);
}

void TDWDaySecondInterval::Set(const char* in_value, std::size_t in_length, bool in_throwOnError)
{
    TDWIntervalFields fields = ToFields(*this);
    bool isNegative = false;
    TDWIntervalUtils::ParseExact(LAYOUT, in_value, in_length, in_throwOnError, fields, isNegative);
    *this = FromFields(fields, isNegative);
}

bool TDWDaySecondInterval::IsValid() const
{
    return TDWIntervalUtils::IsValid(LAYOUT, ToFields(*this));
}

bool TDWDaySecondInterval::IsValid(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction)
{
    TDWIntervalFields fields{};
    fields[0] = in_day;
    fields[1] = in_hour;
    fields[2] = in_minute;
    fields[3] = in_second;
    fields[4] = in_fraction;
    return TDWIntervalUtils::AreValidFields(LAYOUT, fields);
}

kelvo_string TDWDaySecondInterval::ToString(std::int16_t in_fractionalPrecision, bool in_forceFraction) const
{
    return TDWIntervalUtils::ToString(
        LAYOUT, ToFields(*this), IsNegative, in_fractionalPrecision, in_forceFraction, __FILE__, __LINE__);
}

kelvo_string TDWDaySecondInterval::ToString() const
{
    return TDWIntervalUtils::ToString(LAYOUT, ToFields(*this), IsNegative, __FILE__, __LINE__);
}

bool TDWDaySecondInterval::operator==(const TDWDaySecondInterval& in_other) const
{
    return ((Day == in_other.Day) && (Hour == in_other.Hour) && (Minute == in_other.Minute) && (Second == in_other.Second) && (Fraction == in_other.Fraction) &&
            (IsNegative == in_other.IsNegative));
}

bool TDWDaySecondInterval::operator!=(const TDWDaySecondInterval& in_other) const
{
    return !(*this == in_other);
}

bool TDWDaySecondInterval::operator<(const TDWDaySecondInterval& in_other) const
{
    return TDWIntervalUtils::Less(LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative);
}

bool TDWDaySecondInterval::operator<=(const TDWDaySecondInterval& in_other) const
{
    return !(in_other < *this);
}

bool TDWDaySecondInterval::operator>(const TDWDaySecondInterval& in_other) const
{
    return in_other < *this;
}

bool TDWDaySecondInterval::operator>=(const TDWDaySecondInterval& in_other) const
{
    return !(*this < in_other);
}

TDWDaySecondInterval& TDWDaySecondInterval::Negate()
{
    IsNegative = !IsNegative;
    return *this;
}

std::size_t TDWDaySecondInterval::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
{
    return TDWIntervalUtils::WriteSortKey(LAYOUT, ToFields(*this), IsNegative, io_buffer, in_length);
}

std::uint64_t TDWDaySecondInterval::Hash(const TDWDaySecondInterval& in_value, std::uint32_t in_seed)
{
    return TDWIntervalUtils::Hash(LAYOUT, ToFields(in_value), in_value.IsNegative, in_seed);
}

TDWDaySecondInterval TDWDaySecondInterval::Add(const TDWDaySecondInterval& in_other, std::int16_t in_fractionalPrecision) const
{
    TDWIntervalFields fields{};
    bool isNegative = false;
    TDWIntervalUtils::AddWithFraction(
        LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative, in_fractionalPrecision, fields, isNegative);
    return MakeValidated(fields, isNegative);
}

TDWDaySecondInterval TDWDaySecondInterval::Subtract(const TDWDaySecondInterval& in_other, std::int16_t in_fractionalPrecision) const
{
    TDWDaySecondInterval negated(in_other);
    negated.IsNegative = !negated.IsNegative;
    return Add(negated, in_fractionalPrecision);
}

TDWDaySecondInterval TDWDaySecondInterval::Multiply(const TDWExactNumericType& in_factor, std::int16_t in_fractionalPrecision) const
{
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::MultiplyExactWithFraction(LAYOUT, fields, in_factor, in_fractionalPrecision, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWDaySecondInterval TDWDaySecondInterval::Divide(const TDWExactNumericType& in_divisor, std::int16_t in_fractionalPrecision) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::DivideExactWithFraction(LAYOUT, fields, in_divisor, in_fractionalPrecision, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWDaySecondInterval TDWDaySecondInterval::DoMultiply(std::uint64_t in_factor, std::int16_t in_fractionalPrecision) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyUnsignedWithFraction(LAYOUT, fields, in_factor, in_fractionalPrecision);
    return FromFields(fields, IsNegative);
}

TDWDaySecondInterval TDWDaySecondInterval::DoDivide(std::uint64_t in_divisor, std::int16_t in_fractionalPrecision) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsignedWithFraction(LAYOUT, fields, in_divisor, in_fractionalPrecision, "DoDivide(kelvo_uint64)");
    return FromFields(fields, IsNegative);
}

TDWDaySecondInterval TDWDaySecondInterval::DoDivide(std::int64_t in_divisor, std::int16_t in_fractionalPrecision) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsignedWithFraction(
        LAYOUT, fields, TDWIntervalUtils::Magnitude(in_divisor), in_fractionalPrecision, "DoDivide(kelvo_int64)");
    return FromFields(fields, IsNegative != (in_divisor < 0));
}

TDWDaySecondInterval TDWDaySecondInterval::DoDivide(double in_divisor, std::int16_t in_fractionalPrecision) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideDoubleWithFraction(LAYOUT, fields, in_divisor, in_fractionalPrecision);
    return FromFields(fields, IsNegative != (in_divisor < 0.0));
}

}

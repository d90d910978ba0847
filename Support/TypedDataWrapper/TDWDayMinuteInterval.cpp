#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"

namespace Kelvo::Support
{
namespace
{
    const TDWIntervalLayout LAYOUT = {
        "TDWDayMinuteInterval",
        3,
        " :",
        2,
        false,
        {0, 23, 59, 0, 0},
        {1440ULL, 60ULL, 1ULL, 0ULL, 0ULL},
        KV_ERR_INVALID_DAYMINUTE_INTERVAL_VALUE,
        false};

    TDWIntervalFields ToFields(const TDWDayMinuteInterval& in_value)
    {
        TDWIntervalFields fields{};
        fields[0] = in_value.Day;
        fields[1] = in_value.Hour;
        fields[2] = in_value.Minute;
        return fields;
    }

    TDWDayMinuteInterval FromFields(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        TDWDayMinuteInterval value;
        value.Day = static_cast<std::uint32_t>(in_fields[0]);
        value.Hour = static_cast<std::uint32_t>(in_fields[1]);
        value.Minute = static_cast<std::uint32_t>(in_fields[2]);
        value.IsNegative = in_isNegative;
        return value;
    }

    // A result built through the validating field constructor.
    TDWDayMinuteInterval MakeValidated(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        return TDWDayMinuteInterval(static_cast<std::uint32_t>(in_fields[0]), static_cast<std::uint32_t>(in_fields[1]), static_cast<std::uint32_t>(in_fields[2]), in_isNegative);
    }
}

TDWDayMinuteInterval::TDWDayMinuteInterval(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute, bool in_isNegative) :
    Day(in_day),
    Hour(in_hour),
    Minute(in_minute),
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

TDWDayMinuteInterval::TDWDayMinuteInterval(const kelvo_wstring& in_value, std::int32_t in_leadingPrecision, bool in_throwOnError)
{
    const kelvo_string text = in_value.GetAsAnsiString();
    Set(text.c_str(), text.size(), in_leadingPrecision, in_throwOnError);
}

TDWDayMinuteInterval::TDWDayMinuteInterval(const unsigned char* in_sortkeyBuffer, std::size_t in_length, bool in_validate)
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

void TDWDayMinuteInterval::Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, bool in_throwOnError)
{
    TDWIntervalFields fields = ToFields(*this);
    bool isNegative = false;
    TDWIntervalUtils::Parse(LAYOUT, in_value, in_length, in_leadingPrecision, 0, in_throwOnError, fields, isNegative);
    *this = FromFields(fields, isNegative);
}

bool TDWDayMinuteInterval::IsValid() const
{
    return TDWIntervalUtils::IsValid(LAYOUT, ToFields(*this));
}

bool TDWDayMinuteInterval::IsValid(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute)
{
    TDWIntervalFields fields{};
    fields[0] = in_day;
    fields[1] = in_hour;
    fields[2] = in_minute;
    return TDWIntervalUtils::AreValidFields(LAYOUT, fields);
}

kelvo_string TDWDayMinuteInterval::ToString() const
{
    return TDWIntervalUtils::ToString(LAYOUT, ToFields(*this), IsNegative, __FILE__, __LINE__);
}

bool TDWDayMinuteInterval::operator==(const TDWDayMinuteInterval& in_other) const
{
    return ((Day == in_other.Day) && (Hour == in_other.Hour) && (Minute == in_other.Minute) &&
            (IsNegative == in_other.IsNegative));
}

bool TDWDayMinuteInterval::operator!=(const TDWDayMinuteInterval& in_other) const
{
    return !(*this == in_other);
}

bool TDWDayMinuteInterval::operator<(const TDWDayMinuteInterval& in_other) const
{
    return TDWIntervalUtils::Less(LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative);
}

bool TDWDayMinuteInterval::operator<=(const TDWDayMinuteInterval& in_other) const
{
    return !(in_other < *this);
}

bool TDWDayMinuteInterval::operator>(const TDWDayMinuteInterval& in_other) const
{
    return in_other < *this;
}

bool TDWDayMinuteInterval::operator>=(const TDWDayMinuteInterval& in_other) const
{
    return !(*this < in_other);
}

TDWDayMinuteInterval& TDWDayMinuteInterval::Negate()
{
    IsNegative = !IsNegative;
    return *this;
}

std::size_t TDWDayMinuteInterval::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
{
    return TDWIntervalUtils::WriteSortKey(LAYOUT, ToFields(*this), IsNegative, io_buffer, in_length);
}

std::uint64_t TDWDayMinuteInterval::Hash(const TDWDayMinuteInterval& in_value, std::uint32_t in_seed)
{
    return TDWIntervalUtils::Hash(LAYOUT, ToFields(in_value), in_value.IsNegative, in_seed);
}

TDWDayMinuteInterval TDWDayMinuteInterval::operator+(const TDWDayMinuteInterval& in_other) const
{
    TDWIntervalFields fields{};
    bool isNegative = false;
    TDWIntervalUtils::Add(LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative, fields, isNegative);
    return MakeValidated(fields, isNegative);
}

TDWDayMinuteInterval TDWDayMinuteInterval::operator-(const TDWDayMinuteInterval& in_other) const
{
    TDWDayMinuteInterval negated(in_other);
    negated.IsNegative = !negated.IsNegative;
    return *this + negated;
}

TDWDayMinuteInterval& TDWDayMinuteInterval::operator+=(const TDWDayMinuteInterval& in_other)
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::AddInPlace(LAYOUT, fields, IsNegative, ToFields(in_other), in_other.IsNegative);
    *this = FromFields(fields, IsNegative);
    return *this;
}

TDWDayMinuteInterval TDWDayMinuteInterval::operator*(const TDWExactNumericType& in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::MultiplyExact(LAYOUT, fields, in_factor, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWDayMinuteInterval TDWDayMinuteInterval::operator/(const TDWExactNumericType& in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::DivideExact(LAYOUT, fields, in_divisor, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWDayMinuteInterval TDWDayMinuteInterval::Multiply(double in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyDouble(LAYOUT, fields, in_factor);
    return FromFields(fields, IsNegative != (in_factor < 0.0));
}

TDWDayMinuteInterval TDWDayMinuteInterval::Divide(double in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideDouble(LAYOUT, fields, in_divisor);
    return FromFields(fields, IsNegative != (in_divisor < 0.0));
}

TDWDayMinuteInterval TDWDayMinuteInterval::Multiply(std::int64_t in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyUnsigned(LAYOUT, fields, TDWIntervalUtils::Magnitude(in_factor));
    return FromFields(fields, IsNegative != (in_factor < 0));
}

TDWDayMinuteInterval TDWDayMinuteInterval::Divide(std::int64_t in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsigned(LAYOUT, fields, TDWIntervalUtils::Magnitude(in_divisor), "Divide(kelvo_int64)");
    return FromFields(fields, IsNegative != (in_divisor < 0));
}

TDWDayMinuteInterval TDWDayMinuteInterval::Multiply(std::uint64_t in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyUnsigned(LAYOUT, fields, in_factor);
    return FromFields(fields, IsNegative);
}

TDWDayMinuteInterval TDWDayMinuteInterval::Divide(std::uint64_t in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsigned(LAYOUT, fields, in_divisor, "Divide(kelvo_uint64)");
    return FromFields(fields, IsNegative);
}

}

#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"

namespace Kelvo::Support
{
namespace
{
    const TDWIntervalLayout LAYOUT = {
        "TDWHourMinuteInterval",
        2,
        ":",
        1,
        false,
        {0, 59, 0, 0, 0},
        {60ULL, 1ULL, 0ULL, 0ULL, 0ULL},
        KV_ERR_INVALID_HOURMINUTE_INTERVAL_VALUE,
        false};

    TDWIntervalFields ToFields(const TDWHourMinuteInterval& in_value)
    {
        TDWIntervalFields fields{};
        fields[0] = in_value.Hour;
        fields[1] = in_value.Minute;
        return fields;
    }

    TDWHourMinuteInterval FromFields(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        TDWHourMinuteInterval value;
        value.Hour = static_cast<std::uint32_t>(in_fields[0]);
        value.Minute = static_cast<std::uint32_t>(in_fields[1]);
        value.IsNegative = in_isNegative;
        return value;
    }

    // A result built through the validating field constructor.
    TDWHourMinuteInterval MakeValidated(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        return TDWHourMinuteInterval(static_cast<std::uint32_t>(in_fields[0]), static_cast<std::uint32_t>(in_fields[1]), in_isNegative);
    }
}

TDWHourMinuteInterval::TDWHourMinuteInterval(std::uint32_t in_hour, std::uint32_t in_minute, bool in_isNegative) :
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

TDWHourMinuteInterval::TDWHourMinuteInterval(const kelvo_wstring& in_value, std::int32_t in_leadingPrecision, bool in_throwOnError)
{
    const kelvo_string text = in_value.GetAsAnsiString();
    Set(text.c_str(), text.size(), in_leadingPrecision, in_throwOnError);
}

TDWHourMinuteInterval::TDWHourMinuteInterval(const unsigned char* in_sortkeyBuffer, std::size_t in_length, bool in_validate)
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

void TDWHourMinuteInterval::Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, bool in_throwOnError)
{
    TDWIntervalFields fields = ToFields(*this);
    bool isNegative = false;
    TDWIntervalUtils::Parse(LAYOUT, in_value, in_length, in_leadingPrecision, 0, in_throwOnError, fields, isNegative);
    *this = FromFields(fields, isNegative);
}

bool TDWHourMinuteInterval::IsValid() const
{
    return TDWIntervalUtils::IsValid(LAYOUT, ToFields(*this));
}

bool TDWHourMinuteInterval::IsValid(std::uint32_t in_hour, std::uint32_t in_minute)
{
    TDWIntervalFields fields{};
    fields[0] = in_hour;
    fields[1] = in_minute;
    return TDWIntervalUtils::AreValidFields(LAYOUT, fields);
}

kelvo_string TDWHourMinuteInterval::ToString() const
{
    return TDWIntervalUtils::ToString(LAYOUT, ToFields(*this), IsNegative, __FILE__, __LINE__);
}

bool TDWHourMinuteInterval::operator==(const TDWHourMinuteInterval& in_other) const
{
    return ((Hour == in_other.Hour) && (Minute == in_other.Minute) &&
            (IsNegative == in_other.IsNegative));
}

bool TDWHourMinuteInterval::operator!=(const TDWHourMinuteInterval& in_other) const
{
    return !(*this == in_other);
}

bool TDWHourMinuteInterval::operator<(const TDWHourMinuteInterval& in_other) const
{
    return TDWIntervalUtils::Less(LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative);
}

bool TDWHourMinuteInterval::operator<=(const TDWHourMinuteInterval& in_other) const
{
    return !(in_other < *this);
}

bool TDWHourMinuteInterval::operator>(const TDWHourMinuteInterval& in_other) const
{
    return in_other < *this;
}

bool TDWHourMinuteInterval::operator>=(const TDWHourMinuteInterval& in_other) const
{
    return !(*this < in_other);
}

TDWHourMinuteInterval& TDWHourMinuteInterval::Negate()
{
    IsNegative = !IsNegative;
    return *this;
}

std::size_t TDWHourMinuteInterval::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
{
    return TDWIntervalUtils::WriteSortKey(LAYOUT, ToFields(*this), IsNegative, io_buffer, in_length);
}

std::uint64_t TDWHourMinuteInterval::Hash(const TDWHourMinuteInterval& in_value, std::uint32_t in_seed)
{
    return TDWIntervalUtils::Hash(LAYOUT, ToFields(in_value), in_value.IsNegative, in_seed);
}

TDWHourMinuteInterval TDWHourMinuteInterval::operator+(const TDWHourMinuteInterval& in_other) const
{
    TDWIntervalFields fields{};
    bool isNegative = false;
    TDWIntervalUtils::Add(LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative, fields, isNegative);
    return MakeValidated(fields, isNegative);
}

TDWHourMinuteInterval TDWHourMinuteInterval::operator-(const TDWHourMinuteInterval& in_other) const
{
    TDWHourMinuteInterval negated(in_other);
    negated.IsNegative = !negated.IsNegative;
    return *this + negated;
}

TDWHourMinuteInterval& TDWHourMinuteInterval::operator+=(const TDWHourMinuteInterval& in_other)
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::AddInPlace(LAYOUT, fields, IsNegative, ToFields(in_other), in_other.IsNegative);
    *this = FromFields(fields, IsNegative);
    return *this;
}

TDWHourMinuteInterval TDWHourMinuteInterval::operator*(const TDWExactNumericType& in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::MultiplyExact(LAYOUT, fields, in_factor, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWHourMinuteInterval TDWHourMinuteInterval::operator/(const TDWExactNumericType& in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::DivideExact(LAYOUT, fields, in_divisor, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWHourMinuteInterval TDWHourMinuteInterval::Multiply(std::uint64_t in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyUnsigned(LAYOUT, fields, in_factor);
    return FromFields(fields, IsNegative);
}

TDWHourMinuteInterval TDWHourMinuteInterval::Divide(std::uint64_t in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsigned(LAYOUT, fields, in_divisor, "Divide(kelvo_uint64)");
    return FromFields(fields, IsNegative);
}

}

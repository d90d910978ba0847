#include "Support/TypedDataWrapper/TDWDayHourInterval.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"

namespace Kelvo::Support
{
namespace
{
    const TDWIntervalLayout LAYOUT = {
        "TDWDayHourInterval",
        2,
        " ",
        1,
        false,
        {0, 23, 0, 0, 0},
        {24ULL, 1ULL, 0ULL, 0ULL, 0ULL},
        KV_ERR_INVALID_DAYHOUR_INTERVAL_VALUE,
        false};

    TDWIntervalFields ToFields(const TDWDayHourInterval& in_value)
    {
        TDWIntervalFields fields{};
        fields[0] = in_value.Day;
        fields[1] = in_value.Hour;
        return fields;
    }

    TDWDayHourInterval FromFields(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        TDWDayHourInterval value;
        value.Day = static_cast<std::uint32_t>(in_fields[0]);
        value.Hour = static_cast<std::uint32_t>(in_fields[1]);
        value.IsNegative = in_isNegative;
        return value;
    }

    // A result built through the validating field constructor.
    TDWDayHourInterval MakeValidated(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        return TDWDayHourInterval(static_cast<std::uint32_t>(in_fields[0]), static_cast<std::uint32_t>(in_fields[1]), in_isNegative);
    }
}

TDWDayHourInterval::TDWDayHourInterval(std::uint32_t in_day, std::uint32_t in_hour, bool in_isNegative) :
    Day(in_day),
    Hour(in_hour),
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

TDWDayHourInterval::TDWDayHourInterval(const kelvo_wstring& in_value, std::int32_t in_leadingPrecision, bool in_throwOnError)
{
    const kelvo_string text = in_value.GetAsAnsiString();
    Set(text.c_str(), text.size(), in_leadingPrecision, in_throwOnError);
}

TDWDayHourInterval::TDWDayHourInterval(const unsigned char* in_sortkeyBuffer, std::size_t in_length, bool in_validate)
{
    TDWIntervalFields fields{};
    TDWIntervalUtils::ReadSortKey(LAYOUT, in_sortkeyBuffer, in_length, fields, IsNegative);
    *this = FromFields(fields, IsNegative);
    if (in_validate && !TDWIntervalUtils::IsValid(LAYOUT, fields))
    {
        TDWIntervalUtils::ThrowInvalidValue(LAYOUT, fields, IsNegative);
    }
}

void TDWDayHourInterval::Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, bool in_throwOnError)
{
    TDWIntervalFields fields = ToFields(*this);
    bool isNegative = false;
    TDWIntervalUtils::Parse(LAYOUT, in_value, in_length, in_leadingPrecision, 0, in_throwOnError, fields, isNegative);
    *this = FromFields(fields, isNegative);
}

bool TDWDayHourInterval::IsValid() const
{
    return TDWIntervalUtils::IsValid(LAYOUT, ToFields(*this));
}

bool TDWDayHourInterval::IsValid(std::uint32_t in_day, std::uint32_t in_hour)
{
    TDWIntervalFields fields{};
    fields[0] = in_day;
    fields[1] = in_hour;
    return TDWIntervalUtils::AreValidFields(LAYOUT, fields);
}

kelvo_string TDWDayHourInterval::ToString() const
{
    return TDWIntervalUtils::ToString(LAYOUT, ToFields(*this), IsNegative, __FILE__, __LINE__);
}

bool TDWDayHourInterval::operator==(const TDWDayHourInterval& in_other) const
{
    return ((Day == in_other.Day) && (Hour == in_other.Hour) &&
            (IsNegative == in_other.IsNegative));
}

bool TDWDayHourInterval::operator!=(const TDWDayHourInterval& in_other) const
{
    return !(*this == in_other);
}

bool TDWDayHourInterval::operator<(const TDWDayHourInterval& in_other) const
{
    return TDWIntervalUtils::Less(LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative);
}

bool TDWDayHourInterval::operator<=(const TDWDayHourInterval& in_other) const
{
    return !(in_other < *this);
}

bool TDWDayHourInterval::operator>(const TDWDayHourInterval& in_other) const
{
    return in_other < *this;
}

bool TDWDayHourInterval::operator>=(const TDWDayHourInterval& in_other) const
{
    return !(*this < in_other);
}

TDWDayHourInterval& TDWDayHourInterval::Negate()
{
    IsNegative = !IsNegative;
    return *this;
}

std::size_t TDWDayHourInterval::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
{
    return TDWIntervalUtils::WriteSortKey(LAYOUT, ToFields(*this), IsNegative, io_buffer, in_length);
}

std::uint64_t TDWDayHourInterval::Hash(const TDWDayHourInterval& in_value, std::uint32_t in_seed)
{
    return TDWIntervalUtils::Hash(LAYOUT, ToFields(in_value), in_value.IsNegative, in_seed);
}

TDWDayHourInterval TDWDayHourInterval::operator+(const TDWDayHourInterval& in_other) const
{
    TDWIntervalFields fields{};
    bool isNegative = false;
    TDWIntervalUtils::Add(LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative, fields, isNegative);
    return MakeValidated(fields, isNegative);
}

TDWDayHourInterval TDWDayHourInterval::operator-(const TDWDayHourInterval& in_other) const
{
    TDWDayHourInterval negated(in_other);
    negated.IsNegative = !negated.IsNegative;
    return *this + negated;
}

TDWDayHourInterval& TDWDayHourInterval::operator+=(const TDWDayHourInterval& in_other)
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::AddInPlace(LAYOUT, fields, IsNegative, ToFields(in_other), in_other.IsNegative);
    *this = FromFields(fields, IsNegative);
    return *this;
}

TDWDayHourInterval TDWDayHourInterval::operator*(const TDWExactNumericType& in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::MultiplyExact(LAYOUT, fields, in_factor, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWDayHourInterval TDWDayHourInterval::operator/(const TDWExactNumericType& in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::DivideExact(LAYOUT, fields, in_divisor, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWDayHourInterval TDWDayHourInterval::Multiply(double in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyDouble(LAYOUT, fields, in_factor);
    return FromFields(fields, IsNegative != (in_factor < 0.0));
}

TDWDayHourInterval TDWDayHourInterval::Divide(double in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideDouble(LAYOUT, fields, in_divisor);
    return FromFields(fields, IsNegative != (in_divisor < 0.0));
}

TDWDayHourInterval TDWDayHourInterval::Multiply(std::int64_t in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyUnsigned(LAYOUT, fields, TDWIntervalUtils::Magnitude(in_factor));
    return FromFields(fields, IsNegative != (in_factor < 0));
}

TDWDayHourInterval TDWDayHourInterval::Divide(std::int64_t in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsigned(LAYOUT, fields, TDWIntervalUtils::Magnitude(in_divisor), "Divide(kelvo_int64)");
    return FromFields(fields, IsNegative != (in_divisor < 0));
}

TDWDayHourInterval TDWDayHourInterval::Multiply(std::uint64_t in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyUnsigned(LAYOUT, fields, in_factor);
    return FromFields(fields, IsNegative);
}

TDWDayHourInterval TDWDayHourInterval::Divide(std::uint64_t in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsigned(LAYOUT, fields, in_divisor, "Divide(kelvo_uint64)");
    return FromFields(fields, IsNegative);
}

}

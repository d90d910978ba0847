#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"

namespace Kelvo::Support
{
namespace
{
    const TDWIntervalLayout LAYOUT = {
        "TDWYearMonthInterval",
        2,
        "-",
        1,
        false,
        {0, 11, 0, 0, 0},
        {12ULL, 1ULL, 0ULL, 0ULL, 0ULL},
        KV_ERR_INVALID_YEARMONTH_INTERVAL_VALUE,
        false};

    TDWIntervalFields ToFields(const TDWYearMonthInterval& in_value)
    {
        TDWIntervalFields fields{};
        fields[0] = in_value.Year;
        fields[1] = in_value.Month;
        return fields;
    }

    TDWYearMonthInterval FromFields(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        TDWYearMonthInterval value;
        value.Year = static_cast<std::uint32_t>(in_fields[0]);
        value.Month = static_cast<std::uint32_t>(in_fields[1]);
        value.IsNegative = in_isNegative;
        return value;
    }

    // A result built through the validating field constructor.
    TDWYearMonthInterval MakeValidated(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        return TDWYearMonthInterval(static_cast<std::uint32_t>(in_fields[0]), static_cast<std::uint32_t>(in_fields[1]), in_isNegative);
    }
}

TDWYearMonthInterval::TDWYearMonthInterval(std::uint32_t in_year, std::uint32_t in_month, bool in_isNegative) :
    Year(in_year),
    Month(in_month),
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

TDWYearMonthInterval::TDWYearMonthInterval(const kelvo_wstring& in_value, std::int32_t in_leadingPrecision, bool in_throwOnError)
{
    const kelvo_string text = in_value.GetAsAnsiString();
    Set(text.c_str(), text.size(), in_leadingPrecision, in_throwOnError);
}

TDWYearMonthInterval::TDWYearMonthInterval(const unsigned char* in_sortkeyBuffer, std::size_t in_length, bool in_validate)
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

void TDWYearMonthInterval::Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, bool in_throwOnError)
{
    TDWIntervalFields fields = ToFields(*this);
    bool isNegative = false;
    TDWIntervalUtils::Parse(LAYOUT, in_value, in_length, in_leadingPrecision, 0, in_throwOnError, fields, isNegative);
    *this = FromFields(fields, isNegative);
}

void TDWYearMonthInterval::Set(const char* in_value, std::size_t in_length, bool in_throwOnError)
{
    Set(in_value, in_length, 9, in_throwOnError);
}

bool TDWYearMonthInterval::IsValid() const
{
    return TDWIntervalUtils::IsValid(LAYOUT, ToFields(*this));
}

bool TDWYearMonthInterval::IsValid(std::uint32_t in_year, std::uint32_t in_month)
{
    TDWIntervalFields fields{};
    fields[0] = in_year;
    fields[1] = in_month;
    return TDWIntervalUtils::AreValidFields(LAYOUT, fields);
}

kelvo_string TDWYearMonthInterval::ToString() const
{
    return TDWIntervalUtils::ToString(LAYOUT, ToFields(*this), IsNegative, __FILE__, __LINE__);
}

bool TDWYearMonthInterval::operator==(const TDWYearMonthInterval& in_other) const
{
    return ((Year == in_other.Year) && (Month == in_other.Month) &&
            (IsNegative == in_other.IsNegative));
}

bool TDWYearMonthInterval::operator!=(const TDWYearMonthInterval& in_other) const
{
    return !(*this == in_other);
}

bool TDWYearMonthInterval::operator<(const TDWYearMonthInterval& in_other) const
{
    return TDWIntervalUtils::Less(LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative);
}

bool TDWYearMonthInterval::operator<=(const TDWYearMonthInterval& in_other) const
{
    return !(in_other < *this);
}

bool TDWYearMonthInterval::operator>(const TDWYearMonthInterval& in_other) const
{
    return in_other < *this;
}

bool TDWYearMonthInterval::operator>=(const TDWYearMonthInterval& in_other) const
{
    return !(*this < in_other);
}

TDWYearMonthInterval& TDWYearMonthInterval::Negate()
{
    IsNegative = !IsNegative;
    return *this;
}

std::size_t TDWYearMonthInterval::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
{
    return TDWIntervalUtils::WriteSortKey(LAYOUT, ToFields(*this), IsNegative, io_buffer, in_length);
}

std::uint64_t TDWYearMonthInterval::Hash(const TDWYearMonthInterval& in_value, std::uint32_t in_seed)
{
    return TDWIntervalUtils::Hash(LAYOUT, ToFields(in_value), in_value.IsNegative, in_seed);
}

TDWYearMonthInterval TDWYearMonthInterval::operator+(const TDWYearMonthInterval& in_other) const
{
    TDWIntervalFields fields{};
    bool isNegative = false;
    TDWIntervalUtils::Add(LAYOUT, ToFields(*this), IsNegative, ToFields(in_other), in_other.IsNegative, fields, isNegative);
    return MakeValidated(fields, isNegative);
}

TDWYearMonthInterval TDWYearMonthInterval::operator-(const TDWYearMonthInterval& in_other) const
{
    TDWYearMonthInterval negated(in_other);
    negated.IsNegative = !negated.IsNegative;
    return *this + negated;
}

TDWYearMonthInterval& TDWYearMonthInterval::operator+=(const TDWYearMonthInterval& in_other)
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::AddInPlace(LAYOUT, fields, IsNegative, ToFields(in_other), in_other.IsNegative);
    *this = FromFields(fields, IsNegative);
    return *this;
}

TDWYearMonthInterval TDWYearMonthInterval::operator*(const TDWExactNumericType& in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::MultiplyExact(LAYOUT, fields, in_factor, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWYearMonthInterval TDWYearMonthInterval::operator/(const TDWExactNumericType& in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    bool flipSign = false;
    TDWIntervalUtils::DivideExact(LAYOUT, fields, in_divisor, flipSign);
    return FromFields(fields, IsNegative != flipSign);
}

TDWYearMonthInterval TDWYearMonthInterval::Multiply(double in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyDouble(LAYOUT, fields, in_factor);
    return FromFields(fields, IsNegative != (in_factor < 0.0));
}

TDWYearMonthInterval TDWYearMonthInterval::Divide(double in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideDouble(LAYOUT, fields, in_divisor);
    return FromFields(fields, IsNegative != (in_divisor < 0.0));
}

TDWYearMonthInterval TDWYearMonthInterval::Multiply(std::int64_t in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyUnsigned(LAYOUT, fields, TDWIntervalUtils::Magnitude(in_factor));
    return FromFields(fields, IsNegative != (in_factor < 0));
}

TDWYearMonthInterval TDWYearMonthInterval::Divide(std::int64_t in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsigned(LAYOUT, fields, TDWIntervalUtils::Magnitude(in_divisor), "Divide(kelvo_int64)");
    return FromFields(fields, IsNegative != (in_divisor < 0));
}

TDWYearMonthInterval TDWYearMonthInterval::Multiply(std::uint64_t in_factor) const
{
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::MultiplyUnsigned(LAYOUT, fields, in_factor);
    return FromFields(fields, IsNegative);
}

TDWYearMonthInterval TDWYearMonthInterval::Divide(std::uint64_t in_divisor) const
{
    KELVO_ASSERT(IsValid());
    TDWIntervalFields fields = ToFields(*this);
    TDWIntervalUtils::DivideUnsigned(LAYOUT, fields, in_divisor, "Divide(kelvo_uint64)");
    return FromFields(fields, IsNegative);
}

}

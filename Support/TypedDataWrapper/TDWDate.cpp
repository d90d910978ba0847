/*
 * Implements a calendar date without a year 0 by mapping it to and from a serial day number
 * counted from 1970-01-01. Day arithmetic converts the fields to that number, moves it within
 * fixed bounds and converts back, while month and year arithmetic works on the fields and then
 * clamps the day. Parsing and key decoding fill the fields without a range check, so IsValid is a
 * separate step, and the arithmetic methods that return a new date call CheckValidOperand before
 * computing. The shift between stored years and astronomical ones is made at the edges, by
 * ToAstronomicalYear on the way in and FromDays on the way out.
 */
#include "Support/TypedDataWrapper/TDWDate.h"

#include <tuple>
#include <cstring>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/CivilDays.h"
#include "Support/TypedDataWrapper/HashBytes.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"

namespace Kelvo::Support
{
namespace
{
    constexpr std::int16_t MIN_YEAR = -9999;
    constexpr std::int16_t MAX_YEAR = 9999;

    // Astronomical numbering: year -1 is year 0, -2 is -1 and so on.
    constexpr std::int64_t ToAstronomicalYear(std::int64_t in_year)
    {
        return (in_year < 0) ? in_year + 1 : in_year;
    }

    // Days from 1970-01-01 of a proleptic Gregorian date in astronomical numbering. Pure
    // arithmetic: any field values give a number, so invalid dates cost no table lookup.
    constexpr std::int64_t DaysFromCivil(std::int64_t in_year, std::int64_t in_month, std::int64_t in_day)
    {
        // Years are counted from March, so a leap day falls at the end of the counted year and
        // does not shift later months. For 1970-01-01 this gives year 1969, era 4, yearOfEra 369,
        // shiftedMonth 10, dayOfYear 306 and dayOfEra 135080; 4 * 146097 + 135080 - 719468 is 0.
        const std::int64_t year = in_year - ((in_month <= 2) ? 1 : 0);
        // Division truncates toward zero, so negative years are lowered by 399 first to round
        // down: year -1 gives era -1 and yearOfEra 399, keeping yearOfEra within 0..399.
        const std::int64_t era = ((year >= 0) ? year : year - 399) / 400;
        const std::int64_t yearOfEra = year - era * 400;
        const std::int64_t shiftedMonth = (in_month > 2) ? in_month - 3 : in_month + 9;
        const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + in_day - 1;
        const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
        return era * 146097 + dayOfEra - 719468;
    }

    // Compile-time constants: date arithmetic run by another file's static initialiser must
    // not see bounds that have not been computed yet.
    constexpr std::int64_t EPOCH_1899_12_30 = DaysFromCivil(1899, 12, 30);

    constexpr std::int64_t SerialOfValid(std::int16_t in_year, std::uint16_t in_month, std::uint16_t in_day)
    {
        return DaysFromCivil(ToAstronomicalYear(in_year), in_month, in_day);
    }

    // The inverse of SerialOfValid. The day must lie within FIRST_DAY..LAST_DAY, as AddDays and
    // SubtractDays ensure, so that the year fits 16 bits.
    TDWDate FromDays(std::int64_t in_days)
    {
        const CivilDate civil = CivilFromDays(in_days);
        TDWDate result;
        // Steps back over the missing year 0: astronomical 0 becomes -1, and -1 becomes -2.
        result.Year = static_cast<std::int16_t>((civil.m_year <= 0) ? civil.m_year - 1 : civil.m_year);
        result.Month = civil.m_month;
        result.Day = civil.m_day;
        return result;
    }

    constexpr std::int64_t FIRST_DAY = SerialOfValid(MIN_YEAR, 1, 1);
    constexpr std::int64_t LAST_DAY = SerialOfValid(MAX_YEAR, 12, 31);
    static_assert(-25569 == EPOCH_1899_12_30, "1899-12-30 is 25569 days before 1970-01-01");
}

TDWDate::TDWDate(std::int16_t in_year, std::uint16_t in_month, std::uint16_t in_day) :
    Year(in_year),
    Month(in_month),
    Day(in_day)
{
    if (!IsValid())
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_DATETIME_VALUE);
    }
}

TDWDate::TDWDate(const kelvo_wstring& in_value, bool in_validate)
{
    const kelvo_string text = in_value.GetAsAnsiString();
    Set(text.c_str(), text.size(), in_validate);
    // Set has already raised for malformed text; this catches well-formed text naming no date,
    // such as 2023-02-30. Without in_validate those impossible fields are kept as parsed, not
    // replaced by the marker.
    if (in_validate && !IsValid())
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_DATE_VALUE, in_value);
    }
}

TDWDate::TDWDate(TDWSortKeyBytes in_sortKeyBuff, std::size_t in_length, bool in_validate)
{
    KELVO_ASSERT(in_length == TDWDate::SORTKEY_LENGTH);
    KELVO_ASSERT(in_sortKeyBuff);
    // Undoes the sign-bit flip made by GetSortKey: key bytes 7F FF read as 0x7FFF and become
    // 0xFFFF, which is year -1.
    Year = static_cast<std::int16_t>(TDWValueUtils::ReadBigEndian16(in_sortKeyBuff) ^ 0x8000U);
    Month = TDWValueUtils::ReadBigEndian16(in_sortKeyBuff + 2);
    Day = TDWValueUtils::ReadBigEndian16(in_sortKeyBuff + 4);
    if (in_validate && !IsValid())
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_DATETIME_VALUE);
    }
}

void TDWDate::Set(const char* in_value, std::size_t in_length, bool in_throwOnError)
{
    if (nullptr == in_value)
    {
        if (in_throwOnError)
        {
            TDWValueUtils::ThrowError(KV_ERR_INVALID_DATE_FORMAT, nullptr, 0);
        }
        SetInvalidMarker();
        return;
    }

    const bool isNegative = (0 != in_length) && ('-' == in_value[0]);
    const char* text = in_value + (isNegative ? 1 : 0);
    // The length test comes first, so the separator reads at 4 and 7 stay inside the text. After a
    // leading minus, text points past the sign and the offsets are the same for both forms.
    if ((in_length != (isNegative ? 11U : 10U)) || ('-' != text[4]) || ('-' != text[7]))
    {
        if (in_throwOnError)
        {
            TDWValueUtils::ThrowError(KV_ERR_INVALID_DATE_FORMAT, in_value, in_length);
        }
        SetInvalidMarker();
        return;
    }

    // Correct separators with non-digits between them count as a bad value, not a bad format, so
    // the error code differs from the one above.
    if (!TDWValueUtils::AreDigits(text, 4) || !TDWValueUtils::AreDigits(text + 5, 2) ||
        !TDWValueUtils::AreDigits(text + 8, 2))
    {
        if (in_throwOnError)
        {
            TDWValueUtils::ThrowError(KV_ERR_INVALID_DATE_VALUE, in_value, in_length);
        }
        SetInvalidMarker();
        return;
    }

    // Four digits give at most 9999, so the year and its negation fit 16 bits. Text 0000 is
    // accepted here and leaves Year 0, which IsValid rejects.
    const auto year = static_cast<std::int16_t>(TDWValueUtils::ReadDigits(text, 4));
    Year = isNegative ? static_cast<std::int16_t>(-year) : year;
    Month = TDWValueUtils::ReadTwoDigits(text + 5);
    Day = TDWValueUtils::ReadTwoDigits(text + 8);
}

bool TDWDate::IsValid() const
{
    return IsValid(Year, Month, Day);
}

bool TDWDate::IsValid(std::int16_t in_year, std::uint16_t in_month, std::uint16_t in_day)
{
    return (MIN_YEAR <= in_year) && (in_year <= MAX_YEAR) && (0 != in_year) && (1 <= in_month) &&
           (in_month <= 12) && (1 <= in_day) && (in_day <= GetDaysInMonth(in_year, in_month));
}

void TDWDate::FieldsFromDaysSinceEpoch(
    std::int64_t in_days,
    std::int64_t& out_year,
    std::uint16_t& out_month,
    std::uint16_t& out_day)
{
    const CivilDate date = CivilFromDays(in_days);
    // The year is passed on without the step over year 0 that FromDays makes, so the year stored
    // as -1 in a TDWDate comes out as 0 here.
    out_year = date.m_year;
    out_month = date.m_month;
    out_day = date.m_day;
}

bool TDWDate::IsLeapYear(std::int64_t in_year)
{
    // Year -1 maps to 0 and is a leap year, as is -5, which maps to -4; -101 maps to -100 and is
    // not.
    const std::int64_t year = ToAstronomicalYear(in_year);
    return (0 == year % 4) && ((0 != year % 100) || (0 == year % 400));
}

std::uint16_t TDWDate::GetDaysInMonth(std::int64_t in_year, std::uint16_t in_month)
{
    static constexpr std::uint16_t DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if ((in_month < 1) || (12 < in_month))
    {
        // A length of 0 lets no day pass, and returning here keeps the table index below within
        // 0..11.
        return 0;
    }
    if ((2 == in_month) && IsLeapYear(in_year))
    {
        return 29;
    }
    return DAYS[in_month - 1];
}

kelvo_string TDWDate::FormatFields() const
{
    return FormatString("%.4d-%.2u-%.2u", static_cast<int>(Year), static_cast<unsigned>(Month),
                        static_cast<unsigned>(Day));
}

kelvo_string TDWDate::ToString() const
{
    if (!IsValid())
    {
        TDWValueUtils::ThrowInvalidOperation("ToString", __FILE__, __LINE__);
    }
    return FormatFields();
}

std::size_t TDWDate::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
{
    KELVO_ASSERT(in_length >= TDWDate::SORTKEY_LENGTH);
    KELVO_ASSERT(io_buffer);
    // Flipping the sign bit makes signed years sort as unsigned bytes: -1 becomes 0x7FFF and 1
    // becomes 0x8001. High bytes go first so that a byte-wise comparison sees the most significant
    // part first.
    TDWValueUtils::WriteBigEndian16(static_cast<std::uint16_t>(static_cast<std::uint16_t>(Year) ^ 0x8000U), io_buffer);
    TDWValueUtils::WriteBigEndian16(Month, io_buffer + 2);
    TDWValueUtils::WriteBigEndian16(Day, io_buffer + 4);
    return SORTKEY_LENGTH;
}

std::uint64_t TDWDate::Hash(const TDWDate& in_date, std::uint32_t in_seed)
{
    // Hashing the raw bytes agrees with operator== because the three 16-bit fields fill all 6
    // bytes, leaving no padding that could differ between equal dates.
    return HashBytes(&in_date, sizeof(TDWDate), in_seed);
}

bool TDWDate::operator==(const TDWDate& in_other) const
{
    return std::tie(Year, Month, Day) == std::tie(in_other.Year, in_other.Month, in_other.Day);
}

bool TDWDate::operator!=(const TDWDate& in_other) const
{
    return !(*this == in_other);
}

bool TDWDate::operator<(const TDWDate& in_other) const
{
    // Comparing year, month and day in that order is chronological for valid dates. The invalid
    // marker, with year 32767, sorts after them.
    return std::tie(Year, Month, Day) < std::tie(in_other.Year, in_other.Month, in_other.Day);
}

bool TDWDate::operator<=(const TDWDate& in_other) const
{
    return !(in_other < *this);
}

bool TDWDate::operator>(const TDWDate& in_other) const
{
    return in_other < *this;
}

bool TDWDate::operator>=(const TDWDate& in_other) const
{
    return !(*this < in_other);
}

TDWDate TDWDate::operator+(std::int64_t in_days) const
{
    if (in_days >= 0)
    {
        return AddDays(static_cast<std::uint64_t>(in_days));
    }
    // The magnitude of the smallest count is computed without overflowing.
    return SubtractDays(static_cast<std::uint64_t>(-(in_days + 1)) + 1);
}

TDWDate TDWDate::operator-(std::int64_t in_days) const
{
    if (in_days < 0)
    {
        return AddDays(static_cast<std::uint64_t>(-(in_days + 1)) + 1);
    }
    return SubtractDays(static_cast<std::uint64_t>(in_days));
}

double TDWDate::operator-(const TDWDate& in_other) const
{
    // Both dates go through the day number, so the missing year costs nothing: 0001-01-01 minus
    // -0001-12-31 is 1. Neither operand is checked for validity.
    const std::int64_t left = DaysFromCivil(ToAstronomicalYear(Year), Month, Day);
    const std::int64_t right = DaysFromCivil(ToAstronomicalYear(in_other.Year), in_other.Month, in_other.Day);
    return static_cast<double>(left - right);
}

TDWDate& TDWDate::operator-()
{
    // Negation can turn a real date into an impossible one: 2024-02-29 becomes year -2024, which
    // follows the leap rule of -2023 and has no 29 February.
    Year = static_cast<std::int16_t>(-Year);
    if (!IsValid())
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_DATE_VALUE, FormatFields());
    }
    return *this;
}

// Day arithmetic goes through the serial day number, so any count costs the same and a
// result beyond the calendar's range is found before anything is computed from it.
TDWDate TDWDate::AddDays(std::uint64_t in_days) const
{
    CheckValidOperand();
    const std::int64_t start = SerialOfValid(Year, Month, Day);
    // The valid start makes the difference non-negative, so the unsigned cast keeps its value.
    // Passing the test also proves that in_days fits the signed cast below. On failure the error
    // text names the last possible date, not the operand.
    if (in_days > static_cast<std::uint64_t>(LAST_DAY - start))
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_DATE_VALUE, FromDays(LAST_DAY).FormatFields());
    }
    return FromDays(start + static_cast<std::int64_t>(in_days));
}

TDWDate TDWDate::SubtractDays(std::uint64_t in_days) const
{
    CheckValidOperand();
    const std::int64_t start = SerialOfValid(Year, Month, Day);
    if (in_days > static_cast<std::uint64_t>(start - FIRST_DAY))
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_DATE_VALUE, FromDays(FIRST_DAY).FormatFields());
    }
    return FromDays(start - static_cast<std::int64_t>(in_days));
}

TDWDate TDWDate::AddMonths(std::int64_t in_months) const
{
    CheckValidOperand();
    std::int64_t monthSum = 0;
    if (__builtin_add_overflow(static_cast<std::int64_t>(Month), in_months, &monthSum))
    {
        TDWValueUtils::ThrowError(KV_ERR_DATETIME_FIELD_OVERFLOW);
    }
    return AddMonthsSigned(monthSum);
}

TDWDate TDWDate::SubtractMonths(std::int64_t in_months) const
{
    CheckValidOperand();
    std::int64_t monthSum = 0;
    // Subtracts directly instead of negating in_months, because the smallest 64-bit value has no
    // positive counterpart.
    if (__builtin_sub_overflow(static_cast<std::int64_t>(Month), in_months, &monthSum))
    {
        TDWValueUtils::ThrowError(KV_ERR_DATETIME_FIELD_OVERFLOW);
    }
    return AddMonthsSigned(monthSum);
}

// Splits a month number counted from January of the current year into whole years and a month in
// 1..12. A sum of 25 gives 2 years and month 1, while 24 gives 1 year and month 12.
TDWDate TDWDate::AddMonthsSigned(std::int64_t in_monthSum) const
{
    std::int64_t yearCount = 0;
    std::int64_t month = in_monthSum;
    if (in_monthSum > 12)
    {
        yearCount = (in_monthSum - 1) / 12;
        month = (in_monthSum - 1) % 12 + 1;
    }
    else if (in_monthSum <= 0)
    {
        // Sums of 0 or less reach into earlier years: 0 gives -1 year and month 12, -11 gives -1
        // and month 1, and -12 gives -2 and month 12.
        const std::int64_t quotient = in_monthSum / 12;
        yearCount = quotient - 1;
        month = in_monthSum - 12 * quotient + 12;
    }

    TDWDate result(*this);
    result.Year = GetAddYearResult(Year, yearCount);
    result.Month = static_cast<std::uint16_t>(month);
    // Must follow both assignments, since the length depends on the new year and month: 2024-01-31
    // plus one month becomes 2024-02-29.
    result.ClampToLastDayOfMonth();
    return result;
}

TDWDate TDWDate::AddYears(std::int64_t in_years) const
{
    CheckValidOperand();
    TDWDate result(*this);
    result.Year = GetAddYearResult(Year, in_years);
    result.ClampToLastDayOfMonth();
    return result;
}

TDWDate TDWDate::SubtractYears(std::int64_t in_years) const
{
    CheckValidOperand();
    // Negating the smallest 64-bit value would overflow, so it is refused before the call below.
    if (INT64_MIN == in_years)
    {
        TDWValueUtils::ThrowError(KV_ERR_DATETIME_FIELD_OVERFLOW);
    }
    TDWDate result(*this);
    result.Year = GetAddYearResult(Year, -in_years);
    result.ClampToLastDayOfMonth();
    return result;
}

std::int16_t TDWDate::GetAddYearResult(std::int64_t in_year, std::int64_t in_count)
{
    std::int64_t result = 0;
    if (__builtin_add_overflow(in_year, in_count, &result))
    {
        TDWValueUtils::ThrowError(KV_ERR_DATETIME_FIELD_OVERFLOW);
    }
    // A count that reaches or crosses year 0 moves one year further: 1 minus 1 gives 0 and then
    // -1, and -1 plus 1 gives 0 and then 1.
    if ((in_year > 0) && (result <= 0))
    {
        --result;
    }
    else if ((in_year < 0) && (result >= 0))
    {
        ++result;
    }
    if ((result < MIN_YEAR) || (MAX_YEAR < result))
    {
        TDWValueUtils::ThrowError(KV_ERR_DATETIME_FIELD_OVERFLOW);
    }
    return static_cast<std::int16_t>(result);
}

std::int64_t TDWDate::GetSerialDay(std::int64_t in_year, std::int64_t in_month, std::int64_t in_day)
{
    // 1899-12-30 gives 0 and 1900-01-01 gives 2.
    return DaysFromCivil(ToAstronomicalYear(in_year), in_month, in_day) - EPOCH_1899_12_30;
}

void TDWDate::SetInvalidMarker()
{
    Year = 32767;
    Month = 65535;
    Day = 65535;
}

void TDWDate::ClampToLastDayOfMonth()
{
    KELVO_ASSERT(1 <= Month && 12 >= Month);
    const std::uint16_t length = GetDaysInMonth(Year, Month);
    if (Day > length)
    {
        Day = length;
    }
}

// Guards the arithmetic: a start beyond LAST_DAY would make the unsigned distance in AddDays wrap
// to a huge value and let the count through.
void TDWDate::CheckValidOperand() const
{
    if (!IsValid())
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_DATE_VALUE, FormatFields());
    }
}
}

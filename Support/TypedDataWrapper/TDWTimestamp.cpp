/*
 * Turns text and sort keys into timestamp fields and back, compares and hashes them, and moves
 * them by days, months or seconds. Reading tries the fixed layout first and falls back to a
 * branch-by-branch parser; neither checks ranges, so the validating constructors call IsValid
 * afterwards. Calendar work is handed to TDWDate and clock work to TDWTime, and the results are
 * put together again through WithDate. Arithmetic returns a new value, except unary minus, which
 * changes the object itself. Operations that need a valid value raise on a bad one, while
 * FormatFields works on whatever the fields hold so that errors can show it.
 */
#include "Support/TypedDataWrapper/TDWTimestamp.h"

#include <tuple>
#include <bit>
#include <cstddef>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/HashBytes.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
namespace
{
    constexpr std::uint16_t MAX_PRINTED_PRECISION = 9;
}

TDWTimestamp::TDWTimestamp(
    std::int16_t in_year,
    std::uint16_t in_month,
    std::uint16_t in_day,
    std::uint16_t in_hour,
    std::uint16_t in_minute,
    std::uint16_t in_second,
    std::uint32_t in_fraction) :
    Year(in_year),
    Month(in_month),
    Day(in_day),
    Hour(in_hour),
    Minute(in_minute),
    Second(in_second),
    Fraction(in_fraction)
{
    // There is no flag to skip this check, so a caller that must hold out-of-range fields has to
    // set them another way, such as Set or the public members.
    if (!IsValid())
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_DATETIME_VALUE);
    }
}

// The wide text is converted first so that both text constructors share the parser in Set; the
// error still carries the text as it was given.
TDWTimestamp::TDWTimestamp(const kelvo_wstring& in_value, bool in_validate)
{
    const kelvo_string text = in_value.GetAsAnsiString();
    Set(text.c_str(), text.size(), in_validate);
    // Set accepts well-formed text with impossible fields, for example "2024-13-45 10:00:00", so
    // the range check has to follow it. Without in_validate such fields stay in the object as
    // read.
    if (in_validate && !IsValid())
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_TIMESTAMP_VALUE, in_value);
    }
}

TDWTimestamp::TDWTimestamp(const char* in_value, std::size_t in_length, bool in_validate)
{
    Set(in_value, in_length, in_validate);
    if (in_validate && !IsValid())
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_TIMESTAMP_VALUE, in_value, in_length);
    }
}

TDWTimestamp::TDWTimestamp(TDWSortKeyBytes in_sortKeyBuff, std::size_t in_length, bool in_validate)
{
    KELVO_ASSERT(in_length == TDWTimestamp::SORTKEY_LENGTH);
    KELVO_ASSERT(in_sortKeyBuff);
    // Undoes the sign-bit flip of GetSortKey: stored 0x876C becomes 0x076C, the year 1900, and
    // stored 0x7FFF becomes 0xFFFF, the year -1. The offsets here must stay in step with those
    // GetSortKey writes.
    Year = static_cast<std::int16_t>(TDWValueUtils::ReadBigEndian16(in_sortKeyBuff) ^ 0x8000U);
    Month = TDWValueUtils::ReadBigEndian16(in_sortKeyBuff + 2);
    Day = TDWValueUtils::ReadBigEndian16(in_sortKeyBuff + 4);
    Hour = TDWValueUtils::ReadBigEndian16(in_sortKeyBuff + 6);
    Minute = TDWValueUtils::ReadBigEndian16(in_sortKeyBuff + 8);
    Second = TDWValueUtils::ReadBigEndian16(in_sortKeyBuff + 10);
    Fraction = TDWValueUtils::ReadBigEndian32(in_sortKeyBuff + 12);
    if (in_validate && !IsValid())
    {
        TDWValueUtils::ThrowErrorWithBytes(KV_ERR_INVALID_TIME_VALUE, in_sortKeyBuff, in_length);
    }
}

bool TDWTimestamp::ReadFixedText(const char* in_value, std::size_t in_length)
{
    // ReadFixedFields checks nothing itself, so this test must come first; it also guarantees that
    // a refused text leaves the fields untouched.
    if (!IsFixedText(in_value, in_length))
    {
        return false;
    }
    ReadFixedFields(in_value, in_length);
    return true;
}

void TDWTimestamp::Set(const char* in_value, std::size_t in_length, bool in_throwOnError)
{
    // Everything the fixed layout does not cover goes on below: negative years, a date alone, a
    // time alone and malformed text, which gets its error type there.
    if (ReadFixedText(in_value, in_length))
    {
        return;
    }

    // When told not to raise, this returns normally after setting the marker, so each call must be
    // followed by a return or parsing would go on and overwrite the marker.
    const auto fail = [&](SupportErrorType in_errorType) {
        if (in_throwOnError)
        {
            TDWValueUtils::ThrowError(in_errorType, in_value, in_length);
        }
        SetInvalidMarker();
    };

    // Seven characters make the look at dateText[4] below stay inside the text even when a sign
    // shifts it by one.
    if ((nullptr == in_value) || (in_length < 7))
    {
        fail(KV_ERR_INVALID_TIMESTAMP_FORMAT);
        return;
    }

    const std::size_t signLength = ('-' == in_value[0]) ? 1 : 0;
    const char* dateText = in_value + signLength;
    const char* timeText = nullptr;
    std::size_t timeLength = 0;
    bool timeOnly = false;

    // A dash after four year digits marks a date. "12:34:56" has '4' there and is taken as a time;
    // "-0044-03-15" has the dash once its sign is skipped.
    if ('-' != dateText[4])
    {
        // No date: the whole text is a time of today.
        timeOnly = true;
        timeText = in_value;
        timeLength = in_length;
    }
    else
    {
        // The length is tested first because a text of seven characters passes the earlier check
        // but has no dateText[7].
        if ((in_length < 10 + signLength) || ('-' != dateText[7]))
        {
            fail(KV_ERR_INVALID_TIMESTAMP_FORMAT);
            return;
        }
        // The digit test also refuses a '+' before the year, the month or the day.
        if (!TDWValueUtils::AreDigits(dateText, 4) || !TDWValueUtils::AreDigits(dateText + 5, 2) ||
            !TDWValueUtils::AreDigits(dateText + 8, 2))
        {
            fail(KV_ERR_INVALID_TIMESTAMP_VALUE);
            return;
        }
        const std::size_t dateLength = 10 + signLength;
        // "2024-05-06 " is eleven characters long, so timeLength becomes 0 and the text counts as
        // a date at midnight.
        if (in_length > dateLength)
        {
            if (' ' != in_value[dateLength])
            {
                fail(KV_ERR_INVALID_TIMESTAMP_FORMAT);
                return;
            }
            timeText = in_value + dateLength + 1;
            timeLength = in_length - dateLength - 1;
        }
    }

    // Parsed into a local that starts at midnight, so the fields of this object are written only
    // once the whole text has been accepted.
    TDWTime time;
    if (0 != timeLength)
    {
        const TDWTime::TextForm form = TDWTime::ReadText(timeText, timeLength, time);
        if (TDWTime::TextForm::OK != form)
        {
            fail((TDWTime::TextForm::FORMAT_ERROR == form) ? KV_ERR_INVALID_TIMESTAMP_FORMAT
                                                           : KV_ERR_INVALID_TIMESTAMP_VALUE);
            return;
        }
    }

    if (timeOnly)
    {
        SetTodaysDate();
    }
    else
    {
        const auto year = static_cast<std::int16_t>(TDWValueUtils::ReadDigits(dateText, 4));
        // Four digits give at most 9999, so the value fits 16 bits with either sign: "-0044"
        // becomes -44.
        Year = (0 != signLength) ? static_cast<std::int16_t>(-year) : year;
        Month = TDWValueUtils::ReadTwoDigits(dateText + 5);
        Day = TDWValueUtils::ReadTwoDigits(dateText + 8);
    }
    Hour = time.Hour;
    Minute = time.Minute;
    Second = time.Second;
    Fraction = time.Fraction;
}

void TDWTimestamp::SetTodaysDate()
{
    // localtime_r: fetch threads parse concurrently, and the shared result of localtime
    // would be overwritten under them.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    const std::tm* result = localtime_r(&now, &local);
    KELVO_ASSERT(nullptr != result);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 stand for January 2024.
    const std::int64_t year = static_cast<std::int64_t>(local.tm_year) + 1900;
    KELVO_ASSERT(0 < year && year <= 9999);
    KELVO_ASSERT(0 <= local.tm_mon && local.tm_mon <= 11);
    KELVO_ASSERT(1 <= local.tm_mday && local.tm_mday <= 31);
    Year = static_cast<std::int16_t>(year);
    Month = static_cast<std::uint16_t>(local.tm_mon + 1);
    Day = static_cast<std::uint16_t>(local.tm_mday);
}

bool TDWTimestamp::IsValid() const
{
    return IsValid(Year, Month, Day, Hour, Minute, Second, Fraction);
}

bool TDWTimestamp::IsValid(
    std::int16_t in_year,
    std::uint16_t in_month,
    std::uint16_t in_day,
    std::uint16_t in_hour,
    std::uint16_t in_minute,
    std::uint16_t in_second,
    std::uint32_t in_fraction)
{
    // Date and time are judged independently, so a leap second such as 23:59:60 is accepted on any
    // valid date.
    return TDWDate::IsValid(in_year, in_month, in_day) && TDWTime::IsValid(in_hour, in_minute, in_second, in_fraction);
}

std::size_t TDWTimestamp::GetCharArraySize(std::uint16_t in_fractionPrecision)
{
    // The 23 covers a year of up to six characters ("-32768"), fifteen for "-MM-DD HH:MM:SS", the
    // point and the terminator. With precision 3 the size is 26; precisions above 9 count as 9,
    // giving 32.
    return std::min(in_fractionPrecision, MAX_PRINTED_PRECISION) + 23U;
}

void TDWTimestamp::ToCharArray(char* io_buffer, std::uint16_t in_fractionPrecision, bool in_keepZeroFraction) const
{
    // Must precede the formatting, since the buffer size counts on two-digit fields.
    if (!IsValid())
    {
        TDWValueUtils::ThrowInvalidOperation("ToCharArray", __FILE__, __LINE__);
    }
    const std::uint16_t precision = std::min(in_fractionPrecision, MAX_PRINTED_PRECISION);
    const std::size_t length = GetCharArraySize(precision);
    // The precision in "%.4d" pads the digits and leaves the sign out of the count, so -44 prints
    // as "-0044", which Set can read back.
    const int ret = kelvo_sprintf(io_buffer, length, "%.4d-%.2u-%.2u %.2u:%.2u:%.2u", static_cast<int>(Year),
                                  static_cast<unsigned>(Month), static_cast<unsigned>(Day),
                                  static_cast<unsigned>(Hour), static_cast<unsigned>(Minute),
                                  static_cast<unsigned>(Second));
    if (ret < 0)
    {
        KELVO_THROW(std::runtime_error("TDWTimestamp::ToCharArray: kelvo_sprintf failed."));
    }
    KELVO_ASSERT(static_cast<std::size_t>(ret) < length);
    if ((0 == precision) || ((0 == Fraction) && !in_keepZeroFraction))
    {
        return;
    }

    char digits[10];
    std::uint32_t fraction = Fraction;
    // Filling from the right keeps leading zeros: 5000000 ns becomes "005000000", and precision 3
    // then prints ".005".
    for (int i = 8; i >= 0; --i)
    {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    // The point replaces the terminator written after the seconds, so a new one has to be added at
    // the end.
    char* out = io_buffer + ret;
    *out++ = '.';
    for (std::uint16_t i = 0; i < precision; ++i)
    {
        *out++ = digits[i];
    }
    *out = '\0';
}

kelvo_string TDWTimestamp::ToString(std::uint16_t in_fractionPrecision, bool in_keepZeroFraction) const
{
    std::vector<char> buffer(GetCharArraySize(in_fractionPrecision));
    ToCharArray(buffer.data(), in_fractionPrecision, in_keepZeroFraction);
    return kelvo_string(buffer.data());
}

kelvo_string TDWTimestamp::FormatFields() const
{
    // Unbounded on purpose: the fields of an invalid value can be wider than a valid one's.
    kelvo_string text = FormatString("%.4d-%.2u-%.2u %.2u:%.2u:%.2u", static_cast<int>(Year),
                                     static_cast<unsigned>(Month), static_cast<unsigned>(Day),
                                     static_cast<unsigned>(Hour), static_cast<unsigned>(Minute),
                                     static_cast<unsigned>(Second));
    // The fraction is padded to nine digits, so 5 ns reads ".000000005" and not ".5".
    if (0 != Fraction)
    {
        text += FormatString(".%.9u", static_cast<unsigned>(Fraction));
    }
    return text;
}

std::size_t TDWTimestamp::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
{
    KELVO_ASSERT(in_length >= TDWTimestamp::SORTKEY_LENGTH);
    KELVO_ASSERT(io_buffer);
    // Flipping the sign bit puts negative years before positive ones when bytes are compared as
    // unsigned: -1 gives 0x7FFF and 1900 gives 0x876C. With big-endian fields, largest unit first,
    // comparing keys byte by byte gives the same order as operator<.
    TDWValueUtils::WriteBigEndian16(static_cast<std::uint16_t>(static_cast<std::uint16_t>(Year) ^ 0x8000U), io_buffer);
    TDWValueUtils::WriteBigEndian16(Month, io_buffer + 2);
    TDWValueUtils::WriteBigEndian16(Day, io_buffer + 4);
    TDWValueUtils::WriteBigEndian16(Hour, io_buffer + 6);
    TDWValueUtils::WriteBigEndian16(Minute, io_buffer + 8);
    TDWValueUtils::WriteBigEndian16(Second, io_buffer + 10);
    TDWValueUtils::WriteBigEndian32(Fraction, io_buffer + 12);
    return SORTKEY_LENGTH;
}

std::uint64_t TDWTimestamp::Hash(const TDWTimestamp& in_timestamp, std::uint32_t in_seed)
{
    // Hashing the raw bytes agrees with operator== because the fields fill all 16 bytes and leave
    // no padding. A new member that introduced padding could make equal values hash differently.
    return HashBytes(&in_timestamp, sizeof(TDWTimestamp), in_seed);
}

bool TDWTimestamp::operator==(const TDWTimestamp& in_other) const
{
    return std::tie(Year, Month, Day, Hour, Minute, Second, Fraction) ==
           std::tie(in_other.Year, in_other.Month, in_other.Day, in_other.Hour, in_other.Minute, in_other.Second, in_other.Fraction);
}

bool TDWTimestamp::operator!=(const TDWTimestamp& in_other) const
{
    return !(*this == in_other);
}

bool TDWTimestamp::operator<(const TDWTimestamp& in_other) const
{
    // The fields are compared from the largest unit down, so a later one counts only when those
    // before it are equal.
    return std::tie(Year, Month, Day, Hour, Minute, Second, Fraction) <
           std::tie(in_other.Year, in_other.Month, in_other.Day, in_other.Hour, in_other.Minute, in_other.Second, in_other.Fraction);
}

bool TDWTimestamp::operator<=(const TDWTimestamp& in_other) const
{
    return !(in_other < *this);
}

bool TDWTimestamp::operator>(const TDWTimestamp& in_other) const
{
    return in_other < *this;
}

bool TDWTimestamp::operator>=(const TDWTimestamp& in_other) const
{
    return !(*this < in_other);
}

TDWTimestamp& TDWTimestamp::operator-()
{
    // The year is changed before the check, so the error text shows the negated value.
    Year = static_cast<std::int16_t>(-Year);
    if (!IsValid())
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_TIMESTAMP_VALUE, FormatFields());
    }
    return *this;
}

TDWTimestamp TDWTimestamp::operator+(std::int64_t in_days) const
{
    // Passes only the date on and copies the time unchecked; AddDays checks the whole timestamp
    // before coming here.
    return WithDate(GetValidatedDate() + in_days);
}

TDWTimestamp TDWTimestamp::operator-(std::int64_t in_days) const
{
    return WithDate(GetValidatedDate() - in_days);
}

double TDWTimestamp::DiffDays(const TDWTimestamp& in_other) const
{
    // 2024-01-01 23:59:59 and 2024-01-02 00:00:00 are a full day apart here.
    return GetValidatedDate() - in_other.GetValidatedDate();
}

TDWTimestamp TDWTimestamp::AddDays(std::int64_t in_days) const
{
    CheckValidOperand();
    return *this + in_days;
}

TDWTimestamp TDWTimestamp::AddMonths(std::int64_t in_months) const
{
    // Needed besides GetValidatedDate, which sees the date fields alone and would let a bad time
    // through.
    CheckValidOperand();
    return WithDate(GetValidatedDate().AddMonths(in_months));
}

TDWTimestamp TDWTimestamp::AddSeconds(std::int64_t in_seconds, std::uint32_t in_fraction) const
{
    return MoveSeconds(in_seconds, in_fraction, false);
}

TDWTimestamp TDWTimestamp::SubtractSeconds(std::int64_t in_seconds, std::uint32_t in_fraction) const
{
    return MoveSeconds(in_seconds, in_fraction, true);
}

TDWTimestamp TDWTimestamp::MoveSeconds(std::int64_t in_seconds, std::uint32_t in_fraction, bool in_subtract) const
{
    CheckValidOperand();
    const TDWTime time(Hour, Minute, Second, Fraction);
    std::int64_t dayCarry = 0;
    const TDWTime newTime = in_subtract ? time.SubtractSeconds(in_seconds, in_fraction, dayCarry)
                                        : time.AddSeconds(in_seconds, in_fraction, dayCarry);
    // The carry is already signed, so it is added in both directions. Two seconds after 2024-02-28
    // 23:59:59 the clock reads 00:00:01 with carry 1, giving 2024-02-29; one second before
    // 2024-03-01 00:00:00 the carry is -1, giving 2024-02-29 23:59:59. WithDate brings the old
    // time along, so the four clock fields are replaced next.
    TDWTimestamp result = WithDate(GetValidatedDate() + dayCarry);
    result.Hour = newTime.Hour;
    result.Minute = newTime.Minute;
    result.Second = newTime.Second;
    result.Fraction = newTime.Fraction;
    return result;
}

TDWTimestamp TDWTimestamp::SubtractDays(std::int64_t in_days) const
{
    CheckValidOperand();
    return *this - in_days;
}

TDWTimestamp TDWTimestamp::SubtractMonths(std::int64_t in_months) const
{
    CheckValidOperand();
    return WithDate(GetValidatedDate().SubtractMonths(in_months));
}

void TDWTimestamp::SetInvalidMarker()
{
    // No month or day can be 65535, so IsValid reports false for the marker and later arithmetic
    // through CheckValidOperand raises.
    Year = 32767;
    Month = 65535;
    Day = 65535;
    Hour = 65535;
    Minute = 65535;
    Second = 65535;
    Fraction = 4294967295U;
}

void TDWTimestamp::CheckValidOperand() const
{
    if (!IsValid())
    {
        // FormatFields is used because ToString would itself raise on the invalid value being
        // reported.
        TDWValueUtils::ThrowError(KV_ERR_INVALID_TIMESTAMP_VALUE, FormatFields());
    }
}

TDWDate TDWTimestamp::GetValidatedDate() const
{
    return TDWDate(Year, Month, Day);
}

TDWTimestamp TDWTimestamp::WithDate(const TDWDate& in_date) const
{
    // Starts from a copy so that the time of day survives a change of date.
    TDWTimestamp result(*this);
    result.Year = in_date.Year;
    result.Month = in_date.Month;
    result.Day = in_date.Day;
    return result;
}
}

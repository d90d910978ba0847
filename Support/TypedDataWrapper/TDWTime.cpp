/*
 * Implements a time of day held as hour, minute, second and a fraction in nanoseconds. Text passes
 * through one reader that checks shape and digits but not ranges; IsValid judges ranges
 * separately, and the validating constructors combine the two. The public additions and
 * subtractions all end in Shift, which moves the clock by a magnitude and a direction and reports
 * how many days were crossed. Where errors are not raised, unusable text leaves a marker value
 * that IsValid rejects.
 */
#include "Support/TypedDataWrapper/TDWTime.h"

#include <tuple>
#include <string>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"

namespace Kelvo::Support
{
namespace
{
    constexpr std::uint32_t MAX_FRACTION = 999999999U;
    constexpr std::int64_t NANOS_PER_SECOND = 1000000000;
    constexpr std::int64_t SECONDS_PER_DAY = 86400;

    // C++ division truncates toward zero, but borrowing needs rounding down: -1 / 86400 is 0 with
    // remainder -1, so the quotient is lowered to -1. One second before midnight then lands on the
    // previous day instead of giving a negative clock.
    std::int64_t FloorDivide(std::int64_t in_value, std::int64_t in_divisor)
    {
        std::int64_t quotient = in_value / in_divisor;
        if ((in_value % in_divisor != 0) && ((in_value < 0) != (in_divisor < 0)))
        {
            --quotient;
        }
        return quotient;
    }
}

TDWTime::TDWTime(std::uint16_t in_hour, std::uint16_t in_minute, std::uint16_t in_second, std::uint32_t in_fraction) :
    Hour(in_hour),
    Minute(in_minute),
    Second(in_second),
    Fraction(in_fraction)
{
    if (!IsValid())
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_DATETIME_VALUE);
    }
}

TDWTime::TDWTime(const kelvo_wstring& in_value, bool in_validate)
{
    const kelvo_string text = in_value.GetAsAnsiString();
    Set(text.c_str(), text.size(), in_validate);
    // Set accepts digits of any size, so text such as 25:00:00 gets past it and is only rejected
    // here. With in_validate off, such fields are kept as read.
    if (in_validate && !IsValid())
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_TIME_VALUE, in_value);
    }
}

TDWTime::TDWTime(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool in_validate)
{
    KELVO_ASSERT(in_sortkeyBuffer);
    KELVO_ASSERT(in_length == TDWTime::SORTKEY_LENGTH);
    // The offsets must match GetSortKey: three 16-bit fields, then the 32-bit fraction at byte 6,
    // ten bytes in all.
    Hour = TDWValueUtils::ReadBigEndian16(in_sortkeyBuffer);
    Minute = TDWValueUtils::ReadBigEndian16(in_sortkeyBuffer + 2);
    Second = TDWValueUtils::ReadBigEndian16(in_sortkeyBuffer + 4);
    Fraction = TDWValueUtils::ReadBigEndian32(in_sortkeyBuffer + 6);
    if (in_validate && !IsValid())
    {
        TDWValueUtils::ThrowErrorWithBytes(KV_ERR_INVALID_TIME_VALUE, in_sortkeyBuffer, in_length);
    }
}

void TDWTime::Set(const char* in_value, std::size_t in_length, bool in_throwOnError)
{
    // ReadText writes to this object only when it returns OK, so when an error is raised the
    // previous time is still intact.
    const TextForm form = ReadText(in_value, in_length, *this);
    if (TextForm::OK == form)
    {
        return;
    }
    if (in_throwOnError)
    {
        TDWValueUtils::ThrowError(
            (TextForm::FORMAT_ERROR == form) ? KV_ERR_INVALID_TIME_FORMAT : KV_ERR_INVALID_TIME_VALUE, in_value, in_length);
    }
    SetInvalidMarker();
}

TDWTime::TextForm TDWTime::ReadText(const char* in_value, std::size_t in_length, TDWTime& out_time)
{
    // The null and length tests come first because the colon tests index the text. The bounds are
    // 8 characters for HH:MM:SS and 18 with a point and nine fraction digits. Failing here is a
    // format error; wrong characters in the digit positions or the fraction are value errors.
    if ((nullptr == in_value) || (in_length < 8) || (18 < in_length) || (':' != in_value[2]) ||
        (':' != in_value[5]))
    {
        return TextForm::FORMAT_ERROR;
    }
    if (!TDWValueUtils::AreDigits(in_value, 2) || !TDWValueUtils::AreDigits(in_value + 3, 2) ||
        !TDWValueUtils::AreDigits(in_value + 6, 2))
    {
        return TextForm::VALUE_ERROR;
    }
    // A fraction is "." and one to nine digits; nothing else may follow the seconds.
    std::uint32_t fraction = 0;
    if (8 < in_length)
    {
        // The length is at least 9 here, so the subtraction cannot wrap. A bare trailing point, as
        // in 12:30:45., gives a count of 0 and is refused.
        const std::size_t digitCount = in_length - 9;
        if (('.' != in_value[8]) || (0 == digitCount) || !TDWValueUtils::AreDigits(in_value + 9, digitCount))
        {
            return TextForm::VALUE_ERROR;
        }
        // Scales the digits to nanoseconds by the places left out: .5 is 5 times 10^8, or
        // 500,000,000, and .123 becomes 123,000,000. Nine digits at most keep the product within
        // 32 bits.
        fraction = TDWValueUtils::ReadDigits(in_value + 9, digitCount) *
                   static_cast<std::uint32_t>(NumberConverter::PowerOfTen(static_cast<std::uint32_t>(9 - digitCount)));
    }
    out_time.Hour = TDWValueUtils::ReadTwoDigits(in_value);
    out_time.Minute = TDWValueUtils::ReadTwoDigits(in_value + 3);
    out_time.Second = TDWValueUtils::ReadTwoDigits(in_value + 6);
    out_time.Fraction = fraction;
    return TextForm::OK;
}

bool TDWTime::IsValid() const
{
    return IsValid(Hour, Minute, Second, Fraction);
}

bool TDWTime::IsValid(std::uint16_t in_hour, std::uint16_t in_minute, std::uint16_t in_second, std::uint32_t in_fraction)
{
    // Seconds of 60 and 61 are accepted, which leaves room for leap seconds. The fields are
    // unsigned, so only upper bounds are needed.
    return (in_hour <= 23) && (in_minute <= 59) && (in_second <= 61) && (in_fraction <= MAX_FRACTION);
}

kelvo_string TDWTime::FormatFields() const
{
    return FormatString("%.2u:%.2u:%.2u", static_cast<unsigned>(Hour), static_cast<unsigned>(Minute),
                        static_cast<unsigned>(Second));
}

kelvo_string TDWTime::ToString(std::uint16_t in_fractionPrecision, bool in_keepZeroFraction) const
{
    if (!IsValid())
    {
        TDWValueUtils::ThrowInvalidOperation("ToString", __FILE__, __LINE__);
    }
    if (in_fractionPrecision > 9)
    {
        TDWValueUtils::ThrowInvalidArgument(__FILE__, __LINE__);
    }
    // With precision 0 the point is left out along with the digits, even when in_keepZeroFraction
    // is set.
    if ((0 == in_fractionPrecision) || ((0 == Fraction) && !in_keepZeroFraction))
    {
        return FormatFields();
    }
    // The fraction is padded to nine digits and the surplus cut from the end, so it is truncated,
    // not rounded: 987,654,321 at precision 3 prints as .987. The padding keeps leading zeros, so
    // 50,000,000 at precision 2 prints as .05.
    kelvo_string text = FormatString("%.2u:%.2u:%.2u.%.9u", static_cast<unsigned>(Hour), static_cast<unsigned>(Minute),
                                     static_cast<unsigned>(Second), static_cast<unsigned>(Fraction));
    text.resize(text.size() - (9 - in_fractionPrecision));
    return text;
}

std::size_t TDWTime::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
{
    KELVO_ASSERT(in_length >= TDWTime::SORTKEY_LENGTH);
    KELVO_ASSERT(io_buffer);
    // Big-endian fields written from hour down to fraction make a bytewise comparison of two keys
    // agree with operator<.
    TDWValueUtils::WriteBigEndian16(Hour, io_buffer);
    TDWValueUtils::WriteBigEndian16(Minute, io_buffer + 2);
    TDWValueUtils::WriteBigEndian16(Second, io_buffer + 4);
    TDWValueUtils::WriteBigEndian32(Fraction, io_buffer + 6);
    return SORTKEY_LENGTH;
}

bool TDWTime::operator==(const TDWTime& in_other) const
{
    return std::tie(Hour, Minute, Second, Fraction) ==
           std::tie(in_other.Hour, in_other.Minute, in_other.Second, in_other.Fraction);
}

bool TDWTime::operator!=(const TDWTime& in_other) const
{
    return !(*this == in_other);
}

bool TDWTime::operator<(const TDWTime& in_other) const
{
    // Tuples compare from the first element on, so the fields must stay in order of significance.
    // The other relational operators derive from this one.
    return std::tie(Hour, Minute, Second, Fraction) <
           std::tie(in_other.Hour, in_other.Minute, in_other.Second, in_other.Fraction);
}

bool TDWTime::operator<=(const TDWTime& in_other) const
{
    return !(in_other < *this);
}

bool TDWTime::operator>(const TDWTime& in_other) const
{
    return in_other < *this;
}

bool TDWTime::operator>=(const TDWTime& in_other) const
{
    return !(*this < in_other);
}

TDWTime TDWTime::AddSeconds(std::int64_t in_seconds, std::uint32_t in_fraction, std::int64_t& out_dayCarry) const
{
    // The fraction follows the sign of the seconds: (-1 s, 0.5 s) is 1.5 s back.
    return Shift(TDWValueUtils::Magnitude(in_seconds), in_fraction, in_seconds < 0, out_dayCarry);
}

TDWTime TDWTime::SubtractSeconds(std::int64_t in_seconds, std::uint32_t in_fraction, std::int64_t& out_dayCarry) const
{
    // The negation of AddSeconds' amount, taken as a whole: (0 s, 0.5 s) is half a second
    // back, borrowing from the seconds.
    return Shift(TDWValueUtils::Magnitude(in_seconds), in_fraction, in_seconds >= 0, out_dayCarry);
}

// Expects an amount without sign and a separate direction, because a signed pair could not express
// minus half a second. A starting second of 60 or 61 is folded into the next minute: 12:00:60
// shifted by zero gives 12:01:00.
TDWTime TDWTime::Shift(std::uint64_t in_seconds, std::uint32_t in_fraction, bool in_backwards, std::int64_t& out_dayCarry) const
{
    if (!IsValid())
    {
        TDWValueUtils::ThrowError(KV_ERR_INVALID_TIMESTAMP_VALUE, FormatFields());
    }
    if (in_fraction > MAX_FRACTION)
    {
        TDWValueUtils::ThrowError(KV_ERR_FRACTIONAL_PRECISION_EXCEEDED, NumberConverter::ConvertUInt32ToWString(in_fraction));
    }
    const std::int64_t direction = in_backwards ? -1 : 1;

    std::int64_t fraction = static_cast<std::int64_t>(Fraction) + direction * static_cast<std::int64_t>(in_fraction);
    // The carry is -1, 0 or 1. Taking 0.5 s from 00:00:10 makes the fraction -500,000,000, so the
    // carry is -1, the fraction becomes 500,000,000 and the result is 00:00:09.5.
    const std::int64_t fractionCarry = FloorDivide(fraction, NANOS_PER_SECOND);
    fraction -= fractionCarry * NANOS_PER_SECOND;

    // Whole days go straight to the carry; the rest moves the clock.
    std::int64_t dayCarry = direction * static_cast<std::int64_t>(in_seconds / SECONDS_PER_DAY);
    const std::int64_t rest = direction * static_cast<std::int64_t>(in_seconds % SECONDS_PER_DAY);
    const std::int64_t secondOfDay = static_cast<std::int64_t>(Hour) * 3600 + Minute * 60 + Second + rest + fractionCarry;
    const std::int64_t extraDays = FloorDivide(secondOfDay, SECONDS_PER_DAY);
    dayCarry += extraDays;
    const std::int64_t normalised = secondOfDay - SECONDS_PER_DAY * extraDays;

    TDWTime result;
    result.Hour = static_cast<std::uint16_t>(normalised / 3600);
    result.Minute = static_cast<std::uint16_t>((normalised % 3600) / 60);
    result.Second = static_cast<std::uint16_t>(normalised % 60);
    result.Fraction = static_cast<std::uint32_t>(fraction);
    // Written only once the checks have passed, so the caller's variable is untouched when an
    // error is raised.
    out_dayCarry = dayCarry;
    return result;
}

TDWTime TDWTime::Add(std::int64_t in_seconds, std::uint32_t in_fraction) const
{
    // The day carry is discarded, so the clock wraps at midnight: 23:00:00 plus 7,200 s is
    // 01:00:00. Callers that track a date need AddSeconds instead.
    std::int64_t dayCarry = 0;
    return AddSeconds(in_seconds, in_fraction, dayCarry);
}

TDWTime TDWTime::Subtract(std::int64_t in_seconds, std::uint32_t in_fraction) const
{
    std::int64_t dayCarry = 0;
    return SubtractSeconds(in_seconds, in_fraction, dayCarry);
}

TDWTime TDWTime::operator+(std::int64_t in_seconds) const
{
    return Add(in_seconds, 0);
}

TDWTime TDWTime::operator-(std::int64_t in_seconds) const
{
    return Subtract(in_seconds, 0);
}

void TDWTime::SetInvalidMarker()
{
    // Each field gets the largest value its type holds. All of them fail IsValid, so ToString and
    // Shift raise an error on the marker, and it sorts after every valid time.
    Hour = 65535;
    Minute = 65535;
    Second = 65535;
    Fraction = 4294967295U;
}
}

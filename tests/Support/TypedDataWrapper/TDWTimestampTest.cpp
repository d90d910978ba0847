/*
 * Tests the timestamp class: two ways of reading text, printing, arithmetic, sort keys and hashes.
 * The general reading, Set, takes several forms and raises or marks the value on failure; the
 * positional one takes a single fixed form and otherwise returns false with the value unchanged.
 * IsFixedText checks that form and ReadFixedFields reads the fields of a text that passed, and the
 * tests call them in that order or with texts built in that form. Both readings leave range checks
 * to IsValid.
 */
#include <array>
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "TDWTestHelpers.h"

using namespace Kelvo::Support;
using Kelvo::Support::Testing::CatchError;
using Kelvo::Support::Testing::ParseValue;
using Kelvo::Support::Testing::RaisedKey;

namespace
{
    TDWTimestamp Today(std::uint16_t in_hour, std::uint16_t in_minute, std::uint16_t in_second, std::uint32_t in_fraction)
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // localtime_r writes into the caller's own struct rather than a shared one. tm_year counts
        // from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2.
        localtime_r(&now, &local);
        return TDWTimestamp(static_cast<std::int16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
                            static_cast<std::uint16_t>(local.tm_mday), in_hour, in_minute, in_second, in_fraction);
    }
}

TEST(TDWTimestampTest, ParsesEveryAcceptedForm)
{
    struct Case
    {
        const char* m_text;
        TDWTimestamp m_expected;
    };
    // A date followed by a single blank counts as a date alone, and a leading minus belongs to the
    // year, so "-0044-03-15" has year -44.
    const Case cases[] = {
        {"2024-02-29 13:45:10", TDWTimestamp(2024, 2, 29, 13, 45, 10, 0)},
        {"2024-02-29 13:45:10.123", TDWTimestamp(2024, 2, 29, 13, 45, 10, 123000000)},
        {"2024-02-29 13:45:10.123456789", TDWTimestamp(2024, 2, 29, 13, 45, 10, 123456789)},
        {"-0001-12-31 23:59:59.5", TDWTimestamp(-1, 12, 31, 23, 59, 59, 500000000)},
        {"2024-02-29", TDWTimestamp(2024, 2, 29, 0, 0, 0, 0)},
        {"2024-02-29 ", TDWTimestamp(2024, 2, 29, 0, 0, 0, 0)},
        {"-0044-03-15", TDWTimestamp(-44, 3, 15, 0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // Start from another time, so that a date alone must clear it.
        TDWTimestamp timestamp(1999, 1, 2, 3, 4, 5, 6);
        timestamp.Set(c.m_text, std::strlen(c.m_text), true);
        EXPECT_EQ(c.m_expected, timestamp) << c.m_text;
        EXPECT_EQ(c.m_expected, TDWTimestamp(kelvo_wstring(c.m_text), true)) << c.m_text;
    }

    // A time alone takes today's local date; around midnight the two readings of the clock
    // may straddle a day, so either day is accepted.
    const TDWTimestamp before = Today(13, 45, 10, 250000000);
    const TDWTimestamp parsed = ParseValue<TDWTimestamp>("13:45:10.25");
    const TDWTimestamp after = Today(13, 45, 10, 250000000);
    EXPECT_TRUE(parsed == before || parsed == after);

    // Form only: no range check while parsing.
    EXPECT_FALSE(ParseValue<TDWTimestamp>("2023-02-29 25:00:00").IsValid());
    // 2023 has no February 29. The text is well formed, so only the validation flag decides
    // whether the constructor raises.
    EXPECT_EQ("InvalidTimestampValue", RaisedKey([] { TDWTimestamp(kelvo_wstring("2023-02-29"), true); }));
    EXPECT_NO_THROW(TDWTimestamp(kelvo_wstring("2023-02-29"), false));
}

// The fixed form read by position gives what the general reading gives, and leaves every
// other text (and its errors) to the general reading.
TEST(TDWTimestampTest, FixedFormIsReadByPositionLikeTheGeneralForm)
{
    struct Case
    {
        const char* m_text;
        // What ReadFixedText must return; when false, the expected value below is the starting
        // one.
        bool m_isFixed;
        TDWTimestamp m_expected;
    };
    // None of the texts spells this value, so a refused text that had already written a field
    // would be noticed.
    const TDWTimestamp untouched(1999, 1, 2, 3, 4, 5, 6);
    // The fraction is scaled by its digit count: ".000001" is 1000 nanoseconds and ".12" is
    // 120000000. One literal is split after "\x80" because a hex escape takes in all hex digits
    // that follow it, and the 2 would otherwise become part of the escape.
    const Case cases[] = {
        {"2024-02-29 13:45:10", true, TDWTimestamp(2024, 2, 29, 13, 45, 10, 0)},
        {"0001-01-01 00:00:00.0", true, TDWTimestamp(1, 1, 1, 0, 0, 0, 0)},
        {"9999-12-31 23:59:59.999999999", true, TDWTimestamp(9999, 12, 31, 23, 59, 59, 999999999)},
        {"2024-03-10 12:34:56.000001", true, TDWTimestamp(2024, 3, 10, 12, 34, 56, 1000)},
        {"2024-03-10 12:34:56.12", true, TDWTimestamp(2024, 3, 10, 12, 34, 56, 120000000)},
        // Not the fixed form: left to the general reading.
        {"2024-02-29", false, untouched},
        {"2024-02-29 13:45:10.", false, untouched},
        {"2024-02-29 13:45:10.1234567890", false, untouched},
        {"-0001-12-31 23:59:59", false, untouched},
        {"2024-02-29T13:45:10", false, untouched},
        {"2024-02-29 13:45:1x", false, untouched},
        {"2024-02-29 13:45:10.12a", false, untouched},
        // Bytes next to the digits and the separators in every field, the fraction's last.
        {"2024-02-29 13:45:10.12345678:", false, untouched},
        {"2024-02-29 13:45:10.:23456789", false, untouched},
        {"2024-02-29 13:45:10.1234/6789", false, untouched},
        {"2024-02-29 13:45:10.1\x80", false, untouched},
        {"2/24-02-29 13:45:10", false, untouched},
        {"2024:02-29 13:45:10", false, untouched},
        {"2024-0?-29 13:45:10", false, untouched},
        {"2024-02.29 13:45:10", false, untouched},
        {"2024-02-2: 13:45:10", false, untouched},
        {"2024-02-29013:45:10", false, untouched},
        {"2024-02-29 \x93:45:10", false, untouched},
        {"2024-02-29 13;45:10", false, untouched},
        {"2024-02-29 13:4/:10", false, untouched},
        {"2024-02-29 13:45-10", false, untouched},
        {"2024-02-29 13:45:1\xB0", false, untouched},
        {"+024-02-29 13:45:10", false, untouched},
        {"2024-02-29 13:45:10 ", false, untouched},
        // The ninth fraction digit (outside the last word), and the point before a fraction.
        {"2024-02-29 13:45:10.x23456789", false, untouched},
        {"2024-02-29 13:45:10.\x80" "23456789", false, untouched},
        {"2024-02-29 13:45:10x123", false, untouched},
        {"2024-02-29 13:45:10:123456789", false, untouched},
        {"2024-02-29 13:45:10.000000000", true, TDWTimestamp(2024, 2, 29, 13, 45, 10, 0)},
    };
    for (const Case& c : cases)
    {
        TDWTimestamp fixed = untouched;
        EXPECT_EQ(c.m_isFixed, fixed.ReadFixedText(c.m_text, std::strlen(c.m_text))) << c.m_text;
        EXPECT_EQ(c.m_expected, fixed) << c.m_text;
    }
    TDWTimestamp none = untouched;
    // A null pointer is refused even with a length that the fixed form allows.
    EXPECT_FALSE(none.ReadFixedText(nullptr, 19));
    EXPECT_EQ(untouched, none);

    // Form only, as the general reading: out-of-range fields are kept as they stand.
    TDWTimestamp loose = untouched;
    // Month 13, hour 25 and second 99 are two digits each, which is all the form asks for.
    ASSERT_TRUE(loose.ReadFixedText("2023-13-45 25:61:99.5", 21));
    EXPECT_EQ((std::array<unsigned, 6>{13, 45, 25, 61, 99, 500000000}),
              (std::array<unsigned, 6>{loose.Month, loose.Day, loose.Hour, loose.Minute, loose.Second, loose.Fraction}));
    EXPECT_EQ(2023, loose.Year);
    EXPECT_FALSE(loose.IsValid());
}

namespace
{
    /// The fixed form told byte by byte: 19 characters, or 21 to 29 with a fraction;
    /// digits where the longest form "dddd-dd-dd dd:dd:dd.ddddddddd" has 'd', its other
    /// characters where it has them.
    bool IsFixedTextByteByByte(const std::string& in_text)
    {
        const std::string form = "dddd-dd-dd dd:dd:dd.ddddddddd";
        const std::size_t length = in_text.size();
        // Length 20 is left out because it would be a point with no digit behind it.
        if ((19 != length) && ((length < 21) || (length > 29)))
        {
            return false;
        }
        // The length check above keeps i within the 29 characters of the form.
        for (std::size_t i = 0; i < length; ++i)
        {
            // Bytes from 128 up are refused whether char is signed or not: they are then either
            // negative, below '0', or above '9'.
            const bool isDigit = (in_text[i] >= '0') && (in_text[i] <= '9');
            if (('d' == form[i]) ? !isDigit : (form[i] != in_text[i]))
            {
                return false;
            }
        }
        return true;
    }
}

// Every byte value at every position of texts of every length from 17 to 31: the form check
// answers what a byte-by-byte reading answers, and a text it takes is read into the fields
// its digits spell.
TEST(TDWTimestampTest, FixedFormCheckAgreesWithAByteByByteReading)
{
    const std::string longest = "2024-02-29 13:45:10.123456789";
    // The range runs past the accepted lengths on both sides and includes the gap at 20. Lengths
    // up to 29 are cut from the longest text, and 30 and 31 get extra digits.
    for (std::size_t length = 17; length <= 31; ++length)
    {
        std::string valid = (length <= longest.size()) ? longest.substr(0, length) : longest + std::string(length - longest.size(), '7');
        // Cut at 20, the text would end in a bare point; a digit stands there instead, and the
        // length must be refused all the same.
        if (20 == length)
        {
            valid[19] = '5';
        }
        for (std::size_t position = 0; position < length; ++position)
        {
            // The counter is an int because an unsigned char could never reach 256, and the loop
            // would not end.
            for (int byte = 0; byte < 256; ++byte)
            {
                std::string text = valid;
                text[position] = static_cast<char>(byte);
                const bool expected = IsFixedTextByteByByte(text);
                // The lengths add up to 360 positions, so 92160 texts are checked; ASSERT stops at
                // the first difference instead of reporting thousands.
                ASSERT_EQ(expected, TDWTimestamp::IsFixedText(text.data(), text.size())) << "length " << length << " byte " << byte << " at " << position;
                // ReadFixedFields is tried only on texts that have the fixed form, since it
                // returns no sign of failure here.
                if (!expected)
                {
                    continue;
                }
                TDWTimestamp read;
                read.ReadFixedFields(text.data(), text.size());
                // std::stoul reads base 10 by default, so "08" is 8 and not a broken octal number.
                const auto number = [&text](std::size_t in_at, std::size_t in_count) { return std::stoul(text.substr(in_at, in_count)); };
                // Pads the digits to nine places: a text of length 23 ending in ".123" gives "123"
                // and six zeros, 123000000. At length 19 there is no fraction, and the expected
                // value is 0.
                const std::string fraction = (length > 20) ? text.substr(20) + std::string(29 - length, '0') : "0";
                // The year needs a cast because it is signed, and braces refuse such a narrowing
                // conversion; four plain digits never make it negative.
                ASSERT_EQ((std::array<unsigned long, 7>{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2),
                                                        std::stoul(fraction)}),
                          (std::array<unsigned long, 7>{static_cast<unsigned long>(read.Year), read.Month, read.Day, read.Hour, read.Minute,
                                                        read.Second, read.Fraction}))
                    << text;
            }
        }
    }
}

// Fractions of every digit count, each digit every value, read by position as the general
// reading reads them.
TEST(TDWTimestampTest, FractionDigitsAreReadAtEveryCount)
{
    for (std::size_t digits = 1; digits <= 9; ++digits)
    {
        for (std::size_t at = 0; at < digits; ++at)
        {
            for (char digit = '0'; digit <= '9'; ++digit)
            {
                // Zeros alternate with other digits, so a digit read at the wrong place changes
                // the sum. With three digits and a 7 at index 1, "908" becomes "978" and the
                // fraction 978000000.
                std::string fraction = std::string("908070605").substr(0, digits);
                fraction[at] = digit;
                const std::string text = "1999-12-31 23:59:59." + fraction;
                TDWTimestamp read;
                read.ReadFixedFields(text.data(), text.size());
                EXPECT_EQ(std::stoul(fraction + std::string(9 - digits, '0')), read.Fraction) << text;
            }
        }
    }
}

TEST(TDWTimestampTest, RejectsMalformedTexts)
{
    struct Case
    {
        const char* m_text;
        const char* m_key;
    };
    // Wrong lengths and separators give the format key; a character that is no digit where one
    // belongs gives the value key. A sign is no digit either, so "2024-+2-29" is refused although
    // a number parser might take "+2" as 2.
    const Case cases[] = {
        {"2024-0", "InvalidTimestampFormat"},
        {"2024-02-29T13:45:10", "InvalidTimestampFormat"},
        {"2024-02-29  13:45:10", "InvalidTimestampFormat"},
        {"2024-02-29 13:45:10.1234567890", "InvalidTimestampFormat"},
        {"2024-02-29 13-45-10", "InvalidTimestampFormat"},
        {"2024-02/29 13:45:10", "InvalidTimestampFormat"},
        {"2024-2-29 13:45:10", "InvalidTimestampFormat"},
        {"13:45", "InvalidTimestampFormat"},
        {"2024-02-29 13:45:10.", "InvalidTimestampValue"},
        {"2024-02-29 13:45:10x", "InvalidTimestampValue"},
        {"2024-02-29 13:4a:10", "InvalidTimestampValue"},
        {"2024-+2-29 13:45:10", "InvalidTimestampValue"},
        {"2024-02-+9", "InvalidTimestampValue"},
        {"20x4-02-29", "InvalidTimestampValue"},
    };
    for (const Case& c : cases)
    {
        const auto error = CatchError([&] { ParseValue<TDWTimestamp>(c.m_text); });
        EXPECT_EQ(c.m_key, error.m_key) << c.m_text;
        // Stops here if there is no parameter, because the next check indexes the first one.
        ASSERT_EQ(1U, error.m_parameters.size()) << c.m_text;
        EXPECT_EQ(c.m_text, error.m_parameters[0]);

        TDWTimestamp quiet;
        quiet.Set(c.m_text, std::strlen(c.m_text), false);
        // The year is a signed 16-bit field, so its marker is 32767 where the unsigned fields hold
        // 65535.
        EXPECT_EQ(32767, quiet.Year) << c.m_text;
        EXPECT_EQ(65535, quiet.Month);
        EXPECT_EQ(65535, quiet.Day);
        EXPECT_EQ(65535, quiet.Hour);
        EXPECT_EQ(65535, quiet.Minute);
        EXPECT_EQ(65535, quiet.Second);
        EXPECT_EQ(4294967295U, quiet.Fraction);
    }
    // A null pointer with length 0 is reported as a format error like any other text that is too
    // short.
    EXPECT_EQ("InvalidTimestampFormat", RaisedKey([] { TDWTimestamp().Set(nullptr, 0, true); }));
    EXPECT_EQ("InvalidDatetimeValue", RaisedKey([] { TDWTimestamp(2024, 2, 30, 0, 0, 0, 0); }));
}

TEST(TDWTimestampTest, PrintsEveryPrecision)
{
    const TDWTimestamp value(2024, 3, 1, 12, 0, 0, 123456789);
    const char* expected[] = {"2024-03-01 12:00:00",           "2024-03-01 12:00:00.1",
                              "2024-03-01 12:00:00.12",        "2024-03-01 12:00:00.123",
                              "2024-03-01 12:00:00.1234",      "2024-03-01 12:00:00.12345",
                              "2024-03-01 12:00:00.123456",    "2024-03-01 12:00:00.1234567",
                              "2024-03-01 12:00:00.12345678",  "2024-03-01 12:00:00.123456789"};
    // The precision doubles as the index into the expected texts, so they must stay in order from
    // 0 to 9 digits.
    for (std::uint16_t precision = 0; precision <= 9; ++precision)
    {
        EXPECT_EQ(expected[precision], value.ToString(precision, false)) << precision;

        // ToCharArray writes exactly into a buffer of the documented size.
        std::string buffer(TDWTimestamp::GetCharArraySize(precision), '#');
        // The buffer starts full of '#', and c_str() is read up to the first zero byte, so the
        // text matches only if ToCharArray ends it with a terminator of its own.
        value.ToCharArray(buffer.data(), precision, false);
        EXPECT_EQ(expected[precision], std::string(buffer.c_str()));
    }
    // A precision above nine is treated as nine here, whereas TDWTime raises InvalidArgument for
    // 10.
    EXPECT_EQ("2024-03-01 12:00:00.123456789", value.ToString(12, false));

    const TDWTimestamp cut(2024, 3, 1, 12, 0, 0, 120000000);
    // A fraction that is not zero is printed with as many digits as the precision asks for, so .12
    // becomes .120000 at precision 6.
    EXPECT_EQ("2024-03-01 12:00:00.12", cut.ToString(2, false));
    EXPECT_EQ("2024-03-01 12:00:00.120000", cut.ToString(6, false));

    const TDWTimestamp zero(1900, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ("1900-01-01 00:00:00", zero.ToString(3, false));
    EXPECT_EQ("1900-01-01 00:00:00.000", zero.ToString(3, true));
    EXPECT_EQ("1900-01-01 00:00:00.000000000", zero.ToString(12, true));

    // The widest valid text fits the buffer.
    const TDWTimestamp widest(-9999, 12, 31, 23, 59, 61, 999999999);
    std::string buffer(TDWTimestamp::GetCharArraySize(9), '#');
    widest.ToCharArray(buffer.data(), 9, false);
    EXPECT_EQ("-9999-12-31 23:59:61.999999999", std::string(buffer.c_str()));

    EXPECT_EQ("InvalidOperation", RaisedKey([] { ParseValue<TDWTimestamp>("2023-02-30").ToString(0, false); }));
}

TEST(TDWTimestampTest, ArithmeticDelegatesToDateAndTime)
{
    // There is no year 0: one nanosecond after the end of year -1 is the start of year 1, and the
    // next check crosses back.
    EXPECT_EQ(TDWTimestamp(1, 1, 1, 0, 0, 0, 0), TDWTimestamp(-1, 12, 31, 23, 59, 59, 999999999).AddSeconds(0, 1));
    EXPECT_EQ(TDWTimestamp(-1, 12, 31, 23, 59, 58, 1), TDWTimestamp(1, 1, 1, 0, 0, 0, 0).SubtractSeconds(1, 999999999));
    // A fraction alone is taken back too, borrowing across midnight into the date.
    EXPECT_EQ(TDWTimestamp(2023, 12, 31, 23, 59, 59, 500000000),
              TDWTimestamp(2024, 1, 1, 0, 0, 0, 0).SubtractSeconds(0, 500000000));
    // Negative seconds turn the subtraction around, fraction included, so this moves 1.5 s
    // forward.
    EXPECT_EQ(TDWTimestamp(2024, 1, 1, 0, 0, 1, 500000000),
              TDWTimestamp(2024, 1, 1, 0, 0, 0, 0).SubtractSeconds(-1, 500000000));
    // When the target month is too short, the day drops to its last one: February 29 becomes
    // February 28 in 2025, and January 31 becomes February 29 in 2024.
    EXPECT_EQ(TDWTimestamp(2025, 2, 28, 10, 0, 0, 0), TDWTimestamp(2024, 2, 29, 10, 0, 0, 0).AddMonths(12));
    EXPECT_EQ(TDWTimestamp(2024, 2, 29, 10, 0, 0, 0), TDWTimestamp(2024, 1, 31, 10, 0, 0, 0).AddMonths(1));
    EXPECT_EQ(TDWTimestamp(2024, 1, 31, 10, 0, 0, 0), TDWTimestamp(2024, 3, 31, 10, 0, 0, 0).SubtractMonths(2));
    // 2024 is a leap year, so February 29 lies between and two days are needed.
    EXPECT_EQ(TDWTimestamp(2024, 3, 1, 7, 8, 9, 1), TDWTimestamp(2024, 2, 28, 7, 8, 9, 1).AddDays(2));
    EXPECT_EQ(TDWTimestamp(2024, 2, 28, 7, 8, 9, 1), TDWTimestamp(2024, 3, 1, 7, 8, 9, 1).SubtractDays(2));
    EXPECT_EQ(TDWTimestamp(2024, 3, 4, 0, 0, 5, 0), TDWTimestamp(2024, 3, 1, 0, 0, 0, 0).AddSeconds(3 * 86400 + 5, 0));
    // Only 25 hours lie between the two, yet the answer is 2: DiffDays counts calendar dates and
    // ignores the time of day.
    EXPECT_DOUBLE_EQ(2.0, TDWTimestamp(2000, 3, 1, 0, 0, 0, 0).DiffDays(TDWTimestamp(2000, 2, 28, 23, 0, 0, 0)));

    // Leaving the year range by seconds is reported as an invalid date, but leaving it by months
    // has the overflow key.
    EXPECT_EQ("InvalidDateValue", RaisedKey([] { TDWTimestamp(9999, 12, 31, 23, 59, 59, 0).AddSeconds(1, 0); }));
    EXPECT_EQ("InvalidDateValue", RaisedKey([] { TDWTimestamp(2024, 1, 1, 0, 0, 0, 0).SubtractSeconds(INT64_MIN, 0); }));
    EXPECT_EQ("DatetimeFieldOverflow", RaisedKey([] { TDWTimestamp(9999, 1, 1, 0, 0, 0, 0).AddMonths(12); }));

    // Hour 24 passes the parser but not AddDays, which raises before moving the date and names the
    // whole value in its parameter.
    const auto error = CatchError([] { ParseValue<TDWTimestamp>("2024-02-29 24:00:00").AddDays(1); });
    EXPECT_EQ("InvalidTimestampValue", error.m_key);
    ASSERT_EQ(1U, error.m_parameters.size());
    EXPECT_EQ("2024-02-29 24:00:00", error.m_parameters[0]);
    EXPECT_EQ("InvalidDatetimeValue", RaisedKey([] { ParseValue<TDWTimestamp>("2023-02-30 00:00:00") + 1; }));

    // The unary minus changes its operand, so the result of the expression can be dropped; only
    // the year changes its sign.
    TDWTimestamp negated(2024, 3, 1, 1, 2, 3, 4);
    -negated;
    EXPECT_EQ(TDWTimestamp(-2024, 3, 1, 1, 2, 3, 4), negated);
}

TEST(TDWTimestampTest, SortKeysOrderLikeTheOperator)
{
    // Negative years must sort below positive ones as raw bytes too, which the plain two's
    // complement bytes of a signed year would not do. The later values raise one field at a time
    // while the lower ones return to their start.
    const TDWTimestamp values[] = {
        TDWTimestamp(-9999, 1, 1, 0, 0, 0, 0), TDWTimestamp(-1, 12, 31, 23, 59, 59, 999999999),
        TDWTimestamp(1, 1, 1, 0, 0, 0, 0),     TDWTimestamp(2024, 1, 1, 0, 0, 0, 1),
        TDWTimestamp(2024, 1, 1, 0, 0, 1, 0),  TDWTimestamp(2024, 1, 1, 1, 0, 0, 0),
        TDWTimestamp(2024, 1, 2, 0, 0, 0, 0),  TDWTimestamp(9999, 12, 31, 23, 59, 61, 999999999)};
    std::array<unsigned char, TDWTimestamp::SORTKEY_LENGTH> previous{};
    for (std::size_t i = 0; i < std::size(values); ++i)
    {
        std::array<unsigned char, TDWTimestamp::SORTKEY_LENGTH> key{};
        EXPECT_EQ(TDWTimestamp::SORTKEY_LENGTH, values[i].GetSortKey(key.data(), key.size()));
        EXPECT_EQ(values[i], TDWTimestamp(key.data(), key.size(), true));
        // The first key has no predecessor to compare with.
        if (0 < i)
        {
            EXPECT_LT(std::memcmp(previous.data(), key.data(), key.size()), 0) << i;
            EXPECT_LT(values[i - 1], values[i]);
        }
        previous = key;
    }
    std::array<unsigned char, TDWTimestamp::SORTKEY_LENGTH> key{};
    // The key of February 30 can be written but not decoded with validation, and the error key is
    // the one TDWTime uses.
    ParseValue<TDWTimestamp>("2023-02-30").GetSortKey(key.data(), key.size());
    EXPECT_EQ("InvalidTimeValue", RaisedKey([&] { TDWTimestamp(key.data(), key.size(), true); }));

    // Values that are equal must hash alike under the same seed, however they were built: the
    // parsed fraction ".000000001" is the single nanosecond of the stored value.
    EXPECT_EQ(TDWTimestamp::Hash(values[3], 1),
              TDWTimestamp::Hash(ParseValue<TDWTimestamp>("2024-01-01 00:00:00.000000001"), 1));
    EXPECT_NE(TDWTimestamp::Hash(values[3], 1), TDWTimestamp::Hash(values[4], 1));
}

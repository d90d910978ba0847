/*
 * Tests the time-of-day class through parsing, printing, clock arithmetic and sort keys. Parsing
 * checks only the form of a text, so "24:00:00" yields a value that IsValid then refuses; several
 * tests use such values to reach the errors of later calls. ParseValue raises on malformed text,
 * and CatchError and RaisedKey turn what was raised into a key and parameters to compare. The
 * arithmetic tests share ClockCase, whose carry tells how many midnights a move crossed and in
 * which direction.
 */
#include <array>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/TDWTime.h"
#include "TDWTestHelpers.h"

using namespace Kelvo::Support;
using Kelvo::Support::Testing::CatchError;
using Kelvo::Support::Testing::ParseValue;
using Kelvo::Support::Testing::RaisedKey;

TEST(TDWTimeTest, ParsesFractionsAndLeapSeconds)
{
    struct Case
    {
        const char* m_text;
        TDWTime m_expected;
        bool m_valid;
    };
    // Fraction digits count from the decimal point and fill up to nine places: ".1" is 100000000,
    // while ".000000007" is 7. Seconds run to 61 to leave room for leap seconds.
    const Case cases[] = {
        {"23:59:59", TDWTime(23, 59, 59, 0), true},
        {"23:59:61.999999999", TDWTime(23, 59, 61, 999999999), true},
        {"00:00:00.1", TDWTime(0, 0, 0, 100000000), true},
        {"12:00:00.7", TDWTime(12, 0, 0, 700000000), true},
        {"12:00:00.000000007", TDWTime(12, 0, 0, 7), true},
    };
    for (const Case& c : cases)
    {
        const TDWTime time = ParseValue<TDWTime>(c.m_text);
        EXPECT_EQ(c.m_expected, time) << c.m_text;
        EXPECT_EQ(c.m_valid, time.IsValid());
    }
    // Form only while parsing; the range comes from IsValid.
    EXPECT_FALSE(ParseValue<TDWTime>("24:00:00").IsValid());
    // Second 62 is the first value past the leap-second range.
    EXPECT_FALSE(ParseValue<TDWTime>("23:59:62").IsValid());
    EXPECT_FALSE(ParseValue<TDWTime>("25:61:99").IsValid());
    EXPECT_EQ("InvalidTimeValue", RaisedKey([] { TDWTime(kelvo_wstring("24:00:00"), true); }));
}

TEST(TDWTimeTest, RejectsMalformedTexts)
{
    struct Case
    {
        const char* m_text;
        const char* m_key;
    };
    // The key tells two failures apart. A missing part, a wrong separator or a tenth fraction
    // digit is a format error; a character that is no digit where one is needed, or a point with
    // nothing behind it, is a value error.
    const Case cases[] = {
        {"12:00", "InvalidTimeFormat"},
        {"12-00-00", "InvalidTimeFormat"},
        {"12:00:00.1234567890", "InvalidTimeFormat"},
        {"12:00:00x", "InvalidTimeValue"},
        {"12:00:00.", "InvalidTimeValue"},
        {"12:0a:00", "InvalidTimeValue"},
        {"12:00:00.12a", "InvalidTimeValue"},
        {"+1:00:00", "InvalidTimeValue"},
    };
    for (const Case& c : cases)
    {
        const auto error = CatchError([&] { ParseValue<TDWTime>(c.m_text); });
        EXPECT_EQ(c.m_key, error.m_key) << c.m_text;
        ASSERT_EQ(1U, error.m_parameters.size());
        EXPECT_EQ(c.m_text, error.m_parameters[0]);

        // Starts from a valid time, so a field that Set left alone would show as 1, 2, 3 or 4.
        TDWTime quiet(1, 2, 3, 4);
        quiet.Set(c.m_text, std::strlen(c.m_text), false);
        // Without raising, a failed Set fills each field with the largest number its type holds,
        // 16 bits for the clock fields and 32 for the fraction.
        EXPECT_EQ(65535, quiet.Hour) << c.m_text;
        EXPECT_EQ(65535, quiet.Minute);
        EXPECT_EQ(65535, quiet.Second);
        EXPECT_EQ(4294967295U, quiet.Fraction);
    }
    // The constructor that takes fields checks their range itself and reports it under another key
    // than the text constructor does.
    EXPECT_EQ("InvalidDatetimeValue", RaisedKey([] { TDWTime(24, 0, 0, 0); }));
    EXPECT_EQ("InvalidDatetimeValue", RaisedKey([] { TDWTime(0, 0, 0, 1000000000); }));
}

TEST(TDWTimeTest, PrintsCutFractions)
{
    const TDWTime plain(8, 5, 3, 0);
    EXPECT_EQ("08:05:03", plain.ToString(0, true));
    // A zero fraction is dropped unless the second argument asks for it.
    EXPECT_EQ("08:05:03", plain.ToString(3, false));
    EXPECT_EQ("08:05:03.000", plain.ToString(3, true));
    EXPECT_EQ("InvalidArgument", RaisedKey([&] { plain.ToString(10, false); }));

    const TDWTime fraction(12, 0, 0, 5000000);
    EXPECT_EQ("12:00:00.005", fraction.ToString(3, false));
    // 5000000 is 0.005 s, so one digit shows only a zero; it is still printed because the stored
    // fraction is not zero.
    EXPECT_EQ("12:00:00.0", fraction.ToString(1, false));
    EXPECT_EQ("12:00:00.005000000", fraction.ToString(9, false));
    // Digits beyond the precision are cut, not rounded, so 59 seconds could never print as 60.
    EXPECT_EQ("12:00:00.99", TDWTime(12, 0, 0, 999999999).ToString(2, false));

    EXPECT_EQ("InvalidOperation", RaisedKey([] { ParseValue<TDWTime>("24:00:00").ToString(0, false); }));
}

namespace
{
    // One clock move: from m_start by m_seconds and m_fraction to m_expected, crossing
    // m_dayCarry days.
    struct ClockCase
    {
        TDWTime m_start;
        std::int64_t m_seconds;
        std::uint32_t m_fraction;
        TDWTime m_expected;
        std::int64_t m_dayCarry;
    };
}

TEST(TDWTimeTest, ClockArithmeticCarriesDays)
{
    // The fraction moves in the direction of the seconds: 00:00:00.2 with -1 and 500000000 goes
    // back 1.5 s to 23:59:58.7 of the day before. Leap seconds roll over even when nothing is
    // added, so 23:59:60 becomes midnight with a carry of 1. For INT64_MIN the carry is one less
    // than the quotient, because C++ division rounds toward zero while a clock reading must not be
    // negative.
    const ClockCase cases[] = {
        {TDWTime(23, 59, 59, 500000000), 0, 600000000, TDWTime(0, 0, 0, 100000000), 1},
        {TDWTime(0, 0, 0, 200000000), -1, 500000000, TDWTime(23, 59, 58, 700000000), -1},
        {TDWTime(10, 0, 0, 0), 3 * 86400 + 5, 0, TDWTime(10, 0, 5, 0), 3},
        {TDWTime(10, 0, 0, 0), -3 * 86400 - 5, 0, TDWTime(9, 59, 55, 0), -3},
        {TDWTime(23, 59, 61, 600000000), 86399, 500000000, TDWTime(0, 0, 1, 100000000), 2},
        {TDWTime(23, 59, 60, 0), 0, 0, TDWTime(0, 0, 0, 0), 1},
        {TDWTime(0, 0, 0, 0), INT64_MIN, 0, TDWTime(8, 29, 52, 0), INT64_MIN / 86400 - 1},
        {TDWTime(0, 0, 0, 0), INT64_MAX, 999999999, TDWTime(15, 30, 7, 999999999), INT64_MAX / 86400},
    };
    for (const ClockCase& c : cases)
    {
        std::int64_t dayCarry = 0;
        EXPECT_EQ(c.m_expected, c.m_start.AddSeconds(c.m_seconds, c.m_fraction, dayCarry)) << c.m_seconds;
        EXPECT_EQ(c.m_dayCarry, dayCarry) << c.m_seconds;
    }

    // The operators wrap around midnight and give no day carry.
    EXPECT_EQ(TDWTime(0, 0, 1, 0), TDWTime(23, 59, 59, 0) + 2);
    EXPECT_EQ(TDWTime(23, 59, 59, 0), TDWTime(0, 0, 1, 0) - 2);

    const auto fractionError = CatchError([] { TDWTime().Add(0, 1000000000); });
    EXPECT_EQ("FractionalPrecisionExceeded", fractionError.m_key);
    ASSERT_EQ(1U, fractionError.m_parameters.size());
    EXPECT_EQ("1000000000", fractionError.m_parameters[0]);

    const auto invalidError = CatchError([] { ParseValue<TDWTime>("25:00:00").Add(1, 0); });
    EXPECT_EQ("InvalidTimestampValue", invalidError.m_key);
    ASSERT_EQ(1U, invalidError.m_parameters.size());
    // The error carries the invalid time as text, although ToString refuses to print such a value.
    EXPECT_EQ("25:00:00", invalidError.m_parameters[0]);
}

TEST(TDWTimeTest, SubtractionBorrowsAcrossTheFraction)
{
    // Subtract takes back what Add of the same seconds and fraction moves forward, a fraction
    // with no whole seconds included; fractions of one to nine digits borrow alike.
    const ClockCase cases[] = {
        {TDWTime(10, 0, 0, 0), 0, 500000000, TDWTime(9, 59, 59, 500000000), 0},
        {TDWTime(0, 0, 0, 0), 0, 500000000, TDWTime(23, 59, 59, 500000000), -1},
        {TDWTime(10, 0, 0, 0), 0, 1, TDWTime(9, 59, 59, 999999999), 0},
        {TDWTime(10, 0, 0, 0), 0, 123000000, TDWTime(9, 59, 59, 877000000), 0},
        {TDWTime(10, 0, 0, 250000), 0, 500000, TDWTime(9, 59, 59, 999750000), 0},
        {TDWTime(10, 0, 0, 700000000), 0, 500000000, TDWTime(10, 0, 0, 200000000), 0},
        {TDWTime(10, 0, 0, 0), 1, 500000000, TDWTime(9, 59, 58, 500000000), 0},
        {TDWTime(10, 0, 0, 0), -1, 500000000, TDWTime(10, 0, 1, 500000000), 0},
        {TDWTime(0, 0, 0, 0), 86400, 1, TDWTime(23, 59, 59, 999999999), -2},
        {TDWTime(0, 0, 0, 0), INT64_MIN, 0, TDWTime(15, 30, 8, 0), -(INT64_MIN / 86400)},
    };
    // A borrow takes one whole second: 250000 less 500000 becomes 1000000000 + 250000 - 500000 =
    // 999750000, and 10:00:00 drops to 09:59:59. Going back 86400 s and one nanosecond from
    // midnight lands just before the previous midnight, hence a carry of -2.
    for (const ClockCase& c : cases)
    {
        std::int64_t dayCarry = 0;
        EXPECT_EQ(c.m_expected, c.m_start.SubtractSeconds(c.m_seconds, c.m_fraction, dayCarry))
            << c.m_seconds << " " << c.m_fraction;
        EXPECT_EQ(c.m_dayCarry, dayCarry) << c.m_seconds << " " << c.m_fraction;
        EXPECT_EQ(c.m_expected, c.m_start.Subtract(c.m_seconds, c.m_fraction)) << c.m_seconds << " " << c.m_fraction;
        if (INT64_MIN != c.m_seconds)
        {
            EXPECT_EQ(c.m_start, c.m_expected.Add(c.m_seconds, c.m_fraction)) << c.m_seconds << " " << c.m_fraction;
        }
    }
}

TEST(TDWTimeTest, SortKeysOrderLikeTheOperator)
{
    // From one time to the next a more significant field rises while the lower ones fall back to
    // zero, so a key that put its fields in the wrong order would fail.
    const TDWTime times[] = {TDWTime(0, 0, 0, 0), TDWTime(0, 0, 0, 1), TDWTime(0, 0, 1, 0), TDWTime(0, 1, 0, 0),
                             TDWTime(1, 0, 0, 0), TDWTime(23, 59, 61, 999999999)};
    std::array<unsigned char, TDWTime::SORTKEY_LENGTH> previous{};
    for (std::size_t i = 0; i < std::size(times); ++i)
    {
        std::array<unsigned char, TDWTime::SORTKEY_LENGTH> key{};
        EXPECT_EQ(TDWTime::SORTKEY_LENGTH, times[i].GetSortKey(key.data(), key.size()));
        EXPECT_EQ(times[i], TDWTime(key.data(), key.size(), true));
        if (0 < i)
        {
            // memcmp compares unsigned bytes, and the strict comparison also fails if two
            // different times share a key.
            EXPECT_LT(std::memcmp(previous.data(), key.data(), key.size()), 0);
            EXPECT_LT(times[i - 1], times[i]);
        }
        previous = key;
    }
    std::array<unsigned char, TDWTime::SORTKEY_LENGTH> key{};
    // Encoding accepts the out-of-range hour; decoding with validation refuses it.
    ParseValue<TDWTime>("24:00:00").GetSortKey(key.data(), key.size());
    EXPECT_EQ("InvalidTimeValue", RaisedKey([&] { TDWTime(key.data(), key.size(), true); }));
}

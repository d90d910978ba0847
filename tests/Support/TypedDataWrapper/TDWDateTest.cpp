/*
 * Checks calendar dates that run from year -9999 to 9999 without a year 0, so year -1 is followed
 * directly by year 1. Dates come either from the three-number constructor, which raises on an
 * impossible day, or from ParseValue, which accepts any text of the right form and leaves the
 * calendar check to IsValid. Failures are compared by message key, which RaisedKey takes from the
 * callable it runs. Each test builds its own dates and shares no state with the others.
 */
#include <array>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/TDWDate.h"
#include "TDWTestHelpers.h"

using namespace Kelvo::Support;
using Kelvo::Support::Testing::CatchError;
using Kelvo::Support::Testing::ParseValue;
using Kelvo::Support::Testing::RaisedKey;

namespace
{
    std::string DateText(const TDWDate& in_date)
    {
        return in_date.ToString();
    }
}

TEST(TDWDateTest, ParsesAndPrintsBothEras)
{
    const TDWDate leap = ParseValue<TDWDate>("2024-02-29");
    EXPECT_TRUE(leap.IsValid());
    EXPECT_EQ("2024-02-29", DateText(leap));

    const TDWDate ides = ParseValue<TDWDate>("-0044-03-15");
    EXPECT_EQ(-44, ides.Year);
    EXPECT_EQ(3, ides.Month);
    EXPECT_EQ(15, ides.Day);
    EXPECT_EQ("-0044-03-15", DateText(ides));

    // Form only: no range check while parsing.
    EXPECT_FALSE(ParseValue<TDWDate>("2023-02-29").IsValid());
    EXPECT_FALSE(ParseValue<TDWDate>("0000-01-01").IsValid());
    // The second argument decides whether an impossible date raises; with false the same text
    // gives an object that is merely invalid.
    EXPECT_EQ("InvalidDateValue", RaisedKey([] { TDWDate(kelvo_wstring("2023-02-29"), true); }));
    EXPECT_NO_THROW(TDWDate(kelvo_wstring("2023-02-29"), false));
}

// Wrong length or separators give InvalidDateFormat, while a non-digit in a digit's place gives
// InvalidDateValue. So "+2024-01-01" fails on form, being a character too long without a minus,
// but "+024-01-01" has the right length and fails on its first digit.
TEST(TDWDateTest, RejectsMalformedTexts)
{
    struct Case
    {
        const char* m_text;
        const char* m_key;
    };
    const Case cases[] = {
        {" 2024-01-01", "InvalidDateFormat"},
        {"2024-1-01", "InvalidDateFormat"},
        {"2024/01/01", "InvalidDateFormat"},
        {"2024-01-01 ", "InvalidDateFormat"},
        {"+2024-01-01", "InvalidDateFormat"},
        {"+024-01-01", "InvalidDateValue"},
        {"20a4-01-01", "InvalidDateValue"},
        {"2024-01-0x", "InvalidDateValue"},
    };
    for (const Case& c : cases)
    {
        const auto error = CatchError([&] { ParseValue<TDWDate>(c.m_text); });
        EXPECT_EQ(c.m_key, error.m_key) << c.m_text;
        ASSERT_EQ(1U, error.m_parameters.size()) << c.m_text;
        EXPECT_EQ(c.m_text, error.m_parameters[0]);

        // With raising off, a failed Set does not keep the earlier date: 2000-05-06 is replaced by
        // 32767, 65535, 65535, which is outside the calendar and therefore invalid.
        TDWDate quiet(2000, 5, 6);
        quiet.Set(c.m_text, std::strlen(c.m_text), false);
        EXPECT_EQ(32767, quiet.Year) << c.m_text;
        EXPECT_EQ(65535, quiet.Month);
        EXPECT_EQ(65535, quiet.Day);
        EXPECT_FALSE(quiet.IsValid());
    }
    EXPECT_EQ("InvalidDateFormat", RaisedKey([] { TDWDate().Set(nullptr, 0, true); }));
    // Parsing succeeds here because only the form is checked; it is the printing of an impossible
    // date that raises.
    EXPECT_EQ("InvalidOperation", RaisedKey([] { ParseValue<TDWDate>("2023-02-30").ToString(); }));
}

TEST(TDWDateTest, LeapYearsFollowTheAstronomicalYearBeforeYearOne)
{
    // Year -1 is astronomical year 0, a leap year; -101 is -100 and not; -401 is -400 and is.
    const std::array<std::pair<int, bool>, 8> years = {{{2024, true}, {2023, false}, {1900, false}, {2000, true},
                                                        {-1, true}, {-5, true}, {-101, false}, {-401, true}}};
    // A negative year is moved up by one before the rules for 4, 100 and 400 apply: -5 counts as
    // -4 and is a leap year.
    for (const auto& [year, leap] : years)
    {
        EXPECT_EQ(leap, TDWDate::IsLeapYear(year)) << year;
        EXPECT_EQ(leap ? 29 : 28, TDWDate::GetDaysInMonth(year, 2)) << year;
    }
    EXPECT_FALSE(TDWDate::IsValid(0, 1, 1));
    EXPECT_FALSE(TDWDate::IsValid(10000, 1, 1));
    EXPECT_TRUE(TDWDate::IsValid(-9999, 1, 1));
    EXPECT_FALSE(TDWDate::IsValid(2024, 13, 1));
    EXPECT_FALSE(TDWDate::IsValid(2024, 4, 31));
    // The three-number constructor reports InvalidDatetimeValue, not the InvalidDateValue that
    // construction from text gives.
    EXPECT_EQ("InvalidDatetimeValue", RaisedKey([] { TDWDate(2024, 4, 31); }));
}

TEST(TDWDateTest, DayArithmeticCrossesFromYearMinusOneToYearOne)
{
    EXPECT_EQ(TDWDate(-1, 12, 31), TDWDate(1, 1, 1) - 1);
    EXPECT_EQ(TDWDate(1, 1, 1), TDWDate(-1, 12, 31) + 1);
    EXPECT_EQ(TDWDate(2024, 3, 1), TDWDate(2024, 2, 28) + 2);
    EXPECT_EQ(TDWDate(2025, 1, 1), TDWDate(2024, 1, 1) + 366);
    const auto span = static_cast<std::int64_t>(TDWDate(9999, 12, 31) - TDWDate(-9999, 1, 1));
    // There are 9999 years on each side, with 2424 leap days from year 1 on and 2425 before it,
    // 4849 together. One is taken off because the distance between the first and last day is one
    // less than the number of days.
    EXPECT_EQ(19998 * 365 + 4849 - 1, span);
    EXPECT_EQ(TDWDate(9999, 12, 31), TDWDate(-9999, 1, 1) + span);
    EXPECT_EQ(TDWDate(-9999, 1, 1), TDWDate(9999, 12, 31) - span);

    // Day arithmetic agrees with the serial day difference over a long walk.
    const TDWDate start(-3, 2, 27);
    // From -0003-02-27, 1461 days lead over the missing year 0 to 0002-02-27, so the longer steps
    // also test the crossing between eras.
    for (std::int64_t days : {0, 1, 59, 400, 1461, 36524, 146097, 1000000})
    {
        EXPECT_DOUBLE_EQ(static_cast<double>(days), (start + days) - start) << days;
        EXPECT_EQ(start, (start + days) - days) << days;
    }
}

TEST(TDWDateTest, DayArithmeticFailsAtTheCalendarEndsPromptly)
{
    EXPECT_EQ("InvalidDateValue", RaisedKey([] { TDWDate(9999, 12, 31) + 1; }));
    EXPECT_EQ("InvalidDateValue", RaisedKey([] { TDWDate(-9999, 1, 1) - 1; }));
    // A count far outside the calendar has to be refused up front, since stepping through 2^62
    // days would not finish.
    EXPECT_EQ("InvalidDateValue", RaisedKey([] { TDWDate(2024, 1, 1) + (std::int64_t{1} << 62); }));
    // INT64_MIN has no positive counterpart, so subtracting by adding the negated count would
    // overflow.
    EXPECT_EQ("InvalidDateValue", RaisedKey([] { TDWDate(2024, 1, 1) - INT64_MIN; }));
    EXPECT_EQ("InvalidDateValue", RaisedKey([] { TDWDate(2024, 1, 1) + INT64_MIN; }));
    // Read as a signed number this count would be -1 and quietly give 2023-12-31.
    EXPECT_EQ("InvalidDateValue", RaisedKey([] { TDWDate(2024, 1, 1).AddDays(UINT64_MAX); }));

    // Arithmetic on an invalid operand names the operand.
    const auto error = CatchError([] { ParseValue<TDWDate>("2023-02-30") + 1; });
    EXPECT_EQ("InvalidDateValue", error.m_key);
    ASSERT_EQ(1U, error.m_parameters.size());
    EXPECT_EQ("2023-02-30", error.m_parameters[0]);
}

// The month is moved first and the day is then cut to that month's length, so 31 January 2024 plus
// one month is 29 February.
TEST(TDWDateTest, MonthAndYearArithmeticClampToTheMonthEnd)
{
    struct Case
    {
        TDWDate m_start;
        std::int64_t m_months;
        TDWDate m_expected;
    };
    // Month steps skip year 0 as well. In the last row 7999 years lead from May 2000 to May 9999
    // and 7 months more to December, the last month there is.
    const Case cases[] = {
        {TDWDate(2024, 1, 31), 1, TDWDate(2024, 2, 29)},
        {TDWDate(2024, 3, 31), -1, TDWDate(2024, 2, 29)},
        {TDWDate(2023, 1, 31), 1, TDWDate(2023, 2, 28)},
        {TDWDate(2024, 12, 15), 1, TDWDate(2025, 1, 15)},
        {TDWDate(2024, 1, 15), -1, TDWDate(2023, 12, 15)},
        {TDWDate(2024, 1, 15), -12, TDWDate(2023, 1, 15)},
        {TDWDate(2024, 1, 15), -13, TDWDate(2022, 12, 15)},
        {TDWDate(1, 1, 15), -1, TDWDate(-1, 12, 15)},
        {TDWDate(-1, 12, 15), 1, TDWDate(1, 1, 15)},
        {TDWDate(2000, 5, 31), 12 * 7999 + 7, TDWDate(9999, 12, 31)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.m_expected, c.m_start.AddMonths(c.m_months)) << c.m_start.ToString() << " + " << c.m_months;
        EXPECT_EQ(c.m_expected, c.m_start.SubtractMonths(-c.m_months)) << c.m_start.ToString();
    }

    EXPECT_EQ(TDWDate(2025, 2, 28), TDWDate(2024, 2, 29).AddYears(1));
    EXPECT_EQ(TDWDate(-1, 6, 1), TDWDate(1, 6, 1).SubtractYears(1));
    EXPECT_EQ(TDWDate(1, 6, 1), TDWDate(-1, 6, 1).AddYears(1));
    // Four years back from year 4 is year -1, because year 0 does not count; it is a leap year
    // too, so the 29th stays.
    EXPECT_EQ(TDWDate(-1, 2, 29), TDWDate(4, 2, 29).SubtractYears(4));

    EXPECT_EQ("DatetimeFieldOverflow", RaisedKey([] { TDWDate(9999, 12, 31).AddYears(1); }));
    EXPECT_EQ("DatetimeFieldOverflow", RaisedKey([] { TDWDate(-9999, 1, 1).AddMonths(-1); }));
    // Extreme counts must raise instead of wrapping, also where a subtraction would have to negate
    // INT64_MIN.
    EXPECT_EQ("DatetimeFieldOverflow", RaisedKey([] { TDWDate(2024, 1, 1).AddMonths(INT64_MAX); }));
    EXPECT_EQ("DatetimeFieldOverflow", RaisedKey([] { TDWDate(2024, 1, 1).SubtractMonths(INT64_MIN); }));
    EXPECT_EQ("DatetimeFieldOverflow", RaisedKey([] { TDWDate(2024, 1, 1).SubtractYears(INT64_MIN); }));
    EXPECT_EQ("DatetimeFieldOverflow", RaisedKey([] { TDWDate(2024, 1, 1).AddYears(INT64_MAX); }));
}

TEST(TDWDateTest, DifferenceCountsSerialDays)
{
    EXPECT_DOUBLE_EQ(2.0, TDWDate(2000, 3, 1) - TDWDate(2000, 2, 28));
    EXPECT_DOUBLE_EQ(1.0, TDWDate(1900, 3, 1) - TDWDate(1900, 2, 28));
    EXPECT_DOUBLE_EQ(-1.0, TDWDate(-1, 12, 31) - TDWDate(1, 1, 1));
    // Serial day 0 is 30 December 1899; earlier days are negative and run on without a gap between
    // year -1 and year 1.
    EXPECT_EQ(0, TDWDate::GetSerialDay(1899, 12, 30));
    EXPECT_EQ(2, TDWDate::GetSerialDay(1900, 1, 1));
    EXPECT_EQ(-693593, TDWDate::GetSerialDay(1, 1, 1));
    EXPECT_EQ(-693594, TDWDate::GetSerialDay(-1, 12, 31));
}

TEST(TDWDateTest, UnaryMinusNegatesTheYear)
{
    TDWDate date(2024, 3, 1);
    -date;
    EXPECT_EQ(TDWDate(-2024, 3, 1), date);
    TDWDate leap(-1, 2, 29);
    // The operator changes its operand in place. Year -1 would become year 1, which has no 29
    // February.
    EXPECT_EQ("InvalidDateValue", RaisedKey([&] { -leap; }));
}

TEST(TDWDateTest, SortKeysOrderLikeTheOperatorAndRoundTrip)
{
    // The dates must stay in ascending order, as the loop compares each one with its predecessor,
    // by key bytes and by operator.
    const TDWDate dates[] = {TDWDate(-9999, 1, 1), TDWDate(-1, 1, 1),   TDWDate(-1, 12, 31),
                             TDWDate(1, 1, 1),     TDWDate(2024, 1, 1), TDWDate(2024, 1, 2),
                             TDWDate(2024, 2, 1),  TDWDate(9999, 12, 31)};
    std::array<unsigned char, TDWDate::SORTKEY_LENGTH> previous{};
    for (std::size_t i = 0; i < std::size(dates); ++i)
    {
        std::array<unsigned char, TDWDate::SORTKEY_LENGTH> key{};
        EXPECT_EQ(TDWDate::SORTKEY_LENGTH, dates[i].GetSortKey(key.data(), key.size()));
        EXPECT_EQ(dates[i], TDWDate(key.data(), key.size(), true));
        if (0 < i)
        {
            EXPECT_LT(std::memcmp(previous.data(), key.data(), key.size()), 0) << dates[i].ToString();
            EXPECT_TRUE(dates[i - 1] < dates[i]);
            EXPECT_TRUE(dates[i - 1] <= dates[i]);
            EXPECT_FALSE(dates[i - 1] >= dates[i]);
        }
        previous = key;
    }

    std::array<unsigned char, TDWDate::SORTKEY_LENGTH> key{};
    // GetSortKey also writes a key for an impossible date; reading it back raises only if the last
    // argument asks for the check.
    ParseValue<TDWDate>("2023-02-30").GetSortKey(key.data(), key.size());
    EXPECT_EQ("InvalidDatetimeValue", RaisedKey([&] { TDWDate(key.data(), key.size(), true); }));
    EXPECT_NO_THROW(TDWDate(key.data(), key.size(), false));
    // A key of the wrong length is refused even with that check off.
    EXPECT_EQ("<other>", RaisedKey([&] { TDWDate(key.data(), key.size() - 1, false); }));
}

TEST(TDWDateTest, HashFollowsEquality)
{
    EXPECT_EQ(TDWDate::Hash(TDWDate(2024, 5, 6), 7), TDWDate::Hash(ParseValue<TDWDate>("2024-05-06"), 7));
    EXPECT_NE(TDWDate::Hash(TDWDate(2024, 5, 6), 7), TDWDate::Hash(TDWDate(2024, 5, 7), 7));
    EXPECT_NE(TDWDate::Hash(TDWDate(2024, 5, 6), 7), TDWDate::Hash(TDWDate(2024, 5, 6), 8));
}

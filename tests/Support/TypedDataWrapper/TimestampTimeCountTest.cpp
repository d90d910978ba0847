/*
 * Checks how a signed count of time units since 1970-01-01 becomes a broken-down timestamp, and
 * which counts are refused. Results are turned into text first, so one string comparison covers
 * the date, the time and the nine fraction digits. The first test walks a table of known moments;
 * the second takes its limits from GetTimeCountRange and probes the counts on both sides of them,
 * so it holds the range and the conversion to the same boundaries.
 */
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TimestampTimeCount.h"

using namespace Kelvo::Support;

namespace
{
    constexpr std::int64_t INT64_LOWEST = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t INT64_HIGHEST = std::numeric_limits<std::int64_t>::max();

    /// "YYYY-MM-DD HH:MM:SS.fffffffff" of the fields as they stand (the year signed).
    std::string Fields(const TDWTimestamp& in_value)
    {
        char text[64];
        // The width of 4 is a minimum that counts the minus sign, so year 1 prints as 0001 while
        // -32768 prints in full. The longest text expected here has 31 characters, well within the
        // buffer.
        std::snprintf(text, sizeof(text), "%04d-%02u-%02u %02u:%02u:%02u.%09u", in_value.Year, in_value.Month, in_value.Day, in_value.Hour,
                      in_value.Minute, in_value.Second, in_value.Fraction);
        return text;
    }
}

TEST(TimestampTimeCountTest, CountsOfEveryUnitBecomeUtcTimestamps)
{
    struct Case
    {
        std::int64_t m_count;
        std::int64_t m_unitsPerSecond;
        const char* m_expected;
    };
    // Counts before 1970 must round down, not toward zero, because the fraction cannot be
    // negative. A count of -1 at 1000 units per second is second -1 plus 999 units, hence
    // 23:59:59.999. INT64_LOWEST nanoseconds is second -9223372037 plus 145224192.
    const Case cases[] = {
        {0, 1, "1970-01-01 00:00:00.000000000"},
        {1700000000, 1, "2023-11-14 22:13:20.000000000"},
        {-1, 1, "1969-12-31 23:59:59.000000000"},
        {1500, 1000, "1970-01-01 00:00:01.500000000"},
        {-1, 1000, "1969-12-31 23:59:59.999000000"},
        {-1, 1000000, "1969-12-31 23:59:59.999999000"},
        {-1000000, 1000000, "1969-12-31 23:59:59.000000000"},
        {1700000000123456, 1000000, "2023-11-14 22:13:20.123456000"},
        {253402300799999999, 1000000, "9999-12-31 23:59:59.999999000"},
        {-62135596800000000, 1000000, "0001-01-01 00:00:00.000000000"},
        // Before year 1 the year is astronomical: 0 is 1 BC.
        {-62135596800000001, 1000000, "0000-12-31 23:59:59.999999000"},
        {-1, 1000000000, "1969-12-31 23:59:59.999999999"},
        {1700000000123456789, 1000000000, "2023-11-14 22:13:20.123456789"},
        {INT64_LOWEST, 1000000000, "1677-09-21 00:12:43.145224192"},
        {INT64_HIGHEST, 1000000000, "2262-04-11 23:47:16.854775807"},
        {951782400, 1, "2000-02-29 00:00:00.000000000"},
    };
    for (const Case& c : cases)
    {
        TDWTimestamp value;
        // A refused count ends the test here, since there would be no converted value to compare.
        ASSERT_TRUE(TimestampFromTimeCount(c.m_count, c.m_unitsPerSecond, value)) << c.m_count << " / " << c.m_unitsPerSecond;
        EXPECT_EQ(c.m_expected, Fields(value)) << c.m_count << " / " << c.m_unitsPerSecond;
    }
}

TEST(TimestampTimeCountTest, CountsWhoseYearTheFieldCannotHoldAreRefused)
{
    // The range's ends are the first unit of year -32768 and the last unit of year 32767; one
    // unit beyond either is refused and leaves the value as it was (the year would wrap).
    for (const std::int64_t units : {std::int64_t{1}, std::int64_t{1000}, std::int64_t{1000000}})
    {
        SCOPED_TRACE(units);
        const TimeCountRange range = GetTimeCountRange(units);
        TDWTimestamp value;
        ASSERT_TRUE(TimestampFromTimeCount(range.m_lowest, units, value));
        EXPECT_EQ("-32768-01-01 00:00:00.000000000", Fields(value));
        ASSERT_TRUE(TimestampFromTimeCount(range.m_highest, units, value));
        EXPECT_EQ(32767, value.Year);
        // The highest count is the last unit inside the final second, so the fraction depends on
        // the unit: none for seconds, 999 milliseconds, or 999999 microseconds, each written as
        // nanoseconds.
        EXPECT_EQ(std::string("32767-12-31 23:59:59.") + ((1 == units) ? "000000000" : (1000 == units) ? "999000000" : "999999000"),
                  Fields(value));
        // Holds the timestamp of the highest count, the last successful conversion, to compare
        // with after the four refused calls.
        const TDWTimestamp before = value;
        // Stepping one past either end cannot overflow: even in microseconds the limits are near
        // 1e18 in size, against about 9.2e18 for the 64-bit type.
        EXPECT_FALSE(TimestampFromTimeCount(range.m_lowest - 1, units, value));
        EXPECT_FALSE(TimestampFromTimeCount(range.m_highest + 1, units, value));
        EXPECT_FALSE(TimestampFromTimeCount(INT64_LOWEST, units, value));
        EXPECT_FALSE(TimestampFromTimeCount(INT64_HIGHEST, units, value));
        EXPECT_EQ(Fields(before), Fields(value));
    }
    // Nanoseconds never leave the range; a unit that is not positive takes nothing.
    EXPECT_EQ(INT64_LOWEST, GetTimeCountRange(1000000000).m_lowest);
    EXPECT_EQ(INT64_HIGHEST, GetTimeCountRange(1000000000).m_highest);
    TDWTimestamp value;
    // A count of 0 is valid for a positive unit, so this refusal can only come from the unit.
    EXPECT_FALSE(TimestampFromTimeCount(0, 0, value));
    EXPECT_FALSE(TimestampFromTimeCount(5, -1000, value));
}

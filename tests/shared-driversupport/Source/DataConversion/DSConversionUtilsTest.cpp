/*
 * Checks how counts since the 1970 epoch turn into calendar fields, how bytes turn into
 * hexadecimal text, and what the clock helpers return. The date and timestamp tests each run a
 * table of inputs through one conversion and print the input count when a row fails. The clock
 * test has no fixed value to expect, so it brackets the helpers' results between two readings of
 * the system clock.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "shared-driversupport/Source/DataConversion/DSConversionUtils.h"

namespace
{
    using Kelvo::DriverSupport::DSConversionUtils;

    TEST(DSConversionUtilsTest, DayCountsBecomeGregorianDates)
    {
        struct Case
        {
            std::int64_t m_days;
            int m_year;
            int m_month;
            int m_day;
        };
        // Day 59 is 1 March because January and February 1970 hold 31 + 28 days. Day 11016 is the
        // leap day of 2000, while -719162 and 2932896 are the first day of year 1 and the last of
        // year 9999.
        const Case cases[] = {
            {0, 1970, 1, 1},   {-1, 1969, 12, 31}, {59, 1970, 3, 1},     {11016, 2000, 2, 29},
            {19723, 2024, 1, 1}, {-719162, 1, 1, 1}, {2932896, 9999, 12, 31}, {-25567, 1900, 1, 1}};
        for (const Case& testCase : cases)
        {
            Kelvo::Support::TDWDate date;
            DSConversionUtils::DaysSinceEpochToDate(testCase.m_days, date);
            EXPECT_EQ(testCase.m_year, date.Year) << testCase.m_days;
            EXPECT_EQ(testCase.m_month, date.Month) << testCase.m_days;
            EXPECT_EQ(testCase.m_day, date.Day) << testCase.m_days;
        }
    }

    TEST(DSConversionUtilsTest, MicrosecondCountsBecomeTimestamps)
    {
        struct Case
        {
            std::int64_t m_microseconds;
            const char* m_text;
            std::uint32_t m_fraction;
        };
        // The fraction is in nanoseconds: 1500000 microseconds are 1 second and 500000000 ns.
        // Negative counts round down to the earlier second, so -1 becomes 23:59:59 with 999999000
        // ns, while -1000000 is a whole second and leaves 0.
        const Case cases[] = {
            {0, "1970-01-01 00:00:00", 0},
            {1500000, "1970-01-01 00:00:01", 500000000},
            {-1, "1969-12-31 23:59:59", 999999000},
            {-1000000, "1969-12-31 23:59:59", 0},
            {1700000000123456, "2023-11-14 22:13:20", 123456000},
            {253402300799999999, "9999-12-31 23:59:59", 999999000}};
        for (const Case& testCase : cases)
        {
            Kelvo::Support::TDWTimestamp stamp;
            DSConversionUtils::MicrosecondsSinceEpochToTimestamp(testCase.m_microseconds, stamp);
            char text[64];
            std::snprintf(text, sizeof(text), "%04d-%02u-%02u %02u:%02u:%02u", stamp.Year, stamp.Month, stamp.Day, stamp.Hour,
                          stamp.Minute, stamp.Second);
            EXPECT_EQ(testCase.m_text, std::string(text)) << testCase.m_microseconds;
            EXPECT_EQ(testCase.m_fraction, stamp.Fraction) << testCase.m_microseconds;
        }
    }

    TEST(DSConversionUtilsTest, BytesBecomeLowerCaseHexadecimal)
    {
        std::string out = "previous content";
        DSConversionUtils::BytesToHexString(std::string("\x0a\xff", 2), out);
        EXPECT_EQ("0aff", out);
        // Non-empty input replaces the old content, but empty input leaves the output string as it
        // was.
        out = "kept";
        DSConversionUtils::BytesToHexString("", out);
        EXPECT_EQ("kept", out);
    }

    TEST(DSConversionUtilsTest, CurrentTimeComesFromTheSystemClock)
    {
        const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        const std::uint64_t milliseconds = DSConversionUtils::GetCurrTimeAsNumMsSinceEpochUTC(nullptr);
        const std::uint64_t seconds = DSConversionUtils::GetCurrTimeAsUnixTimestamp(nullptr);
        const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        EXPECT_GE(milliseconds, static_cast<std::uint64_t>(before));
        EXPECT_LE(milliseconds, static_cast<std::uint64_t>(after));
        // The bounds are cut to whole seconds like the value itself: if before is 1999 ms, a
        // result of 1 second must pass.
        EXPECT_GE(seconds, static_cast<std::uint64_t>(before) / 1000);
        EXPECT_LE(seconds, static_cast<std::uint64_t>(after) / 1000);
        EXPECT_GE(Kelvo::DriverSupport::GetProcessorCount(), 1u);
    }
}

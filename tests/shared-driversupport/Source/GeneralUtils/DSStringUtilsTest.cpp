/*
 * These tests fix the edge cases of two string helpers: one parses a number with an optional unit,
 * the other splits text at a delimiter. Both work through output parameters, so the tests fill
 * these beforehand to see what a call leaves alone. The number parser also reports through a
 * logger, and the exact warning text is part of what is checked.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringUtils.h"

namespace
{
    using Kelvo::DriverSupport::DSStringUtils;

    TEST(DSStringUtilsTest, NumbersWithMultipliersFromTheByteTable)
    {
        struct Case
        {
            const char* m_text;
            bool m_ok;
            std::uint64_t m_value;
            const char* m_warning;
        };
        // Units are powers of 1024: "10M" is 10 * 1024 * 1024 = 10485760. An unknown unit is still
        // a success with the default multiplier and a warning. The largest 64-bit value passes
        // alone but is too large with "k", while 21 digits are reported as malformed.
        const Case cases[] = {
            {"10M", true, 10485760, nullptr},
            {" 300 ", true, 300, nullptr},
            {"5 KB", true, 5120, nullptr},
            {"5X", true, 5, "No matching multiplier found for 5X, using default multiplier 1."},
            {"K5", false, 0, "Malformed value string: K5"},
            {"", false, 0, "Empty value string."},
            {"   ", false, 0, "Malformed value string:    "},
            {"18446744073709551615", true, 18446744073709551615ULL, nullptr},
            {"18446744073709551615k", false, 0, "Value too large: 18446744073709551615k"},
            {"123456789012345678901", false, 0, "Malformed value string: 123456789012345678901"}};
        for (const Case& testCase : cases)
        {
            KelvoTest::RecordingLogger logger;
            // 77 is a marker: a failed parse must leave the result as it was.
            std::uint64_t result = 77;
            // The null unit table selects the built-in byte units.
            EXPECT_EQ(testCase.m_ok,
                      DSStringUtils::ParseNumericValueStrWithMiltiplier(testCase.m_text, 1, result, nullptr, &logger))
                << testCase.m_text;
            EXPECT_EQ(testCase.m_ok ? testCase.m_value : 77u, result) << testCase.m_text;
            const auto entries = logger.Entries();
            if (nullptr == testCase.m_warning)
            {
                EXPECT_TRUE(entries.empty()) << testCase.m_text;
            }
            else
            {
                // Stops here on a mismatch, because entries[0] is read next.
                ASSERT_EQ(1u, entries.size()) << testCase.m_text;
                EXPECT_EQ("LogWarning", entries[0].m_operation);
                EXPECT_EQ(testCase.m_warning, entries[0].m_message);
            }
        }
    }

    TEST(DSStringUtilsTest, OwnUnitTableIsMatchedExactly)
    {
        // A table passed in replaces the byte units and is case-sensitive. "3s" gives 3 * 1000,
        // while "3S" finds no unit and uses the default multiplier 7, giving 21. The logger may be
        // null even when a unit is unknown.
        const std::map<char, std::uint64_t> units = {{'s', 1000}};
        std::uint64_t result = 0;
        EXPECT_TRUE(DSStringUtils::ParseNumericValueStrWithMiltiplier("3s", 7, result, &units, nullptr));
        EXPECT_EQ(3000u, result);
        EXPECT_TRUE(DSStringUtils::ParseNumericValueStrWithMiltiplier("3S", 7, result, &units, nullptr));
        EXPECT_EQ(21u, result);
    }

    TEST(DSStringUtilsTest, SplitKeepsOrDropsEmptyParts)
    {
        struct Case
        {
            const char* m_text;
            bool m_keepEmpty;
            std::vector<std::string> m_parts;
        };
        // Empty text counts as one empty part when those are kept and as no part otherwise; a
        // closing delimiter likewise adds an empty part at the end.
        const Case cases[] = {
            {"a,,b", true, {"a", "", "b"}},
            {"a,,b", false, {"a", "b"}},
            {"a,", true, {"a", ""}},
            {"a,", false, {"a"}},
            {"", true, {""}},
            {"", false, {}},
            {"abc", false, {"abc"}}};
        for (const Case& testCase : cases)
        {
            // The entry already in the vector must survive, which shows that Split appends and
            // does not clear its output.
            std::vector<std::string> parts{"kept"};
            DSStringUtils::Split(testCase.m_text, ',', parts, testCase.m_keepEmpty);
            std::vector<std::string> expected{"kept"};
            expected.insert(expected.end(), testCase.m_parts.begin(), testCase.m_parts.end());
            EXPECT_EQ(expected, parts) << "'" << testCase.m_text << "' " << testCase.m_keepEmpty;
        }
    }
}

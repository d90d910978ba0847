/*
 * Switches to a locale whose decimal sign is a comma, then converts text to numbers and numbers to
 * text. The expected results keep the point in both directions, so a conversion that leaned on the
 * C library's locale would fail here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Support/BuiltLocale.h"
#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::Support
{
    using namespace FunctorTest;

    TEST(CommaLocaleConversionTest, TextAndNumbersIgnoreTheApplicationsLocale)
    {
        KelvoTest::BuiltLocale locale("de_DE");
        if (!locale.IsActive())
        {
            GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
        }
        char printed[16];
        std::snprintf(printed, sizeof(printed), "%.1f", 1.5);
        // Proves the comma is really in force; under a point locale the checks below would pass
        // and show nothing.
        ASSERT_STREQ("1,5", printed);

        const std::string half = "1.5";
        const Outcome parsed = Convert<TDW_SQL_VARCHAR, TDW_C_DOUBLE>(half.data(), 3, 8);
        double value = 0;
        std::memcpy(&value, parsed.m_bytes.data(), 8);
        EXPECT_EQ(1.5, value);
        const std::string twelve = " 12.5 ";
        // Read as 12.5, the text gives 12 and one fraction warning; stopping at the point would
        // lose the warning.
        EXPECT_EQ("01S07/1", (Convert<TDW_SQL_VARCHAR, TDW_C_SSHORT>(twelve.data(), 6, 2).m_results));
        const std::string interval = "10.5";
        SqlToCFunctorSettings settings;
        settings.m_leadingPrecision = 2;
        settings.m_secondsPrecision = 3;
        EXPECT_EQ("", (Convert<TDW_SQL_VARCHAR, TDW_C_INTERVAL_SECOND>(interval.data(), 4, 28, settings).m_results));

        const double number = 1234.5;
        EXPECT_EQ("1234.5", (Convert<TDW_SQL_DOUBLE, TDW_C_CHAR>(&number, 8, 16).Text()));
        const TDWExactNumericType exact("123.45", 6, true);
        EXPECT_EQ("123.45", (Convert<TDW_SQL_DECIMAL, TDW_C_CHAR>(&exact, 68, 16).Text()));
    }
}

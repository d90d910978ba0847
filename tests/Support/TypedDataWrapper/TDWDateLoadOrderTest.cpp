#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/TDWDate.h"

using namespace Kelvo::Support;

namespace
{
    // Date arithmetic run by this file's static initialisers, which the linker places before
    // those of the date code: it must not depend on values that code computes at load time.
    const std::int64_t s_epochSerialAtLoad = TDWDate::GetSerialDay(1899, 12, 30);

    const std::string s_daysBackAtLoad = []() -> std::string {
        try
        {
            return (TDWDate(2000, 1, 1) - std::int64_t{20000}).ToString();
        }
        catch (...)
        {
            return "<raised>";
        }
    }();
}

TEST(TDWDateLoadOrderTest, ArithmeticDuringStaticInitialisationSeesTheCalendarBounds)
{
    EXPECT_EQ(0, s_epochSerialAtLoad);
    EXPECT_EQ("1945-03-30", s_daysBackAtLoad);
    EXPECT_EQ(s_daysBackAtLoad, (TDWDate(2000, 1, 1) - std::int64_t{20000}).ToString());
}

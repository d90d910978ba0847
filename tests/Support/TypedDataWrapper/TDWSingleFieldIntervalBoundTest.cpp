/*
 * Checks the bound of the single-field interval: 0 and 999999999 are valid, 1000000000 and the
 * largest 32-bit value are not, and a value built from 999999999 passes its own IsValid too.
 */
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace Kelvo::Support
{
    namespace
    {
        TEST(TDWSingleFieldIntervalBoundTest, NineDigitsAtMost)
        {
            EXPECT_TRUE(TDWSingleFieldInterval::IsValid(0U));
            EXPECT_TRUE(TDWSingleFieldInterval::IsValid(999999999U));
            EXPECT_FALSE(TDWSingleFieldInterval::IsValid(1000000000U));
            EXPECT_FALSE(TDWSingleFieldInterval::IsValid(std::numeric_limits<std::uint32_t>::max()));
            // The same bound as a value built from the field.
            EXPECT_TRUE(TDWSingleFieldInterval(999999999U, true).IsValid());
        }
    }
}

/*
 * Checks that the argument-free ToString returns exactly 36 upper-case characters.
 */
#include "Support/TypedDataWrapper/TDWGuid.h"

#include <cstring>
#include <string>

#include <sqltypes.h>

#include <gtest/gtest.h>

namespace Kelvo::Support
{
    namespace
    {
        TEST(TDWGuidTextTest, NarrowTextHas36Characters)
        {
            tagSQLGUID bytes;
            std::memset(&bytes, 0xFF, sizeof(bytes));
            const std::string text = TDWGuid(bytes).ToString();
            EXPECT_EQ("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", text);
            // A string built with the terminator counted in would have 37 characters and contain a
            // null character, which printing alone might hide.
            EXPECT_EQ(36u, text.size());
            EXPECT_EQ(std::string::npos, text.find('\0'));

            const TDWGuid guid("01234567-89ab-CDEF-0123-456789ABCDEF", true);
            EXPECT_EQ("01234567-89AB-CDEF-0123-456789ABCDEF", guid.ToString());
        }
    }
}

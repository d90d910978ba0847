/*
 * Replays a generated table of floating values through the converter into integer types and REAL.
 * Each row gets a fresh source and target; the outcome text is compared first, then the stored
 * value, unless the row has no expected value or expects an error. How the value is compared
 * depends on the target type.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "SqlToSqlTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        struct FloatingModelCase
        {
            int m_source;
            // Bit pattern of a double, also when the source type is REAL, so the exact value and
            // NaN survive the trip through the table.
            std::uint64_t m_bits;
            int m_target;
            const char* m_outcome;
            // Decimal text for integer targets; for REAL either "nan" or the float's bits in
            // hexadecimal. Empty skips the value check.
            const char* m_expected;
        };

        const FloatingModelCase FLOATING_MODEL_CASES[] = {
#include "data/FloatingModelCases.inc"
        };

        // The target's metadata picks the width and signedness of the read. Any type not listed is
        // read as eight unsigned bytes, so a new target type needs its own case.
        std::string ModelIntegerText(const SqlToSqlTest::Holder& in_holder)
        {
            switch (in_holder.m_meta->GetTDWType())
            {
                case TDW_SQL_STINYINT: return std::to_string(SqlToSqlTest::ValueOf<std::int8_t>(in_holder));
                case TDW_SQL_UTINYINT: return std::to_string(SqlToSqlTest::ValueOf<std::uint8_t>(in_holder));
                case TDW_SQL_SSMALLINT: return std::to_string(SqlToSqlTest::ValueOf<std::int16_t>(in_holder));
                case TDW_SQL_USMALLINT: return std::to_string(SqlToSqlTest::ValueOf<std::uint16_t>(in_holder));
                case TDW_SQL_SINTEGER: return std::to_string(SqlToSqlTest::ValueOf<std::int32_t>(in_holder));
                case TDW_SQL_UINTEGER: return std::to_string(SqlToSqlTest::ValueOf<std::uint32_t>(in_holder));
                case TDW_SQL_SBIGINT: return std::to_string(SqlToSqlTest::ValueOf<std::int64_t>(in_holder));
                default: return std::to_string(SqlToSqlTest::ValueOf<std::uint64_t>(in_holder));
            }
        }
    }

    // Expected outcomes and values come from an exact model of the rules (fractions and
    // struct rounding), generated into data/ by the script beside it.
    TEST(SqlToSqlFloatingModelTest, FloatingValuesIntoIntegersAndReal)
    {
        for (const FloatingModelCase& c : FLOATING_MODEL_CASES)
        {
            double value;
            std::memcpy(&value, &c.m_bits, sizeof(value));
            SCOPED_TRACE(std::to_string(c.m_source) + " " + std::to_string(value) + " -> " + std::to_string(c.m_target));
            SqlToSqlTest::Holder source = SqlToSqlTest::Make(c.m_source);
            SqlToSqlTest::Holder target = SqlToSqlTest::Make(c.m_target);
            if (TDW_SQL_REAL == c.m_source)
            {
                // The value must be narrowed here, because a REAL source is set as a float and not
                // as a double.
                SqlToSqlTest::SetValue(source, static_cast<float>(value));
            }
            else
            {
                SqlToSqlTest::SetValue(source, value);
            }
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            const std::string expected = c.m_expected;
            // Outcomes starting with 2 are errors, which leave no value to compare; a warning such
            // as 01S07 still has its value checked.
            if (expected.empty() || ('2' == c.m_outcome[0]))
            {
                continue;
            }
            if (TDW_SQL_REAL != c.m_target)
            {
                EXPECT_EQ(expected, ModelIntegerText(target));
            }
            else if ("nan" == expected)
            {
                // NaN has many bit patterns and is unequal to itself, so only its kind is tested.
                EXPECT_TRUE(std::isnan(SqlToSqlTest::ValueOf<float>(target)));
            }
            else
            {
                // Comparing bits instead of floats also tells -0 from +0.
                EXPECT_EQ(std::stoul(expected, nullptr, 16), SqlToSqlTest::ValueOf<std::uint32_t>(target));
            }
        }
    }
}

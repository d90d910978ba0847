// The divider the decimal rescaling cuts 64-bit magnitudes with gives the quotient and the
// remainder of a plain division, for every power it takes and the values where a
// multiplication by a rounded inverse would go wrong first: multiples of the divisor and
// their neighbours, the largest values and values with the top bit set.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Support/TypedDataWrapper/DivideByPow10.h"

namespace
{
    using Kelvo::Support::Pow10Divider;

    TEST(DivideByPow10Test, DividerGivesThePlainQuotientAndRemainderAtEveryPower)
    {
        std::mt19937_64 random(84);
        for (int power = 1; power <= 19; ++power)
        {
            const Pow10Divider divider(power);
            std::uint64_t divisor = 1;
            for (int i = 0; i < power; ++i)
            {
                divisor *= 10;
            }
            ASSERT_EQ(divisor, divider.GetDivisor());
            const std::uint64_t largest = ~std::uint64_t{0};
            std::vector<std::uint64_t> values = {0, 1, divisor - 1, divisor, divisor + 1, largest, largest - 1, largest / 2,
                                                 largest / 2 + 1, largest - largest % divisor, largest - largest % divisor - 1};
            // Every multiple's edges up to the largest multiple, spread over the range.
            for (std::uint64_t k = 1; k <= 1000; ++k)
            {
                const std::uint64_t multiple = (largest / divisor) / 1000 * k * divisor + divisor;
                values.insert(values.end(), {multiple - 1, multiple, multiple + 1});
            }
            for (int i = 0; i < 2000; ++i)
            {
                values.push_back(random());
                values.push_back(random() >> (i % 64));
            }
            for (const std::uint64_t value : values)
            {
                std::uint64_t remainder = 0;
                const std::uint64_t quotient = divider.Divide(value, remainder);
                ASSERT_EQ(value / divisor, quotient) << value << " / 10^" << power;
                ASSERT_EQ(value % divisor, remainder) << value << " % 10^" << power;
            }
        }
    }
}

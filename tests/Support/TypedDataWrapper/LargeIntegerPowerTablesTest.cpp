/*
 * Checks the constant tables of powers of ten, powers of five and digit counts against independent
 * big-integer arithmetic. Entry n - 1 of each power table holds the n-th power, while the digit
 * table is indexed directly by the exponent of two. Each power must be exact and stored without a
 * zero top word, and the exponents at which the word count grows are pinned as well.
 */
#include "Support/TypedDataWrapper/LargeIntegerPowerTables.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "NumericTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using NumericTest::BigInt;
        using NumericTest::Pow;
        using NumericTest::ToBig;

        // The first exponent whose power needs 2, 3, ... words.
        std::vector<int> FirstExponentsOfWordCounts(const std::array<LargeInteger, 134>& in_table)
        {
            // Index i holds exponent i + 1, hence the + 1 when a change is recorded. The first
            // entry only sets the starting count and is not listed.
            std::vector<int> firsts;
            for (std::size_t i = 1; i < in_table.size(); ++i)
            {
                if (in_table[i].GetWordCount() != in_table[i - 1].GetWordCount())
                {
                    firsts.push_back(static_cast<int>(i + 1));
                }
            }
            return firsts;
        }

        TEST(LargeIntegerPowerTablesTest, EveryPowerOfTenIsExactAndShortest)
        {
            for (unsigned n = 1; n <= 134; ++n)
            {
                const LargeInteger& entry = PowersOfTen[n - 1];
                ASSERT_EQ(Pow(10, n), ToBig(entry)) << "10^" << n;
                // A zero top word would mean that the stored count is larger than the value needs.
                ASSERT_NE(0u, entry.GetWords()[entry.GetWordCount() - 1]) << "10^" << n;
                EXPECT_NO_THROW(entry.Validate());
            }
            EXPECT_EQ(std::string("1") + std::string(134, '0'), ToBig(PowersOfTen[133]).str());
            EXPECT_EQ(14, PowersOfTen[133].GetWordCount());
            EXPECT_EQ(1, PowersOfTen[0].GetWordCount());
            // 10^135 would not fit: the table ends where 448 bits do.
            EXPECT_GT(Pow(10, 135), NumericTest::LargestValue());
            // 2^32 is about 4.29 x 10^9, so 10^9 still fits one word and 10^10 is the first to
            // need two.
            EXPECT_EQ((std::vector<int>{10, 20, 29, 39, 49, 58, 68, 78, 87, 97, 106, 116, 126}),
                      FirstExponentsOfWordCounts(PowersOfTen));
        }

        TEST(LargeIntegerPowerTablesTest, EveryPowerOfFiveIsExactAndShortest)
        {
            int previousCount = 0;
            std::vector<int> firsts;
            for (unsigned n = 1; n <= 165; ++n)
            {
                const LargeInteger& entry = PowersOfFive[n - 1];
                ASSERT_EQ(Pow(5, n), ToBig(entry)) << "5^" << n;
                ASSERT_NE(0u, entry.GetWords()[entry.GetWordCount() - 1]) << "5^" << n;
                // previousCount starts at 0, so without the 1 < n test the first entry would be
                // listed as a change.
                if ((1 < n) && (entry.GetWordCount() != previousCount))
                {
                    firsts.push_back(static_cast<int>(n));
                }
                previousCount = entry.GetWordCount();
            }
            // 5^165 computed another way: 10^165 / 2^165.
            EXPECT_EQ(Pow(10, 165) >> 165, ToBig(PowersOfFive[164]));
            EXPECT_EQ(12, PowersOfFive[164].GetWordCount());
            EXPECT_EQ(0x458A77B5u, PowersOfFive[164].GetWords()[0]);
            EXPECT_EQ((std::vector<int>{14, 28, 42, 56, 69, 83, 97, 111, 125, 138, 152}), firsts);
        }

        TEST(LargeIntegerPowerTablesTest, DigitsByBitLengthIsTheDigitCountOfPowersOfTwo)
        {
            EXPECT_EQ(1, DigitsByBitLength[0]);
            for (unsigned n = 1; n <= 448; ++n)
            {
                // Entry n is the digit count of 2^n: for n = 10 that is 1024, so 4. The logarithm
                // gives the same, floor(3.01) + 1.
                ASSERT_EQ((BigInt(1) << n).str().size(), DigitsByBitLength[n]) << "2^" << n;
                ASSERT_EQ(static_cast<int>(std::floor(n * std::log10(2.0))) + 1, DigitsByBitLength[n]) << n;
            }
            EXPECT_EQ(135, DigitsByBitLength[448]);
        }
    }
}

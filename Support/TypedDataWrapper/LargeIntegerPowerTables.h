#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Support/TypedDataWrapper/LargeInteger.h"

namespace Kelvo::Support
{
    namespace LargeIntegerTableBuilder
    {
        /// radix^1 to radix^N as normalised large integers, computed exactly by repeated
        /// multiplication. A power that needs more than 14 words stops the compilation.
        template <std::size_t N>
        consteval std::array<LargeInteger, N> MakePowers(std::uint32_t in_radix)
        {
            std::array<LargeInteger, N> powers{};
            std::array<std::uint32_t, LargeInteger::WORD_ARRAY_SIZE> words{};
            words[0] = 1;
            std::uint16_t count = 1;
            for (std::size_t n = 0; n < N; ++n)
            {
                std::uint64_t carry = 0;
                for (std::uint16_t i = 0; i < count; ++i)
                {
                    const std::uint64_t product = static_cast<std::uint64_t>(words[i]) * in_radix + carry;
                    words[i] = static_cast<std::uint32_t>(product);
                    carry = product >> 32;
                }
                if (0 != carry)
                {
                    if (LargeInteger::WORD_ARRAY_SIZE == count)
                    {
                        throw "power does not fit a large integer";
                    }
                    words[count++] = static_cast<std::uint32_t>(carry);
                }
                powers[n] = LargeInteger(count, words);
            }
            return powers;
        }

        /// Entry n: the decimal digits of 2^n (n = 1 to 448), and 1 for n = 0; the most
        /// digits any n-bit number can have. Counted exactly on a decimal digit array.
        consteval std::array<std::uint8_t, 449> MakeDigitsByBitLength()
        {
            std::array<std::uint8_t, 449> digitsByBitLength{};
            std::array<std::uint8_t, 140> decimal{};   // 2^n, least significant digit first
            decimal[0] = 1;
            std::size_t digitCount = 1;
            digitsByBitLength[0] = 1;
            for (std::size_t n = 1; n < digitsByBitLength.size(); ++n)
            {
                std::uint8_t carry = 0;
                for (std::size_t i = 0; i < digitCount; ++i)
                {
                    const std::uint8_t doubled = static_cast<std::uint8_t>(decimal[i] * 2 + carry);
                    decimal[i] = doubled % 10;
                    carry = doubled / 10;
                }
                if (0 != carry)
                {
                    decimal[digitCount++] = carry;
                }
                digitsByBitLength[n] = static_cast<std::uint8_t>(digitCount);
            }
            return digitsByBitLength;
        }
    }

    /// The read-only tables behind LargeInteger's digit counts, decimal scaling and binary
    /// float conversion. They are compile-time constants, so they exist before any code
    /// runs and are never destroyed: no order of loading or unloading can expose them
    /// unfilled.
    class LargeIntegerPowerTables
    {
    public:
        /// Exponents covered by the tables.
        static constexpr std::int32_t MAX_POWER_OF_10 = 134;
        static constexpr std::int32_t MAX_POWER_OF_5 = 165;

        /// Entry k holds 10^(k + 1): 10, 100, ..., 10^134 (the largest power of ten in 448
        /// bits). There is no entry for 10^0.
        static constexpr std::array<LargeInteger, MAX_POWER_OF_10> s_powersOf10 =
            LargeIntegerTableBuilder::MakePowers<MAX_POWER_OF_10>(10);

        /// Entry k holds 5^(k + 1): 5, 25, ..., 5^165, the largest step by which binary
        /// fractions are turned into decimal ones.
        static constexpr std::array<LargeInteger, MAX_POWER_OF_5> s_powersOf5 =
            LargeIntegerTableBuilder::MakePowers<MAX_POWER_OF_5>(5);

        /// Entry n is the number of decimal digits of 2^n, floor(n x log10(2)) + 1, for
        /// n = 1 to 448, and 1 for n = 0.
        static constexpr std::array<std::uint8_t, 449> s_digitsByBitLength =
            LargeIntegerTableBuilder::MakeDigitsByBitLength();

        /// 10^in_exponent for 1 <= in_exponent <= 134.
        static constexpr const LargeInteger& PowerOf10(std::int32_t in_exponent)
        {
            return s_powersOf10[static_cast<std::size_t>(in_exponent - 1)];
        }

        /// 5^in_exponent for 1 <= in_exponent <= 165.
        static constexpr const LargeInteger& PowerOf5(std::int32_t in_exponent)
        {
            return s_powersOf5[static_cast<std::size_t>(in_exponent - 1)];
        }
    };

    /// The names by which the large-integer routines read the tables.
    inline constexpr const auto& PowersOfTen = LargeIntegerPowerTables::s_powersOf10;
    inline constexpr const auto& PowersOfFive = LargeIntegerPowerTables::s_powersOf5;
    inline constexpr const auto& DigitsByBitLength = LargeIntegerPowerTables::s_digitsByBitLength;

    static_assert(PowersOfTen[8].GetWordCount() == 1 && PowersOfTen[9].GetWordCount() == 2);
    static_assert(PowersOfTen[133].GetWordCount() == LargeInteger::WORD_ARRAY_SIZE);
    static_assert(PowersOfFive[12].GetWordCount() == 1 && PowersOfFive[13].GetWordCount() == 2);
    static_assert(PowersOfFive[164].GetWordCount() == 12 && PowersOfFive[164].GetWords()[0] == 0x458A77B5u);
    static_assert(DigitsByBitLength[0] == 1 && DigitsByBitLength[4] == 2 && DigitsByBitLength[7] == 3);
    static_assert(DigitsByBitLength[448] == LargeInteger::MAX_DIGITS);
}

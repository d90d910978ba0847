#pragma once
// Division of a 64-bit value by a power of ten chosen at run time, each power by its own
// constant divisor.

#include <array>
#include <cstdint>
#include <utility>

namespace Kelvo::Support
{
    /// in_value divided by 10^N and the remainder, N known when compiling: a
    /// multiplication, where a division by a power read from a table takes tens of cycles.
    template <int N>
    std::uint64_t DivideByPow10(std::uint64_t in_value, std::uint64_t& out_remainder) noexcept
    {
        constexpr std::uint64_t divisor = [] {
            std::uint64_t power = 1;
            for (int i = 0; i < N; ++i)
            {
                power *= 10;
            }
            return power;
        }();
        const std::uint64_t quotient = in_value / divisor;
        out_remainder = in_value - quotient * divisor;
        return quotient;
    }

    using DivideByPow10Function = std::uint64_t (*)(std::uint64_t, std::uint64_t&) noexcept;

    namespace DivideByPow10Detail
    {
        template <int... N>
        constexpr std::array<DivideByPow10Function, sizeof...(N)> Table(std::integer_sequence<int, N...>)
        {
            return {&DivideByPow10<N>...};
        }
    }

    /// DivideByPow10 by the power, 0 to 19 (every power of ten a 64-bit value holds).
    inline constexpr std::array<DivideByPow10Function, 20> DIVIDE_BY_POW10 =
        DivideByPow10Detail::Table(std::make_integer_sequence<int, 20>());
}

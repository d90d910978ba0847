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

    /// Division of 64-bit values by one power of ten chosen at run time, 10^1 to 10^19, by
    /// a multiplication and two shifts worked out when it is made: what a compiler makes of
    /// a constant divisor, without a call through a table for each value.
    ///
    /// With l the bit width of the divisor d (not a power of two, so 2^(l-1) < d < 2^l),
    /// m = floor(2^64 (2^l - d) / d) + 1 fits 64 bits, and for every 64-bit n, with
    /// t = the high half of m n, floor(n / d) = (t + (n - t) / 2) / 2^(l-1), every division
    /// there a shift.
    class Pow10Divider
    {
    public:
        /// in_power from 1 to 19.
        explicit Pow10Divider(int in_power) noexcept
        {
            for (int i = 0; i < in_power; ++i)
            {
                m_divisor *= 10;
            }
            int width = 0;
            for (std::uint64_t rest = m_divisor; 0 != rest; rest >>= 1)
            {
                ++width;
            }
            using UInt128 = unsigned __int128;
            // 2^width - d is below d: shifted by 64 it stays below 2^128.
            const UInt128 excess = (UInt128{1} << width) - m_divisor;
            m_magic = static_cast<std::uint64_t>((excess << 64) / m_divisor) + 1;
            m_shift = width - 1;
        }

        std::uint64_t Divide(std::uint64_t in_value, std::uint64_t& out_remainder) const noexcept
        {
            const auto high = static_cast<std::uint64_t>((static_cast<unsigned __int128>(m_magic) * in_value) >> 64);
            const std::uint64_t quotient = (high + ((in_value - high) >> 1)) >> m_shift;
            out_remainder = in_value - quotient * m_divisor;
            return quotient;
        }

        std::uint64_t GetDivisor() const noexcept
        {
            return m_divisor;
        }

    private:
        std::uint64_t m_divisor = 1;
        std::uint64_t m_magic = 0;
        int m_shift = 0;
    };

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

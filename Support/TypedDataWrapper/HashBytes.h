#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvo::Support
{
    /// A pure 64-bit hash of a byte range mixed with a seed; the same bytes and seed always
    /// give the same value, in every process. A null pointer returns the seed unchanged.
    std::uint64_t HashBytes(const void* in_bytes, std::size_t in_length, std::uint32_t in_seed);

    /// The hash's final mix: a bijection of 64-bit words in which every output bit depends
    /// on every input bit.
    inline std::uint64_t FinalMix(std::uint64_t in_value)
    {
        in_value ^= in_value >> 33;
        in_value *= 0xFF51AFD7ED558CCDULL;
        in_value ^= in_value >> 33;
        in_value *= 0xC4CEB9FE1A85EC53ULL;
        in_value ^= in_value >> 33;
        return in_value;
    }
}

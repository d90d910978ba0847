#include "Support/TypedDataWrapper/HashBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

// MurmurHash3 in its x64 128-bit form: both halves of the state start at the seed, and the
// first half of the result is the hash. Blocks are read with memcpy, so the range needs no
// alignment; the result is the same in every process (value hashes feed hash joins and
// grouping, which may spill to disk).
namespace Kelvo::Support
{
std::uint64_t HashBytes(const void* in_data, std::size_t in_length, std::uint32_t in_seed)
{
    if (nullptr == in_data)
    {
        return in_seed;
    }
    constexpr std::uint64_t C1 = 0x87C37B91114253D5ULL;
    constexpr std::uint64_t C2 = 0x4CF5AD432745937FULL;
    const auto* bytes = static_cast<const std::uint8_t*>(in_data);
    std::uint64_t h1 = in_seed;
    std::uint64_t h2 = in_seed;
    const std::size_t blockCount = in_length / 16;
    for (std::size_t i = 0; i < blockCount; ++i)
    {
        std::uint64_t k1 = 0;
        std::uint64_t k2 = 0;
        std::memcpy(&k1, bytes + 16 * i, 8);
        std::memcpy(&k2, bytes + 16 * i + 8, 8);
        k1 *= C1;
        k1 = std::rotl(k1, 31);
        k1 *= C2;
        h1 ^= k1;
        h1 = std::rotl(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52DCE729;
        k2 *= C2;
        k2 = std::rotl(k2, 33);
        k2 *= C1;
        h2 ^= k2;
        h2 = std::rotl(h2, 31);
        h2 += h1;
        h2 = h2 * 5 + 0x38495AB5;
    }
    const std::uint8_t* tail = bytes + 16 * blockCount;
    const std::size_t tailLength = in_length & 15;
    std::uint64_t k1 = 0;
    std::uint64_t k2 = 0;
    for (std::size_t i = tailLength; 8 < i; --i)
    {
        k2 ^= static_cast<std::uint64_t>(tail[i - 1]) << (8 * (i - 9));
    }
    if (8 < tailLength)
    {
        k2 *= C2;
        k2 = std::rotl(k2, 33);
        k2 *= C1;
        h2 ^= k2;
    }
    for (std::size_t i = std::min<std::size_t>(tailLength, 8); 0 < i; --i)
    {
        k1 ^= static_cast<std::uint64_t>(tail[i - 1]) << (8 * (i - 1));
    }
    if (0 < tailLength)
    {
        k1 *= C1;
        k1 = std::rotl(k1, 31);
        k1 *= C2;
        h1 ^= k1;
    }
    h1 ^= in_length;
    h2 ^= in_length;
    h1 += h2;
    h2 += h1;
    h1 = FinalMix(h1);
    h2 = FinalMix(h2);
    h1 += h2;
    return h1;
}
}

#include "Support/TypedDataWrapper/HashBytes.h"

#include <cstring>

namespace Kelvo::Support
{
namespace
{
    constexpr std::uint64_t MULTIPLIER = 0xC6A4A7935BD1E995ULL;
    constexpr int SHIFT = 47;

    std::uint64_t MixWord(std::uint64_t in_word)
    {
        in_word *= MULTIPLIER;
        in_word ^= in_word >> SHIFT;
        in_word *= MULTIPLIER;
        return in_word;
    }
}

std::uint64_t HashBytes(const void* in_bytes, std::size_t in_length, std::uint32_t in_seed)
{
    if (nullptr == in_bytes)
    {
        return in_seed;
    }

    // Words are read little-endian byte by byte, so the result does not depend on the
    // alignment of the range.
    const auto* bytes = static_cast<const unsigned char*>(in_bytes);
    std::uint64_t hash = in_seed ^ (in_length * MULTIPLIER);
    std::size_t offset = 0;
    for (; offset + 8 <= in_length; offset += 8)
    {
        std::uint64_t word = 0;
        for (int i = 7; i >= 0; --i)
        {
            word = (word << 8) | bytes[offset + static_cast<std::size_t>(i)];
        }
        hash ^= MixWord(word);
        hash *= MULTIPLIER;
    }

    const std::size_t rest = in_length - offset;
    if (0 != rest)
    {
        std::uint64_t word = 0;
        for (std::size_t i = rest; i > 0; --i)
        {
            word = (word << 8) | bytes[offset + i - 1];
        }
        hash ^= word;
        hash *= MULTIPLIER;
    }

    hash ^= hash >> SHIFT;
    hash *= MULTIPLIER;
    hash ^= hash >> SHIFT;
    return hash;
}
}

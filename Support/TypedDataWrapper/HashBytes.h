#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvo::Support
{
    /// A pure 64-bit hash of a byte range mixed with a seed; the same bytes and seed always
    /// give the same value, in every process. A null pointer returns the seed unchanged.
    std::uint64_t HashBytes(const void* in_bytes, std::size_t in_length, std::uint32_t in_seed);
}

#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvo
{
    /// The 32-bit CityHash (version 1.1) of a byte string: the hash of long values in the
    /// column codec's duplicate detection and of hash-map keys. Only ever kept in memory.
    std::uint32_t CityHash32(const void* in_data, std::size_t in_length);

    /// 32-bit FNV-1a of a byte string, continued from in_basis (the FNV-1a offset basis by
    /// default).
    std::uint32_t Fnv1a32(const void* in_data, std::size_t in_length, std::uint32_t in_basis = 0x811C9DC5u);
}

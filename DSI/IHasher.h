#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    /// Reduces one column value to a 64-bit hash so that values the SQL engine treats as
    /// equal hash alike. Immutable after SetSeed except for work buffers, so a hasher serves
    /// one thread at a time.
    class IHasher
    {
    public:
        virtual ~IHasher();

        /// The hash of in_length bytes at in_buffer; a null buffer hashes to the seed.
        virtual std::uint64_t Hash(const void* in_buffer, std::uint32_t in_length) = 0;

        virtual void SetSeed(std::uint32_t in_seed) = 0;
    };
}

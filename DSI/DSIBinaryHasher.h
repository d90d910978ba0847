/*
 * Keeps a 32-bit seed, 0 until SetSeed changes it, from which Hash starts; compare hashes only
 * when they were made under the same seed.
 */
#pragma once

#include <cstdint>

#include "DSI/IHasher.h"

namespace Kelvo::DSI
{
    /// Hashes every byte of a value (binary types).
    class DSIBinaryHasher : public IHasher
    {
    public:
        DSIBinaryHasher() = default;
        ~DSIBinaryHasher() override;

        std::uint64_t Hash(const void* in_buffer, std::uint32_t in_length) override;

        void SetSeed(std::uint32_t in_seed) override
        {
            m_seed = in_seed;
        }

    protected:
        std::uint32_t m_seed = 0;
    };
}

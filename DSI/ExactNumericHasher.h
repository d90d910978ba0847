#pragma once

#include <cstdint>

#include "DSI/IHasher.h"

namespace Kelvo::DSI
{
    /// Hashes a TDWExactNumericType as stored in row buffers through the value's own hash
    /// of its canonical decimal text, so that equal values of different scales (1.50 and
    /// 1.5) hash alike.
    class ExactNumericHasher : public IHasher
    {
    public:
        ExactNumericHasher() = default;
        ~ExactNumericHasher() override;

        /// A non-null buffer of another length fails the assertion
        /// "!in_buffer || (in_length == sizeof(TDWExactNumericType))".
        std::uint64_t Hash(const void* in_buffer, std::uint32_t in_length) override;

        void SetSeed(std::uint32_t in_seed) override
        {
            m_seed = in_seed;
        }

    private:
        std::uint32_t m_seed = 0;
    };
}

#pragma once

#include <cstdint>

#include "DSI/IHasher.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/HashBytes.h"

namespace Kelvo::DSI
{
    /// Hashes an integer value of LENGTH bytes (BIT and the integer types).
    template <std::uint32_t LENGTH>
    class IntegerTypeHasher : public IHasher
    {
        static_assert((1 == LENGTH) || (2 == LENGTH) || (4 == LENGTH) || (8 == LENGTH), "an integer width");

    public:
        IntegerTypeHasher() = default;
        ~IntegerTypeHasher() override = default;

        /// A non-null buffer of another length fails the assertion
        /// "!in_buffer || (in_length == LENGTH)".
        std::uint64_t Hash(const void* in_buffer, std::uint32_t in_length) override
        {
            KELVO_ASSERT(!in_buffer || (in_length == LENGTH));
            if (nullptr == in_buffer)
            {
                return m_seed;
            }
            return Support::HashBytes(in_buffer, LENGTH, m_seed);
        }

        void SetSeed(std::uint32_t in_seed) override
        {
            m_seed = in_seed;
        }

    private:
        std::uint32_t m_seed = 0;
    };

    extern template class IntegerTypeHasher<1>;
    extern template class IntegerTypeHasher<2>;
    extern template class IntegerTypeHasher<4>;
    extern template class IntegerTypeHasher<8>;
}

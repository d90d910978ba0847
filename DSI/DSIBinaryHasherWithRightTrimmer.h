#pragma once

#include <cstdint>
#include <memory>

#include "DSI/IHasher.h"
#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class RightTrimmer;
}

namespace Kelvo::DSI
{
    /// Hashes character data without its trailing blanks (spaces and tabs of its encoding),
    /// so that values the binary collation holds equal hash alike.
    class DSIBinaryHasherWithRightTrimmer : public IHasher
    {
    public:
        /// ENC_INVALID fails the assertion "in_encoding != ENC_INVALID".
        explicit DSIBinaryHasherWithRightTrimmer(Support::EncodingType in_encoding);
        ~DSIBinaryHasherWithRightTrimmer() override;

        std::uint64_t Hash(const void* in_buffer, std::uint32_t in_length) override;

        void SetSeed(std::uint32_t in_seed) override
        {
            m_seed = in_seed;
        }

    private:
        std::uint32_t m_seed = 0;
        std::unique_ptr<Support::RightTrimmer> m_trimmer;
    };
}

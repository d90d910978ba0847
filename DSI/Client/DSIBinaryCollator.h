#pragma once

#include <cstdint>
#include <memory>

#include "DSI/Client/DSIBinaryCodeUnitOrder.h"
#include "DSI/ICollator.h"
#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class RightTrimmer;
}

namespace Kelvo::DSI
{
    /// The collator of the binary collation: trailing spaces and tabs of the encoding are
    /// ignored, the rest compares by code unit of the encoding (UTF-16 by code point; see
    /// DSIBinaryCodeUnitOrder), and a proper prefix orders first. No case folding.
    class DSIBinaryCollator : public ICollator
    {
    public:
        explicit DSIBinaryCollator(Support::EncodingType in_encoding);

        ~DSIBinaryCollator() override;

        /// -1, 0 or 1. Both strings must be non-null.
        std::int32_t Compare(
            const void* in_string1,
            std::uint32_t in_length1,
            const void* in_string2,
            std::uint32_t in_length2) override;

        Support::EncodingType GetEncoding() const
        {
            return m_encoding;
        }

    private:
        Support::EncodingType m_encoding;
        DSIBinaryCodeUnitOrder m_order;

        // One trimmer per operand: a trimmer may hand back its result in its own buffer,
        // which its next call overwrites.
        std::unique_ptr<Support::RightTrimmer> m_trimmer1;
        std::unique_ptr<Support::RightTrimmer> m_trimmer2;
    };
}

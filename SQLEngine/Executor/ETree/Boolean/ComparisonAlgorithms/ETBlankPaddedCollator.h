#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/ICollator.h"
#include "Support/EncodingType.h"

namespace Kelvo::SQLEngine
{
    /// Compares fixed-length character values as the server does: the shorter value is
    /// extended with blanks to the longer one's length before the wrapped collator compares
    /// them, so 'ab' equals 'ab   ', and a character ordering below the blank (a tab) in the
    /// longer value's tail orders it before the shorter one. Values of equal length go to the
    /// wrapped collator unchanged. Serves one thread at a time, as every collator.
    class ETBlankPaddedCollator final : public DSI::ICollator
    {
    public:
        ETBlankPaddedCollator(std::unique_ptr<DSI::ICollator> in_collator, Support::EncodingType in_encoding);

        std::int32_t Compare(
            const void* in_string1,
            std::uint32_t in_length1,
            const void* in_string2,
            std::uint32_t in_length2) override;

    private:
        /// in_string (in_length bytes) extended with blanks to in_paddedLength bytes, in m_padded.
        const void* Padded(const void* in_string, std::uint32_t in_length, std::uint32_t in_paddedLength);

        std::unique_ptr<DSI::ICollator> m_collator;

        /// The blank's code unit in the encoding, in byte order.
        std::vector<std::uint8_t> m_blank;

        std::vector<std::uint8_t> m_padded;
    };
}

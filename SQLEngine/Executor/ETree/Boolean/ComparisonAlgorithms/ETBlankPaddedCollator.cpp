/*
 * Brings two character values to one byte length before a wrapped collator compares them. The
 * constructor fixes the blank's byte pattern from the encoding, Compare decides which side is
 * short, and Padded builds that side's extended copy in a buffer kept between calls. The next
 * padding overwrites that buffer, so the pointer into it serves only the comparison at hand.
 */
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETBlankPaddedCollator.h"

#include <cstring>
#include <utility>

#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // The size of the returned pattern (1, 2 or 4 bytes) is also the step in which Padded
        // advances.
        std::vector<std::uint8_t> BlankOf(Support::EncodingType in_encoding)
        {
            switch (in_encoding)
            {
                case Support::ENC_UTF16_LE:
                    return {0x20, 0x00};
                case Support::ENC_UTF16_BE:
                    return {0x00, 0x20};
                case Support::ENC_UTF32_LE:
                    return {0x20, 0x00, 0x00, 0x00};
                case Support::ENC_UTF32_BE:
                    return {0x00, 0x00, 0x00, 0x20};
                default:
                    // Every other encoding the engine uses writes the blank as the one byte.
                    return {0x20};
            }
        }
    }

    ETBlankPaddedCollator::ETBlankPaddedCollator(std::unique_ptr<DSI::ICollator> in_collator, Support::EncodingType in_encoding) :
        m_collator(std::move(in_collator)),
        m_blank(BlankOf(in_encoding))
    {
        KELVO_ASSERT(m_collator);
    }

    std::int32_t ETBlankPaddedCollator::Compare(
        const void* in_string1,
        std::uint32_t in_length1,
        const void* in_string2,
        std::uint32_t in_length2)
    {
        // Lengths count bytes, not characters. At most one side is padded per call, so a single
        // buffer is enough.
        if (in_length1 < in_length2)
        {
            return m_collator->Compare(Padded(in_string1, in_length1, in_length2), in_length2, in_string2, in_length2);
        }
        if (in_length2 < in_length1)
        {
            return m_collator->Compare(in_string1, in_length1, Padded(in_string2, in_length2, in_length1), in_length1);
        }
        return m_collator->Compare(in_string1, in_length1, in_string2, in_length2);
    }

    const void* ETBlankPaddedCollator::Padded(const void* in_string, std::uint32_t in_length, std::uint32_t in_paddedLength)
    {
        // The buffer may still hold bytes of an earlier value, so the copy, the blanks and the
        // zeroed tail together must cover its whole length.
        m_padded.resize(in_paddedLength);
        if (0 != in_length)
        {
            std::memcpy(m_padded.data(), in_string, in_length);
        }
        const std::size_t unit = m_blank.size();
        std::size_t at = in_length;
        // For a two-byte blank, extending 2 bytes to 7 writes blanks at 2 and 4 and stops at 6,
        // leaving one byte for the zero fill.
        for (; (at + unit) <= in_paddedLength; at += unit)
        {
            std::memcpy(m_padded.data() + at, m_blank.data(), unit);
        }
        // A longer value cut inside a code unit: the rest stays zero, as no blank fits there.
        std::memset(m_padded.data() + at, 0, in_paddedLength - at);
        return m_padded.data();
    }
}

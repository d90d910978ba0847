#include "Support/PlatformAbstraction/ICU/Utf8Checker.h"

#include <algorithm>
#include <cstring>

#include <unicode/utf8.h>

namespace Kelvo::Support
{
    namespace
    {
        constexpr std::uint64_t UTF8_CHECKER_HIGH_BITS = 0x8080808080808080ULL;

        /// ICU's step refused the sequence that began at in_start and stopped at in_stop:
        /// whether it is only cut short by the end of the bytes (a lead byte and the valid
        /// continuation bytes that follow it, fewer than the lead asks for).
        bool IsCutShort(const std::uint8_t* in_bytes, std::size_t in_start, std::size_t in_stop, std::size_t in_length) noexcept
        {
            const std::uint8_t lead = in_bytes[in_start];
            return (in_stop == in_length) && U8_IS_LEAD(lead) &&
                   ((in_stop - in_start) < static_cast<std::size_t>(U8_COUNT_TRAIL_BYTES(lead) + 1));
        }
    }

    bool Utf8Checker::Add(const std::uint8_t* in_bytes, std::size_t in_length) noexcept
    {
        std::uint64_t characters = m_characters;
        std::size_t i = 0;
        if (0 != m_heldLength)
        {
            // The held start and the first bytes given now: one sequence of at most four bytes.
            std::uint8_t sequence[4];
            std::memcpy(sequence, m_held, m_heldLength);
            const std::size_t taken = std::min<std::size_t>(sizeof(sequence) - m_heldLength, in_length);
            if (0 < taken)
            {
                std::memcpy(sequence + m_heldLength, in_bytes, taken);
            }
            const std::size_t length = m_heldLength + taken;
            std::size_t k = 0;
            UChar32 c = 0;
            U8_NEXT(sequence, k, length, c);
            if (c < 0)
            {
                if (!IsCutShort(sequence, 0, k, length))
                {
                    return false;
                }
                // Still cut short: every byte given is held with the others.
                std::memcpy(m_held, sequence, length);
                m_heldLength = static_cast<std::uint8_t>(length);
                return true;
            }
            i = k - m_heldLength;
            ++characters;
        }
        while (i < in_length)
        {
            if ((in_length - i) >= sizeof(std::uint64_t))
            {
                std::uint64_t word = 0;
                std::memcpy(&word, in_bytes + i, sizeof(word));
                if (0 == (word & UTF8_CHECKER_HIGH_BITS))
                {
                    i += sizeof(word);
                    characters += sizeof(word);
                    continue;
                }
            }
            const std::size_t start = i;
            UChar32 c = 0;
            U8_NEXT(in_bytes, i, in_length, c);
            if (c < 0)
            {
                if (!IsCutShort(in_bytes, start, i, in_length))
                {
                    return false;
                }
                std::memcpy(m_held, in_bytes + start, i - start);
                m_heldLength = static_cast<std::uint8_t>(i - start);
                m_characters = characters;
                return true;
            }
            ++characters;
        }
        m_heldLength = 0;
        m_characters = characters;
        return true;
    }

    bool Utf8Checker::IsWellFormed(const std::uint8_t* in_bytes, std::size_t in_length) noexcept
    {
        Utf8Checker checker;
        return checker.Add(in_bytes, in_length) && checker.EndsACharacter();
    }
}

#pragma once

// Well-formed UTF-8, told by ICU's validating step, over text that may arrive in pieces.

#include <cstddef>
#include <cstdint>

namespace Kelvo::Support
{
    /// Well-formed UTF-8 over one text given whole or in pieces, whose cuts may fall inside a
    /// character: each sequence is read by ICU's validating step (the Unicode table's lead
    /// bytes and second-byte ranges: no overlong form, surrogate code or code point above
    /// U+10FFFF), ASCII runs eight bytes at a time, and a sequence that a piece's end cuts
    /// short is held until the next piece completes it. It counts the characters completed.
    class Utf8Checker
    {
    public:
        /// True when every byte continues well-formed text (a sequence cut short by the end
        /// is held for the next bytes); on false nothing changes, so the bytes may be given
        /// again corrected.
        bool Add(const std::uint8_t* in_bytes, std::size_t in_length) noexcept;

        /// Whether no sequence is held open: the text so far ends a character.
        bool EndsACharacter() const noexcept
        {
            return 0 == m_heldLength;
        }

        /// The characters completed so far.
        std::uint64_t GetCharacterCount() const noexcept
        {
            return m_characters;
        }

        void Reset() noexcept
        {
            *this = Utf8Checker();
        }

        /// Whether a whole text is well-formed: every sequence valid, the last one complete.
        static bool IsWellFormed(const std::uint8_t* in_bytes, std::size_t in_length) noexcept;

    private:
        /// The start of a sequence cut short by the end of a piece (at most three bytes).
        std::uint8_t m_held[4] = {};
        std::uint8_t m_heldLength = 0;
        std::uint64_t m_characters = 0;
    };
}

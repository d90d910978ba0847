#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    /// A replacement of exactly two characters for each mapped byte (for generated SQL
    /// string literals). Looked up per byte, so escaping costs one table read a character.
    class KelvoCharEscapeMap
    {
    public:
        /// Every character maps to itself.
        KelvoCharEscapeMap() noexcept : m_replacements{}, m_lengths{}
        {
            for (std::size_t i = 0; i < 256; ++i)
            {
                m_replacements[i] = {static_cast<char>(i), '\0'};
                m_lengths[i] = 1;
            }
        }

        /// Maps the character to the first two characters of the replacement.
        void Add(char in_character, const char (&in_replacement)[3]) noexcept
        {
            const unsigned char index = static_cast<unsigned char>(in_character);
            m_replacements[index] = {in_replacement[0], in_replacement[1]};
            m_lengths[index] = 2;
        }

        bool IsMapped(char in_character) const noexcept
        {
            return 2 == m_lengths[static_cast<unsigned char>(in_character)];
        }

        /// The two characters written for the character (the second unused when unmapped).
        const std::array<char, 2>& GetReplacement(char in_character) const noexcept
        {
            return m_replacements[static_cast<unsigned char>(in_character)];
        }

        /// 2 for a mapped character, 1 otherwise.
        std::uint8_t GetLength(char in_character) const noexcept
        {
            return m_lengths[static_cast<unsigned char>(in_character)];
        }

    private:
        std::array<std::array<char, 2>, 256> m_replacements;
        std::array<std::uint8_t, 256> m_lengths;
    };

    /// The text with every mapped character replaced by its two characters. An empty
    /// input leaves the output unchanged.
    void EscapeString(const KelvoCharEscapeMap& in_map, const kelvo_string& in_text, kelvo_string& out_text);
    void EscapeString(const KelvoCharEscapeMap& in_map, const char* in_text, std::size_t in_length, kelvo_string& out_text);

    /// The escape map of generated string literals: NUL, apostrophe, double quote,
    /// backspace, line feed, carriage return, tab and backslash.
    const KelvoCharEscapeMap& GetStringLiteralEscapeMap();

    /// Two lower-case hexadecimal digits a byte; an empty input leaves the output alone.
    void BytesToHexString(const std::uint8_t* in_bytes, std::size_t in_length, kelvo_string& out_text);
}

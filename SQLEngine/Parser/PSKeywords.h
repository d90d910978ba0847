#pragma once

#include <array>
#include <cstdint>

namespace Kelvo::SQLEngine
{
    /// A keyword of the SQL dialect: its upper-case spelling, its token and whether it is
    /// reserved (a reserved word is never a name and carries no text).
    struct PSKeyword
    {
        const char* m_word;
        int m_token;
        bool m_isReserved;
    };

    /// For each letter A to Z, bit n is set when a keyword of n bytes starts with it.
    extern const std::array<std::uint32_t, 26> PS_KEYWORD_LENGTHS_BY_LETTER;

    /// PSFindKeyword for a word whose first letter and length some keyword has.
    const PSKeyword* PSFindKeywordOfLetterAndLength(const char* in_word, int in_length);

    /// The keyword a word spells, ignoring the case of ASCII letters; null for any other word.
    /// The scanner asks this for every word, and most names (c1, c2 ...) have a first letter
    /// and length no keyword has: that is settled here without a call.
    inline const PSKeyword* PSFindKeyword(const char* in_word, int in_length)
    {
        if ((nullptr == in_word) || (in_length <= 0) || (in_length > 31))
        {
            return nullptr;
        }
        // Setting bit 5 makes an upper-case ASCII letter lower-case; no other byte becomes one.
        const unsigned letter = (static_cast<unsigned char>(in_word[0]) | 0x20u) - static_cast<unsigned>('a');
        if ((letter >= PS_KEYWORD_LENGTHS_BY_LETTER.size()) ||
            (0 == ((PS_KEYWORD_LENGTHS_BY_LETTER[letter] >> static_cast<unsigned>(in_length)) & 1u)))
        {
            return nullptr;
        }
        return PSFindKeywordOfLetterAndLength(in_word, in_length);
    }

    /// True for the nine SQL_TSI interval words, ignoring the case of ASCII letters.
    bool PSIsTsiWord(const char* in_word, int in_length);
}

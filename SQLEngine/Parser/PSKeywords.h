#pragma once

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

    /// The keyword a word spells, ignoring the case of ASCII letters; null for any other word.
    const PSKeyword* PSFindKeyword(const char* in_word, int in_length);

    /// True for the nine SQL_TSI interval words, ignoring the case of ASCII letters.
    bool PSIsTsiWord(const char* in_word, int in_length);
}

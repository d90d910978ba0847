#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "SQLEngine/Parser/Generated/PSParseTreeGrammar.hpp"
#include "SQLEngine/Parser/PSAbstractParseTreeBuilder.h"
#include "SQLEngine/Parser/PSKeywords.h"
#include "SQLEngine/Parser/PSLimitChecker.h"
#include "SQLEngine/Parser/PSNodeArena.h"

namespace Kelvo::SQLEngine
{
    /// The token code of a text the quick cut leaves to the scanner's rules.
    inline constexpr int PS_SCAN_BY_RULES = -1;

    /// The longest number whose digits go into the tree's memory; a longer one's go with the
    /// parse's token texts.
    inline constexpr int PS_TREE_NUMBER_BYTES = 64;

    /// What the quick cut knows of a byte, as the scanner's rules class it.
    enum PSByteClass : std::uint8_t
    {
        PS_BYTE_SPACE = 1,        /* white space */
        PS_BYTE_WORD_START = 2,   /* a word's first byte */
        PS_BYTE_WORD = 4,         /* a word's later byte */
        PS_BYTE_DIGIT = 8,        /* a digit */
        PS_BYTE_ALONE = 16,       /* a character token no longer rule starts with: , ( ) + ? } */
        PS_BYTE_AFTER_DIGITS = 32 /* a byte that may carry a number on: . e E x X */
    };

    inline constexpr auto PS_BYTE_CLASSES = [] {
        std::array<std::uint8_t, 256> classes{};
        for (int c = 0; c < 256; ++c)
        {
            const bool isLetter = ((c >= 'A') && (c <= 'Z')) || ((c >= 'a') && (c <= 'z')) || ('_' == c) || (c >= 0x80);
            const bool isDigit = (c >= '0') && (c <= '9');
            std::uint8_t bits = 0;
            bits |= ((' ' == c) || ('\t' == c) || ('\r' == c) || ('\n' == c)) ? PS_BYTE_SPACE : 0;
            bits |= isLetter ? (PS_BYTE_WORD_START | PS_BYTE_WORD) : 0;
            bits |= isDigit ? (PS_BYTE_WORD | PS_BYTE_DIGIT) : 0;
            bits |= ((',' == c) || ('(' == c) || (')' == c) || ('+' == c) || ('?' == c) || ('}' == c)) ? PS_BYTE_ALONE : 0;
            bits |= (('.' == c) || ('e' == c) || ('E' == c) || ('x' == c) || ('X' == c)) ? PS_BYTE_AFTER_DIGITS : 0;
            classes[static_cast<std::size_t>(c)] = bits;
        }
        return classes;
    }();

    inline bool PSHasByteClass(const char* in_byte, std::uint8_t in_class)
    {
        return 0 != (PS_BYTE_CLASSES[static_cast<unsigned char>(*in_byte)] & in_class);
    }

    /// Whether a word's text is one the rules before the word rule may also match from its
    /// start: NOT (NOT LIKE is one token) and a word from SQL_TSI_ on. The word's bytes are
    /// compared at once, each with its case bit cleared: of the bytes a word holds, that
    /// changes only a letter's case, and leaves '_' as it is.
    inline bool PSIsWordOfEarlierRule(const char* in_word, std::size_t in_length)
    {
        constexpr std::uint64_t CASE_BITS = 0x2020202020202020ULL;
        if (3 == in_length)
        {
            std::uint32_t word = 0;
            std::uint32_t notWord = 0;
            std::memcpy(&word, in_word, 3);
            std::memcpy(&notWord, "NOT", 3);
            return (word & ~static_cast<std::uint32_t>(CASE_BITS)) == notWord;
        }
        if (in_length < 8)
        {
            return false;
        }
        std::uint64_t word = 0;
        std::uint64_t prefix = 0;
        std::memcpy(&word, in_word, 8);
        std::memcpy(&prefix, "SQL_TSI_", 8);
        return (word & ~CASE_BITS) == prefix;
    }

    /// A usual token found from its bytes' classes, without the scanner's automaton.
    struct PSQuickCut
    {
        /// The token's first byte, after the blanks before it.
        char* m_start;
        /// The byte after the token (m_start for the end and for a token left to the rules).
        char* m_end;
        /// 0 at the statement's end; T_IDENTIFIER for a word whose keyword is still to be
        /// looked up; T_USINT_LIT for digits whose count is still to be weighed; a character
        /// token's or comparison's code; PS_SCAN_BY_RULES for any other text, and for any text an
        /// earlier or longer rule could also match.
        int m_token;
    };

    /// Cuts the token at in_from (white space before it skipped) out of a text whose end, a
    /// NUL, is at in_textEnd; the text is not changed. A NUL before the end is a character of
    /// the text, left to the rules.
    [[gnu::always_inline]] inline PSQuickCut PSCutQuickToken(char* in_from, const char* in_textEnd)
    {
        char* start = in_from;
        while (PSHasByteClass(start, PS_BYTE_SPACE))
        {
            ++start;
        }
        if (('\0' == *start) && (start == in_textEnd))
        {
            return PSQuickCut{start, start, 0};
        }
        char* end = start;
        if (PSHasByteClass(start, PS_BYTE_WORD_START))
        {
            do
            {
                ++end;
            } while (PSHasByteClass(end, PS_BYTE_WORD));
            // X'0102' is a binary literal, which the rules read.
            const bool isBinaryLiteral = (1 == (end - start)) && ('x' == (*start | 0x20)) && ('\'' == *end);
            const bool isWord = !isBinaryLiteral && !PSIsWordOfEarlierRule(start, static_cast<std::size_t>(end - start));
            return isWord ? PSQuickCut{start, end, T_IDENTIFIER} : PSQuickCut{start, start, PS_SCAN_BY_RULES};
        }
        if (PSHasByteClass(start, PS_BYTE_DIGIT))
        {
            do
            {
                ++end;
            } while (PSHasByteClass(end, PS_BYTE_DIGIT));
            const bool isInteger = !PSHasByteClass(end, PS_BYTE_AFTER_DIGITS);
            return isInteger ? PSQuickCut{start, end, T_USINT_LIT} : PSQuickCut{start, start, PS_SCAN_BY_RULES};
        }
        if (PSHasByteClass(start, PS_BYTE_ALONE))
        {
            return PSQuickCut{start, start + 1, static_cast<unsigned char>(*start)};
        }
        if ('{' == *start)
        {
            // An escape's brace; one that white space and the word ESCAPE may follow is the
            // LIKE escape clause's, a token of its own: the rules tell them apart.
            const char* next = start + 1;
            while (PSHasByteClass(next, PS_BYTE_SPACE))
            {
                ++next;
            }
            const bool mayBeEscapeClause = ('e' == (*next | 0x20));
            return mayBeEscapeClause ? PSQuickCut{start, start, PS_SCAN_BY_RULES} : PSQuickCut{start, start + 1, '{'};
        }
        /* The comparisons and the semicolon: no other rule starts with their bytes. */
        const bool isPair = ('=' == start[1]) || (('<' == *start) && ('>' == start[1]));
        int token = PS_SCAN_BY_RULES;
        switch (*start)
        {
            case '=':
                token = T_EQ;
                break;
            case ';':
                token = T_SEMICOLON;
                break;
            case '>':
                token = isPair ? T_GE : T_GT;
                break;
            case '<':
                token = isPair ? (('=' == start[1]) ? T_LE : T_NE) : T_LT;
                break;
            default:
                return PSQuickCut{start, start, PS_SCAN_BY_RULES};
        }
        return PSQuickCut{start, start + ((isPair && (('<' == *start) || ('>' == *start))) ? 2 : 1), token};
    }

    /// The code of an unsigned integer: too many digits for a signed 64-bit value make it a
    /// decimal literal.
    inline int PSUnsignedIntegerToken(const char* in_digits, int in_length)
    {
        constexpr const char* FIRST_TOO_LARGE = "9223372036854775808";
        if ((in_length > 19) || ((19 == in_length) && (std::strncmp(in_digits, FIRST_TOO_LARGE, 19) >= 0)))
        {
            return T_DECNUM_LIT;
        }
        return T_USINT_LIT;
    }

    /// An escape-opening token, or an invalid character where escapes are not allowed.
    inline int PSEscapeToken(PSAbstractParseTreeBuilder* in_ptBuilder, int in_token)
    {
        return in_ptBuilder->GetLimitChecker().AreEscapesAllowed() ? in_token : T_INVALID_CHAR;
    }

    /// A copy of a token's bytes where the tree lives; in_readableEnd, when not null, the end
    /// of the bytes that may be read around it (a short token's are then copied as a word).
    inline char* PSCopyTokenToTree(PSAbstractParseTreeBuilder* in_ptBuilder, std::string_view in_token, const char* in_readableEnd)
    {
        PSNodeArena& arena = in_ptBuilder->GetArena();
        const bool isPadded = (nullptr != in_readableEnd) && ((in_readableEnd - in_token.data()) >= static_cast<std::ptrdiff_t>(sizeof(std::uint64_t)));
        return isPadded ? arena.CopyCharsOfPaddedText(in_token) : arena.CopyChars(in_token);
    }

    /// A word whose keyword was looked up (in_keyword, null for none): a reserved keyword has
    /// no value; any other word is checked as an identifier and keeps its text
    /// (std::bad_alloc when memory ran out). in_readableEnd as for PSCopyTokenToTree.
    [[gnu::always_inline]] inline int PSScanWordOfKeyword(PSAbstractParseTreeBuilder* in_ptBuilder, PSSTYPE* io_value, std::string_view in_word, const PSKeyword* in_keyword, const char* in_readableEnd)
    {
        if ((nullptr != in_keyword) && in_keyword->m_isReserved)
        {
            io_value->m_text = nullptr;
            return in_keyword->m_token;
        }
        in_ptBuilder->GetLimitChecker().CheckIdentifierLength(in_word);
        // Most such words become names: their text goes where the tree lives, so that the
        // name's node needs no copy of its own.
        io_value->m_text = PSCopyTokenToTree(in_ptBuilder, in_word, in_readableEnd);
        return (nullptr == in_keyword) ? T_IDENTIFIER : in_keyword->m_token;
    }

    /// A word, its keyword looked up, as PSScanWordOfKeyword reads it. Always inline: the
    /// common SELECT reader reads most words of a statement with it, each call of its own
    /// otherwise.
    [[gnu::always_inline]] inline int PSScanWord(PSAbstractParseTreeBuilder* in_ptBuilder, PSSTYPE* io_value, const char* in_word, int in_length, const char* in_readableEnd = nullptr)
    {
        const std::string_view word(in_word, static_cast<std::size_t>(in_length));
        return PSScanWordOfKeyword(in_ptBuilder, io_value, word, PSFindKeyword(in_word, in_length, in_readableEnd), in_readableEnd);
    }

    /// The code and value of a token the quick cut found (not the end, not one left to the
    /// rules), as its rule makes them: a word as PSScanWord reads it, an integer's digits
    /// copied, an escape's brace as the escapes allowed make it, no text for any other token.
    /// in_readableEnd as for PSCopyTokenToTree.
    [[gnu::always_inline]] inline int PSQuickTokenValue(PSAbstractParseTreeBuilder* in_ptBuilder, PSSTYPE* io_value, const PSQuickCut& in_cut, const char* in_readableEnd)
    {
        const int length = static_cast<int>(in_cut.m_end - in_cut.m_start);
        if (T_IDENTIFIER == in_cut.m_token)
        {
            return PSScanWord(in_ptBuilder, io_value, in_cut.m_start, length, in_readableEnd);
        }
        if (T_USINT_LIT == in_cut.m_token)
        {
            // A usual number's digits go where the tree lives, as a word's do: a statement of
            // such tokens then takes no buffer of token texts.
            const std::string_view digits(in_cut.m_start, static_cast<std::size_t>(length));
            io_value->m_text = (length <= PS_TREE_NUMBER_BYTES) ? PSCopyTokenToTree(in_ptBuilder, digits, in_readableEnd)
                                                                : in_ptBuilder->CopyTokenText(digits.data(), digits.size());
            return PSUnsignedIntegerToken(in_cut.m_start, length);
        }
        io_value->m_text = nullptr;
        return ('{' == in_cut.m_token) ? PSEscapeToken(in_ptBuilder, '{') : in_cut.m_token;
    }
}

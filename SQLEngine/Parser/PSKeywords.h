#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

    inline constexpr std::size_t PS_KEYWORD_COUNT = 140;

    /// The keywords are kept in buckets of their length and first letter (A to Z): a bucket's
    /// number is the length times the letters' count, plus the letter's place. The short
    /// keywords a statement mostly holds then find their buckets in the first lines of the
    /// starts below, not in lines spread over the whole table.
    inline constexpr std::size_t PS_KEYWORD_LETTERS = 26;

    /// The lengths a bucket may have, 0 to the longest keyword's.
    inline constexpr std::size_t PS_KEYWORD_BUCKET_LENGTHS = 18;

    /// The bucket of a word of in_length bytes whose first letter is the alphabet's
    /// in_letter-th (from 0).
    constexpr std::size_t PSKeywordBucket(std::size_t in_letter, std::size_t in_length)
    {
        return (in_length * PS_KEYWORD_LETTERS) + in_letter;
    }

    /// Where each bucket's keywords start in the table below, then the end.
    extern const std::array<std::uint8_t, (PS_KEYWORD_LETTERS * PS_KEYWORD_BUCKET_LENGTHS) + 1> PS_KEYWORD_BUCKET_STARTS;

    /// A keyword where its bucket keeps it, with its first eight bytes as one number (memory
    /// order, zeros past a shorter keyword's end). The keyword and its head lie together: a
    /// word found reads one place of the table, not a head, a pointer and a keyword apart.
    struct PSBucketedKeyword
    {
        PSKeyword m_keyword;
        std::uint64_t m_head;
    };

    /// The keywords bucket by bucket.
    extern const std::array<PSBucketedKeyword, PS_KEYWORD_COUNT> PS_KEYWORD_BUCKETED;

    /// Eight bytes taken as one number with each ASCII letter a to z made upper-case (it loses
    /// its bit 5) and every other byte, those from 0x80 on included, as it was.
    constexpr std::uint64_t PSUpperAsciiBytes(std::uint64_t in_bytes)
    {
        constexpr std::uint64_t ONES = 0x0101010101010101u;
        const std::uint64_t low = in_bytes & (0x7Fu * ONES);
        const std::uint64_t fromA = low + ((0x80u - 'a') * ONES);
        const std::uint64_t pastZ = low + ((0x80u - 'z' - 1) * ONES);
        const std::uint64_t lowerCase = fromA & ~pastZ & ~in_bytes & (0x80u * ONES);
        return in_bytes ^ (lowerCase >> 2);
    }

    /// PSFindKeywordOfLetterAndLength for a word of one to eight bytes from whose start eight
    /// bytes may be read, in_letter its first letter's place in the alphabet: the word's bytes
    /// are then its head, read at once, and the search makes no call (most keywords of a
    /// statement are that short).
    inline const PSKeyword* PSFindShortKeyword(const char* in_word, unsigned in_letter, unsigned in_length)
    {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, in_word, sizeof(bytes));
        // The bytes past the word's end are cleared, as a keyword's head has them.
        const unsigned pastEnd = 8 * (8 - in_length);
        bytes = (std::endian::little == std::endian::native) ? ((bytes << pastEnd) >> pastEnd) : ((bytes >> pastEnd) << pastEnd);
        const std::uint64_t head = PSUpperAsciiBytes(bytes);
        const std::size_t bucket = PSKeywordBucket(in_letter, in_length);
        for (std::size_t i = PS_KEYWORD_BUCKET_STARTS[bucket]; i < PS_KEYWORD_BUCKET_STARTS[bucket + 1]; ++i)
        {
            if (PS_KEYWORD_BUCKETED[i].m_head == head)
            {
                return &PS_KEYWORD_BUCKETED[i].m_keyword;
            }
        }
        return nullptr;
    }

    /// The keyword a word spells, ignoring the case of ASCII letters; null for any other word.
    /// The scanner asks this for every word, and most names (c1, c2 ...) have a first letter
    /// and length no keyword has: that is settled here without a call. in_readableEnd, when
    /// not null, the end of the bytes that may be read around the word: a short word is then
    /// looked up without a call too.
    inline const PSKeyword* PSFindKeyword(const char* in_word, int in_length, const char* in_readableEnd = nullptr)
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
        if ((nullptr != in_readableEnd) && (in_length <= 8) && ((in_readableEnd - in_word) >= 8))
        {
            return PSFindShortKeyword(in_word, letter, static_cast<unsigned>(in_length));
        }
        return PSFindKeywordOfLetterAndLength(in_word, in_length);
    }

    /// True for the nine SQL_TSI interval words, ignoring the case of ASCII letters.
    bool PSIsTsiWord(const char* in_word, int in_length);
}

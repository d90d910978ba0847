/*
 * Recognises SQL keywords and the SQL_TSI interval words without regard to ASCII case. One sorted
 * keyword list is the source of every other keyword table here, each computed at compile time from
 * the ones above it, so their order of definition matters. A lookup turns a word's length and
 * first letter into a bucket number, walks that bucket's slice of the table and compares the first
 * eight bytes as one number before any remaining bytes. The finished tables are also exported,
 * because the inline lookups in the header read them directly. Interval words take a separate
 * path: they are folded into a local buffer and compared with a short list.
 */
#include "SQLEngine/Parser/PSKeywords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "SQLEngine/Parser/Generated/PSParseTreeGrammar.hpp"

// The scanner and the grammar share these codes; the grammar's tables depend on them.
static_assert(T_INVALID_CHAR == 258);
static_assert(T_SELECT == 381);
static_assert(T_USINT_LIT == 407);
static_assert(T_YEAR == 416);
static_assert(VERY_HIGH == 419);

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The keywords in byte order of their upper-case spelling, so a word is found by
        /// binary search after ASCII upper-casing (the process locale plays no part).
        constexpr std::array<PSKeyword, 140> KEYWORDS = {{
            {"ADD", T_ADD, true},
            {"ALL", T_ALL, true},
            {"ALTER", T_ALTER, true},
            {"AND", T_AND, true},
            {"ANY", T_ANY, true},
            {"AS", T_AS, true},
            {"ASC", T_ASC, true},
            {"AVG", T_AVG, false},
            {"BETWEEN", T_BETWEEN, true},
            {"BREADTH", T_BREADTH, false},
            {"BY", T_BY, true},
            {"CALL", T_CALL, true},
            {"CASCADE", T_CASCADE, true},
            {"CASE", T_CASE, true},
            {"CAST", T_CAST, true},
            {"CATALOG", T_CATALOG, true},
            {"CHECK", T_CHECK, false},
            {"COALESCE", T_COALESCE, true},
            {"COLUMN", T_COLUMN, true},
            {"COLUMNS", T_COLUMNS, false},
            {"CONSTRAINT", T_CONSTRAINT, true},
            {"CONVERT", T_CONVERT, true},
            {"CORRESPONDING", T_CORRESPONDING, true},
            {"COUNT", T_COUNT, false},
            {"CREATE", T_CREATE, true},
            {"CROSS", T_CROSS, true},
            {"CURRENT_DATE", T_CURRENT_DATE, false},
            {"CURRENT_TIME", T_CURRENT_TIME, false},
            {"CURRENT_TIMESTAMP", T_CURRENT_TIMESTAMP, false},
            {"CYCLE", T_CYCLE, false},
            {"DATE", T_DATE, false},
            {"DAY", T_DAY, false},
            {"DAYOFWEEK", T_DAYOFWEEK, false},
            {"DEFAULT", T_DEFAULT, true},
            {"DELETE", T_DELETE, true},
            {"DEPTH", T_DEPTH, false},
            {"DESC", T_DESC, true},
            {"DISTINCT", T_DISTINCT, true},
            {"DROP", T_DROP, true},
            {"ELSE", T_ELSE, true},
            {"END", T_END, false},
            {"ESCAPE", T_ESCAPE, true},
            {"EXCEPT", T_EXCEPT, true},
            {"EXCLUDE", T_EXCLUDE, true},
            {"EXISTS", T_EXISTS, true},
            {"EXTRACT", T_EXTRACT, false},
            {"FIRST", T_FIRST, false},
            {"FN", T_FN, true},
            {"FOR", T_FOR, true},
            {"FOREIGN", T_FOREIGN, true},
            {"FORMAT", T_FORMAT, false},
            {"FROM", T_FROM, true},
            {"FULL", T_FULL, true},
            {"GRANT", T_GRANT, true},
            {"GROUP", T_GROUP, true},
            {"HAVING", T_HAVING, true},
            {"HOUR", T_HOUR, false},
            {"IF", T_IF, true},
            {"IN", T_IN, true},
            {"INCLUDE", T_INCLUDE, true},
            {"INDEX", T_INDEX, true},
            {"INNER", T_INNER, true},
            {"INSERT", T_INSERT, true},
            {"INTERSECT", T_INTERSECT, true},
            {"INTERVAL", T_INTERVAL, true},
            {"INTO", T_INTO, true},
            {"IS", T_IS, true},
            {"JOIN", T_JOIN, true},
            {"KEY", T_KEY, true},
            {"LEFT", T_LEFT, true},
            {"LIKE", T_LIKE, true},
            {"LIMIT", T_LIMIT, false},
            {"MATCHED", T_MATCHED, true},
            {"MAX", T_MAX, false},
            {"MERGE", T_MERGE, true},
            {"MIN", T_MIN, false},
            {"MINUTE", T_MINUTE, false},
            {"MONTH", T_MONTH, false},
            {"NATIVE", T_NATIVE, false},
            {"NOT", T_NOT, true},
            {"NULL", T_NULL, true},
            {"NULLIF", T_NULLIF, true},
            {"NULLS", T_NULLS, true},
            {"ON", T_ON, true},
            {"OPTION", T_OPTION, true},
            {"OR", T_OR, true},
            {"ORDER", T_ORDER, true},
            {"OUTER", T_OUTER, true},
            {"PASSING", T_PASSING, false},
            {"PERCENT", T_PERCENT, false},
            {"PIVOT", T_PIVOT, false},
            {"POSITION", T_POSITION, false},
            {"PRIMARY", T_PRIMARY, true},
            {"PRIVILEGES", T_PRIVILEGES, true},
            {"PROCEDURE", T_PROCEDURE, true},
            {"PUBLIC", T_PUBLIC, true},
            {"QUARTER", T_QUARTER, false},
            {"RECURSIVE", T_RECURSIVE, false},
            {"REFERENCES", T_REFERENCES, true},
            {"RESTRICT", T_RESTRICT, true},
            {"RETURN", T_RETURN, false},
            {"RETURNING", T_RETURNING, false},
            {"REVOKE", T_REVOKE, true},
            {"RIGHT", T_RIGHT, true},
            {"SCHEMA", T_SCHEMA, true},
            {"SEARCH", T_SEARCH, false},
            {"SECOND", T_SECOND, false},
            {"SELECT", T_SELECT, true},
            {"SET", T_SET, true},
            {"SOME", T_SOME, true},
            {"STDDEV", T_STDDEV, true},
            {"STDDEV_POP", T_STDDEV_POP, true},
            {"SUM", T_SUM, false},
            {"SVBEGIN", T_SVBEGIN, true},
            {"SVEND", T_SVEND, true},
            {"TABLE", T_TABLE, true},
            {"THEN", T_THEN, true},
            {"TIME", T_TIME, false},
            {"TIMESTAMP", T_TIMESTAMP, false},
            {"TIMESTAMPADD", T_TIMESTAMPADD, true},
            {"TIMESTAMPDIFF", T_TIMESTAMPDIFF, true},
            {"TO", T_TO, true},
            {"TOP", T_TOP, true},
            {"UNION", T_UNION, true},
            {"UNIQUE", T_UNIQUE, true},
            {"UNPIVOT", T_UNPIVOT, false},
            {"UPDATE", T_UPDATE, true},
            {"UPSERT", T_UPSERT, false},
            {"USAGE", T_USAGE, true},
            {"USER", T_USER, false},
            {"USING", T_USING, true},
            {"VALUES", T_VALUES, true},
            {"VAR", T_VAR, true},
            {"VAR_POP", T_VAR_POP, true},
            {"VIEW", T_VIEW, true},
            {"WEEK", T_WEEK, false},
            {"WHEN", T_WHEN, true},
            {"WHERE", T_WHERE, true},
            {"WITH", T_WITH, true},
            {"YEAR", T_YEAR, false},
        }};

        // The comparison is strict, so a keyword entered twice fails the check just as one out of
        // order does.
        constexpr bool IsSorted()
        {
            for (std::size_t i = 1; i < KEYWORDS.size(); ++i)
            {
                if (!(std::string_view(KEYWORDS[i - 1].m_word) < std::string_view(KEYWORDS[i].m_word)))
                {
                    return false;
                }
            }
            return true;
        }

        // A row short of the array's size would leave a null spelling at the end, which cannot be
        // read in a constant expression, so that mistake stops the build here too.
        static_assert(IsSorted(), "the keyword table must stay sorted");
        static_assert(KEYWORDS.size() == 140);

        /// The keywords' lengths, so a search compares lengths before bytes.
        constexpr std::array<std::uint8_t, KEYWORDS.size()> KEYWORD_LENGTHS = []
        {
            std::array<std::uint8_t, KEYWORDS.size()> lengths{};
            for (std::size_t i = 0; i < KEYWORDS.size(); ++i)
            {
                lengths[i] = static_cast<std::uint8_t>(std::string_view(KEYWORDS[i].m_word).size());
            }
            return lengths;
        }();

        // Bucket numbers and the table of lengths by letter both use the first character minus 'A'
        // as an index, which is in range only for A to Z.
        constexpr bool StartWithLetters()
        {
            for (const PSKeyword& keyword : KEYWORDS)
            {
                if ((keyword.m_word[0] < 'A') || (keyword.m_word[0] > 'Z'))
                {
                    return false;
                }
            }
            return true;
        }

        static_assert(StartWithLetters(), "every keyword starts with a letter");

        /// The longest keyword: a longer word is none.
        constexpr std::size_t LONGEST_KEYWORD = 17;

        // This bound keeps each keyword's bucket number below BUCKET_COUNT. CURRENT_TIMESTAMP,
        // with 17 bytes, sets it; a longer keyword needs LONGEST_KEYWORD raised, and with it the
        // header's count of bucket lengths.
        static_assert(std::all_of(KEYWORD_LENGTHS.begin(), KEYWORD_LENGTHS.end(), [](std::uint8_t in_length) {
            return (in_length > 0) && (in_length <= LONGEST_KEYWORD);
        }));

        /// A word's bucket: its length and its first letter (see PS_KEYWORD_LETTERS). A bucket
        /// holds at most a few keywords, and most names (c1, c2 ...) fall into an empty one.
        constexpr std::size_t BucketOf(char in_upperFirst, std::size_t in_length)
        {
            // The caller must pass a letter from A to Z, already upper-cased, since the
            // subtraction would wrap for a smaller character. For SELECT the letter is 18 and the
            // length 6, so the bucket is 6 * 26 + 18 = 174.
            return PSKeywordBucket(static_cast<std::size_t>(in_upperFirst - 'A'), in_length);
        }

        // This comes to 26 * 18 = 468 buckets. Those of length 0 stay empty but keep the numbering
        // a plain multiplication.
        constexpr std::size_t BUCKET_COUNT = PS_KEYWORD_LETTERS * (LONGEST_KEYWORD + 1);

        /// The keywords' places in the table, bucket by bucket.
        constexpr std::array<std::uint8_t, KEYWORDS.size()> BUCKETED = []
        {
            std::array<std::uint8_t, KEYWORDS.size()> order{};
            std::size_t next = 0;
            // Walking the buckets in the outer loop puts the shortest keywords first and leaves
            // those of one bucket in alphabetical order. No keyword has one letter, so the first
            // entry is 5, the place of AS (bucket 52), and the next is 10, the place of BY (bucket
            // 53).
            for (std::size_t bucket = 0; bucket < BUCKET_COUNT; ++bucket)
            {
                for (std::size_t i = 0; i < KEYWORDS.size(); ++i)
                {
                    if (BucketOf(KEYWORDS[i].m_word[0], KEYWORD_LENGTHS[i]) == bucket)
                    {
                        order[next++] = static_cast<std::uint8_t>(i);
                    }
                }
            }
            return order;
        }();

        // The header sizes its exported arrays with constants of its own. These two checks tie
        // them to the table here, so adding a keyword or a longer one means changing both sides
        // together.
        static_assert(KEYWORDS.size() == PS_KEYWORD_COUNT);
        static_assert(PS_KEYWORD_BUCKET_LENGTHS == LONGEST_KEYWORD + 1);

        /// Where each bucket starts in BUCKETED, then the end.
        constexpr std::array<std::uint8_t, BUCKET_COUNT + 1> BUCKET_STARTS = []
        {
            std::array<std::uint8_t, BUCKET_COUNT + 1> starts{};
            for (std::size_t i = 0; i < KEYWORDS.size(); ++i)
            {
                // Each keyword is counted one slot after its bucket, so that the running sum below
                // turns the counts into starts. AS, in bucket 52, raises slot 53, and BY, in
                // bucket 53, raises slot 54.
                ++starts[BucketOf(KEYWORDS[i].m_word[0], KEYWORD_LENGTHS[i]) + 1];
            }
            for (std::size_t bucket = 1; bucket <= BUCKET_COUNT; ++bucket)
            {
                // After this sum, slot 52 holds 0, slot 53 holds 1 and slot 54 holds 2, so AS
                // occupies the range 0 to 1 and BY the range 1 to 2. An empty bucket has equal
                // start and end. The last slot holds 140, which still fits the eight-bit element.
                starts[bucket] = static_cast<std::uint8_t>(starts[bucket] + starts[bucket - 1]);
            }
            return starts;
        }();

        /// The first eight bytes of a word as one number (the first byte lowest, zeros past a
        /// shorter word's end): most keywords are told apart from a word by one comparison
        /// instead of a loop over their bytes.
        constexpr std::size_t PACKED_BYTES = 8;

        // A byte-by-byte build is used because this must run at compile time, yet the result has
        // to equal what the lookups get by copying memory. "AS" becomes 0x5341 on a little-endian
        // machine, as A is 0x41 and S is 0x53. The zero padding cannot confuse words of different
        // lengths, because the bucket already fixes the length.
        constexpr std::uint64_t PackHead(const char* in_word, std::size_t in_length)
        {
            std::uint64_t packed = 0;
            const std::size_t head = (in_length < PACKED_BYTES) ? in_length : PACKED_BYTES;
            for (std::size_t i = 0; i < head; ++i)
            {
                // In memory order, as a copy of the bytes into the number reads them.
                const std::size_t shift = (std::endian::little == std::endian::native) ? (8 * i) : (8 * (7 - i));
                // The cast to unsigned char keeps a byte from 0x80 up from being sign-extended
                // over the higher bytes.
                packed |= std::uint64_t{static_cast<unsigned char>(in_word[i])} << shift;
            }
            return packed;
        }

        /// The packed head of each keyword, in the order of BUCKETED.
        constexpr std::array<std::uint64_t, KEYWORDS.size()> BUCKETED_HEADS = []
        {
            std::array<std::uint64_t, KEYWORDS.size()> heads{};
            for (std::size_t i = 0; i < KEYWORDS.size(); ++i)
            {
                // Going through BUCKETED gives a head the same index as its keyword's bucket
                // entry, which the exported table relies on when it joins the two.
                heads[i] = PackHead(KEYWORDS[BUCKETED[i]].m_word, KEYWORD_LENGTHS[BUCKETED[i]]);
            }
            return heads;
        }();

        /// The interval words of TIMESTAMPADD and TIMESTAMPDIFF.
        constexpr std::array<std::string_view, 9> TSI_WORDS = {
            "SQL_TSI_DAY", "SQL_TSI_HOUR", "SQL_TSI_FRAC_SECOND", "SQL_TSI_MINUTE", "SQL_TSI_MONTH",
            "SQL_TSI_QUARTER", "SQL_TSI_SECOND", "SQL_TSI_WEEK", "SQL_TSI_YEAR"};

        /// The longest keyword or interval word, so longer words need no search.
        constexpr std::size_t LONGEST_WORD = 19;

        constexpr char ToUpperAscii(char in_char)
        {
            // Bytes outside a to z pass through unchanged, including the bytes of multi-byte UTF-8
            // characters, so folding keeps a word's length.
            return (('a' <= in_char) && (in_char <= 'z')) ? static_cast<char>(in_char - ('a' - 'A')) : in_char;
        }

        /// The word upper-cased (ASCII letters only) into the buffer; false when too long.
        bool FoldWord(const char* in_word, int in_length, char (&out_buffer)[LONGEST_WORD + 1])
        {
            // The sign is tested before the cast, which would turn a negative length into a huge
            // one. A length of 19 still fits, as the buffer has one more byte for the terminator;
            // a length of 0 passes and yields an empty word.
            if ((nullptr == in_word) || (in_length < 0) || (static_cast<std::size_t>(in_length) > LONGEST_WORD))
            {
                return false;
            }
            for (int i = 0; i < in_length; ++i)
            {
                out_buffer[i] = ToUpperAscii(in_word[i]);
            }
            out_buffer[in_length] = '\0';
            return true;
        }
    }

    // The header's extern declaration gives this constant external linkage; without it a constexpr
    // variable at namespace scope would be private to this source file. As an example, N has NOT,
    // NULL, NULLS, NATIVE and NULLIF, so bits 3, 4, 5 and 6 are set and its mask is 0x78.
    constexpr std::array<std::uint32_t, 26> PS_KEYWORD_LENGTHS_BY_LETTER = []
    {
        // Shifting a 32-bit value by 32 or more is undefined, and the header's inline lookup
        // rejects words over 31 bytes before it shifts by their length.
        static_assert(LONGEST_KEYWORD < 32, "a keyword's length is a bit of a 32-bit mask");
        std::array<std::uint32_t, 26> lengths{};
        for (std::size_t i = 0; i < KEYWORDS.size(); ++i)
        {
            lengths[static_cast<std::size_t>(KEYWORDS[i].m_word[0] - 'A')] |= (1u << KEYWORD_LENGTHS[i]);
        }
        return lengths;
    }();
    // The select list's reader takes a short word no keyword's letter and length match for a
    // name at once: NOT, the one such word an earlier scanner rule reads, must be among them.
    static_assert(0 != (PS_KEYWORD_LENGTHS_BY_LETTER['N' - 'A'] & (1u << 3)), "NOT is told by its letter and length");

    constexpr std::array<std::uint8_t, (PS_KEYWORD_LETTERS * PS_KEYWORD_BUCKET_LENGTHS) + 1> PS_KEYWORD_BUCKET_STARTS = BUCKET_STARTS;

    // Entry i pairs the keyword that BUCKETED names with the head computed for that same place, so
    // the ranges in PS_KEYWORD_BUCKET_STARTS apply to this table directly.
    constexpr std::array<PSBucketedKeyword, PS_KEYWORD_COUNT> PS_KEYWORD_BUCKETED = []
    {
        std::array<PSBucketedKeyword, PS_KEYWORD_COUNT> entries{};
        for (std::size_t i = 0; i < KEYWORDS.size(); ++i)
        {
            entries[i] = PSBucketedKeyword{KEYWORDS[BUCKETED[i]], BUCKETED_HEADS[i]};
        }
        return entries;
    }();

    // Checks the word itself, so it also gives the right answer for a word that did not pass the
    // header's filter: its bucket is then empty and the loop does not run. A result points into
    // the constant table, so it stays valid and must not be freed.
    const PSKeyword* PSFindKeywordOfLetterAndLength(const char* in_word, int in_length)
    {
        // An empty word is turned away here because the first byte is read next, and the length
        // limit keeps the bucket number inside the table of starts.
        if ((nullptr == in_word) || (in_length <= 0) || (static_cast<std::size_t>(in_length) > LONGEST_KEYWORD))
        {
            return nullptr;
        }
        const char first = ToUpperAscii(in_word[0]);
        // A digit, an underscore or a byte of a non-ASCII character ends the search here, before
        // it could produce a bucket number out of range.
        if ((first < 'A') || (first > 'Z'))
        {
            return nullptr;
        }
        const std::size_t length = static_cast<std::size_t>(in_length);
        const std::size_t bucket = BucketOf(first, length);
        // The word's head upper-cased, as the keywords are written: the eight bytes at once,
        // each ASCII letter a to z losing its bit 5 (no other byte changes).
        std::uint64_t raw = 0;
        const std::size_t headLength = (length < PACKED_BYTES) ? length : PACKED_BYTES;
        // Only the word's own bytes are read, so nothing past its end is touched. The rest of the
        // zeroed number matches the padding in a short keyword's head.
        std::memcpy(&raw, in_word, headLength);
        const std::uint64_t head = PSUpperAsciiBytes(raw);
        for (std::size_t i = PS_KEYWORD_BUCKET_STARTS[bucket]; i < PS_KEYWORD_BUCKET_STARTS[bucket + 1]; ++i)
        {
            if (PS_KEYWORD_BUCKETED[i].m_head != head)
            {
                continue;
            }
            const PSKeyword& keyword = PS_KEYWORD_BUCKETED[i].m_keyword;
            // A word of up to eight bytes is already fully compared, so j equals the length at
            // once. Longer ones need their tails: "current_time" shares a bucket and the head
            // CURRENT_ with CURRENT_DATE, fails against it at byte 8 and then matches CURRENT_TIME
            // through byte 11.
            std::size_t j = headLength;
            while ((j < length) && (ToUpperAscii(in_word[j]) == keyword.m_word[j]))
            {
                ++j;
            }
            if (j == length)
            {
                return &keyword;
            }
        }
        return nullptr;
    }

    // The folded copy lets a plain comparison ignore case and leaves the caller's text untouched.
    bool PSIsTsiWord(const char* in_word, int in_length)
    {
        char folded[LONGEST_WORD + 1];
        // The longest interval word, SQL_TSI_FRAC_SECOND, has 19 bytes, so a word that does not
        // fit the buffer cannot be one of them.
        if (!FoldWord(in_word, in_length, folded))
        {
            return false;
        }
        const std::string_view word(folded, static_cast<std::size_t>(in_length));
        // Views compare by length as well as bytes, so "sql_tsi_day" is found but "sql_tsi_days"
        // and a bare "sql_tsi_" are not.
        return TSI_WORDS.end() != std::find(TSI_WORDS.begin(), TSI_WORDS.end(), word);
    }
}

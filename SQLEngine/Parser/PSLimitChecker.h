#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "SQLEngine/Common/SESqlError.h"
#include "SQLEngine/Parser/PSKeywords.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::SQLEngine
{
    class PSParseNode;
    struct PSThreadKept;

    /// A name to check: a string, or the UTF-8 bytes of a name as lexed, which the checks read
    /// without making a string unless they refuse the name. Refers to its text, which must
    /// outlive it.
    class PSNameText
    {
    public:
        PSNameText(const Support::kelvo_wstring& in_text) : m_string(&in_text)
        {
        }

        explicit PSNameText(std::string_view in_utf8) : m_utf8(in_utf8)
        {
        }

        /// The length in UTF-16 code units.
        std::uint64_t GetLength() const;

        /// The name as a string (made from the bytes for a lexed name).
        Support::kelvo_wstring ToWString() const;

        /// Null for a lexed name.
        const Support::kelvo_wstring* GetString() const
        {
            return m_string;
        }

        std::string_view GetUtf8() const
        {
            return m_utf8;
        }

    private:
        const Support::kelvo_wstring* m_string = nullptr;
        std::string_view m_utf8;
    };

    /// The byte with an ASCII letter upper-cased (any other byte kept), as keywords compare.
    inline char PSUpperAsciiByte(char in_byte)
    {
        return (('a' <= in_byte) && (in_byte <= 'z')) ? static_cast<char>(in_byte - ('a' - 'A')) : in_byte;
    }

    /// The bit of a word's length among the lengths of the words of its first byte (bit 63 for
    /// any length from 63 on).
    inline std::uint64_t PSKeywordLengthBit(std::size_t in_length)
    {
        return std::uint64_t{1} << ((in_length < 63) ? in_length : 63);
    }

    /// Enforces, while one statement is parsed, the limits the data source declares through
    /// its connection properties, refuses the words it lists as reserved, and checks that a
    /// RETURN escape asks only for DML the data source supports. A failed check throws
    /// SESqlErrorException and ends the parse.
    ///
    /// A limit of 0 switches its check off. With limits disabled only the identifier length
    /// is checked (and RETURN escapes, which are not a limit).
    class PSLimitChecker
    {
    public:
        PSLimitChecker(DSI::IConnection* in_connection, bool in_escapesAllowed, bool in_limitsDisabled);

        /// Same settings, flags and keywords; the counters start at 0.
        PSLimitChecker(const PSLimitChecker& in_other);

        PSLimitChecker& operator=(const PSLimitChecker&) = delete;

        /// SE_ERR_RESERVED_KEYWORD_USED when the word (ASCII case ignored) is in the data
        /// source's keyword list; the parameter is the word as written.
        void CheckKeywordViolation(const PSNameText& in_word) const;

        /// Per ASCII letter A to Z, bit n (below 32) set when a keyword of the dialect or a word
        /// the data source lists is n bytes long and starts with the letter, in either case. A
        /// lexed word of another first letter and length is neither: it is a name, and
        /// CheckLexedKeyword lets it pass. The scanner tells most names so with one test.
        const std::uint32_t* GetKeywordLengthsByLetter() const
        {
            return m_limits->m_keywordLengthsByLetter.data();
        }

        /// CheckColumnNameLength of a name as lexed, and CheckKeywordViolation unless it is
        /// delimited (in_isQuoted) or a name GetKeywordLengthsByLetter tells from every word
        /// listed (in_isUnlisted). Nearly every name of a statement is one no limit and no listed word can
        /// refuse, and the grammar asks this for each column name: that is settled here, and
        /// only a name either check may refuse is checked out of line.
        void CheckLexedColumnName(std::string_view in_name, bool in_isQuoted, bool in_isUnlisted = false) const
        {
            CheckLexedName(in_name, in_isQuoted || in_isUnlisted, m_limits->m_maxColumnNameLen, &PSLimitChecker::CheckColumnNameLength);
        }

        /// The same for a table's name that is a plain word as lexed: CheckTableNameLength and
        /// CheckKeywordViolation (unless in_isUnlisted, as above).
        void CheckLexedTableName(std::string_view in_name, bool in_isUnlisted = false) const
        {
            CheckLexedName(in_name, in_isUnlisted, m_limits->m_maxTableNameLen, &PSLimitChecker::CheckTableNameLength);
        }

        void CheckCatalogNameLength(const PSNameText& in_name) const;
        void CheckColumnNameLength(const PSNameText& in_name) const;
        void CheckSchemaNameLength(const PSNameText& in_name) const;
        void CheckTableNameLength(const PSNameText& in_name) const;
        void CheckProcedureNameLength(const PSNameText& in_name) const;

        /// The identifier's length in characters (UTF-16 code units, as the name checks
        /// count) against DSI_CONN_MAX_IDENTIFIER_LEN; runs even with limits disabled.
        void CheckIdentifierLength(const char* in_identifier) const;

        /// The same for a text of known length (a UTF-8 text has no more UTF-16 units than
        /// bytes: a short one needs no counting). The scanner asks this for every word, so the
        /// test that settles a usual one is made here and only a long word is counted.
        void CheckIdentifierLength(std::string_view in_identifier) const
        {
            if (!IsIdentifierLengthSurelyAllowed(in_identifier.size()))
            {
                CheckLongIdentifierLength(in_identifier);
            }
        }

        /// Whether CheckIdentifierLength lets any text of so many bytes pass, without counting.
        bool IsIdentifierLengthSurelyAllowed(std::size_t in_bytes) const
        {
            const auto limit = m_limits->m_maxIdentifierLen;
            return (0 == limit) || (in_bytes <= limit);
        }

        /// The literal's UTF-8 bytes as written (quotes and doubled quotes included).
        void CheckCharLiteralLength(const char* in_literal) const;

        /// The statement's length in UTF-16 code units. Inline: every statement is checked,
        /// and only one too long is refused out of line.
        void CheckStatementLength(std::uint32_t in_length) const
        {
            const std::uint32_t limit = m_limits->m_maxStatementLen;
            if (IsLimitActive(limit) && (in_length > limit))
            {
                ThrowStatementTooLong(limit);
            }
        }

        /// CheckStatementLength of the statement's length, which is measured only when the
        /// limit is on (it mostly is not: the measure is then no call at all).
        void CheckStatementLengthOf(const Support::kelvo_wstring& in_text) const
        {
            if (IsLimitActive(m_limits->m_maxStatementLen)) [[unlikely]]
            {
                CheckStatementLength(static_cast<std::uint32_t>(in_text.GetLength()));
            }
        }

        // One more column or table of the statement: inline, the grammar counts every column.
        void CountSelectColumn()
        {
            Count(m_selectColumnCount, m_limits->m_maxColumnsInSelect, SE_ERR_MAX_COLUMNS_IN_SELECT_EXCEEDED);
        }

        void CountOrderByColumn()
        {
            Count(m_orderByColumnCount, m_limits->m_maxColumnsInOrderBy, SE_ERR_MAX_COLUMNS_IN_ORDER_BY_EXCEEDED);
        }

        void CountGroupByColumn()
        {
            Count(m_groupByColumnCount, m_limits->m_maxColumnsInGroupBy, SE_ERR_MAX_COLUMNS_IN_GROUP_BY_EXCEEDED);
        }

        void CountTableInSelect()
        {
            Count(m_tableCount, m_limits->m_maxTablesInSelect, SE_ERR_MAX_TABLES_IN_SELECT_EXCEEDED);
        }

        void ResetCounters();

        /// Whether the data source supports the DML statement of a PS_NT_RETURN_ESCAPE node
        /// (DSI_CONN_RETURN_ESCAPE_CLAUSE); an error of the SQL engine when it does not.
        void CheckReturnEscape(const PSParseNode& in_returnEscapeNode) const;

        bool AreEscapesAllowed() const
        {
            return m_escapesAllowed;
        }

    private:
        /// Keeps the limits of the thread's last connections.
        friend struct PSThreadKept;

        /// A lexed name's length check (of the limit) and its keyword check unless in_isFree
        /// (delimited, or known to be unlisted), each made out of line only when it may refuse
        /// the name.
        [[gnu::always_inline]] void CheckLexedName(std::string_view in_name, bool in_isFree, std::uint16_t in_limit, void (PSLimitChecker::*in_checkLength)(const PSNameText&) const) const
        {
            if (IsLimitActive(in_limit) && (in_name.size() > in_limit))
            {
                (this->*in_checkLength)(PSNameText(in_name));
            }
            if (!in_isFree)
            {
                CheckLexedKeyword(in_name);
            }
        }

        /// CheckKeywordViolation of an undelimited lexed name, made only when the data
        /// source's list may hold it. Out of line: the names of every kind run through the
        /// same few lines.
        [[gnu::noinline]] void CheckLexedKeyword(std::string_view in_name) const;

        /// True when the check with this limit is to run.
        bool IsLimitActive(std::uint32_t in_limit) const
        {
            return !m_limitsDisabled && (0 != in_limit);
        }

        void CheckNameLength(const PSNameText& in_name, std::uint16_t in_limit, std::int32_t in_errorCode) const;

        /// CheckIdentifierLength for a text of more bytes than the limit (not 0) allows.
        void CheckLongIdentifierLength(std::string_view in_identifier) const;

        void Count(std::uint16_t& io_counter, std::uint16_t in_limit, std::int32_t in_errorCode)
        {
            // The counter saturates instead of wrapping, so a long list cannot pass by overflow.
            if (io_counter < UINT16_MAX)
            {
                ++io_counter;
            }
            if (IsLimitActive(in_limit) && (io_counter > in_limit))
            {
                ThrowCountExceeded(in_limit, in_errorCode);
            }
        }

        /// The error of a count past its limit.
        [[noreturn]] static void ThrowCountExceeded(std::uint16_t in_limit, std::int32_t in_errorCode);

        /// The error of a statement longer than the limit.
        [[noreturn]] static void ThrowStatementTooLong(std::uint32_t in_limit);

        struct KeywordSet
        {
            std::set<Support::kelvo_wstring> m_words;
            std::set<std::string, std::less<>> m_utf8Words;

            /// Per upper-cased first byte, the lengths of the UTF-8 words that start with it
            /// (bit 63 for any length from 63 on): most names are told apart from every word
            /// without a copy or a search.
            std::uint64_t m_utf8LengthsByFirstByte[256] = {};

            bool IsUtf8Word(std::string_view in_upperCased) const;

            /// False for a name no word's first byte and length can match (most names).
            bool MayBeUtf8Word(std::string_view in_name) const
            {
                return !in_name.empty() &&
                       (0 != (m_utf8LengthsByFirstByte[static_cast<unsigned char>(PSUpperAsciiByte(in_name.front()))] &
                              PSKeywordLengthBit(in_name.size())));
            }
        };

        static std::shared_ptr<const KeywordSet> SharedKeywordSet(const Support::kelvo_wstring& in_keywords);

        /// The connection's limits, read together once for as long as the connection's
        /// properties stay as they were (every statement parses with a checker of its own).
        struct Limits
        {
            Support::kelvo_wstring m_keywords;
            Support::kelvo_wstring m_maxRowSizeIncludesLong;
            std::uint32_t m_maxBinaryLiteralLen = 0;
            std::uint32_t m_maxCharLiteralLen = 0;
            std::uint32_t m_maxIndexSize = 0;
            std::uint32_t m_maxRowSize = 0;
            std::uint32_t m_maxStatementLen = 0;
            std::uint16_t m_maxCatalogNameLen = 0;
            std::uint16_t m_maxColumnNameLen = 0;
            std::uint16_t m_maxColumnsInGroupBy = 0;
            std::uint16_t m_maxColumnsInIndex = 0;
            std::uint16_t m_maxColumnsInOrderBy = 0;
            std::uint16_t m_maxColumnsInSelect = 0;
            std::uint16_t m_maxColumnsInTable = 0;
            std::uint16_t m_maxCursorNameLen = 0;
            std::uint16_t m_maxIdentifierLen = 0;
            std::uint16_t m_maxProcedureNameLen = 0;
            std::uint16_t m_maxSchemaNameLen = 0;
            std::uint16_t m_maxTableNameLen = 0;
            std::uint16_t m_maxTablesInSelect = 0;
            std::uint16_t m_maxUserNameLen = 0;
            /// The words of m_keywords in upper case, as strings and as UTF-8 for lexed names;
            /// shared by every checker of the same list (null when there is none).
            std::shared_ptr<const KeywordSet> m_keywordSet;
            /// What GetKeywordLengthsByLetter gives: the dialect's keywords' lengths, and those
            /// of the listed words.
            std::array<std::uint32_t, 26> m_keywordLengthsByLetter = PS_KEYWORD_LENGTHS_BY_LETTER;
        };

        /// The limits of the connection as its properties stand now.
        static std::shared_ptr<const Limits> CurrentLimits(DSI::IConnection* in_connection, bool in_limitsDisabled);

        /// CurrentLimits of limits other than the thread's last: those kept for the connection
        /// (read when there are none), remembered as the thread's last.
        [[gnu::noinline]] static std::shared_ptr<const Limits> FindLimits(
            DSI::IConnection* in_connection,
            bool in_limitsDisabled,
            PSThreadKept& io_threadKept,
            std::uint64_t in_generation);

        /// CurrentLimits of limits not kept: read from the connection, and kept in the thread's
        /// record (when there is one) under the generation they were read with. Out of line,
        /// so that the limits found kept, every statement but a connection's first, take a few
        /// lines of code.
        [[gnu::noinline]] static std::shared_ptr<const Limits> ReadLimits(
            DSI::IConnection* in_connection,
            bool in_limitsDisabled,
            PSThreadKept* io_threadKept,
            std::uint64_t in_generation);

        std::shared_ptr<const Limits> m_limits;
        DSI::IConnection* m_connection;
        std::uint16_t m_selectColumnCount = 0;
        std::uint16_t m_orderByColumnCount = 0;
        std::uint16_t m_groupByColumnCount = 0;
        std::uint16_t m_tableCount = 0;
        bool m_escapesAllowed;
        bool m_limitsDisabled;
    };

    /// The text with its ASCII letters upper-cased and every other character kept, whatever
    /// the process locale (keywords compare this way: "limit" never becomes a dotted I).
    Support::kelvo_wstring PSToUpperAscii(const Support::kelvo_wstring& in_text);
}

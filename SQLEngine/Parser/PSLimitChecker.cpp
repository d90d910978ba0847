/*
 * Reads the limits and the reserved words a connection declares, and refuses statement text or
 * parse nodes that break them by throwing an SQL error. A checker takes its limits from the
 * thread's last result, then from the thread's record, and only then from the connection's
 * properties. The split keyword list is shared by all threads, while the limits found are kept per
 * thread. Name checks work on a string or on raw UTF-8 and build a new string mainly for the error
 * text. RETURN escapes are judged apart from the limits, by a property read afresh for each check.
 */
#include "SQLEngine/Parser/PSLimitChecker.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include "DSI/DSIConnProperties.h"
#include "DSI/IConnection.h"
#include "SQLEngine/Common/SEConnectionKept.h"
#include "SQLEngine/Common/SEInvalidParseTreeException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSThreadKept.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::SQLEngine
{
    using Support::AttributeData;
    using Support::kelvo_wstring;
    using Support::LocalizableString;

    namespace
    {
        // Names the source of the exception thrown for a parse tree of unexpected shape; the line
        // number is added at the throw.
        constexpr const char* LIMIT_CHECKER_UNIT = "PSLimitChecker";

        // Bits of DSI_CONN_RETURN_ESCAPE_CLAUSE: the DML a RETURN escape may hold.
        constexpr std::uint32_t RETURN_SINGLE_VALUE_INSERT = 0x1;
        constexpr std::uint32_t RETURN_MULTI_VALUE_INSERT = 0x4;
        constexpr std::uint32_t RETURN_INSERT_SELECT = 0x10;
        constexpr std::uint32_t RETURN_UPDATE = 0x40;
        constexpr std::uint32_t RETURN_DELETE = 0x100;

        // A property the connection does not have reads as 0 or empty (no limit).
        std::uint32_t ReadUInt32(const DSI::IConnection* in_connection, std::int32_t in_id)
        {
            // A null connection is handled like one without the property. The resulting 0 switches
            // a limit off, but as a bit mask in CheckReturnEscape it means that nothing is
            // supported, so there it refuses instead of allowing.
            const Support::SharedAttributeData value = (nullptr == in_connection) ? nullptr : in_connection->GetProperty(in_id);
            return (nullptr == value) ? 0 : value->GetUInt32Value();
        }

        std::uint16_t ReadUInt16(const DSI::IConnection* in_connection, std::int32_t in_id)
        {
            const Support::SharedAttributeData value = (nullptr == in_connection) ? nullptr : in_connection->GetProperty(in_id);
            return (nullptr == value) ? 0 : value->GetUInt16Value();
        }

        kelvo_wstring ReadWString(const DSI::IConnection* in_connection, std::int32_t in_id)
        {
            const Support::SharedAttributeData value = (nullptr == in_connection) ? nullptr : in_connection->GetProperty(in_id);
            return (nullptr == value) ? kelvo_wstring(u"") : value->GetWStringValue();
        }

        LocalizableString Param(const kelvo_wstring& in_text)
        {
            return LocalizableString(in_text);
        }

        LocalizableString LimitParam(std::uint32_t in_limit)
        {
            return LocalizableString(kelvo_wstring(std::to_string(in_limit).c_str()));
        }

        // The order of the parameters is the order in which the message receives them: the
        // offending text first where there is one, then the limit. Callers rely on this never
        // returning, as they have no code for carrying on after a failed check.
        [[noreturn]] void ThrowLimitError(std::int32_t in_errorCode, std::vector<LocalizableString> in_params)
        {
            SETHROW_SQL_ERROR(SESqlError(static_cast<SESqlErrorType>(in_errorCode)), in_params);
        }

        /// UTF-16 code units of a UTF-8 text: one per character, two for those beyond the
        /// basic plane (four-byte sequences).
        std::uint64_t CountUtf16Units(std::string_view in_text)
        {
            std::uint64_t units = 0;
            for (const char byte : in_text)
            {
                // Plain char may be signed, and a byte such as F0 would then be negative and never
                // reach the comparison with 0xF0.
                const auto unit = static_cast<unsigned char>(byte);
                if (0x80 != (unit & 0xC0))
                {
                    units += (unit >= 0xF0) ? 2 : 1;
                }
            }
            return units;
        }

        /// The bytes with their ASCII letters upper-cased, as PSToUpperAscii does to a string.
        std::string ToUpperAscii(std::string_view in_text)
        {
            std::string upper(in_text);
            for (char& byte : upper)
            {
                byte = PSUpperAsciiByte(byte);
            }
            return upper;
        }

        /// The longest name upper-cased on the stack for the search.
        constexpr std::size_t STACK_NAME_BYTES = 64;

        /// The upper-case words of a keyword list: cut at every comma not escaped by a
        /// backslash, blanks kept as part of the word, empty entries ("a,,b", a trailing
        /// comma) naming no word.
        std::set<kelvo_wstring> SplitKeywords(const kelvo_wstring& in_keywords)
        {
            std::set<kelvo_wstring> words;
            const kelvo_wstring comma(u",");
            std::int32_t position = 0;
            // GetNextToken moves the position on and sets it to -1 after the last token, which
            // ends the loop. An empty list therefore yields at most an empty token, which is
            // dropped.
            while (-1 != position)
            {
                const kelvo_wstring keyword = in_keywords.GetNextToken(position, comma);
                if (0 != keyword.GetLength())
                {
                    // Upper-casing before the insert makes the set drop repeats that differ only
                    // in case: "limit,LIMIT,Rows" gives the two words LIMIT and ROWS. Lookups must
                    // upper-case their word the same way.
                    words.insert(PSToUpperAscii(keyword));
                }
            }
            return words;
        }
    }

    kelvo_wstring PSToUpperAscii(const kelvo_wstring& in_text)
    {
        // A null string is handed back as it is, so that it does not turn into an empty one.
        if (in_text.IsNull())
        {
            return in_text;
        }
        std::u16string units = in_text.GetAsPlatformWString();
        for (char16_t& unit : units)
        {
            if ((u'a' <= unit) && (unit <= u'z'))
            {
                unit = static_cast<char16_t>(unit - (u'a' - u'A'));
            }
        }
        return kelvo_wstring(units);
    }

    // Holds one list only, the latest one: a different list replaces it, and connections with
    // differing lists that take turns cause a new split each time. Checkers still using the
    // replaced set keep it alive through their shared pointer.
    std::shared_ptr<const PSLimitChecker::KeywordSet> PSLimitChecker::SharedKeywordSet(const kelvo_wstring& in_keywords)
    {
        // The words of the list are split once for as long as the statements parsed bring
        // the same list (the connections of a driver all do): every statement makes a checker.
        static std::mutex s_mutex;
        static kelvo_wstring s_keywords;
        static std::shared_ptr<const KeywordSet> s_words;
        {
            // The lock covers just the lookup, not the splitting below. Two threads may thus split
            // the same list at once; both results are equal, and the one stored last stays.
            const std::lock_guard<std::mutex> lock(s_mutex);
            if (s_words && (s_keywords == in_keywords))
            {
                return s_words;
            }
        }
        auto words = std::make_shared<KeywordSet>();
        words->m_words = SplitKeywords(in_keywords);
        for (const kelvo_wstring& word : words->m_words)
        {
            // A lexed name is valid UTF-8, so it can only equal a word that is valid text
            // too: a word with a lone surrogate has no UTF-8 form to match.
            std::string utf8 = word.GetAsUTF8();
            // The round trip through UTF-8 tells valid text from text that was altered in
            // conversion. A word that fails it stays in m_words, where string names are still
            // compared with it. A word that passes is not empty, since SplitKeywords drops empty
            // ones, so front() below has a byte to read.
            if (kelvo_wstring::CreateFromUTF8(utf8) == word)
            {
                const auto first = static_cast<unsigned char>(utf8.front());
                // Lengths are gathered with OR because several words may share a first byte. LIMIT
                // and LEFT set bits 5 and 4 in the entry for 'L', giving 0x30. The size must be
                // taken before the word is moved into the set on the next line.
                words->m_utf8LengthsByFirstByte[first] |= PSKeywordLengthBit(utf8.size());
                words->m_utf8Words.insert(std::move(utf8));
            }
        }
        // The list and its words are replaced under one lock, so a reader never pairs one list
        // with the words of another.
        const std::lock_guard<std::mutex> lock(s_mutex);
        s_keywords = in_keywords;
        s_words = words;
        return words;
    }

    std::shared_ptr<const PSLimitChecker::Limits> PSLimitChecker::CurrentLimits(DSI::IConnection* in_connection, bool in_limitsDisabled)
    {
        // Kept in the thread's one record of the parser: once it is gone in the thread's exit,
        // the limits are read anew and kept nowhere.
        PSThreadKept* const threadKept = PSGetThreadKept();
        // The generation is taken before any property is read. If it moves on during the read, the
        // limits are filed under the older number and the next statement reads them again; taken
        // afterwards, it could mark stale limits as current.
        const std::uint64_t generation = SEConnectionKept<Limits>::GenerationOf(in_connection);
        if (nullptr == threadKept)
        {
            return ReadLimits(in_connection, in_limitsDisabled, nullptr, generation);
        }
        // A generation of 0 does not count: such limits are never kept.
        const int variant = in_limitsDisabled ? 1 : 0;
        // All three parts must match. The variant is among them because one connection can be
        // parsed with and without limits, and the two results differ: with limits disabled nearly
        // every field is 0.
        if ((0 != generation) && (threadKept->m_lastLimitsConnection == in_connection) &&
            (threadKept->m_lastLimitsGeneration == generation) && (threadKept->m_lastLimitsVariant == variant))
        {
            return threadKept->m_lastLimits;
        }
        return FindLimits(in_connection, in_limitsDisabled, *threadKept, generation);
    }

    std::shared_ptr<const PSLimitChecker::Limits> PSLimitChecker::FindLimits(
        DSI::IConnection* in_connection,
        bool in_limitsDisabled,
        PSThreadKept& io_threadKept,
        std::uint64_t in_generation)
    {
        const int variant = in_limitsDisabled ? 1 : 0;
        // A miss comes back as null. ReadLimits then files the new limits in the record itself, so
        // nothing needs to be kept here.
        std::shared_ptr<const Limits> limits = io_threadKept.m_limits.Find(in_connection, in_generation, variant);
        if (!limits)
        {
            limits = ReadLimits(in_connection, in_limitsDisabled, &io_threadKept, in_generation);
        }
        // Set only once the limits are at hand, so an exception from the read leaves the previous
        // entry whole. A generation of 0 is written too, but CurrentLimits tests for it and does
        // not use such an entry.
        io_threadKept.m_lastLimitsConnection = in_connection;
        io_threadKept.m_lastLimitsGeneration = in_generation;
        io_threadKept.m_lastLimitsVariant = variant;
        io_threadKept.m_lastLimits = limits;
        return limits;
    }

    std::shared_ptr<const PSLimitChecker::Limits> PSLimitChecker::ReadLimits(
        DSI::IConnection* in_connection,
        bool in_limitsDisabled,
        PSThreadKept* io_threadKept,
        std::uint64_t in_generation)
    {
        auto limits = std::make_shared<Limits>();
        using namespace DSI;
        // With limits disabled these fields keep their defaults of 0 and empty, so no keyword set
        // is made below either.
        if (!in_limitsDisabled)
        {
            limits->m_keywords = ReadWString(in_connection, DSI_CONN_KEYWORDS);
            limits->m_maxRowSizeIncludesLong = ReadWString(in_connection, DSI_CONN_MAX_ROW_SIZE_INCLUDES_LONG);
            limits->m_maxBinaryLiteralLen = ReadUInt32(in_connection, DSI_CONN_MAX_BINARY_LITERAL_LEN);
            limits->m_maxCharLiteralLen = ReadUInt32(in_connection, DSI_CONN_MAX_CHAR_LITERAL_LEN);
            limits->m_maxIndexSize = ReadUInt32(in_connection, DSI_CONN_MAX_INDEX_SIZE);
            limits->m_maxRowSize = ReadUInt32(in_connection, DSI_CONN_MAX_ROW_SIZE);
            limits->m_maxStatementLen = ReadUInt32(in_connection, DSI_CONN_MAX_STATEMENT_LEN);
            limits->m_maxCatalogNameLen = ReadUInt16(in_connection, DSI_CONN_MAX_CATALOG_NAME_LEN);
            limits->m_maxColumnNameLen = ReadUInt16(in_connection, DSI_CONN_MAX_COLUMN_NAME_LEN);
            limits->m_maxColumnsInGroupBy = ReadUInt16(in_connection, DSI_CONN_MAX_COLUMNS_IN_GROUP_BY);
            limits->m_maxColumnsInIndex = ReadUInt16(in_connection, DSI_CONN_MAX_COLUMNS_IN_INDEX);
            limits->m_maxColumnsInOrderBy = ReadUInt16(in_connection, DSI_CONN_MAX_COLUMNS_IN_ORDER_BY);
            limits->m_maxColumnsInSelect = ReadUInt16(in_connection, DSI_CONN_MAX_COLUMNS_IN_SELECT);
            limits->m_maxColumnsInTable = ReadUInt16(in_connection, DSI_CONN_MAX_COLUMNS_IN_TABLE);
            limits->m_maxCursorNameLen = ReadUInt16(in_connection, DSI_CONN_MAX_CURSOR_NAME_LEN);
            limits->m_maxProcedureNameLen = ReadUInt16(in_connection, DSI_CONN_MAX_PROCEDURE_NAME_LEN);
            limits->m_maxSchemaNameLen = ReadUInt16(in_connection, DSI_CONN_MAX_SCHEMA_NAME_LEN);
            limits->m_maxTableNameLen = ReadUInt16(in_connection, DSI_CONN_MAX_TABLE_NAME_LEN);
            limits->m_maxTablesInSelect = ReadUInt16(in_connection, DSI_CONN_MAX_TABLES_IN_SELECT);
            limits->m_maxUserNameLen = ReadUInt16(in_connection, DSI_CONN_MAX_USER_NAME_LEN);
        }
        // Read outside the block above because the identifier length is enforced even with limits
        // disabled.
        limits->m_maxIdentifierLen = ReadUInt16(in_connection, DSI_CONN_MAX_IDENTIFIER_LEN);

        if (!in_limitsDisabled && (0 != limits->m_keywords.GetLength()))
        {
            // Stays null for an empty list, which the keyword checks take as "nothing is
            // reserved".
            limits->m_keywordSet = SharedKeywordSet(limits->m_keywords);
            // A listed word longer than 31 bytes is no name of 31 bytes or fewer, the only
            // names the bits tell apart.
            for (std::size_t letter = 0; letter < limits->m_keywordLengthsByLetter.size(); ++letter)
            {
                // Adds the listed words to the dialect's own lengths already in the table. A
                // listed LIMIT sets bit 5 (0x20) in entry 11, for 'L'. Without this a listed word
                // could be taken for an unlisted name, and CheckLexedColumnName would then skip
                // its keyword check.
                const std::uint64_t lengths = limits->m_keywordSet->m_utf8LengthsByFirstByte[static_cast<unsigned char>('A' + letter)];
                limits->m_keywordLengthsByLetter[letter] |= static_cast<std::uint32_t>(lengths);
            }
        }
        if (nullptr != io_threadKept)
        {
            // The variant must be numbered as in CurrentLimits and FindLimits, or a later search
            // would miss these limits or find those of the other setting.
            io_threadKept->m_limits.Keep(in_connection, in_generation, in_limitsDisabled ? 1 : 0, limits);
        }
        return limits;
    }

    // The connection is not owned and must outlive the checker: CheckReturnEscape reads a property
    // from it long after the limits were taken.
    PSLimitChecker::PSLimitChecker(DSI::IConnection* in_connection, bool in_escapesAllowed, bool in_limitsDisabled) :
        m_limits(CurrentLimits(in_connection, in_limitsDisabled)),
        m_connection(in_connection),
        m_escapesAllowed(in_escapesAllowed),
        m_limitsDisabled(in_limitsDisabled)
    {
    }

    // Written out because a default copy would carry the counters along, and columns already
    // counted in the source would use up the limits of the copy. The limits are shared as they
    // stand, not looked up again for the connection.
    PSLimitChecker::PSLimitChecker(const PSLimitChecker& in_other) :
        m_limits(in_other.m_limits),
        m_connection(in_other.m_connection),
        m_escapesAllowed(in_other.m_escapesAllowed),
        m_limitsDisabled(in_other.m_limitsDisabled)
    {
    }

    // Both branches give UTF-16 units, so a name meets the same limit whether it comes as a string
    // or as lexed bytes.
    std::uint64_t PSNameText::GetLength() const
    {
        return (nullptr != m_string) ? static_cast<std::uint64_t>(m_string->GetLength()) : CountUtf16Units(m_utf8);
    }

    kelvo_wstring PSNameText::ToWString() const
    {
        return (nullptr != m_string) ? *m_string : kelvo_wstring::CreateFromUTF8(std::string(m_utf8));
    }

    void PSLimitChecker::CheckLexedKeyword(std::string_view in_name) const
    {
        const Limits& limits = *m_limits;
        // The test by first byte and length needs no copy of the name. It can only rule a name
        // out: one that passes may still be no keyword, which the full check decides.
        if ((nullptr != limits.m_keywordSet) && limits.m_keywordSet->MayBeUtf8Word(in_name))
        {
            CheckKeywordViolation(PSNameText(in_name));
        }
    }

    void PSLimitChecker::CheckKeywordViolation(const PSNameText& in_word) const
    {
        const KeywordSet* const keywords = m_limits->m_keywordSet.get();
        if ((nullptr == keywords) || keywords->m_words.empty())
        {
            return;
        }
        // A string is looked up among the words as strings, a lexed name among their UTF-8 forms,
        // so neither has to be converted. The error gets the word as written: "Limit" is matched
        // as LIMIT but reported as "Limit".
        const bool isKeyword = (nullptr != in_word.GetString())
                                   ? (0 != keywords->m_words.count(PSToUpperAscii(*in_word.GetString())))
                                   : keywords->IsUtf8Word(in_word.GetUtf8());
        if (isKeyword)
        {
            ThrowLimitError(SE_ERR_RESERVED_KEYWORD_USED, {Param(in_word.ToWString())});
        }
    }

    bool PSLimitChecker::KeywordSet::IsUtf8Word(std::string_view in_name) const
    {
        if (!MayBeUtf8Word(in_name))
        {
            return false;
        }
        // Longer names are copied to the heap instead, as the stack buffer holds 64 bytes; a name
        // of exactly 64 still fits. The branch is needed because the length filter puts all
        // lengths from 63 on into one bit and so lets long names through.
        if (in_name.size() > STACK_NAME_BYTES)
        {
            return 0 != m_utf8Words.count(ToUpperAscii(in_name));
        }
        char upper[STACK_NAME_BYTES];
        std::transform(in_name.begin(), in_name.end(), upper, PSUpperAsciiByte);
        // The buffer has no terminating zero, so the size must go with it. The set compares with
        // std::less<>, which lets it search by view without building a std::string.
        return 0 != m_utf8Words.count(std::string_view(upper, in_name.size()));
    }

    void PSLimitChecker::CheckNameLength(const PSNameText& in_name, std::uint16_t in_limit, std::int32_t in_errorCode) const
    {
        // Lexed UTF-8 has no more UTF-16 units than bytes: a name short in bytes needs no count.
        const bool isShortLexed = (nullptr == in_name.GetString()) && (in_name.GetUtf8().size() <= in_limit);
        if (IsLimitActive(in_limit) && !isShortLexed && (in_name.GetLength() > in_limit))
        {
            ThrowLimitError(in_errorCode, {Param(in_name.ToWString()), LimitParam(in_limit)});
        }
    }

    void PSLimitChecker::CheckCatalogNameLength(const PSNameText& in_name) const
    {
        CheckNameLength(in_name, m_limits->m_maxCatalogNameLen, SE_ERR_MAX_CATALOG_NAME_LEN_EXCEEDED);
    }

    // Also reached through the member pointer in CheckLexedColumnName, once a name has more bytes
    // than the limit. More bytes need not mean more characters, so the name may still pass here.
    void PSLimitChecker::CheckColumnNameLength(const PSNameText& in_name) const
    {
        CheckNameLength(in_name, m_limits->m_maxColumnNameLen, SE_ERR_MAX_COLUMN_NAME_LEN_EXCEEDED);
    }

    void PSLimitChecker::CheckSchemaNameLength(const PSNameText& in_name) const
    {
        CheckNameLength(in_name, m_limits->m_maxSchemaNameLen, SE_ERR_MAX_SCHEMA_NAME_LEN_EXCEEDED);
    }

    void PSLimitChecker::CheckTableNameLength(const PSNameText& in_name) const
    {
        CheckNameLength(in_name, m_limits->m_maxTableNameLen, SE_ERR_MAX_TABLE_NAME_LEN_EXCEEDED);
    }

    void PSLimitChecker::CheckProcedureNameLength(const PSNameText& in_name) const
    {
        CheckNameLength(in_name, m_limits->m_maxProcedureNameLen, SE_ERR_MAX_PROCEDURE_NAME_LEN_EXCEEDED);
    }

    // Measures the text up to its terminating zero and hands it to the inline overload, which
    // counts units only if the bytes exceed the limit.
    void PSLimitChecker::CheckIdentifierLength(const char* in_identifier) const
    {
        KELVO_ASSERT(nullptr != in_identifier);
        CheckIdentifierLength(std::string_view(in_identifier));
    }

    void PSLimitChecker::CheckLongIdentifierLength(std::string_view in_identifier) const
    {
        // Checked even with limits disabled; 0 still means no limit.
        const auto limit = m_limits->m_maxIdentifierLen;
        // The inline caller has already let a limit of 0 pass, so there is no test for it here; a
        // direct call with 0 would refuse any text that is not empty.
        if (CountUtf16Units(in_identifier) > limit)
        {
            ThrowLimitError(
                SE_ERR_MAX_IDENTIFIER_LEN_EXCEEDED,
                {Param(kelvo_wstring::CreateFromUTF8(std::string(in_identifier))), LimitParam(limit)});
        }
    }

    void PSLimitChecker::CheckCharLiteralLength(const char* in_literal) const
    {
        KELVO_ASSERT(nullptr != in_literal);
        // Counts bytes, unlike the name checks: a two-byte letter uses 2 of this limit but 1 of a
        // name's. The quotes count as well, so 'abc' has length 5.
        if (IsLimitActive(m_limits->m_maxCharLiteralLen) && (std::char_traits<char>::length(in_literal) > m_limits->m_maxCharLiteralLen))
        {
            ThrowLimitError(
                SE_ERR_MAX_CHAR_LITERAL_LEN_EXCEEDED,
                {Param(kelvo_wstring::CreateFromUTF8(in_literal)), LimitParam(m_limits->m_maxCharLiteralLen)});
        }
    }

    void PSLimitChecker::ThrowStatementTooLong(std::uint32_t in_limit)
    {
        ThrowLimitError(SE_ERR_MAX_STATEMENT_LEN_EXCEEDED, {LimitParam(in_limit)});
    }

    void PSLimitChecker::ThrowCountExceeded(std::uint16_t in_limit, std::int32_t in_errorCode)
    {
        ThrowLimitError(in_errorCode, {LimitParam(in_limit)});
    }

    // The counters only ever grow otherwise, so columns and tables counted before would add to
    // those that follow. Limits and settings are left alone.
    void PSLimitChecker::ResetCounters()
    {
        m_selectColumnCount = 0;
        m_orderByColumnCount = 0;
        m_groupByColumnCount = 0;
        m_tableCount = 0;
    }

    void PSLimitChecker::CheckReturnEscape(const PSParseNode& in_returnEscapeNode) const
    {
        KELVO_ASSERT(in_returnEscapeNode.GetNonTerminalType() == PS_NT_RETURN_ESCAPE);
        KELVO_ASSERT(
            (in_returnEscapeNode.GetChildCount() == 2) &&
            (in_returnEscapeNode.GetChild(0)->GetNonTerminalType() == PS_NT_COLUMN_NAME_LIST));

        // Read from the connection and not from m_limits, and tested without IsLimitActive, so the
        // answer does not depend on whether limits are disabled.
        const std::uint32_t supported = ReadUInt32(m_connection, DSI::DSI_CONN_RETURN_ESCAPE_CLAUSE);
        const auto require = [supported](std::uint32_t in_bits, SESqlErrorType in_error)
        {
            // Every requested bit must be set, not just one of them. For 0x5 a mask of 0x4 leaves
            // 0x4 and is refused, while 0x15 leaves 0x5 and passes.
            if (in_bits != (supported & in_bits))
            {
                SETHROW_SQL_ERROR(SESqlError(in_error));
            }
        };

        const PSParseNode& dmlStatement = *in_returnEscapeNode.GetChild(1);
        // The type is used only for a parent node; any other node gives -1, matches no case and
        // ends in the exception below.
        switch ((PS_DT_PARENT == dmlStatement.GetDataType()) ? dmlStatement.GetNonTerminalType() : -1)
        {
            case PS_NT_DELETE_STATEMENT_SEARCHED:
                require(RETURN_DELETE, SE_ERR_REC_DELETE_NOT_SUPPORTED);
                return;

            case PS_NT_UPDATE_STATEMENT_SEARCHED:
                require(RETURN_UPDATE, SE_ERR_REC_UPDATE_NOT_SUPPORTED);
                return;

            case PS_NT_INSERT_STATEMENT:
            {
                KELVO_ASSERT(
                    (dmlStatement.GetChildCount() == 2) &&
                    (dmlStatement.GetChild(1)->GetNonTerminalType() == PS_NT_INSERT_LIST));
                const PSParseNode& insertList = *dmlStatement.GetChild(1);
                // Must come before the child count is asserted and the second child is read, since
                // the flag takes the place of the whole list.
                if (PS_DT_FLAG == insertList.GetDataType())
                {
                    // INSERT ... DEFAULT VALUES: the flag stands where the insert list would,
                    // and inserts one row.
                    KELVO_ASSERT(PS_FLAG_DEFAULT == insertList.GetFlagValue());
                    require(RETURN_SINGLE_VALUE_INSERT, SE_ERR_REC_SINGLE_VALUE_INSERT_NOT_SUPPORTED);
                    return;
                }
                KELVO_ASSERT(insertList.GetChildCount() == 2);
                const PSParseNode& source = *insertList.GetChild(1);
                // DEFAULT can also stand as the source inside an insert list; it is judged as a
                // single-row insert, like the flag above.
                if ((PS_DT_FLAG == source.GetDataType()) && (PS_FLAG_DEFAULT == source.GetFlagValue()))
                {
                    require(RETURN_SINGLE_VALUE_INSERT, SE_ERR_REC_SINGLE_VALUE_INSERT_NOT_SUPPORTED);
                    return;
                }
                if ((PS_DT_PARENT == source.GetDataType()) && (PS_NT_TABLE_VALUE_LIST == source.GetNonTerminalType()))
                {
                    KELVO_ASSERT(source.GetChildCount());
                    // Each child of the value list counts as one row. Several rows need both
                    // insert bits, 0x1 | 0x4 = 0x5, so a data source that declares only 0x4 is
                    // refused with the multi-value error.
                    if (1 == source.GetChildCount())
                    {
                        require(RETURN_SINGLE_VALUE_INSERT, SE_ERR_REC_SINGLE_VALUE_INSERT_NOT_SUPPORTED);
                    }
                    else
                    {
                        require(RETURN_SINGLE_VALUE_INSERT | RETURN_MULTI_VALUE_INSERT,
                                SE_ERR_REC_MULTI_VALUE_INSERT_NOT_SUPPORTED);
                    }
                    return;
                }
                // Any source that is neither DEFAULT nor a value list counts as INSERT ... SELECT.
                // A new kind of source needs its own branch above, or it will be judged by this
                // bit.
                require(RETURN_INSERT_SELECT, SE_ERR_REC_INSERT_SELECT_NOT_SUPPORTED);
                return;
            }

            default:
                // Reports a malformed tree and not an unsupported feature: the node holds
                // something other than a searched DELETE, a searched UPDATE or an INSERT.
                KELVO_THROW(SEInvalidParseTreeException(SEMakeSourceParams(LIMIT_CHECKER_UNIT, __LINE__)));
        }
    }
}

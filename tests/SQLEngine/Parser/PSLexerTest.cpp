#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/TurkishLocaleChild.h"
#include "ParserTestSupport.h"
#include "SQLEngine/Parser/PSKeywords.h"
#include "SQLEngine/Parser/PSParserException.h"

extern char** environ;

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::NO_VALUE;
    using KelvoTest::ScannedToken;

    struct TokenCase
    {
        const char* m_name;
        std::string m_text;
        std::vector<ScannedToken> m_tokens;
    };

    /// Columns: a token's first column follows the previous token's last, and its last column
    /// is 1 plus the bytes scanned through it, comments and blanks included.
    const std::vector<TokenCase>& TokenCases()
    {
        static const std::vector<TokenCase> s_cases = {
            {"ApproximateNumber", "12.5e3", {{T_APPROX_NUM_LIT, "12.5e3", 2, 7}}},
            {"ExponentWithoutDigits", "1e", {{T_USINT_LIT, "1", 2, 2}, {T_IDENTIFIER, "e", 3, 3}}},
            {"TwoPoints", "1.5.6", {{T_DECNUM_LIT, "1.5", 2, 4}, {T_DECNUM_LIT, ".6", 5, 6}}},
            {"BareHexPrefix", "0x", {{T_HEX_LIT, "0x", 2, 3}}},
            {"HexThenWord", "0x1G", {{T_HEX_LIT, "0x1", 2, 4}, {T_IDENTIFIER, "G", 5, 5}}},
            {"LargestSignedInteger", "9223372036854775807", {{T_USINT_LIT, "9223372036854775807", 2, 20}}},
            {"OneBeyond", "9223372036854775808", {{T_DECNUM_LIT, "9223372036854775808", 2, 20}}},
            {"TwentyDigits", "10000000000000000000", {{T_DECNUM_LIT, "10000000000000000000", 2, 21}}},
            {"LeadingZerosCount", "00001", {{T_USINT_LIT, "00001", 2, 6}}},
            {"NotNewlineTabLike", "NOT\n\tLIKE", {{T_NOTLIKE, NO_VALUE, 2, 10}}},
            {"NotLikeEndsAWord", "NOT likes", {{T_NOT, NO_VALUE, 2, 4}, {T_IDENTIFIER, "likes", 6, 10}}},
            {"NotLikeThenName", "not like_x", {{T_NOT, NO_VALUE, 2, 4}, {T_IDENTIFIER, "like_x", 6, 11}}},
            {"NotLikeGlued", "NOTLIKE", {{T_IDENTIFIER, "NOTLIKE", 2, 8}}},
            {"TsiWordAnyCase", "sql_tsi_day", {{T_TSIDATATYPE, "sql_tsi_day", 2, 12}}},
            {"TsiWordWithDigit", "SQL_TSI_DAY1", {{T_IDENTIFIER, "SQL_TSI_DAY1", 2, 13}}},
            {"DoubleQuoted", "\"a\"\"b\"", {{T_QIDENTIFIER, "a\"b", 2, 7}}},
            {"Bracketed", "[a]]b[[c]", {{T_QIDENTIFIER, "a]b[c", 2, 10}}},
            {"Backquoted", "`a``b`", {{T_QIDENTIFIER, "a`b", 2, 7}}},
            {"EmptyDelimited", "\"\"", {{T_QIDENTIFIER, "", 2, 3}}},
            {"DoubledQuote", "'it''s'", {{T_CHAR_STR_LIT, "'it's'", 2, 8}}},
            {"OnlyAQuote", "''''", {{T_CHAR_STR_LIT, "'''", 2, 5}}},
            // A backslash escapes the character after it, as the server reads a text.
            {"BackslashControls", "'a\\tb\\n\\r\\b\\Z'", {{T_CHAR_STR_LIT, "'a\tb\n\r\b\x1A'", 2, 15}}},
            {"BackslashQuoteAndBackslash", "'\\'' '\\\\' 'a\\\\''b'",
             {{T_CHAR_STR_LIT, "'''", 2, 5}, {T_CHAR_STR_LIT, "'\\'", 7, 10}, {T_CHAR_STR_LIT, "'a\\'b'", 12, 19}}},
            {"BackslashOfAnyOtherCharacter", "'\\q\\\"\\x41\\4\\18\\u00zz'", {{T_CHAR_STR_LIT, "'q\"x41418u00zz'", 2, 22}}},
            {"BackslashKeptBeforeLikeWildcards", "'\\%\\_'", {{T_CHAR_STR_LIT, "'\\%\\_'", 2, 7}}},
            {"BackslashCodePoints", "'\\u00e9\\u00C9\\U0001F600\\uD83D\\uDE00\\101\\1010\\177'",
             {{T_CHAR_STR_LIT, "'\xC3\xA9\xC3\x89\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "AA0\x7F'", 2, 50}}},
            {"BackslashBeyondTheCodePoints", "'\\U00110000\\201'", {{T_CHAR_STR_LIT, "'U00110000201'", 2, 17}}},
            // No token holds a NUL: a text that would is no literal.
            {"BackslashNulIsInvalid", "'a\\0'", {{T_INVALID_CHAR, NO_VALUE, 2, 6}}},
            // The backslash of a LIKE escape clause ends its text, a later quote or not.
            {"LikeEscapeBackslash", "'\\'}", {{T_CHAR_STR_LIT, "'\\'", 2, 4}, {'}', NO_VALUE, 5, 5}}},
            {"LikeEscapeBackslashThenText", "'\\' } 'x'",
             {{T_CHAR_STR_LIT, "'\\'", 2, 4}, {'}', NO_VALUE, 6, 6}, {T_CHAR_STR_LIT, "'x'", 8, 10}}},
            {"SqlEscapeBackslash", "ESCAPE '\\' AND 'x'",
             {{T_ESCAPE, NO_VALUE, 2, 7}, {T_CHAR_STR_LIT, "'\\'", 9, 11}, {T_AND, NO_VALUE, 13, 15}, {T_CHAR_STR_LIT, "'x'", 17, 19}}},
            // The text of a {native} escape goes to the server as written: its backslashes
            // are the server's to read; the same word outside the escape changes nothing.
            {"NativeTextKeepsItsBackslashes", "{ NATIVE 'a\\tb\\\\'''}",
             {{'{', NO_VALUE, 2, 2}, {T_NATIVE, "NATIVE", 4, 9}, {T_CHAR_STR_LIT, "'a\\tb\\\\''", 11, 20}, {'}', NO_VALUE, 21, 21}}},
            {"NativeWordWithoutTheEscape", "native 'a\\tb'", {{T_NATIVE, "native", 2, 7}, {T_CHAR_STR_LIT, "'a\tb'", 9, 14}}},
            // Elsewhere the quote and backslash open a text that does not end.
            {"BackslashQuoteOpensAText", "'\\' x", {{T_INVALID_CHAR, NO_VALUE, 2, 2}, {'\\', NO_VALUE, 3, 3}, {T_INVALID_CHAR, NO_VALUE, 4, 4}, {T_IDENTIFIER, "x", 6, 6}}},
            {"UnpairedQuote", "'a", {{T_INVALID_CHAR, NO_VALUE, 2, 2}, {T_IDENTIFIER, "a", 3, 3}}},
            {"NulIsInvalid",
             std::string("a\0b", 3),
             {{T_IDENTIFIER, "a", 2, 2}, {T_INVALID_CHAR, NO_VALUE, 3, 3}, {T_IDENTIFIER, "b", 4, 4}}},
            {"NulEndsNoLiteral",
             std::string("'a\0b'", 5),
             {{T_INVALID_CHAR, NO_VALUE, 2, 2},
              {T_IDENTIFIER, "a", 3, 3},
              {T_INVALID_CHAR, NO_VALUE, 4, 4},
              {T_IDENTIFIER, "b", 5, 5},
              {T_INVALID_CHAR, NO_VALUE, 6, 6}}},
            {"UnterminatedBlockComment",
             "DELETE FROM t /* WHERE id = 5",
             {{T_DELETE, NO_VALUE, 2, 7},
              {T_FROM, NO_VALUE, 9, 12},
              {T_IDENTIFIER, "t", 14, 14},
              {T_INVALID_CHAR, NO_VALUE, 31, 30}}},
            {"CommentsAreSkipped", "/* c */a -- rest", {{T_IDENTIFIER, "a", 9, 9}}},
            {"HashComment", "a ## b\nc", {{T_IDENTIFIER, "a", 2, 2}, {T_IDENTIFIER, "c", 9, 9}}},
            {"ReservedKeywordHasNoValue", "select", {{T_SELECT, NO_VALUE, 2, 7}}},
            {"RelaxedKeywordKeepsItsCase", "Limit", {{T_LIMIT, "Limit", 2, 6}}},
            {"MultiByteName", "\xC3\xB1" "ame", {{T_IDENTIFIER, "\xC3\xB1" "ame", 2, 6}}},
            {"Operators",
             "a||b<>c!=d<=e;",
             {{T_IDENTIFIER, "a", 2, 2},
              {T_CONCAT, NO_VALUE, 3, 4},
              {T_IDENTIFIER, "b", 5, 5},
              {T_NE, NO_VALUE, 6, 7},
              {T_IDENTIFIER, "c", 8, 8},
              {T_NE, NO_VALUE, 9, 10},
              {T_IDENTIFIER, "d", 11, 11},
              {T_LE, NO_VALUE, 12, 13},
              {T_IDENTIFIER, "e", 14, 14},
              {T_SEMICOLON, NO_VALUE, 15, 15}}},
            {"EscapeMarkers", "{--(**)--}", {{'{', NO_VALUE, 2, 2}, {T_SVBEGIN, NO_VALUE, 3, 6}, {T_SVEND, NO_VALUE, 7, 10}, {'}', NO_VALUE, 11, 11}}},
            {"BlanksThenListOfNames",
             " \t\r\n(a1,_b)+?",
             {{'(', NO_VALUE, 6, 6},
              {T_IDENTIFIER, "a1", 7, 8},
              {',', NO_VALUE, 9, 9},
              {T_IDENTIFIER, "_b", 10, 11},
              {')', NO_VALUE, 12, 12},
              {'+', NO_VALUE, 13, 13},
              {'?', NO_VALUE, 14, 14}}},
            {"DigitsThenWord", "12ab", {{T_USINT_LIT, "12", 2, 3}, {T_IDENTIFIER, "ab", 4, 5}}},
            {"DigitsThenPoint", "12.", {{T_DECNUM_LIT, "12.", 2, 4}}},
            {"DigitsThenExponent", "7E2", {{T_APPROX_NUM_LIT, "7E2", 2, 4}}},
            {"NotAloneIsTheKeyword", "not x", {{T_NOT, NO_VALUE, 2, 4}, {T_IDENTIFIER, "x", 6, 6}}},
            {"NotLikeAfterBlanks", "  Not Like", {{T_NOTLIKE, NO_VALUE, 4, 11}}},
            {"TsiPrefixAfterName", "a sql_tsi_hour", {{T_IDENTIFIER, "a", 2, 2}, {T_TSIDATATYPE, "sql_tsi_hour", 4, 15}}},
            {"CommentAfterMinusAndStar", "a-b*c--d", {{T_IDENTIFIER, "a", 2, 2}, {'-', NO_VALUE, 3, 3}, {T_IDENTIFIER, "b", 4, 4}, {'*', NO_VALUE, 5, 5}, {T_IDENTIFIER, "c", 6, 6}}},
            {"BlanksAtTheEnd", "a  ", {{T_IDENTIFIER, "a", 2, 2}}},
        };
        return s_cases;
    }

    class LexerTokens : public KelvoTest::ParserFixture, public ::testing::WithParamInterface<TokenCase>
    {
    };

    TEST_P(LexerTokens, CodesValuesAndColumns)
    {
        EXPECT_EQ(GetParam().m_tokens, Scan(GetParam().m_text));
    }

    TEST_P(LexerTokens, TheRulesAloneReadTheSame)
    {
        // The usual tokens are read without the scanner's automaton: what the rules make of
        // the same text is the reference.
        EXPECT_EQ(Scan(GetParam().m_text, true, true), Scan(GetParam().m_text));
    }

    INSTANTIATE_TEST_SUITE_P(
        Table,
        LexerTokens,
        ::testing::ValuesIn(TokenCases()),
        [](const ::testing::TestParamInfo<TokenCase>& in_info) { return std::string(in_info.param.m_name); });

    using LexerFixture = KelvoTest::ParserFixture;

    TEST_F(LexerFixture, TheRulesAloneReadWhatTheQuickScanReads)
    {
        // Texts at the quick scan's edges: every operator it reads and its neighbours, words
        // an earlier rule may take, numbers a longer rule may take, blanks before the end.
        const char* const texts[] = {
            "a>=b>c<d=e}<", "x==y;;<>>=<=>", "a<>b!=c>d", "not", "Not\tlike", "NOTLIKE", "sql_tsi_day,", "Sql_Tsi_Day2 x",
            "1.e", "1e+", "0X1f", "12,3)", "{fn f(1)}", "(a)--x", "a/*b*/ c", "\x80\xff" "1 2", "\t\r\n",
            // An escape's brace and the LIKE escape clause's, which only the word after it tells apart.
            "{escape '!'}", "{ \n\tESCAPE '!'}", "{escapes}", "{escape", "{ e}", "{E", "{", "{{fn", "{ fn x}", "a{b", "{\t",
        };
        for (const char* text : texts)
        {
            EXPECT_EQ(Scan(text, true, true), Scan(text)) << text;
            EXPECT_EQ(Scan(text, false, true), Scan(text, false)) << text;
        }
    }

    TEST_F(LexerFixture, EscapeOpenersAreInvalidWhereEscapesAreNotAllowed)
    {
        // Never the end of the input: the rest of the statement must not be dropped.
        const std::vector<ScannedToken> expected = {
            {T_INVALID_CHAR, NO_VALUE, 2, 2},
            {T_IDENTIFIER, "a", 3, 3},
            {T_INVALID_CHAR, NO_VALUE, 4, 7},
            {T_IDENTIFIER, "b", 8, 8}};
        EXPECT_EQ(expected, Scan("{a--(*b", false));
    }

    TEST_F(LexerFixture, UnknownTsiWordIsRefused)
    {
        for (const char* word : {"SQL_TSI_DAYS", "sql_tsi_", "Sql_Tsi_Fortnight"})
        {
            const KelvoTest::Failure failure = CaptureFailure([&] { Scan(word); });
            EXPECT_TRUE(failure.m_thrown) << word;
            EXPECT_EQ("InvalidSqlDataTypeSpecified", failure.m_keyOrText) << word;
            EXPECT_EQ(Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, failure.m_state) << word;
            EXPECT_EQ(std::vector<std::string>{word}, failure.m_parameters) << word;
        }
    }

    TEST_F(LexerFixture, NamesAndLiteralsAreCheckedAgainstTheLimits)
    {
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_IDENTIFIER_LEN, 3);
        SetUInt32Property(Kelvo::DSI::DSI_CONN_MAX_CHAR_LITERAL_LEN, 4);
        EXPECT_EQ(1U, Scan("abc").size());
        EXPECT_EQ("MaxIdentifierLenExceeded", CaptureFailure([&] { Scan("abcd"); }).m_keyOrText);
        // Delimiters do not count, doubled ones count once.
        EXPECT_EQ(1U, Scan("\"a\"\"b\"").size());
        EXPECT_EQ("MaxIdentifierLenExceeded", CaptureFailure([&] { Scan("[abcd]"); }).m_keyOrText);
        // A reserved word is no name; a relaxed keyword is.
        EXPECT_EQ(1U, Scan("SELECT").size());
        EXPECT_EQ("MaxIdentifierLenExceeded", CaptureFailure([&] { Scan("LIMIT"); }).m_keyOrText);
        // Literals count their quotes.
        EXPECT_EQ(1U, Scan("'ab'").size());
        EXPECT_EQ("MaxCharLiteralLenExceeded", CaptureFailure([&] { Scan("'abc'"); }).m_keyOrText);
    }

    TEST_F(LexerFixture, FailingScansLeaveNoAllocationBehind)
    {
        PSLimitChecker checker(m_connection.get(), true, false);
        PSParseTreeBuilder builder(m_connection.get(), checker, kelvo_wstring(u""));
        const auto failOnce = [&]
        {
            EXPECT_TRUE(CaptureFailure([&] { ScanWith(builder, "SELECT a /* x */ FROM SQL_TSI_NONE"); }).m_thrown);
        };
        failOnce();
        const std::size_t held = builder.GetLexer().GetAllocator().GetAllocationCount();
        for (int i = 0; i < 999; ++i)
        {
            failOnce();
        }
        EXPECT_EQ(held, builder.GetLexer().GetAllocator().GetAllocationCount());

        // The next statement starts in the normal state even after a comment was cut short.
        ScanWith(builder, "a /* open");
        const std::vector<ScannedToken> expected = {{T_IDENTIFIER, "b", 2, 2}};
        EXPECT_EQ(expected, ScanWith(builder, "b"));
    }

    TEST_F(LexerFixture, TheNextStatementOfAThreadScansOnlyItsOwnText)
    {
        // A thread's builders share one scanner in turn; whatever the statement before left
        // behind (a cut comment, a scan stopped by an error, a large text), the next one
        // starts afresh.
        const std::vector<std::string> previous = {
            "a /* open", "SELECT a FROM SQL_TSI_NONE", "SELECT 'unterminated", std::string(100000, 'x') + " y", ""};
        const std::vector<ScannedToken> expected = {{T_IDENTIFIER, "b", 2, 2}, {T_USINT_LIT, "1", 4, 4}};
        for (const std::string& text : previous)
        {
            SCOPED_TRACE(text.substr(0, 40));
            (void)CaptureFailure([&] { Scan(text); });
            EXPECT_EQ(expected, Scan("b 1"));
        }

        // A builder made while another holds the kept scanner gets one of its own.
        PSLimitChecker checker(m_connection.get(), true, false);
        PSParseTreeBuilder outer(m_connection.get(), checker, kelvo_wstring(u""));
        PSParseTreeBuilder inner(m_connection.get(), checker, kelvo_wstring(u""));
        EXPECT_NE(outer.GetLexer().GetScanner(), inner.GetLexer().GetScanner());
        (void)ScanWith(outer, "a /* open");
        EXPECT_EQ(expected, ScanWith(inner, "b 1"));
    }

    TEST(LexerFatalError, ThrowsAParserLogicError)
    {
        try
        {
            PSThrowScannerFatalError("flex scanner jammed");
            FAIL() << "returned";
        }
        catch (const PSParserLogicException& exception)
        {
            EXPECT_EQ(kelvo_wstring(u"LexerFatalError"), exception.GetMessageKeyOrText());
            ASSERT_EQ(1U, exception.GetMessageParameters().size());
            EXPECT_EQ(kelvo_wstring(u"flex scanner jammed"), exception.GetMessageParameters()[0]);
            EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, exception.GetDiagState());
        }
    }

    TEST(Keywords, FoundWhateverTheAsciiCase)
    {
        for (const char* word : {"select", "SeLeCt", "SELECT"})
        {
            const PSKeyword* keyword = PSFindKeyword(word, static_cast<int>(std::char_traits<char>::length(word)));
            ASSERT_NE(nullptr, keyword) << word;
            EXPECT_EQ(T_SELECT, keyword->m_token);
            EXPECT_TRUE(keyword->m_isReserved);
        }
        EXPECT_EQ(T_VAR_POP, PSFindKeyword("var_pop", 7)->m_token);
        EXPECT_FALSE(PSFindKeyword("limit", 5)->m_isReserved);
        EXPECT_EQ(nullptr, PSFindKeyword("selects", 7));
        // A dotless or dotted I is no ASCII letter.
        EXPECT_EQ(nullptr, PSFindKeyword("L\xC4\xB0MIT", 6));
        EXPECT_TRUE(PSIsTsiWord("sql_tsi_frac_second", 19));
        EXPECT_FALSE(PSIsTsiWord("sql_tsi_days", 12));
    }

    TEST(Keywords, EveryKeywordIsFoundInAnyCaseAndNoWordNextToOne)
    {
        // The dialect's keywords: each is found, lower- or upper-case, and a word one letter
        // longer or shorter (a name such as COUNTS or COUN) is none.
        const char* const keywords[] = {
            "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AVG", "BETWEEN", "BREADTH", "BY", "CALL", "CASCADE",
            "CASE", "CAST", "CATALOG", "CHECK", "COALESCE", "COLUMN", "COLUMNS", "CONSTRAINT", "CONVERT",
            "CORRESPONDING", "COUNT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
            "CYCLE", "DATE", "DAY", "DAYOFWEEK", "DEFAULT", "DELETE", "DEPTH", "DESC", "DISTINCT", "DROP", "ELSE",
            "END", "ESCAPE", "EXCEPT", "EXCLUDE", "EXISTS", "EXTRACT", "FIRST", "FN", "FOR", "FOREIGN", "FORMAT",
            "FROM", "FULL", "GRANT", "GROUP", "HAVING", "HOUR", "IF", "IN", "INCLUDE", "INDEX", "INNER", "INSERT",
            "INTERSECT", "INTERVAL", "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE", "LIMIT", "MATCHED", "MAX", "MERGE",
            "MIN", "MINUTE", "MONTH", "NATIVE", "NOT", "NULL", "NULLIF", "NULLS", "ON", "OPTION", "OR", "ORDER",
            "OUTER", "PASSING", "PERCENT", "PIVOT", "POSITION", "PRIMARY", "PRIVILEGES", "PROCEDURE", "PUBLIC",
            "QUARTER", "RECURSIVE", "REFERENCES", "RESTRICT", "RETURN", "RETURNING", "REVOKE", "RIGHT", "SCHEMA",
            "SEARCH", "SECOND", "SELECT", "SET", "SOME", "STDDEV", "STDDEV_POP", "SUM", "SVBEGIN", "SVEND", "TABLE",
            "THEN", "TIME", "TIMESTAMP", "TIMESTAMPADD", "TIMESTAMPDIFF", "TO", "TOP", "UNION", "UNIQUE", "UNPIVOT",
            "UPDATE", "UPSERT", "USAGE", "USER", "USING", "VALUES", "VAR", "VAR_POP", "VIEW", "WEEK", "WHEN",
            "WHERE", "WITH", "YEAR"};
        static_assert(std::size(keywords) == 140);
        for (const std::string upper : keywords)
        {
            std::string lower = upper;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](char in_c) { return static_cast<char>(std::tolower(in_c)); });
            for (const std::string& word : {upper, lower})
            {
                const PSKeyword* keyword = PSFindKeyword(word.data(), static_cast<int>(word.size()));
                ASSERT_NE(nullptr, keyword) << word;
                EXPECT_EQ(upper, keyword->m_word);
            }
            const std::string longer = upper + "S";
            const PSKeyword* plural = PSFindKeyword(longer.data(), static_cast<int>(longer.size()));
            EXPECT_TRUE((nullptr == plural) || (longer == plural->m_word)) << longer;
            const PSKeyword* shorter = PSFindKeyword(upper.data(), static_cast<int>(upper.size() - 1));
            EXPECT_TRUE((nullptr == shorter) || (upper.substr(0, upper.size() - 1) == shorter->m_word)) << upper;
        }
        EXPECT_EQ(nullptr, PSFindKeyword("c1", 2));
        EXPECT_EQ(nullptr, PSFindKeyword("_select", 7));
        EXPECT_EQ(nullptr, PSFindKeyword("CURRENT_TIMESTAMPS", 18));
    }

    TEST(Keywords, AWordIsAKeywordOnlyWhenEveryByteMatches)
    {
        // Keywords of one first letter and length that share their first eight bytes, and
        // words that differ from a keyword in one byte only, before, at or after the eighth.
        const struct
        {
            const char* m_word;
            const char* m_keyword; // null: no keyword
        } cases[] = {
            {"current_time", "CURRENT_TIME"},
            {"Current_Date", "CURRENT_DATE"},
            {"CURRENT_DATX", nullptr},
            {"CURRENT_XATE", nullptr},
            {"current_timestamp", "CURRENT_TIMESTAMP"},
            {"CURRENT_TIMESTAMQ", nullptr},
            {"TimestampAdd", "TIMESTAMPADD"},
            {"TIMESTAMPADX", nullptr},
            {"TIMESTAMX", nullptr},
            {"TIMESTAMP", "TIMESTAMP"},
            {"stddev_pop", "STDDEV_POP"},
            {"STDDEV_PUP", nullptr},
            {"PRIVILEGEX", nullptr},
            {"SELECU", nullptr},
            {"SELECT", "SELECT"},
            {"XELECT", nullptr},
            {"WHXRE", nullptr},
            {"BETWXEN", nullptr},
            {"between", "BETWEEN"},
            {"ASX", nullptr},
            {"Asc", "ASC"},
            {"OX", nullptr},
        };
        for (const auto& entry : cases)
        {
            const PSKeyword* keyword = PSFindKeyword(entry.m_word, static_cast<int>(std::strlen(entry.m_word)));
            if (nullptr == entry.m_keyword)
            {
                EXPECT_EQ(nullptr, keyword) << entry.m_word;
                continue;
            }
            ASSERT_NE(nullptr, keyword) << entry.m_word;
            EXPECT_STREQ(entry.m_keyword, keyword->m_word) << entry.m_word;
        }
    }

    TEST(Keywords, AShortWordReadWithTheBytesAfterItIsLookedUpAlike)
    {
        // A word of up to eight bytes is read with the bytes after it (here letters, which
        // would make a longer keyword or none): every keyword, its lower case, one byte
        // shorter, one byte changed (to a letter or a non-ASCII byte) and with non-ASCII or
        // underscore heads, each as the search that reads only the word finds it.
        std::vector<std::string> words = {"_and", "\xC4\xB0s", "a\xC4\xB0", "\x80", "x", "c1", "c20", "cost_wid", "wherewhe"};
        for (const PSBucketedKeyword& bucketed : PS_KEYWORD_BUCKETED)
        {
            const PSKeyword* const keyword = &bucketed.m_keyword;
            const std::string upper = keyword->m_word;
            std::string lower = upper;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](char in_c) { return static_cast<char>(std::tolower(in_c)); });
            std::string changed = upper;
            changed.back() = static_cast<char>((changed.back() == 'Z') ? 'A' : (changed.back() + 1));
            std::string highByte = lower;
            highByte.back() = static_cast<char>(0xC4);
            words.insert(words.end(), {upper, lower, upper.substr(0, upper.size() - 1), changed, highByte});
        }
        for (const std::string& word : words)
        {
            if (word.empty() || (word.size() > 8))
            {
                continue;
            }
            for (const std::string& after : {std::string("SELECT__"), std::string("s"), std::string(1, '\0')})
            {
                const std::string text = word + after + std::string(8, 'E');
                const PSKeyword* const alone = PSFindKeyword(word.data(), static_cast<int>(word.size()));
                EXPECT_EQ(alone, PSFindKeyword(text.data(), static_cast<int>(word.size()), text.data() + text.size())) << word << after;
            }
        }
    }

    /// Runs in the child process of the next test, under a Turkish locale: "limit" is still
    /// the keyword LIMIT, and a keyword list naming it still refuses it.
    TEST_F(LexerFixture, TurkishLocaleChild)
    {
        if (nullptr == std::getenv("KELVO_PARSER_TURKISH_CHILD"))
        {
            GTEST_SKIP() << "runs in the child process of LexerFixture.KeywordsIgnoreTheTurkishLocale";
        }
        // The trap is live: the locale's own upper case of "limit" has dotted capitals.
        kelvo_wstring localeUpper(u"limit");
        localeUpper.ToUpper();
        EXPECT_EQ(kelvo_wstring(u"L\u0130M\u0130T"), localeUpper);

        const std::vector<ScannedToken> expected = {{T_LIMIT, "limit", 2, 6}, {T_INSERT, NO_VALUE, 8, 13}};
        EXPECT_EQ(expected, Scan("limit insert"));

        SetWStringProperty(Kelvo::DSI::DSI_CONN_KEYWORDS, u"limit,quit");
        PSLimitChecker checker(m_connection.get(), true, false);
        EXPECT_EQ("ReservedKeywordUsed", CaptureFailure([&] { checker.CheckKeywordViolation(kelvo_wstring(u"LIMIT")); }).m_keyOrText);
        EXPECT_EQ("ReservedKeywordUsed", CaptureFailure([&] { checker.CheckKeywordViolation(kelvo_wstring(u"Quit")); }).m_keyOrText);
        EXPECT_FALSE(CaptureFailure([&] { checker.CheckKeywordViolation(kelvo_wstring(u"L\u0130MIT")); }).m_thrown);
    }

    TEST(LexerLocale, KeywordsIgnoreTheTurkishLocale)
    {
        // The locale's language is read once per process, so the check runs in a child.
        KelvoTest::RunTestUnderTurkishLocale("KELVO_PARSER_TURKISH_CHILD", "LexerFixture.TurkishLocaleChild");
    }
}

/*
 * Inspects and rewrites the text of SQL statements without a full parser: qualifiers, procedure
 * calls, transactions, ODBC escapes, row limits and a few statement shapes. Most of it rests on
 * one scan, TEUtils::EndOfLiteralOrComment, which tells literals, quoted names and comments from
 * code; VisitCodeCharacters hands the code positions to the marker, escape and word searches.
 * INSERT and CREATE TABLE statements go through TokenizeStatement instead, whose tokens point into
 * the text they were made from. The methods keep no state between calls. Those that return bool
 * and fill or edit a string write it at the end, so on false the caller's string is as it was.
 */
#include "DataEngine/TolvaStatementText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        bool StatementTextIsBlank(char in_char)
        {
            return Support::IsBlank(in_char);
        }

        // The underscore is not counted here; QuoteDefaultSchemaQualifiers, which needs it to find
        // the start of a name, tests for it separately.
        bool StatementTextIsWordChar(char in_char)
        {
            return ((in_char >= 'a') && (in_char <= 'z')) || ((in_char >= 'A') && (in_char <= 'Z')) ||
                   ((in_char >= '0') && (in_char <= '9'));
        }

        // Backquotes and double quotation marks open and close alike, while a bracket differs by
        // side: "[" is accepted here and "]" in StatementTextIsClosingQuote.
        bool StatementTextIsOpeningQuote(char in_char)
        {
            return ('`' == in_char) || ('"' == in_char) || ('[' == in_char);
        }

        bool StatementTextIsClosingQuote(char in_char)
        {
            return ('`' == in_char) || ('"' == in_char) || (']' == in_char);
        }

        /// Whether the keyword (ASCII, any letter case) stands at the position.
        bool StatementTextMatchesAt(const kelvo_string& in_text, std::size_t in_position, const char* in_keyword)
        {
            const std::size_t length = std::strlen(in_keyword);
            // The first test keeps the subtraction from wrapping around when the position lies
            // past the end; a position equal to the size is allowed and leaves zero characters to
            // compare. What matches is a prefix, so CREATED matches CREATE: a caller that needs a
            // whole word has to test the character after it.
            return (in_position <= in_text.size()) &&
                   Support::StartsWithNoCase(in_text.data() + in_position, in_text.size() - in_position, in_keyword, length);
        }

        // Returns the text's size when nothing but blanks is left, and in_position itself when it
        // is already past the end, so callers test the result against the size before they read a
        // character.
        std::size_t StatementTextSkipBlanks(const kelvo_string& in_text, std::size_t in_position)
        {
            while ((in_position < in_text.size()) && StatementTextIsBlank(in_text[in_position]))
            {
                ++in_position;
            }
            return in_position;
        }

        /// The end of an optionally quoted name (any case) followed by a period at the
        /// position, or npos.
        std::size_t StatementTextMatchQualifier(const kelvo_string& in_text, std::size_t in_position, const char* in_name)
        {
            // For "[SPARK].t" at 0 the bracket moves the position to 1, the name to 6, the closing
            // bracket to 7, and the period there gives 8, the start of what is qualified. Without
            // a period the name qualifies nothing, so a table called SPARK is not taken for the
            // catalog.
            std::size_t position = in_position;
            if ((position < in_text.size()) && StatementTextIsOpeningQuote(in_text[position]))
            {
                ++position;
            }
            if (!StatementTextMatchesAt(in_text, position, in_name))
            {
                return kelvo_string::npos;
            }
            position += std::strlen(in_name);
            if ((position < in_text.size()) && StatementTextIsClosingQuote(in_text[position]))
            {
                ++position;
            }
            if ((position >= in_text.size()) || ('.' != in_text[position]))
            {
                return kelvo_string::npos;
            }
            // The result is always past in_position, so the loops that jump to it make progress.
            return position + 1;
        }

        /// The end of the literal, quoted name or comment that begins at the position, as the
        /// catalog's removal reads them; the position when none begins there. Unless
        /// in_isEveryQuoteSkipped, only single-quoted literals and comments are skipped: a name
        /// in backquotes or double quotation marks may be the very qualifier looked for.
        std::size_t StatementTextEndOfLiteralOrComment(const kelvo_string& in_text,
                                                       std::size_t in_position,
                                                       bool in_isEveryQuoteSkipped)
        {
            // The character is read without a bounds check: the position must lie inside the text,
            // as it does in the loops that call this.
            const char character = in_text[in_position];
            if (!in_isEveryQuoteSkipped && (('"' == character) || ('`' == character)))
            {
                return in_position;
            }
            return ThriftExtension::TEUtils::EndOfLiteralOrComment(in_text, in_position);
        }

        // A null token is answered with false, so the m_previous and m_next links at either end of
        // the token list can be passed without a test. The kind is compared first: a quoted
        // identifier that spells SELECT is a name and not the keyword. The length is compared as
        // well, which makes this a whole-word test, unlike StatementTextMatchesAt.
        bool StatementTextIsKeyword(const StatementToken* in_token, const char* in_upper)
        {
            if ((nullptr == in_token) || (StatementToken::WORD != in_token->m_kind))
            {
                return false;
            }
            const std::size_t length = std::strlen(in_upper);
            return (static_cast<std::size_t>(in_token->m_length) == length) &&
                   Support::EqualsNoCase(in_token->m_start, length, in_upper, length);
        }

        bool StatementTextIsAnyKeyword(const StatementToken* in_token, std::initializer_list<const char*> in_keywords)
        {
            for (const char* keyword : in_keywords)
            {
                if (StatementTextIsKeyword(in_token, keyword))
                {
                    return true;
                }
            }
            return false;
        }

        bool StatementTextIsKind(const StatementToken* in_token, std::int32_t in_kind)
        {
            return (nullptr != in_token) && (in_kind == in_token->m_kind);
        }

        /// White space (or a comment) right after the token in the text.
        bool StatementTextHasBlankAfter(const kelvo_string& in_text, const StatementToken& in_token)
        {
            // The offset comes from subtracting pointers, so the token must have been made from
            // this very string and not from a copy of it.
            const std::size_t end = static_cast<std::size_t>(in_token.m_start - in_text.data()) + in_token.m_length;
            if (end >= in_text.size())
            {
                return false;
            }
            return StatementTextIsBlank(in_text[end]) || StatementTextMatchesAt(in_text, end, "--") ||
                   StatementTextMatchesAt(in_text, end, "/*");
        }

        /// The token as written, a quoted identifier in backquotes instead of its own
        /// delimiters, and a blank when the text has one after it.
        void StatementTextAppendToken(const kelvo_string& in_text, const StatementToken& in_token, kelvo_string& io_out)
        {
            // A quoted identifier is at least its two delimiters long; the test keeps m_length - 2
            // from going negative. "my col" in double quotation marks, 8 characters long, is
            // written as a backquote, the 6 characters between and a backquote.
            if ((StatementToken::QUOTED_IDENTIFIER == in_token.m_kind) && (in_token.m_length >= 2))
            {
                io_out += '`';
                io_out.append(in_token.m_start + 1, static_cast<std::size_t>(in_token.m_length - 2));
                io_out += '`';
            }
            else
            {
                io_out.append(in_token.m_start, static_cast<std::size_t>(in_token.m_length));
            }
            // However much white space follows the token, and even when a comment follows at once,
            // one blank is written. Tokens that touched in the source keep touching, so a name
            // such as db.t is not pulled apart.
            if (StatementTextHasBlankAfter(in_text, in_token))
            {
                io_out += ' ';
            }
        }
    }

    // Walks back from the end over semicolons and blanks and stops at the first other character:
    // "SELECT 1; ;" becomes "SELECT 1" and three blanks. The length stays the same, so offsets
    // into the text remain valid. The first character is never looked at, since the loop ends at i
    // = 1. Returns whether a semicolon was replaced.
    bool TolvaStatementText::BlankTrailingSemicolons(kelvo_string& io_text)
    {
        bool isChanged = false;
        for (std::size_t i = io_text.size(); i > 1; --i)
        {
            char& character = io_text[i - 1];
            if (';' == character)
            {
                character = ' ';
                isChanged = true;
            }
            else if (!StatementTextIsBlank(character))
            {
                break;
            }
        }
        return isChanged;
    }

    // True for USE with the #temp schema, and for CREATE or ALTER with something qualified by it.
    // "USE #temp" counts as it stands, while "CREATE TABLE #temp.t" counts because of the period:
    // in "CREATE TABLE #temp" the word is a table's own name and the answer is false.
    bool TolvaStatementText::IsTempSchemaOperation(const kelvo_string& in_text)
    {
        const std::size_t start = StatementTextSkipBlanks(in_text, 0);
        const bool isCreateOrAlter = StatementTextMatchesAt(in_text, start, "CREATE") || StatementTextMatchesAt(in_text, start, "ALTER");
        const bool isUse = StatementTextMatchesAt(in_text, start, "USE");
        if (!isCreateOrAlter && !isUse)
        {
            return false;
        }
        // "#temp" inside a literal or a comment is the application's text, not the schema;
        // in backquotes or double quotation marks it is the schema's quoted name.
        for (std::size_t i = start; i < in_text.size(); ++i)
        {
            const std::size_t skipped = StatementTextEndOfLiteralOrComment(in_text, i, false);
            if (skipped != i)
            {
                // One less than the end, because the loop's own increment follows the continue.
                i = skipped - 1;
                continue;
            }
            if (('#' != in_text[i]) || !StatementTextMatchesAt(in_text, i, "#temp"))
            {
                continue;
            }
            // 5 is the length of "#temp". The closing quote, if there is one, is stepped over so
            // that the period is found in both #temp.t and `#temp`.t.
            std::size_t end = i + 5;
            if ((end < in_text.size()) && StatementTextIsClosingQuote(in_text[end]))
            {
                ++end;
            }
            if (isUse || ((end < in_text.size()) && ('.' == in_text[end])))
            {
                return true;
            }
        }
        return false;
    }

    // Tries a qualifier at each position and copies one character when there is none, so "FROM
    // [#TEMP].t" becomes "FROM t". The name's quotes go with the qualifier, since
    // StatementTextMatchQualifier consumes them.
    void TolvaStatementText::RemoveTempSchemaQualifiers(kelvo_string& io_text)
    {
        kelvo_string result;
        result.reserve(io_text.size());
        for (std::size_t i = 0; i < io_text.size();)
        {
            const std::size_t end = StatementTextMatchQualifier(io_text, i, "#temp");
            if (kelvo_string::npos != end)
            {
                i = end;
                continue;
            }
            result += io_text[i++];
        }
        io_text = std::move(result);
    }

    // A qualifier is looked for right after a blank or an opening parenthesis, which keeps a
    // longer name that merely ends in SPARK from being cut: "FROM SPARK.default.t" becomes "FROM
    // default.t", and "FROM my_SPARK.t" stays. One at the very start of the text has no such
    // character before it and stays too.
    void TolvaStatementText::RemoveSyntheticCatalogQualifiers(kelvo_string& io_text)
    {
        kelvo_string result;
        result.reserve(io_text.size());
        for (std::size_t i = 0; i < io_text.size();)
        {
            const char character = io_text[i];
            if (StatementTextIsBlank(character) || ('(' == character))
            {
                const std::size_t end = StatementTextMatchQualifier(io_text, i + 1, "SPARK");
                if (kelvo_string::npos != end)
                {
                    // The blank stays the character it was: a line break that ends a "--"
                    // comment must not become a space that joins the next line to it.
                    if ('(' == character)
                    {
                        result += " (";
                    }
                    else
                    {
                        result += character;
                    }
                    // The character after the qualifier is then read as ordinary text, so a second
                    // qualifier directly behind the first is not removed.
                    i = end;
                    continue;
                }
            }
            result += character;
            ++i;
        }
        io_text = std::move(result);
    }

    void TolvaStatementText::TrimLeadingBlanks(kelvo_string& io_text)
    {
        io_text.erase(0, StatementTextSkipBlanks(io_text, 0));
    }

    kelvo_string TolvaStatementText::StripComments(const kelvo_string& in_text)
    {
        // One scan tells literals, quoted names and comments apart, as the server reads them:
        // a "--" or "/*" inside quotes is the application's text and stays.
        kelvo_string result;
        result.reserve(in_text.size());
        std::size_t copied = 0;
        for (std::size_t i = 0; i < in_text.size();)
        {
            const std::size_t end = ThriftExtension::TEUtils::EndOfLiteralOrComment(in_text, i);
            if (end == i)
            {
                ++i;
                continue;
            }
            const char opening = in_text[i];
            // The scan has already recognised a whole element here, so its first character is
            // enough to tell a comment from a literal or a quoted name; a lone minus or division
            // sign gave end == i above.
            if (('-' == opening) || ('/' == opening))
            {
                result.append(in_text, copied, i - copied);
                // A block comment parts what is on either side of it, as a blank does; a line
                // comment ends before its line break, which stays.
                if ('/' == opening)
                {
                    result += ' ';
                }
                copied = end;
            }
            i = end;
        }
        result.append(in_text, copied, kelvo_string::npos);
        // ExtractProcedureCall depends on this trim: RemoveCallBraces looks for the opening brace
        // at the first character and nowhere else.
        TrimLeadingBlanks(result);
        return result;
    }

    TolvaStatementText::TransactionKind TolvaStatementText::GetTransactionKind(const kelvo_string& in_text)
    {
        const kelvo_string text = StripComments(in_text);
        const auto isWordEnd = [&text](std::size_t in_position) {
            return (in_position >= text.size()) || !StatementTextIsWordChar(text[in_position]);
        };
        if (StatementTextMatchesAt(text, 0, "BEGIN"))
        {
            const std::size_t position = StatementTextSkipBlanks(text, 5);
            // position > 5 demands a blank after BEGIN, so BEGINTRANSACTION does not match. 11 is
            // the length of TRANSACTION; the character behind it must not be a letter or digit.
            if ((position > 5) && StatementTextMatchesAt(text, position, "TRANSACTION") && isWordEnd(position + 11))
            {
                return TRANSACTION_BEGIN;
            }
            return TRANSACTION_NONE;
        }
        if (StatementTextMatchesAt(text, 0, "COMMIT") && isWordEnd(6))
        {
            return TRANSACTION_COMMIT;
        }
        if (StatementTextMatchesAt(text, 0, "ROLLBACK") && isWordEnd(8))
        {
            return TRANSACTION_ROLLBACK;
        }
        return TRANSACTION_NONE;
    }

    namespace
    {
        /// After blanks from the position: the word CALL, optionally led by the return-value
        /// placeholder "? =" (noted in out_hasReturnValue), and at least one blank. The
        /// position of the name after those blanks, or npos when there is no such call or no
        /// name follows.
        std::size_t StatementTextMatchCallWord(const kelvo_string& in_text, std::size_t in_position, bool& out_hasReturnValue)
        {
            // Reset first, so that a value left by an earlier attempt does not leak in. It can be
            // true even when the result is npos, as for "? = foo", so a caller must test the
            // result before it believes the flag.
            out_hasReturnValue = false;
            std::size_t position = StatementTextSkipBlanks(in_text, in_position);
            if ((position < in_text.size()) && ('?' == in_text[position]))
            {
                position = StatementTextSkipBlanks(in_text, position + 1);
                if ((position >= in_text.size()) || ('=' != in_text[position]))
                {
                    return kelvo_string::npos;
                }
                position = StatementTextSkipBlanks(in_text, position + 1);
                out_hasReturnValue = true;
            }
            if (!StatementTextMatchesAt(in_text, position, "CALL"))
            {
                return kelvo_string::npos;
            }
            position += 4;
            const std::size_t nameStart = StatementTextSkipBlanks(in_text, position);
            // CALL needs a blank and a name after it. An opening parenthesis, a closing brace, or
            // the asterisk that begins the long form's closing "*)--" is no name, so "{call }" and
            // "{call (1)}" are refused here.
            if ((nameStart == position) || (nameStart == in_text.size()) || ('(' == in_text[nameStart]) ||
                ('}' == in_text[nameStart]) || ('*' == in_text[nameStart]))
            {
                return kelvo_string::npos;
            }
            return nameStart;
        }

        /// Blanks, block comments and line comments from the position, but not the "--(*"
        /// that opens the escape's long form.
        std::size_t StatementTextSkipLeadingComments(const kelvo_string& in_text, std::size_t in_position)
        {
            // Each round steps over one comment and the blanks after it. An unclosed block comment
            // stays where it is, and a line comment without a line break takes the rest of the
            // text; in both cases the caller finds no prefix at the position returned.
            std::size_t position = StatementTextSkipBlanks(in_text, in_position);
            for (;;)
            {
                if (StatementTextMatchesAt(in_text, position, "/*"))
                {
                    const std::size_t end = in_text.find("*/", position + 2);
                    if (kelvo_string::npos == end)
                    {
                        return position;
                    }
                    position = StatementTextSkipBlanks(in_text, end + 2);
                }
                else if (StatementTextMatchesAt(in_text, position, "--") && !StatementTextMatchesAt(in_text, position, "--(*"))
                {
                    const std::size_t end = in_text.find_first_of("\r\n", position);
                    if (kelvo_string::npos == end)
                    {
                        return in_text.size();
                    }
                    position = StatementTextSkipBlanks(in_text, end);
                }
                else
                {
                    return position;
                }
            }
        }

        /// The escape's long form of a call, "--(*vendor(Microsoft),product(ODBC) call p(1)*)--"
        /// (any letter case, blanks between its parts), as the whole text after comments:
        /// out_call becomes the call from its first word to before the closing "*)--". False
        /// for any other text.
        bool StatementTextMatchVendorCall(const kelvo_string& in_text, kelvo_string& out_call, bool& out_hasReturnValue)
        {
            std::size_t position = StatementTextSkipLeadingComments(in_text, 0);
            // The prefix is matched part by part, with blanks allowed before each one, so "--(*
            // VENDOR ( Microsoft ) , product(ODBC)" is accepted too. The first part has to be
            // written in one piece.
            static constexpr const char* PREFIX[] = {"--(*", "vendor", "(", "microsoft", ")", ",", "product", "(", "odbc", ")"};
            for (const char* part : PREFIX)
            {
                position = StatementTextSkipBlanks(in_text, position);
                if (!StatementTextMatchesAt(in_text, position, part))
                {
                    return false;
                }
                position += std::strlen(part);
            }
            std::size_t end = in_text.size();
            while ((end > position) && StatementTextIsBlank(in_text[end - 1]))
            {
                --end;
            }
            // There must be room for the four closing characters after the prefix; without the
            // length test "end - 4" could reach back into the prefix.
            if ((end < position + 4) || (0 != in_text.compare(end - 4, 4, "*)--")))
            {
                return false;
            }
            end -= 4;
            const std::size_t first = StatementTextSkipBlanks(in_text, position);
            // Checks the words only; the name's position is not needed, since the call is copied
            // from its first word on, including a "? =" if it has one. The caller learns of that
            // through out_hasReturnValue.
            if (kelvo_string::npos == StatementTextMatchCallWord(in_text, first, out_hasReturnValue))
            {
                return false;
            }
            while ((end > first) && StatementTextIsBlank(in_text[end - 1]))
            {
                --end;
            }
            out_call = in_text.substr(first, end - first);
            return true;
        }

        /// Whether the text may begin with a call: a text that begins (after blanks) with a
        /// letter or digit other than C begins so without its comments too.
        bool StatementTextMayBeCall(const kelvo_string& in_text)
        {
            const std::size_t begin = StatementTextSkipBlanks(in_text, 0);
            // Saves most statements the copy made by StripComments: "SELECT ..." is turned down by
            // its first letter. A brace, a dash or a slash passes, since an escape or a comment
            // may begin there. Setting bit 0x20 turns "C" into "c"; the word test before it has
            // already limited the character to ASCII letters and digits. Blank or empty text gives
            // false.
            return (begin != in_text.size()) && (!StatementTextIsWordChar(in_text[begin]) || ('c' == (in_text[begin] | 0x20)));
        }
    }

    // True for "{? = call f(1)}" and for the long form with the same content. It follows the same
    // order as ExtractProcedureCall, which refuses these calls, so for one text the two do not
    // both say yes.
    bool TolvaStatementText::IsCallWithReturnValue(const kelvo_string& in_text)
    {
        if (!StatementTextMayBeCall(in_text))
        {
            return false;
        }
        bool hasReturnValue = false;
        kelvo_string call;
        if (StatementTextMatchVendorCall(in_text, call, hasReturnValue))
        {
            return hasReturnValue;
        }
        const kelvo_string text = StripComments(in_text);
        const std::size_t position = StatementTextSkipBlanks(text, 0);
        // The order of the tests matters: hasReturnValue is read last, after the match has set it
        // and has been found good.
        return (position < text.size()) && ('{' == text[position]) &&
               (kelvo_string::npos != StatementTextMatchCallWord(text, position + 1, hasReturnValue)) && hasReturnValue;
    }

    // Turns a call in braces, in the long form or in plain words into the bare call: "{call p(1)}"
    // becomes "call p(1)". On true the text has also lost its comments, apart from the long form,
    // whose inside is taken as written. On false, which includes a call with a return value, the
    // text is untouched. A call without braces has to meet stricter rules: a name directly
    // followed by its parenthesis, and an argument list on one line that ends the text.
    bool TolvaStatementText::ExtractProcedureCall(kelvo_string& io_text)
    {
        // Only texts that may begin with a call are copied without their comments.
        if (!StatementTextMayBeCall(io_text))
        {
            return false;
        }
        bool hasReturnValue = false;
        kelvo_string call;
        // The long form begins as a line comment does: it is looked for before comments go.
        if (StatementTextMatchVendorCall(io_text, call, hasReturnValue))
        {
            if (hasReturnValue)
            {
                return false;
            }
            io_text = std::move(call);
            return true;
        }
        kelvo_string text = StripComments(io_text);
        std::size_t position = StatementTextSkipBlanks(text, 0);
        if ((position < text.size()) && ('{' == text[position]))
        {
            // In braces the whole escape is the call, whatever follows its name: no argument
            // list, an empty one, or arguments over several lines.
            if ((kelvo_string::npos == StatementTextMatchCallWord(text, position + 1, hasReturnValue)) || hasReturnValue)
            {
                return false;
            }
            RemoveCallBraces(text);
            io_text = std::move(text);
            return true;
        }
        if (!StatementTextMatchesAt(text, position, "CALL"))
        {
            return false;
        }
        position += 4;
        const std::size_t nameStart = StatementTextSkipBlanks(text, position);
        if (nameStart == position)
        {
            return false;
        }
        // The name runs to the first opening parenthesis within the first word.
        std::size_t opening = kelvo_string::npos;
        // A blank ends the search, so "CALL p (1)" is not taken while "CALL p(1)" is. The
        // parenthesis must come after at least one character of the name.
        for (std::size_t i = nameStart; (i < text.size()) && !StatementTextIsBlank(text[i]); ++i)
        {
            if (('(' == text[i]) && (i > nameStart))
            {
                opening = i;
                break;
            }
        }
        if (kelvo_string::npos == opening)
        {
            return false;
        }
        // The end: optional blanks, an optional closing brace, optional blanks.
        std::size_t end = text.size();
        while ((end > 0) && StatementTextIsBlank(text[end - 1]))
        {
            --end;
        }
        const bool hasClosingBrace = (end > 0) && ('}' == text[end - 1]);
        if (hasClosingBrace)
        {
            --end;
        }
        while ((end > 0) && StatementTextIsBlank(text[end - 1]))
        {
            --end;
        }
        // The last character has to be a closing parenthesis that stands after the opening one:
        // "CALL p()" passes with end - 1 one past opening, and "CALL p(1) x" fails.
        if ((end == 0) || (end - 1 <= opening) || (')' != text[end - 1]))
        {
            return false;
        }
        // The arguments stay on one line.
        const std::size_t lineBreak = text.find_first_of("\r\n", opening + 1);
        // A line break past the closing parenthesis is mere trailing space and does no harm; one
        // before it makes the text something other than a one-line call.
        if ((kelvo_string::npos != lineBreak) && (lineBreak < end - 1))
        {
            return false;
        }
        RemoveCallBraces(text);
        io_text = std::move(text);
        return true;
    }

    // Works on each side by itself: the last character that is not a blank goes if it is a closing
    // brace, along with the blanks after it, and the first character goes if it is an opening
    // brace. "{ call p } " becomes " call p ". The caller has to remove leading blanks beforehand.
    void TolvaStatementText::RemoveCallBraces(kelvo_string& io_text)
    {
        std::size_t brace = io_text.size();
        while ((brace > 0) && StatementTextIsBlank(io_text[brace - 1]))
        {
            --brace;
        }
        if ((brace > 0) && ('}' == io_text[brace - 1]))
        {
            io_text.erase(brace - 1);
        }
        if (!io_text.empty() && ('{' == io_text[0]))
        {
            io_text.erase(0, 1);
        }
    }

    // Calls in_visit with the index of each character outside literals, quoted names and comments,
    // in ascending order. Quotes and comment marks belong to what is skipped, so the visitor does
    // not see them; it notices a skipped part by a gap between two indexes. The visit cannot be
    // stopped early: a visitor that has its answer has to ignore the rest, as HoldsOdbcEscape
    // does.
    void TolvaStatementText::VisitCodeCharacters(const kelvo_string& in_text, const std::function<void(std::size_t)>& in_visit)
    {
        // The scan that tells literals, quoted names and comments apart wherever the driver
        // reads or edits text: what it skips is never code.
        for (std::size_t i = 0; i < in_text.size();)
        {
            const std::size_t end = ThriftExtension::TEUtils::EndOfLiteralOrComment(in_text, i);
            if (end != i)
            {
                i = end;
                continue;
            }
            in_visit(i);
            ++i;
        }
    }

    // A question mark in a literal, a quoted name or a comment is text: "SELECT '?', ? -- ?" has
    // one marker.
    std::size_t TolvaStatementText::CountParameterMarkers(const kelvo_string& in_text)
    {
        std::size_t count = 0;
        VisitCodeCharacters(in_text, [&](std::size_t in_index) { count += ('?' == in_text[in_index]) ? 1 : 0; });
        return count;
    }

    // The offsets are in bytes and ascending, one per marker, so their number equals what
    // CountParameterMarkers gives for the same text. "SELECT '?', ?" yields the single offset 12.
    std::vector<std::size_t> TolvaStatementText::FindParameterMarkers(const kelvo_string& in_text)
    {
        std::vector<std::size_t> markers;
        VisitCodeCharacters(in_text, [&](std::size_t in_index) {
            if ('?' == in_text[in_index])
            {
                markers.push_back(in_index);
            }
        });
        return markers;
    }

    // Gives one entry per marker, in the order of FindParameterMarkers: true where the marker
    // directly follows LIMIT or OFFSET. "WHERE a = ? LIMIT ?" gives false, true. The visitor
    // remembers the last word it saw and forgets it at any other character that is not a blank, so
    // in "LIMIT (?" the marker is not counted as a row count.
    std::vector<bool> TolvaStatementText::FindRowCountMarkers(const kelvo_string& in_text)
    {
        static constexpr std::string_view ROW_COUNT_WORDS[] = {"limit", "offset"};
        const auto isWordCharacter = [](char in_c) {
            return (0 != std::isalnum(static_cast<unsigned char>(in_c))) || ('_' == in_c);
        };
        std::vector<bool> rowCounts;
        // The last word of the code, while only blanks and comments have followed it.
        std::size_t wordStart = 0;
        std::size_t wordEnd = 0;
        bool isAfterWord = false;
        // The index expected if nothing is skipped. A larger one means that the scan passed over
        // something, and the character at the expected index tells what it was.
        std::size_t next = 0;
        VisitCodeCharacters(in_text, [&](std::size_t in_index) {
            // A literal or a quoted name skipped since the last character ends the word's
            // reach; a comment does not.
            if ((in_index != next) && ('-' != in_text[next]) && ('/' != in_text[next]))
            {
                isAfterWord = false;
            }
            next = in_index + 1;
            const char c = in_text[in_index];
            if (isWordCharacter(c))
            {
                // A word goes on only if this character touches its last one; after a blank or a
                // comment a new word begins here. "limit offset ?" therefore compares "offset"
                // alone.
                if (!isAfterWord || (wordEnd != in_index))
                {
                    wordStart = in_index;
                }
                wordEnd = in_index + 1;
                isAfterWord = true;
                return;
            }
            if ((' ' == c) || ('\t' == c) || ('\r' == c) || ('\n' == c))
            {
                return;
            }
            if ('?' == c)
            {
                bool isRowCount = false;
                for (const std::string_view word : ROW_COUNT_WORDS)
                {
                    isRowCount = isRowCount || (isAfterWord && Support::EqualsNoCase(in_text.data() + wordStart, wordEnd - wordStart,
                                                                                      word.data(), word.size()));
                }
                rowCounts.push_back(isRowCount);
            }
            isAfterWord = false;
        });
        return rowCounts;
    }

    // Tells whether a brace in code is followed, after optional blanks, by a question mark or one
    // of the escape words. "{fn ABS(1)}" and "{?=call f()}" do, "{x}" and a brace inside a literal
    // do not. It only recognises the opening; TranslateOdbcEscapes decides whether the escape can
    // be written for the server.
    bool TolvaStatementText::HoldsOdbcEscape(const kelvo_string& in_text)
    {
        // The words that may open an escape clause in braces; the server's own texts never
        // hold such a brace outside literals and comments.
        static constexpr std::string_view ESCAPE_WORDS[] = {"fn", "d", "t", "ts", "guid", "oj", "call", "escape", "interval", "limit"};
        // A text without an opening brace anywhere holds none in its code either: the scan of
        // its literals and comments, a cost on every translated statement, is skipped.
        if (std::string::npos == in_text.find('{'))
        {
            return false;
        }
        bool found = false;
        VisitCodeCharacters(in_text, [&](std::size_t in_index) {
            if (found || ('{' != in_text[in_index]))
            {
                return;
            }
            std::size_t at = in_text.find_first_not_of(" \t\r\n", in_index + 1);
            if (std::string::npos == at)
            {
                return;
            }
            if ('?' == in_text[at])
            {
                found = true;
                return;
            }
            // find_first_not_of gives npos when the word reaches the end of the text; as npos is
            // the largest value, std::min turns it into the text's size. The whole run of letters
            // is then compared, so "{data" is not taken for "{d".
            const std::size_t end = std::min(in_text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_", at), in_text.size());
            for (const std::string_view word : ESCAPE_WORDS)
            {
                found = found || Support::EqualsNoCase(in_text.data() + at, end - at, word.data(), word.size());
            }
        });
        return found;
    }

    namespace
    {
        /// The code of a statement alone: the names in identifier quotes kept without them,
        /// literals and comments left out (a blank for each), letters in lower case.
        std::string CodeOfStatement(const kelvo_string& in_text)
        {
            // This scan is separate from VisitCodeCharacters because that one skips quoted names
            // whole, and here their content is wanted: `Spark_System`.`T` becomes spark_system.t.
            // The blank put in for a literal or comment keeps the words around it apart. The
            // result is never longer than the text, which is why reserving its size is enough.
            std::string code;
            code.reserve(in_text.size());
            const std::size_t size = in_text.size();
            for (std::size_t i = 0; i < size; ++i)
            {
                const char c = in_text[i];
                if ('\'' == c)
                {
                    // A literal: a doubled quote or an escaped character stays inside it.
                    for (++i; i < size; ++i)
                    {
                        if ('\\' == in_text[i])
                        {
                            ++i;
                        }
                        else if ('\'' == in_text[i])
                        {
                            if ((i + 1 < size) && ('\'' == in_text[i + 1]))
                            {
                                ++i;
                                continue;
                            }
                            break;
                        }
                    }
                    code.push_back(' ');
                }
                else if (('-' == c) && (i + 1 < size) && ('-' == in_text[i + 1]))
                {
                    // i is left on the line break, or at the size when there is none, and the
                    // loop's increment moves on from there; the blank takes the line break's
                    // place.
                    i = std::min(in_text.find('\n', i), size);
                    code.push_back(' ');
                }
                else if (('/' == c) && (i + 1 < size) && ('*' == in_text[i + 1]))
                {
                    const std::size_t end = in_text.find("*/", i + 2);
                    // end + 1 is the slash that closes the comment, stepped over by the loop's
                    // increment. An unclosed comment takes the rest of the text.
                    i = (std::string::npos == end) ? size : end + 1;
                    code.push_back(' ');
                }
                else if (('`' != c) && ('"' != c))
                {
                    code.push_back((('A' <= c) && (c <= 'Z')) ? static_cast<char>(c - 'A' + 'a') : c);
                }
            }
            return code;
        }

        // Meant for the output of CodeOfStatement, where ASCII letters are already lower case, so
        // capitals are not tested. Bytes from 0x80 up count as part of a name: in UTF-8 they
        // belong to characters outside ASCII, and a name that holds one must not be cut there.
        bool IsCodeNameCharacter(char in_c)
        {
            return (('a' <= in_c) && (in_c <= 'z')) || (('0' <= in_c) && (in_c <= '9')) || ('_' == in_c) ||
                   (0 != (static_cast<unsigned char>(in_c) & 0x80));
        }
    }

    // Compares against the text with its quotes gone and its letters lowered, so
    // SPARK_SYSTEM.`spark_system` is found while the same words in a literal are not.
    bool TolvaStatementText::NamesSystemEnvironmentTable(const kelvo_string& in_text)
    {
        static constexpr std::string_view NAME = "spark_system.spark_system";
        // Quotes and comments only ever make the code shorter, so a text shorter than the name
        // cannot hold it and the copy is saved.
        if (in_text.size() < NAME.size())
        {
            return false;
        }
        const std::string code = CodeOfStatement(in_text);
        // Whole names only: my_spark_system.spark_system is a table of the server's.
        for (std::size_t at = code.find(NAME); std::string::npos != at; at = code.find(NAME, at + 1))
        {
            const std::size_t end = at + NAME.size();
            if (((0 == at) || !IsCodeNameCharacter(code[at - 1])) && ((code.size() == end) || !IsCodeNameCharacter(code[end])))
            {
                return true;
            }
        }
        return false;
    }

    // Returns the first name that begins with "#", in lower case and without its quotes, or an
    // empty string when there is none: "SELECT * FROM [#Tmp1]" gives "#tmp1". The name ends at the
    // first character that cannot belong to one, so "#a.b" gives "#a".
    kelvo_string TolvaStatementText::FindTemporaryTableName(const kelvo_string& in_text)
    {
        // Most texts hold no such sign, and this test spares them the copy.
        if (kelvo_string::npos == in_text.find('#'))
        {
            return kelvo_string();
        }
        const std::string code = CodeOfStatement(in_text);
        for (std::size_t at = code.find('#'); std::string::npos != at; at = code.find('#', at + 1))
        {
            std::size_t end = at + 1;
            while ((end < code.size()) && IsCodeNameCharacter(code[end]))
            {
                ++end;
            }
            // A "#" by itself is no name, and one inside a word, as in "a#b", does not begin one.
            if ((end > at + 1) && ((0 == at) || !IsCodeNameCharacter(code[at - 1])))
            {
                return code.substr(at, end - at);
            }
        }
        return kelvo_string();
    }

    namespace
    {
        /// What an escape keyword is written as.
        struct EscapeForm
        {
            std::string_view m_keyword;
            // The text that takes the place of the brace and the keyword. Where it is empty the
            // body stands by itself; elsewhere it ends in a blank, so that {d'2020-01-02'} does
            // not run the keyword into the literal.
            std::string_view m_written;
        };

        /// The escapes whose server form means what ODBC says ("{t" has none: the server
        /// has no time type).
        constexpr EscapeForm ESCAPE_FORMS[] = {
            {"fn", ""},          {"oj", ""},         {"guid", ""},          {"d", "DATE "},
            {"ts", "TIMESTAMP "}, {"escape", "ESCAPE "}, {"interval", "INTERVAL "}, {"limit", "LIMIT "},
        };

        /// The scalar functions the server has under the same name with ODBC's meaning
        /// (LENGTH, for one, counts trailing blanks on the server; the date differences count
        /// other boundaries).
        constexpr std::string_view SAME_FUNCTIONS[] = {
            "ABS",   "ACOS",  "ASIN",    "ATAN",       "CEILING",   "COS",    "DEGREES", "EXP",    "FLOOR", "LOG10",
            "PI",    "POWER", "RADIANS", "ROUND",      "SIGN",      "SIN",    "SQRT",    "TAN",    "UCASE", "LCASE",
            "LTRIM", "RTRIM", "ASCII",   "SUBSTRING",  "YEAR",      "MONTH",  "QUARTER", "DAYOFMONTH", "DAYOFYEAR",
            "HOUR",  "MINUTE", "SECOND", "CURDATE",    "IFNULL",
        };

        /// The server's type for an ODBC SQL type name of CONVERT; null for a name it lacks.
        const char* ServerTypeOfConvert(std::string_view in_name)
        {
            struct TypeRow
            {
                std::string_view m_name;
                const char* m_server;
            };
            // In ODBC SQL_FLOAT has double precision and SQL_REAL single precision, hence DOUBLE
            // for the first and FLOAT for the second. A type that is not listed, such as
            // SQL_DECIMAL, gives null, and TranslateOdbcEscapes then gives up on the whole text.
            static constexpr TypeRow TYPES[] = {
                {"SQL_BIGINT", "BIGINT"},          {"SQL_INTEGER", "INT"},          {"SQL_SMALLINT", "SMALLINT"},
                {"SQL_TINYINT", "TINYINT"},        {"SQL_BIT", "BOOLEAN"},          {"SQL_DOUBLE", "DOUBLE"},
                {"SQL_FLOAT", "DOUBLE"},           {"SQL_REAL", "FLOAT"},           {"SQL_CHAR", "STRING"},
                {"SQL_VARCHAR", "STRING"},         {"SQL_LONGVARCHAR", "STRING"},   {"SQL_WCHAR", "STRING"},
                {"SQL_WVARCHAR", "STRING"},        {"SQL_WLONGVARCHAR", "STRING"},  {"SQL_DATE", "DATE"},
                {"SQL_TYPE_DATE", "DATE"},         {"SQL_TIMESTAMP", "TIMESTAMP"},  {"SQL_TYPE_TIMESTAMP", "TIMESTAMP"},
                {"SQL_BINARY", "BINARY"},          {"SQL_VARBINARY", "BINARY"},     {"SQL_LONGVARBINARY", "BINARY"},
            };
            for (const TypeRow& row : TYPES)
            {
                if (Support::EqualsNoCase(in_name.data(), in_name.size(), row.m_name.data(), row.m_name.size()))
                {
                    return row.m_server;
                }
            }
            return nullptr;
        }

        bool IsNameCharacter(char in_character)
        {
            return ((in_character >= 'a') && (in_character <= 'z')) || ((in_character >= 'A') && (in_character <= 'Z')) ||
                   ((in_character >= '0') && (in_character <= '9')) || ('_' == in_character);
        }

        // Compares the whole name in any letter case. An empty name, as in "{fn }", equals none of
        // them and so is refused.
        bool IsSameFunction(std::string_view in_name)
        {
            return std::any_of(std::begin(SAME_FUNCTIONS), std::end(SAME_FUNCTIONS), [&](std::string_view in_same) {
                return Support::EqualsNoCase(in_name.data(), in_name.size(), in_same.data(), in_same.size());
            });
        }
    }

    // Writes the text with its escapes in the server's own form, in one pass from left to right:
    // "{fn CONVERT(a, SQL_INTEGER)}" becomes "CAST(a AS INT)" with a blank on either side. Escapes
    // may be nested, since only the opening, the closing brace and CONVERT's type are replaced and
    // what lies between goes through the same loop. An escape without a known equivalent makes it
    // return false, and out_text is then not written.
    bool TolvaStatementText::TranslateOdbcEscapes(const kelvo_string& in_text, kelvo_string& out_text)
    {
        // Marks what is code once, so that the look-ahead below can test any position; a brace,
        // comma or parenthesis in a literal, a quoted name or a comment is copied and not counted.
        std::vector<bool> isCode(in_text.size(), false);
        VisitCodeCharacters(in_text, [&](std::size_t in_index) { isCode[in_index] = true; });
        const std::size_t length = in_text.size();
        // Both helpers stop at the end of the text and at the first character that is not code, so
        // a comment between a brace and its keyword hides the keyword from them.
        const auto skipBlanks = [&](std::size_t in_at) {
            while ((in_at < length) && isCode[in_at] && (nullptr != std::strchr(" \t\r\n", in_text[in_at])))
            {
                ++in_at;
            }
            return in_at;
        };
        const auto wordEnd = [&](std::size_t in_at) {
            while ((in_at < length) && isCode[in_at] && IsNameCharacter(in_text[in_at]))
            {
                ++in_at;
            }
            return in_at;
        };
        kelvo_string out;
        out.reserve(length);
        // Per open brace, whether it opened an escape (its closing brace then goes too); per
        // open CONVERT, the parenthesis depth of its arguments.
        std::vector<bool> braces;
        std::vector<std::size_t> converts;
        std::size_t depth = 0;
        for (std::size_t i = 0; i < length; ++i)
        {
            const char character = in_text[i];
            if (!isCode[i])
            {
                out += character;
                continue;
            }
            if ('{' == character)
            {
                const std::size_t begin = skipBlanks(i + 1);
                const std::size_t end = wordEnd(begin);
                const EscapeForm* form = nullptr;
                for (const EscapeForm& candidate : ESCAPE_FORMS)
                {
                    // The keyword must not be empty, and it must match whole: "{date" is not "{d".
                    if ((end > begin) && Support::EqualsNoCase(in_text.data() + begin, end - begin, candidate.m_keyword.data(),
                                                               candidate.m_keyword.size()))
                    {
                        form = &candidate;
                    }
                }
                if ((nullptr == form) && (((begin < length) && ('?' == in_text[begin])) ||
                                          Support::EqualsNoCase(in_text.data() + begin, end - begin, "t", 1) ||
                                          Support::EqualsNoCase(in_text.data() + begin, end - begin, "call", 4)))
                {
                    // An escape the server has no form for.
                    return false;
                }
                // Braces that open no escape are recorded as well, with false; without that entry
                // their closing brace would be matched to an outer escape and lost.
                braces.push_back(nullptr != form);
                if (nullptr == form)
                {
                    out += character;
                    continue;
                }
                // The blank takes the brace's place, so what stood right before the brace cannot
                // run together with the keyword or function name.
                out += ' ';
                out += form->m_written;
                // Points one before the first character of the body, as the loop's increment
                // follows. "{ts '...'}" thus goes on with its literal.
                i = skipBlanks(end) - 1;
                if ("fn" != form->m_keyword)
                {
                    continue;
                }
                // The function's name begins here but is not consumed: for a name the server
                // shares, the loop goes on and copies name and arguments like any other text, so
                // escapes among the arguments are translated too.
                const std::size_t name = i + 1;
                const std::string_view function(in_text.data() + name, wordEnd(name) - name);
                const std::size_t open = skipBlanks(name + function.size());
                if (!Support::EqualsNoCase(function.data(), function.size(), "CONVERT", 7))
                {
                    if (!IsSameFunction(function))
                    {
                        return false;
                    }
                    continue;
                }
                if ((open >= length) || !isCode[open] || ('(' != in_text[open]))
                {
                    return false;
                }
                // CONVERT(value, SQL_type) is the server's CAST(value AS type).
                out += "CAST(";
                // The opening parenthesis is passed over by i = open and was written as part of
                // "CAST(", so the depth has to be raised by hand. The depth stored is that of the
                // arguments, which tells CONVERT's own comma from one in a nested call: in
                // CONVERT(f(a, b), SQL_CHAR) the first comma stands at depth 2 and is copied, the
                // second at depth 1 and is replaced.
                ++depth;
                converts.push_back(depth);
                i = open;
                continue;
            }
            if ('}' == character)
            {
                const bool isEscape = !braces.empty() && braces.back();
                if (!braces.empty())
                {
                    braces.pop_back();
                }
                // A blank replaces the brace so that the body stays apart from what follows it; a
                // brace with no escape behind it is kept.
                out += isEscape ? ' ' : character;
                continue;
            }
            if ('(' == character)
            {
                ++depth;
            }
            else if (')' == character)
            {
                if (!converts.empty() && (converts.back() == depth))
                {
                    // The type was never read: no CAST of the server's.
                    return false;
                }
                // Stays at zero for a closing parenthesis without an opening one, as an unsigned
                // count would wrap around.
                depth = (0 == depth) ? 0 : depth - 1;
            }
            else if ((',' == character) && !converts.empty() && (converts.back() == depth))
            {
                // CONVERT's type follows its comma and must be directly followed by the closing
                // parenthesis; a third argument or an unknown type is refused. The name is
                // compared in any letter case.
                const std::size_t type = skipBlanks(i + 1);
                const std::size_t typeEnd = wordEnd(type);
                const char* const server = ServerTypeOfConvert(std::string_view(in_text.data() + type, typeEnd - type));
                const std::size_t close = skipBlanks(typeEnd);
                if ((nullptr == server) || (close >= length) || !isCode[close] || (')' != in_text[close]))
                {
                    return false;
                }
                out += " AS ";
                out += server;
                out += ')';
                // This CONVERT is finished, closing parenthesis included, so its entry and its
                // depth go together. The jump to close keeps the parenthesis from being counted or
                // written a second time.
                converts.pop_back();
                --depth;
                i = close;
                continue;
            }
            out += character;
        }
        // A CONVERT whose comma was never found has an open "CAST(" in the output, so the text is
        // given up.
        if (!converts.empty())
        {
            return false;
        }
        out_text = std::move(out);
        return true;
    }

    namespace
    {
        /// A word of the statement outside quotes and comments: letters, digits, "_" and "?".
        struct CodeWord
        {
            // Byte offsets into the text, the end being one past the last character, so the length
            // is m_end - m_begin.
            std::size_t m_begin;
            std::size_t m_end;
        };

        // The question mark belongs to words so that a parameter marker shows up in the list
        // beside the keywords and can be tested by IsRowCount.
        bool IsCodeWordCharacter(char in_character)
        {
            return ((in_character >= 'a') && (in_character <= 'z')) || ((in_character >= 'A') && (in_character <= 'Z')) ||
                   ((in_character >= '0') && (in_character <= '9')) || ('_' == in_character) || ('?' == in_character);
        }

        /// The statement's words outside quotes and comments, in order. in_limit > 0 stops after
        /// that many.
        std::vector<CodeWord> CodeWords(const kelvo_string& in_text, std::size_t in_limit = 0)
        {
            std::vector<CodeWord> words;
            std::size_t previous = std::string::npos;
            TolvaStatementText::VisitCodeCharacters(in_text, [&](std::size_t in_index) {
                if (!IsCodeWordCharacter(in_text[in_index]) || ((0 != in_limit) && (words.size() > in_limit)))
                {
                    return;
                }
                if ((std::string::npos != previous) && (previous + 1 == in_index) && !words.empty() && (words.back().m_end == in_index))
                {
                    words.back().m_end = in_index + 1;
                }
                else
                {
                    words.push_back({in_index, in_index + 1});
                }
                previous = in_index;
            });
            return words;
        }

        bool WordIs(const kelvo_string& in_text, const CodeWord& in_word, std::string_view in_keyword)
        {
            return Support::EqualsNoCase(in_text.data() + in_word.m_begin, in_word.m_end - in_word.m_begin, in_keyword.data(),
                                         in_keyword.size());
        }

        /// A row count: digits or a parameter marker.
        bool IsRowCount(const kelvo_string& in_text, const CodeWord& in_word)
        {
            // The whole word must fit, so "10x" and "?1" are no row counts.
            const std::string_view word(in_text.data() + in_word.m_begin, in_word.m_end - in_word.m_begin);
            return ("?" == word) || (!word.empty() && (std::string_view::npos == word.find_first_not_of("0123456789")));
        }
    }

    // Replaces a closing OFFSET and FETCH clause with LIMIT: "SELECT a FROM t OFFSET 10 ROWS FETCH
    // NEXT 5 ROWS ONLY" becomes "SELECT a FROM t LIMIT 10, 5". in_length is where the text ends
    // without its trailing blanks and must not exceed the text's size. The skip stays ahead of the
    // count, so when both are parameter markers their order does not change.
    bool TolvaStatementText::RewriteRowLimitEnding(kelvo_string& io_text, std::size_t in_length)
    {
        // The clause ends the text, with only blanks after it.
        const std::size_t length = in_length;
        const auto endsWith = [&](std::string_view in_word) {
            return (length >= in_word.size()) && Support::EqualsNoCase(io_text.data() + length - in_word.size(), in_word.size(),
                                                                        in_word.data(), in_word.size());
        };
        // A cheap look at the last letters, which spares most statements the split into words. A
        // longer word with the same ending gets past it and is sorted out by the word tests below.
        if (!endsWith("ONLY") && !endsWith("ROW") && !endsWith("ROWS"))
        {
            return false;
        }
        const std::vector<CodeWord> words = CodeWords(io_text);
        // From the end: [OFFSET m ROW|ROWS] [FETCH FIRST|NEXT [n] ROW|ROWS ONLY].
        std::size_t end = words.size();
        const auto is = [&](std::size_t in_index, std::initializer_list<std::string_view> in_keywords) {
            for (const std::string_view keyword : in_keywords)
            {
                if (WordIs(io_text, words[in_index], keyword))
                {
                    return true;
                }
            }
            return false;
        };
        std::string count;
        std::string skip;
        // The index of the clause's first word; it equals end as long as nothing has matched, and
        // moves left as FETCH and then OFFSET are recognised.
        std::size_t first = end;
        // At least four words are needed for the shortest form, FETCH FIRST ROW ONLY, so end - 3
        // is a valid index. That form names no number and means one row.
        if ((end >= 4) && is(end - 1, {"ONLY"}) && is(end - 2, {"ROW", "ROWS"}))
        {
            std::size_t at = end - 3;
            if (IsRowCount(io_text, words[at]))
            {
                count.assign(io_text, words[at].m_begin, words[at].m_end - words[at].m_begin);
                --at;
            }
            else
            {
                count = "1";
            }
            // at may have gone down to 0 when the count was read, and at - 1 would then wrap
            // around; the first test prevents that.
            if ((at < 1) || !is(at, {"FIRST", "NEXT"}) || !is(at - 1, {"FETCH"}))
            {
                return false;
            }
            first = at - 1;
        }
        // Looked for right before FETCH, or at the end of the text when there is no FETCH.
        if ((first >= 3) && is(first - 1, {"ROW", "ROWS"}) && IsRowCount(io_text, words[first - 2]) && is(first - 3, {"OFFSET"}))
        {
            skip.assign(io_text, words[first - 2].m_begin, words[first - 2].m_end - words[first - 2].m_begin);
            first -= 3;
            if (count.empty())
            {
                // Every row after the skipped ones; the server wants the skip and the count
                // together within a 32-bit integer, so a marker cannot stand here.
                std::int64_t rows = 0;
                const auto [end, error] = std::from_chars(skip.data(), skip.data() + skip.size(), rows);
                // "OFFSET 10 ROWS" alone becomes "LIMIT 10, 2147483637", the two adding up to
                // 2147483647. A question mark fails to parse, and a number above that limit would
                // make the count negative; both leave the text as it is.
                if ((std::errc() != error) || (skip.data() + skip.size() != end) || (rows > 2147483647))
                {
                    return false;
                }
                count = std::to_string(2147483647 - rows);
            }
        }
        // Either no clause was found, as when the text merely ends in an alias called rows, or the
        // clause is all there is and no statement stands before it.
        if ((first == end) || (0 == first))
        {
            return false;
        }
        // Only blanks may stand between the words of the clause and after it: a comment or a
        // literal there means the text is something else.
        for (std::size_t i = words[first].m_begin, w = first; i < io_text.size(); ++i)
        {
            // Walks the raw text from the clause's start to its very end, jumping over each
            // expected word. Whatever is left in between has to be a blank, so an operator or
            // parenthesis that the word list did not show also stops the rewrite.
            if ((w < end) && (i == words[w].m_begin))
            {
                i = words[w++].m_end - 1;
                continue;
            }
            if (std::string_view(" \t\r\n").find(io_text[i]) == std::string_view::npos)
            {
                return false;
            }
        }
        // The engine's LIMIT takes the rows to skip first.
        std::string limit = "LIMIT ";
        limit += skip.empty() ? count : (skip + ", " + count);
        // Everything from the clause's first word on is replaced, trailing blanks included.
        io_text.replace(words[first].m_begin, std::string::npos, limit);
        return true;
    }

    // Looks at the first words only: SELECT, an optional DISTINCT or ALL, then TOP with its count.
    // "SELECT DISTINCT TOP 5 a" gives Rows and "SELECT TOP 5 PERCENT a" gives Percent. Parentheses
    // are not words, so TOP (5) reads like TOP 5.
    TolvaSelectTop TolvaStatementText::GetSelectTop(const kelvo_string& in_text)
    {
        // Five words cover the longest case: SELECT, DISTINCT, TOP, the count and PERCENT.
        const std::vector<CodeWord> words = CodeWords(in_text, 5);
        std::size_t at = 0;
        // at moves past SELECT in the same expression; with at least three words, words[1] exists
        // for the test that follows.
        if ((words.size() < 3) || !WordIs(in_text, words[at++], "SELECT"))
        {
            return TolvaSelectTop::None;
        }
        if (WordIs(in_text, words[at], "DISTINCT") || WordIs(in_text, words[at], "ALL"))
        {
            ++at;
        }
        // TOP followed by its row count: a column named top is no TOP clause.
        if (!((at + 1 < words.size()) && WordIs(in_text, words[at], "TOP") && IsRowCount(in_text, words[at + 1])))
        {
            return TolvaSelectTop::None;
        }
        return ((at + 2 < words.size()) && WordIs(in_text, words[at + 2], "PERCENT")) ? TolvaSelectTop::Percent : TolvaSelectTop::Rows;
    }

    // Splits at the first SELECT after the table: "INSERT INTO t SELECT * FROM s" gives a clause
    // "INSERT INTO TABLE t" with trailing blanks and the select "SELECT * FROM s". The word TABLE
    // is always written, whether the text had it or not. Both outputs are set only on true.
    bool TolvaStatementText::SplitInsertSelect(const kelvo_string& in_text, kelvo_string& out_insertClause, kelvo_string& out_select)
    {
        StatementTokens tokens;
        TokenizeStatement(in_text, tokens);
        if ((tokens.size() < 4) || !StatementTextIsKeyword(tokens[0].get(), "INSERT"))
        {
            return false;
        }
        const bool isInto = StatementTextIsKeyword(tokens[1].get(), "INTO");
        // INTO or OVERWRITE must follow INSERT, and a table must stand before SELECT; "INSERT INTO
        // SELECT ..." names none.
        if ((!isInto && !StatementTextIsKeyword(tokens[1].get(), "OVERWRITE")) ||
            StatementTextIsKeyword(tokens[2].get(), "SELECT"))
        {
            return false;
        }
        std::size_t select = 3;
        while ((select < tokens.size()) && !StatementTextIsKeyword(tokens[select].get(), "SELECT"))
        {
            ++select;
        }
        if (select == tokens.size())
        {
            return false;
        }
        kelvo_string clause = isInto ? "INSERT INTO TABLE " : "INSERT OVERWRITE TABLE ";
        // An existing TABLE is stepped over, as the clause already holds the word.
        const std::size_t first = StatementTextIsKeyword(tokens[2].get(), "TABLE") ? 3 : 2;
        for (std::size_t i = first; i < select; ++i)
        {
            clause.append(tokens[i]->m_start, static_cast<std::size_t>(tokens[i]->m_length));
            clause += ' ';
        }
        clause += ' ';
        out_insertClause = std::move(clause);
        // Cut from the original text and not put together from tokens, so the query keeps its
        // spacing, literals and comments. The token points into in_text, which makes the
        // difference its offset.
        out_select = in_text.substr(static_cast<std::size_t>(tokens[select]->m_start - in_text.data()));
        return true;
    }

    // Rebuilds CREATE TABLE ... AS SELECT from its tokens, with quoted identifiers in backquotes,
    // and drops parentheses around the sources of the first FROM: "... AS SELECT * FROM (a JOIN b
    // ON a.i = b.i)" loses the pair. i runs through the tokens once, from stage to stage, each one
    // going on where the last stopped. Without AS directly followed by SELECT it returns false;
    // without a parenthesis after FROM the tokens are still rewritten, and the result is true.
    bool TolvaStatementText::RewriteCreateTableAsSelect(const kelvo_string& in_text, kelvo_string& out_text)
    {
        StatementTokens tokens;
        TokenizeStatement(in_text, tokens);
        const std::size_t count = tokens.size();
        if ((count < 2) || !StatementTextIsKeyword(tokens[0].get(), "CREATE") ||
            !StatementTextIsKeyword(tokens[1].get(), "TABLE"))
        {
            return false;
        }
        kelvo_string out;
        out.reserve(in_text.size());
        StatementTextAppendToken(in_text, *tokens[0], out);
        StatementTextAppendToken(in_text, *tokens[1], out);
        std::size_t i = 2;
        bool hasAsSelect = false;
        for (; i < count; ++i)
        {
            StatementTextAppendToken(in_text, *tokens[i], out);
            if (StatementTextIsKeyword(tokens[i].get(), "AS") && (i + 1 < count) &&
                StatementTextIsKeyword(tokens[i + 1].get(), "SELECT"))
            {
                StatementTextAppendToken(in_text, *tokens[i + 1], out);
                // Both AS and SELECT have been written, so both are passed. An AS that is not
                // followed by SELECT is copied as an ordinary token.
                i += 2;
                hasAsSelect = true;
                break;
            }
        }
        if (!hasAsSelect)
        {
            return false;
        }
        bool hasFrom = false;
        for (; i < count; ++i)
        {
            StatementTextAppendToken(in_text, *tokens[i], out);
            if (StatementTextIsKeyword(tokens[i].get(), "FROM"))
            {
                // i must already stand on the token after FROM, as the break skips the loop's
                // increment.
                ++i;
                hasFrom = true;
                break;
            }
        }
        if (hasFrom && (i < count) && StatementTextIsKind(tokens[i].get(), StatementToken::OPENING_PARENTHESIS))
        {
            // One open parenthesis and the text collected inside it so far. The opening token is
            // kept because whether the pair is needed can be told only at its closing one, from
            // the tokens before and after the pair.
            struct Group
            {
                const StatementToken* m_opening;
                kelvo_string m_text;
            };
            std::vector<Group> groups;
            // Groups form a stack, and a closed group's text goes to the group around it or, for
            // the outermost, to the output. The loop starts on an opening parenthesis and leaves
            // as soon as the stack is empty, so groups.back() is valid wherever it is used.
            for (; i < count; ++i)
            {
                const StatementToken& token = *tokens[i];
                if (StatementToken::OPENING_PARENTHESIS == token.m_kind)
                {
                    groups.push_back({&token, kelvo_string()});
                    continue;
                }
                if (StatementToken::CLOSING_PARENTHESIS != token.m_kind)
                {
                    StatementTextAppendToken(in_text, token, groups.back().m_text);
                    continue;
                }
                Group group = std::move(groups.back());
                groups.pop_back();
                const StatementToken* before = group.m_opening->m_previous;
                const StatementToken* after = token.m_next;
                // The inner pair of "((x))" goes here; the outer one is judged by itself when its
                // own closing parenthesis is reached.
                const bool isDoubled = StatementTextIsKind(before, StatementToken::OPENING_PARENTHESIS) &&
                                       StatementTextIsKind(after, StatementToken::CLOSING_PARENTHESIS);
                const bool isFromSource = StatementTextIsKeyword(before, "FROM") &&
                                          ((nullptr == after) ||
                                           StatementTextIsAnyKeyword(after, {"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT"}));
                // A pair after JOIN or FROM goes if the text ends after it or goes on with another
                // join or clause. When something else follows, such as an alias in "FROM (SELECT
                // 1) q", the pair stays, because the alias needs it.
                const bool isJoinSource =
                    StatementTextIsAnyKeyword(before, {"JOIN", "FROM"}) &&
                    ((nullptr == after) || StatementTextIsAnyKeyword(after, {"LEFT", "RIGHT", "FULL", "CROSS", "INNER", "JOIN",
                                                                              "WHERE", "GROUP", "HAVING", "ORDER", "LIMIT"}));
                kelvo_string text;
                if (isDoubled || isFromSource || isJoinSource)
                {
                    text = std::move(group.m_text);
                    // The blank after the dropped parenthesis is carried over, or the group's last
                    // word would run into the next keyword: "(a)WHERE" and "(a) WHERE" differ in
                    // this.
                    if (StatementTextHasBlankAfter(in_text, token))
                    {
                        text += ' ';
                    }
                }
                else
                {
                    text = "(" + group.m_text + ") ";
                }
                (groups.empty() ? out : groups.back().m_text) += text;
                if (groups.empty())
                {
                    // Past the outermost closing parenthesis; the rest of the statement is copied
                    // unchanged by the last loop, parentheses included.
                    ++i;
                    break;
                }
            }
            // Groups left open at the end keep their opening parentheses.
            for (const Group& group : groups)
            {
                out += "(" + group.m_text;
            }
        }
        for (; i < count; ++i)
        {
            StatementTextAppendToken(in_text, *tokens[i], out);
        }
        out_text = std::move(out);
        return true;
    }

    // Writes each "#temp." found in code as "`#temp`.", whatever its letter case: "FROM #TEMP.t"
    // becomes "FROM `#temp`.t". A second run changes nothing, since the name is then in quotes and
    // passed over.
    void TolvaStatementText::QuoteTempSchemaQualifiersIn(kelvo_string& io_text)
    {
        // A "#temp." inside a literal, a quoted name or a comment is the application's text,
        // not a qualifier: they are passed over whole, read as the catalog's removal reads
        // them, so both clean-ups agree on what is code.
        const std::string_view text(io_text);
        // Jumps between the characters that can begin a qualifier, a literal, a quoted name or a
        // comment, rather than testing each position. text is a view of io_text, so io_text must
        // stay unchanged until the last search is done; the result is built apart for that reason.
        const auto nextQualifier = [&text](std::size_t in_from) {
            constexpr const char* STOPS = "#'\"`-/";
            for (std::size_t at = text.find_first_of(STOPS, in_from); kelvo_string::npos != at;
                 at = text.find_first_of(STOPS, at))
            {
                if ('#' == text[at])
                {
                    if (Support::StartsWithNoCase(text.data() + at, text.size() - at, "#temp.", 6))
                    {
                        return at;
                    }
                    ++at;
                    continue;
                }
                const std::size_t end = ThriftExtension::TEUtils::EndOfLiteralOrComment(text, at);
                // A minus or a slash that begins no comment is returned as its own end; stepping
                // one further keeps the search from staying on it.
                at = (end == at) ? at + 1 : end;
            }
            return kelvo_string::npos;
        };
        // The text is rewritten only when it holds a qualifier, and between qualifiers a run
        // at a time.
        std::size_t mark = nextQualifier(0);
        if (kelvo_string::npos == mark)
        {
            return;
        }
        kelvo_string result;
        result.reserve(io_text.size() + 2);
        std::size_t copied = 0;
        for (; kelvo_string::npos != mark; mark = nextQualifier(copied))
        {
            result.append(io_text, copied, mark - copied);
            result += "`#temp`.";
            // 6 is the length of "#temp." with its period; the next search begins behind it.
            copied = mark + 6;
        }
        result.append(io_text, copied, kelvo_string::npos);
        io_text = std::move(result);
    }

    // Writes the qualifier default, with or without the catalog SPARK before it, as "`default`.":
    // both "default.t" and "SPARK.default.t" become "`default`.t". Without the catalog check the
    // second would keep its SPARK.
    void TolvaStatementText::QuoteDefaultSchemaQualifiers(kelvo_string& io_text)
    {
        kelvo_string result;
        result.reserve(io_text.size());
        for (std::size_t i = 0; i < io_text.size();)
        {
            // Keeps the end of a longer name from being taken for the qualifier, as in
            // my_default.t or mydefault.t. The underscore is tested here because
            // StatementTextIsWordChar leaves it out.
            const bool isWordStart = (0 == i) || (!StatementTextIsWordChar(io_text[i - 1]) && ('_' != io_text[i - 1]));
            if (isWordStart)
            {
                std::size_t position = StatementTextMatchQualifier(io_text, i, "SPARK");
                if (kelvo_string::npos == position)
                {
                    // No catalog in front: default is then looked for at the same position.
                    position = i;
                }
                if (StatementTextMatchesAt(io_text, position, "default.") &&
                    ((position != i) || !StatementTextIsOpeningQuote(io_text[i])))
                {
                    result += "`default`.";
                    // 8 is the length of "default." with its period, counted from behind the
                    // catalog if there was one, so the catalog is dropped by not being copied.
                    i = position + 8;
                    continue;
                }
            }
            // A literal, a quoted name or a comment is the application's text and is copied
            // whole; a qualifier in quotes was matched above.
            const std::size_t skipped = StatementTextEndOfLiteralOrComment(io_text, i, true);
            if (skipped != i)
            {
                result.append(io_text, i, skipped - i);
                i = skipped;
                continue;
            }
            result += io_text[i++];
        }
        io_text = std::move(result);
    }
}

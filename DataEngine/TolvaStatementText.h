#pragma once
// The clean-ups and tests the data engine applies to statement text before it is prepared.
// Every one is a single pass of a hand scanner over the UTF-8 text: statement texts of
// several megabytes (a long comment, a call with many parentheses) must neither exhaust a
// regular-expression engine nor take quadratic time.

#include <cstddef>
#include <functional>
#include <vector>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    /// The TOP clause of a SELECT.
    enum class TolvaSelectTop
    {
        None,
        Rows,
        Percent
    };

    class TolvaStatementText
    {
    public:
        /// From the last character backwards, never looking at the first: every semicolon
        /// among the trailing blanks becomes a blank; the scan stops at any other character.
        /// True when a semicolon was blanked.
        static bool BlankTrailingSemicolons(kelvo_string& io_text);

        /// CREATE or ALTER (a prefix test, any letter case) of something qualified by the
        /// local temporary schema ("#temp", optionally quoted, then a period), or USE of that
        /// schema.
        static bool IsTempSchemaOperation(const kelvo_string& in_text);

        /// Deletes every optionally quoted "#temp" followed by a period (any letter case).
        static void RemoveTempSchemaQualifiers(kelvo_string& io_text);

        /// The catalog removal of the legacy logic: a blank or an opening parenthesis, the
        /// optionally quoted "SPARK" (any case) and a period become a blank or " (".
        static void RemoveSyntheticCatalogQualifiers(kelvo_string& io_text);

        /// Removes the leading blanks (space, tab, line feed, vertical tab, form feed,
        /// carriage return).
        static void TrimLeadingBlanks(kelvo_string& io_text);

        /// The text without its comments (a block comment becomes a blank, a line comment
        /// goes up to its line break) and without leading blanks; literals and quoted names
        /// stay whole, whatever they hold.
        static kelvo_string StripComments(const kelvo_string& in_text);

        enum TransactionKind
        {
            TRANSACTION_NONE,
            TRANSACTION_BEGIN,
            TRANSACTION_COMMIT,
            TRANSACTION_ROLLBACK
        };

        /// BEGIN TRANSACTION, COMMIT or ROLLBACK at the start of the text (comments and
        /// leading blanks aside), each a whole word.
        static TransactionKind GetTransactionKind(const kelvo_string& in_text);

        /// An ODBC procedure call, comments before it allowed: the escape "{call name...}"
        /// (with or without arguments, over any number of lines, any letter case), its long
        /// form "--(*vendor(Microsoft),product(ODBC) call name...*)--", or a bare
        /// "CALL name(...)" on one line. io_text becomes the call without comments, braces
        /// or the long form's delimiters and the result is true. Any other text, and a call
        /// with a return value ("{? = call f(...)}"), stays and the result is false.
        static bool ExtractProcedureCall(kelvo_string& io_text);

        /// Whether the text is a call escape with a return value, "{? = call f(...)}" or its
        /// long form, comments before it allowed.
        static bool IsCallWithReturnValue(const kelvo_string& in_text);

        /// The parameter markers outside quotes and comments. A quote opens only while no
        /// other quote is open, a backslash in a quoted part escapes the next character, and
        /// block comments nest.
        static std::size_t CountParameterMarkers(const kelvo_string& in_text);

        /// The byte offsets of the parameter markers that CountParameterMarkers counts, in
        /// text order.
        static std::vector<std::size_t> FindParameterMarkers(const kelvo_string& in_text);

        /// For each marker that FindParameterMarkers finds, in the same order, whether it is a
        /// row count: it follows the word LIMIT or OFFSET of the code (any letter case), with
        /// only blanks and comments between.
        static std::vector<bool> FindRowCountMarkers(const kelvo_string& in_text);

        /// Whether an ODBC escape clause in braces ("{fn", "{d", "{ts", "{oj", "{?=", ...: a
        /// brace, blanks, then an escape keyword or a parameter marker) stands outside quotes
        /// and comments, which are read as CountParameterMarkers reads them.
        static bool HoldsOdbcEscape(const kelvo_string& in_text);

        /// Whether the system-environment table (spark_system.spark_system, in any case,
        /// its names quoted or not) is named outside quotes and comments: a statement the
        /// engine cannot read may still be known to read that table, which only the driver has.
        static bool NamesSystemEnvironmentTable(const kelvo_string& in_text);

        /// The first name of the code of the text that begins with "#" (a temporary table
        /// of the driver's), in lower case; empty when none. Literals, comments and the
        /// quotes of names are read as NamesSystemEnvironmentTable reads them.
        static kelvo_string FindTemporaryTableName(const kelvo_string& in_text);

        /// The text with every ODBC escape clause outside quotes and comments written as the
        /// server reads it with ODBC's meaning, for a text sent as written: the braces and the
        /// keywords of "{fn", "{oj" and "{guid" go; "{d", "{ts", "{escape", "{interval" and
        /// "{limit" become the literal or clause keyword; "{fn CONVERT(x, SQL_T)}" is a CAST to
        /// the server's type of SQL_T. A brace that opens no escape is kept with its closing
        /// brace. False (out_text untouched) when an escape has no such form: a time literal,
        /// a function the server lacks or reads otherwise, a type CONVERT cannot name.
        static bool TranslateOdbcEscapes(const kelvo_string& in_text, kelvo_string& out_text);

        /// A query ending in the standard row limit, [OFFSET m ROW|ROWS] [FETCH FIRST|NEXT [n]
        /// ROW|ROWS ONLY] (m and n digits or parameter markers, outside quotes and comments,
        /// nothing but blanks after it), gets the engine's LIMIT in its place: "LIMIT m, n",
        /// "LIMIT n" or, without FETCH, "LIMIT m, <2147483647 - m>" (m digits then). False and
        /// the text unchanged otherwise.
        static bool RewriteOffsetFetch(kelvo_string& io_text)
        {
            // ONLY, ROW and ROWS end in Y, W or S: a text whose last letter before the blanks
            // is any other ends none of them, and is not read word by word (nor called out for).
            std::size_t length = io_text.size();
            while ((0 != length) && IsRowLimitBlank(io_text[length - 1]))
            {
                --length;
            }
            const char last = (0 == length) ? '\0' : static_cast<char>(io_text[length - 1] | 0x20);
            return (('y' == last) || ('w' == last) || ('s' == last)) && RewriteRowLimitEnding(io_text, length);
        }

        /// Whether the statement is SELECT [DISTINCT|ALL] TOP n [PERCENT] ... (n digits or a
        /// parameter marker, in parentheses or not), a form the server does not read.
        static TolvaSelectTop GetSelectTop(const kelvo_string& in_text);

        /// Calls in_visit with the index of every character outside quotes and comments (the
        /// quotes and comment marks themselves excluded), as CountParameterMarkers reads them.
        static void VisitCodeCharacters(const kelvo_string& in_text, const std::function<void(std::size_t)>& in_visit);

        /// INSERT INTO|OVERWRITE [TABLE] name ... SELECT ...: the clause written out
        /// ("INSERT INTO TABLE name " and one more blank) and the SELECT part. False when
        /// the text is not of that form.
        static bool SplitInsertSelect(const kelvo_string& in_text, kelvo_string& out_insertClause, kelvo_string& out_select);

        /// CREATE TABLE ... AS SELECT ... FROM (...) rewritten for the server: quoted
        /// identifiers in backquotes, redundant parentheses around the FROM source dropped.
        /// False when the text is not a CREATE TABLE ... AS SELECT.
        static bool RewriteCreateTableAsSelect(const kelvo_string& in_text, kelvo_string& out_text);

        /// Every "#temp." (any case) outside literals, quoted names and comments becomes the
        /// identifier #temp in backquotes and a period.
        static void QuoteTempSchemaQualifiers(kelvo_string& io_text)
        {
            // Every statement the engine reads passes here, and most hold no "#".
            if (kelvo_string::npos != io_text.find('#'))
            {
                QuoteTempSchemaQualifiersIn(io_text);
            }
        }

        /// Every "default." (any case) qualifier, with or without a preceding optionally
        /// quoted "SPARK.", becomes the identifier default in backquotes and a period.
        static void QuoteDefaultSchemaQualifiers(kelvo_string& io_text);

    private:
        /// The blanks that may follow the row limit clause.
        static bool IsRowLimitBlank(char in_char)
        {
            return (' ' == in_char) || ('\t' == in_char) || ('\r' == in_char) || ('\n' == in_char);
        }

        /// RewriteOffsetFetch of a text whose first in_length characters end in Y, W or S (any
        /// case), blanks after them.
        static bool RewriteRowLimitEnding(kelvo_string& io_text, std::size_t in_length);

        /// Removes the closing brace among the trailing blanks and an opening brace as the
        /// first character.
        static void RemoveCallBraces(kelvo_string& io_text);

        /// QuoteTempSchemaQualifiers of a text that holds a "#".
        static void QuoteTempSchemaQualifiersIn(kelvo_string& io_text);
    };
}

// The hand scanner of statement texts: the clean-ups preparation applies, the procedure-call
// test, the parameter markers, the INSERT ... SELECT split and the CREATE TABLE ... AS
// SELECT rewrite, each as a table of texts, and texts of megabytes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DataEngine/TolvaStatementText.h"

namespace
{
    using Kelvo::Tolva::TolvaStatementText;
    using Kelvo::Tolva::TolvaSelectTop;

    // Works backwards from the end over blanks and semicolons and overwrites each semicolon with a
    // blank, so the text keeps its length. "select 1;;  " comes back with four blanks after the 1.
    // The character at index 0 is spared: "; ;" becomes ";  ", and a lone ";" is reported as
    // unchanged. The first other character ends the scan, so a closing quote protects the
    // semicolon in ';'.
    TEST(TolvaStatementTextTest, TrailingSemicolonsBecomeBlanksButNeverTheFirstCharacter)
    {
        struct Case
        {
            std::string m_text;
            std::string m_expected;
            bool m_isChanged;
        };
        const Case cases[] = {
            {"select 1;;  ", "select 1    ", true},
            {"select 1 ; \n", "select 1   \n", true},
            {";", ";", false},
            {"; ;", ";  ", true},
            {"select ';'", "select ';'", false},
            {"select 1; select 2", "select 1; select 2", false},
            {"", "", false},
        };
        for (const Case& c : cases)
        {
            std::string text = c.m_text;
            EXPECT_EQ(c.m_isChanged, TolvaStatementText::BlankTrailingSemicolons(text)) << c.m_text;
            EXPECT_EQ(c.m_expected, text) << c.m_text;
        }
    }

    // The answer needs two things: a text that starts with CREATE, ALTER or USE, and the temporary
    // schema in the code after it. After CREATE and ALTER it must be a qualifier, "#temp" in any
    // case or quoting with a dot behind it; after USE the bare name is enough. SELECT and DROP are
    // not covered.
    TEST(TolvaStatementTextTest, TheTemporarySchemaGuardCatchesCreateAlterAndUse)
    {
        // The last case shows that a match in a literal is passed over and does not end the
        // search: the qualifier after FROM still counts.
        const std::pair<std::string, bool> cases[] = {
            {"CREATE TABLE #temp.t (a int)", true},
            {"  create table `#TEMP`.t (a int)", true},
            {"ALTER TABLE \"#temp\".t ADD COLUMNS (b int)", true},
            {"CREATEX [#Temp].t", true}, // a prefix test, as the server's own guard
            {"use #temp", true},
            {"USE `#temp`", true},
            {"SELECT * FROM #temp.t", false},
            {"CREATE TABLE t AS SELECT '#temp'", false},
            {"CREATE TABLE temp.t (a int)", false},
            {"DROP TABLE #temp.t", false},
            // In a literal or a comment "#temp." is the application's text.
            {"CREATE VIEW v AS SELECT ' #temp.x' AS c", false},
            {"CREATE TABLE t (a INT) COMMENT 'it\\'s #temp.x'", false},
            {"CREATE TABLE t (a INT) -- not #temp.x\n", false},
            {"CREATE TABLE t /* #temp.x */ (a INT)", false},
            {"CREATE TABLE t AS SELECT '#temp.x' AS c FROM #temp.u", true},
        };
        for (const auto& [text, expected] : cases)
        {
            EXPECT_EQ(expected, TolvaStatementText::IsTempSchemaOperation(text)) << text;
        }
    }

    TEST(TolvaStatementTextTest, LegacyQualifierRemovalDropsTempSchemaAndSyntheticCatalog)
    {
        std::string temp = "SELECT * FROM #temp.a JOIN `#TEMP`.b JOIN [#Temp].c JOIN \"#temp\".d";
        // Each of the four spellings goes together with its dot and its quotes, so `#TEMP`.b is
        // left as b.
        TolvaStatementText::RemoveTempSchemaQualifiers(temp);
        EXPECT_EQ("SELECT * FROM a JOIN b JOIN c JOIN d", temp);

        std::string spark = "SELECT * FROM SPARK.db.t JOIN (`spark`.db.u) JOIN\tSpark.x";
        // The opening parenthesis comes back with a blank put in front of it, hence the two blanks
        // after JOIN in the result, while the tab before the last qualifier is kept as it was.
        TolvaStatementText::RemoveSyntheticCatalogQualifiers(spark);
        EXPECT_EQ("SELECT * FROM db.t JOIN  (db.u) JOIN\tx", spark);

        // The line break that ends a comment stays one: as a space it would join the rest of
        // the statement to the comment.
        std::string commented = "SELECT a -- the catalog\nSPARK.db.t\r\nSPARK.db.u";
        TolvaStatementText::RemoveSyntheticCatalogQualifiers(commented);
        EXPECT_EQ("SELECT a -- the catalog\ndb.t\r\ndb.u", commented);
    }

    // When the answer is false the text must come back exactly as it went in, comments included.
    // Outside braces a call needs a name and an argument list that closes on the same line, so
    // "call sp" and "call sp(1\n)" are refused, while braces make both shapes acceptable. A
    // missing closing brace is tolerated.
    TEST(TolvaStatementTextTest, ProcedureCallsLoseBracesAndComments)
    {
        struct Case
        {
            std::string m_text;
            bool m_isCall;
            std::string m_expected; // the text after the test
        };
        const Case cases[] = {
            {"{call sp(1)}", true, "call sp(1)"},
            {"{ CALL sp(1, 'a') } ", true, " CALL sp(1, 'a') "},
            {"/* before */ {call sp(1)}", true, "call sp(1)"},
            {"-- line\n  call db.sp()", true, "call db.sp()"},
            {"call sp", false, "call sp"},
            {"call (x)", false, "call (x)"},
            {"callsp(1)", false, "callsp(1)"},
            {"call sp(1\n)", false, "call sp(1\n)"},
            {"select sp(1)", false, "select sp(1)"},
            {"{call sp(1)", true, "call sp(1)"},
            // A comment may hide the first word; a block comment parts what is on either side
            // of it, as the server reads it, and never joins two minus signs into a comment.
            {"/* x */call sp(1)", true, "call sp(1)"},
            {"-/* x */- line\ncall sp(1)", false, "-/* x */- line\ncall sp(1)"},
            // Literals and quoted names stay whole, whatever they hold; comments around them go.
            {"{call p('x /* y */ z')}", true, "call p('x /* y */ z')"},
            {"{call p('/*', '*/')}", true, "call p('/*', '*/')"},
            {"{call p('a--b', 'c')}", true, "call p('a--b', 'c')"},
            {"{call `p--x`(1)}", true, "call `p--x`(1)"},
            {"{call \"p/*x\"(1) /* c */}", true, "call \"p/*x\"(1)  "},
            {"{call p('it\\'s -- no', /* c */ 2) -- end\n}", true, "call p('it\\'s -- no',   2) \n"},
            {"call p('a--b') -- c", true, "call p('a--b') "},
            {"  \t\r\n", false, "  \t\r\n"},
            {"", false, ""},
            {"2 call sp(1)", false, "2 call sp(1)"},
            {"(call sp(1))", false, "(call sp(1))"},
            {"Call sp(1)", true, "Call sp(1)"},
            // In braces every call is one, whatever follows its name: no argument list, an
            // empty one, blanks before it, arguments over lines.
            {"{call now}", true, "call now"},
            {"{CALL proc}", true, "CALL proc"},
            {"{ call  db.proc }", true, " call  db.proc "},
            {"{call now ( )}", true, "call now ( )"},
            {"{call p(1,\n 'a')}", true, "call p(1,\n 'a')"},
            {"{\tcall\np}", true, "\tcall\np"},
            {"/* c */ {call p}", true, "call p"},
            // The escape's long form, any letter case, blanks between its parts.
            {"--(*vendor(Microsoft),product(ODBC) call p(1)*)--", true, "call p(1)"},
            {" --(* VENDOR ( microsoft ) , Product ( odbc ) CALL proc *)-- ", true, "CALL proc"},
            {"/* c */ --(*vendor(Microsoft),product(ODBC) call p*)--", true, "call p"},
            // Not calls: other escapes, a call word without a name, a return value.
            {"--(*vendor(Other),product(ODBC) call p*)--", false, "--(*vendor(Other),product(ODBC) call p*)--"},
            {"{fn now()}", false, "{fn now()}"},
            {"{call}", false, "{call}"},
            {"{callp}", false, "{callp}"},
            {"{?= call f(?)}", false, "{?= call f(?)}"},
            {"--(*vendor(Microsoft),product(ODBC) ?=call f*)--", false, "--(*vendor(Microsoft),product(ODBC) ?=call f*)--"},
        };
        for (const Case& c : cases)
        {
            std::string text = c.m_text;
            EXPECT_EQ(c.m_isCall, TolvaStatementText::ExtractProcedureCall(text)) << c.m_text;
            EXPECT_EQ(c.m_expected, text) << c.m_text;
        }
    }

    // Looks for a question mark, an equals sign and the word call, in that order, at the start of
    // a braced escape or of the long form. ExtractProcedureCall turns such texts down, so the two
    // answers together tell a plain call from one that returns a value.
    TEST(TolvaStatementTextTest, CallsWithAReturnValueAreKnownInEveryForm)
    {
        const std::pair<std::string, bool> cases[] = {
            {"{?= call f(?)}", true},
            {"{ ? = CALL f}", true},
            {"{?=call f(1,\n2)}", true},
            {"/* c */ {?= call f}", true},
            {"--(*vendor(Microsoft),product(ODBC) ? = call f(?)*)--", true},
            {"{call f(?)}", false},
            {"call f(?)", false},
            {"{? call f}", false},
            {"{?= fn f}", false},
            {"select '{?= call f(?)}'", false},
            {"", false},
        };
        for (const auto& [text, isReturning] : cases)
        {
            EXPECT_EQ(isReturning, TolvaStatementText::IsCallWithReturnValue(text)) << text;
        }
    }

    // The first words decide, after leading blanks and comments. BEGIN needs TRANSACTION as a
    // second word, split from it by whitespace, which may be a line break. What follows must not
    // carry the word on: "COMMIT;" is a commit, while "committed" and "BEGIN TRANSACTIONS" are
    // nothing.
    TEST(TolvaStatementTextTest, TransactionStatementsAreWholeWordsAtTheStart)
    {
        using Kind = TolvaStatementText::TransactionKind;
        const std::pair<std::string, Kind> cases[] = {
            {"BEGIN TRANSACTION", Kind::TRANSACTION_BEGIN},
            {"/* c */ begin\n transaction;", Kind::TRANSACTION_BEGIN},
            {"BEGIN TRANSACTIONS", Kind::TRANSACTION_NONE},
            {"BEGINTRANSACTION", Kind::TRANSACTION_NONE},
            {"commit", Kind::TRANSACTION_COMMIT},
            {"COMMIT;", Kind::TRANSACTION_COMMIT},
            {"committed", Kind::TRANSACTION_NONE},
            {"-- x\nROLLBACK", Kind::TRANSACTION_ROLLBACK},
            {"select 'commit'", Kind::TRANSACTION_NONE},
        };
        for (const auto& [text, kind] : cases)
        {
            EXPECT_EQ(kind, TolvaStatementText::GetTransactionKind(text)) << text;
        }
    }

    TEST(TolvaStatementTextTest, MarkersCountOutsideQuotesAndComments)
    {
        const std::pair<std::string, std::size_t> cases[] = {
            {"select ?", 1},
            {"select ?, ?", 2},
            {"select '?', ?", 1},
            // A quote inside another quoted part neither opens nor closes anything.
            {"SELECT 'a\"b', ?", 1},
            {"SELECT \"a'b\", ?", 1},
            {"SELECT `a'b`, ?", 1},
            // A backslash escapes the next character of a quoted part.
            {"select 'it\\'s ?', ?", 1},
            {"select 'it''s ?', ?", 1},
            {"select ? -- ?\n, ?", 2},
            {"select /* ? /* ? */ ? */ ?", 1},
            {"select '?' ? -- ? \n ? /* ? */", 2},
            {"select \"?\" , `?`, ?", 1},
            // In backquotes a backslash is a character of the name: the name ends at the next one.
            {"select `a\\`, ?", 1},
            {"select 'unclosed ?", 0},
            {"", 0},
        };
        for (const auto& [text, count] : cases)
        {
            EXPECT_EQ(count, TolvaStatementText::CountParameterMarkers(text)) << text;
        }
    }

    // The result has one flag for each marker, in text order, telling whether it comes directly
    // after LIMIT or OFFSET. "WHERE b = ? LIMIT ? OFFSET ?" yields false, true, true. What stands
    // before the marker decides, so "limit ? + 1" is true and "limit 1 + ?" is false.
    TEST(TolvaStatementTextTest, RowCountMarkersFollowLimitOrOffset)
    {
        const std::pair<std::string, std::vector<bool>> cases[] = {
            {"select a from t limit ?", {true}},
            {"SELECT a FROM t WHERE b = ? LIMIT ? OFFSET ?", {false, true, true}},
            {"select a from t Limit\n\t ?", {true}},
            {"select a from t limit /* n */ ?", {true}},
            {"select a from t limit -- n\n?", {true}},
            {"select a from t limit ? + 1", {true}},
            // Another word, a literal or a name between: not the count itself.
            {"select a from t limit cast(? as int)", {false}},
            {"select a from t limit 1 + ?", {false}},
            {"select limited ? from t", {false}},
            {"select xlimit ? from t", {false}},
            {"select 'limit' ? from t", {false}},
            {"select `limit` ?", {false}},
            {"select a from t limit 'x' ?", {false}},
            {"select a from t lim/**/it ?", {false}},
            {"select '? limit ?', ? from t limit 1", {false}},
            {"select 1", {}},
        };
        for (const auto& [text, rowCounts] : cases)
        {
            EXPECT_EQ(rowCounts, TolvaStatementText::FindRowCountMarkers(text)) << text;
            // Ties the flags to FindParameterMarkers: if the two lists differed in length, a flag
            // could be matched with the wrong marker.
            EXPECT_EQ(rowCounts.size(), TolvaStatementText::FindParameterMarkers(text).size()) << text;
        }
    }

    // An opening brace counts when a known escape word, or a question mark with an equals sign,
    // comes next, with blanks allowed between. The word has to be whole: "{fn ucase(a)}" matches,
    // "{fnord}" and "{dd '2020'}" do not.
    TEST(TolvaStatementTextTest, EscapesAreFoundOutsideQuotesAndComments)
    {
        const std::pair<std::string, bool> cases[] = {
            {"select {fn ucase(a)} from t", true},
            {"select { FN ucase(a)}", true},
            {"select {d '2020-01-01'}", true},
            {"select {ts '2020-01-01 00:00:00'}", true},
            {"select * from {oj a left outer join b on a.x = b.x}", true},
            {"{?= call f(?)}", true},
            {"{ ? = call f(?)}", true},
            {"select {guid '1'}", true},
            {"select a from t where b like 'x%' {escape '\\'}", true},
            // Not an escape word: the server's own texts ("${var}", map literals) stay theirs.
            {"select ${x}", false},
            {"select {fnord}", false},
            {"select {dd '2020'}", false},
            {"select '{fn x()}'", false},
            {"select \"{d '1'}\"", false},
            {"select `{fn`", false},
            {"select 1 -- {fn x()}\n", false},
            {"select /* {fn /* x */ y()} */ 1", false},
            {"select {", false},
            {"", false},
            // No brace at all; a first brace in a literal and an escape after it.
            {"select n from small where n >= 0", false},
            {"select '{', {fn ucase(n)}", true},
        };
        for (const auto& [text, holds] : cases)
        {
            EXPECT_EQ(holds, TolvaStatementText::HoldsOdbcEscape(text)) << text;
        }
    }

    // The system-environment table is known in the code of a text, however its names are
    // quoted or cased, and not in a literal or a comment.
    TEST(TolvaStatementTextTest, TheSystemEnvironmentTableIsFoundOutsideQuotesAndComments)
    {
        // Schema and table must both be there as whole names with a dot between them. A longer
        // name on either side, such as my_spark_system or spark_system2, is another name, and the
        // catalog in front may be left out. Single quotes make a literal, while double quotes and
        // backquotes make names.
        const std::pair<std::string, bool> cases[] = {
            {"SELECT 1 FROM SPARK.spark_system.spark_system e WHERE a <=> 1", true},
            {"select 1 from Spark_System.SPARK_SYSTEM", true},
            {"SELECT 1 FROM `SPARK`.`spark_system`.`spark_system`", true},
            {"SELECT 1 FROM \"spark_system\".\"spark_system\"", true},
            {"SELECT 1 FROM t WHERE s = 'spark_system.spark_system'", false},
            {"SELECT 1 FROM t -- spark_system.spark_system", false},
            {"SELECT 1 FROM t /* spark_system.spark_system */", false},
            {"SELECT 1 FROM spark_system.other", false},
            {"SELECT 1 FROM spark_system_x.spark_system", false},
            {"SELECT 1 FROM my_spark_system.spark_system", false},
            {"SELECT 1 FROM spark_system.spark_system2", false},
            {"", false},
        };
        for (const auto& [text, names] : cases)
        {
            EXPECT_EQ(names, TolvaStatementText::NamesSystemEnvironmentTable(text)) << text;
        }
    }

    // The first temporary table a text names, read as the environment table is: in the
    // code, its quotes left out, not in a literal or a comment.
    TEST(TolvaStatementTextTest, TheTemporaryTableIsFoundOutsideQuotesAndComments)
    {
        // The name comes back in lower case, with its "#" but without quotes, so `#Tmp_1` gives
        // "#tmp_1"; an empty result means none was found. A "#" begins a name only at the start of
        // a word and with something after it: "a#b" and a lone "#" give nothing.
        const std::pair<std::string, std::string> cases[] = {
            {"SELECT 1 <=> 1 FROM `#Tmp_1` t", "#tmp_1"},
            {"SELECT * FROM #a JOIN #b ON 1 = 1", "#a"},
            {"SELECT * FROM \"#q\"", "#q"},
            {"SELECT '#a' FROM t", ""},
            {"SELECT 1 FROM t -- #a", ""},
            {"SELECT 1 FROM t /* #a */", ""},
            {"SELECT a#b FROM t", ""},
            {"SELECT # FROM t", ""},
            {"", ""},
        };
        for (const auto& [text, name] : cases)
        {
            EXPECT_EQ(name, TolvaStatementText::FindTemporaryTableName(text)) << text;
        }
    }

    // A text sent as written holds no escape the server cannot read: each becomes the
    // server's form of the same meaning, nested ones too; literals, quoted names and comments
    // stay as written; an escape without such a form leaves no text at all.
    TEST(TolvaStatementTextTest, OdbcEscapesBecomeTheServersFormsOfTheSameMeaning)
    {
        // An empty second text stands for a refusal. The braces of a translated escape leave
        // blanks, which explains the doubled ones: in "SELECT {fn UCASE(n)} FROM t" each side has
        // one blank of its own and one from the brace. A brace without an escape word is left as
        // it stands, while a known escape with no counterpart, such as {t '10:11:12'}, turns down
        // the whole text.
        const std::pair<std::string, std::string> cases[] = {
            {"SELECT {fn UCASE(n)} FROM t", "SELECT  UCASE(n)  FROM t"},
            {"SELECT {fn UCASE({fn LCASE(n)})} FROM t", "SELECT  UCASE( LCASE(n) )  FROM t"},
            {"SELECT * FROM {oj t LEFT OUTER JOIN u ON t.a = u.a} WHERE d > {d '2024-01-02'}",
             "SELECT * FROM  t LEFT OUTER JOIN u ON t.a = u.a  WHERE d >  DATE '2024-01-02' "},
            {"SELECT {ts '2024-01-02 03:04:05'}, { guid '1-2'}", "SELECT  TIMESTAMP '2024-01-02 03:04:05' ,  '1-2' "},
            {"SELECT {fn CONVERT(AVG(q), SQL_DOUBLE)}, {FN convert({fn ABS(f(a, b))} , sql_varchar )} FROM t",
             "SELECT  CAST(AVG(q) AS DOUBLE) ,  CAST( ABS(f(a, b))   AS STRING)  FROM t"},
            {"SELECT a FROM t WHERE n LIKE 'a!%' {escape '!'} {limit 5}", "SELECT a FROM t WHERE n LIKE 'a!%'  ESCAPE '!'   LIMIT 5 "},
            // Not escapes: literals, quoted names, comments and other braces.
            {"SELECT '{fn x}', `{d`, \"{ts\" /* {oj */ -- {fn\n", "SELECT '{fn x}', `{d`, \"{ts\" /* {oj */ -- {fn\n"},
            {"SELECT map('k', 1), {unknown} FROM t", "SELECT map('k', 1), {unknown} FROM t"},
            {"SELECT {fn UCASE(n)}} FROM t", "SELECT  UCASE(n) } FROM t"},
            {"SELECT 1", "SELECT 1"},
            // No form of the same meaning: no text.
            {"SELECT {t '10:11:12'}", ""},
            {"SELECT {call p}", ""},
            {"SELECT {fn LENGTH(n)} FROM t", ""},
            {"SELECT {fn TIMESTAMPDIFF(SQL_TSI_DAY, a, b)} FROM t", ""},
            {"SELECT {fn CONVERT(x, SQL_NO_SUCH)}", ""},
            {"SELECT {fn CONVERT(x)}", ""},
            {"SELECT {fn CONVERT(x, SQL_INTEGER, 3)}", ""},
            {"SELECT {fn CONVERT(x, SQL_INTEGER", ""},
        };
        // CONVERT becomes CAST, split at the comma outside inner parentheses: in "convert({fn
        // ABS(f(a, b))} , sql_varchar )" the comma of f(a, b) belongs to the value, and the type
        // after the other comma becomes STRING. A missing or unknown type, or a third argument, is
        // refused.
        for (const auto& [text, translated] : cases)
        {
            // The preset word shows whether a refusal leaves the output untouched, so that a
            // half-translated text would be noticed.
            std::string written = "untouched";
            EXPECT_EQ(!translated.empty(), TolvaStatementText::TranslateOdbcEscapes(text, written)) << text;
            EXPECT_EQ(translated.empty() ? "untouched" : translated, written) << text;
            EXPECT_FALSE(!translated.empty() && TolvaStatementText::HoldsOdbcEscape(written)) << text;
        }
    }

    // OFFSET s ROWS FETCH NEXT n ROWS ONLY turns into LIMIT s, n, with the skip first and the
    // count second, so two "?" markers keep their order. FETCH without a number means one row, and
    // FETCH with no OFFSET gives LIMIT n alone.
    TEST(TolvaStatementTextTest, StandardRowLimitsBecomeTheEnginesLimit)
    {
        // An offset without FETCH still needs a count, and gets what is left of 2147483647: 5
        // gives 2147483642 and 2 gives 2147483645. That difference cannot be worked out for a "?",
        // and 2147483648 is already over the bound, so both texts stay as they are.
        const std::pair<std::string, std::string> cases[] = {
            {"select a from t order by a offset 1 rows fetch next 2 rows only", "select a from t order by a LIMIT 1, 2"},
            {"SELECT a FROM t ORDER BY a OFFSET 0 ROW FETCH FIRST 10 ROW ONLY", "SELECT a FROM t ORDER BY a LIMIT 0, 10"},
            {"select a from t fetch first 3 rows only", "select a from t LIMIT 3"},
            {"select a from t fetch next row only", "select a from t LIMIT 1"},
            // The server wants skip and count within a 32-bit integer together.
            {"select a from t order by a offset 5 rows", "select a from t order by a LIMIT 5, 2147483642"},
            {"select a from t order by a offset ? rows", "select a from t order by a offset ? rows"},
            {"select a from t order by a offset 2147483648 rows", "select a from t order by a offset 2147483648 rows"},
            {"select a from t order by a offset ? rows fetch next ? rows only\n", "select a from t order by a LIMIT ?, ?"},
            // Anything else stays as it is.
            {"select a from t where b = 'offset 1 rows'", "select a from t where b = 'offset 1 rows'"},
            {"select a from t -- fetch first 3 rows only", "select a from t -- fetch first 3 rows only"},
            {"select a from t fetch first 3 rows only /* x */", "select a from t fetch first 3 rows only /* x */"},
            {"select a from t offset 'x' rows", "select a from t offset 'x' rows"},
            {"select a from t fetch first -1 rows only", "select a from t fetch first -1 rows only"},
            {"select a from t offset 1 rows fetch", "select a from t offset 1 rows fetch"},
            {"select rows, only from t", "select rows, only from t"},
            {"fetch first 3 rows only", "fetch first 3 rows only"},
            {"select a from t order by a OFFSET 2 ROWS \r\n\t ", "select a from t order by a LIMIT 2, 2147483645"},
            // Each last letter of the clause's last word, in either case.
            {"select a from t fetch next 1 row onlY", "select a from t LIMIT 1"},
            {"select a from t offset 1 roW", "select a from t LIMIT 1, 2147483646"},
            {"select a from t offset 1 RoWs\n", "select a from t LIMIT 1, 2147483646"},
            {"select a from t fetch first 3 rows only1", "select a from t fetch first 3 rows only1"},
            {"select a from t fetch first 3 rows onlz", "select a from t fetch first 3 rows onlz"},
            {"y", "y"},
            {"select a from t fetch first 3 rows onlyx", "select a from t fetch first 3 rows onlyx"},
            {"select a from t fetch first 3 rows only;", "select a from t fetch first 3 rows only;"},
            {" \n", " \n"},
            {"", ""},
        };
        // The clause must be the very end of the text apart from blanks, which are dropped with
        // it. A comment, a semicolon or one more letter behind ONLY leaves the text unchanged, and
        // so does a clause with no query before it.
        for (const auto& [text, expected] : cases)
        {
            std::string rewritten = text;
            EXPECT_EQ(text != expected, TolvaStatementText::RewriteOffsetFetch(rewritten)) << text;
            EXPECT_EQ(expected, rewritten) << text;
        }
        // TOP is looked for right after SELECT, with DISTINCT or ALL allowed between, and needs a
        // count behind it, bare or in parentheses. PERCENT after the count decides the kind, even
        // in "select top 5 percent from t", where the word could also be read as a column name.
        const std::pair<const char*, TolvaSelectTop> tops[] = {
            {"SELECT TOP 50 PERCENT a FROM t", TolvaSelectTop::Percent},
            {"select top (50) percent a from t", TolvaSelectTop::Percent},
            {" select distinct top 5 a from t", TolvaSelectTop::Rows},
            {"/* c */ select all top 5 a from t", TolvaSelectTop::Rows},
            {"select top (?) a from t", TolvaSelectTop::Rows},
            {"select top 5 percent from t", TolvaSelectTop::Percent},
            // A column named top, or the word in a literal, is no TOP clause.
            {"select top from t", TolvaSelectTop::None},
            {"select top, a from t", TolvaSelectTop::None},
            {"select topic from t", TolvaSelectTop::None},
            {"select 'top' 5 from t", TolvaSelectTop::None},
            {"", TolvaSelectTop::None},
        };
        for (const auto& [text, top] : tops)
        {
            EXPECT_EQ(top, TolvaStatementText::GetSelectTop(text)) << text;
        }
    }

    // The clause is rebuilt from its words, not copied: the keywords come out in upper case, TABLE
    // is added where it was left out, and blanks set the words apart, so "(p = 1)" reads "( p = 1
    // )". The second part is the text from SELECT on, with its letter case untouched.
    TEST(TolvaStatementTextTest, InsertSelectSplitsIntoClauseAndSelect)
    {
        struct Case
        {
            std::string m_text;
            bool m_applies;
            std::string m_clause;
            std::string m_select;
        };
        // A quoted `table` is a name and not the keyword, so TABLE is still put before it. With no
        // name between INTO and SELECT, or with no INTO or OVERWRITE, the split is refused.
        const Case cases[] = {
            {"insert into t select * from u", true, "INSERT INTO TABLE t  ", "select * from u"},
            {"Insert Into t select a from u", true, "INSERT INTO TABLE t  ", "select a from u"},
            {"INSERT OVERWRITE TABLE db.t PARTITION (p = 1) SELECT 1", true,
             "INSERT OVERWRITE TABLE db.t PARTITION ( p = 1 )  ", "SELECT 1"},
            {"insert into table `t` select 1", true, "INSERT INTO TABLE `t`  ", "select 1"},
            {"insert into `table` select 1", true, "INSERT INTO TABLE `table`  ", "select 1"},
            {"INSERTS INTO t select 1", false, "", ""},
            {"insert into select 1", false, "", ""},
            {"insert into t values (1)", false, "", ""},
            {"insert t select 1", false, "", ""},
        };
        for (const Case& c : cases)
        {
            std::string clause;
            std::string select;
            EXPECT_EQ(c.m_applies, TolvaStatementText::SplitInsertSelect(c.m_text, clause, select)) << c.m_text;
            EXPECT_EQ(c.m_clause, clause) << c.m_text;
            EXPECT_EQ(c.m_select, select) << c.m_text;
        }
    }

    // Parentheses are taken off when they enclose the whole FROM source, repeatedly if need be:
    // "((t1))" becomes "t1". In "(t1 JOIN (t2) ON t1.a = t2.a)" just the outer pair goes, since
    // the inner one encloses only a part. Names in double quotes or square brackets are changed to
    // backquotes on the way.
    TEST(TolvaStatementTextTest, CreateTableAsSelectLosesRedundantParentheses)
    {
        struct Case
        {
            std::string m_text;
            bool m_applies;
            std::string m_expected;
        };
        // True does not promise a change, as the alias case shows; false is for statements of
        // another kind, and the output then stays empty.
        const Case cases[] = {
            {"CREATE TABLE x AS SELECT * FROM (t1) WHERE a=1", true, "CREATE TABLE x AS SELECT * FROM t1 WHERE a=1"},
            {"CREATE TABLE x AS SELECT * FROM (t1)", true, "CREATE TABLE x AS SELECT * FROM t1"},
            // A derived table with an alias keeps its parentheses.
            {"CREATE TABLE x AS SELECT * FROM (select a from t) y", true, "CREATE TABLE x AS SELECT * FROM (select a from t) y"},
            {"CREATE TABLE x AS SELECT * FROM ((t1)) LIMIT 5", true, "CREATE TABLE x AS SELECT * FROM t1 LIMIT 5"},
            {"CREATE TABLE x AS SELECT * FROM (t1 JOIN (t2) ON t1.a = t2.a)", true,
             "CREATE TABLE x AS SELECT * FROM t1 JOIN (t2) ON t1.a = t2.a"},
            {"create table \"x\" as select [a] from t", true, "create table `x` as select `a` from t"},
            {"CREATE TABLE x (a int)", false, ""},
            {"CREATE VIEW x AS SELECT 1", false, ""},
        };
        for (const Case& c : cases)
        {
            std::string rewritten;
            EXPECT_EQ(c.m_applies, TolvaStatementText::RewriteCreateTableAsSelect(c.m_text, rewritten)) << c.m_text;
            EXPECT_EQ(c.m_expected, rewritten) << c.m_text;
        }
    }

    TEST(TolvaStatementTextTest, QualifiersForTheSqlEngineAreQuoted)
    {
        std::string temp = "select * from #TEMP.t, #temp.u";
        // Unlike RemoveTempSchemaQualifiers, which cuts the qualifier out, this call keeps it, in
        // lower case and in backquotes: #TEMP.t becomes `#temp`.t. The dot makes it a qualifier,
        // so a bare #temp stays, and so does the longer #temps.u.
        TolvaStatementText::QuoteTempSchemaQualifiers(temp);
        EXPECT_EQ("select * from `#temp`.t, `#temp`.u", temp);
        // Other "#"s stay as they are, before, between and after qualifiers.
        const std::pair<std::string, std::string> temps[] = {
            {"select 1", "select 1"},
            {"select '#' from #tmp.t, #temps.u", "select '#' from #tmp.t, #temps.u"},
            {"#temp.t#", "`#temp`.t#"},
            {"a # #temp.t ## #Temp.#temp.", "a # `#temp`.t ## `#temp`.`#temp`."},
            {"select * from #temp", "select * from #temp"},
            // Literals, quoted names and comments are the application's text.
            {"SELECT ' #temp.x' AS v", "SELECT ' #temp.x' AS v"},
            {"SELECT \" #temp.x\", ` #temp.y` FROM #temp.t", "SELECT \" #temp.x\", ` #temp.y` FROM `#temp`.t"},
            {"SELECT 'it\\' #temp.x', a FROM #temp.t", "SELECT 'it\\' #temp.x', a FROM `#temp`.t"},
            {"SELECT a -- #temp.x\nFROM #temp.t", "SELECT a -- #temp.x\nFROM `#temp`.t"},
            {"SELECT a /* #temp.x /* #temp.y */ #temp.z */ FROM #temp.t", "SELECT a /* #temp.x /* #temp.y */ #temp.z */ FROM `#temp`.t"},
            {"SELECT `#temp`.x FROM #temp.t - 1 / 2", "SELECT `#temp`.x FROM `#temp`.t - 1 / 2"},
            {"SELECT 'unclosed #temp.x", "SELECT 'unclosed #temp.x"},
        };
        for (const auto& [text, expected] : temps)
        {
            std::string quoted = text;
            TolvaStatementText::QuoteTempSchemaQualifiers(quoted);
            EXPECT_EQ(expected, quoted) << text;
        }

        // A synthetic catalog before the schema is dropped and the schema lower-cased, so
        // `SPARK`.DEFAULT.v becomes `default`.v. A schema already in backquotes is not quoted
        // twice, and mydefault is no match because the word has to be whole.
        const std::pair<std::string, std::string> schemas[] = {
            {"select * from default.t, SPARK.default.u, `SPARK`.DEFAULT.v, mydefault.w",
             "select * from `default`.t, `default`.u, `default`.v, mydefault.w"},
            // Literals and comments are the application's text; a quoted name stays as quoted.
            {"SELECT 'a default.b' AS v, \"c default.d\" FROM default.t",
             "SELECT 'a default.b' AS v, \"c default.d\" FROM `default`.t"},
            {"SELECT 'it\\'s default.x', a -- default.y\nFROM default.t /* default.z */",
             "SELECT 'it\\'s default.x', a -- default.y\nFROM `default`.t /* default.z */"},
            {"SELECT `default`.t.a, `x default.y` FROM default.t", "SELECT `default`.t.a, `x default.y` FROM `default`.t"},
            {"SELECT 'unclosed default.x", "SELECT 'unclosed default.x"},
        };
        for (const auto& [text, expected] : schemas)
        {
            std::string schema = text;
            TolvaStatementText::QuoteDefaultSchemaQualifiers(schema);
            EXPECT_EQ(expected, schema) << text;
        }
    }

    TEST(TolvaStatementTextTest, MegabyteTextsTakeOnePass)
    {
        // A comment of a megabyte before a call, and a call with 200,000 opening parentheses:
        // neither exhausts the scanner.
        std::string call = "/*" + std::string(1 << 20, 'x') + "*/ {call p(1)}";
        EXPECT_TRUE(TolvaStatementText::ExtractProcedureCall(call));
        EXPECT_EQ("call p(1)", call);

        // One closing parenthesis is enough for 200,000 opening ones, and none is too few: the
        // call test asks for an opening and a closing parenthesis but does not match them in
        // pairs.
        std::string open = "call p" + std::string(200000, '(');
        EXPECT_FALSE(TolvaStatementText::ExtractProcedureCall(open));
        std::string closed = "call p" + std::string(200000, '(') + ")";
        EXPECT_TRUE(TolvaStatementText::ExtractProcedureCall(closed));

        // 1 << 20 puts 1,048,576 question marks inside the block comment, and one more follows the
        // dashes; the single marker in code is the one that counts.
        const std::string comment = "select ? /*" + std::string(1 << 20, '?') + "*/ -- ?";
        EXPECT_EQ(1u, TolvaStatementText::CountParameterMarkers(comment));
        // A comment made of stars ends at the star with a slash behind it, and COMMIT directly
        // after that is still the first word.
        EXPECT_EQ(TolvaStatementText::TRANSACTION_COMMIT,
                  TolvaStatementText::GetTransactionKind("/*" + std::string(1 << 20, '*') + "*/COMMIT"));
    }
}

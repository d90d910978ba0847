/*
 * Parses SQL text with PSParser and compares what comes out, either the dumped tree or the
 * captured failure, with recorded expectations. The fixture's Parse is the single way into the
 * parser; Dump turns its result into text and ParseFailure turns its exception into data. Two
 * tables drive the parameterized tests, and the rule-trace test runs those tables again together
 * with the coverage statements. Other tests probe nesting depth, stack size, configured limits and
 * the lifetime of a tree's names. Limits and keywords are connection properties, so a test sets
 * them before the parse they should affect.
 */
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PSGrammarTestSupport.h"
#include "ParserTestSupport.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    using KelvoTest::AppendDump;
    using KelvoTest::RunWithStack;
    using KelvoTest::GOLDEN_CASES;
    using KelvoTest::GoldenCase;

    // Every helper parses over the fixture's m_connection, so a property set in a test body holds
    // for all later parses of that body until it is set again.
    class GrammarTest : public KelvoTest::ParserFixture
    {
    protected:
        // Lets the parser's exceptions through; a test that expects a refusal goes through
        // ParseFailure, and a direct call that throws fails the test. The text is read as UTF-8,
        // so a name may hold multi-byte characters.
        std::unique_ptr<PSRootParseNode> Parse(const std::string& in_text)
        {
            return PSParser::Parse(m_connection.get(), kelvo_wstring::CreateFromUTF8(in_text), false);
        }

        // A missing root gives an empty string, which no recorded tree can match, because a dumped
        // tree has at least one line. The parse tree dies on return; only the text survives.
        std::string Dump(const std::string& in_text)
        {
            const std::unique_ptr<PSRootParseNode> root = Parse(in_text);
            std::string out;
            if (root)
            {
                AppendDump(root->GetRootNode(), 0, out);
            }
            return out;
        }

        // Any tree that does come out is destroyed inside the lambda, so the caller learns only
        // whether the parse threw and with what. Look at m_thrown first: the key, state and
        // parameters describe an exception.
        Failure ParseFailure(const std::string& in_text)
        {
            return CaptureFailure([&] { Parse(in_text); });
        }
    };

    // Adds WithParamInterface rather than TestWithParam, since the fixture already brings the
    // ::testing::Test base and a second one would make it ambiguous.
    class GrammarGolden : public GrammarTest, public ::testing::WithParamInterface<GoldenCase>
    {
    };

    TEST_P(GrammarGolden, ParsesToTheTree)
    {
        const std::string tree = Dump(GetParam().m_sql);
        // Only the presence of the variable counts, so an empty value switches printing on too.
        // The early return skips the comparison, so a printing run passes whatever the trees look
        // like.
        if (nullptr != std::getenv("KELVO_PRINT_TREES"))
        {
            // Writes the corpus' trees, to review a new row's tree before it is recorded.
            std::cout << "@@@ " << GetParam().m_name << "\n" << tree << "@@@\n";
            return;
        }
        // Compares whole dumps, indentation included. AppendDump ends every node's line with a
        // newline, so a recorded tree needs its final newline as well.
        EXPECT_EQ(GetParam().m_tree, tree) << GetParam().m_sql;
    }

    // The row's name becomes part of the test's name, so it must be unique in the corpus and hold
    // only letters, digits and underscores, or GoogleTest rejects it.
    INSTANTIATE_TEST_SUITE_P(
        Corpus, GrammarGolden, ::testing::ValuesIn(GOLDEN_CASES),
        [](const ::testing::TestParamInfo<GoldenCase>& in_info) { return std::string(in_info.param.m_name); });
    struct ErrorCase
    {
        const char* m_name;
        const char* m_sql;
        const char* m_message; ///< the first message parameter (the key: the test connection has no messages)
        const char* m_marked;  ///< the statement as the second parameter marks it
    };

    class GrammarErrors : public GrammarTest, public ::testing::WithParamInterface<ErrorCase>
    {
    };

    // Expects one key and one diagnostic state for every row; what differs lies in the two
    // parameters, the reason and the marked statement.
    TEST_P(GrammarErrors, AreSyntaxErrorsMarkedWhereTheyLie)
    {
        const Failure failure = ParseFailure(GetParam().m_sql);
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ("ParsingFailure", failure.m_keyOrText);
        EXPECT_EQ(Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, failure.m_state);
        // Fatal, because the next two checks index the vector.
        ASSERT_EQ(2U, failure.m_parameters.size());
        EXPECT_EQ(GetParam().m_message, failure.m_parameters[0]);
        EXPECT_EQ(GetParam().m_marked, failure.m_parameters[1]);
    }

    // "syntax error" rows fail because no rule fits the next token; the other messages are keys
    // raised by a rule that did fit. In the first row the marker follows FROM at byte 15 but
    // character 14, as the accented letter takes two bytes, so a position taken as characters
    // without conversion would put the marker one place too far. The rows are also parsed by
    // TheCorpusReducesEveryRule, so removing one can leave a rule unreduced there.
    const ErrorCase ERROR_CASES[] = {
        {"MultiByteNameBeforeError", "SELECT \xC3\xB1, FROM t", "syntax error", "SELECT \xC3\xB1, FROM<<< ??? >>> t"},
        {"Empty", "", "syntax error", "<<< ??? >>>"},
        {"SomeIsNoQuantifier", "SELECT a FROM t WHERE a = SOME (SELECT 1)", "syntax error",
         "SELECT a FROM t WHERE a = SOME<<< ??? >>> (SELECT 1)"},
        {"TopAndLimit", "SELECT TOP 5 a FROM t LIMIT 3", "TopAndLimit",
         "SELECT TOP 5 a FROM t LIMIT 3<<< ??? >>>"},
        {"LimitDecimal", "SELECT a FROM t LIMIT 1.5", "SyntaxError", "SELECT a FROM t LIMIT <<< ??? >>>1.5"},
        {"LimitString", "SELECT a FROM t LIMIT 'x'", "SyntaxError", "SELECT a FROM t LIMIT <<< ??? >>>'x'"},
        {"TopDecimal", "SELECT TOP 3.0 a FROM t", "SyntaxError", "SELECT TOP <<< ??? >>>3.0 a FROM t"},
        {"LimitAfterUnionOrderBy", "SELECT a FROM t UNION SELECT b FROM u ORDER BY 1 LIMIT 2", "SyntaxError",
         "SELECT a FROM t UNION SELECT b FROM u ORDER BY 1 <<< ??? >>>LIMIT 2"},
        {"ValuesWithLimit", "VALUES (1) LIMIT 1", "SyntaxError", "VALUES (1) LIMIT 1<<< ??? >>>"},
        {"PivotCountMismatch", "SELECT * FROM t PIVOT (SUM(x) FOR (c1, c2) IN ((1, 2), (3)))",
         "PivotColumnValuesNumberMismatch", "SELECT * FROM t PIVOT (SUM(x) FOR (c1, c2) IN ((1, 2), (3)))<<< ??? >>>"},
        {"PivotQualifiedValue", "SELECT * FROM t PIVOT (SUM(x) FOR c IN (s.abc))", "SyntaxError",
         "SELECT * FROM t PIVOT (SUM(x) FOR c IN (<<< ??? >>>s.abc))"},
        {"UnpivotMeasureMismatch", "SELECT * FROM t UNPIVOT ((m1, m2) FOR u IN ((a), b))",
         "MeasureColumnNumberMismatch", "SELECT * FROM t UNPIVOT ((m1, m2) FOR u IN ((a), b))<<< ??? >>>"},
        {"UnpivotAliasMismatch", "SELECT * FROM t UNPIVOT (m FOR (u1, u2) IN (a AS 'x'))",
         "UnpivotColumnNumberMismatch", "SELECT * FROM t UNPIVOT (m FOR (u1, u2) IN (a AS 'x'))<<< ??? >>>"},
        {"UnknownValueEscape", "SELECT {x '1'}", "SyntaxError", "SELECT {x <<< ??? >>>'1'}"},
        {"TypedPassingWithAttributes", "SELECT {native 'x' passing (1 : varchar(5) as p) returning int}", "SyntaxError",
         "SELECT {native 'x' passing (1 : varchar(5) as p<<< ??? >>>) returning int}"},
        {"DropViewWithoutBehavior", "DROP VIEW v", "syntax error", "DROP VIEW v<<< ??? >>>"},
        {"DropTableWithBehavior", "DROP TABLE t CASCADE", "syntax error", "DROP TABLE t CASCADE<<< ??? >>>"},
        {"CoalesceOfOne", "SELECT COALESCE(a) FROM t", "syntax error", "SELECT COALESCE(a)<<< ??? >>> FROM t"},
        {"FormatAfterOneWordType", "SELECT CAST(x AS VARCHAR FORMAT 'f') FROM t", "syntax error",
         "SELECT CAST(x AS VARCHAR FORMAT 'f'<<< ??? >>>) FROM t"},
        {"PivotAfterTable", "SELECT a FROM t pivot", "syntax error", "SELECT a FROM t pivot<<< ??? >>>"},
        // A rule's error is marked from the end of its last token, a syntax error after the
        // token read ahead, whatever blanks and comments lie between them.
        {"TopDecimalBeforeComment", "SELECT TOP 3.0 /* c */ a FROM t", "SyntaxError",
         "SELECT TOP <<< ??? >>>3.0 /* c */ a FROM t"},
        {"ValuesWithLimitBeforeComment", "VALUES (1) LIMIT 1 -- c", "SyntaxError", "VALUES (1) LIMIT 1<<< ??? >>> -- c"},
        {"MissingColumnBeforeComment", "SELECT a, /* c */ FROM t", "syntax error", "SELECT a, /* c */ FROM<<< ??? >>> t"},
    };

    // The rows' names follow the same GoogleTest rules as the corpus names: unique, with no blanks
    // or punctuation.
    INSTANTIATE_TEST_SUITE_P(
        Rows, GrammarErrors, ::testing::ValuesIn(ERROR_CASES),
        [](const ::testing::TestParamInfo<ErrorCase>& in_info) { return std::string(in_info.param.m_name); });

    // An input too deep for the parser's own stack must end in an ordinary failure with the usual
    // two parameters, not in a crash.
    TEST_F(GrammarTest, NestingPastTheParserStackIsMemoryExhaustion)
    {
        // An open parenthesis stays on the parser's stack until its partner is read, so the text
        // piles up 10001 of them before the first one closes.
        const std::string text = "SELECT " + std::string(10001, '(') + "1" + std::string(10001, ')');
        const Failure failure = ParseFailure(text);
        ASSERT_TRUE(failure.m_thrown);
        ASSERT_EQ(2U, failure.m_parameters.size());
        EXPECT_EQ("memory exhausted", failure.m_parameters[0]);
        // A shallower nest grows the stack past its first block and parses.
        const std::string grown = "SELECT " + std::string(1500, '(') + "1" + std::string(1500, ')');
        // 1500 is also more than the 1000 levels a tree may have, so this passes only while
        // parentheses add no tree level of their own.
        EXPECT_FALSE(ParseFailure(grown).m_thrown);
    }

    TEST_F(GrammarTest, AVendorPrefixOfAnotherVendorIsAParsingFailure)
    {
        // The comment-like escape names a vendor the grammar does not take. The key expected below
        // differs from the ParsingFailure of the error table, so the two kinds of failure stay
        // distinguishable.
        const Failure failure = ParseFailure("SELECT --(*vendor(Other),product(ODBC) fn f()*)-- FROM t");
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ("UknownParsingFailure", failure.m_keyOrText);
    }

    /// "1 + 1 + ... + 1" with the given number of terms: the select list's tree is one
    /// level deeper per term.
    std::string PlusChain(std::size_t in_terms)
    {
        // The first term is already in the start text, so the loop adds one fewer than asked: 3
        // gives "SELECT 1 + 1 + 1". Zero gives the same text as one.
        std::string text = "SELECT 1";
        // The start text has 8 characters and each further term 4, so the chain needs 4 * in_terms
        // + 4 and the reserve covers it without growing.
        text.reserve(in_terms * 4 + 8);
        for (std::size_t i = 1; i < in_terms; ++i)
        {
            text += " + 1";
        }
        return text;
    }

    // The depth must be noticed without recursing through the whole tree: 512 KiB shared by 100000
    // levels leaves about 5 bytes a level, so a full recursive walk or teardown would overflow the
    // thread's stack.
    TEST_F(GrammarTest, TreesDeeperThanTheLimitAreRefusedOnASmallStack)
    {
        std::string orChain = "SELECT a FROM t WHERE a = 1";
        // Starts at 1 because the text already holds one comparison; 99999 more make 100000.
        for (int i = 1; i < 100000; ++i)
        {
            orChain += " OR a = 1";
        }
        // Two shapes of deep tree are tried, one under the WHERE clause and one in the select
        // list, so the limit is not tied to a single kind of node.
        for (const std::string& text : {orChain, PlusChain(100000)})
        {
            Failure failure;
            // Only the parse runs on the small stack. The checks stay outside, since a fatal
            // assertion inside the lambda would leave just the lambda and the test would go on.
            RunWithStack(512 * 1024, [&] { failure = ParseFailure(text); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("ParsingFailure", failure.m_keyOrText);
            EXPECT_EQ(Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, failure.m_state);
            ASSERT_EQ(2U, failure.m_parameters.size());
            EXPECT_EQ("The statement nests deeper than 1000 levels", failure.m_parameters[0]);
        }
    }

    // Covers the second reason for refusing a nest: the remaining stack, not the fixed limit. The
    // same text is parsed twice, on a small stack where it must fail and on the test's own stack
    // where it must succeed.
    TEST_F(GrammarTest, AShortStatementNestedPastWhatASmallStackLeavesIsRefused)
    {
        // Queries nested as values of select lists: fewer nodes than the engine's own depth
        // allows, but more stack than a small thread leaves the later stages (a thread may
        // be given a cached stack of up to four times the size asked for).
        constexpr int LEVELS = 240;
        std::string text = "SELECT ";
        for (int i = 0; i < LEVELS; ++i)
        {
            text += "(SELECT ";
        }
        // With the outermost one this makes 241 queries, each the only value of the one around it,
        // and the literal 1 in the innermost.
        text += "1" + std::string(LEVELS, ')');
        Failure failure;
        RunWithStack(128 * 1024, [&] { failure = ParseFailure(text); });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ("ParsingFailure", failure.m_keyOrText);
        ASSERT_EQ(2U, failure.m_parameters.size());
        const std::string levels = failure.m_parameters[0];
        // Position 0 means the message starts with this text. The number after it depends on the
        // stack available, so it is not compared, only required to differ from the fixed limit's
        // 1000.
        EXPECT_EQ(0U, levels.find("The statement nests deeper than ")) << levels;
        EXPECT_NE("The statement nests deeper than 1000 levels", levels);

        // Without this second parse the refusal above could just as well come from a fault in the
        // statement.
        const std::unique_ptr<PSRootParseNode> root = Parse(text);
        ASSERT_NE(nullptr, root);
        // A tree is never deeper than its number of nodes, so a count below the limit proves that
        // the fixed limit cannot have refused the text.
        EXPECT_LT(root->GetNodeCount(), PS_MAX_PARSE_TREE_DEPTH) << root->GetNodeCount();
    }

    TEST_F(GrammarTest, ATreeAtTheLimitParsesClonesAndLogsOnAOneMegabyteStack)
    {
        // SELECT, select list and derived column, then one plus sign per further term,
        // then the literal: 997 terms make a tree of exactly the limit's depth.
        const std::size_t terms = PS_MAX_PARSE_TREE_DEPTH - 3;
        // Both the tree and its copy are locals of the lambda, so their destruction is also tested
        // on this stack, next to parsing, cloning and dumping. A later stage that needs more stack
        // per level shows up here as a crash.
        RunWithStack(1024 * 1024, [&] {
            const std::unique_ptr<PSRootParseNode> root = Parse(PlusChain(terms));
            ASSERT_NE(nullptr, root);
            EXPECT_EQ(PS_MAX_PARSE_TREE_DEPTH, PSParseTreeDepth(root->GetRootNode(), PS_MAX_PARSE_TREE_DEPTH + 1));
            const std::unique_ptr<PSParseNode> copy = root->GetRootNode()->Clone();
            std::string log;
            // Dumps the copy, not the original, so a clone that lost levels fails the indentation
            // check below.
            AppendDump(copy.get(), 0, log);
            // The deepest line of the log is indented once per level above it.
            std::size_t deepest = 0;
            // Steps from line start to line start. It ends because the log's last character is a
            // newline: the find then gives size - 1 and start becomes size. A log without that
            // newline would make npos + 1 wrap to 0 and the loop start over.
            for (std::size_t start = 0; start < log.size(); start = log.find('\n', start) + 1)
            {
                deepest = std::max(deepest, log.find_first_not_of(' ', start) - start);
            }
            // The root has no indentation, so level 1000 is indented 999 times by 4 blanks, 3996
            // in all.
            EXPECT_EQ((PS_MAX_PARSE_TREE_DEPTH - 1) * 4, deepest);
        });
        // One more term makes 1001 levels, which pins the limit from above: 1000 is the last depth
        // accepted.
        EXPECT_TRUE(ParseFailure(PlusChain(terms + 1)).m_thrown);
    }
    TEST_F(GrammarTest, MutatedStatementsGiveATreeOrAnError)
    {
        // Truncations and dropped or doubled words of the corpus, from a fixed seed: every
        // one gives a tree, the parser's error or memory exhaustion, and nothing else.
        constexpr int INPUTS = 100000;
        // The standard fixes this engine's output, and the mutation helper reduces it with a plain
        // remainder instead of a library distribution, so a failing input comes back on every
        // platform.
        std::mt19937 random(KelvoTest::MUTATION_SEED);
        int trees = 0;
        int errors = 0;
        for (int i = 0; i < INPUTS; ++i)
        {
            const std::string text = KelvoTest::MutatedCorpusStatement(random);
            // Only these two exception types are outcomes; anything else leaves the loop and fails
            // the test.
            try
            {
                const std::unique_ptr<PSRootParseNode> root = Parse(text);
                ++trees;
            }
            catch (const Kelvo::Support::ErrorException&)
            {
                ++errors;
            }
            catch (const std::bad_alloc&)
            {
                ++errors;
            }
        }
        EXPECT_EQ(INPUTS, trees + errors);
        // Both outcomes must occur at least once. Otherwise the mutations would have become too
        // mild or too destructive to exercise one of the two paths, and the sum alone would not
        // show it.
        EXPECT_LT(0, trees);
        EXPECT_LT(0, errors);
    }
    TEST_F(GrammarTest, ALimitErrorAfterTheParserStackGrewPassesThrough)
    {
        // The name's length check throws from an action while the grown stack is in use;
        // the block goes back with the statement's allocator (the sanitizer build checks).
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_COLUMN_NAME_LEN, 5);
        // The name has 11 characters against a limit of 5, and it is reached only after 300
        // parentheses are on the parser's stack.
        const std::string text = "SELECT " + std::string(300, '(') + "longer_name" + std::string(300, ')');
        const Failure failure = ParseFailure(text);
        ASSERT_TRUE(failure.m_thrown);
        // A different key shows that the length check's own error arrived, not a generic one put
        // in its place.
        EXPECT_NE("ParsingFailure", failure.m_keyOrText);
        // The control: "short" has exactly 5 characters, so the limit is inclusive, and the same
        // nest parses when the name fits.
        EXPECT_FALSE(ParseFailure("SELECT " + std::string(300, '(') + "short" + std::string(300, ')')).m_thrown);
    }

    /// Statements that reach the rules the golden corpus leaves out; each must parse.
    const char* const COVERAGE_STATEMENTS[] = {
        "{RETURN a, b FROM 'DELETE FROM t'}",
        "CREATE INDEX i ON t (a)",
        "MERGE INTO t USING s ON 1 = 1 WHEN MATCHED THEN UPDATE SET a = 1",
        "MERGE INTO t USING s ON 1 = 1 WHEN MATCHED THEN UPDATE SET a = 1 WHEN NOT MATCHED THEN INSERT VALUES (1)",
        "REVOKE SELECT ON t FROM u CASCADE",
        "CREATE VIEW v AS a JOIN b ON 1 = 1 ORDER BY 1",
        "CREATE VIEW v AS a JOIN b ON 1 = 1 UNION SELECT 1 ORDER BY 1",
        "INSERT INTO t a JOIN b ON 1 = 1 UNION SELECT 1",
        "INSERT INTO t a JOIN b ON 1 = 1 EXCEPT SELECT 1",
        "INSERT INTO t a JOIN b ON 1 = 1 INTERSECT SELECT 1 INTERSECT SELECT 2",
        "INSERT INTO t a JOIN b ON 1 = 1 INTERSECT SELECT 1 ORDER BY 1",
        "INSERT INTO t a JOIN b ON 1 = 1 INTERSECT SELECT 1 UNION SELECT 2",
        "SELECT 1 UNION a JOIN b ON 1 = 1",
        "SELECT 1 UNION a JOIN b ON 1 = 1 INTERSECT SELECT 2",
        "SELECT 1 INTERSECT a JOIN b ON 1 = 1",
        "(SELECT 1) ORDER BY 1",
        "WITH a AS (SELECT 1), b AS (SELECT 2) SELECT 1",
        "WITH a AS (SELECT 1) SEARCH BREADTH FIRST BY x SET y SELECT 1",
        "WITH a AS (SELECT 1) CYCLE x SET y TO 1 DEFAULT 0 USING z SELECT 1",
        "WITH a AS (SELECT 1) SELECT 1 LIMIT 1",
        "WITH a AS (SELECT 1) x JOIN y ON 1 = 1 ORDER BY 1",
        "WITH a AS (SELECT 1) (SELECT 1) ORDER BY 1",
        "SELECT 1 LIMIT 1 UNION SELECT 2",
        "(SELECT 1) UNION SELECT 2",
        "SELECT 1 EXCEPT DISTINCT SELECT 2 EXCEPT ALL SELECT 3",
        "SELECT 1 INTERSECT DISTINCT SELECT 2 INTERSECT ALL SELECT 3",
        "SELECT 1 UNION SELECT 2 LIMIT 1",
        "(SELECT 1) INTERSECT SELECT 2",
        "SELECT 1 UNION (SELECT 2)",
        "SELECT 1 LIMIT 1 INTERSECT SELECT 2",
        "SELECT 1 INTERSECT (SELECT 2)",
        "SELECT 1 INTERSECT SELECT 2 LIMIT 1",
        "VALUES (1, 2, 3), (1, DEFAULT)",
        "SELECT a > 1 FROM t GROUP BY a > 1, b = 2",
        "SELECT * FROM t, {oj a LEFT JOIN b ON 1 = 1}",
        "SELECT * FROM t, --(*vendor(Microsoft),product(ODBC) oj a RIGHT JOIN b ON 1 = 1*)--",
        "SELECT * FROM a JOIN b ON 1 = 1 PIVOT (SUM(x), MAX(y) FOR c IN (1))",
        "SELECT * FROM (SELECT 1) FULL OUTER JOIN u ON 1 = 1",
        "SELECT * FROM t PIVOT (SUM(x) FOR (c1, c2, c3) IN ((1, 2, 3)))",
        "SELECT * FROM t UNPIVOT (m FOR (u1, u2, u3) IN (a ('x', 'y', 'z')))",
        "SELECT a FROM t WHERE (a = 1) AND b IS NULL",
        "SELECT a + (SELECT 1), a + (b), a * (b), -(SELECT 1), -(a) FROM t",
        "SET SCHEMA +5",
        "SELECT INTERVAL '1' DAY TO HOUR, INTERVAL '1' DAY TO MINUTE, INTERVAL '1' HOUR, INTERVAL '1' HOUR TO HOUR, "
        "INTERVAL '1' HOUR TO SECOND, INTERVAL '1' MINUTE, INTERVAL '1' MINUTE TO MINUTE, INTERVAL '1' MINUTE TO SECOND, "
        "INTERVAL '1' SECOND, INTERVAL '1' SECOND TO SECOND, INTERVAL '1' YEAR TO YEAR, INTERVAL '1' MONTH TO MONTH, "
        "INTERVAL '1' DAY",
        "SELECT CURRENT_TIME, NULL(1), EXTRACT(MONTH FROM d), EXTRACT(DAY FROM d), EXTRACT(HOUR FROM d), "
        "EXTRACT(MINUTE FROM d), EXTRACT(SECOND FROM d), EXTRACT(WEEK FROM d), EXTRACT(QUARTER FROM d), "
        "EXTRACT(DAYOFWEEK FROM d) FROM t",
        "SELECT CASE WHEN a = 1 THEN b = 1 WHEN a = 2 THEN 3 END FROM t",
        "SELECT CAST(a AS CURRENT_DATE), CAST(a AS VARCHAR(x)), CAST(a AS pivot), CAST(a AS unpivot), "
        "CAST(a AS limit), CAST(a AS recursive) FROM t",
        "CREATE TABLE t (a INTERVAL YEAR, b INTERVAL MONTH, c INTERVAL DAY, d INTERVAL DAY TO HOUR, "
        "e INTERVAL DAY TO MINUTE, f INTERVAL HOUR TO MINUTE, g INTERVAL HOUR TO SECOND, h INTERVAL MINUTE, "
        "i INTERVAL SECOND, j INTERVAL HOUR, k INTERVAL DAY TO SECOND)",
        "WITH \"q\" AS (SELECT 1), date AS (SELECT 1), user AS (SELECT 1), avg AS (SELECT 1), pivot AS (SELECT 1), "
        "unpivot AS (SELECT 1), limit AS (SELECT 1) SELECT 1",
        "SELECT pivot, unpivot, limit.a, a AS pivot, b AS unpivot, c AS user, d AS current_date, e AS current_time, "
        "f AS current_timestamp, \"f\"(1), recursive FROM t user",
        "SELECT avg, breadth, check, columns, count, cycle, date, day, dayofweek, depth, end, extract, first, "
        "format, hour, max, min, minute, month, native, passing, percent, position, quarter, "
        "return, returning, search, second, sum, time, timestamp, upsert, week, year FROM t recursive",
        "SELECT * FROM c.s.t",
        "SELECT a FROM t WHERE a LIKE 'x' {LIMIT 5}",
        "SELECT a FROM t WHERE a LIKE 'x' {escape'!'} {LIMIT 5}",
        // A value expression, a statement, a query, a table name and the first table
        // reference take their usual forms themselves; these reach the forms' own rules from
        // the other places that use them (a factor, a signed primary, a subquery, a list).
        "DELETE FROM t;",
        "SELECT a FROM t WHERE a IN (SELECT 1 LIMIT 1) AND NOT a IN ({native 'select 1' columns (c int)}) "
        "AND a IN (WITH w AS (SELECT 1) SELECT 1)",
        "SELECT t.a * 2, \"b\" * 2, -t.a, -\"b\", COUNT(*) * 2, CASE WHEN a = 1 THEN 1 END * 2, {fn ABS(a)} * 2, "
        "ABS(a) * 2, --(*vendor(Microsoft),product(ODBC) fn ABS(a)*)-- * 2, {native 'now()' returning int} * 2, "
        "1e5 * 2, :p * 2, 0x1F * 2, INTERVAL '1' DAY * 2, DATE '2020-01-01' * 2, {INTERVAL '1' DAY} * 2, NULL * 2 FROM t",
        "SELECT * FROM t PIVOT (SUM(x) FOR s.c IN (1)), u PIVOT (SUM(x) FOR \"c\" IN (1))",
        "SELECT * FROM t, a JOIN b ON 1 = 1 PIVOT (SUM(x) FOR c IN (1)), u PIVOT (SUM(x) FOR c IN (1))",
        "SELECT 1 FROM pivot, unpivot, user, avg",
        "SELECT 1 FROM limit",
        "SELECT \"h\"(DISTINCT a), \"g\"(), hour(d), {\"d\" '2020-01-01'} FROM t",
        "SELECT DISTINCT a FROM t WHERE a IN (SELECT DISTINCT 1) AND a IN (SELECT TOP 1 1) AND a IN (SELECT ALL TOP 1 1)",
    };

    /// EXCLUDE, INCLUDE and NULLS are names to the grammar but reserved words to the scanner,
    /// which gives them no text: such a statement ends in the generic parsing failure.
    const char* const TEXTLESS_NAME_STATEMENTS[] = {
        "SELECT exclude FROM t",
        "SELECT include FROM t",
        "SELECT nulls FROM t",
    };

    TEST_F(GrammarTest, NamesTheScannerReservesEndInTheGenericFailure)
    {
        for (const char* text : TEXTLESS_NAME_STATEMENTS)
        {
            // The statement is added to the message because one loop serves all rows; without it a
            // failure would not tell which word caused it.
            EXPECT_EQ("UknownParsingFailure", ParseFailure(text).m_keyOrText) << text;
        }
    }

    // Checks only that each coverage statement parses. Which rules they reduce is measured by
    // TheCorpusReducesEveryRule, which reads the same list.
    TEST_F(GrammarTest, EveryRuleOfTheGrammarIsReachable)
    {
        // Sets all 32 bits, and does so before the loop, so the value applies to every statement.
        SetUInt32Property(Kelvo::DSI::DSI_CONN_RETURN_ESCAPE_CLAUSE, 0xFFFFFFFF);
        for (const char* text : COVERAGE_STATEMENTS)
        {
            const Failure failure = ParseFailure(text);
            // For a syntax error the last parameter is the marked statement, which shows where it
            // failed. A failure without parameters falls back to its key, since back() on an empty
            // vector is undefined.
            EXPECT_FALSE(failure.m_thrown) << text << (failure.m_parameters.empty() ? failure.m_keyOrText : failure.m_parameters.back());
        }
    }

    // Finds grammar rules that no test statement uses. A new rule therefore needs a statement in
    // one of the four lists, or its number is reported here.
    TEST_F(GrammarTest, TheCorpusReducesEveryRule)
    {
        // Must come before the first parse, as the result depends on what is recorded from here
        // on. Where no trace is available the test is skipped, not passed.
        if (!PSGStartRuleTrace())
        {
            GTEST_SKIP() << "the grammar's trace is not compiled in (KELVO_PARSER_TRACE)";
        }
        for (const GoldenCase& row : GOLDEN_CASES)
        {
            // Called directly: a corpus statement has to parse, so an exception here should fail
            // the test.
            Parse(row.m_sql);
        }
        for (const ErrorCase& row : ERROR_CASES)
        {
            // These statements throw, but the rules reduced before the error still count.
            ParseFailure(row.m_sql);
        }
        // Set only now, so the corpus and the error rows are parsed with the same setting as in
        // their own tests.
        SetUInt32Property(Kelvo::DSI::DSI_CONN_RETURN_ESCAPE_CLAUSE, 0xFFFFFFFF);
        for (const char* text : COVERAGE_STATEMENTS)
        {
            // The result is dropped on purpose; EveryRuleOfTheGrammarIsReachable reports a
            // coverage statement that fails to parse.
            ParseFailure(text);
        }
        for (const char* text : TEXTLESS_NAME_STATEMENTS)
        {
            ParseFailure(text);
        }
        // The numbers are collected in a string, so a failure prints all missing rules at once.
        std::string unreduced;
        for (const int rule : PSGUnreducedRules())
        {
            unreduced += " " + std::to_string(rule);
        }
        EXPECT_EQ("", unreduced);
    }
    TEST_F(GrammarTest, TreesKeepTheirNamesThroughLaterParses)
    {
        // Names lexed into the tree's memory, a quoted one, one the grammar gives (COUNT(*)),
        // and a data type's: each tree reads the same after other statements were parsed
        // and torn down, and after the memory of the parse's token texts was used again.
        const std::vector<std::string> texts = {
            "SELECT abc, t.\"q r\", COUNT(*) FROM s.t WHERE abc > 1",
            "SELECT CAST(x AS VARCHAR(10)) FROM t2 ORDER BY 1",
            "SELECT {fn ABS(c2)} FROM t3 WHERE c3 LIKE 'a%' {escape '\\'}"};
        // Keeps all trees alive to the end of the test, so the early ones live through the most
        // later parses.
        std::vector<std::unique_ptr<PSRootParseNode>> roots;
        std::vector<std::string> dumps;
        for (const std::string& text : texts)
        {
            roots.push_back(Parse(text));
            ASSERT_NE(nullptr, roots.back());
            dumps.emplace_back();
            AppendDump(roots.back()->GetRootNode(), 0, dumps.back());
            for (int i = 0; i < 3; ++i)
            {
                // Each call builds a tree and destroys it again, which gives its memory a chance
                // to be reused. The unusual names would stand out in an older tree that still
                // pointed there.
                Dump("SELECT zzzzzzzz, yyyyyyyy FROM xxxxxxxx WHERE wwwwwwww = vvvvvvvv");
            }
        }
        // Guards against an empty comparison: if the dump left names out, the equalities below
        // would hold without testing them.
        EXPECT_NE(std::string::npos, dumps[0].find("abc"));
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            std::string again;
            AppendDump(roots[i]->GetRootNode(), 0, again);
            // The first check reads the old tree again, the second parses the text afresh, so
            // neither a tree that changed nor a dump that was wrong from the start goes unnoticed.
            EXPECT_EQ(dumps[i], again) << texts[i];
            EXPECT_EQ(dumps[i], Dump(texts[i])) << texts[i];
        }
    }

    TEST_F(GrammarTest, ReservedWordsAreRefusedAsUndelimitedNamesOnly)
    {
        // The data source reserves "foo": undelimited, it is no table, qualifier,
        // correlation, column or PASSING name; delimited, it is any of them.
        SetWStringProperty(Kelvo::DSI::DSI_CONN_KEYWORDS, u"foo");
        // Refused rows stand beside accepted ones with the delimited name, so a check that refused
        // too much fails as surely as one that refused too little.
        const struct
        {
            const char* m_sql;
            bool m_refused;
        } cases[] = {
            {"SELECT x FROM foo", true},
            {"SELECT x FROM \"foo\"", false},
            {"SELECT foo.x FROM t", true},
            {"SELECT \"foo\".x FROM t", false},
            {"SELECT x FROM s.foo", true},
            {"SELECT x FROM \"foo\".t", false},
            {"SELECT x FROM t foo", true},
            {"SELECT x FROM t \"foo\"", false},
            {"SELECT foo FROM t", true},
            {"SELECT \"foo\" FROM t", false},
            {"SELECT {native 'q' passing (1 AS foo) returning int} FROM t", true},
            {"SELECT {native 'q' passing (1 AS \"foo\") returning int} FROM t", false},
        };
        for (const auto& row : cases)
        {
            const Failure failure = ParseFailure(row.m_sql);
            EXPECT_EQ(row.m_refused, failure.m_thrown) << row.m_sql;
            if (row.m_refused)
            {
                // Any other error would also count as thrown, so the key confirms that the keyword
                // check was the reason.
                EXPECT_EQ("ReservedKeywordUsed", failure.m_keyOrText) << row.m_sql;
            }
        }
    }

    TEST_F(GrammarTest, CountsRunOverTheWholeStatement)
    {
        // Two GROUP BY columns pass a limit of two and fail a limit of one; the select-list
        // count includes subqueries and the star of TABLE t.
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_COLUMNS_IN_GROUP_BY, 2);
        // A count equal to the limit is allowed; only one above it is refused, as the same
        // statement shows under a limit of one.
        EXPECT_FALSE(ParseFailure("SELECT a FROM t GROUP BY a, b").m_thrown);
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_COLUMNS_IN_GROUP_BY, 1);
        EXPECT_TRUE(ParseFailure("SELECT a FROM t GROUP BY a, b").m_thrown);
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_COLUMNS_IN_SELECT, 3);
        // Counts a, the subquery as a column and the 1 inside it: three, just within the limit.
        // Adding b in the next statement makes four.
        EXPECT_FALSE(ParseFailure("SELECT a, (SELECT 1) FROM t").m_thrown);
        EXPECT_TRUE(ParseFailure("SELECT a, b, (SELECT 1) FROM t").m_thrown);
        // Three named columns and the star that TABLE u stands for make four, though neither side
        // of the UNION exceeds three by itself.
        EXPECT_TRUE(ParseFailure("SELECT a, b, c FROM t UNION TABLE u").m_thrown);
        // The counters start again with each statement.
        EXPECT_FALSE(ParseFailure("SELECT a, b, c FROM t").m_thrown);
    }
}

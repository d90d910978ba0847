#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PSGrammarTestSupport.h"
#include "ParserTestSupport.h"
#include "SQLEngine/Parser/PSCommonSelectParser.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;
    using KelvoTest::GOLDEN_CASES;

    /// What one road made of a statement: the tree's log lines and node count, or what it threw.
    struct RoadOutcome
    {
        bool m_tookCommonRoad = false;
        std::string m_tree;
        std::size_t m_nodeCount = 0;
        Failure m_failure;
    };

    class CommonSelectTest : public KelvoTest::ParserFixture
    {
    protected:
        RoadOutcome Build(const std::string& in_text, bool in_commonRoad)
        {
            PSLimitChecker checker(m_connection.get(), true, false);
            PSParseTreeBuilder builder(m_connection.get(), checker, kelvo_wstring::CreateFromUTF8(in_text));
            builder.SetCommonSelectRoad(in_commonRoad);
            RoadOutcome outcome;
            std::unique_ptr<PSRootParseNode> root;
            outcome.m_failure = CaptureFailure([&] { root = builder.Build(); });
            outcome.m_tookCommonRoad = builder.TookCommonSelectRoad();
            if (root)
            {
                KelvoTest::AppendDump(root->GetRootNode(), 0, outcome.m_tree);
                outcome.m_nodeCount = root->GetNodeCount();
            }
            return outcome;
        }

        /// Both roads make the same of the statement; whether the common one took it.
        bool ExpectSameOnBothRoads(const std::string& in_text)
        {
            const RoadOutcome grammar = Build(in_text, false);
            const RoadOutcome common = Build(in_text, true);
            EXPECT_FALSE(grammar.m_tookCommonRoad) << in_text;
            EXPECT_EQ(grammar.m_tree, common.m_tree) << in_text;
            EXPECT_EQ(grammar.m_nodeCount, common.m_nodeCount) << in_text;
            EXPECT_EQ(grammar.m_failure.m_thrown, common.m_failure.m_thrown) << in_text;
            EXPECT_EQ(grammar.m_failure.m_state, common.m_failure.m_state) << in_text;
            EXPECT_EQ(grammar.m_failure.m_keyOrText, common.m_failure.m_keyOrText) << in_text;
            EXPECT_EQ(grammar.m_failure.m_parameters, common.m_failure.m_parameters) << in_text;
            return common.m_tookCommonRoad;
        }
    };

    /// Statements of the forms the common road reads: each must be taken, and make what the
    /// grammar makes.
    const char* const TAKEN[] = {
        "SELECT 1",
        "select 1;",
        "  SELECT\n1 ;;",
        "SELECT *",
        "SELECT * FROM t",
        "SELECT a, \"b c\", 'x''y', 1.5, 2e3, ? FROM t",
        "SELECT c1, c2, c3 FROM cost_wide WHERE c1 > 0 AND {fn ABS(c2)} >= 0 AND {fn MOD(c3, 7)} >= 0 ORDER BY c4, c5",
        "SELECT a FROM t WHERE a = ? AND b <> ? AND c < 1 AND d <= 'x' AND e > f AND 2 >= g",
        "SELECT a FROM t ORDER BY a ASC, b DESC, 1",
        "SELECT {fn NOW()}, {fn CONCAT({fn UCASE(a)}, 'b')} FROM t WHERE {fn LENGTH(a)} = 3",
        "SELECT a, * FROM t",
        "SELECT ?, ?, a FROM t WHERE b = ? ORDER BY ?",
        "SELECT 123456789012345678901234567890, x FROM t",
        "SELECT a b, c AS d, \"e\" \"f\", 1 g, {fn ABS(h)} AS i FROM t",
        "SELECT t.a, \"t\".\"b\", s.c FROM s.t AS x WHERE x.a = t.b ORDER BY t.a",
        "SELECT a FROM \"s\".\"t\" x",
        "SELECT a FROM t WHERE a = 1 OR b = 2 AND c = 3 OR NOT d = 4",
        "SELECT ?, ? FROM t WHERE a = ? OR b = ?",
        "SELECT a FROM t WHERE NOT a = 1 AND NOT b IS NOT NULL OR c IS NULL",
        "SELECT a, b, c FROM t WHERE a > 1 GROUP BY a, t.b HAVING a = 1 OR b IS NULL ORDER BY a DESC",
        "SELECT a FROM t GROUP BY a",
        "SELECT a FROM t HAVING a = 1",
        "SELECT a FROM t WHERE a = 1 HAVING b = 2 ORDER BY a;",
        "SELECT a FROM t WHERE a LIKE 'x%' AND b NOT LIKE ? OR c LIKE d",
        "SELECT a FROM t WHERE a IN (1, 'b', ?, c) AND b NOT IN (2) OR c IN ({fn ABS(d)})",
        "SELECT a FROM t WHERE a BETWEEN 1 AND 2 AND b NOT BETWEEN ? AND c OR d = 1",
        "SELECT a FROM t WHERE a BETWEEN 1 AND 2 AND 3 = b",
        "SELECT a FROM t LIMIT 5",
        "SELECT a FROM t x WHERE a = 1 LIMIT ?, 10;",
        "SELECT a FROM t GROUP BY a HAVING a > 1 ORDER BY a DESC, b LIMIT 5, ?",
        "SELECT a FROM t ORDER BY a LIMIT ?",
        // Tokens the scanner's rules read between those the reader cuts itself, and words cut
        // against signs, blanks of every kind and the text's end.
        "SELECT a,b,\"c\",[d],`e` FROM t WHERE a=1 AND b<>2 AND c<=3 AND d>=4 AND e<5 AND f>6",
        "SELECT /* x */ a -- y\n, b FROM t /* z */ WHERE a = 'p''q' AND b != 2.5e1 ORDER BY a",
        "SELECT a FROM t WHERE a NOT\n\tLIKE 'x' AND b = .5 AND c = 1. AND d = 7",
        "\t\r\nSELECT\ta\r\nFROM\nt\tWHERE\ra\n=\n1\t",
        "SELECT x1, _y, a\xC3\xA9" "b, A_B_9 FROM t ORDER BY x1",
        "SELECT 9223372036854775807, 9223372036854775808, 0 FROM t LIMIT 9223372036854775807",
        "SELECT a FROM t WHERE {fn ABS(a)}=1 AND {fn MOD(b,7)}>=0 ORDER BY a",
        "SELECT a, \"t\".b FROM t WHERE t.a IS NOT NULL;",
        "SELECT a FROM t WHERE a = 1 -- the end",
        // Words alone before commas (their columns made together) next to other items, with
        // blanks and comments before the commas; a table of a word before each clause.
        "SELECT a , b,c ,\td\r\n,e FROM t",
        "SELECT a, 1, b, *, c, 'x', d, ?, e, {fn ABS(f)}, g FROM t",
        "SELECT a /* x */, b -- y\n, c, d FROM t",
        "SELECT a, b AS x, c y, d, t.e, \"f\", g FROM t",
        "SELECT a, b FROM t;",
        "SELECT a, b FROM t WHERE a = 1",
        "SELECT a, b FROM t GROUP BY a",
        "SELECT a, b FROM t HAVING a = 1",
        "SELECT a, b FROM t ORDER BY a",
        "SELECT a, b FROM t LIMIT 1",
        "SELECT a FROM \"t\" WHERE a = 1",
        "SELECT a FROM t AS u WHERE u.a = 1",
        // The first token for the scanner's rules at the statement's start, amid the words
        // cut before and after it, and last.
        "SELECT 'x'",
        "SELECT \"a\", b, c FROM t",
        "SELECT a, b FROM t WHERE b = 'x' AND c = d ORDER BY a",
        "SELECT a, b FROM t WHERE b = 1 AND c = 2.5",
        "SELECT c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, c19, c20 "
        "FROM cost_wide WHERE c1 > 0 AND {fn ABS(c2)} >= 0 AND {fn MOD(c3, 7)} >= 0 ORDER BY c4, c5",
    };

    /// Near misses: a token past the forms, anywhere in the statement. Each is left to the
    /// grammar, and the outcome (a tree or an error with its place) is the grammar's.
    const char* const DECLINED[] = {
        "",
        "SELECT",
        "SELECTa FROM t",
        "/* c */ SELECT 1",
        "INSERT INTO t VALUES (1)",
        "SELECT a FROM t, u",
        "SELECT a FROM t JOIN u ON a = b",
        "SELECT a + 1 FROM t",
        "SELECT -1",
        "SELECT a FROM t WHERE (a = 1)",
        "SELECT a FROM t WHERE NOT NOT a = 1",
        "SELECT a FROM t WHERE a IS 1",
        "SELECT a FROM t WHERE a IS NOT",
        "SELECT a FROM t WHERE a IS NULL = 1",
        "SELECT a FROM t WHERE a = 1 OR",
        "SELECT a FROM t WHERE a LIKE 'x' ESCAPE '!'",
        "SELECT a FROM t WHERE a LIKE 'x' {escape '!'}",
        "SELECT a FROM t WHERE a NOT a",
        "SELECT a FROM t WHERE a IN (SELECT b FROM u)",
        "SELECT a FROM t WHERE a IN ()",
        "SELECT a FROM t WHERE a IN (1,)",
        "SELECT a FROM t WHERE a IN (1",
        "SELECT a FROM t WHERE a IN 1",
        "SELECT a FROM t WHERE a IN (1) + 2",
        "SELECT a FROM t WHERE a BETWEEN 1",
        "SELECT a FROM t WHERE a BETWEEN 1 OR 2",
        "SELECT a FROM t WHERE a BETWEEN 1 AND 2 + 3",
        "SELECT a FROM t WHERE a NOT BETWEEN 1 AND",
        "SELECT a FROM t WHERE a LIKE",
        "SELECT a FROM t HAVING a = 1 GROUP BY a",
        "SELECT a FROM t GROUP BY a WHERE a = 1",
        "SELECT a FROM t GROUP a",
        "SELECT a FROM t GROUP BY a + 1",
        "SELECT a FROM t GROUP BY",
        "SELECT a AS FROM t",
        "SELECT a AS b c FROM t",
        "SELECT a date FROM t",
        "SELECT t.* FROM t",
        "SELECT s.t.a FROM t",
        "SELECT t. FROM t",
        "SELECT a FROM c.s.t",
        "SELECT a FROM t AS",
        "SELECT a FROM t x y",
        "SELECT a FROM t x (c)",
        "SELECT a FROM t AS x, u",
        "SELECT a FROM s.",
        "SELECT a FROM t WHERE a = 1 + 2",
        "SELECT a FROM t WHERE a",
        "SELECT a FROM t ORDER BY a LIMIT 3.5",
        "SELECT a FROM t LIMIT 'x'",
        "SELECT a FROM t LIMIT",
        "SELECT a FROM t LIMIT 1,",
        "SELECT a FROM t LIMIT 1 ORDER BY a",
        "SELECT a FROM t LIMIT 1, 2, 3",
        "SELECT a FROM t {LIMIT 1}",
        "SELECT TOP 1 a FROM t LIMIT 2",
        "SELECT limit FROM t",
        "SELECT a FROM t LIMIT 1 LIMIT 2",
        "SELECT a FROM t ORDER a",
        "SELECT a FROM t ORDER BY a NULLS FIRST",
        "SELECT a ORDER BY a",
        "SELECT DISTINCT a FROM t",
        "SELECT TOP 2 a FROM t",
        "SELECT COUNT(*) FROM t",
        "SELECT f(a) FROM t",
        "SELECT {fn f(DISTINCT a)} FROM t",
        "SELECT {fn f(a, )} FROM t",
        "SELECT {fn f(a) FROM t",
        "SELECT {d '2020-01-01'} FROM t",
        "SELECT {fn f({fn f({fn f({fn f({fn f({fn f({fn f({fn f({fn f(1)})})})})})})})})} FROM t",
        "SELECT a FROM t; SELECT b FROM t",
        "SELECT a FROM t WHERE a = 1 UNION SELECT b FROM u",
        "SELECT a, FROM t",
        "SELECT a FROM",
        "SELECT a FROM t WHERE",
        "SELECT date FROM t",
        "SELECT a FROM t WHERE a = 'unterminated",
        "SELECT a FROM t WHERE a = \x01",
        "SELECT a FROM t WHERE a = 0x1F",
        "SELECT a FROM t WHERE a = 1e",
        "SELECT a FROM t WHERE a NOT likes 'x'",
        "SELECT a FROM t WHERE a || b = 1",
        "SELECT a FROM t /* unterminated",
        "SELECT SQL_TSI_DAY FROM t",
        "SELECT a FROM t WHERE a = 1 = 2",
        "SELECT a FROM t WHERE a <",
        "SELECT a FROM t WHERE a = :b",
    };

    TEST_F(CommonSelectTest, TheCommonFormsAreTakenAndMakeTheGrammarsTrees)
    {
        if (PSGStartRuleTrace())
        {
            GTEST_SKIP() << "with the grammar's trace compiled in, every statement is the grammar's";
        }
        for (const char* text : TAKEN)
        {
            EXPECT_TRUE(ExpectSameOnBothRoads(text)) << text;
        }
    }

    TEST_F(CommonSelectTest, EveryOtherStatementIsTheGrammarsWithItsTreeOrError)
    {
        for (const char* text : DECLINED)
        {
            EXPECT_FALSE(ExpectSameOnBothRoads(text)) << text;
        }
    }

    TEST_F(CommonSelectTest, TheCorpusMakesTheSameTreesOnBothRoads)
    {
        for (const KelvoTest::GoldenCase& row : GOLDEN_CASES)
        {
            ExpectSameOnBothRoads(row.m_sql);
        }
    }

    // The grammar's fuzzing inputs (its corpus cut short, or with a word dropped or doubled,
    // from the grammar test's seed): each the common road takes makes the grammar's tree, and
    // each it declines the grammar's tree or error.
    TEST_F(CommonSelectTest, TheGrammarsMutatedCorpusMakesTheSameOnBothRoads)
    {
        constexpr int INPUTS = 20000;
        std::mt19937 random(KelvoTest::MUTATION_SEED);
        int taken = 0;
        for (int i = 0; i < INPUTS; ++i)
        {
            taken += ExpectSameOnBothRoads(KelvoTest::MutatedCorpusStatement(random)) ? 1 : 0;
        }
        // Both roads are walked: some inputs are the common forms, most are not.
        if (!PSGStartRuleTrace())
        {
            EXPECT_LT(0, taken);
        }
        EXPECT_LT(taken, INPUTS);
    }

    TEST_F(CommonSelectTest, ALimitRefusedInATakenFormIsTheGrammarsRefusal)
    {
        // The actions' checks refuse a name too long or a list too wide on the common road as
        // in the grammar; the statement is then read again by the grammar, whose error (and
        // its place) is the one reported.
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_COLUMN_NAME_LEN, 3);
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_TABLE_NAME_LEN, 3);
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_COLUMNS_IN_SELECT, 2);
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_COLUMNS_IN_ORDER_BY, 1);
        for (const char* text : {"SELECT abcd FROM t", "SELECT a, b, c FROM t", "SELECT a FROM t ORDER BY a, b",
                                 "SELECT a FROM t WHERE abcd = 1", "SELECT a FROM tabc", "SELECT {fn f(abcd)} FROM t",
                                 "SELECT a, abcd, b FROM t", "SELECT a, b, c, d, e FROM t", "SELECT a FROM tabc WHERE a = 1"})
        {
            EXPECT_FALSE(ExpectSameOnBothRoads(text)) << text;
            EXPECT_TRUE(Build(text, false).m_failure.m_thrown) << text;
        }
        // At the limits the statement is taken (unless the grammar's trace is compiled in,
        // which sends every statement to the grammar).
        EXPECT_EQ(!PSGStartRuleTrace(), ExpectSameOnBothRoads("SELECT abc, ab FROM tab ORDER BY abc"));
    }

    TEST_F(CommonSelectTest, AColumnNamedAsAConnectionKeywordIsTheGrammarsRefusal)
    {
        // A word alone as a column, a column of a condition and one of a function's arguments
        // are each checked against the connection's keywords as the grammar checks them.
        SetWStringProperty(Kelvo::DSI::DSI_CONN_KEYWORDS, u"foo,bar");
        for (const char* text : {"SELECT foo FROM t", "SELECT a, FOO, b FROM t", "SELECT a FROM t WHERE bar = 1",
                                 "SELECT a FROM t ORDER BY foo", "SELECT {fn ABS(bar)} FROM t", "SELECT a, b, foo, c FROM t",
                                 "SELECT a FROM bar", "SELECT a FROM Bar WHERE a = 1"})
        {
            EXPECT_FALSE(ExpectSameOnBothRoads(text)) << text;
            EXPECT_TRUE(Build(text, false).m_failure.m_thrown) << text;
        }
        // A delimited name is never a keyword, and a longer word is another word.
        EXPECT_EQ(!PSGStartRuleTrace(), ExpectSameOnBothRoads("SELECT \"foo\", foobar, fo FROM t"));
    }

    TEST_F(CommonSelectTest, ANameSharingAListedWordsFirstLetterAndLengthIsCheckedAsTheGrammarChecksIt)
    {
        // The scanner settles a name by its first letter and length when no keyword and no
        // listed word has them: listed words of a letter and length the dialect's keywords
        // have not (C1, a 32-byte word) or have (YEARS beside YEAR), of a first byte no letter
        // (_X, a non-ASCII one), and names beside them, in every place a word alone is read.
        const std::string longWord = "w" + std::string(31, 'x');
        const std::string listed = "C1,YEARS,_X,\u00c9T\u00c9," + longWord;
        SetWStringProperty(Kelvo::DSI::DSI_CONN_KEYWORDS, kelvo_wstring::CreateFromUTF8(listed).GetAsPlatformWString().c_str());
        const std::string refused[] = {"SELECT c1 FROM t", "SELECT a, C1, b FROM t", "SELECT a FROM c1", "SELECT a FROM t WHERE c1 = 1",
                                       "SELECT a FROM t ORDER BY a, c1", "SELECT Years FROM t", "SELECT _x FROM t",
                                       "SELECT \u00c9T\u00c9 FROM t", "SELECT " + longWord + " FROM t", "SELECT a FROM " + longWord};
        for (const std::string& text : refused)
        {
            EXPECT_FALSE(ExpectSameOnBothRoads(text)) << text;
            EXPECT_TRUE(Build(text, false).m_failure.m_thrown) << text;
        }
        const std::string taken[] = {"SELECT c2, c10, C, yea, _y, x_ FROM t ORDER BY c11", "SELECT a FROM c2 WHERE yearz = 1",
                                     "SELECT " + longWord.substr(0, 31) + ", " + longWord + "x FROM t", "SELECT \u00e9t\u00c9, \u00c9T FROM t"};
        for (const std::string& text : taken)
        {
            EXPECT_EQ(!PSGStartRuleTrace(), ExpectSameOnBothRoads(text)) << text;
            EXPECT_FALSE(Build(text, false).m_failure.m_thrown) << text;
        }
    }

    TEST_F(CommonSelectTest, WordsAndNumbersAroundTheScannersShortLengthsMakeTheGrammarsTrees)
    {
        // Names and integers of 7, 8, 15 and 16 bytes, inside the statement and at its end
        // (where fewer bytes may be read after them), keywords as the start of names, and
        // names of non-ASCII or underscore heads: each read as the grammar reads it.
        const char* const taken[] = {
            "SELECT abcdefg, abcdefgh, abcdefghijklmno, abcdefghijklmnop FROM t WHERE a = 1234567 AND b = 12345678 AND "
            "c = 123456789012345 AND d = 1234567890123456 ORDER BY abcdefg",
            "SELECT fromage, wherex, by_, order1, fn2, selects, ascx, Andy, ORDERS FROM t",
            "SELECT a FROM abcdefghijklmno WHERE a = 1 ORDER BY abcdefghijklmno",
            "SELECT a FROM t WHERE abcdefgh = 12345678",
            "SELECT a FROM t ORDER BY abcdefghijklmnop",
            "SELECT \u00e9t\u00e9, _abc, x\u00e9, \u00e9abcdefghijklm FROM t",
            "SELECT 1234567",
            "SELECT 123456789012345",
        };
        for (const char* text : taken)
        {
            EXPECT_EQ(!PSGStartRuleTrace(), ExpectSameOnBothRoads(text)) << text;
        }
        // Under a limit of the identifiers' length a name one byte longer is refused wherever
        // it is read, of any length the scanner reads alike.
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_IDENTIFIER_LEN, 9);
        for (const char* text : {"SELECT abcdefghij FROM t", "SELECT a, abcdefghij, b FROM t", "SELECT a FROM t WHERE abcdefghij = 1",
                                 "SELECT a FROM abcdefghij WHERE a = 1", "SELECT a FROM t ORDER BY abcdefghij"})
        {
            EXPECT_FALSE(ExpectSameOnBothRoads(text)) << text;
            EXPECT_TRUE(Build(text, false).m_failure.m_thrown) << text;
        }
        EXPECT_EQ(!PSGStartRuleTrace(), ExpectSameOnBothRoads("SELECT abcdefghi, abcdefg FROM abcdefghi ORDER BY abcdefghi"));
    }

    TEST_F(CommonSelectTest, ScannerEdgesOfListWordsNumbersAndEarlierRulesMakeTheGrammarsTreeOrError)
    {
        // The words of a select list read from comma to comma, the digits kept where they are
        // in the text, and the words an earlier scanner rule may take (NOT, SQL_TSI_...), next
        // to quotes, comments, escapes, non-ASCII bytes and the text's end; m_isTaken whether
        // the common road takes the statement (it then makes the grammar's tree either way).
        struct Row
        {
            const char* m_text;
            bool m_isTaken;
        };
        const Row rows[] = {
            // List words of every short length, with blanks of every kind and comments between
            // them and their commas, and other items breaking the run.
            {"SELECT a, bb, ccc, dddd, eeeee, ffffff, ggggggg, hhhhhhhh, i FROM t", true},
            {"SELECT a,b ,c\t,\r\nd\n, e FROM t", true},
            {"SELECT a, b /* x */, c -- y\n, d FROM t", true},
            {"SELECT a, \"b\", c, 'd', e, 1, f, ?, g, {fn ABS(h)}, i FROM t", true},
            {"SELECT a, _b, c, \xC3\xA9" "d, e\xC3\xA9, f FROM t", true},
            {"SELECT a, B1, Cc_2, d FROM t", true},
            {"SELECT a, from1, nota, no, nod, n0t, d FROM t", true},
            {"SELECT a, b AS c, d e, f FROM t", true},
            {"SELECT a, b", true},
            {"SELECT a, b, c", true},
            {"SELECT ab, cd,e", true},
            {"SELECT a, b ;", true},
            // List words a keyword ends or the text ends after a comma.
            {"SELECT a, not, b FROM t", false},
            {"SELECT a, NoT b FROM t", false},
            {"SELECT a, from, b FROM t", false},
            {"SELECT a, b,", false},
            {"SELECT a, b, ", false},
            {"SELECT a, b,, c FROM t", false},
            {"SELECT a, b, FROM t", false},
            // Numbers of up to and past the digits a literal keeps, at the end and in LIMIT.
            {"SELECT 1", true},
            {"SELECT 0, 7, 1234567, 12345678, 00000001 FROM t WHERE a = 1234567 AND b = 12345678", true},
            {"SELECT a FROM t WHERE a = 7", true},
            {"SELECT a FROM t LIMIT 1234567", true},
            {"SELECT a FROM t LIMIT 12345678, 1234567", true},
            {"SELECT a FROM t LIMIT 1, 2", true},
            {"SELECT a FROM t ORDER BY 1, 22 LIMIT 0", true},
            {"SELECT {fn MOD(a, 7)}, {fn MOD(1234567, 12345678)} FROM t", true},
            {"SELECT 1.", true},
            {"SELECT 12e3", true},
            {"SELECT a FROM t WHERE a = 1x", false},
            {"SELECT a FROM t LIMIT 1.5", false},
            // Words an earlier rule reads, in every case, and words that only start like them.
            {"SELECT a FROM t WHERE a nOt LIKE 'x' AND NOT b = 1 AND c not like d", true},
            {"SELECT not_a, nots, no_t, sql_tsi, sql_tsix, sqltsi_day FROM t", true},
            {"SELECT sql_tsi_day FROM t", false},
            {"SELECT a, Sql_Tsi_Year FROM t", false},
            {"SELECT a FROM t ORDER BY SQL_TSI_", false},
            // Quotes, comments and escapes around cut tokens.
            {"SELECT a, 'b''c', \"d\"\"e\", f FROM t WHERE a = 'x' AND b = \"y\"", true},
            {"SELECT a FROM t WHERE a = {fn ABS(1)} -- c", true},
            {"SELECT a FROM t WHERE a LIKE 'x' {escape '\\'}", false},
            {"SELECT a, b /* unterminated", false},
            {"SELECT a, 'unterminated", false},
            // A text ending inside its last word or number.
            {"SELECT abcdefg", true},
            {"SELECT a FROM abcdefghijklmnopq", true},
            {"SELECT a FROM t WHERE a = b", true},
            {"SELECT a FROM t ORDER BY a, \xC3\xA9", true},
            {"SELECT a FROM t ORDER BY c4, _c5", true},
            {"SELECT a FROM t ORDER BY a DESC", true},
            {"SELECT a FROM t WHERE a = fn", false},
        };
        for (const Row& row : rows)
        {
            EXPECT_EQ(row.m_isTaken && !PSGStartRuleTrace(), ExpectSameOnBothRoads(row.m_text)) << row.m_text;
        }
        // A limit on names shorter than the list's words: each word is checked as the grammar
        // checks it, wherever in the list it stands.
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_IDENTIFIER_LEN, 2);
        for (const char* text : {"SELECT a, bbb FROM t", "SELECT a, b, ccc, d FROM t", "SELECT aaa, b FROM t", "SELECT a FROM t ORDER BY bbb"})
        {
            EXPECT_FALSE(ExpectSameOnBothRoads(text)) << text;
            EXPECT_TRUE(Build(text, false).m_failure.m_thrown) << text;
        }
        EXPECT_EQ(!PSGStartRuleTrace(), ExpectSameOnBothRoads("SELECT a, bb, c FROM t"));
    }

    TEST_F(CommonSelectTest, ValuesWithoutAnAliasAreColumnsCountedAsTheGrammarCountsThem)
    {
        // A literal, a marker or a function as a column without an alias counts against the
        // limit of columns as a word does.
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_COLUMNS_IN_SELECT, 2);
        for (const char* text : {"SELECT 1, 2, 3", "SELECT 'x', ?, a FROM t", "SELECT a, {fn ABS(b)}, 1.5 FROM t", "SELECT 1 x, 2, 3"})
        {
            EXPECT_FALSE(ExpectSameOnBothRoads(text)) << text;
            EXPECT_TRUE(Build(text, false).m_failure.m_thrown) << text;
        }
        EXPECT_EQ(!PSGStartRuleTrace(), ExpectSameOnBothRoads("SELECT 1, 'x'"));
        EXPECT_EQ(!PSGStartRuleTrace(), ExpectSameOnBothRoads("SELECT ?, {fn ABS(b)} FROM t"));
    }

    TEST_F(CommonSelectTest, WideListsOfWordsMakeTheGrammarsTrees)
    {
        // Lists of words at and around the reader's groups of items and long enough to run
        // past an arena block, some with another item now and then, and under a column limit
        // that refuses the widest.
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_COLUMNS_IN_SELECT, 600);
        struct Row
        {
            int m_columns;
            int m_otherEvery;
            bool m_isTaken;
        };
        for (const Row& row : {Row{31, 0, true}, Row{32, 0, true}, Row{33, 0, true}, Row{64, 0, true}, Row{65, 0, true},
                               Row{64, 32, true}, Row{70, 7, true}, Row{500, 0, true}, Row{500, 33, true},
                               Row{601, 0, false}})
        {
            std::string text = "SELECT ";
            for (int i = 1; i <= row.m_columns; ++i)
            {
                const bool isOther = (0 != row.m_otherEvery) && (0 == i % row.m_otherEvery);
                text += (isOther ? "t.c" : "c") + std::to_string(i) + ((i < row.m_columns) ? ", " : " FROM t");
            }
            EXPECT_EQ(row.m_isTaken && !PSGStartRuleTrace(), ExpectSameOnBothRoads(text)) << row.m_columns << " " << row.m_otherEvery;
        }
    }

    TEST_F(CommonSelectTest, AFunctionsNameIsTheOneWrittenWhateverTheThreadCalledBefore)
    {
        // More names than a thread keeps, again and in other orders, in other cases, at and
        // past the length of a kept name and not ASCII, on both roads and in a new thread: each
        // tree's function is named as written, also once the names after it replaced its own.
        const std::vector<std::string> names = {
            "ABS", "abs", "MOD", "Mod", "NOW", "CONCAT", "UCASE", "LCASE", "LENGTH", "f", "g1", "h_2",
            "abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwxyz_0123456789", "f\xC3\xA9"};
        const auto buildAll = [&](bool in_commonRoad) {
            std::vector<std::pair<std::string, std::unique_ptr<PSRootParseNode>>> trees;
            for (int round = 0; round < 3; ++round)
            {
                for (std::size_t i = 0; i < names.size(); ++i)
                {
                    const std::string& name = names[(i * (round + 1)) % names.size()];
                    PSLimitChecker checker(m_connection.get(), true, false);
                    PSParseTreeBuilder builder(m_connection.get(), checker, kelvo_wstring::CreateFromUTF8("SELECT {fn " + name + "(a)} FROM t"));
                    builder.SetCommonSelectRoad(in_commonRoad);
                    trees.emplace_back(name, builder.Build());
                }
            }
            for (const auto& [name, root] : trees)
            {
                ASSERT_TRUE(root) << name;
                std::vector<const PSParseNode*> pending{root->GetRootNode()};
                std::size_t functions = 0;
                while (!pending.empty())
                {
                    const PSParseNode* node = pending.back();
                    pending.pop_back();
                    if (PS_DT_SCALARORAGGRFN == node->GetDataType())
                    {
                        EXPECT_EQ(name, node->ToString().GetAsUTF8()) << in_commonRoad;
                        ++functions;
                    }
                    for (std::uint32_t i = 0; i < node->GetChildCount(); ++i)
                    {
                        pending.push_back(node->GetChild(i));
                    }
                }
                EXPECT_EQ(1u, functions) << name;
            }
        };
        buildAll(true);
        buildAll(false);
        std::thread([&] { buildAll(true); }).join();
    }

    TEST_F(CommonSelectTest, AThreadsFirstStatementMakesTheGrammarsTree)
    {
        // A thread's first statement finds a scanner that has read nothing yet: the common
        // road must still hand the tokens it does not cut to the scanner at the right place,
        // not at the statement's start (where the scanner would find SELECT again and the
        // statement would go to the grammar).
        struct Row
        {
            const char* m_text;
            bool m_isTaken;
        };
        for (const Row& row : {Row{"SELECT a, 'x' FROM t", true}, Row{"SELECT a FROM t WHERE b = 1.5", true},
                               Row{"SELECT \"a\" FROM t", true}, Row{"SELECT a /* c */ FROM t", true},
                               Row{"SELECT {fn ABS(a)} FROM t", true}, Row{"SELECT a FROM t WHERE a = 'x", false}})
        {
            RoadOutcome common;
            std::thread([&] { common = Build(row.m_text, true); }).join();
            const RoadOutcome grammar = Build(row.m_text, false);
            EXPECT_EQ(row.m_isTaken && !PSGStartRuleTrace(), common.m_tookCommonRoad) << row.m_text;
            EXPECT_EQ(grammar.m_tree, common.m_tree) << row.m_text;
            EXPECT_EQ(grammar.m_failure.m_thrown, common.m_failure.m_thrown) << row.m_text;
            EXPECT_EQ(grammar.m_failure.m_keyOrText, common.m_failure.m_keyOrText) << row.m_text;
            EXPECT_EQ(grammar.m_failure.m_parameters, common.m_failure.m_parameters) << row.m_text;
        }
    }

    TEST_F(CommonSelectTest, OnlyASelectWordMayBeTaken)
    {
        struct Row
        {
            const char* m_text;
            bool m_mayTake;
        };
        for (const Row& row : {Row{"SELECT 1", true}, Row{" \t\r\nselect\t1", true}, Row{"SeLeCt(1)", true},
                               Row{"SELECT", false}, Row{"SELECT_1", false}, Row{"SELECT1", false},
                               Row{"SELECT\xC3\xA9", false}, Row{"SELEC 1", false}, Row{"(SELECT 1)", false},
                               Row{"UPDATE t SET a = 1", false}, Row{"", false}})
        {
            EXPECT_EQ(row.m_mayTake, PSCommonSelectParser::MayTake(row.m_text)) << row.m_text;
        }
    }
    TEST_F(CommonSelectTest, TheSelectWordEndsWhereItsLastLetterDoes)
    {
        struct Row
        {
            const char* m_text;
            std::size_t m_end;
        };
        for (const Row& row : {Row{"SELECT 1", 6}, Row{" \t\r\nselect\t1", 10}, Row{"SeLeCt(1)", 6}, Row{"SELECT*", 6},
                               Row{"SELECT", 0}, Row{"SELECT1", 0}, Row{" SELECTED a", 0}, Row{"\vSELECT 1", 0}})
        {
            EXPECT_EQ(row.m_end, PSCommonSelectParser::SelectWordEnd(row.m_text)) << row.m_text;
        }
    }

    // Statements made of the words and signs the common road knows, put together at random
    // (a fixed seed): whatever the common road takes or declines, it makes what the grammar
    // makes of the same text, tree or error.
    TEST_F(CommonSelectTest, RandomStatementsOfTheCommonWordsMakeTheGrammarsTreeOrError)
    {
        const std::vector<std::string> words = {
            "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "ORDER", "BY", "GROUP", "HAVING", "ASC", "DESC", "LIMIT",
            "AS", "IS", "NULL", "LIKE", "IN", "BETWEEN", "ESCAPE", "DISTINCT", "ALL", "TOP", "JOIN", "ON", "UNION",
            "a", "b", "t", "u", "\"q r\"", "`x`", "t.a", "s.t", "1", "0", "-2", "1.5", "2e3", "'x'", "'it''s'", "?",
            "*", ",", "(", ")", "=", "<>", "<", "<=", ">", ">=", "+", "-", "/", "||", ";", ".", "{fn ABS(a)}",
            "{fn MOD(a, 7)}", "{fn NOW()}", "{d '2020-01-01'}", "{", "}", "fn", "COUNT(*)", "CAST(a AS INT)"};
        // Sequences that begin as the common forms do, so that most go some way on the common road.
        const std::vector<std::string> starts = {"SELECT", "SELECT a FROM t", "SELECT a, b FROM t WHERE",
                                                 "SELECT * FROM t ORDER BY", "SELECT {fn ABS(a)} FROM t WHERE a"};
        std::uint32_t state = 20261220u;
        const auto next = [&state](std::uint32_t in_bound) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % in_bound;
        };
        std::size_t taken = 0;
        constexpr int STATEMENTS = 4000;
        for (int i = 0; i < STATEMENTS; ++i)
        {
            std::string text = starts[next(static_cast<std::uint32_t>(starts.size()))];
            const std::uint32_t length = next(12);
            for (std::uint32_t w = 0; w < length; ++w)
            {
                text += ' ';
                text += words[next(static_cast<std::uint32_t>(words.size()))];
            }
            taken += ExpectSameOnBothRoads(text) ? 1 : 0;
        }
        // The table must reach the common road's forms, not only its refusals.
        EXPECT_LT(0u, taken);
    }
    // Statements of the common forms put together at random (a fixed seed), some with one word
    // changed: each makes on the common road what the grammar makes, taken or declined.
    TEST_F(CommonSelectTest, RandomCommonFormsMakeTheGrammarsTreeOrError)
    {
        std::uint32_t state = 1220u;
        const auto next = [&state](std::uint32_t in_bound) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % in_bound;
        };
        const auto pick = [&next](const std::vector<std::string>& in_words) {
            return in_words[next(static_cast<std::uint32_t>(in_words.size()))];
        };
        const std::vector<std::string> names = {"a", "b", "c1", "\"q r\"", "`x`", "t.a", "u.b", "SELECTED", "fromx"};
        const std::vector<std::string> values = {"a", "t.b", "1", "-2", "1.5", "2e3", "'x'", "'it''s'", "?", "NULL",
                                                 "{fn ABS(a)}", "{fn MOD(a, 7)}", "{fn NOW()}", "{fn CONCAT(a, 'b')}"};
        const std::vector<std::string> comparisons = {"=", "<>", "<", "<=", ">", ">=", "!="};
        const std::function<std::string(int)> condition = [&](int in_depth) -> std::string {
            switch (next((in_depth > 2) ? 6 : 10))
            {
                case 0: return pick(values) + " IS NULL";
                case 1: return pick(values) + " IS NOT NULL";
                case 2: return pick(values) + ((0 == next(2)) ? " LIKE " : " NOT LIKE ") + "'a%'";
                case 3: return pick(values) + ((0 == next(2)) ? " IN (" : " NOT IN (") + pick(values) + ", " + pick(values) + ")";
                case 4: return pick(values) + " BETWEEN " + pick(values) + " AND " + pick(values);
                case 5: return pick(values) + " " + pick(comparisons) + " " + pick(values);
                case 6: return condition(in_depth + 1) + " AND " + condition(in_depth + 1);
                case 7: return condition(in_depth + 1) + " OR " + condition(in_depth + 1);
                case 8: return "NOT " + condition(in_depth + 1);
                default: return "(" + condition(in_depth + 1) + ")";
            }
        };
        const std::vector<std::string> noise = {"", "JOIN", ",", "(", ")", "AS", "ORDER", "1", "a", "*", "+", ";", "{"};
        std::size_t taken = 0;
        constexpr int STATEMENTS = 3000;
        for (int i = 0; i < STATEMENTS; ++i)
        {
            std::vector<std::string> parts = {"SELECT"};
            const std::uint32_t items = 1 + next(4);
            for (std::uint32_t k = 0; k < items; ++k)
            {
                std::string item = (0 == next(8)) ? "*" : pick(values);
                if (("*" != item) && (0 == next(3)))
                {
                    item += (0 == next(2)) ? " AS " + pick(names) : " " + pick(names);
                }
                parts.push_back(item + ((k + 1 < items) ? "," : ""));
            }
            if (0 != next(5))
            {
                parts.push_back("FROM");
                parts.push_back((0 == next(3)) ? "s.t" : "t");
                if (0 == next(3))
                {
                    parts.push_back((0 == next(2)) ? "AS u" : "u");
                }
                if (0 != next(3))
                {
                    parts.push_back("WHERE " + condition(0));
                }
                if (0 == next(4))
                {
                    parts.push_back("GROUP BY " + pick(names));
                    if (0 == next(2))
                    {
                        parts.push_back("HAVING " + condition(1));
                    }
                }
                if (0 == next(2))
                {
                    parts.push_back("ORDER BY " + pick(names) + ((0 == next(2)) ? " DESC" : "") + ", " + pick(values));
                }
                if (0 == next(4))
                {
                    parts.push_back((0 == next(2)) ? "LIMIT 5" : "LIMIT 2, 3");
                }
            }
            if (0 == next(3))
            {
                // One word changed, or one more put in.
                const std::uint32_t at = next(static_cast<std::uint32_t>(parts.size()));
                if (0 == next(2))
                {
                    parts[at] = pick(noise);
                }
                else
                {
                    parts.insert(parts.begin() + at, pick(noise));
                }
            }
            std::string text;
            for (const std::string& part : parts)
            {
                text += (text.empty() ? "" : " ") + part;
            }
            taken += ExpectSameOnBothRoads(text) ? 1 : 0;
        }
        EXPECT_LT(static_cast<std::size_t>(STATEMENTS / 4), taken);
    }
}

/*
 * Checks the exact text, or the refusal, that the SQL generator gives for a statement. Tests that
 * need a statement tree call Prepare first and then generate, either through the fixture or
 * through a small dialect subclass built over m_statementTree; a thrown error comes back as a
 * Failure value to compare. Text handed to a run that is refused must come back unchanged. The
 * remaining tests need no tree: they call the static text helpers and the clause stack directly.
 */
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SQLizer/SQLizerBase.h"
#include "SQLizer/SQLizerClause.h"
#include "SQLizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLizer;
    using Kelvo::Support::kelvo_wstring;

    // Empty on purpose: it gives these tests a suite name of their own, while Prepare, Generate
    // and the tree come from the shared fixture.
    class SQLizerBaseTest : public KelvoTest::SQLizerFixture
    {
    };

    TEST_F(SQLizerBaseTest, KindsWithoutGeneratedTextAreRefusedAndLeaveNoText)
    {
        struct Case
        {
            const char16_t* m_text;
            // Expected first parameter of the failure, which tells a kind refused by a generic
            // handler from one that ended in DefaultVisit.
            const char* m_operation;
        };
        const Case cases[] = {
            // Statement kinds with a generic operation that refuses them.
            {u"INSERT INTO t SELECT c, d FROM u", "SQLizerBase::DefaultHandle"},
            {u"INSERT INTO t DEFAULT VALUES", "SQLizerBase::DefaultHandle"},
            // Kinds with no operation at all.
            {u"MERGE INTO t USING u ON t.a = u.c WHEN MATCHED THEN UPDATE SET b = u.d", "DefaultVisit"},
            {u"UPSERT t SET a = 1 WHERE b = 2", "DefaultVisit"},
            // A WITH clause is written at the statement's level only: a derived table's
            // column has no defining item below one.
            {u"SELECT z.x FROM (WITH w (x) AS (VALUES (1)) SELECT x FROM w) z", "SQLizerBase::DefaultHandle"},
            {u"SELECT * FROM t PIVOT (SUM(a) AS s FOR b IN (1)) p", "DefaultVisit"},
            // A refusal deep inside a query still gives no text at all.
            {u"SELECT a FROM t WHERE a IN (SELECT x FROM (SELECT * FROM u PIVOT (SUM(c) AS s FOR d IN (1)) p (x)) q)",
             "DefaultVisit"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            ASSERT_TRUE(Prepare(c.m_text));
            // Starts non-empty so that the later checks can tell text left alone from text that
            // was cleared or partly written.
            std::string text = "untouched";
            const KelvoTest::Failure failure = Generate(text);
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
            // Has to stop the test here, since front() on an empty container is undefined.
            ASSERT_FALSE(failure.m_parameters.empty());
            EXPECT_EQ(c.m_operation, failure.m_parameters.front());
            EXPECT_EQ("untouched", text);
            // Generating again starts afresh and meets the same refusal.
            const KelvoTest::Failure again = Generate(text);
            // Compares the whole parameter list, so state left behind by the first aborted run
            // would show up as a different refusal.
            EXPECT_EQ(failure.m_parameters, again.m_parameters);
            EXPECT_EQ("untouched", text);
        }
    }

    /// A dialect whose parameter operation appends, or (wrongly) assigns its text.
    class ParameterDialect : public SQLizerBase
    {
    public:
        // in_root is a raw pointer to a tree the fixture still owns, so the tree must outlive the
        // dialect. The analyzer is handed over through its unique_ptr.
        ParameterDialect(Kelvo::SQLEngine::AEStatement* in_root, bool in_assigns) :
            SQLizerBase(nullptr, in_root, std::make_unique<SQLizerAETreeAnalyzer>(), nullptr, nullptr, ""),
            m_assigns(in_assigns)
        {
        }

        // Ignores the node and counts nothing, so both parameters of a statement come out as the
        // same "$1".
        void HandleParameter(Kelvo::SQLEngine::AEParameter* /* in_node */, std::string& out_text) override
        {
            if (m_assigns)
            {
                // Replaces everything written so far. At the first "?" of the query below, the
                // select list, the FROM clause and the start of the condition are all lost, which
                // is what the generator has to notice.
                out_text = "$1";
                return;
            }
            out_text += "$1";
        }

    private:
        bool m_assigns;
    };

    TEST_F(SQLizerBaseTest, AnOperationThatRewritesTheTextBeforeItsNodeIsRefused)
    {
        // Operations append to the statement's one text; one that assigns would silently
        // drop everything written before its node.
        ASSERT_TRUE(Prepare(u"SELECT a FROM t WHERE a = ? OR b = ?"));
        struct Case
        {
            bool m_assigns;
            const char* m_text; // null: refused
        };
        const Case cases[] = {
            {false, R"(SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE (("C_74"."a" = $1) OR ("C_74"."b" = $1))  )"},
            {true, nullptr},
        };
        for (const Case& c : cases)
        {
            // Both cases read the one tree prepared above, each through a new dialect, so the
            // first run must leave the tree fit for the second.
            ParameterDialect dialect(m_statementTree.get(), c.m_assigns);
            std::string text = "untouched";
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { dialect.Generate(text); });
            if (nullptr == c.m_text)
            {
                ASSERT_TRUE(failure.m_thrown);
                EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
                EXPECT_EQ("untouched", text);
                // Keeps the null m_text away from the final comparison, as comparing a std::string
                // with a null pointer is undefined.
                continue;
            }
            EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(c.m_text, text);
        }
    }

    TEST(SQLizerTextTest, SharedTextOperations)
    {
        struct Case
        {
            // A plain function pointer can hold these helpers because they are static members, so
            // no generator has to be built.
            void (*m_operation)(std::string&);
            const char* m_in;
            const char* m_out;
        };
        const Case cases[] = {
            {&SQLizerBase::AppendSpace, "a", "a "},
            {&SQLizerBase::Parenthesize, "a + b", "(a + b)"},
            {&SQLizerBase::Parenthesize, "", "()"},
            // Quoting is the caller's job: the text goes in as it stands.
            {&SQLizerBase::SingleQuote, "it's", "'it's'"},
        };
        for (const Case& c : cases)
        {
            // A new copy for each case, because the operation edits its argument in place.
            std::string text = c.m_in;
            c.m_operation(text);
            EXPECT_EQ(c.m_out, text) << c.m_in;
        }
    }

    TEST(SQLizerTextTest, NamesAndValuesAreAppendedAsUTF8)
    {
        struct Case
        {
            kelvo_wstring m_in;
            const char* m_out;
        };
        // Covers each UTF-8 length: U+00E9 becomes C3 A9, U+20AC becomes E2 82 AC, and U+1F600, a
        // surrogate pair of two UTF-16 units, becomes the four bytes F0 9F 98 80. An empty and a
        // default-constructed string must both give no bytes.
        const Case cases[] = {
            {kelvo_wstring(u"a1"), "a1"},
            // Past the ASCII fast path: two, three and four bytes.
            {kelvo_wstring(u"x\u00e9y"), "x\xC3\xA9y"},
            {kelvo_wstring(u"\u20ac"), "\xE2\x82\xAC"},
            {kelvo_wstring(u"\U0001F600!"), "\xF0\x9F\x98\x80!"},
            {kelvo_wstring(u""), ""},
            {kelvo_wstring(), ""},
        };
        for (const Case& c : cases)
        {
            // The leading "<" must survive, which proves that AppendUTF8 appends; ToUTF8 returns
            // the converted text alone.
            std::string text = "<";
            SQLizerBase::AppendUTF8(c.m_in, text);
            EXPECT_EQ(std::string("<") + c.m_out, text);
            EXPECT_EQ(c.m_out, SQLizerBase::ToUTF8(c.m_in));
        }
    }

    TEST(SQLizerTextTest, NamesAtTheEdgeOfTheStackBufferAreCopiedWhole)
    {
        // The short road reads a name into a 64-byte buffer: the lengths about its edge, with
        // a unit past ASCII first, last and beyond it.
        const std::u16string edge(64, u'n');
        struct Case
        {
            kelvo_wstring m_in;
            // Either the number of bytes copied or one of the markers TOO_LONG and NOT_ASCII; the
            // loop takes a result above 64 for a marker.
            std::size_t m_copied;
            bool m_isASCII;
        };
        // Length decides before content: 64 letters plus U+00E9 make 65 units and give TOO_LONG,
        // while U+00E9 plus 63 letters fit and give NOT_ASCII. Being ASCII is a separate answer,
        // so 65 plain letters are TOO_LONG and still ASCII. U+007F is the last ASCII character and
        // is copied.
        const Case cases[] = {
            {kelvo_wstring(), 0, true},
            {kelvo_wstring(u""), 0, true},
            {kelvo_wstring(edge.substr(0, 63)), 63, true},
            {kelvo_wstring(edge), 64, true},
            {kelvo_wstring(edge + u"n"), SQLizerBase::TOO_LONG, true},
            {kelvo_wstring(u"\u00e9" + edge.substr(0, 63)), SQLizerBase::NOT_ASCII, false},
            {kelvo_wstring(edge.substr(0, 63) + u"\u00e9"), SQLizerBase::NOT_ASCII, false},
            {kelvo_wstring(edge + u"\u00e9"), SQLizerBase::TOO_LONG, false},
            {kelvo_wstring(u"a\u007f"), 2, true},
        };
        for (const Case& c : cases)
        {
            const std::string utf8 = c.m_in.GetAsUTF8();
            SCOPED_TRACE(utf8);
            // The 8 bytes after the 64 offered are a guard zone: the '#' fill makes a write just
            // past the limit visible.
            char bytes[64 + 8];
            std::fill(std::begin(bytes), std::end(bytes), '#');
            const std::size_t copied = SQLizerBase::CopyIfShortASCII(c.m_in, bytes, 64);
            EXPECT_EQ(c.m_copied, copied);
            if (copied <= 64)
            {
                // Built by count because the copy need not be terminated; with 64 bytes copied
                // there is no room for a terminator.
                EXPECT_EQ(utf8, std::string(bytes, copied));
            }
            // Nothing is written past the room given.
            EXPECT_EQ(std::string(8, '#'), std::string(bytes + 64, 8));
            // Whichever road a name takes, its text is its UTF-8.
            std::string text = "<";
            SQLizerBase::AppendUTF8(c.m_in, text);
            EXPECT_EQ("<" + utf8, text);
            std::string ascii = "<";
            const bool isASCII = SQLizerBase::AppendIfASCII(c.m_in, ascii);
            EXPECT_EQ(c.m_isASCII, isASCII);
            // On a refusal the text must stay exactly "<": even the 63 letters ahead of a final
            // U+00E9 may not be left in it.
            EXPECT_EQ(isASCII ? "<" + utf8 : std::string("<"), ascii);
        }
    }

    TEST_F(SQLizerBaseTest, GenericQuotingWrapsNamesInDoubleQuotesAsTheyStand)
    {
        ASSERT_TRUE(Prepare(u"SELECT a FROM t"));
        const char* names[][2] = {{"t", "\"t\""}, {"my x", "\"my x\""}, {"a\"b", "\"a\"b\""}, {"", "\"\""}};
        for (const auto& name : names)
        {
            std::string quoted = name[0];
            m_generator->QuoteIdentifier(quoted);
            EXPECT_EQ(name[1], quoted);
            // Starts from the plain name again, since both operations rewrite their argument;
            // passing on the quoted string would wrap it twice.
            std::string correlation = name[0];
            m_generator->QuoteCorrIdentifier(correlation);
            EXPECT_EQ(name[1], correlation);
        }
    }

    /// A dialect that quotes in its own form through the Quote operations only.
    class BracketDialect : public SQLizerBase
    {
    public:
        explicit BracketDialect(Kelvo::SQLEngine::AEStatement* in_root) :
            SQLizerBase(nullptr, in_root, std::make_unique<SQLizerAETreeAnalyzer>(), nullptr, nullptr, "")
        {
        }

        // Square brackets here and angle brackets below let the expected text show which operation
        // wrote a name: this one serves tables and columns, the other correlation names and
        // aliases.
        void QuoteIdentifier(std::string& io_name) override
        {
            io_name = "[" + io_name + "]";
        }

        void QuoteCorrIdentifier(std::string& io_name) override
        {
            io_name = "<" + io_name + ">";
        }
    };

    TEST_F(SQLizerBaseTest, ADialectsQuoteOperationsQuoteEveryNameWritten)
    {
        // Names are appended to the text in place; a dialect that only replaces the Quote
        // operations still quotes every table, column, correlation name and alias.
        struct Case
        {
            const char16_t* m_text;
            const char* m_written;
        };
        // In the first query ORDER BY a is written as the alias <C_7a> of the selected item. In
        // the second, a column of the derived table is written as a bare [c], even inside the
        // subquery, where t.b = x.c becomes <C_74>.[b] = [c].
        const Case cases[] = {
            {u"SELECT a AS z, b FROM t WHERE b = 1 ORDER BY a",
             "SELECT <C_74>.[a] AS <C_7a>, <C_74>.[b]  FROM [t]  AS <C_74> WHERE (<C_74>.[b] = 1)   ORDER BY <C_7a> ASC "},
            {u"SELECT x.c FROM (SELECT c FROM u) x WHERE x.c IN (SELECT a FROM t WHERE t.b = x.c)",
             "SELECT [c]  FROM (SELECT <C_75>.[c]  FROM [u]  AS <C_75> )  AS <C_78> WHERE [c] IN (SELECT <C_74>.[a]  FROM [t]  AS "
             "<C_74> WHERE (<C_74>.[b] = [c])  )  "},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            ASSERT_TRUE(Prepare(c.m_text));
            // Built after Prepare and destroyed at the end of the pass, so its raw tree pointer is
            // not carried over to the next Prepare.
            BracketDialect dialect(m_statementTree.get());
            std::string text;
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { dialect.Generate(text); });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(c.m_written, text);
            // The queries hold no double quote, so one in the output would come from a name that
            // went round the two overrides.
            EXPECT_EQ(std::string::npos, text.find('"'));
        }
    }

    TEST(SQLizerClauseStackTest, PopOnEmptyIsHarmlessAndResetLeavesTheStatementLevel)
    {
        SQLizerClauseStack stack;
        EXPECT_EQ(SQLIZER_CLAUSE_STATEMENT, stack.Top());
        stack.Push(SQLIZER_CLAUSE_WHERE);
        {
            // The guard pushes its clause when built and pops it when the block ends, which brings
            // WHERE back to the top.
            SQLizerClauseGuard guard(stack, SQLIZER_CLAUSE_GROUP_BY);
            EXPECT_EQ(SQLIZER_CLAUSE_GROUP_BY, stack.Top());
        }
        EXPECT_EQ(SQLIZER_CLAUSE_WHERE, stack.Top());
        // Two levels are left here, the statement and WHERE. The first two pops empty the stack
        // and the third meets an empty one, where the depth must stay 0 and not wrap.
        stack.Pop();
        stack.Pop();
        stack.Pop();
        EXPECT_EQ(0u, stack.GetDepth());
        // Reset must put the statement level back even from depth 0, not merely drop the levels
        // above it.
        stack.Reset();
        EXPECT_EQ(1u, stack.GetDepth());
        EXPECT_EQ(SQLIZER_CLAUSE_STATEMENT, stack.Top());
    }

    TEST(SQLizerClauseStackTest, ADeepStackGivesBackEveryLevelInOrder)
    {
        // Past the levels the stack holds in itself, and back down through that boundary.
        SQLizerClauseStack stack;
        // Three kinds in rotation make neighbouring levels differ, so a level lost or repeated
        // shows up as a wrong Top.
        const SQLizerClause kinds[] = {SQLIZER_CLAUSE_WHERE, SQLIZER_CLAUSE_SELECT_LIST, SQLIZER_CLAUSE_FROM_ITEM};
        for (std::size_t i = 0; i < 40; ++i)
        {
            stack.Push(kinds[i % 3]);
            EXPECT_EQ(kinds[i % 3], stack.Top());
        }
        // The 40 levels pushed, plus the statement level the stack starts with.
        EXPECT_EQ(41u, stack.GetDepth());
        // The unsigned counter runs from 40 down to 1, so it need not pass below zero; the level
        // on top was pushed at index i - 1. For i = 40 that is kinds[39 % 3], the WHERE kind.
        for (std::size_t i = 40; i > 0; --i)
        {
            EXPECT_EQ(kinds[(i - 1) % 3], stack.Top()) << i;
            stack.Pop();
        }
        EXPECT_EQ(SQLIZER_CLAUSE_STATEMENT, stack.Top());
        EXPECT_EQ(1u, stack.GetDepth());
        for (std::size_t i = 0; i < 20; ++i)
        {
            stack.Push(SQLIZER_CLAUSE_HAVING);
        }
        // Drops all 20 HAVING levels in one call.
        stack.Reset();
        EXPECT_EQ(1u, stack.GetDepth());
        // A push after Reset must give the new clause, not a HAVING level left from before.
        stack.Push(SQLIZER_CLAUSE_ORDER_BY);
        EXPECT_EQ(SQLIZER_CLAUSE_ORDER_BY, stack.Top());
    }
}

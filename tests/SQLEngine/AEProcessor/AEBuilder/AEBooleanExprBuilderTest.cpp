/*
 * Checks how SQL conditions become algebra trees, by building statements over two small tables and
 * comparing the tree, written as text, with an expected shape. Most tests pass a condition to
 * WhereShape or BuildStatement and look at child 1 of the selection, where the condition stands.
 * Others count the parameter markers of a prepared statement, hand malformed parse nodes straight
 * to the builders, or build very long chains on a small stack. The engine belongs to the fixture
 * and carries state from one statement to the next, so a test that counts markers renews it for
 * each case.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AEBuilderTestSupport.h"
#include "DSI/IQueryExecutor.h"
#include "SmallStack.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEBooleanExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEPredicateBuilders.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    using KelvoTest::DescribeCondition;
    using KelvoTest::DescribeValue;
    using KelvoTest::FindSelect;

    // Gives each test an engine that already knows the tables t and u.
    class BooleanExprBuilderTest : public KelvoTest::EngineFixture
    {
    protected:
        BooleanExprBuilderTest()
        {
            AddTables();
        }

        /// A new engine (a new statement context, no parameters registered) over the tables.
        void RenewEngine()
        {
            // The reset has to come first: tables added before it would go away with the old
            // engine.
            m_engine.reset();
            AddTables();
        }

        void AddTables()
        {
            // The columns cover the types the conditions need: integers to compare, s for LIKE and
            // f as a truth value. Assigning by key replaces an existing entry, so calling this
            // again does no harm.
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}, {u"d", SQL_INTEGER}, {u"s", SQL_VARCHAR}, {u"f", SQL_BIT}};
            // No column name is shared with t, so an unqualified name inside a subquery over u is
            // unambiguous: x is u's own, while b can only come from the outer t.
            Engine().m_tables["u"] = {{u"x", SQL_INTEGER}, {u"y", SQL_INTEGER}};
        }

        /// The WHERE condition of SELECT a FROM t WHERE <condition> as text, or the refusal
        /// it meets (its key, then its first parameter when it has one).
        std::string WhereShape(const std::u16string& in_condition)
        {
            std::unique_ptr<AEStatement> statement;
            const std::u16string text = u"SELECT a FROM t WHERE " + in_condition;
            // A refusal comes back as a value rather than an exception, so expected shapes and
            // expected errors can stand in one table.
            const Failure failure = KelvoTest::BuildStatement(Engine(), text.c_str(), statement);
            if (failure.m_thrown)
            {
                // For "nope = 1" the key is ColumnNotFound and the first parameter nope, which
                // gives "!ColumnNotFound nope". Without parameters the key stands alone, as in
                // "!MultiExprsInSubQuery".
                return "!" + failure.m_keyOrText + (failure.m_parameters.empty() ? "" : " " + failure.m_parameters.front());
            }
            const AENode* select = FindSelect(statement->GetChild(0));
            // Child 1 of the selection is its condition. The fallback text equals no expected
            // shape, so a missing selection fails the comparison instead of dereferencing null.
            return (nullptr == select) ? std::string("no selection") : DescribeCondition(select->GetChild(1));
        }
    };

    // Covers each kind of condition with a short example, refusals included.
    TEST_F(BooleanExprBuilderTest, ConditionShapes)
    {
        struct Case
        {
            const char16_t* m_condition;
            const char* m_shape; // "!" and the key (and first parameter) of a refusal
        };
        // In a shape the semicolon parts the operands of a predicate and the comma parts the
        // values of a row or the operands of a connective, so "(a, b) = (1, 2)" is EQ(a,b;1,2). An
        // OR keeps its operands as written unless its left one is an AND: "(a = 1 AND b = 2) OR c
        // = 3" has c first, while "a = 1 OR (b = 2 AND c = 3)" is unchanged. NOT BETWEEN becomes
        // an OR of the opposite comparisons, whereas NOT IN, NOT LIKE and IS NOT NULL wrap the
        // plain predicate in NOT.
        const Case cases[] = {
            // A run of ANDs comes out right-deep, the last conjunct first.
            {u"a = 1 AND b = 2", "AND(EQ(a;1),EQ(b;2))"},
            {u"((a = 1 AND b = 2) AND c = 3) AND d = 4", "AND(EQ(d;4),AND(EQ(c;3),AND(EQ(a;1),EQ(b;2))))"},
            {u"(a = 1 AND b = 2) AND (c = 3 AND d = 4)", "AND(EQ(d;4),AND(EQ(c;3),AND(EQ(a;1),EQ(b;2))))"},
            {u"(a = 1 AND b = 2) OR (c = 3 AND d = 4)", "OR(AND(EQ(c;3),EQ(d;4)),AND(EQ(a;1),EQ(b;2)))"},
            {u"(a = 1 AND b = 2) OR c = 3", "OR(EQ(c;3),AND(EQ(a;1),EQ(b;2)))"},
            {u"a = 1 OR (b = 2 AND c = 3)", "OR(EQ(a;1),AND(EQ(b;2),EQ(c;3)))"},
            {u"(a = 1 OR b = 2) OR c = 3", "OR(OR(EQ(a;1),EQ(b;2)),EQ(c;3))"},
            {u"NOT a = 1", "NOT(EQ(a;1))"},
            {u"NOT (NOT a = 1 OR b = 2)", "NOT(OR(NOT(EQ(a;1)),EQ(b;2)))"},
            // The comparison operators.
            {u"a <> b", "NE(a;b)"},
            {u"a > 1", "GT(a;1)"},
            {u"a >= 1", "GE(a;1)"},
            {u"a < ?", "LT(a;?)"},
            {u"a <= 1", "LE(a;1)"},
            {u"(a, b) = (1, 2)", "EQ(a,b;1,2)"},
            // IS [NOT] NULL, for rows too.
            {u"a IS NULL", "ISNULL(a)"},
            {u"a IS NOT NULL", "NOT(ISNULL(a))"},
            {u"(a, b) IS NOT NULL", "NOT(ISNULL(a,b))"},
            // BETWEEN as two comparisons.
            {u"a BETWEEN 1 AND 10", "AND(GE(a;1),LE(a;10))"},
            {u"a NOT BETWEEN 1 AND 10", "OR(LT(a;1),GT(a;10))"},
            {u"(a, b) BETWEEN (1, 2) AND (3, 4)", "AND(GE(a,b;1,2),LE(a,b;3,4))"},
            // IN over a list (in the written order) and over a subquery of one column.
            {u"a IN (3, 1, 2)", "IN(a;3,1,2)"},
            {u"a NOT IN (1)", "NOT(IN(a;1))"},
            {u"a IN (SELECT x FROM u)", "IN(a;SUBQUERY)"},
            {u"a NOT IN (SELECT x FROM u WHERE u.y = t.b)", "NOT(IN(a;SUBQUERY))"},
            {u"a IN (SELECT x, y FROM u)", "!MultiExprsInSubQuery"},
            // Only single values are compared with the right side.
            {u"(a, b) IN (SELECT x FROM u)", "!RowConstructorNotSupported"},
            {u"(a, b) IN (1, 2)", "!RowConstructorNotSupported"},
            // LIKE with and without an escape.
            {u"s LIKE 'a%' ESCAPE '!'", "LIKE(s;a%;!)"},
            {u"s NOT LIKE 'a%'", "NOT(LIKE(s;a%))"},
            // EXISTS takes a subquery of any width.
            {u"EXISTS (SELECT x, y FROM u)", "EXISTS"},
            {u"NOT EXISTS (SELECT x FROM u WHERE u.x = t.a)", "NOT(EXISTS)"},
            // Quantified comparisons.
            {u"a >= ALL (SELECT x FROM u)", "ALL_GE(a)"},
            {u"a = ANY (SELECT x FROM u)", "ANY_EQ(a)"},
            {u"a = ANY (SELECT x, y FROM u)", "!MultiExprsInSubQuery"},
            // Errors of the operands come through; of two unknown names in a run of ANDs the
            // later one is met first.
            {u"nope = 1", "!ColumnNotFound nope"},
            {u"first = 1 AND second = 2 AND third = 3", "!ColumnNotFound third"},
            {u"COUNT(*) > 1", "!AggrFunctionInWhere"},
            {u"EXISTS (SELECT x FROM u WHERE u.x = t.nope)", "!MultiPartColNameNotBound t.nope"},
            // A truth value alone is the condition that it is TRUE; TRUE and FALSE are the
            // literals, a quoted "true" a name; a value of another type is no condition.
            {u"f", "EQ(f;true)"},
            {u"(f)", "EQ(f;true)"},
            {u"NOT f AND a > 1", "AND(NOT(EQ(f;true)),GT(a;1))"},
            {u"f OR FALSE", "OR(EQ(f;true),EQ(false;true))"},
            {u"TRUE", "EQ(true;true)"},
            {u"f = (a = 1)", "EQ(f;AEBooleanValueExpr)"},
            {u"\"true\" = 1", "!ColumnNotFound true"},
            {u"a", "!IncompatibleTypeInPredicate"},
            {u"s || 'x'", "!IncompatibleTypeInPredicate"},
        };
        for (const Case& c : cases)
        {
            // Names the condition in a failure message, since the rows share one expectation.
            SCOPED_TRACE(kelvo_wstring(c.m_condition).GetAsUTF8());
            EXPECT_EQ(c.m_shape, WhereShape(c.m_condition));
        }
    }

    // Generates the SQL text and the expected shape side by side, so each nesting depth is checked
    // exactly.
    TEST_F(BooleanExprBuilderTest, ConditionsDeeperThanTheirStacksRoomBuildTheSameShapes)
    {
        // The connectives and their built operands are stacked in a few entries of room and
        // past them in the heap: nestings of every connective both within and past that room
        // build the shapes the short ones do, and the deep ones free what they stacked.
        const char16_t* const columns[] = {u"a", u"b", u"c", u"d"};
        // The same column names again in narrow characters, for the expected shapes; the two
        // arrays must keep the same order.
        const char* const names[] = {"a", "b", "c", "d"};
        // Widens character by character, which is right for ASCII alone; the texts passed in are
        // names, digits and operators.
        const auto wide = [](const std::string& in_ascii) { return std::u16string(in_ascii.begin(), in_ascii.end()); };
        // The shapes are checked, not where the stack moves to the heap. Should that room change,
        // these depths must still lie on both sides of it for the test to keep its point.
        for (const std::uint32_t levels : {2u, 7u, 8u, 9u, 17u})
        {
            SCOPED_TRACE(levels);
            // a = 1 OR (b = 2 OR (... )): every left operand waits on the stack for the right.
            std::u16string orText;
            std::string orShape;
            // NOT (NOT (... a = 1)): every NOT waits for its operand.
            std::u16string notText;
            std::string notShape;
            // (c = 1 OR c = 2) AND ((c = 1 OR c = 2) AND (...)): disjunctions under a right run
            // of ANDs.
            std::u16string andText;
            std::string andShape;
            for (std::uint32_t i = 0; i < levels; ++i)
            {
                // The column repeats after four levels while the number goes on, so the terms stay
                // distinct: level 0 is "a = 1" and level 4 is "a = 5".
                const std::u16string term = std::u16string(columns[i % 4]) + u" = " + wide(std::to_string(i + 1));
                const std::string termShape = "EQ(" + std::string(names[i % 4]) + ";" + std::to_string(i + 1) + ")";
                const bool last = (i + 1 == levels);
                // The innermost term opens no parenthesis. Two levels give "a = 1 OR (b = 2",
                // which the loop further down closes, and the shape OR(EQ(a;1),EQ(b;2)).
                orText += last ? term : term + u" OR (";
                orShape += last ? termShape : "OR(" + termShape + ",";
                // Opened at every level, the last included, because the operand "a = 1" is added
                // only after the loop.
                notText += u"NOT (";
                notShape += "NOT(";
                const std::u16string pair = u"(" + term + u" OR " + term + u")";
                const std::string pairShape = "OR(" + termShape + "," + termShape + ")";
                // Here the left operand of an AND is an OR and the nesting is on the right, so the
                // expected shape keeps the written order, unlike a run of ANDs nested on the left.
                andText += last ? pair : pair + u" AND (";
                andShape += last ? pairShape : "AND(" + pairShape + ",";
            }
            notText += u"a = 1";
            notShape += "EQ(a;1)";
            // One closing parenthesis fewer than there are levels, since the last level of these
            // two texts opened none.
            for (std::uint32_t i = 0; i + 1 < levels; ++i)
            {
                orText += u")";
                orShape += ")";
                andText += u")";
                andShape += ")";
            }
            // The NOT text opened one at each level and needs them all closed: two levels give
            // "NOT (NOT (a = 1))". The shape keeps both NOTs, as a double negation is not folded
            // away.
            for (std::uint32_t i = 0; i < levels; ++i)
            {
                notText += u")";
                notShape += ")";
            }
            EXPECT_EQ(orShape, WhereShape(orText));
            EXPECT_EQ(notShape, WhereShape(notText));
            EXPECT_EQ(andShape, WhereShape(andText));
        }
    }

    // Generates runs of several lengths for the shape and, with unknown column names, for the
    // build order; a second table then mixes in other kinds of conjuncts.
    TEST_F(BooleanExprBuilderTest, RunsOfAndsOfEveryLengthKeepTheirShapeAndBuildOrder)
    {
        // ((p1 AND p2) AND p3) ... AND pn, as written without parentheses: AND(pn, AND(...,
        // AND(p3, AND(p1, p2)))), its conjuncts built pn first down to p3, then p1 and p2 (the
        // first unknown name met is the one refused). Runs short and long, and runs whose
        // conjuncts are no plain predicates.
        const char* const names[] = {"a", "b", "c", "d"};
        const auto wide = [](const std::string& in_ascii) { return std::u16string(in_ascii.begin(), in_ascii.end()); };
        for (const std::uint32_t count : {2u, 3u, 7u, 8u, 9u, 12u})
        {
            SCOPED_TRACE(count);
            std::string text;
            std::string unknown;
            std::string shape;
            // Counting from 1 makes i both the position and the compared value, so the columns
            // start at b: three terms read "b = 1 AND c = 2 AND d = 3".
            for (std::uint32_t i = 1; i <= count; ++i)
            {
                const std::string value = std::to_string(i);
                text += ((1 == i) ? "" : " AND ") + std::string(names[i % 4]) + " = " + value;
                // A twin of the run in which no column exists. The name in the refusal shows which
                // conjunct was built first.
                unknown += ((1 == i) ? "" : " AND ") + std::string("n") + value + " = " + value;
            }
            // The innermost pair is the one place where the written order holds; it is the whole
            // shape for two terms.
            shape = "AND(EQ(" + std::string(names[1]) + ";1),EQ(" + names[2] + ";2))";
            for (std::uint32_t i = 3; i <= count; ++i)
            {
                // Each further conjunct wraps what is there and becomes the left operand. Three
                // terms end as AND(EQ(d;3),AND(EQ(b;1),EQ(c;2))).
                shape = "AND(EQ(" + std::string(names[i % 4]) + ";" + std::to_string(i) + ")," + shape + ")";
            }
            EXPECT_EQ(shape, WhereShape(wide(text)));
            // With two terms there is just the innermost pair, built in written order, so n1 is
            // refused. From three on the last conjunct is built first: nine terms are refused for
            // n9.
            EXPECT_EQ("!ColumnNotFound n" + std::to_string((2 == count) ? 1 : count), WhereShape(wide(unknown)));
        }
        struct Case
        {
            const char16_t* m_condition;
            const char* m_shape;
        };
        // In the third row c = 3 is built first without trouble, and then n1 is met before n2. A
        // parenthesised OR, a NOT or a BETWEEN counts as a single conjunct, so the AND that
        // BETWEEN itself becomes stays in one piece. A parenthesised AND at the end joins the run
        // instead, which puts d = 4 outermost.
        const Case cases[] = {
            {u"n1 = 1 AND n2 = 2", "!ColumnNotFound n1"},
            {u"a = 1 AND n2 = 2 AND n3 = 3", "!ColumnNotFound n3"},
            {u"n1 = 1 AND n2 = 2 AND c = 3", "!ColumnNotFound n1"},
            {u"(a = 1 OR b = 2) AND c = 3 AND d = 4", "AND(EQ(d;4),AND(OR(EQ(a;1),EQ(b;2)),EQ(c;3)))"},
            {u"a = 1 AND (b = 2 OR c = 3) AND d = 4", "AND(EQ(d;4),AND(EQ(a;1),OR(EQ(b;2),EQ(c;3))))"},
            {u"a = 1 AND b = 2 AND NOT c = 3", "AND(NOT(EQ(c;3)),AND(EQ(a;1),EQ(b;2)))"},
            {u"a = 1 AND b BETWEEN 1 AND 2 AND c IS NULL", "AND(ISNULL(c),AND(EQ(a;1),AND(GE(b;1),LE(b;2))))"},
            {u"a = 1 AND b = 2 AND (c = 3 AND d = 4)", "AND(EQ(d;4),AND(EQ(c;3),AND(EQ(a;1),EQ(b;2))))"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_condition).GetAsUTF8());
            EXPECT_EQ(c.m_shape, WhereShape(c.m_condition));
        }
    }

    // Checks that a long IN list keeps its full count and its order.
    TEST_F(BooleanExprBuilderTest, InOverMoreLiteralsThanAColumnCountHolds)
    {
        // 70,000 values: past what a 16-bit column count could number.
        constexpr std::uint32_t COUNT = 70000;
        std::u16string condition = u"a IN (";
        for (std::uint32_t i = 0; i < COUNT; ++i)
        {
            const std::string number = std::to_string(i);
            condition += (0 == i) ? u"" : u", ";
            // The digits are ASCII, so appending the narrow characters one by one gives the right
            // UTF-16 text.
            condition.append(number.begin(), number.end());
        }
        condition += u")";
        std::unique_ptr<AEStatement> statement;
        const Failure failure = KelvoTest::BuildStatement(Engine(), (u"SELECT a FROM t WHERE " + condition).c_str(), statement);
        // Has to be an ASSERT: after a refusal there is no statement to look into below.
        ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        const AENode* select = FindSelect(statement->GetChild(0));
        ASSERT_NE(nullptr, select);
        const AENode* in = select->GetChild(1);
        ASSERT_EQ(AE_NT_BX_IN, in->GetNodeType());
        const AENode* values = in->GetChild(1);
        // A count cut to 16 bits would read 4464 here, which is 70000 - 65536.
        ASSERT_EQ(COUNT, values->GetChildCount());
        EXPECT_EQ("0", DescribeValue(values->GetChild(0)));
        // Values equal their positions, so the first and last together show that the list was
        // neither cut nor turned round.
        EXPECT_EQ("69999", DescribeValue(values->GetChild(COUNT - 1)));
    }

    // Compares the number of markers written in a statement with the number its executor reports,
    // above all where one written value is used twice in the tree.
    TEST_F(BooleanExprBuilderTest, EachParameterMarkerIsRegisteredOnce)
    {
        struct Case
        {
            const char16_t* m_text;
            std::uint16_t m_params;
        };
        // In "? NOT BETWEEN a AND ?" the tested marker stands in two comparisons, yet the total is
        // 2, not 3. The grouped rows check that conditions in WHERE and HAVING add up without
        // double counting.
        const Case cases[] = {
            // The tested value of BETWEEN stands in both comparisons but is one marker.
            {u"SELECT a FROM t WHERE ? BETWEEN a AND b", 1},
            {u"SELECT a FROM t WHERE ? NOT BETWEEN a AND ?", 2},
            {u"SELECT a FROM t WHERE ? IN (1, ?)", 2},
            {u"SELECT a FROM t WHERE a = ? AND s LIKE ?", 2},
            {u"SELECT a, COUNT(*) FROM t GROUP BY a", 0},
            {u"SELECT a FROM t GROUP BY a HAVING a > 1", 0},
            {u"SELECT a FROM t GROUP BY a HAVING a > ?", 1},
            {u"SELECT a, COUNT(*) FROM t WHERE b = ? GROUP BY a HAVING a BETWEEN ? AND 9", 2},
            // A value COALESCE or NULLIF tests and gives back is one marker too.
            {u"SELECT COALESCE(?, 0) FROM t", 1},
            {u"SELECT COALESCE(?, ?, a) FROM t", 2},
            {u"SELECT NULLIF(?, a) FROM t", 1},
            {u"SELECT NULLIF(a, ?) FROM t", 1},
            {u"SELECT IF(a > ?, ?, 0) FROM t", 2},
            {u"SELECT CASE ? WHEN 1 THEN ? ELSE ? END FROM t", 3},
            {u"SELECT a FROM t WHERE COALESCE(?, b) = 1", 1},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            // Markers are registered in the statement context, so with one engine for the whole
            // table a case could also see the markers of earlier ones.
            RenewEngine();
            KelvoTest::FactoryScript script;
            // Declared before the executor, so the factory is still in place when the executor is
            // destroyed.
            KelvoTest::ScopedResultFactory factory(script);
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor;
            // Goes through Prepare rather than the tree builder the other tests use, because the
            // count is asked of the finished executor.
            const Failure failure = CaptureFailure([&] { executor = Engine().Prepare(kelvo_wstring(c.m_text), false); });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText << " " << ::testing::PrintToString(failure.m_parameters);
            ASSERT_TRUE(executor);
            EXPECT_EQ(c.m_params, executor->GetNumParams());
        }
    }

    // Checks that the tested value is duplicated for the second comparison and not shared between
    // the two.
    TEST_F(BooleanExprBuilderTest, BetweenComparesTwoTreesOfTheTestedRow)
    {
        for (const char16_t* condition : {u"a BETWEEN 1 AND 10", u"(a, b) NOT BETWEEN (1, 2) AND (3, 4)"})
        {
            SCOPED_TRACE(kelvo_wstring(condition).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            const Failure failure =
                KelvoTest::BuildStatement(Engine(), (u"SELECT a FROM t WHERE " + std::u16string(condition)).c_str(), statement);
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            // The top node is an AND for BETWEEN and an OR for NOT BETWEEN, but the path is the
            // same: its two children are the comparisons, and child 0 of each is the tested side.
            const AENode* both = FindSelect(statement->GetChild(0))->GetChild(1);
            const AENode* first = both->GetChild(0)->GetChild(0);
            const AENode* second = both->GetChild(1)->GetChild(0);
            // The loop indexes both sides with one counter, so unequal counts must stop the test
            // here.
            ASSERT_EQ(first->GetChildCount(), second->GetChildCount());
            for (std::uint32_t i = 0; i < first->GetChildCount(); ++i)
            {
                // Equal values, no node shared: each comparison owns its operands.
                EXPECT_NE(first->GetChild(i), second->GetChild(i));
                EXPECT_TRUE(first->GetChild(i)->IsEquivalent(second->GetChild(i)));
            }
        }
    }

    // A subquery counts as correlated when it refers to a column of the query around it.
    TEST_F(BooleanExprBuilderTest, SubqueriesOfPredicatesKnowWhetherTheyAreCorrelated)
    {
        struct Case
        {
            const char16_t* m_condition;
            bool m_correlated;
        };
        // The third row names b without a table. As u has no such column it binds to the outer t,
        // which makes the subquery correlated although no t is written.
        const Case cases[] = {
            {u"EXISTS (SELECT x FROM u WHERE u.x = t.a)", true},
            {u"EXISTS (SELECT x FROM u WHERE u.x = 1)", false},
            {u"a IN (SELECT x FROM u WHERE u.y = b)", true},
            {u"a > ALL (SELECT x FROM u)", false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_condition).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            const Failure failure =
                KelvoTest::BuildStatement(Engine(), (u"SELECT a FROM t WHERE " + std::u16string(c.m_condition)).c_str(), statement);
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            const AENode* condition = FindSelect(statement->GetChild(0))->GetChild(1);
            // EXISTS has the subquery as its first child; IN and the quantified comparison have
            // the tested value there and the subquery second.
            const AENode* subquery = (AE_NT_BX_EXISTS == condition->GetNodeType()) ? condition->GetChild(0) : condition->GetChild(1);
            // The node type is confirmed before the static_cast, which checks nothing itself.
            ASSERT_EQ(AE_NT_RX_SUBQUERY, subquery->GetNodeType());
            EXPECT_EQ(c.m_correlated, static_cast<const AESubQuery*>(subquery)->IsCorrelated());
        }
    }

    // Builds parse trees by hand, for forms that should end in a refusal, and checks which error
    // each one gives.
    TEST_F(BooleanExprBuilderTest, MalformedConditionsAreInvalidParseTrees)
    {
        // One scope over the fixture's engine serves all the builders in this test.
        const Kelvo::Support::SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
        PSNonTerminalParseNode where(PS_NT_WHERE_CLAUSE);
        PSNonTerminalParseNode twoChildren(PS_NT_WHERE_CLAUSE);
        PSNonTerminalParseNode nullChild(PS_NT_WHERE_CLAUSE);
        PSNonTerminalParseNode notWhere(PS_NT_HAVING);
        PSNonTerminalParseNode lonelyAnd(PS_NT_AND);
        PSNullParseNode absent;
        // The same literal node is hung under several parents. It and the other nodes are locals,
        // which outlive the builder calls below.
        PSLiteralParseNode literal(kelvo_wstring(u"1"), 0);
        twoChildren.AddChild(&literal);
        twoChildren.AddChild(&literal);
        nullChild.AddChild(&absent);
        notWhere.AddChild(&lonelyAnd);
        lonelyAnd.AddChild(&literal);
        struct Case
        {
            const char* m_name;
            PSParseNode* m_node;
            // Chooses the entry point: the WHERE clause builder, or the builder for a condition
            // without its clause.
            bool m_where;
        };
        const Case cases[] = {
            {"WHERE without a condition", &where, true},
            {"WHERE with two conditions", &twoChildren, true},
            {"WHERE over the placeholder", &nullChild, true},
            {"no WHERE clause", &notWhere, true},
            {"AND with one operand", &lonelyAnd, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const Failure failure = CaptureFailure([&] {
                if (c.m_where)
                {
                    AEWhereSearchCondBuilder(scope).Build(c.m_node);
                }
                else
                {
                    AEBooleanExprBuilder(scope).Build(c.m_node);
                }
            });
            EXPECT_EQ("InvalidParseTree", failure.m_keyOrText);
        }
        // A null node is a wrong argument rather than a malformed tree, hence another key than in
        // the table above.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEBooleanExprBuilder(scope).Build(nullptr); }).m_keyOrText);
        // A bare literal is a value standing as a condition: one not of a truth value is no
        // condition.
        EXPECT_EQ("IncompatibleTypeInPredicate", CaptureFailure([&] { AEBooleanExprBuilder(scope).Build(&literal); }).m_keyOrText);
        // A predicate node of another kind handed to a predicate builder.
        PSNonTerminalParseNode like(PS_NT_LIKE);
        // Both nodes are childless, and the expected key is still the one for a wrong kind rather
        // than for a malformed tree.
        PSNonTerminalParseNode in(PS_NT_IN);
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { AEBetweenPredicateBuilder::Build(like, scope); }).m_keyOrText);
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { AEInPredicateBuilder::Build(like, scope); }).m_keyOrText);
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { AELikePredicateBuilder::Build(in, scope); }).m_keyOrText);
        // The constructor itself refuses an empty scope; no Build is needed to meet the error.
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AEBooleanExprBuilder(Kelvo::Support::SharedPtr<AEQueryScope>()); }).m_keyOrText);
    }

    // Builds, walks and frees the longest chains on a small stack, where recursion once per term
    // could run out of room.
    TEST_F(BooleanExprBuilderTest, LongestAndOrChainsBuildAndGoOnASmallStack)
    {
        struct Case
        {
            const char* m_name;
            const char16_t* m_operator;
        };
        const Case cases[] = {{"AND", u" AND "}, {"OR", u" OR "}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Receives the number of terms in the chain that was parsed; the checks below depend
            // on it.
            std::uint32_t terms = 0;
            std::unique_ptr<PSRootParseNode> tree = KelvoTest::ParseLongest(
                Engine(),
                [&](std::uint32_t in_terms) { return u"SELECT a FROM t WHERE " + KelvoTest::RepeatTerm(u"a = 1", c.m_operator, in_terms); },
                terms);
            // Guards the test itself: the chain must have more terms than a quarter of the
            // permitted tree depth, or passing would prove little.
            EXPECT_GT(4 * terms, PS_MAX_PARSE_TREE_DEPTH) << "the chain is too short to show anything";
            ASSERT_TRUE(tree);
            // The failure and the depth live outside the lambda so that they can be checked after
            // the small stack is gone.
            Failure failure;
            std::uint32_t depth = 0;
            KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [&] {
                // The capture sits inside the function run on the small stack, so a refusal is
                // turned into a value there and does not leave it as an exception.
                failure = CaptureFailure([&] {
                    std::unique_ptr<AEStatement> statement = AEStatementBuilder(&Engine()).Build(tree->GetRootNode());
                    // Follows the long side of the chain: a run of ANDs is nested in its right
                    // operand, child 1, and a run of ORs in its left one, child 0. The walk stops
                    // at the first node that is neither.
                    for (const AENode* node = FindSelect(statement->GetChild(0))->GetChild(1);
                         (AE_NT_BX_AND == node->GetNodeType()) || (AE_NT_BX_OR == node->GetNodeType());
                         node = node->GetChild((AE_NT_BX_AND == node->GetNodeType()) ? 1 : 0))
                    {
                        ++depth;
                    }
                    // The statement and the parse tree go on the small stack too.
                    statement.reset();
                    tree.reset();
                });
            });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            // A chain of n terms has n - 1 connectives, so three terms give a depth of 2. A
            // smaller number would mean that terms were lost or the nesting took another side.
            EXPECT_EQ(terms - 1, depth);
        }
    }
}

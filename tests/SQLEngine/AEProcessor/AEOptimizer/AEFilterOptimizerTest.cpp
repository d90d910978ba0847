#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AEFilterOptimizer.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PushDownInfo.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "AEOptimizerTestSupport.h"
#include "SmallStack.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::CaptureFailure;
    using KelvoTest::DescribeCondition;
    using KelvoTest::FindKind;

    /// A relational tree as text: SEL[condition](operand), inner, left, right and full joins
    /// as IJ, LJ, RJ, FJ[condition](left,right), cross joins as X(left,right), named relations
    /// by name, derived tables as SUB:name(query), and other relations by their log names
    /// over their relational children.
    std::string DescribeRelation(const AENode* in_node)
    {
        std::string children;
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            const AENode* child = in_node->GetChild(i);
            if ((nullptr != child) && child->IsRelationalExpr())
            {
                children += (children.empty() ? "" : ",") + DescribeRelation(child);
            }
        }
        switch (in_node->GetNodeType())
        {
            case AE_NT_RX_SELECT:
                return "SEL[" + DescribeCondition(in_node->GetChild(1)) + "](" + children + ")";
            case AE_NT_RX_JOIN:
            {
                static const char* const names[] = {"IJ", "LJ", "RJ", "FJ"};
                const AEJoin* join = static_cast<const AEJoin*>(in_node->GetAsRelationalExpr());
                return std::string(names[join->GetJoinType()]) + "[" + DescribeCondition(join->GetJoinCond()) + "](" + children + ")";
            }
            case AE_NT_RX_CROSSJOIN:
                return "X(" + children + ")";
            case AE_NT_RX_PROJECT:
                return "P(" + children + ")";
            case AE_NT_RX_AGGREGATE:
                return "AGG(" + children + ")";
            default:
                break;
        }
        if (in_node->IsRelationalExpr() && in_node->GetAsRelationalExpr()->IsNamedRelationalExpr())
        {
            Kelvo::Support::kelvo_wstring name;
            in_node->GetAsRelationalExpr()->GetAsNamedRelationalExpr()->GetTableName(name);
            if (AE_NT_RX_SUBQUERY == in_node->GetNodeType())
            {
                return "SUB:" + name.GetAsUTF8() + "(" + children + ")";
            }
            return name.GetAsUTF8();
        }
        return in_node->GetLogString().GetAsUTF8() + "(" + children + ")";
    }

    /// The relational tree of a query statement.
    std::string DescribeQuery(AEStatement* in_statement)
    {
        return DescribeRelation(in_statement->GetChild(0));
    }

    /// Tables a, b, c and d with columns a1 to a3, b1 to b3 and so on, each known by its own
    /// name, so that a condition's text tells which relation a column reads.
    class FilterOptimizerTest : public KelvoTest::OptimizerFixture
    {
    protected:
        FilterOptimizerTest()
        {
            const std::vector<std::pair<const char*, std::vector<KelvoTest::TestColumnSpec>>> tables = {
                {"a", {{u"a1", SQL_INTEGER}, {u"a2", SQL_INTEGER}, {u"a3", SQL_INTEGER}}},
                {"b", {{u"b1", SQL_INTEGER}, {u"b2", SQL_INTEGER}, {u"b3", SQL_INTEGER}}},
                {"c", {{u"c1", SQL_INTEGER}, {u"c2", SQL_INTEGER}, {u"c3", SQL_INTEGER}}},
                {"d", {{u"d1", SQL_INTEGER}, {u"d2", SQL_INTEGER}, {u"d3", SQL_INTEGER}}},
            };
            for (const auto& [name, columns] : tables)
            {
                Engine().m_tables[name] = columns;
                const std::u16string tableName(1, static_cast<char16_t>(name[0]));
                Engine().m_tableSetups[name] = [tableName](KelvoTest::EngineTestTable& io_table) { io_table.m_tableName = tableName; };
            }
        }

        /// The tree of the statement once the filters are pushed down.
        std::string Optimized(const char16_t* in_text)
        {
            std::unique_ptr<AEStatement> statement = Build(in_text);
            if (!statement)
            {
                return "(not built)";
            }
            AEFilterOptimizer(nullptr, &m_pdInfo).Optimize(statement.get());
            return DescribeQuery(statement.get());
        }

        PushDownInfo m_pdInfo;
    };

    TEST_F(FilterOptimizerTest, FiltersGoToTheLowestPlaceThatKeepsTheirMeaning)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_optimized;
        };
        const std::vector<Case> cases = {
            // Each side's filter to its side; the join condition stays.
            {u"SELECT * FROM a JOIN b ON a1 = b1 WHERE a2 = 1 AND b3 = 2", "P(IJ[EQ(a1;b1)](SEL[EQ(a2;1)](a),SEL[EQ(b3;2)](b)))"},
            // WHERE over an outer join: into the preserved side only.
            {u"SELECT * FROM a LEFT OUTER JOIN b ON a1 = b1 WHERE a2 = 1", "P(LJ[EQ(a1;b1)](SEL[EQ(a2;1)](a),b))"},
            {u"SELECT * FROM a LEFT OUTER JOIN b ON a1 = b1 WHERE b3 = 2", "P(SEL[EQ(b3;2)](LJ[EQ(a1;b1)](a,b)))"},
            {u"SELECT * FROM a RIGHT OUTER JOIN b ON a1 = b1 WHERE b3 = 2 AND a2 = 1",
                "P(SEL[EQ(a2;1)](RJ[EQ(a1;b1)](a,SEL[EQ(b3;2)](b))))"},
            // ON of an outer join: into the other side only.
            {u"SELECT * FROM a LEFT OUTER JOIN b ON a1 = b1 AND b3 = 2", "P(LJ[EQ(a1;b1)](a,SEL[EQ(b3;2)](b)))"},
            {u"SELECT * FROM a LEFT OUTER JOIN b ON a1 = b1 AND a2 = 1", "P(LJ[AND(EQ(a1;b1),EQ(a2;1))](a,b))"},
            {u"SELECT * FROM a RIGHT OUTER JOIN b ON a1 = b1 AND a2 = 1 AND b3 = 2",
                "P(RJ[AND(EQ(b3;2),EQ(a1;b1))](SEL[EQ(a2;1)](a),b))"},
            // Below the operand an ON filter reaches, it is a selection over that operand: on
            // the NULL side of a nested outer join it stays above that join, where it removes
            // the padded rows as the ON condition did.
            {u"SELECT * FROM a LEFT OUTER JOIN (b LEFT OUTER JOIN c ON b1 = c1) ON a1 = b1 AND c2 = 2",
                "P(LJ[EQ(a1;b1)](a,SEL[EQ(c2;2)](LJ[EQ(b1;c1)](b,c))))"},
            {u"SELECT * FROM a LEFT OUTER JOIN (b LEFT OUTER JOIN c ON b1 = c1) ON a1 = b1 AND b2 = 2",
                "P(LJ[EQ(a1;b1)](a,LJ[EQ(b1;c1)](SEL[EQ(b2;2)](b),c)))"},
            {u"SELECT * FROM a LEFT OUTER JOIN (b JOIN c ON b1 = c1) ON a1 = b1 AND c2 = 2",
                "P(LJ[EQ(a1;b1)](a,IJ[EQ(b1;c1)](b,SEL[EQ(c2;2)](c))))"},
            // Nothing moves into or through a full outer join.
            {u"SELECT * FROM a FULL OUTER JOIN b ON a1 = b1 AND a2 = 1 WHERE b3 = 2 AND a3 = 4",
                "P(SEL[AND(EQ(b3;2),EQ(a3;4))](FJ[AND(EQ(a1;b1),EQ(a2;1))](a,b)))"},
            // A filter of both sides at a cross join makes it an inner join.
            {u"SELECT * FROM a, b WHERE a1 = b1", "P(IJ[EQ(a1;b1)](a,b))"},
            {u"SELECT * FROM a, b, c WHERE a1 = b1 AND c2 = b2 AND c3 = 5", "P(IJ[EQ(c2;b2)](IJ[EQ(a1;b1)](a,b),SEL[EQ(c3;5)](c)))"},
            // An inner join whose condition moved away becomes a cross join.
            {u"SELECT * FROM a JOIN b ON a1 = 1", "P(X(SEL[EQ(a1;1)](a),b))"},
            // Sub-query predicates stay.
            {u"SELECT * FROM a, b WHERE a1 IN (SELECT c1 FROM c) AND EXISTS (SELECT * FROM c) AND a2 > ALL (SELECT d1 FROM d)",
                "P(IJ[AND(ALL_GT(a2),AND(IN(a1;SUBQUERY),EXISTS))](a,b))"},
            // A comparison with a correlated value subquery stays over the joins, where the
            // fewest rows run the subquery, and its aggregate does not keep the other conditions
            // of the block where they stand; an uncorrelated one goes onto the table it reads.
            {u"SELECT * FROM a, b, c WHERE a2 < (SELECT AVG(d1) FROM d WHERE d2 = b2) AND a1 = b1 AND c2 = 5",
                "P(IJ[LT(a2;AEValueSubQuery)](IJ[EQ(a1;b1)](a,b),SEL[EQ(c2;5)](c)))"},
            {u"SELECT * FROM a, b WHERE a2 = (SELECT MAX(d1) FROM d WHERE d2 = a3) AND a1 = b1",
                "P(IJ[AND(EQ(a1;b1),EQ(a2;AEValueSubQuery))](a,b))"},
            {u"SELECT * FROM a, b WHERE a2 = (SELECT MAX(d1) FROM d) AND b1 = 1",
                "P(X(SEL[EQ(a2;AEValueSubQuery)](a),SEL[EQ(b1;1)](b)))"},
            // Without columns: into the leftmost operand.
            {u"SELECT * FROM a, b WHERE 1 = 1", "P(X(SEL[EQ(1;1)](a),b))"},
            // OR and NOT move as units, or not at all.
            {u"SELECT * FROM a, b WHERE a1 = 1 OR b1 = 2", "P(IJ[OR(EQ(a1;1),EQ(b1;2))](a,b))"},
            {u"SELECT * FROM a, b WHERE (a1 = 1 OR a2 = 2) AND NOT b1 = 3",
                "P(X(SEL[OR(EQ(a1;1),EQ(a2;2))](a),SEL[NOT(EQ(b1;3))](b)))"},
            {u"SELECT * FROM a, b WHERE a1 LIKE 'x' AND b1 IS NULL AND a2 IN (1, 2)",
                "P(X(SEL[AND(LIKE(a1;x),IN(a2;1,2))](a),SEL[ISNULL(b1)](b)))"},
            // Onto a derived table, not into it.
            {u"SELECT * FROM (SELECT * FROM a) s, b WHERE s.a1 = 1 AND b1 = s.a2", "P(IJ[EQ(b1;a2)](SEL[EQ(a1;1)](SUB:s(P(a))),b))"},
            // A condition on aggregates stays where the aggregates are made.
            {u"SELECT a1, COUNT(*) FROM a, b WHERE a2 = b2 GROUP BY a1 HAVING COUNT(*) > 1",
                "P(SEL[GT(#;1)](AGG(IJ[EQ(a2;b2)](a,b))))"},
            // Also when only a subquery of it reads them.
            {u"SELECT a1, COUNT(*) FROM a, b WHERE a2 = b2 GROUP BY a1 HAVING (SELECT MAX(d1) FROM d WHERE d2 = a1) > 1",
                "P(SEL[GT(AEValueSubQuery;1)](AGG(IJ[EQ(a2;b2)](a,b))))"},
            {u"SELECT * FROM a WHERE a1 = 1", "P(SEL[EQ(a1;1)](a))"},
            // Without GROUP BY the aggregation makes its one group over no rows as well: a
            // condition of that group reading none of its results stays over it (HAVING 1 = 0
            // gives no row, not a count of 0); with groups it may go below.
            {u"SELECT COUNT(*) FROM a, b WHERE a2 = b2 HAVING 1 = 0", "P(SEL[EQ(1;0)](AGG(IJ[EQ(a2;b2)](a,b))))"},
            {u"SELECT 5 FROM a HAVING 1 = 0 AND 2 = 2", "P(SEL[AND(EQ(1;0),EQ(2;2))](AGG(a)))"},
            // A sub-query's own tables and aggregation are not the block's: an uncorrelated
            // scalar sub-query goes with its filter onto the one table the filter reads, and
            // the other conjuncts still become join conditions (not one condition over a
            // cross join of every table).
            {u"SELECT * FROM a, b, c WHERE a1 = b1 AND a2 = (SELECT MIN(d1) FROM d)",
                "P(X(IJ[EQ(a1;b1)](SEL[EQ(a2;AEValueSubQuery)](a),b),c))"},
            {u"SELECT * FROM a, b, c WHERE b1 = (SELECT d1 FROM d GROUP BY d1 HAVING SUM(d2) > 3) AND a1 = b1 AND c1 = a2",
                "P(IJ[EQ(c1;a2)](IJ[EQ(a1;b1)](a,SEL[EQ(b1;AEValueSubQuery)](b)),c))"},
            {u"SELECT * FROM a, b, c WHERE a1 IN (SELECT d1 FROM d GROUP BY d1 HAVING SUM(d2) > 3) AND a2 = b2",
                "P(IJ[IN(a1;SUBQUERY)](IJ[EQ(a2;b2)](a,b),c))"},
            // Outer joins keep their rules for such a filter.
            {u"SELECT * FROM a LEFT OUTER JOIN b ON a1 = b1 AND b2 = (SELECT MIN(d1) FROM d) AND a2 = (SELECT MAX(d1) FROM d)",
                "P(LJ[AND(EQ(a2;AEValueSubQuery),EQ(a1;b1))](a,SEL[EQ(b2;AEValueSubQuery)](b)))"},
            {u"SELECT * FROM a LEFT OUTER JOIN b ON a1 = b1 WHERE b2 = (SELECT MIN(d1) FROM d) AND a2 = (SELECT MAX(d1) FROM d)",
                "P(SEL[EQ(b2;AEValueSubQuery)](LJ[EQ(a1;b1)](SEL[EQ(a2;AEValueSubQuery)](a),b)))"},
            // A correlated one stays where it stood; the rest moves.
            {u"SELECT * FROM a, b, c WHERE a1 = b1 AND a2 = (SELECT MIN(d1) FROM d WHERE d2 = b2)",
                "P(IJ[EQ(a2;AEValueSubQuery)](IJ[EQ(a1;b1)](a,b),c))"},
            // A condition on this block's aggregates that holds a sub-query stays with them.
            {u"SELECT a1 FROM a, b WHERE a2 = b2 GROUP BY a1 HAVING COUNT(*) > (SELECT MIN(d1) FROM d)",
                "P(SEL[GT(#;AEValueSubQuery)](AGG(IJ[EQ(a2;b2)](a,b))))"},
            // Chains: each conjunct placed once, whether the ANDs around it stay or go.
            {u"SELECT * FROM a WHERE a1 = 1 AND a2 = 2 AND a3 = 3 AND a1 < a2",
                "P(SEL[AND(LT(a1;a2),AND(EQ(a3;3),AND(EQ(a1;1),EQ(a2;2))))](a))"},
            {u"SELECT * FROM a, b WHERE a1 = 1 AND b1 = 2 AND a2 = 3 AND b2 = 4 AND a1 = b1 AND a3 = b3",
                "P(IJ[AND(EQ(a1;b1),EQ(a3;b3))](SEL[AND(EQ(a1;1),EQ(a2;3))](a),SEL[AND(EQ(b1;2),EQ(b2;4))](b)))"},
            {u"SELECT * FROM a, b WHERE (a1 = 1 AND a2 = 2) AND (b1 = 3 AND (a3 = 4 AND b2 = 5)) AND a1 < a2",
                "P(X(SEL[AND(EQ(a2;2),AND(EQ(a1;1),AND(EQ(a3;4),LT(a1;a2))))](a),SEL[AND(EQ(b1;3),EQ(b2;5))](b)))"},
            // A filter equal to the outer join's condition is not dropped (2 rows, not 3).
            {u"SELECT * FROM (a LEFT OUTER JOIN b ON a1 = b1) JOIN c ON c1 = a1 WHERE a1 = b1",
                "P(IJ[EQ(c1;a1)](SEL[EQ(a1;b1)](LJ[EQ(a1;b1)](a,b)),c))"},
            // An outer join left on TRUE does not take the WHERE filter as its condition (1 row,
            // not 3).
            {u"SELECT * FROM a LEFT OUTER JOIN b ON b3 = 2, c WHERE a2 = b2",
                "P(X(SEL[EQ(a2;b2)](LJ[AEBooleanTrue](a,SEL[EQ(b3;2)](b))),c))"},
            // A repeat of an inner join's condition is dropped, as a unit too (the unit is not
            // touched once placement has deleted it).
            {u"SELECT * FROM a JOIN b ON a1 = b1 WHERE b1 = a1", "P(IJ[EQ(a1;b1)](a,b))"},
            {u"SELECT * FROM a JOIN b ON a1 = b1 OR a2 = b2 WHERE a1 = b1 OR a2 = b2", "P(IJ[OR(EQ(a1;b1),EQ(a2;b2))](a,b))"},
            // A relation that filters cannot be placed on keeps the filter above it.
            {u"WITH w AS (SELECT * FROM a) SELECT * FROM w JOIN b ON w.a1 = b1 WHERE w.a2 = 1 AND b2 = 3",
                "AECommonTableExprScope 1(P(SEL[EQ(a2;1)](IJ[EQ(a1;b1)](w,SEL[EQ(b2;3)](b)))))"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_text).GetAsUTF8());
            EXPECT_EQ(c.m_optimized, Optimized(c.m_text));
        }
    }

    // A sub-query's conditions are placed within the sub-query; a correlated one stays.
    TEST_F(FilterOptimizerTest, SubQueriesArePlacedOnTheirOwn)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_subQuery;
        };
        const std::vector<Case> cases = {
            {u"SELECT * FROM a WHERE a1 IN (SELECT b1 FROM b, c WHERE b2 = c2 AND c3 = 1)", "P(IJ[EQ(b2;c2)](b,SEL[EQ(c3;1)](c)))"},
            // The correlated filter stays above the cross join, which its selection then makes
            // an inner join.
            {u"SELECT * FROM a WHERE EXISTS (SELECT * FROM c, d WHERE c1 = a1 AND d1 = 2)",
                "P(IJ[EQ(c1;a1)](c,SEL[EQ(d1;2)](d)))"},
            {u"SELECT * FROM a WHERE a1 = (SELECT MAX(c1) FROM c, d WHERE c2 = d2)", "P(AGG(IJ[EQ(c2;d2)](c,d)))"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_TRUE(statement);
            AEFilterOptimizer(nullptr, &m_pdInfo).Optimize(statement.get());
            // The outer filter stays on the one table.
            EXPECT_EQ(AE_NT_RX_TABLE, FindKind(statement.get(), AE_NT_RX_SELECT)->GetChild(0)->GetNodeType());
            AENode* subQuery = FindKind(statement.get(), AE_NT_RX_SUBQUERY);
            if (nullptr == subQuery)
            {
                subQuery = FindKind(statement.get(), AE_NT_VX_VALUE_SUBQUERY);
            }
            ASSERT_NE(nullptr, subQuery);
            EXPECT_EQ(c.m_subQuery, DescribeRelation(subQuery->GetChild(0)));
        }
    }

    // A condition of a CASE in the select list belongs to its expression.
    TEST_F(FilterOptimizerTest, ConditionsInsideExpressionsStay)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT CASE WHEN a1 = 1 THEN 2 END FROM a, b WHERE a2 = b2");
        ASSERT_TRUE(statement);
        AENode* when = FindKind(statement.get(), AE_NT_VX_SEARCHED_WHEN_CLAUSE);
        AENode* condition = when->GetChild(0);
        AEFilterOptimizer(nullptr, &m_pdInfo).Optimize(statement.get());
        EXPECT_EQ(when, condition->GetParent());
        EXPECT_EQ(when, FindKind(statement.get(), AE_NT_VX_SEARCHED_WHEN_CLAUSE));
        EXPECT_EQ("P(IJ[EQ(a2;b2)](a,b))", DescribeQuery(statement.get()));
    }

    // A selection on TRUE whose operand cannot take its place (directly under the query
    // here) filters nothing and stays: the optimization does not fail the statement.
    TEST_F(FilterOptimizerTest, ASelectionOnTrueThatCannotGoStays)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT * FROM a WHERE a1 = 1");
        ASSERT_TRUE(statement);
        auto* query = static_cast<AEQuery*>(statement.get());
        std::unique_ptr<AEQueryOperation> project = query->TakeOperand();
        AERelationalExprPtr select = static_cast<AERelationalExpr*>(project.get())->GetAsProject()->TakeOperand();
        project.reset();
        select->GetAsSelect()->TakeSelectCond();
        select->GetAsSelect()->SetSelectCond(std::make_unique<AEBooleanTrue>());
        query->SetOperand(std::move(select));
        ASSERT_EQ("SEL[AEBooleanTrue](a)", DescribeQuery(statement.get()));

        const KelvoTest::Failure failure = CaptureFailure([&] { AEFilterOptimizer(nullptr, &m_pdInfo).Optimize(statement.get()); });
        EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        EXPECT_EQ("SEL[AEBooleanTrue](a)", DescribeQuery(statement.get()));
    }

    // The longest AND and OR chains the parser takes are placed on a small stack: the AND's
    // conjuncts one by one, the OR as one unit.
    TEST_F(FilterOptimizerTest, LongestChainsArePlacedOnASmallStack)
    {
        struct Case
        {
            const char* m_name;
            const char16_t* m_term;
            const char16_t* m_operator;
            const char* m_top;
        };
        const Case cases[] = {
            {"AND", u"a1 = b1 AND a2 = 1 AND b2 = 1", u" AND ", "IJ"},
            {"OR", u"a1 = 1", u" OR ", "X"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            std::uint32_t terms = 0;
            std::unique_ptr<PSRootParseNode> tree = KelvoTest::ParseLongest(
                Engine(),
                [&](std::uint32_t in_terms) { return u"SELECT * FROM a, b WHERE " + KelvoTest::RepeatTerm(c.m_term, c.m_operator, in_terms); },
                terms);
            ASSERT_TRUE(tree);
            std::unique_ptr<AEStatement> statement = AEStatementBuilder(&Engine()).Build(tree->GetRootNode());
            tree.reset();
            KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [&] {
                AEFilterOptimizer(nullptr, &m_pdInfo).Optimize(statement.get());
                const AENode* top = FindKind(statement.get(), AE_NT_RX_PROJECT)->GetChild(0);
                EXPECT_EQ(c.m_top, DescribeRelation(top).substr(0, std::string(c.m_top).size()));
                // Both tables carry a selection, or the first does.
                EXPECT_EQ(AE_NT_RX_SELECT, top->GetChild(0)->GetNodeType());
                statement.reset();
            });
        }
    }
}

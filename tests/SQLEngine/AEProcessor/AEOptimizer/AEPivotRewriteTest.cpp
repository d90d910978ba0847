/*
 * Checks the rewriting of a PIVOT into a derived table over an aggregation of CASE expressions.
 * BuildPivot parses the SQL and records the pivot's column names and parent; Rewrite then converts
 * the pivot, checks what must hold after a successful rewrite, and returns the new aggregation,
 * whose outputs the tests compare as compact texts. ConvertPivotToAggregate puts the derived table
 * into the tree itself, while BuildPivotAggregate hands it to the caller and leaves the pivot
 * standing without its operand. Refused rewrites are checked by looking at the tree before and
 * after the call.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEPivot.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "AEOptimizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::FindKind;

    /// One rewritten aggregate as a compact text: the function (with DISTINCT), the name it
    /// carries and the condition of its CASE, e.g. SUM s1=EQ(c;1).
    std::string DescribeAggregate(const AEValueExpr& in_aggregate)
    {
        std::string function;
        // A data engine's own aggregate is a different node kind and has no AEAggrFunction to cast
        // to. Its log string serves instead, which is why its expected text starts with
        // "AECustomAggregateFn: MYAGG ALL".
        if (AE_NT_VX_AGGR_FN == in_aggregate.GetNodeType())
        {
            const auto& aggregate = static_cast<const AEAggrFunction&>(in_aggregate);
            // Only DISTINCT is spelled out: SUM(DISTINCT v) gives "SUM DISTINCT", while SUM(v)
            // gives plain "SUM".
            function = aggregate.GetFunctionName().GetAsUTF8() + (SE_SQ_DISTINCT == aggregate.GetSetQuantifier() ? " DISTINCT" : "");
        }
        else
        {
            function = in_aggregate.GetLogString().GetAsUTF8();
        }
        // The expected nesting is aggregate, rename, searched CASE, WHEN list, and in it a single
        // WHEN with its condition as child 0 and its value as child 1.
        const AENode* argument = in_aggregate.GetChild(0);
        EXPECT_EQ(AE_NT_VX_RENAME, argument->GetNodeType());
        const AENode* caseNode = argument->GetChild(0);
        EXPECT_EQ(AE_NT_VX_SEARCHED_CASE, caseNode->GetNodeType());
        const auto& searched = *static_cast<const AESearchedCase*>(caseNode);
        // Without ELSE, a row of another pivot value yields NULL, which SUM, AVG, MIN, MAX and
        // COUNT(v) skip. An ELSE 0 would be counted by COUNT and would distort AVG and MIN.
        EXPECT_FALSE(searched.HasElseClause());
        const AENode* whenList = caseNode->GetChild(0);
        EXPECT_EQ(1U, whenList->GetChildCount());
        const AENode* when = whenList->GetChild(0);
        return function + " " + in_aggregate.GetName().GetAsUTF8() + "=" + KelvoTest::DescribeCondition(when->GetChild(0)) + "->" +
               KelvoTest::DescribeValue(when->GetChild(1));
    }

    // Keeps one statement at a time together with raw pointers into it. Another BuildPivot
    // replaces the statement, so nodes obtained from an earlier call must not be used after it.
    class PivotRewriteTest : public KelvoTest::OptimizerFixture
    {
    protected:
        PivotRewriteTest()
        {
            // Pivoting pt over c with v aggregated leaves k and c2 to group by. The table pv has
            // no column besides c and v, which gives the case without grouping.
            Engine().m_tables["pt"] = {{u"k", SQL_INTEGER}, {u"c", SQL_INTEGER}, {u"c2", SQL_INTEGER}, {u"v", SQL_INTEGER}};
            Engine().m_tables["pv"] = {{u"c", SQL_INTEGER}, {u"v", SQL_INTEGER}};
        }

        /// Builds the statement and finds its pivot, keeping the pivot's result column names.
        AEPivot* BuildPivot(const char16_t* in_sql)
        {
            m_statement = Build(in_sql);
            if (!m_statement)
            {
                return nullptr;
            }
            auto* pivot = static_cast<AEPivot*>(FindKind(m_statement.get(), AE_NT_RX_PIVOT));
            EXPECT_NE(nullptr, pivot);
            if (nullptr != pivot)
            {
                // The names are copied now because the rewrite takes the pivot out of the tree,
                // and they are what the derived table is later compared with.
                m_pivotColumns = KelvoTest::ColumnNames(*pivot);
                m_parent = pivot->GetParent();
            }
            return pivot;
        }

        /// Builds and rewrites; the aggregation under the derived table in the pivot's place.
        AEAggregate* Rewrite(const char16_t* in_sql)
        {
            AEPivot* pivot = BuildPivot(in_sql);
            if (nullptr == pivot)
            {
                return nullptr;
            }
            // Read before the conversion, so that the comparison below shows whether the outer
            // query's own columns kept their names.
            const std::vector<std::string> queryColumns = TopColumns();
            m_subQuery = AETreeManipulator::ConvertPivotToAggregate(pivot);
            EXPECT_NE(nullptr, m_subQuery);
            EXPECT_EQ(m_parent, m_subQuery->GetParent());
            // Under a projection the derived table is child 0; in "u CROSS JOIN pt PIVOT ..." it
            // is the join's child 1. The count is tested first so that a parent with one child is
            // not asked for a second.
            const bool isChild = (m_parent->GetChild(0) == m_subQuery) ||
                                 ((1 < m_parent->GetChildCount()) && (m_parent->GetChild(1) == m_subQuery));
            EXPECT_TRUE(isChild);
            EXPECT_EQ(nullptr, FindKind(m_statement.get(), AE_NT_RX_PIVOT));
            // The derived table stands for the pivot: same columns, same names, and the query
            // above reads them from it.
            EXPECT_EQ(m_pivotColumns, KelvoTest::ColumnNames(*m_subQuery));
            EXPECT_EQ(queryColumns, TopColumns());
            EXPECT_EQ(AE_NT_RX_AGGREGATE, m_subQuery->GetOperand()->GetNodeType());
            return m_subQuery->GetOperand()->GetAsAggregate();
        }

        std::vector<std::string> TopColumns() const
        {
            // Child 0 of a query statement is its topmost relation, so this cast relies on the SQL
            // given being a query.
            return KelvoTest::ColumnNames(*static_cast<const AERelationalExpr*>(m_statement->GetChild(0)));
        }

        /// The rewritten aggregates after the grouping columns.
        std::vector<std::string> Aggregates(const AEAggregate& in_aggregate, std::size_t in_groupingCount) const
        {
            std::vector<std::string> texts;
            const AEValueList& outputs = *in_aggregate.GetAggregateList();
            // The outputs list the grouping columns first. With two of them the texts start at
            // output 2, and with a count of 0 every output is described as an aggregate.
            for (std::size_t i = in_groupingCount; i < outputs.GetSize(); ++i)
            {
                texts.push_back(DescribeAggregate(*outputs.GetElement(i)));
            }
            return texts;
        }

        // Owns the whole tree, including the nodes that m_parent and m_subQuery point to.
        std::unique_ptr<AEStatement> m_statement;
        std::vector<std::string> m_pivotColumns;
        AENode* m_parent = nullptr;
        AESubQuery* m_subQuery = nullptr;
    };

    TEST_F(PivotRewriteTest, EachAggregateAndValueBecomesOneNamedCaseAggregate)
    {
        // Two aggregates times three values make six measures, which with the two grouping columns
        // gives eight columns.
        AEAggregate* aggregate = Rewrite(u"SELECT * FROM pt PIVOT (SUM(v) AS s, AVG(v) AS a FOR c IN (1, 2 AS two, 3)) p");
        ASSERT_NE(nullptr, aggregate);
        // Grouped by the columns neither aggregated nor spread by: k and c2.
        ASSERT_NE(nullptr, aggregate->GetGroupingList());
        const AEValueList& grouping = *aggregate->GetGroupingList();
        ASSERT_EQ(2U, grouping.GetSize());
        // The grouping list does not repeat the columns but refers to the aggregation's own
        // outputs by number: entry 0 reads output 0, which is k, and entry 1 reads output 1, which
        // is c2.
        for (std::size_t i = 0; i < grouping.GetSize(); ++i)
        {
            ASSERT_EQ(AE_NT_VX_PROXY_COLUMN, grouping.GetElement(i)->GetNodeType());
            EXPECT_EQ(aggregate, grouping.GetElement(i)->GetAsProxyColumn()->GetRelationalExpr());
            EXPECT_EQ(i, grouping.GetElement(i)->GetAsProxyColumn()->GetColumnNum());
        }
        // A name joins the value's alias, or its text when it has none, to the aggregate's alias:
        // "2 AS two" with s gives two_s, and the bare 1 gives 1_s. All values of one aggregate
        // come before the next aggregate.
        EXPECT_EQ((std::vector<std::string>{"k", "c2", "1_s", "two_s", "3_s", "1_a", "two_a", "3_a"}), m_pivotColumns);
        // Measure column c + e * 3 + h for aggregate e and value h: the second aggregate's
        // first value is c + 3.
        EXPECT_EQ((std::vector<std::string>{"SUM 1_s=EQ(c;1)->v", "SUM two_s=EQ(c;2)->v", "SUM 3_s=EQ(c;3)->v",
                      "AVG 1_a=EQ(c;1)->v", "AVG two_a=EQ(c;2)->v", "AVG 3_a=EQ(c;3)->v"}),
            Aggregates(*aggregate, 2));
        // The grouping columns read the pivoted table.
        const AEValueList& outputs = *aggregate->GetAggregateList();
        // Unlike the grouping entries, the output itself is a real column, since it has to read
        // the relation below the aggregation.
        ASSERT_EQ(AE_NT_VX_COLUMN, outputs.GetElement(0)->GetNodeType());
        EXPECT_EQ(aggregate->GetOperand(), outputs.GetElement(0)->GetAsColumn()->GetNamedRelationalExpr());
        EXPECT_EQ(AE_NT_RX_TABLE, aggregate->GetOperand()->GetNodeType());
        // No column of the statement names a relation that is gone.
        AETreeWalker walker(m_statement.get());
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (AE_NT_VX_COLUMN == node->GetNodeType())
            {
                EXPECT_TRUE(node->GetAsValueExpr()->GetAsColumn()->HasNamedRelation()) << node->GetLogString().GetAsUTF8();
            }
        }
    }

    TEST_F(PivotRewriteTest, QuantifiersKindsAndFourColumnsCarryOver)
    {
        const struct
        {
            const char16_t* m_sql;
            // The number of columns of pt neither aggregated nor named in FOR: spreading by c
            // leaves k and c2, and spreading by (c, c2) leaves only k.
            std::size_t m_groupingCount;
            std::vector<std::string> m_aggregates;
        } cases[] = {
            // DISTINCT stays; an alias of the lone unaliased aggregate is not needed.
            {u"SELECT * FROM pt PIVOT (SUM(DISTINCT v) AS s, COUNT(v) AS n FOR c IN (1)) p", 2,
             {"SUM DISTINCT 1_s=EQ(c;1)->v", "COUNT 1_n=EQ(c;1)->v"}},
            // Two FOR columns: their comparisons joined by AND in FOR-column order.
            {u"SELECT * FROM pt PIVOT (MAX(v) AS m FOR (c, c2) IN ((1, 2) AS a, (3, 4))) p", 1,
             {"MAX a_m=AND(EQ(c;1),EQ(c2;2))->v", "MAX 3_4_m=AND(EQ(c;3),EQ(c2;4))->v"}},
            // Two entries with the same values keep a column each.
            {u"SELECT * FROM pt PIVOT (SUM(v) AS s FOR c IN (1 AS x, 1 AS y)) p", 2, {"SUM x_s=EQ(c;1)->v", "SUM y_s=EQ(c;1)->v"}},
            // Beside another table: the derived table takes the pivot's side of the join.
            {u"SELECT p.k, u.x FROM u CROSS JOIN pt PIVOT (MIN(v) AS s FOR c IN (1)) p", 2, {"MIN 1_s=EQ(c;1)->v"}},
            // A data engine's own aggregate.
            {u"SELECT * FROM pt PIVOT (MYAGG(v) AS g FOR c IN (5)) p", 2, {"AECustomAggregateFn: MYAGG ALL 5_g=EQ(c;5)->v"}},
        };
        for (const auto& testCase : cases)
        {
            SCOPED_TRACE(kelvo_wstring(testCase.m_sql).GetAsUTF8());
            AEAggregate* aggregate = Rewrite(testCase.m_sql);
            ASSERT_NE(nullptr, aggregate);
            // The total is checked too, since the texts alone start after the grouping columns.
            // With two FOR columns it is 1 + 2 = 3.
            EXPECT_EQ(testCase.m_groupingCount + testCase.m_aggregates.size(), aggregate->GetAggregateList()->GetSize());
            EXPECT_EQ(testCase.m_aggregates, Aggregates(*aggregate, testCase.m_groupingCount));
        }
    }

    TEST_F(PivotRewriteTest, WithoutGroupingColumnsOneGroupRemains)
    {
        AEAggregate* aggregate = Rewrite(u"SELECT * FROM pv PIVOT (SUM(v) AS s FOR c IN (1, 2)) p");
        ASSERT_NE(nullptr, aggregate);
        // No GROUP BY: the whole table is one group, one row.
        EXPECT_FALSE(aggregate->HasGroupingList());
        // The missing grouping list takes up no child: the operand and the aggregate list are the
        // two that remain.
        EXPECT_EQ(2U, aggregate->GetChildCount());
        EXPECT_EQ((std::vector<std::string>{"SUM 1_s=EQ(c;1)->v", "SUM 2_s=EQ(c;2)->v"}), Aggregates(*aggregate, 0));
    }

    TEST_F(PivotRewriteTest, RenamedColumnsAndOuterReferencesFollowTheDerivedTable)
    {
        // The column list renames by position: q is k, w is c2, r is 1_s and z is 2_s. The WHERE
        // and ORDER BY therefore read the pivot through names that the derived table has to keep.
        AEAggregate* aggregate = Rewrite(u"SELECT q, z FROM pt PIVOT (SUM(v) AS s FOR c IN (1, 2)) p (q, w, r, z) WHERE p.r > 0 ORDER BY q");
        ASSERT_NE(nullptr, aggregate);
        EXPECT_EQ((std::vector<std::string>{"q", "w", "r", "z"}), KelvoTest::ColumnNames(*m_subQuery));
        // The correlation name moves from the pivot to the derived table along with the column
        // names.
        EXPECT_EQ(kelvo_wstring(u"p"), m_subQuery->GetCorrelationName());
    }

    TEST_F(PivotRewriteTest, WhatTheRewriteCannotCarryOutIsAnSqlErrorAndNothingChanges)
    {
        const struct
        {
            const char16_t* m_sql;
            const char* m_key;
        } cases[] = {
            // COUNT(*) counts rows: no CASE value can stand for one.
            {u"SELECT * FROM pt PIVOT (COUNT(*) AS n FOR c IN (7)) p", "FeatureNotSupported"},
            {u"SELECT * FROM pt PIVOT (SUM(v) AS s, COUNT(*) AS n FOR c IN (7)) p", "FeatureNotSupported"},
            {u"SELECT * FROM pt PIVOT (MYAGG(v) AS g, COUNT(*) AS n FOR (c, c2) IN ((7, 8))) p", "FeatureNotSupported"},
        };
        for (const auto& testCase : cases)
        {
            SCOPED_TRACE(kelvo_wstring(testCase.m_sql).GetAsUTF8());
            AEPivot* pivot = BuildPivot(testCase.m_sql);
            ASSERT_NE(nullptr, pivot);
            // In the second and third cases an aggregate that could be rewritten precedes
            // COUNT(*). The snapshot shows that the refusal leaves no half-done work on that first
            // aggregate behind.
            const auto before = KelvoTest::Snapshot(m_statement.get());
            const KelvoTest::Failure failure = CaptureFailure([&] { AETreeManipulator::ConvertPivotToAggregate(pivot); });
            EXPECT_TRUE(failure.m_thrown);
            EXPECT_EQ(testCase.m_key, failure.m_keyOrText);
            EXPECT_EQ(before, KelvoTest::Snapshot(m_statement.get()));
            // The pivot's query scope is checked besides the tree: a refused rewrite must not
            // leave an aggregate registered there.
            EXPECT_EQ(0U, pivot->GetQueryScope()->GetQuerySpecInfo().GetAggrListSize());
        }
    }

    TEST_F(PivotRewriteTest, APivotOutsideTheTreeIsRefusedWithItsOperand)
    {
        AEPivot* pivot = BuildPivot(u"SELECT * FROM pt PIVOT (SUM(v) AS s FOR c IN (1)) p");
        ASSERT_NE(nullptr, pivot);
        // Taken out of its projection, the pivot has no place for a derived table.
        auto* project = static_cast<AEProject*>(m_parent->GetAsRelationalExpr());
        // From here on the local pointer owns the pivot, which keeps it alive while it is outside
        // the tree.
        AERelationalExprPtr taken = project->TakeOperand();
        // With no parent there is no node whose child the derived table could replace, which is
        // the condition under test.
        pivot->SetParent(nullptr);
        AENode* operand = pivot->GetOperand();
        EXPECT_THROW(AETreeManipulator::ConvertPivotToAggregate(pivot), SEInvalidOperationException);
        // The operand link is checked from both ends, because a refusal after the operand had been
        // moved would leave the pivot empty.
        EXPECT_EQ(operand, pivot->GetOperand());
        EXPECT_EQ(pivot, operand->GetParent());
        // Ownership returns to the projection, so the statement is whole again when the fixture
        // destroys it.
        project->SetOperand(std::move(taken));
    }

    TEST_F(PivotRewriteTest, ACopySharingThePivotsScopeIsRewrittenAfterTheOriginal)
    {
        // Cloning the statement copies its table as well, so pt has to allow copies before the
        // statement is built.
        MakeTablesCopyable({"pt"});
        // With equal grouping expressions merged, the scope looks back at what it grouped.
        SetEngineProperty(DEP_COALESCE_DUPLICATE_GROUP_BY, u"Y");
        ASSERT_NE(nullptr, BuildPivot(u"SELECT * FROM pt PIVOT (SUM(v) AS s FOR c IN (1, 2)) p"));
        std::unique_ptr<AEStatement> copy =
            AECloneValidator::ValidateStrict(std::unique_ptr<AEStatement>(static_cast<AEStatement*>(m_statement->Clone())));
        // The original goes first and leaves its grouping expressions in the shared scope. The
        // copy's k and c2 equal them, so this order shows whether the second rewrite still numbers
        // its own outputs.
        for (AEStatement* statement : {m_statement.get(), copy.get()})
        {
            auto* pivot = static_cast<AEPivot*>(FindKind(statement, AE_NT_RX_PIVOT));
            ASSERT_NE(nullptr, pivot);
            AESubQuery* subQuery = AETreeManipulator::ConvertPivotToAggregate(pivot);
            ASSERT_NE(nullptr, subQuery);
            const AEAggregate& aggregate = *subQuery->GetOperand()->GetAsAggregate();
            // Two grouping columns and one SUM for each of the values 1 and 2.
            ASSERT_EQ(4U, aggregate.GetAggregateList()->GetSize());
            const AEValueList& grouping = *aggregate.GetGroupingList();
            ASSERT_EQ(2U, grouping.GetSize());
            // The copy must get 0 and 1 just like the original. Merging with the earlier
            // expressions must neither drop an entry nor shift its number.
            EXPECT_EQ(0, grouping.GetElement(0)->GetAsProxyColumn()->GetColumnNum());
            EXPECT_EQ(1, grouping.GetElement(1)->GetAsProxyColumn()->GetColumnNum());
            EXPECT_EQ(m_pivotColumns, KelvoTest::ColumnNames(*subQuery));
        }
    }

    TEST_F(PivotRewriteTest, TheDerivedTableCanBeHandedBackForTheCallerToPlace)
    {
        AEPivot* pivot = BuildPivot(u"SELECT p.k FROM pt PIVOT (SUM(v) AS s FOR c IN (1)) p");
        ASSERT_NE(nullptr, pivot);
        AENode* operand = pivot->GetOperand();
        // The caller owns the result, and the pivot remains in the tree until the caller replaces
        // it.
        std::unique_ptr<AESubQuery> subQuery = AETreeManipulator::BuildPivotAggregate(pivot);
        ASSERT_NE(nullptr, subQuery);
        EXPECT_EQ(nullptr, subQuery->GetParent());
        // The pivot still stands, without its operand; the selected column names the
        // derived table already.
        EXPECT_EQ(pivot, FindKind(m_statement.get(), AE_NT_RX_PIVOT));
        // The operand was moved and not copied: the very same node now lies under the new
        // aggregation.
        EXPECT_EQ(nullptr, pivot->GetOperand());
        EXPECT_EQ(operand, subQuery->GetOperand()->GetChild(0));
        const AEProject& project = *static_cast<AEProject*>(m_parent->GetAsRelationalExpr());
        EXPECT_EQ(subQuery.get(), project.GetProjectionList()->GetElement(0)->GetAsColumn()->GetNamedRelationalExpr());
        // The move below empties the unique_ptr, so the address is kept for the comparison
        // afterwards.
        AESubQuery* placed = subQuery.get();
        // This hands ownership to the tree and takes the pivot out, so the pivot pointer is not
        // used after it.
        AETreeManipulator::ReplaceNodeWithExpression(pivot, std::move(subQuery));
        EXPECT_EQ(placed, m_parent->GetChild(0));
        EXPECT_EQ(nullptr, FindKind(m_statement.get(), AE_NT_RX_PIVOT));
    }
}

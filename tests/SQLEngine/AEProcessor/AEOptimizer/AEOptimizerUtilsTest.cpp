/*
 * Exercises the tree helpers that optimizer passes lean on: finding the query a node belongs to,
 * telling whether a subquery reads its enclosing query, picking the tables out of a join, and
 * moving column references from one relation to another. The tests parse SQL with the fixture's
 * Build, locate nodes by kind with FindKind, call a helper and then compare node pointers, so
 * identity counts and not merely equal content. The statement owns the nodes, so the raw pointers
 * taken from it hold only while its unique_ptr lives.
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerUtils.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeSearcher.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "AEOptimizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::CaptureFailure;
    using KelvoTest::FindKind;

    class OptimizerUtilsTest : public KelvoTest::OptimizerFixture
    {
    };

    TEST_F(OptimizerUtilsTest, QueryRootIsTheNearestSubQueryOrTheTreeRoot)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM (SELECT a FROM t) q");
        ASSERT_TRUE(statement);
        AENode* subQuery = FindKind(statement.get(), AE_NT_RX_SUBQUERY);
        AENode* table = FindKind(statement.get(), AE_NT_RX_TABLE);
        // The tree holds two projections and the first one found is the outer. No subquery lies
        // above it, so the climb ends at the statement.
        AENode* outer = FindKind(statement.get(), AE_NT_RX_PROJECT);
        ASSERT_TRUE(subQuery && table && outer);
        EXPECT_EQ(subQuery, AEFindQueryRoot(table));
        // The search starts at the node itself and not at its parent, so a subquery is its own
        // query root.
        EXPECT_EQ(subQuery, AEFindQueryRoot(subQuery));
        EXPECT_EQ(statement.get(), AEFindQueryRoot(outer));
        EXPECT_TRUE(IsSubQuery(subQuery));
        EXPECT_FALSE(IsSubQuery(table));
    }

    /// What the operand of the first EXISTS reads from outside itself, by one walk that the
    /// filter optimizer and the materializer share: a reference that a nested subquery makes
    /// to a relation of the operand stays inside it.
    TEST_F(OptimizerUtilsTest, OuterReadsOfASubqueryLeaveOutWhatItDefines)
    {
        struct OuterCase
        {
            const char16_t* m_text;
            // The two kinds of outer read are expected separately: a column of an outside relation
            // sets the first flag, an aggregate computed by the outside query sets the second.
            bool m_outerRelation;
            bool m_outerAggregate;
        };
        const OuterCase cases[] = {
            {u"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x = t.a)", true, false},
            {u"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x > 0)", false, false},
            // The nested subquery reads u, which the operand defines.
            {u"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE EXISTS (SELECT * FROM t t2 WHERE t2.a = u.x))", false, false},
            {u"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE EXISTS (SELECT * FROM t t2 WHERE t2.a = u.x AND t2.b = t.b))", true, false},
            // An aggregate of the grouped query outside.
            {u"SELECT a FROM t GROUP BY a HAVING EXISTS (SELECT * FROM u WHERE u.x = MAX(t.b))", false, true},
        };
        for (const OuterCase& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_TRUE(statement);
            // The nested cases hold two EXISTS nodes. The first found is the outer one, so the
            // operand examined is the subquery over u and not the one over t2.
            AENode* exists = FindKind(statement.get(), AE_NT_BX_EXISTS);
            ASSERT_NE(nullptr, exists);
            ASSERT_TRUE(exists->GetChild(0)->IsRelationalExpr());
            AERelationalExpr* operand = exists->GetChild(0)->GetAsRelationalExpr();
            const AEUtils::OuterReads found = AEUtils::FindOuterReads(operand);
            EXPECT_EQ(c.m_outerRelation, found.m_readsOuterRelation);
            EXPECT_EQ(c.m_outerAggregate, found.m_readsOuterAggregate);
            // Either kind of read ties the operand to the enclosing query. The MAX(t.b) case finds
            // no outer relation but an outer aggregate, so the answer is still true.
            EXPECT_EQ(c.m_outerRelation || c.m_outerAggregate, AEUtils::ReadsEnclosingQuery(operand));
        }
    }

    TEST_F(OptimizerUtilsTest, TablesOfAJoinAndRefusalOfOtherKinds)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t, u");
        ASSERT_TRUE(statement);
        AERelationalExpr* join = FindKind(statement.get(), AE_NT_RX_CROSSJOIN)->GetAsRelationalExpr();
        AETable* left = AEGetLeftOperandAsTable(join);
        AETable* right = AEGetRightOperandAsTable(join);
        EXPECT_EQ(join->GetChild(0), left);
        EXPECT_EQ(join->GetChild(1), right);
        // This compares the data-engine table held by the node, not the node itself, which the two
        // checks above cover.
        EXPECT_EQ(left->GetTable().Get(), AEGetLeftOperandTable(join).Get());
        // A join is no table, and the helper reports that by throwing instead of returning null.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEGetAsTable(join); }).m_keyOrText);

        const std::set<AERelationalExpr*> relations = AETreeSearcher::GetAllRelationsInSubtree(statement.get());
        EXPECT_EQ(1u, relations.count(join));
        EXPECT_EQ(1u, relations.count(left));
        EXPECT_EQ(1u, relations.count(right));
        EXPECT_EQ(1u, relations.count(FindKind(statement.get(), AE_NT_RX_PROJECT)->GetAsRelationalExpr()));
        EXPECT_EQ(1u, AETreeSearcher::GetAllRelationsInSubtree(left).size()) << "the root itself counts";

        AENode* selectList = FindKind(statement.get(), AE_NT_VALUELIST);
        // The select list holds just a, a column of t. Table u sits under the same join but
        // nothing in the list reads it, so only the left table counts as referenced.
        EXPECT_TRUE(AETreeSearcher::IsRelationReferencedInSubTree(left, selectList));
        EXPECT_FALSE(AETreeSearcher::IsRelationReferencedInSubTree(right, selectList));
    }

    TEST_F(OptimizerUtilsTest, ColumnsAndProxyColumnsAreRewiredToTheNewRelation)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a, x FROM t, u");
        ASSERT_TRUE(statement);
        AETable* t = AEGetLeftOperandAsTable(FindKind(statement.get(), AE_NT_RX_CROSSJOIN)->GetAsRelationalExpr());
        AETable* u = AEGetRightOperandAsTable(FindKind(statement.get(), AE_NT_RX_CROSSJOIN)->GetAsRelationalExpr());
        AEColumn* a = FindKind(statement.get(), AE_NT_VX_COLUMN, 0)->GetAsValueExpr()->GetAsColumn();
        AEColumn* x = FindKind(statement.get(), AE_NT_VX_COLUMN, 1)->GetAsValueExpr()->GetAsColumn();
        // Columns that read t now read u under the same column number: a is column 0 of t and
        // becomes column 0 of u. The column x read u already and stays there.
        AEUpdateColumns(t, u);
        EXPECT_EQ(u, a->GetNamedRelationalExpr());
        EXPECT_EQ(0u, a->GetColumnInfo().GetColumnNumberInNamedRelationalExpr());
        EXPECT_EQ(u, x->GetNamedRelationalExpr());
        AEUpdateColumns(u, t);

        // The second item reads the aggregation's second column through a proxy column; once
        // rewired it is a column of the table with that number.
        std::unique_ptr<AEStatement> grouped = Build(u"SELECT c, MAX(a) FROM t GROUP BY c");
        ASSERT_TRUE(grouped);
        AERelationalExpr* aggregate = FindKind(grouped.get(), AE_NT_RX_AGGREGATE)->GetAsRelationalExpr();
        AETable* table = FindKind(grouped.get(), AE_NT_RX_TABLE)->GetAsRelationalExpr()->GetAsTable();
        AENode* selectList = FindKind(grouped.get(), AE_NT_RX_PROJECT)->GetChild(1);
        // MAX(a) is named by a rename over the proxy column.
        AENode* proxy = FindKind(selectList->GetChild(1), AE_NT_VX_PROXY_COLUMN);
        ASSERT_NE(nullptr, proxy);
        // The proxy column is about to be replaced, so its parent and its number are read now
        // instead of through the old pointer later.
        AENode* holder = proxy->GetParent();
        const std::uint16_t columnNumber = proxy->GetAsValueExpr()->GetAsProxyColumn()->GetColumnNum();
        EXPECT_EQ(1u, columnNumber);
        EXPECT_TRUE(AETreeSearcher::IsRelationReferencedInSubTree(aggregate, selectList)) << "through proxy columns only";

        // The number carries over by position: column 1 of the aggregation, MAX(a), becomes column
        // 1 of the table, although a itself is that table's column 0.
        AEReplaceProxyColumns(aggregate, table);
        ASSERT_EQ(AE_NT_VX_COLUMN, holder->GetChild(0)->GetNodeType());
        AEColumn* rewired = holder->GetChild(0)->GetAsValueExpr()->GetAsColumn();
        EXPECT_EQ(table, rewired->GetNamedRelationalExpr());
        EXPECT_EQ(columnNumber, rewired->GetColumnInfo().GetColumnNumberInNamedRelationalExpr());
        EXPECT_EQ(holder, rewired->GetParent());
        // This turns false only when no item of the list reads the aggregation any more, so it
        // covers more than the one proxy followed above.
        EXPECT_FALSE(AETreeSearcher::IsRelationReferencedInSubTree(aggregate, selectList));
    }
}

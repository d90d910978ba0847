#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerUtils.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeSearcher.h"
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
        AENode* outer = FindKind(statement.get(), AE_NT_RX_PROJECT);
        ASSERT_TRUE(subQuery && table && outer);
        EXPECT_EQ(subQuery, AEFindQueryRoot(table));
        EXPECT_EQ(subQuery, AEFindQueryRoot(subQuery));
        EXPECT_EQ(statement.get(), AEFindQueryRoot(outer));
        EXPECT_TRUE(IsSubQuery(subQuery));
        EXPECT_FALSE(IsSubQuery(table));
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
        EXPECT_EQ(left->GetTable().Get(), AEGetLeftOperandTable(join).Get());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEGetAsTable(join); }).m_keyOrText);

        const std::set<AERelationalExpr*> relations = AETreeSearcher::GetAllRelationsInSubtree(statement.get());
        EXPECT_EQ(1u, relations.count(join));
        EXPECT_EQ(1u, relations.count(left));
        EXPECT_EQ(1u, relations.count(right));
        EXPECT_EQ(1u, relations.count(FindKind(statement.get(), AE_NT_RX_PROJECT)->GetAsRelationalExpr()));
        EXPECT_EQ(1u, AETreeSearcher::GetAllRelationsInSubtree(left).size()) << "the root itself counts";

        AENode* selectList = FindKind(statement.get(), AE_NT_VALUELIST);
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
        AENode* holder = proxy->GetParent();
        const std::uint16_t columnNumber = proxy->GetAsValueExpr()->GetAsProxyColumn()->GetColumnNum();
        EXPECT_EQ(1u, columnNumber);
        EXPECT_TRUE(AETreeSearcher::IsRelationReferencedInSubTree(aggregate, selectList)) << "through proxy columns only";

        AEReplaceProxyColumns(aggregate, table);
        ASSERT_EQ(AE_NT_VX_COLUMN, holder->GetChild(0)->GetNodeType());
        AEColumn* rewired = holder->GetChild(0)->GetAsValueExpr()->GetAsColumn();
        EXPECT_EQ(table, rewired->GetNamedRelationalExpr());
        EXPECT_EQ(columnNumber, rewired->GetColumnInfo().GetColumnNumberInNamedRelationalExpr());
        EXPECT_EQ(holder, rewired->GetParent());
        EXPECT_FALSE(AETreeSearcher::IsRelationReferencedInSubTree(aggregate, selectList));
    }
}

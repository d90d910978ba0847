/*
 * Runs AEValueExprSimplifier over aggregate queries and checks which elements of the aggregation
 * list turn into COUNT(*). A non-distinct COUNT of a plain literal is rewritten; a column, a
 * computed argument, another function or DISTINCT keeps its node.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AEValueExprSimplifier.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "AEOptimizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::FindKind;

    class ValueExprSimplifierTest : public KelvoTest::OptimizerFixture
    {
    };

    TEST_F(ValueExprSimplifierTest, CountOfALiteralBecomesCountStar)
    {
        struct Case
        {
            const char16_t* m_text;
            // Its length is also the expected list size, so a grouping column needs an entry too.
            std::vector<bool> m_rewritten; // per element of the aggregation list
        };
        const std::vector<Case> cases = {
            // The list of a grouped aggregation carries the grouping column first.
            {u"SELECT COUNT(1) FROM t GROUP BY c", {false, true}},
            {u"SELECT COUNT('x') FROM t", {true}},
            {u"SELECT COUNT(1), MAX(a), COUNT(2) FROM t", {true, false, true}},
            {u"SELECT COUNT(a) FROM t", {false}},
            {u"SELECT COUNT(1 + 1) FROM t", {false}},
            {u"SELECT SUM(1) FROM t", {false}},
            // At most one distinct value: 1 on a table of three rows, where COUNT(*) gives 3.
            {u"SELECT COUNT(DISTINCT 1) FROM t", {false}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_TRUE(statement);
            AENode* aggregate = FindKind(statement.get(), AE_NT_RX_AGGREGATE);
            ASSERT_NE(nullptr, aggregate);
            // The cast relies on the node type that FindKind matched.
            AEValueList* list = static_cast<AEAggregate*>(aggregate->GetAsRelationalExpr())->GetAggregateList();
            ASSERT_EQ(c.m_rewritten.size(), list->GetSize());
            // Pointers from before the run tell a replaced element from an untouched one.
            std::vector<AENode*> before;
            for (std::size_t i = 0; i < list->GetSize(); ++i)
            {
                before.push_back(list->GetElement(i));
            }

            AEValueExprSimplifier().Optimize(statement.get());
            ASSERT_EQ(c.m_rewritten.size(), list->GetSize());
            for (std::size_t i = 0; i < list->GetSize(); ++i)
            {
                SCOPED_TRACE(i);
                AENode* element = list->GetElement(i);
                EXPECT_EQ(c.m_rewritten[i], AE_NT_VX_COUNTSTAR == element->GetNodeType());
                // For `COUNT(1), MAX(a), COUNT(2)`, positions 0 and 2 must hold new nodes and
                // position 1 the very same one, so rebuilding an equal MAX would fail.
                EXPECT_EQ(c.m_rewritten[i], before[i] != element);
                EXPECT_EQ(list, element->GetParent());
            }
        }
    }
}

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AEReorderer.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "AEOptimizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::FindKind;

    /// A FROM tree as text: cross joins as (l*r), other joins as (l JOIN r), named relations
    /// by their reference names.
    std::string DescribeFrom(const AENode* in_node)
    {
        switch (in_node->GetNodeType())
        {
            case AE_NT_RX_CROSSJOIN:
                return "(" + DescribeFrom(in_node->GetChild(0)) + "*" + DescribeFrom(in_node->GetChild(1)) + ")";
            case AE_NT_RX_JOIN:
                return "(" + DescribeFrom(in_node->GetChild(0)) + " JOIN " + DescribeFrom(in_node->GetChild(1)) + ")";
            default:
                break;
        }
        if (in_node->IsRelationalExpr() && in_node->GetAsRelationalExpr()->IsNamedRelationalExpr())
        {
            Kelvo::Support::kelvo_wstring name;
            in_node->GetAsRelationalExpr()->GetAsNamedRelationalExpr()->GetTableName(name);
            return name.GetAsUTF8();
        }
        return in_node->GetLogString().GetAsUTF8();
    }

    /// The leaves of a cross-join tree, left to right.
    void CollectLeaves(AENode* in_node, std::vector<AENode*>& io_leaves)
    {
        if (AE_NT_RX_CROSSJOIN != in_node->GetNodeType())
        {
            io_leaves.push_back(in_node);
            return;
        }
        CollectLeaves(in_node->GetChild(0), io_leaves);
        CollectLeaves(in_node->GetChild(1), io_leaves);
    }

    /// Tables a to e, each with columns x, y and z, known by their own names.
    class ReordererTest : public KelvoTest::OptimizerFixture
    {
    protected:
        ReordererTest()
        {
            for (const char* name : {"a", "b", "c", "d", "e"})
            {
                Engine().m_tables[name] = {{u"x", SQL_INTEGER}, {u"y", SQL_INTEGER}, {u"z", SQL_INTEGER}};
                const std::u16string tableName(1, static_cast<char16_t>(name[0]));
                Engine().m_tableSetups[name] = [tableName](KelvoTest::EngineTestTable& io_table) { io_table.m_tableName = tableName; };
            }
            Engine().m_tableSetups["u"] = [](KelvoTest::EngineTestTable& io_table) { io_table.m_tableName = u"u"; };
        }
    };

    TEST_F(ReordererTest, RelationsConnectedByTheWhereConditionStandTogether)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_before;
            const char* m_after;
        };
        const std::vector<Case> cases = {
            // (a,c) is the first pair by name, then b joins through c.
            {u"SELECT * FROM a, b, c WHERE a.x = c.x AND c.y = b.y", "((a*b)*c)", "((a*c)*b)"},
            {u"SELECT * FROM a, b, c, d WHERE c.x = d.x", "(((a*b)*c)*d)", "(((c*d)*a)*b)"},
            // Two groups of two, in name order: nothing moves.
            {u"SELECT * FROM a, b, c, d WHERE a.x = b.x AND c.x = d.x", "(((a*b)*c)*d)", "(((a*b)*c)*d)"},
            // The largest group first, whatever its names.
            {u"SELECT * FROM a, b, c, d, e WHERE a.x = b.x AND c.x = d.x AND e.y = d.y", "((((a*b)*c)*d)*e)",
                "((((c*d)*e)*a)*b)"},
            // Two relations only.
            {u"SELECT * FROM b, a WHERE a.x = b.x", "(b*a)", "(b*a)"},
            // A comparison within one relation, or with a literal, connects nothing.
            {u"SELECT * FROM c, b, a WHERE a.x = a.y AND b.x = 1", "((c*b)*a)", "((c*b)*a)"},
            // Under OR and NOT a comparison still connects its relations.
            {u"SELECT * FROM a, b, c WHERE a.x = 1 OR NOT (c.x = a.y)", "((a*b)*c)", "((a*c)*b)"},
            // The leaves after a nested join are not reordered; the pair reaching into the
            // join does not count.
            {u"SELECT * FROM b, c, a, d JOIN e ON d.x = e.x WHERE a.x = b.x AND e.y = c.y", "(((b*c)*a)*(d JOIN e))",
                "(((a*b)*c)*(d JOIN e))"},
            // The leaves are collected up to the first derived table, which ends the list.
            {u"SELECT * FROM c, b, (SELECT * FROM d) s, a WHERE a.x = b.x AND s.x = c.x", "(((c*b)*s)*a)", "(((c*s)*b)*a)"},
            // A pair with a relation of the enclosing query does not count.
            {u"SELECT * FROM a WHERE EXISTS (SELECT * FROM b, c, d WHERE d.x = a.x AND c.y = b.y)", "((b*c)*d)", "((b*c)*d)"},
            // A FROM list inside a sub-query.
            {u"SELECT * FROM a WHERE a.x IN (SELECT b.x FROM b, c, d WHERE d.y = b.y)", "((b*c)*d)", "((b*d)*c)"},
            // Correlation names are the names that order.
            {u"SELECT * FROM a z1, b y1, c x1 WHERE z1.x = y1.x AND x1.y = z1.y", "((z1*y1)*x1)", "((x1*z1)*y1)"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_TRUE(statement);
            AENode* from = FindKind(statement.get(), AE_NT_RX_CROSSJOIN);
            ASSERT_NE(nullptr, from);
            AENode* fromParent = from->GetParent();
            ASSERT_EQ(c.m_before, DescribeFrom(from));

            AEReorderer(nullptr).Optimize(statement.get());

            // Only leaves move: the root of the FROM tree stays where it was.
            EXPECT_EQ(from, FindKind(statement.get(), AE_NT_RX_CROSSJOIN));
            EXPECT_EQ(fromParent, from->GetParent());
            EXPECT_EQ(c.m_after, DescribeFrom(from));
            std::vector<AENode*> leaves;
            CollectLeaves(from, leaves);
            for (std::uint32_t i = 0; i < leaves.size(); ++i)
            {
                EXPECT_EQ(AE_NT_RX_CROSSJOIN, leaves[i]->GetParent()->GetNodeType());
            }
        }
    }

    // One table name in two schemas, without correlation names (the builder names every
    // relation of a FROM list uniquely, so the names are cleared once it is built): two
    // relations of one name are still two relations, and both keep a place.
    TEST_F(ReordererTest, OneTableNameInTwoSchemasKeepsBothRelations)
    {
        for (const char* name : {"a", "c"})
        {
            const std::u16string schema = ('a' == name[0]) ? u"s1" : u"s2";
            Engine().m_tableSetups[name] = [schema](KelvoTest::EngineTestTable& io_table) {
                io_table.m_tableName = u"t";
                io_table.m_schemaName = schema;
            };
        }
        std::unique_ptr<AEStatement> statement = Build(u"SELECT * FROM a, b, c, u WHERE a.x = u.x AND c.y = u.y");
        ASSERT_TRUE(statement);
        AENode* from = FindKind(statement.get(), AE_NT_RX_CROSSJOIN);
        ASSERT_NE(nullptr, from);
        std::vector<AENode*> before;
        CollectLeaves(from, before);
        ASSERT_EQ(4u, before.size());
        for (const std::size_t i : {0u, 2u})
        {
            before[i]->GetAsRelationalExpr()->GetAsNamedRelationalExpr()->SetCorrelationName(Kelvo::Support::kelvo_wstring(u""));
        }
        ASSERT_EQ("(((t*b)*t)*u)", DescribeFrom(from));

        AEReorderer(nullptr).Optimize(statement.get());

        std::vector<AENode*> after;
        CollectLeaves(from, after);
        // (s1.t,u) and (s2.t,u) are two pairs, s1.t's first as it stands further left: one
        // group of three, then b.
        EXPECT_EQ((std::vector<AENode*>{before[0], before[3], before[2], before[1]}), after);
    }

    TEST_F(ReordererTest, PairsAreKeptOncePerPairOfRelations)
    {
        std::unique_ptr<AEStatement> statement =
            Build(u"SELECT * FROM c, b, a WHERE b.x = a.x AND a.y = b.y AND c.z = c.x AND a.z = 3 AND c.y = b.y");
        ASSERT_TRUE(statement);
        AENode* select = FindKind(statement.get(), AE_NT_RX_SELECT);
        const AEConditionPairs pairs = AEReorderer::ConditionsOnRelExpr(select->GetChild(1)->GetAsBooleanExpr());
        std::vector<std::string> names;
        for (const AEConditionPair& pair : pairs)
        {
            names.push_back(pair.m_firstName.GetAsUTF8() + "," + pair.m_secondName.GetAsUTF8());
        }
        EXPECT_EQ((std::vector<std::string>{"a,b", "b,c"}), names);
    }

    // A new order that is not the old one's relations is refused before any relation moves.
    TEST_F(ReordererTest, AMismatchedOrderLeavesTheTreeWhole)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT * FROM a, b, c WHERE a.x = c.x");
        ASSERT_TRUE(statement);
        AENode* from = FindKind(statement.get(), AE_NT_RX_CROSSJOIN);
        std::vector<AENode*> leaves;
        CollectLeaves(from, leaves);
        AERelExprOrder oldOrder;
        for (AENode* leaf : leaves)
        {
            oldOrder.push_back(leaf->GetAsRelationalExpr()->GetAsNamedRelationalExpr());
        }
        const auto snapshot = KelvoTest::Snapshot(statement.get());
        const std::vector<AERelExprOrder> refused = {
            {oldOrder[2], oldOrder[0]},
            {oldOrder[2], oldOrder[0], oldOrder[0]},
        };
        for (const AERelExprOrder& newOrder : refused)
        {
            EXPECT_ANY_THROW(AEReorderer::Reorder(oldOrder, newOrder));
            EXPECT_EQ(snapshot, KelvoTest::Snapshot(statement.get()));
        }
        AEReorderer::Reorder(oldOrder, {oldOrder[2], oldOrder[0], oldOrder[1]});
        EXPECT_EQ("((c*a)*b)", DescribeFrom(from));
    }
}

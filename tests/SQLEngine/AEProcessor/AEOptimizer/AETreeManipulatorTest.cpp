/*
 * Checks the tree rewrites of AETreeManipulator on parsed statements: negating and replacing
 * conditions, removing filters and selections, turning joins into cross joins and back, and
 * replacing subqueries. The tests build a tree from SQL text, find the node to change with
 * FindKind and then look at both directions of the links, the parent pointer of the new node and
 * the child slots of its parent. Spine reduces a query to the node types along its left side,
 * which makes a change of shape easy to compare. Refused calls are checked by exception key and,
 * in most tests, by an unchanged snapshot.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDummyTable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "AEOptimizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::CaptureFailure;
    using KelvoTest::DescribeCondition;
    using KelvoTest::FindKind;

    // Looks for the node itself by pointer, among direct children and at any position. A node
    // moved one level down, such as a comparison under a new NOT, no longer counts, and a parent
    // without children gives false.
    bool HoldsChild(const AENode* in_parent, const AENode* in_child)
    {
        for (std::uint32_t i = 0; i < in_parent->GetChildCount(); ++i)
        {
            if (in_parent->GetChild(i) == in_child)
            {
                return true;
            }
        }
        return false;
    }

    /// The relational spine from the query down the left operands, as node types.
    std::vector<AENodeType> Spine(AENode* in_statement)
    {
        std::vector<AENodeType> spine;
        // Starts at child 0 of the statement and follows child 0 from there, so right operands
        // never appear: for `FROM t, u` the spine ends in the table node of `t`. A node without
        // children ends the walk through null, which avoids asking it for child 0; a
        // non-relational node ends it as well.
        for (AENode* node = in_statement->GetChild(0); (nullptr != node) && node->IsRelationalExpr();
             node = (0 == node->GetChildCount()) ? nullptr : node->GetChild(0))
        {
            spine.push_back(node->GetNodeType());
        }
        return spine;
    }

    // Adds no state of its own; the tests get Build from the base fixture.
    class TreeManipulatorTest : public KelvoTest::OptimizerFixture
    {
    };

    // The first comparison of each statement is negated, then replaced, in the slot its parent
    // kind offers.
    TEST_F(TreeManipulatorTest, NotAboveAndFilterReplacementByParentKind)
    {
        struct Case
        {
            const char16_t* m_text;
            // The kind expected directly above the comparison. It is asserted before any change,
            // so a text that parses into another shape fails there and does not quietly test the
            // wrong slot.
            AENodeType m_parentType;
        };
        // The rows cover conditions below other conditions, below relational nodes, inside a CASE
        // and directly in DELETE, UPDATE and MERGE statements. In the NOT row the new negation
        // lands below the existing one, giving two nested NOT nodes.
        const std::vector<Case> cases = {
            {u"SELECT a FROM t WHERE a = 1 AND b = 2", AE_NT_BX_AND},
            {u"SELECT a FROM t WHERE a = 1 OR b = 2", AE_NT_BX_OR},
            {u"SELECT a FROM t WHERE NOT a = 1", AE_NT_BX_NOT},
            {u"SELECT a FROM t WHERE a = 1", AE_NT_RX_SELECT},
            {u"SELECT a FROM t JOIN u ON a = x", AE_NT_RX_JOIN},
            {u"SELECT CASE WHEN a = 1 THEN b END FROM t", AE_NT_VX_SEARCHED_WHEN_CLAUSE},
            {u"DELETE FROM t WHERE a = 1", AE_NT_STMT_SEARCHEDDELETE},
            {u"UPDATE t SET b = 1 WHERE a = 1", AE_NT_STMT_SEARCHEDUPDATE},
            {u"MERGE INTO t USING u ON t.a = u.x WHEN MATCHED THEN UPDATE SET b = u.y", AE_NT_STMT_MERGE},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_TRUE(statement);
            AEBooleanExpr* target = FindKind(statement.get(), AE_NT_BX_COMPARISON)->GetAsBooleanExpr();
            // Has to be read before AddNotAbove, because afterwards the parent of the comparison
            // is the new NOT.
            AENode* parent = target->GetParent();
            ASSERT_EQ(c.m_parentType, parent->GetNodeType());

            AETreeManipulator::AddNotAbove(target);
            AENode* negation = target->GetParent();
            EXPECT_EQ(AE_NT_BX_NOT, negation->GetNodeType());
            EXPECT_EQ(parent, negation->GetParent());
            EXPECT_TRUE(HoldsChild(parent, negation));
            // The comparison must have left its old slot; otherwise it would stand both there and
            // below the NOT.
            EXPECT_FALSE(HoldsChild(parent, target));

            auto replacement = std::make_unique<AEBooleanTrue>();
            // The raw pointer is taken first, since the unique_ptr is empty once it has been moved
            // into the call.
            AEBooleanExpr* replacementNode = replacement.get();
            // Replaces the NOT, and with it the comparison below. From here on the test reads just
            // `parent` and the new node, because nothing in it holds the replaced nodes.
            AETreeManipulator::FindAndReplaceFilter(negation->GetAsBooleanExpr(), std::move(replacement));
            EXPECT_EQ(parent, replacementNode->GetParent());
            EXPECT_TRUE(HoldsChild(parent, replacementNode));
        }
    }

    // A projection offers no slot for a condition, and a statement passed where a selection would
    // fit is refused with a different key, LogicError.
    TEST_F(TreeManipulatorTest, ParentsWithoutAConditionSlotAreRefusedUnchanged)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t WHERE a = 1");
        ASSERT_TRUE(statement);
        AEBooleanTrue stray;
        // Only the upward link is set. The stray node lives on the stack, so the tree must not
        // come to own it.
        stray.SetParent(FindKind(statement.get(), AE_NT_RX_PROJECT));
        const auto before = KelvoTest::Snapshot(statement.get());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AETreeManipulator::AddNotAbove(&stray); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument",
                  CaptureFailure([&] { AETreeManipulator::FindAndReplaceFilter(&stray, std::make_unique<AEBooleanTrue>()); }).m_keyOrText);
        // One comparison covers both refused calls above, as neither may have changed the tree.
        EXPECT_EQ(before, KelvoTest::Snapshot(statement.get()));
        AEBooleanExpr* comparison = FindKind(statement.get(), AE_NT_BX_COMPARISON)->GetAsBooleanExpr();
        // The comparison hangs below the selection, but the statement is passed as the node to
        // clean up.
        EXPECT_EQ("LogicError", CaptureFailure([&] { AETreeManipulator::CleanUpAtFilterRemoval(statement.get(), comparison); }).m_keyOrText);
        EXPECT_EQ(before, KelvoTest::Snapshot(statement.get()));
    }

    TEST_F(TreeManipulatorTest, FilterRemovalFromASelectionLeavesTrue)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t WHERE a = 1");
        ASSERT_TRUE(statement);
        AENode* select = FindKind(statement.get(), AE_NT_RX_SELECT);
        AEBooleanExpr* comparison = FindKind(statement.get(), AE_NT_BX_COMPARISON)->GetAsBooleanExpr();
        // The old condition is handed back to the caller, which keeps it alive for the pointer
        // check. The selection node stays in place and gets TRUE, so it still has a condition.
        const AEBooleanExprPtr removed = AETreeManipulator::CleanUpAtFilterRemoval(select, comparison);
        EXPECT_EQ(comparison, removed.get());
        EXPECT_EQ(AE_NT_BX_BOOLEAN_TRUE, select->GetAsRelationalExpr()->GetAsSelect()->GetSelectCond()->GetNodeType());
    }

    // The steps build on each other: the join made from the selection and cross join is first
    // refused for conversion back, then accepted once its condition is TRUE.
    TEST_F(TreeManipulatorTest, CrossJoinAndJoinConversions)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t, u WHERE a = x");
        ASSERT_TRUE(statement);
        EXPECT_EQ((std::vector<AENodeType>{AE_NT_RX_PROJECT, AE_NT_RX_SELECT, AE_NT_RX_CROSSJOIN, AE_NT_RX_TABLE}), Spine(statement.get()));
        // Selection and cross join merge into one inner join that carries the selection's
        // condition, so the spine shrinks from four nodes to three and `a = x` becomes the join
        // condition.
        AETreeManipulator::ConvertCrossJoinToJoin(FindKind(statement.get(), AE_NT_RX_SELECT)->GetAsRelationalExpr()->GetAsSelect());
        EXPECT_EQ((std::vector<AENodeType>{AE_NT_RX_PROJECT, AE_NT_RX_JOIN, AE_NT_RX_TABLE}), Spine(statement.get()));
        AEJoin* join = FindKind(statement.get(), AE_NT_RX_JOIN)->GetAsRelationalExpr()->GetAsJoin();
        EXPECT_EQ(AE_INNER_JOIN, join->GetJoinType());
        EXPECT_EQ("EQ(a;x)", DescribeCondition(join->GetJoinCond()));
        EXPECT_FALSE(IsOuterJoin(join));

        // A join on a real condition stays.
        const auto before = KelvoTest::Snapshot(statement.get());
        const KelvoTest::Failure refused = CaptureFailure([&] { AETreeManipulator::ConvertJoinToCrossJoin(join); });
        EXPECT_EQ("InvalidOperation", refused.m_keyOrText);
        ASSERT_FALSE(refused.m_parameters.empty());
        EXPECT_EQ("ConvertJoinToCrossJoin", refused.m_parameters.front());
        EXPECT_EQ(before, KelvoTest::Snapshot(statement.get()));

        // Putting TRUE in place of `a = x` is what makes the same conversion succeed that was
        // refused just before; without this step it would end in InvalidOperation again.
        AETreeManipulator::FindAndReplaceFilter(join->GetJoinCond(), std::make_unique<AEBooleanTrue>());
        AETreeManipulator::ConvertJoinToCrossJoin(join);
        EXPECT_EQ((std::vector<AENodeType>{AE_NT_RX_PROJECT, AE_NT_RX_CROSSJOIN, AE_NT_RX_TABLE}), Spine(statement.get()));
    }

    // Two joins on TRUE under one cross join: the one converted is replaced, not its sibling.
    TEST_F(TreeManipulatorTest, TwoTrueJoinsUnderOneParent)
    {
        // Each side of the comma is a join with its own ON condition, so the cross join gets one
        // join as child 0 and another as child 1.
        std::unique_ptr<AEStatement> statement = Build(u"SELECT t.a FROM t JOIN u ON t.a = u.x, t t2 JOIN u u2 ON t2.a = u2.x");
        ASSERT_TRUE(statement);
        AENode* crossJoin = FindKind(statement.get(), AE_NT_RX_CROSSJOIN);
        ASSERT_NE(nullptr, crossJoin);
        ASSERT_EQ(AE_NT_RX_JOIN, crossJoin->GetChild(0)->GetNodeType());
        ASSERT_EQ(AE_NT_RX_JOIN, crossJoin->GetChild(1)->GetNodeType());
        AEJoin* left = crossJoin->GetChild(0)->GetAsRelationalExpr()->GetAsJoin();
        AEJoin* right = crossJoin->GetChild(1)->GetAsRelationalExpr()->GetAsJoin();
        AETreeManipulator::FindAndReplaceFilter(left->GetJoinCond(), std::make_unique<AEBooleanTrue>());
        AETreeManipulator::FindAndReplaceFilter(right->GetJoinCond(), std::make_unique<AEBooleanTrue>());

        // Both children are now joins on TRUE and differ by identity alone. Converting the right
        // one catches a search that stops at the first join that looks alike, which would change
        // child 0.
        AETreeManipulator::ConvertJoinToCrossJoin(right);
        EXPECT_EQ(left, crossJoin->GetChild(0));
        EXPECT_EQ(AE_NT_RX_CROSSJOIN, crossJoin->GetChild(1)->GetNodeType());
        EXPECT_EQ(crossJoin, crossJoin->GetChild(1)->GetParent());
    }

    TEST_F(TreeManipulatorTest, SelectionRemovalByParentKind)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t WHERE a = 1");
        ASSERT_TRUE(statement);
        // The operand of the selection moves up into its slot, leaving the projection directly
        // above the table.
        AETreeManipulator::RemoveSelectNode(FindKind(statement.get(), AE_NT_RX_SELECT)->GetAsRelationalExpr()->GetAsSelect());
        EXPECT_EQ((std::vector<AENodeType>{AE_NT_RX_PROJECT, AE_NT_RX_TABLE}), Spine(statement.get()));

        std::unique_ptr<AEStatement> limited = Build(u"SELECT a FROM t WHERE a = 1 LIMIT 1, 2");
        ASSERT_TRUE(limited);
        AENode* top = FindKind(limited.get(), AE_NT_RX_TOP);
        ASSERT_NE(nullptr, top);
        // A selection claiming the TOP (a parent without that rule) as parent is refused
        // before its operand is taken.
        AESelect loose(std::make_unique<AEDummyTable>(), std::make_unique<AEBooleanTrue>());
        // Kept to show that the refused call did not take the operand out of the selection: had it
        // been moved before the parent was checked, GetOperand would no longer return this
        // pointer.
        AENode* operand = loose.GetOperand();
        loose.SetParent(top);
        const auto before = KelvoTest::Snapshot(limited.get());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AETreeManipulator::RemoveSelectNode(&loose); }).m_keyOrText);
        EXPECT_EQ(operand, loose.GetOperand());
        EXPECT_EQ(before, KelvoTest::Snapshot(limited.get()));
    }

    // The three predicates hold their subquery in different surroundings: EXISTS has nothing
    // beside it, while IN and the quantified comparison also have the operand `a`. HoldsChild
    // accepts any position, so one body fits them all.
    TEST_F(TreeManipulatorTest, SubQueryReplacementUnderEachPredicate)
    {
        struct Case
        {
            const char16_t* m_text;
            AENodeType m_parentType;
        };
        const std::vector<Case> cases = {
            {u"SELECT a FROM t WHERE EXISTS (SELECT x FROM u)", AE_NT_BX_EXISTS},
            {u"SELECT a FROM t WHERE a IN (SELECT x FROM u)", AE_NT_BX_IN},
            {u"SELECT a FROM t WHERE a > ALL (SELECT x FROM u)", AE_NT_BX_QUANTIFIED_COMPARISON},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_TRUE(statement);
            AENode* predicate = FindKind(statement.get(), c.m_parentType);
            ASSERT_NE(nullptr, predicate);
            // The search starts at the predicate, not at the statement, and the next check
            // confirms that the subquery hangs directly below it.
            AERelationalExpr* subQuery = FindKind(predicate, AE_NT_RX_SUBQUERY)->GetAsRelationalExpr();
            ASSERT_EQ(predicate, subQuery->GetParent());

            const auto before = KelvoTest::Snapshot(statement.get());
            // Null has to be refused before the subquery is detached, because the same pointer is
            // used again for the successful call below.
            EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AETreeManipulator::ReplaceSubQueryNode(subQuery, nullptr); }).m_keyOrText);
            EXPECT_EQ(before, KelvoTest::Snapshot(statement.get()));

            auto replacement = std::make_unique<AEDummyTable>();
            AENode* replacementNode = replacement.get();
            // Ownership of the old subquery passes to `taken`, so comparing with `subQuery` does
            // not rely on a released node.
            const AERelationalExprPtr taken = AETreeManipulator::ReplaceSubQueryNode(subQuery, std::move(replacement));
            EXPECT_EQ(subQuery, taken.get());
            EXPECT_EQ(predicate, replacementNode->GetParent());
            EXPECT_TRUE(HoldsChild(predicate, replacementNode));
        }
    }
}

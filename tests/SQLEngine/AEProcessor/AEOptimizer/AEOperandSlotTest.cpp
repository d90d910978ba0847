/*
 * Puts operand slots of many node kinds through one fixed sequence of refused and accepted calls.
 * Each row of the table names a statement, the kind of node to look for and a check that binds
 * CheckSlot to that node's set and take methods. CheckSlot watches one slot and its child's parent
 * pointer, while the test compares snapshots of the whole statement around it. The order inside
 * CheckSlot matters: the slot has to be full for the first refusals, empty for the next ones and
 * full again at the end.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEQuantifiedComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEBinaryRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDummyTable.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEMerge.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESearchedStatements.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESetClause.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBinaryValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "AEOptimizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;
    using KelvoTest::FindKind;

    // The Spare functions make fresh nodes for set calls that must be refused, so a spare should
    // never end up in a tree. Their return types match the pointer types of the slots, which lets
    // CheckSlot take them as plain function pointers.
    AEBooleanExprPtr SpareCondition()
    {
        return std::make_unique<AEBooleanTrue>();
    }

    AEValueExprPtr SpareValue()
    {
        return KelvoTest::NewLiteral("8");
    }

    AERelationalExprPtr SpareRelation()
    {
        return std::make_unique<AEDummyTable>();
    }

    // Gives empty text when the failure carries no parameter, so that the comparison with a method
    // name fails instead of reading the front of an empty vector.
    std::string FirstParameter(const Failure& in_failure)
    {
        return in_failure.m_parameters.empty() ? std::string() : in_failure.m_parameters.front();
    }

    /// The slot contract on one slot of in_found (which must be a TOwner): a set on the occupied
    /// slot, a null set, a take from the emptied slot are refused and change nothing; a take
    /// hands the child over with its parent kept, and a set puts it back.
    template <typename TOwner, typename TPtr>
    void CheckSlot(
        AENode* in_found,
        std::uint32_t in_child,
        void (TOwner::*in_set)(TPtr),
        TPtr (TOwner::*in_take)(),
        const char* in_setName,
        const char* in_takeName,
        TPtr (*in_spare)())
    {
        TOwner* node = dynamic_cast<TOwner*>(in_found);
        // A failed ASSERT returns from this helper alone; the test goes on to its snapshot
        // comparison.
        ASSERT_NE(nullptr, node);
        // in_child must be the position that in_set and in_take work on: the checks read the slot
        // through GetChild, so a wrong pairing would watch another child.
        AENode* original = node->GetChild(in_child);
        ASSERT_NE(nullptr, original);

        // The slot is still full here. A set must refuse rather than replace, because replacing
        // would drop the child the node owns. The failure carries the name of the refusing method
        // as its first parameter.
        Failure failure = CaptureFailure([&] { (node->*in_set)(in_spare()); });
        EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
        EXPECT_EQ(in_setName, FirstParameter(failure));
        EXPECT_EQ(original, node->GetChild(in_child));
        // Null argument and occupied slot both apply here, and InvalidArgument must win over
        // InvalidOperation.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { (node->*in_set)(TPtr()); }).m_keyOrText);
        EXPECT_EQ(original, node->GetChild(in_child));

        // From here until the set further down, taken is the sole owner of the child and keeps the
        // raw pointer original valid. No ASSERT stands in between, so a failed check cannot return
        // early with the slot still empty.
        TPtr taken = (node->*in_take)();
        EXPECT_EQ(original, AETemplateDetail::Raw(taken));
        EXPECT_EQ(nullptr, node->GetChild(in_child));
        // A parent pointer is therefore no proof that a node still sits in its parent's slot.
        EXPECT_EQ(static_cast<AENode*>(node), original->GetParent()) << "a take keeps the parent pointer";

        failure = CaptureFailure([&] { (node->*in_take)(); });
        EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
        EXPECT_EQ(in_takeName, FirstParameter(failure));
        // The same null set as before, now on an empty slot: it must not pass as a harmless no-op.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { (node->*in_set)(TPtr()); }).m_keyOrText);
        EXPECT_EQ(nullptr, node->GetChild(in_child));

        (node->*in_set)(std::move(taken));
        EXPECT_EQ(original, node->GetChild(in_child));
        EXPECT_EQ(static_cast<AENode*>(node), original->GetParent());
    }

    /// One slot of one template instance: the statement, the node kind holding the slot and
    /// the check of that slot.
    struct SlotCase
    {
        const char* m_name;
        const char16_t* m_text;
        AENodeType m_parentType;
        // Each lambda fixes its own owner and pointer types for CheckSlot; std::function hides
        // them so that all rows fit one vector.
        std::function<void(AENode*)> m_check;
    };

    class OperandSlotTest : public KelvoTest::OptimizerFixture
    {
    };

    TEST_F(OperandSlotTest, EveryInstanceChecksBeforeItChangesASlot)
    {
        using BoolBinary = AEBinaryBooleanExprBase;
        using RelBinary = AEBinaryRelationalExprBase;
        using ValBinary = AEBinaryValueExprBase;
        // Positions go with the method names: 0 with the left operand, 1 with the right, 2 with
        // the third. In the UPDATE row the WHERE condition is child 2, so it is paired with
        // SetThirdOperand and TakeThirdOperand. A searched WHEN has two rows because its slots
        // differ in type: a condition at 0 and a value at 1. The IN list slot is typed as a plain
        // AENode, and its spare is an empty value list.
        const std::vector<SlotCase> cases = {
            {"AND left", u"SELECT a FROM t WHERE a = 1 AND b = 2", AE_NT_BX_AND,
             [](AENode* n) { CheckSlot<BoolBinary, AEBooleanExprPtr>(n, 0, &BoolBinary::SetLeftOperand, &BoolBinary::TakeLeftOperand, "SetLeftOperand", "TakeLeftOperand", SpareCondition); }},
            {"OR right", u"SELECT a FROM t WHERE a = 1 OR b = 2", AE_NT_BX_OR,
             [](AENode* n) { CheckSlot<BoolBinary, AEBooleanExprPtr>(n, 1, &BoolBinary::SetRightOperand, &BoolBinary::TakeRightOperand, "SetRightOperand", "TakeRightOperand", SpareCondition); }},
            {"LIKE left", u"SELECT a FROM t WHERE s LIKE 'x%'", AE_NT_BX_LIKE,
             [](AENode* n) { CheckSlot<AELikePredicateBase, AEValueExprPtr>(n, 0, &AELikePredicateBase::SetLeftOperand, &AELikePredicateBase::TakeLeftOperand, "SetLeftOperand", "TakeLeftOperand", SpareValue); }},
            {"LIKE right", u"SELECT a FROM t WHERE s LIKE 'x%'", AE_NT_BX_LIKE,
             [](AENode* n) { CheckSlot<AELikePredicateBase, AEValueExprPtr>(n, 1, &AELikePredicateBase::SetRightOperand, &AELikePredicateBase::TakeRightOperand, "SetRightOperand", "TakeRightOperand", SpareValue); }},
            {"cross join left", u"SELECT a FROM t, u", AE_NT_RX_CROSSJOIN,
             [](AENode* n) { CheckSlot<RelBinary, AERelationalExprPtr>(n, 0, &RelBinary::SetLeftOperand, &RelBinary::TakeLeftOperand, "SetLeftOperand", "TakeLeftOperand", SpareRelation); }},
            {"join right", u"SELECT a FROM t JOIN u ON a = x", AE_NT_RX_JOIN,
             [](AENode* n) { CheckSlot<RelBinary, AERelationalExprPtr>(n, 1, &RelBinary::SetRightOperand, &RelBinary::TakeRightOperand, "SetRightOperand", "TakeRightOperand", SpareRelation); }},
            {"union left", u"SELECT a FROM t UNION SELECT x FROM u", AE_NT_RX_UNION,
             [](AENode* n) { CheckSlot<RelBinary, AERelationalExprPtr>(n, 0, &RelBinary::SetLeftOperand, &RelBinary::TakeLeftOperand, "SetLeftOperand", "TakeLeftOperand", SpareRelation); }},
            {"add right", u"SELECT a + b FROM t", AE_NT_VX_ADD,
             [](AENode* n) { CheckSlot<ValBinary, AEValueExprPtr>(n, 1, &ValBinary::SetRightOperand, &ValBinary::TakeRightOperand, "SetRightOperand", "TakeRightOperand", SpareValue); }},
            {"simple WHEN left", u"SELECT CASE a WHEN 1 THEN b END FROM t", AE_NT_VX_SIMPLE_WHEN_CLAUSE,
             [](AENode* n) { CheckSlot<AESimpleWhenClauseBase, AEValueExprPtr>(n, 0, &AESimpleWhenClauseBase::SetLeftOperand, &AESimpleWhenClauseBase::TakeLeftOperand, "SetLeftOperand", "TakeLeftOperand", SpareValue); }},
            {"searched WHEN condition", u"SELECT CASE WHEN a = 1 THEN b END FROM t", AE_NT_VX_SEARCHED_WHEN_CLAUSE,
             [](AENode* n) { CheckSlot<AESearchedWhenClauseBase, AEBooleanExprPtr>(n, 0, &AESearchedWhenClauseBase::SetLeftOperand, &AESearchedWhenClauseBase::TakeLeftOperand, "SetLeftOperand", "TakeLeftOperand", SpareCondition); }},
            {"searched WHEN result", u"SELECT CASE WHEN a = 1 THEN b END FROM t", AE_NT_VX_SEARCHED_WHEN_CLAUSE,
             [](AENode* n) { CheckSlot<AESearchedWhenClauseBase, AEValueExprPtr>(n, 1, &AESearchedWhenClauseBase::SetRightOperand, &AESearchedWhenClauseBase::TakeRightOperand, "SetRightOperand", "TakeRightOperand", SpareValue); }},
            {"IN list", u"SELECT a FROM t WHERE a IN (1, 2)", AE_NT_BX_IN,
             [](AENode* n) { CheckSlot<AEInPredicateBase, std::unique_ptr<AENode>>(n, 1, &AEInPredicateBase::SetRightOperand, &AEInPredicateBase::TakeRightOperand, "SetRightOperand", "TakeRightOperand",
                   +[]() { return std::unique_ptr<AENode>(new AEValueList()); }); }},
            {"quantified comparison query", u"SELECT a FROM t WHERE a > ALL (SELECT x FROM u)", AE_NT_BX_QUANTIFIED_COMPARISON,
             [](AENode* n) { CheckSlot<AEQuantifiedComparisonBase, AERelationalExprPtr>(n, 1, &AEQuantifiedComparisonBase::SetRightOperand, &AEQuantifiedComparisonBase::TakeRightOperand, "SetRightOperand", "TakeRightOperand", SpareRelation); }},
            {"SET clause value", u"UPDATE t SET a = 1", AE_NT_SET_CLAUSE,
             [](AENode* n) { CheckSlot<AESetClauseBase, AEValueExprPtr>(n, 1, &AESetClauseBase::SetRightOperand, &AESetClauseBase::TakeRightOperand, "SetRightOperand", "TakeRightOperand", SpareValue); }},
            {"WITH body", u"WITH w AS (SELECT a FROM t) SELECT a FROM w", AE_NT_RX_COMMON_TABLE_EXPR_SCOPE,
             [](AENode* n) { CheckSlot<AECommonTableExprScopeBase, AERelationalExprPtr>(n, 1, &AECommonTableExprScopeBase::SetRightOperand, &AECommonTableExprScopeBase::TakeRightOperand, "SetRightOperand", "TakeRightOperand", SpareRelation); }},
            {"DELETE condition", u"DELETE FROM t WHERE a = 1", AE_NT_STMT_SEARCHEDDELETE,
             [](AENode* n) { CheckSlot<AESearchedDeleteBase, AEBooleanExprPtr>(n, 1, &AESearchedDeleteBase::SetRightOperand, &AESearchedDeleteBase::TakeRightOperand, "SetRightOperand", "TakeRightOperand", SpareCondition); }},
            {"UPDATE condition", u"UPDATE t SET a = 1 WHERE b = 2", AE_NT_STMT_SEARCHEDUPDATE,
             [](AENode* n) { CheckSlot<AESearchedSetBase, AEBooleanExprPtr>(n, 2, &AESearchedSetBase::SetThirdOperand, &AESearchedSetBase::TakeThirdOperand, "SetThirdOperand", "TakeThirdOperand", SpareCondition); }},
            {"MERGE condition", u"MERGE INTO t USING u ON t.a = u.x WHEN MATCHED THEN UPDATE SET b = u.y", AE_NT_STMT_MERGE,
             [](AENode* n) { CheckSlot<AEMergeBase, AEBooleanExprPtr>(n, 2, &AEMergeBase::SetThirdOperand, &AEMergeBase::TakeThirdOperand, "SetThirdOperand", "TakeThirdOperand", SpareCondition); }},
        };
        for (const SlotCase& c : cases)
        {
            // The name and not the SQL text, as the LIKE and searched WHEN texts each serve two
            // rows.
            SCOPED_TRACE(c.m_name);
            // Each row gets a statement of its own, so a slot damaged by one check cannot upset
            // the next.
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_TRUE(statement);
            AENode* parent = FindKind(statement.get(), c.m_parentType);
            ASSERT_NE(nullptr, parent);
            // Holds addresses of nodes and parents, which stay comparable because CheckSlot puts
            // back the very node it took.
            const auto before = KelvoTest::Snapshot(statement.get());
            c.m_check(parent);
            // Covers the whole statement, where CheckSlot looks at one slot: a node moved, lost or
            // given another parent elsewhere makes the lists differ.
            EXPECT_EQ(before, KelvoTest::Snapshot(statement.get())) << "the slot holds its child again";
        }
    }
}

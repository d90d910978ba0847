/*
 * Checks the two ways AENodeExtractor takes a filter out of a tree: one operand out of an AND, and
 * the whole condition out of a selection or join. Both tests walk a table of SQL texts, build a
 * statement for each, find nodes by kind and call the extractor under CaptureFailure. They then
 * read the piece taken as well as what the tree still holds, so a condition that is lost or left
 * in both places shows up.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AENodeExtractor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "AEOptimizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::CaptureFailure;
    using KelvoTest::DescribeCondition;
    using KelvoTest::Failure;
    using KelvoTest::FindKind;

    /// The condition a selection or join holds, as text.
    std::string HeldCondition(AENode* in_holder)
    {
        AERelationalExpr* relation = in_holder->GetAsRelationalExpr();
        // Every kind but a join is read as a selection, so callers may pass just these two.
        return DescribeCondition((AE_NT_RX_JOIN == in_holder->GetNodeType()) ? relation->GetAsJoin()->GetJoinCond()
                                                                             : relation->GetAsSelect()->GetSelectCond());
    }

    class NodeExtractorTest : public KelvoTest::OptimizerFixture
    {
    };

    TEST_F(NodeExtractorTest, FilterOutOfABooleanNode)
    {
        struct Case
        {
            const char16_t* m_text;
            AENodeType m_holderType;         // the selection or join whose condition is looked at
            AENodeType m_fromType;           // the node extracted from (first of its kind)
            std::uint32_t m_filterChild;     // the filter's position below it
            const char* m_extracted;         // null: nothing taken
            const char* m_heldAfter;         // the holder's condition afterwards
            const char* m_error;             // null: no refusal
        };
        // Operand positions follow the built tree, not the text: in the fourth row the OR, written
        // second, sits at position 0, so it is the one taken and AND(EQ(a;1),EQ(b;2)) stays. The
        // fifth row asks an OR for an operand and expects no error, a null result and an unchanged
        // condition, since dropping one branch of an OR would change which rows match.
        const std::vector<Case> cases = {
            {u"SELECT a FROM t WHERE a = 1 AND b = 2", AE_NT_RX_SELECT, AE_NT_BX_AND, 0, "EQ(a;1)", "EQ(b;2)", nullptr},
            {u"SELECT a FROM t WHERE a = 1 AND b = 2", AE_NT_RX_SELECT, AE_NT_BX_AND, 1, "EQ(b;2)", "EQ(a;1)", nullptr},
            {u"SELECT a FROM t JOIN u ON a = x AND b = y", AE_NT_RX_JOIN, AE_NT_BX_AND, 1, "EQ(b;y)", "EQ(a;x)", nullptr},
            {u"SELECT a FROM t WHERE (a = 1 AND b = 2) AND (c = 3 OR d = 4)", AE_NT_RX_SELECT, AE_NT_BX_AND, 0, "OR(EQ(c;3),EQ(d;4))",
             "AND(EQ(a;1),EQ(b;2))", nullptr},
            {u"SELECT a FROM t WHERE (a = 1 AND b = 2) AND (c = 3 OR d = 4)", AE_NT_RX_SELECT, AE_NT_BX_OR, 0, nullptr,
             "AND(OR(EQ(c;3),EQ(d;4)),AND(EQ(a;1),EQ(b;2)))", nullptr},
            // An AND under NOT has no place for its remaining operand: refused before anything
            // is taken.
            {u"SELECT a FROM t WHERE NOT (a = 1 AND b = 2)", AE_NT_RX_SELECT, AE_NT_BX_AND, 0, nullptr, "NOT(AND(EQ(a;1),EQ(b;2)))", "InvalidOperation"},
            {u"SELECT a FROM t WHERE a IN (1, 2)", AE_NT_RX_SELECT, AE_NT_BX_IN, 0, nullptr, "IN(a;1,2)", "InvalidArgument"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_TRUE(statement);
            AENode* holder = FindKind(statement.get(), c.m_holderType);
            // The search starts at the holder, so an AND elsewhere in the statement cannot be
            // picked; with nested ANDs, pre-order gives the outer one.
            AENode* from = FindKind(holder, c.m_fromType);
            ASSERT_TRUE(holder && from);
            // The operands of an IN are not boolean expressions, so that row passes the IN itself
            // as the filter.
            AEBooleanExpr* filter = (AE_NT_BX_IN == c.m_fromType) ? from->GetAsBooleanExpr() : from->GetChild(c.m_filterChild)->GetAsBooleanExpr();
            AEBooleanExprPtr extracted;
            const Failure failure = CaptureFailure([&] { extracted = AENodeExtractor::ExtractFilterFromBooleanExpr(from->GetAsBooleanExpr(), filter); });
            // A call that succeeds leaves the key empty, so one comparison covers both outcomes.
            EXPECT_EQ((nullptr == c.m_error) ? "" : c.m_error, failure.m_keyOrText);
            EXPECT_EQ((nullptr == c.m_extracted) ? "" : c.m_extracted, extracted ? DescribeCondition(extracted.get()) : "");
            // Checked after a refusal too, which must leave the condition as it was.
            EXPECT_EQ(c.m_heldAfter, HeldCondition(holder));
        }
    }

    // Taking the whole condition must not leave the holder with an empty slot: a TRUE node takes
    // its place.
    TEST_F(NodeExtractorTest, WholeConditionLeavesAMarkedTrue)
    {
        struct Case
        {
            const char16_t* m_text;
            AENodeType m_type;
            const char* m_extracted;
        };
        // The projection holds no condition of its own, so the extractor must refuse it with
        // InvalidArgument.
        const std::vector<Case> cases = {
            {u"SELECT a FROM t WHERE a = 1", AE_NT_RX_SELECT, "EQ(a;1)"},
            {u"SELECT a FROM t JOIN u ON a = x", AE_NT_RX_JOIN, "EQ(a;x)"},
            {u"SELECT a FROM t", AE_NT_RX_PROJECT, nullptr},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_TRUE(statement);
            AENode* node = FindKind(statement.get(), c.m_type);
            ASSERT_NE(nullptr, node);
            AEBooleanExprPtr extracted;
            const Failure failure = CaptureFailure([&] { extracted = AENodeExtractor::ExtractFilterFromRelationalExpr(node->GetAsRelationalExpr()); });
            if (nullptr == c.m_extracted)
            {
                EXPECT_EQ("InvalidArgument", failure.m_keyOrText);
                continue;
            }
            ASSERT_TRUE(extracted);
            EXPECT_EQ(c.m_extracted, DescribeCondition(extracted.get()));
            const AEBooleanExpr* left = (AE_NT_RX_JOIN == c.m_type) ? node->GetAsRelationalExpr()->GetAsJoin()->GetJoinCond()
                                                                    : node->GetAsRelationalExpr()->GetAsSelect()->GetSelectCond();
            EXPECT_EQ(AE_NT_BX_BOOLEAN_TRUE, left->GetNodeType());
            EXPECT_TRUE(left->IsOptimized());
            // The new TRUE must point back to its holder, or a walk up the tree from it would go
            // astray.
            EXPECT_EQ(node, left->GetParent());
        }
    }
}

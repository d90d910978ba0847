/*
 * Tests a walker that splits a WHERE condition into the clauses joined by its ANDs, hands them out
 * from left to right and can remove them from the tree as it goes. The fixture builds a statement
 * from SQL text and detaches its condition into a local owner. The walker is given that owner's
 * address, so it can replace the root or empty the owner when clauses go. Expected trees and
 * clauses are compared as text, and misuse is checked through the key of the captured failure. A
 * last test builds very deep AND chains by hand, without the parser.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AECNFWalker.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "AEOptimizerTestSupport.h"
#include "SmallStack.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::CaptureFailure;
    using KelvoTest::DescribeCondition;
    using KelvoTest::FindKind;

    class CNFWalkerTest : public KelvoTest::OptimizerFixture
    {
    protected:
        /// The WHERE condition of the text, taken out of its selection (which stays in
        /// m_statement and gets the condition back at the end when one is left).
        AEBooleanExprPtr TakeWhere(const char16_t* in_text)
        {
            m_statement = Build(in_text);
            // A googletest ASSERT can't be used in a function that returns a value, so a failed
            // build is recorded here and then leads to a null selection and an empty condition.
            EXPECT_TRUE(m_statement);
            m_select = m_statement ? FindKind(m_statement.get(), AE_NT_RX_SELECT)->GetAsRelationalExpr()->GetAsSelect() : nullptr;
            return m_select ? m_select->TakeSelectCond() : nullptr;
        }

        // An empty condition is skipped, which leaves the selection without one.
        void GiveBack(AEBooleanExprPtr in_condition)
        {
            if (in_condition)
            {
                m_select->SetSelectCond(std::move(in_condition));
            }
        }

        /// ((a = 1 AND b = 2) AND (c = 3 OR d = 4)) in that shape: the builder puts the OR
        /// first, so the operands of the outer AND are swapped back.
        AEBooleanExprPtr TakeExample()
        {
            AEBooleanExprPtr condition = TakeWhere(u"SELECT a FROM t WHERE (a = 1 AND b = 2) AND (c = 3 OR d = 4)");
            EXPECT_EQ("AND(OR(EQ(c;3),EQ(d;4)),AND(EQ(a;1),EQ(b;2)))", DescribeCondition(condition.get()));
            auto& root = *condition->GetAsBinaryBooleanExpr();
            // The left operand is held in a local first, so that moving the right one into its
            // slot doesn't destroy it. The root node itself stays in place, which keeps the
            // reference valid.
            AEBooleanExprPtr disjunction = root.TakeLeftOperand();
            root.SetLeftOperand(root.TakeRightOperand());
            root.SetRightOperand(std::move(disjunction));
            return condition;
        }

        // Owns the tree that m_select points into; a second TakeWhere replaces both.
        std::unique_ptr<AEStatement> m_statement;
        AESelect* m_select = nullptr;
    };

    /// The clauses a walk visits, one line each.
    std::vector<std::string> Walk(AECNFWalker& io_walker)
    {
        // Leaves the walker at its end, so a caller must reset it before walking again.
        std::vector<std::string> clauses;
        while (io_walker.HasMoreClauses())
        {
            clauses.push_back(DescribeCondition(io_walker.GetNextClause()));
        }
        return clauses;
    }

    TEST_F(CNFWalkerTest, VisitsTheClausesLeftToRight)
    {
        struct Case
        {
            const char16_t* m_where;
            std::vector<std::string> m_clauses;
        };
        // Clauses come in tree order, not text order: in the third case the OR is first because
        // the builder put it there. An AND below a NOT isn't split, so the last case is one
        // clause.
        const std::vector<Case> cases = {
            {u"SELECT a FROM t WHERE a = 1", {"EQ(a;1)"}},
            {u"SELECT a FROM t WHERE a = 1 OR b = 2", {"OR(EQ(a;1),EQ(b;2))"}},
            {u"SELECT a FROM t WHERE (a = 1 AND b = 2) AND (c = 3 OR d = 4)", {"OR(EQ(c;3),EQ(d;4))", "EQ(a;1)", "EQ(b;2)"}},
            {u"SELECT a FROM t WHERE a = 1 AND (b = 2 AND (c = 3 AND d = 4))", {"EQ(a;1)", "EQ(b;2)", "EQ(c;3)", "EQ(d;4)"}},
            {u"SELECT a FROM t WHERE NOT (a = 1 AND b = 2)", {"NOT(AND(EQ(a;1),EQ(b;2)))"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_where).GetAsUTF8());
            AEBooleanExprPtr condition = TakeWhere(c.m_where);
            // Stops here on an empty condition, which the walker's constructor would refuse.
            ASSERT_TRUE(condition);
            AECNFWalker walker(&condition);
            EXPECT_EQ(c.m_clauses.size(), walker.GetClauseCount());
            EXPECT_EQ(c.m_clauses, Walk(walker));
            EXPECT_EQ("InvalidOperation", CaptureFailure([&] { walker.GetNextClause(); }).m_keyOrText);
            walker.Reset();
            EXPECT_EQ(c.m_clauses, Walk(walker)) << "a reset walks again";
            GiveBack(std::move(condition));
        }
    }

    TEST_F(CNFWalkerTest, RemovingAClauseLetsItsSiblingTakeTheAndsPlace)
    {
        AEBooleanExprPtr condition = TakeExample();
        ASSERT_EQ("AND(AND(EQ(a;1),EQ(b;2)),OR(EQ(c;3),EQ(d;4)))", DescribeCondition(condition.get()));
        AECNFWalker walker(&condition);
        EXPECT_EQ("EQ(a;1)", DescribeCondition(walker.GetNextClause()));
        AEBooleanExpr* b = walker.GetNextClause();
        // With b gone, AND(a, b) has one operand left, so a moves up into the left slot of the
        // outer AND. The removed clause is handed to the caller.
        AEBooleanExprPtr removed = walker.RemoveCurClause();
        EXPECT_EQ(b, removed.get());
        EXPECT_EQ("AND(EQ(a;1),OR(EQ(c;3),EQ(d;4)))", DescribeCondition(condition.get()));
        EXPECT_EQ(condition.get(), condition->GetChild(0)->GetParent()) << "the outer AND holds a directly";
        // A removal uses up the current clause: a second one without a GetNextClause in between
        // fails and leaves the tree unchanged.
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { walker.RemoveCurClause(); }).m_keyOrText);
        EXPECT_EQ("AND(EQ(a;1),OR(EQ(c;3),EQ(d;4)))", DescribeCondition(condition.get()));
        ASSERT_TRUE(walker.HasMoreClauses()) << "the clause after the removed one is still next";
        EXPECT_EQ("OR(EQ(c;3),EQ(d;4))", DescribeCondition(walker.GetNextClause()));
        EXPECT_FALSE(walker.HasMoreClauses());

        // Removing the last clause at the root: the other one becomes the root, parented by
        // the selection once given back.
        walker.RemoveCurClause();
        EXPECT_EQ("EQ(a;1)", DescribeCondition(condition.get()));
        EXPECT_EQ(m_select, condition->GetParent());
        // The walk has already passed a, so it must restart before a can become the current
        // clause.
        walker.Reset();
        walker.GetNextClause();
        AEBooleanExprPtr last = walker.RemoveCurClause();
        EXPECT_FALSE(condition) << "a single clause removed empties the holder";
        EXPECT_EQ(0u, walker.GetClauseCount());
        m_select->SetSelectCond(std::move(last));
    }

    TEST_F(CNFWalkerTest, RemoveAllEmptiesTheHolderAndEmptyHoldersAreRefused)
    {
        AEBooleanExprPtr condition = TakeWhere(u"SELECT a FROM t WHERE a = 1 AND b = 2");
        ASSERT_TRUE(condition);
        AEBooleanExpr* kept = condition.get();
        {
            AECNFWalker walker(&condition);
            // Makes a clause current, so the failure below shows that RemoveAllClauses clears it
            // as well.
            walker.GetNextClause();
            walker.RemoveAllClauses();
            EXPECT_FALSE(condition);
            EXPECT_FALSE(walker.HasMoreClauses());
            EXPECT_EQ("InvalidOperation", CaptureFailure([&] { walker.RemoveCurClause(); }).m_keyOrText);
        }
        EXPECT_NE(nullptr, kept);
        // An owner that holds nothing and a null owner address are both refused with the same key.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AECNFWalker walker(&condition); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AECNFWalker walker(nullptr); }).m_keyOrText);
    }

    // Chains of ANDs as deep as the parser lets a condition be, leaning either way: counted,
    // walked and emptied clause by clause on a small stack.
    TEST(CNFWalkerDeepTest, ChainsAsDeepAsTheParserAllows)
    {
        constexpr std::uint32_t DEPTH = PS_MAX_PARSE_TREE_DEPTH;
        for (const bool leanLeft : {true, false})
        {
            SCOPED_TRACE(leanLeft ? "left-deep" : "right-deep");
            KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [leanLeft] {
                AEBooleanExprPtr chain = std::make_unique<AEBooleanTrue>();
                for (std::uint32_t level = 0; level < DEPTH; ++level)
                {
                    // Each level adds one AND and one leaf to the single starting leaf, so DEPTH
                    // levels give DEPTH + 1 clauses; two levels leaning left give AND(AND(T, T),
                    // T) with three.
                    chain = leanLeft ? std::make_unique<AEAnd>(std::move(chain), std::make_unique<AEBooleanTrue>())
                                     : std::make_unique<AEAnd>(std::make_unique<AEBooleanTrue>(), std::move(chain));
                }
                AECNFWalker walker(&chain);
                EXPECT_EQ(DEPTH + 1, walker.GetClauseCount());
                std::uint32_t removed = 0;
                while (walker.HasMoreClauses())
                {
                    walker.GetNextClause();
                    // Each pass removes the clause just fetched, so the chain shrinks by one AND
                    // at a time until the last leaf goes and the owner is empty.
                    walker.RemoveCurClause();
                    ++removed;
                }
                EXPECT_EQ(DEPTH + 1, removed);
                EXPECT_FALSE(chain);
            });
        }
    }
}

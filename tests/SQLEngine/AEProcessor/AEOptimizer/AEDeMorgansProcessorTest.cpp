#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AEDeMorgansProcessor.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEDisjunctionFactorer.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "AEOptimizerTestSupport.h"
#include "SmallStack.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::DescribeCondition;
    using KelvoTest::FindKind;

    /// Every condition of the tree (a boolean node whose parent is no boolean node), in
    /// pre-order, joined by " | ".
    std::string Conditions(const AENode* in_root)
    {
        std::string text;
        std::vector<const AENode*> pending{in_root};
        while (!pending.empty())
        {
            const AENode* node = pending.back();
            pending.pop_back();
            if (nullptr == node)
            {
                continue;
            }
            if (node->IsBooleanExpr() && ((nullptr == node->GetParent()) || !node->GetParent()->IsBooleanExpr()))
            {
                text += (text.empty() ? "" : " | ") + DescribeCondition(node);
            }
            for (std::uint32_t i = node->GetChildCount(); i > 0; --i)
            {
                pending.push_back(node->GetChild(i - 1));
            }
        }
        return text;
    }

    class DeMorgansProcessorTest : public KelvoTest::OptimizerFixture
    {
    protected:
        DeMorgansProcessorTest()
        {
            Engine().m_tables["w"] = {{u"f", SQL_DOUBLE}, {u"g", SQL_INTEGER}};
        }
    };

    // Every NOT of a statement is pushed to the predicates or dissolved, wherever the condition
    // stands; comparisons in an approximate type and predicates without complement keep theirs.
    TEST_F(DeMorgansProcessorTest, NotsArePushedToThePredicates)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_before;
            const char* m_after;
        };
        const std::vector<Case> cases = {
            {u"SELECT a FROM t WHERE NOT (a = 1 AND b > 2)", "NOT(AND(EQ(a;1),GT(b;2)))", "OR(NE(a;1),LE(b;2))"},
            {u"SELECT a FROM t WHERE NOT (a < 1 OR NOT b IS NULL)", "NOT(OR(LT(a;1),NOT(ISNULL(b))))", "AND(GE(a;1),ISNULL(b))"},
            {u"SELECT a FROM t WHERE NOT (a >= 1 AND NOT (b <= 2 OR c IS NULL))", "NOT(AND(GE(a;1),NOT(OR(LE(b;2),ISNULL(c)))))",
             "OR(LT(a;1),OR(LE(b;2),ISNULL(c)))"},
            {u"SELECT a FROM t WHERE NOT (NOT (NOT (a = 1)))", "NOT(NOT(NOT(EQ(a;1))))", "NE(a;1)"},
            {u"SELECT a FROM t WHERE NOT (NOT (a <> 1))", "NOT(NOT(NE(a;1)))", "NE(a;1)"},
            // NOT (f < 1.5) holds for NaN, f >= 1.5 does not.
            {u"SELECT f FROM w WHERE NOT (f < 1.5)", "NOT(LT(f;1.5))", "NOT(LT(f;1.5))"},
            {u"SELECT f FROM w WHERE NOT (f < 1.5 AND g = 2)", "NOT(AND(LT(f;1.5),EQ(g;2)))", "OR(NOT(LT(f;1.5)),NE(g;2))"},
            {u"SELECT a FROM t WHERE NOT EXISTS (SELECT x FROM u)", "NOT(EXISTS)", "NOT(EXISTS)"},
            {u"SELECT a FROM t WHERE NOT (a IN (1, 2))", "NOT(IN(a;1,2))", "NOT(IN(a;1,2))"},
            {u"SELECT a FROM t WHERE NOT (s LIKE 'a%')", "NOT(LIKE(s;a%))", "NOT(LIKE(s;a%))"},
            {u"SELECT a FROM t WHERE NOT (a > ALL (SELECT x FROM u))", "NOT(ALL_GT(a))", "NOT(ALL_GT(a))"},
            {u"SELECT a FROM t WHERE NOT (a = 1 OR NOT EXISTS (SELECT x FROM u))", "NOT(OR(EQ(a;1),NOT(EXISTS)))", "AND(NE(a;1),EXISTS)"},
            // Sub-queries, joins, CASE and data-changing statements.
            {u"SELECT a FROM t WHERE EXISTS (SELECT x FROM u WHERE NOT (x = 1 OR y = 2))", "EXISTS | NOT(OR(EQ(x;1),EQ(y;2)))",
             "EXISTS | AND(NE(x;1),NE(y;2))"},
            {u"SELECT a FROM t WHERE NOT EXISTS (SELECT x FROM u WHERE NOT (x = 1))", "NOT(EXISTS) | NOT(EQ(x;1))", "NOT(EXISTS) | NE(x;1)"},
            {u"SELECT a FROM t WHERE NOT (a IN (SELECT x FROM u WHERE NOT (y > 1)))", "NOT(IN(a;SUBQUERY)) | NOT(GT(y;1))",
             "NOT(IN(a;SUBQUERY)) | LE(y;1)"},
            {u"SELECT a FROM t JOIN u ON NOT (a = x AND b <> y)", "NOT(AND(EQ(a;x),NE(b;y)))", "OR(NE(a;x),EQ(b;y))"},
            {u"SELECT CASE WHEN NOT (a > 1) THEN b END FROM t", "NOT(GT(a;1))", "LE(a;1)"},
            {u"DELETE FROM t WHERE NOT (a >= 1)", "NOT(GE(a;1))", "LT(a;1)"},
            {u"UPDATE t SET b = 1 WHERE NOT (a <= 1 OR b = 2)", "NOT(OR(LE(a;1),EQ(b;2)))", "AND(GT(a;1),NE(b;2))"},
            {u"MERGE INTO t USING u ON NOT (t.a = u.x) WHEN MATCHED THEN UPDATE SET b = u.y", "NOT(EQ(a;x))", "NE(a;x)"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_TRUE(statement);
            ASSERT_EQ(c.m_before, Conditions(statement.get()));
            AEDeMorgansProcessor::Process(nullptr, statement.get());
            EXPECT_EQ(c.m_after, Conditions(statement.get()));
        }
    }

    TEST_F(DeMorgansProcessorTest, AStatementWithoutNotIsLeftAlone)
    {
        for (const char16_t* text : {u"SELECT a FROM t WHERE a = 1 AND (b = 2 OR c IS NULL)",
                                     u"SELECT a FROM t JOIN u ON a = x WHERE EXISTS (SELECT x FROM u WHERE y < 1)"})
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement = Build(text);
            ASSERT_TRUE(statement);
            const auto before = KelvoTest::Snapshot(statement.get());
            const std::string conditions = Conditions(statement.get());
            AEDeMorgansProcessor::Process(nullptr, statement.get());
            EXPECT_EQ(before, KelvoTest::Snapshot(statement.get()));
            EXPECT_EQ(conditions, Conditions(statement.get()));
        }
    }

    // Conditions as deep as the parser lets a statement nest, rewritten on a small stack: a run
    // of NOTs and a NOT over a chain of ANDs.
    TEST_F(DeMorgansProcessorTest, ConditionsAsDeepAsTheParserAllows)
    {
        constexpr std::uint32_t DEPTH = PS_MAX_PARSE_TREE_DEPTH;
        for (const bool notRun : {true, false})
        {
            SCOPED_TRACE(notRun ? "run of NOTs" : "NOT over ANDs");
            std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t WHERE a = 1");
            ASSERT_TRUE(statement);
            AESelect* select = FindKind(statement.get(), AE_NT_RX_SELECT)->GetAsRelationalExpr()->GetAsSelect();
            KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [&] {
                AEBooleanExprPtr comparison = select->TakeSelectCond();
                AEBooleanExprPtr chain(static_cast<AEBooleanExpr*>(comparison->Clone()));
                for (std::uint32_t level = 0; level < DEPTH; ++level)
                {
                    chain = notRun ? AEBooleanExprPtr(std::make_unique<AENot>(std::move(chain)))
                                   : AEBooleanExprPtr(std::make_unique<AEAnd>(std::move(chain), AEBooleanExprPtr(static_cast<AEBooleanExpr*>(comparison->Clone()))));
                }
                if (!notRun)
                {
                    chain = std::make_unique<AENot>(std::move(chain));
                }
                select->SetSelectCond(std::move(chain));
                AEDeMorgansProcessor::Process(nullptr, statement.get());

                // Even NOTs cancel; otherwise every AND became an OR over negated comparisons.
                std::uint32_t nots = 0;
                std::uint32_t ors = 0;
                std::uint32_t equal = 0;
                std::uint32_t notEqual = 0;
                for (const auto& [node, parent] : KelvoTest::Snapshot(select->GetSelectCond()))
                {
                    (void)parent;
                    switch (node->GetNodeType())
                    {
                        case AE_NT_BX_NOT:
                            ++nots;
                            break;
                        case AE_NT_BX_OR:
                            ++ors;
                            break;
                        case AE_NT_BX_COMPARISON:
                            ++((SE_COMP_EQ == static_cast<const AEComparison*>(node)->GetComparisonType()) ? equal : notEqual);
                            break;
                        default:
                            break;
                    }
                }
                EXPECT_EQ(0u, nots);
                EXPECT_EQ(notRun ? 0u : DEPTH, ors);
                EXPECT_EQ(notRun ? 1u : 0u, equal);
                EXPECT_EQ(notRun ? 0u : DEPTH + 1, notEqual);
            });
            // Freeing the tree recurses per level; that is the tree's own matter, not the pass's.
            statement.reset();
        }
    }

    // A comparison every operand of an OR requires is taken out of the OR, so that a join's
    // equality repeated in each branch becomes the join's condition; what else the branches
    // require stays in the OR, and a branch left with nothing makes the OR true.
    TEST_F(DeMorgansProcessorTest, ComparisonsEveryBranchRequiresLeaveTheOr)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_after;
        };
        const std::vector<Case> cases = {
            {u"SELECT a FROM t JOIN u ON 1 = 1 WHERE (a = x AND b = 1) OR (a = x AND b = 2)", "EQ(1;1) | AND(EQ(a;x),OR(EQ(b;2),EQ(b;1)))"},
            {u"SELECT a FROM t WHERE (a = 1 AND b = 2 AND c > 3) OR (b = 2 AND a = 1) OR (c < 0 AND 1 = a AND b = 2)",
             "AND(EQ(b;2),EQ(a;1))"},
            {u"SELECT a FROM t WHERE (a = 1 AND b = 2) OR a = 1", "EQ(a;1)"},
            // Nothing shared, or shared only in some branches: the OR stands as it was.
            {u"SELECT a FROM t WHERE (a = 1 AND b = 2) OR (a = 2 AND b = 2) OR c = 1", "OR(OR(AND(EQ(a;2),EQ(b;2)),AND(EQ(a;1),EQ(b;2))),EQ(c;1))"},
            // A comparison over a sub-query is read where it was written.
            {u"SELECT a FROM t WHERE (a = (SELECT MAX(x) FROM u) AND b = 1) OR (a = (SELECT MAX(x) FROM u) AND b = 2)",
             "OR(AND(EQ(a;AEValueSubQuery),EQ(b;2)),AND(EQ(a;AEValueSubQuery),EQ(b;1)))"},
            // In a sub-query as well; the inner OR shares c = 1 in two of its three branches only.
            {u"SELECT a FROM t WHERE EXISTS (SELECT x FROM u WHERE (x = a AND y = 1) OR (x = a AND (y = 2 OR (c = 1 AND y = 3) OR (c = 1 AND y = 4))))",
             "EXISTS | AND(EQ(x;a),OR(OR(OR(EQ(y;2),AND(EQ(c;1),EQ(y;3))),AND(EQ(c;1),EQ(y;4))),EQ(y;1)))"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_TRUE(statement);
            AEDisjunctionFactorer::Process(statement.get());
            EXPECT_EQ(c.m_after, Conditions(statement.get()));
        }
    }
}

/*
 * Builds trees as deep as PS_MAX_PARSE_TREE_DEPTH and puts them through cloning, comparison,
 * validation, walking and destruction on a stack of a chosen small size. An operation that spends
 * too much stack on each level overflows there instead of passing unnoticed on a roomy stack. Each
 * test makes its tree, uses it and frees it inside the callable given to RunOnStack, so the whole
 * life of the tree counts against that limit.
 */
#include <sqlext.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETableConstructor.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SmallStack.h"

namespace
{
    using namespace Kelvo::SQLEngine;

    using KelvoTest::RunOnStack;

    /// The stack size for the run: the fixed size, or a smaller one to measure the headroom.
    std::size_t StackBytes()
    {
        // Read as decimal up to the first character that is not a digit, so "64k" gives 64 bytes;
        // text without leading digits gives 0.
        const char* text = std::getenv("KELVO_DEEP_TREE_STACK_BYTES");
        return (nullptr == text) ? KelvoTest::SMALL_STACK_BYTES : static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
    }

    std::uint32_t CountNodes(AENode* in_root)
    {
        std::uint32_t count = 0;
        AETreeWalker walker(in_root);
        while (walker.HasMore())
        {
            walker.GetNext();
            ++count;
        }
        return count;
    }

    class AEDeepTreeTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
        }

        KelvoTest::CountingCoercionHandler m_handler;
    };

    TEST_F(AEDeepTreeTest, AndChainAsDeepAsTheParserAllows)
    {
        constexpr std::uint32_t DEPTH = PS_MAX_PARSE_TREE_DEPTH;
        RunOnStack(StackBytes(), [] {
            AEBooleanExprPtr chain = std::make_unique<AEBooleanTrue>();
            for (std::uint32_t level = 0; level < DEPTH; ++level)
            {
                // The old chain becomes the left operand, so the tree grows down its left side and
                // each pass adds two nodes: an AEAnd and its right leaf.
                chain = std::make_unique<AEAnd>(std::move(chain), std::make_unique<AEBooleanTrue>());
            }
            std::unique_ptr<AENode> copy(chain->Clone());
            EXPECT_TRUE(copy->IsEquivalent(chain.get()));
            EXPECT_TRUE(chain->IsEquivalent(copy.get()));
            copy->Validate();
            // With a depth of 3 there would be 3 AEAnd nodes and 4 leaves, 7 in all.
            EXPECT_EQ(2 * DEPTH + 1, CountNodes(copy.get()));
            // Freed here, still on the small stack, so that destruction is put to the same limit.
            copy.reset();
            chain.reset();
        });
    }

    TEST_F(AEDeepTreeTest, PlusChainAsDeepAsTheParserAllows)
    {
        constexpr std::uint32_t DEPTH = PS_MAX_PARSE_TREE_DEPTH;
        // The lambda captures this pointer by value; the handler itself belongs to the fixture,
        // which outlives the chain.
        KelvoTest::CountingCoercionHandler* handler = &m_handler;
        RunOnStack(StackBytes(), [handler] {
            AEValueExprPtr chain = KelvoTest::Column(u"x", SQL_INTEGER);
            for (std::uint32_t level = 0; level < DEPTH; ++level)
            {
                chain = AEValueExprPtr(new AEAdd(handler, chain, KelvoTest::Column(u"y", SQL_INTEGER)));
            }
            // INTEGER plus INTEGER must still be INTEGER at the root, after DEPTH additions.
            EXPECT_EQ(SQL_INTEGER, chain->GetMetadata()->GetSqlType());
            AEValueExprPtr copy(chain->Clone()->GetAsValueExpr());
            EXPECT_TRUE(copy->IsEquivalent(chain.Get()));
            copy->Validate();
            EXPECT_EQ(2 * DEPTH + 1, CountNodes(copy.Get()));
            copy = AEValueExprPtr();
            chain = AEValueExprPtr();
        });
    }

    TEST_F(AEDeepTreeTest, StatementCloneCheckAndResetOfADeepCondition)
    {
        constexpr std::uint32_t DEPTH = PS_MAX_PARSE_TREE_DEPTH;
        RunOnStack(StackBytes(), [] {
            AEBooleanExprPtr chain = std::make_unique<AEBooleanTrue>();
            for (std::uint32_t level = 0; level < DEPTH; ++level)
            {
                chain = std::make_unique<AEAnd>(std::move(chain), std::make_unique<AEBooleanTrue>());
            }
            auto row = std::make_unique<AETableConstructor>(KelvoTest::List({KelvoTest::Literal(PS_LITERAL_USINT, "1")}));
            // The condition moves into the select and the select into the query, so query owns the
            // whole deep tree until the lambda ends.
            AEQuery query(std::make_unique<AESelect>(std::move(row), std::move(chain)));
            std::unique_ptr<AENode> copy(query.Clone());
            copy->GetAsStatement()->ResetForExecution();
            EXPECT_TRUE(copy->GetAsStatement()->GetDataNeededRelations().empty());
            // Compared with the original's count, not with 2 * DEPTH + 1, because the statement,
            // the select and its one-row table add nodes of their own.
            EXPECT_EQ(CountNodes(&query), CountNodes(copy.get()));
            copy.reset();
        });
    }
}

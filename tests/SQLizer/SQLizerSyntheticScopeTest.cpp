#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLizer/SQLizerQueryScope.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "SQLizerTestSupport.h"
#include "SmallStack.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLizer;
    using Kelvo::Support::kelvo_wstring;

    /// Asks for a derived table around every join that is an operand of another join, as a
    /// server without nested joins needs.
    class NestedJoinAnalyzer : public SQLizerAETreeAnalyzer
    {
    public:
        void AnalyzeNode(AENode* in_node) override
        {
            if ((AE_NT_RX_JOIN == in_node->GetNodeType()) && (nullptr != in_node->GetParent()) &&
                (AE_NT_RX_JOIN == in_node->GetParent()->GetNodeType()))
            {
                m_scopeManager->RequestSyntheticScope(in_node);
            }
        }
    };

    /// NestedJoinAnalyzer limited to the kinds it was given, counting the nodes each hook sees.
    class LimitedNestedJoinAnalyzer : public NestedJoinAnalyzer
    {
    public:
        LimitedNestedJoinAnalyzer(std::initializer_list<AENodeType> in_kinds, int& io_nodes, int& io_otherKinds) :
            m_nodes(io_nodes), m_otherKinds(io_otherKinds)
        {
            SetAnalyzedKinds(in_kinds);
        }

        void AnalyzeNode(AENode* in_node) override
        {
            ++m_nodes;
            m_otherKinds += (AE_NT_RX_JOIN == in_node->GetNodeType()) ? 0 : 1;
            NestedJoinAnalyzer::AnalyzeNode(in_node);
        }

        void AnalyzeNodeInScope(AENode* in_node, SQLizerQueryScope* /* in_scope */) override
        {
            m_otherKinds += (AE_NT_RX_JOIN == in_node->GetNodeType()) ? 0 : 1;
        }

    private:
        int& m_nodes;
        int& m_otherKinds;
    };

    class SQLizerSyntheticScopeTest : public KelvoTest::SQLizerFixture
    {
    };

    TEST_F(SQLizerSyntheticScopeTest, AnAnalyzerThatNamesItsKindsSeesOnlyThoseAndShapesTheSameText)
    {
        ASSERT_TRUE(Prepare(u"SELECT a, v FROM t JOIN u ON a = c JOIN s ON d = 1"));
        const auto write = [&](std::unique_ptr<SQLizerAETreeAnalyzer> in_analyzer) {
            SQLizerBase generator(nullptr, m_statementTree.get(), std::move(in_analyzer), nullptr, nullptr, "");
            std::string text;
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { generator.Generate(text); });
            EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            return text;
        };
        const std::string unlimited = write(std::make_unique<NestedJoinAnalyzer>());
        // Two joins; a list longer than the analyzer keeps means every kind again.
        const struct
        {
            std::initializer_list<AENodeType> m_kinds;
            bool m_onlyJoins;
        } cases[] = {
            {{AE_NT_RX_JOIN}, true},
            {{AE_NT_RX_UNION, AE_NT_RX_JOIN}, true},
            {{AE_NT_RX_UNION, AE_NT_RX_TABLE, AE_NT_RX_PROJECT, AE_NT_VX_COLUMN, AE_NT_RX_JOIN}, false},
        };
        for (const auto& limited : cases)
        {
            int nodes = 0;
            int otherKinds = 0;
            EXPECT_EQ(unlimited, write(std::make_unique<LimitedNestedJoinAnalyzer>(limited.m_kinds, nodes, otherKinds)));
            if (limited.m_onlyJoins)
            {
                EXPECT_EQ(2, nodes);
                EXPECT_EQ(0, otherKinds);
            }
            else
            {
                EXPECT_LT(2, nodes);
                EXPECT_LT(0, otherKinds);
            }
        }
    }

    TEST_F(SQLizerSyntheticScopeTest, ANestedJoinBecomesADerivedTableThatListsTheColumnsUsedAbove)
    {
        ASSERT_TRUE(Prepare(u"SELECT a, v FROM t JOIN u ON a = c JOIN s ON d = 1"));
        SQLizerBase generator(nullptr, m_statementTree.get(), std::make_unique<NestedJoinAnalyzer>(), nullptr, nullptr, "");
        std::string text;
        const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { generator.Generate(text); });
        ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText << " " << (failure.m_parameters.empty() ? "" : failure.m_parameters[0]);
        EXPECT_EQ(
            R"(SELECT "C_53"."C_2", "C_73"."v"  FROM  ( SELECT  "C_74"."a" AS "C_43", "C_75"."c" AS "C_0", "C_75"."d" AS "C_1", "C_74"."a" AS "C_2"  FROM "t"  AS "C_74" INNER JOIN "u"  AS "C_75" ON ("C_74"."a" = "C_75"."c")   )AS "C_53" INNER JOIN "s"  AS "C_73" ON ("C_53"."C_1" = 1)  )",
            text);
        SQLizerQueryScopeManager& manager = generator.GetScopeManager();
        ASSERT_EQ(3u, manager.GetScopes().size());
        const SQLizerQueryScope& synthetic = *manager.GetScopes()[2];
        EXPECT_TRUE(synthetic.IsSynthetic());
        EXPECT_TRUE(synthetic.WrapsJoin());
        EXPECT_EQ("C_53", static_cast<const SQLizerSyntheticQueryScope&>(synthetic).GetName());
        // Every column reference of the wrapped join's tables is listed, in tree order: the
        // two of the inner ON, d of the outer ON and the selected a.
        std::vector<std::string> exposed;
        for (const AEColumn* column : synthetic.GetExposedColumns().GetNodes())
        {
            exposed.push_back(column->GetName().GetAsUTF8());
        }
        EXPECT_EQ((std::vector<std::string>{"a", "c", "d", "a"}), exposed);
    }

    TEST_F(SQLizerSyntheticScopeTest, AChainOfJoinsEachInADerivedTableIsWrittenOnASmallStack)
    {
        // Every join of the chain but the top one is its parent's left operand and becomes a
        // derived table: the chain is written in one loop with a derived table per link,
        // not a call per link, on a thread with an application's small stack.
        constexpr int JOINS = 300;
        std::u16string text = u"SELECT t0.a FROM t t0";
        for (int join = 1; join <= JOINS; ++join)
        {
            const std::string next = "t" + std::to_string(join);
            const std::string link = " JOIN t " + next + " ON t" + std::to_string(join - 1) + ".a = " + next + ".a";
            text += std::u16string(link.begin(), link.end());
        }
        ASSERT_TRUE(Prepare(text.c_str()));
        SQLizerBase generator(nullptr, m_statementTree.get(), std::make_unique<NestedJoinAnalyzer>(), nullptr, nullptr, "");
        std::string written;
        KelvoTest::Failure failure;
        KelvoTest::RunOnStack(256 * 1024, [&] { failure = KelvoTest::CaptureFailure([&] { generator.Generate(written); }); });
        ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        const auto count = [&](const std::string& in_part) {
            int found = 0;
            for (std::size_t at = written.find(in_part); std::string::npos != at; at = written.find(in_part, at + 1))
            {
                ++found;
            }
            return found;
        };
        EXPECT_EQ(JOINS, count(" INNER JOIN "));
        // One derived table per join below the top one, each closed and named.
        EXPECT_EQ(JOINS - 1, count(" )AS "));
        EXPECT_EQ(JOINS, count(" FROM "));
    }
}

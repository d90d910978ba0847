#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SQLizer/SQLizerBase.h"
#include "SQLizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLizer;
    using Kelvo::SQLEngine::AEStatement;

    /// A generator's tables, levels and name set come from the last generator its thread
    /// dropped: whatever statement that one wrote, and wherever it was dropped, the next text
    /// is the one a generator with records of its own writes.
    class KeptRecordsTest : public KelvoTest::SQLizerFixture
    {
    protected:
        void SetUp() override
        {
            SQLizerFixture::SetUp();
            // Set operations (column classes), derived tables and subqueries (levels and
            // their names), joins (joined columns), many items (a name set past its few names)
            // and the plainest statement, in an order where each leaves something behind.
            const char16_t* const texts[] = {
                u"SELECT a FROM t UNION SELECT c FROM u",
                u"SELECT 1",
                u"SELECT x.a, y.c FROM t x JOIN u y ON x.a = y.c WHERE x.b > 2 ORDER BY x.a",
                u"SELECT q.a FROM (SELECT a, b FROM t WHERE b IN (SELECT c FROM u)) q",
                u"SELECT a, b, a + b, a * 2, b - 1, a, b, 3, 4, 5, a + 1, b + 1 FROM t",
                u"SELECT a, b FROM t EXCEPT SELECT c, d FROM u",
                u"SELECT DISTINCT a FROM t, u WHERE a = c",
            };
            for (const char16_t* text : texts)
            {
                std::unique_ptr<AEStatement> tree;
                const KelvoTest::Failure failure = KelvoTest::BuildStatement(Engine(), text, tree);
                ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                ASSERT_TRUE(tree);
                m_trees.push_back(std::move(tree));
            }
            // The texts of generators each made on a thread of its own, which keeps nothing yet.
            for (const auto& tree : m_trees)
            {
                std::string text;
                std::thread([&] { text = Write(tree.get()); }).join();
                m_expected.push_back(text);
            }
        }

        static std::unique_ptr<SQLizerBase> Make(AEStatement* in_tree)
        {
            return std::make_unique<SQLizerBase>(nullptr, in_tree, std::make_unique<SQLizerAETreeAnalyzer>(), nullptr, nullptr, "");
        }

        /// The text, and the levels the generation left (none of an earlier statement's).
        static std::string Write(AEStatement* in_tree)
        {
            return Written(*Make(in_tree));
        }

        static std::string Written(SQLizerBase& io_generator)
        {
            std::string text;
            io_generator.Generate(text);
            return text + " / levels " + std::to_string(io_generator.GetScopeManager().GetScopes().size());
        }

        std::vector<std::unique_ptr<AEStatement>> m_trees;
        std::vector<std::string> m_expected;
    };

    TEST_F(KeptRecordsTest, ATextIsTheSameWhateverTheThreadsLastGeneratorWrote)
    {
        ASSERT_EQ(m_trees.size(), m_expected.size());
        // Every statement after every other one, and after itself.
        for (std::size_t before = 0; before < m_trees.size(); ++before)
        {
            for (std::size_t i = 0; i < m_trees.size(); ++i)
            {
                SCOPED_TRACE(m_expected[before] + " then " + m_expected[i]);
                Write(m_trees[before].get());
                EXPECT_EQ(m_expected[i], Write(m_trees[i].get()));
            }
        }
        // A generator that wrote nothing gives its records back as it got them, and one made
        // while another lives writes with records of its own; both texts are whole.
        Make(m_trees[0].get());
        std::unique_ptr<SQLizerBase> first = Make(m_trees[2].get());
        std::unique_ptr<SQLizerBase> second = Make(m_trees[3].get());
        const std::string firstText = Written(*first);
        const std::string secondText = Written(*second);
        first.reset();
        EXPECT_EQ(m_expected[3], Write(m_trees[3].get()));
        second.reset();
        EXPECT_EQ(m_expected[2], firstText);
        EXPECT_EQ(m_expected[3], secondText);
        EXPECT_EQ(m_expected[4], Write(m_trees[4].get()));
    }

    TEST_F(KeptRecordsTest, AGeneratorDroppedOnAnotherThreadLeavesBothThreadsWritingTheSameTexts)
    {
        // Made and written here, dropped on another thread, which keeps its records: both
        // threads then write every statement as before (one after the other: the trees are
        // shared).
        for (std::size_t i = 0; i < m_trees.size(); ++i)
        {
            std::unique_ptr<SQLizerBase> generator = Make(m_trees[i].get());
            EXPECT_EQ(m_expected[i], Written(*generator));
            std::vector<std::string> other(m_trees.size());
            std::thread dropper([&] {
                generator.reset();
                for (std::size_t j = 0; j < m_trees.size(); ++j)
                {
                    other[j] = Write(m_trees[j].get());
                }
            });
            dropper.join();
            std::vector<std::string> here(m_trees.size());
            for (std::size_t j = 0; j < m_trees.size(); ++j)
            {
                here[j] = Write(m_trees[j].get());
            }
            EXPECT_EQ(m_expected, here);
            EXPECT_EQ(m_expected, other);
        }
    }
}

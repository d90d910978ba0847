#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIConnProperties.h"
#include "PSGrammarTestSupport.h"
#include "ParserTestSupport.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSNodeArena.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLEngine/Parser/PSThreadKept.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    /// The first identifier of the tree in pre-order.
    const PSIdentifierParseNode* FirstIdentifierOf(const PSParseNode* in_top)
    {
        std::vector<const PSParseNode*> pending{in_top};
        while (!pending.empty())
        {
            const PSParseNode* node = pending.back();
            pending.pop_back();
            if (PS_DT_IDENTIFIER == node->GetDataType())
            {
                return static_cast<const PSIdentifierParseNode*>(node);
            }
            for (std::uint32_t i = node->GetChildCount(); i > 0; --i)
            {
                pending.push_back(node->GetChild(i - 1));
            }
        }
        return nullptr;
    }

    TEST(NodeArena, AChainOfAMillionNodesGoesWithoutRecursionOnASmallStack)
    {
        // A recursive teardown of this chain would need far more than the thread's stack.
        KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [] {
            PSNodeArena arena;
            constexpr std::size_t LEVELS = 1000000;
            PSNonTerminalParseNode* top = arena.Make<PSNonTerminalParseNode>(PS_NT_VALUE_LIST);
            PSNonTerminalParseNode* bottom = top;
            for (std::size_t i = 1; i < LEVELS; ++i)
            {
                PSNonTerminalParseNode* next = arena.Make<PSNonTerminalParseNode>(PS_NT_VALUE_LIST);
                bottom->AddChild(next);
                bottom = next;
            }
            // A list past the children held in the node itself owns an array of its own.
            for (int i = 0; i < 10; ++i)
            {
                bottom->AddChild(arena.Make<PSLiteralParseNode>(std::to_string(i).c_str(), PS_LITERAL_USINT));
            }
            auto root = std::make_unique<PSRootParseNode>(*top, std::move(arena));
            EXPECT_EQ(0U, arena.GetNodeCount());
            EXPECT_EQ(LEVELS + 10, root->GetNodeCount());
            root.reset();
        });
    }

    TEST(NodeArena, DeletingAnArenaNodeLeavesItToTheArena)
    {
        PSNodeArena arena;
        PSParseNode* name = arena.Make<PSIdentifierParseNode>(kelvo_wstring(u"kept"), false);
        delete name;
        EXPECT_EQ("kept", name->ToString().GetAsUTF8());
        EXPECT_EQ(1U, arena.GetNodeCount());

        // A node of the heap is still deleted as before.
        std::unique_ptr<PSParseNode> heap = std::make_unique<PSIdentifierParseNode>(kelvo_wstring(u"heap"), false);
        EXPECT_FALSE(PSNodeArena::IsArenaNode(*heap));
        EXPECT_TRUE(PSNodeArena::IsArenaNode(*name));
    }

    TEST(NodeArena, NodesGivenATextOrALongListReleaseThemWithTheArena)
    {
        // Interior, null and flag nodes, names still in their lexed bytes and short literals
        // hold nothing when made, and the arena forgets them without their destructors; a
        // text set on one, made when asked for, or a list grown past the node, must still be
        // released (the sanitizer build reports a leak otherwise).
        PSNodeArena arena;
        const kelvo_wstring text(std::u16string(200, u'x'));
        const std::string_view lexed = arena.CopyText(std::string(200, 'n'));
        auto* asked = arena.Make<PSIdentifierParseNode>(lexed, false);
        EXPECT_EQ(200U, asked->ToString().GetLength());
        arena.Make<PSIdentifierParseNode>(lexed, false)->SetStringValue(text);
        auto* shortLiteral = arena.Make<PSLiteralParseNode>("12", PS_LITERAL_USINT);
        EXPECT_EQ("12", shortLiteral->ToString().GetAsUTF8());
        arena.Make<PSLiteralParseNode>("3", PS_LITERAL_USINT)->SetStringValue(text);
        // Never asked for: nothing to release.
        arena.Make<PSIdentifierParseNode>(lexed, false);
        arena.Make<PSLiteralParseNode>("4", PS_LITERAL_USINT);
        PSParseNode* null = arena.Make<PSNullParseNode>();
        null->SetStringValue(text);
        PSParseNode* flag = arena.Make<PSFlagParseNode>(PS_NT_SET_QUANTIFIER, PS_FLAG_ALL);
        flag->SetStringValue(text);
        PSNonTerminalParseNode* named = arena.Make<PSNonTerminalParseNode>(PS_NT_VALUE_LIST);
        named->SetStringValue(text);
        PSNonTerminalParseNode* list = arena.Make<PSNonTerminalParseNode>(PS_NT_VALUE_LIST);
        for (int i = 0; i < 100; ++i)
        {
            ASSERT_TRUE(list->TryAppend(null));
        }
        EXPECT_EQ(100U, list->GetChildCount());
        arena.Clear();
        EXPECT_EQ(0U, arena.GetNodeCount());
    }

    /// A node that counts its destructions; made with nothing to release or not, and told
    /// later that it took something.
    class CountedNode final : public PSParseNode
    {
    public:
        CountedNode(int& io_destroyed, bool in_startsEmpty) : m_destroyed(io_destroyed)
        {
            if (in_startsEmpty)
            {
                SetNothingToRelease();
            }
        }

        ~CountedNode() override
        {
            ++m_destroyed;
        }

        void TakeSomething()
        {
            TakesSomethingToRelease();
        }

        PSDataType GetDataType() const override
        {
            return PS_DT_NULL;
        }

        void AcceptVisitor(PSParseNodeVisitor*) override
        {
        }

        std::unique_ptr<PSParseNode> Clone() const override
        {
            return nullptr;
        }

    private:
        int& m_destroyed;
    };

    TEST(NodeArena, TheTeardownDestroysExactlyTheNodesThatHoldSomething)
    {
        // Nodes spread over several blocks; some hold something from the start, some take it
        // later (twice, for some), some after the arena moved into a root. Each of those is
        // destroyed once, and the rest not at all.
        for (const bool isMovedFirst : {false, true})
        {
            SCOPED_TRACE(isMovedFirst);
            int destroyed = 0;
            int expected = 0;
            PSNodeArena arena;
            std::vector<CountedNode*> late;
            constexpr int NODES = 3000;
            for (int i = 0; i < NODES; ++i)
            {
                const bool startsEmpty = (0 != i % 3);
                CountedNode* node = arena.Make<CountedNode>(destroyed, startsEmpty);
                expected += startsEmpty ? 0 : 1;
                if (1 == i % 3)
                {
                    late.push_back(node);
                    ++expected;
                }
            }
            ASSERT_GT(arena.GetReservedBytes(), 2U * 16 * 1024);
            std::unique_ptr<PSRootParseNode> root;
            if (isMovedFirst)
            {
                root = std::make_unique<PSRootParseNode>(*late.front(), std::move(arena));
            }
            for (std::size_t i = 0; i < late.size(); ++i)
            {
                late[i]->TakeSomething();
                if (0 == i % 2)
                {
                    late[i]->TakeSomething();
                }
            }
            EXPECT_EQ(0, destroyed);
            root.reset();
            arena.Clear();
            EXPECT_EQ(expected, destroyed);
        }
    }

    TEST(NodeArena, NodesMadeInRoomTakenTogetherAreCountedAndTornDownAsOthersAre)
    {
        // Runs of nodes carved out of one room taken at once, between nodes made one by one:
        // each is counted, and torn down once if it holds something (from the start or
        // later), as a node Make made. A run that does not fit the newest block takes nothing.
        int destroyed = 0;
        int expected = 0;
        PSNodeArena arena;
        std::vector<CountedNode*> late;
        constexpr std::size_t NODE_BYTES = PSNodeArena::NodeBytes<CountedNode>();
        constexpr int RUNS = 200;
        constexpr int RUN_NODES = 7;
        std::size_t made = 0;
        for (int run = 0; run < RUNS; ++run)
        {
            arena.Make<CountedNode>(destroyed, true);
            ++made;
            char* room = arena.TakeRoomForNodes(RUN_NODES * NODE_BYTES);
            for (int single = 0; (nullptr == room) && (single <= RUN_NODES); ++single)
            {
                // The block's end: single nodes fill it until one starts a block, which the
                // run then fits.
                arena.Make<CountedNode>(destroyed, true);
                ++made;
                room = arena.TakeRoomForNodes(RUN_NODES * NODE_BYTES);
            }
            ASSERT_NE(nullptr, room) << run;
            char* const end = room + (RUN_NODES * NODE_BYTES);
            for (int i = 0; i < RUN_NODES; ++i)
            {
                const bool startsEmpty = (0 != i % 2);
                CountedNode* node = arena.MakeAt<CountedNode>(room, destroyed, startsEmpty);
                expected += startsEmpty ? 0 : 1;
                if (1 == i % 4)
                {
                    late.push_back(node);
                    ++expected;
                }
            }
            EXPECT_EQ(end, room) << run;
        }
        made += RUNS * RUN_NODES;
        ASSERT_GT(arena.GetReservedBytes(), 2U * 16 * 1024);
        EXPECT_EQ(made, arena.GetNodeCount());
        EXPECT_EQ(nullptr, arena.TakeRoomForNodes(arena.GetReservedBytes()));
        EXPECT_EQ(made, arena.GetNodeCount());
        for (CountedNode* node : late)
        {
            node->TakeSomething();
        }
        EXPECT_EQ(0, destroyed);
        arena.Clear();
        EXPECT_EQ(expected, destroyed);
    }

    TEST(NodeArena, ARootMadeInItsArenaTakesNoBlockAndGoesWithItsNodes)
    {
        // With room left in the newest block the root lies there, else on the heap: either
        // way the arena takes no block more, the root holds every node, and its teardown
        // destroys each node that holds something once.
        struct Case
        {
            const char* m_name;
            bool m_fillsTheBlock;
        };
        const Case cases[] = {{"room left", false}, {"block full", true}};
        for (const Case& row : cases)
        {
            int destroyed = 0;
            PSNodeArena arena;
            CountedNode* top = arena.Make<CountedNode>(destroyed, false);
            arena.Make<CountedNode>(destroyed, true)->TakeSomething();
            arena.Make<CountedNode>(destroyed, true);
            while (row.m_fillsTheBlock && (nullptr != arena.TakeRoomForNodes(sizeof(void*))))
            {
            }
            const std::size_t reserved = arena.GetReservedBytes();
            std::unique_ptr<PSRootParseNode> root = PSRootParseNode::MakeInArena(*top, std::move(arena));
            EXPECT_EQ(0U, arena.GetNodeCount()) << row.m_name;
            EXPECT_EQ(top, root->GetRootNode()) << row.m_name;
            EXPECT_EQ(3U, root->GetNodeCount()) << row.m_name;
            EXPECT_EQ(reserved, root->GetArenaBytes()) << row.m_name;
            EXPECT_EQ(0, destroyed) << row.m_name;
            root.reset();
            EXPECT_EQ(2, destroyed) << row.m_name;
        }
    }

    TEST(NodeArena, ARootInItsArenaGivesItsFirstBlockBackToTheThreadWhileItHasRoom)
    {
        // A root made in its arena: its teardown destroys the nodes that hold something once
        // and gives the arena's first block back to the thread (a later block is freed);
        // once the thread keeps all it may, that block is freed too.
        PSThreadKept* const kept = PSGetThreadKept();
        ASSERT_NE(nullptr, kept);
        struct Case
        {
            const char* m_name;
            bool m_isThreadFull;
            bool m_takesASecondBlock;
            std::size_t m_blocksGivenBack;
        };
        const Case cases[] = {{"one block", false, false, 1}, {"thread full", true, false, 0}, {"two blocks", false, true, 1}};
        for (const Case& row : cases)
        {
            // Arenas holding every block the thread kept, or a new one: it keeps none then.
            std::vector<std::unique_ptr<PSNodeArena>> holders;
            for (std::size_t i = 0; i < PSThreadKept::KEPT_BLOCKS; ++i)
            {
                holders.push_back(std::make_unique<PSNodeArena>());
                holders.back()->Make<PSNullParseNode>();
            }
            ASSERT_EQ(0U, kept->m_blockCount) << row.m_name;
            int destroyed = 0;
            PSNodeArena arena;
            CountedNode* top = arena.Make<CountedNode>(destroyed, false);
            arena.Make<CountedNode>(destroyed, true)->TakeSomething();
            arena.Make<CountedNode>(destroyed, true);
            while (row.m_takesASecondBlock && (arena.GetReservedBytes() <= PSNodeArena::FIRST_BLOCK_SIZE))
            {
                arena.Make<CountedNode>(destroyed, true);
            }
            std::unique_ptr<PSRootParseNode> root = PSRootParseNode::MakeInArena(*top, std::move(arena));
            if (row.m_isThreadFull)
            {
                holders.clear();
                ASSERT_EQ(PSThreadKept::KEPT_BLOCKS, kept->m_blockCount) << row.m_name;
            }
            const std::size_t keptBefore = kept->m_blockCount;
            root.reset();
            EXPECT_EQ(2, destroyed) << row.m_name;
            EXPECT_EQ(keptBefore + row.m_blocksGivenBack, kept->m_blockCount) << row.m_name;
        }
    }

    TEST(NodeArena, AListGrownInTheArenaKeepsItsChildrenInOrderThroughEveryMove)
    {
        // A list's children move from the node to arrays of the arena and, once long, to the
        // heap; a list that began on the heap (AddChild) moves back into the arena. Every
        // child stays in its place, and the sanitizer build reports a heap array left behind.
        for (const int heapFirst : {0, 5, 70})
        {
            SCOPED_TRACE(heapFirst);
            PSNodeArena arena;
            std::vector<PSParseNode*> children;
            PSNonTerminalParseNode* list = arena.Make<PSNonTerminalParseNode>(PS_NT_VALUE_LIST);
            for (int i = 0; i < 300; ++i)
            {
                children.push_back(arena.Make<PSFlagParseNode>(PS_NT_SET_QUANTIFIER, PS_FLAG_ALL));
                if (i < heapFirst)
                {
                    list->AddChild(children.back());
                }
                else
                {
                    ASSERT_TRUE(list->TryAppend(children.back(), arena));
                }
                ASSERT_EQ(children.size(), list->GetChildCount());
            }
            for (std::size_t i = 0; i < children.size(); ++i)
            {
                ASSERT_EQ(children[i], list->GetChild(static_cast<std::uint32_t>(i))) << i;
            }
            arena.Clear();
        }
    }

    TEST(NodeArena, ANodeMadeWithItsChildrenHoldsThemAsOneAssignedThemAndGrowsTheSame)
    {
        // MakeAt gives a node its first children in its own room or, past four, in an array
        // of the arena: the node reads as one TryAssign filled, and lists grown afterwards
        // keep every child in its place (the sanitizer build reports a write past an array).
        for (const std::uint32_t count : {0U, 1U, 4U, 5U, 7U, 8U, 9U, 20U, 33U, 64U})
        {
            SCOPED_TRACE(count);
            PSNodeArena arena;
            std::vector<PSParseNode*> children;
            for (std::uint32_t i = 0; i < count + 100; ++i)
            {
                children.push_back(arena.Make<PSFlagParseNode>(PS_NT_SET_QUANTIFIER, PS_FLAG_ALL));
            }
            char* const room = static_cast<char*>(arena.AllocateBytes(PSNodeArena::NodeBytes<PSNonTerminalParseNode>()));
            PSNonTerminalParseNode* const made = PSNonTerminalParseNode::MakeAt(arena, room, PS_NT_VALUE_LIST, children.data(), count);
            PSNonTerminalParseNode* const assigned = arena.Make<PSNonTerminalParseNode>(PS_NT_VALUE_LIST);
            ASSERT_TRUE(assigned->TryAssign(children.data(), count, arena));
            ASSERT_TRUE(PSNodeArena::IsArenaNode(*made));
            EXPECT_EQ(PS_NT_VALUE_LIST, made->GetNonTerminalType());
            for (std::uint32_t i = count; i < children.size(); ++i)
            {
                ASSERT_TRUE(made->TryAppend(children[i], arena));
                ASSERT_TRUE(assigned->TryAppend(children[i], arena));
            }
            ASSERT_EQ(children.size(), made->GetChildCount());
            for (std::uint32_t i = 0; i < children.size(); ++i)
            {
                ASSERT_EQ(children[i], made->GetChild(i)) << i;
                ASSERT_EQ(assigned->GetChild(i), made->GetChild(i)) << i;
            }
            EXPECT_EQ(count + 102U, arena.GetNodeCount());
        }
    }

    TEST(NodeArena, ANodeMadeWithItsChildrenOfAKindOutsideTheKindsIsRefusedAndNotCounted)
    {
        // MakeAt refuses a kind outside the kinds as the constructor does, with few children
        // or many, and leaves no node counted in the arena; the kinds at both ends are made.
        struct Case
        {
            std::int32_t m_kind;
            bool m_isMade;
        };
        const Case cases[] = {{-1, false}, {PS_NT_COUNT_OF_KINDS, false}, {INT32_MIN, false}, {INT32_MAX, false},
                              {0, true}, {PS_NT_COUNT_OF_KINDS - 1, true}};
        for (const Case& row : cases)
        {
            for (const std::uint32_t count : {0U, 2U, 4U, 5U})
            {
                SCOPED_TRACE(testing::Message() << row.m_kind << " " << count);
                PSNodeArena arena;
                std::vector<PSParseNode*> children;
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    children.push_back(arena.Make<PSFlagParseNode>(PS_NT_SET_QUANTIFIER, PS_FLAG_ALL));
                }
                char* const room = static_cast<char*>(arena.AllocateBytes(PSNodeArena::NodeBytes<PSNonTerminalParseNode>()));
                PSNonTerminalParseNode* made = nullptr;
                const auto failure = CaptureFailure([&] { made = PSNonTerminalParseNode::MakeAt(arena, room, row.m_kind, children.data(), count); });
                if (row.m_isMade)
                {
                    EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                    ASSERT_NE(nullptr, made);
                    EXPECT_EQ(row.m_kind, made->GetNonTerminalType());
                    EXPECT_EQ(count, made->GetChildCount());
                    EXPECT_EQ(count + 1U, arena.GetNodeCount());
                }
                else
                {
                    EXPECT_TRUE(failure.m_thrown);
                    EXPECT_EQ("InvalidArgument", failure.m_keyOrText);
                    EXPECT_EQ(nullptr, made);
                    EXPECT_EQ(count, arena.GetNodeCount());
                }
            }
        }
    }

    TEST(NodeArena, AnArenaStartedInAKeptBlockTakesOneAndGivesItBackWhenCleared)
    {
        // StartInKeptBlock takes one of the blocks the thread keeps (none kept: no block, and
        // the first allocation takes one as usual); the nodes made fit in it, and clearing the
        // arena hands it back, however many arenas took one in turn.
        PSThreadKept* const kept = PSGetThreadKept();
        ASSERT_NE(nullptr, kept);
        {
            // Two arenas' blocks, given back: the thread keeps at least two.
            PSNodeArena first;
            PSNodeArena second;
            first.Make<PSNullParseNode>();
            second.Make<PSNullParseNode>();
        }
        const std::size_t keptBefore = kept->m_blockCount;
        ASSERT_GE(keptBefore, 2U);
        {
            PSNodeArena outer;
            outer.StartInKeptBlock();
            EXPECT_EQ(keptBefore - 1, kept->m_blockCount);
            const std::size_t reserved = outer.GetReservedBytes();
            EXPECT_GT(reserved, 0U);
            PSNodeArena inner;
            inner.StartInKeptBlock();
            EXPECT_EQ(keptBefore - 2, kept->m_blockCount);
            const kelvo_wstring text(std::u16string(200, u'x'));
            for (int i = 0; i < 100; ++i)
            {
                outer.Make<PSNonTerminalParseNode>(PS_NT_VALUE_LIST);
                inner.Make<PSFlagParseNode>(PS_NT_SET_QUANTIFIER, PS_FLAG_ALL)->SetStringValue(text);
            }
            EXPECT_EQ(reserved, outer.GetReservedBytes());
            EXPECT_EQ(100U, outer.GetNodeCount());
            inner.Clear();
            EXPECT_EQ(keptBefore - 1, kept->m_blockCount);
        }
        EXPECT_EQ(keptBefore, kept->m_blockCount);
        // With none kept, the arena stays without a block until its first allocation.
        std::vector<std::unique_ptr<PSNodeArena>> holders;
        while (0 != kept->m_blockCount)
        {
            holders.push_back(std::make_unique<PSNodeArena>());
            holders.back()->StartInKeptBlock();
        }
        PSNodeArena empty;
        empty.StartInKeptBlock();
        EXPECT_EQ(0U, empty.GetReservedBytes());
        empty.Make<PSNullParseNode>();
        EXPECT_GT(empty.GetReservedBytes(), 0U);
    }

    class ParsedArena : public KelvoTest::ParserFixture
    {
    protected:
        std::unique_ptr<PSRootParseNode> Parse(const std::string& in_text)
        {
            return PSParser::Parse(m_connection.get(), kelvo_wstring::CreateFromUTF8(in_text), false);
        }

        Failure ParseFailure(const std::string& in_text)
        {
            return CaptureFailure([&] { Parse(in_text); });
        }
    };

    TEST_F(ParsedArena, ALargeValuesListGrowsTheArenaByBlocksNotPerNode)
    {
        // The arena's blocks double: the bytes per node of a large tree stay those of the
        // nodes themselves, and the rows' texts are all there after the parse.
        std::size_t nodesPerRow = 0;
        double bytesPerNode[2] = {};
        const int rowCounts[2] = {1000, 50000};
        for (int size = 0; size < 2; ++size)
        {
            std::string text = "INSERT INTO t (a, b) VALUES ";
            for (int row = 0; row < rowCounts[size]; ++row)
            {
                text += (0 == row) ? "" : ", ";
                text += "(" + std::to_string(row) + ", 'v" + std::to_string(row) + "')";
            }
            const std::unique_ptr<PSRootParseNode> root = Parse(text);
            ASSERT_TRUE(root);
            if (0 == size)
            {
                nodesPerRow = root->GetNodeCount() / 1000;
            }
            EXPECT_LE(root->GetNodeCount(), (nodesPerRow + 1) * static_cast<std::size_t>(rowCounts[size]));
            bytesPerNode[size] = static_cast<double>(root->GetArenaBytes()) / static_cast<double>(root->GetNodeCount());
            EXPECT_LT(bytesPerNode[size], 96.0) << rowCounts[size] << " rows";

            const PSParseNode* rows = root->GetRootNode()->GetChild(1)->GetChild(1);
            ASSERT_EQ(static_cast<std::uint32_t>(rowCounts[size]), rows->GetChildCount());
            const PSParseNode* last = rows->GetChild(rows->GetChildCount() - 1);
            std::string lastRow;
            KelvoTest::AppendDump(last, 0, lastRow);
            EXPECT_NE(std::string::npos, lastRow.find("'v" + std::to_string(rowCounts[size] - 1) + "'")) << lastRow;
        }
        EXPECT_LT(bytesPerNode[1], bytesPerNode[0] * 1.5);
    }

    TEST_F(ParsedArena, ALexedNameReadsAsTheStringOfItsBytes)
    {
        const struct
        {
            const char* m_written;
            const char* m_name;
            bool m_isQuoted;
        } cases[] = {
            {"abc", "abc", false},
            {"MixedCase_1", "MixedCase_1", false},
            {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false},
            {"\"with \"\"quote\"\" and \xF0\x9D\x84\x9E\"", "with \"quote\" and \xF0\x9D\x84\x9E", true},
            {"[a]]b]", "a]b", true},
            {"\"\"", "", true},
        };
        for (const auto& row : cases)
        {
            std::unique_ptr<PSRootParseNode> root = Parse(std::string("SELECT ") + row.m_written + " FROM t");
            ASSERT_TRUE(root) << row.m_written;
            const PSIdentifierParseNode* name = FirstIdentifierOf(root->GetRootNode());
            ASSERT_NE(nullptr, name) << row.m_written;
            EXPECT_EQ(row.m_isQuoted, name->IsQuoted()) << row.m_written;
            ASSERT_TRUE(name->HasLexedName()) << row.m_written;
            EXPECT_EQ(row.m_name, name->GetLexedName()) << row.m_written;
            EXPECT_EQ(kelvo_wstring::CreateFromUTF8(row.m_name), name->ToString()) << row.m_written;
            EXPECT_EQ(row.m_name, name->ToString().GetAsUTF8()) << row.m_written;

            // A clone holds its own string: it outlives the tree whose arena had the bytes.
            std::unique_ptr<PSParseNode> clone = name->Clone();
            root.reset();
            EXPECT_EQ(row.m_name, clone->ToString().GetAsUTF8()) << row.m_written;
        }
    }

    TEST_F(ParsedArena, ASetNameReplacesTheLexedOne)
    {
        const std::unique_ptr<PSRootParseNode> root = Parse("SELECT abc FROM t");
        ASSERT_TRUE(root);
        auto* name = const_cast<PSIdentifierParseNode*>(FirstIdentifierOf(root->GetRootNode()));
        name->SetStringValue(kelvo_wstring(u"other"));
        EXPECT_FALSE(name->HasLexedName());
        EXPECT_TRUE(name->GetLexedName().empty());
        EXPECT_EQ("other", name->ToString().GetAsUTF8());
        EXPECT_EQ("other", name->Clone()->ToString().GetAsUTF8());
    }

    TEST_F(ParsedArena, TheChecksOfALexedNameJudgeItAsItsString)
    {
        // Reserved words compare with their ASCII letters folded only; lengths count UTF-16
        // units (two for a character beyond the basic plane); a refusal names the word as
        // written.
        SetWStringProperty(Kelvo::DSI::DSI_CONN_KEYWORDS, u"Quit,\u00e9T\u00e9");
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_COLUMN_NAME_LEN, 4);
        SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_TABLE_NAME_LEN, 4);
        const struct
        {
            const char* m_sql;
            const char* m_error;
            std::vector<std::string> m_parameters;
        } cases[] = {
            {"SELECT qUiT FROM t", "ReservedKeywordUsed", {"qUiT"}},
            {"SELECT \xC3\xA9t\xC3\xA9 FROM t", "ReservedKeywordUsed", {"\xC3\xA9t\xC3\xA9"}},
            {"SELECT \xC3\xA9T\xC3\xA9 FROM t", "ReservedKeywordUsed", {"\xC3\xA9T\xC3\xA9"}},
            // Only ASCII letters fold: an upper-case E with acute is another word.
            {"SELECT \xC3\x89T\xC3\x89 FROM t", nullptr, {}},
            {"SELECT x FROM quit", "ReservedKeywordUsed", {"quit"}},
            {"SELECT x FROM t quit", "ReservedKeywordUsed", {"quit"}},
            {"SELECT \"quit\" FROM t", nullptr, {}},
            {"SELECT \xF0\x9D\x84\x9E" "ab FROM t", nullptr, {}},
            {"SELECT \xF0\x9D\x84\x9E" "abc FROM t", "MaxColumnNameLenExceeded", {"\xF0\x9D\x84\x9E" "abc", "4"}},
            {"SELECT \"abcde\" FROM t", "MaxColumnNameLenExceeded", {"abcde", "4"}},
            {"SELECT x FROM \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", nullptr, {}},
            {"SELECT x FROM \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "MaxTableNameLenExceeded", {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "4"}},
        };
        for (const auto& row : cases)
        {
            const Failure failure = ParseFailure(row.m_sql);
            EXPECT_EQ(nullptr != row.m_error, failure.m_thrown) << row.m_sql;
            if (nullptr != row.m_error)
            {
                EXPECT_EQ(row.m_error, failure.m_keyOrText) << row.m_sql;
                EXPECT_EQ(row.m_parameters, failure.m_parameters) << row.m_sql;
            }
        }
    }
}

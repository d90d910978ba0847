/*
 * Two threads each build a private parse tree and dump it repeatedly through ParseTreeLog objects
 * that name the same file. After both threads are joined, the file is read back and cut into
 * blocks of one dump each. A block must hold the root's line followed by identical leaf lines, so
 * a line from the other thread shows up as a mismatch.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/ParseTreeLog.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;

    using ParseTreeLogConcurrentTest = KelvoTest::ConnectionFixture;

    TEST_F(ParseTreeLogConcurrentTest, DumpsOfTwoThreadsDoNotInterleave)
    {
        // Each thread dumps its own tree many times; every dump must come out whole.
        constexpr int DUMPS = 50;
        constexpr int LEAVES = 20;
        const auto dumpTrees = [](char16_t in_name)
        {
            std::vector<std::unique_ptr<PSParseNode>> nodes;
            // The vector owns every node, while the tree links them by raw pointer. Growing the
            // vector moves the unique_ptrs but not the nodes, so those links stay valid.
            nodes.push_back(std::make_unique<PSNonTerminalParseNode>(PS_NT_SELECT_LIST));
            for (int i = 0; i < LEAVES; ++i)
            {
                nodes.push_back(std::make_unique<PSIdentifierParseNode>(kelvo_wstring(std::u16string(1, in_name)), false));
                nodes.front()->AddChild(nodes.back().get());
            }
            for (int i = 0; i < DUMPS; ++i)
            {
                ParseTreeLog log(kelvo_wstring(u"ParseTree.log"));
                log.LogParseTree(nodes.front().get());
            }
        };
        std::thread first(dumpTrees, u'a');
        std::thread second(dumpTrees, u'b');
        first.join();
        second.join();

        std::ifstream file(m_settings.LogFolder() / "ParseTree.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
        {
            lines.push_back(line);
        }
        // One dump is the root plus 20 leaves, so 2 * 50 * 21 = 2100 lines. The exact count also
        // keeps the indexing below in range: the last block starts at 2079 and ends at 2099.
        ASSERT_EQ(static_cast<std::size_t>(2 * DUMPS * (LEAVES + 1)), lines.size());
        for (std::size_t start = 0; start < lines.size(); start += LEAVES + 1)
        {
            ASSERT_EQ("PS_NT_SELECT_LIST", lines[start]);
            const std::string first = lines[start + 1];
            for (int i = 1; i <= LEAVES; ++i)
            {
                ASSERT_EQ(first, lines[start + i]) << "a dump was interleaved at line " << start + i;
            }
        }
    }
}

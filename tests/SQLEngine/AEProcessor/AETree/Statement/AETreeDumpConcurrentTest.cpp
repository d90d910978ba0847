/*
 * Two threads dump different query trees over and over into one log folder, and the test then
 * checks what is left on disk. Both write the same graph file name and the same text log, so those
 * two files are the contended state. They are read only after both joins, when neither thread can
 * still be writing.
 */
#include <sqlext.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AETreeLog.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::Literal;

    class AETreeDumpConcurrentTest : public KelvoTest::AERelationalFixture
    {
    };

    TEST_F(AETreeDumpConcurrentTest, DumpsOfTwoThreadsLeaveWholePrivateFiles)
    {
        constexpr int ROUNDS = 50;
        const AEQuery narrow(Row({Literal(PS_LITERAL_USINT, "1")}));
        const AEQuery wide(WideRow(40));
        const auto dumpMany = [](const AEQuery& in_query) {
            for (int round = 0; round < ROUNDS; ++round)
            {
                AEDumpTreeStage(in_query, "Pre-Optimize", "AETreePreOptimize.dot", true);
            }
        };
        // std::thread copies its arguments, so std::cref passes the trees by reference; both must
        // outlive the joins.
        std::thread first(dumpMany, std::cref(narrow));
        std::thread second(dumpMany, std::cref(wide));
        first.join();
        second.join();

        const std::filesystem::path dot = m_settings.LogFolder() / "AETreePreOptimize.dot";
        std::ifstream file(dot);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // One whole graph of either tree: opened once, closed once.
        EXPECT_EQ(0U, text.find("digraph query {\n"));
        // The first closing line must also be the last two characters, which rules out a leftover
        // tail. An empty file fails too: size() - 2 wraps to one below npos, which is what find
        // returns.
        EXPECT_EQ(text.size() - 2, text.find("}\n"));
        EXPECT_EQ(std::string::npos, text.find("digraph", 1));
        EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, std::filesystem::status(dot).permissions());

        // Every node line of the text log belongs to a whole dump: each header is followed by
        // the root line.
        std::ifstream log(m_settings.LogFolder() / "AETree.log");
        const std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        std::size_t headers = 0;
        // The pattern spans the end of a header and the root line, so a header cut off from its
        // root is not counted. Two threads of 50 rounds must give 100.
        for (std::size_t at = logText.find("=\nAEQuery\n"); std::string::npos != at; at = logText.find("=\nAEQuery\n", at + 1))
        {
            ++headers;
        }
        EXPECT_EQ(static_cast<std::size_t>(2 * ROUNDS), headers);
        EXPECT_EQ(std::filesystem::perms::none,
                  std::filesystem::status(m_settings.LogFolder() / "AETree.log").permissions() &
                      (std::filesystem::perms::group_all | std::filesystem::perms::others_all));
    }
}

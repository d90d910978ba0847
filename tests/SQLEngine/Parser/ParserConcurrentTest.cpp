#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PSGrammarTestSupport.h"
#include "ParserTestSupport.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;

    using ParserConcurrentTest = KelvoTest::ParserFixture;

    TEST_F(ParserConcurrentTest, TwoThreadsParseTheCorpusAtOnce)
    {
        // The parser keeps no state between calls: each thread's trees come out whole.
        constexpr int ROUNDS = 10;
        auto parseCorpus = [this](std::vector<std::string>& out_mismatches)
        {
            for (int round = 0; round < ROUNDS; ++round)
            {
                for (const KelvoTest::GoldenCase& row : KelvoTest::GOLDEN_CASES)
                {
                    std::string tree;
                    const std::unique_ptr<PSRootParseNode> root =
                        PSParser::Parse(m_connection.get(), kelvo_wstring::CreateFromUTF8(row.m_sql), false);
                    KelvoTest::AppendDump(root->GetRootNode(), 0, tree);
                    if (tree != row.m_tree)
                    {
                        out_mismatches.push_back(row.m_name);
                    }
                }
            }
        };
        std::vector<std::string> first;
        std::vector<std::string> second;
        std::thread other(parseCorpus, std::ref(second));
        parseCorpus(first);
        other.join();
        EXPECT_TRUE(first.empty()) << first.front();
        EXPECT_TRUE(second.empty()) << second.front();
    }
}

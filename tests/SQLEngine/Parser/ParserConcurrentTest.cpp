#include <atomic>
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
#include "SQLEngine/Parser/PSSql92Generator.h"
#include "Support/ErrorException.h"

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

    /// The text of each tree, or the message key of the generator's refusal.
    std::vector<std::string> WriteAll(const std::vector<std::unique_ptr<PSRootParseNode>>& in_roots)
    {
        std::vector<std::string> texts;
        for (const std::unique_ptr<PSRootParseNode>& root : in_roots)
        {
            // A fresh generator for each tree, as the naming of PIVOT columns makes one.
            PSSql92Generator generator(false);
            try
            {
                texts.push_back(generator.GenerateSqlFragment(root->GetRootNode()).GetAsUTF8());
            }
            catch (const Kelvo::Support::ErrorException& exception)
            {
                texts.push_back(exception.GetMessageKeyOrText().GetAsUTF8());
            }
        }
        return texts;
    }

    /// The names of the corpus's statements whose tree is not the expected one.
    std::vector<std::string> CorpusMismatches(Kelvo::DSI::IConnection* in_connection)
    {
        std::vector<std::string> mismatches;
        for (const KelvoTest::GoldenCase& row : KelvoTest::GOLDEN_CASES)
        {
            std::string tree;
            const std::unique_ptr<PSRootParseNode> root =
                PSParser::Parse(in_connection, kelvo_wstring::CreateFromUTF8(row.m_sql), false);
            KelvoTest::AppendDump(root->GetRootNode(), 0, tree);
            if (tree != row.m_tree)
            {
                mismatches.push_back(row.m_name);
            }
        }
        return mismatches;
    }

    /// Every tree of the corpus, as parsed now.
    std::vector<std::unique_ptr<PSRootParseNode>> ParseCorpus(Kelvo::DSI::IConnection* in_connection)
    {
        std::vector<std::unique_ptr<PSRootParseNode>> roots;
        for (const KelvoTest::GoldenCase& row : KelvoTest::GOLDEN_CASES)
        {
            roots.push_back(PSParser::Parse(in_connection, kelvo_wstring::CreateFromUTF8(row.m_sql), false));
        }
        return roots;
    }

    TEST_F(ParserConcurrentTest, TreesTornDownOnAnotherThreadLeaveBothThreadsParsing)
    {
        // A tree's blocks, and the tree's root in them, go to the thread that tears it down,
        // which parses with them next; the thread that made them parses on with others.
        std::vector<std::unique_ptr<PSRootParseNode>> roots = ParseCorpus(m_connection.get());
        std::vector<std::string> other;
        std::thread teardown([&] {
            roots.clear();
            other = CorpusMismatches(m_connection.get());
        });
        teardown.join();
        EXPECT_TRUE(other.empty()) << other.front();
        const std::vector<std::string> own = CorpusMismatches(m_connection.get());
        EXPECT_TRUE(own.empty()) << own.front();
    }

    TEST_F(ParserConcurrentTest, TwoThreadsWriteTheSameTreesAtOnce)
    {
        // A tree is only read while it is written, and generators share only constant texts.
        std::vector<std::unique_ptr<PSRootParseNode>> roots;
        for (const KelvoTest::GoldenCase& row : KelvoTest::GOLDEN_CASES)
        {
            roots.push_back(PSParser::Parse(m_connection.get(), kelvo_wstring::CreateFromUTF8(row.m_sql), false));
        }
        const std::vector<std::string> expected = WriteAll(roots);
        constexpr int ROUNDS = 10;
        auto writeCorpus = [&roots, &expected](int& out_mismatches)
        {
            for (int round = 0; round < ROUNDS; ++round)
            {
                out_mismatches += (expected == WriteAll(roots)) ? 0 : 1;
            }
        };
        int first = 0;
        int second = 0;
        std::thread other(writeCorpus, std::ref(second));
        writeCorpus(first);
        other.join();
        EXPECT_EQ(0, first);
        EXPECT_EQ(0, second);
    }

    TEST_F(ParserConcurrentTest, ParsesWhileTheApplicationChangesTheLimits)
    {
        // Each parse reads the connection's limits anew once they change; the values it reads
        // stay whole while the application replaces them on another thread.
        const kelvo_wstring text(u"SELECT a_column FROM a_table WHERE a_column > 1");
        std::atomic<bool> done{false};
        std::atomic<int> parses{0};
        std::vector<std::string> failures(2);
        std::vector<std::thread> parsers;
        for (std::size_t parser = 0; parser < failures.size(); ++parser)
        {
            parsers.emplace_back([&, parser] {
                while ((!done.load() || (parses.load() < 200)) && failures[parser].empty())
                {
                    try
                    {
                        (void)PSParser::Parse(m_connection.get(), text, false);
                    }
                    catch (const Kelvo::Support::ErrorException& exception)
                    {
                        failures[parser] = exception.GetMessageKeyOrText().GetAsUTF8();
                    }
                    parses.fetch_add(1);
                }
            });
        }
        for (int round = 0; round < 3000; ++round)
        {
            SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_IDENTIFIER_LEN, static_cast<std::uint16_t>(64 + (round & 1)));
            SetUInt16Property(Kelvo::DSI::DSI_CONN_MAX_TABLE_NAME_LEN, static_cast<std::uint16_t>(64 + (round & 1)));
            SetWStringProperty(Kelvo::DSI::DSI_CONN_KEYWORDS, (0 == (round & 1)) ? u"FIRST_WORD" : u"SECOND_WORD,THIRD_WORD");
        }
        done.store(true);
        for (std::thread& thread : parsers)
        {
            thread.join();
        }
        EXPECT_EQ("", failures[0]);
        EXPECT_EQ("", failures[1]);
    }
}

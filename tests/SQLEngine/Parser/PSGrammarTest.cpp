#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    /// The parse-tree log's lines of a tree: one per node, four blanks deeper per level.
    void AppendDump(const PSParseNode* in_node, int in_level, std::string& io_out)
    {
        io_out.append(static_cast<std::size_t>(in_level) * 4, ' ');
        io_out += in_node->GetLogString().GetAsUTF8();
        io_out += '\n';
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            AppendDump(in_node->GetChild(i), in_level + 1, io_out);
        }
    }

    class GrammarTest : public KelvoTest::ParserFixture
    {
    protected:
        std::unique_ptr<PSRootParseNode> Parse(const std::string& in_text)
        {
            return PSParser::Parse(m_connection.get(), kelvo_wstring::CreateFromUTF8(in_text), false);
        }

        std::string Dump(const std::string& in_text)
        {
            const std::unique_ptr<PSRootParseNode> root = Parse(in_text);
            std::string out;
            if (root)
            {
                AppendDump(root->GetRootNode(), 0, out);
            }
            return out;
        }

        Failure ParseFailure(const std::string& in_text)
        {
            return CaptureFailure([&] { Parse(in_text); });
        }
    };

    struct GoldenCase
    {
        const char* m_name;
        const char* m_sql;
        const char* m_tree;
    };

    class GrammarGolden : public GrammarTest, public ::testing::WithParamInterface<GoldenCase>
    {
    };

    TEST_P(GrammarGolden, ParsesToTheTree)
    {
        const std::string tree = Dump(GetParam().m_sql);
        if (nullptr != std::getenv("KELVO_PRINT_TREES"))
        {
            // Writes the corpus' trees, to review a new row's tree before it is recorded.
            std::cout << "@@@ " << GetParam().m_name << "\n" << tree << "@@@\n";
            return;
        }
        EXPECT_EQ(GetParam().m_tree, tree) << GetParam().m_sql;
    }

#include "PSGrammarGoldenCases.inc"

    INSTANTIATE_TEST_SUITE_P(
        Corpus, GrammarGolden, ::testing::ValuesIn(GOLDEN_CASES),
        [](const ::testing::TestParamInfo<GoldenCase>& in_info) { return std::string(in_info.param.m_name); });
}

/*
 * Small trees are built by hand, dumped through ParseTreeLog, and the resulting file is compared
 * with the exact text expected. The fixture owns the nodes and gives out raw pointers for linking
 * them, and its dump helper starts from a removed file so that one dump is all it reads back. The
 * cases cover indentation by depth, the return to a shallower level, the text of different leaf
 * kinds, and a tree written after an ordinary trace line.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSIntervalDataTypeParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/ParseTreeLog.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;

    class ParseTreeLogTest : public KelvoTest::ConnectionFixture
    {
    protected:
        // Returns the concrete node type, while ownership goes to m_nodes as a PSParseNode. The
        // raw pointer is taken before the move, because the local unique_ptr is empty afterwards.
        template <typename TNode, typename... TArgs>
        TNode* Make(TArgs&&... in_args)
        {
            auto node = std::make_unique<TNode>(std::forward<TArgs>(in_args)...);
            TNode* made = node.get();
            m_nodes.push_back(std::move(node));
            return made;
        }

        /// The lines "ParseTree.log" holds after one dump of the tree.
        std::string Dump(PSParseNode* in_top)
        {
            // Removing a file that does not exist is no error, so the first dump of a test needs
            // no special case.
            std::filesystem::remove(m_settings.LogFolder() / "ParseTree.log");
            {
                // The inner scope destroys the log before the file is opened for reading.
                ParseTreeLog log(kelvo_wstring(u"ParseTree.log"));
                log.LogParseTree(in_top);
            }
            std::ifstream file(m_settings.LogFolder() / "ParseTree.log");
            // Stream buffer iterators skip no whitespace, so indentation and the final newline
            // take part in the comparison.
            return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        }

        std::vector<std::unique_ptr<PSParseNode>> m_nodes;
    };

    TEST_F(ParseTreeLogTest, DropViewTreeIsIndentedByDepth)
    {
        PSParseNode* drop = Make<PSNonTerminalParseNode>(PS_NT_DROP_VIEW_STATEMENT);
        PSParseNode* name = Make<PSNonTerminalParseNode>(PS_NT_TABLE_NAME);
        name->AddChild(Make<PSNullParseNode>());
        name->AddChild(Make<PSIdentifierParseNode>(kelvo_wstring(u"s"), false));
        // The second argument differs from that of the node before, yet both identifiers are
        // expected in the same form.
        name->AddChild(Make<PSIdentifierParseNode>(kelvo_wstring(u"v"), true));
        drop->AddChild(name);
        drop->AddChild(Make<PSFlagParseNode>(PS_NT_DROP_BEHAVIOR, PS_FLAG_CASCADE));

        // Each level adds four spaces: the root has none, the table name four, its three children
        // eight. The flag then drops back to four as the root's second child.
        EXPECT_EQ("PS_NT_DROP_VIEW_STATEMENT\n"
                  "    PS_NT_TABLE_NAME\n"
                  "        PS_DT_NULL\n"
                  "        PS_DT_IDENTIFIER: s\n"
                  "        PS_DT_IDENTIFIER: v\n"
                  "    PS_DT_FLAG: PS_FLAG_CASCADE\n",
                  Dump(drop));
    }

    TEST_F(ParseTreeLogTest, SiblingsReturnToTheirLevel)
    {
        // A non-terminal with one child, an empty non-terminal and leaves of every kind.
        PSParseNode* top = Make<PSNonTerminalParseNode>(PS_NT_SELECT_STATEMENT);
        PSParseNode* single = Make<PSNonTerminalParseNode>(PS_NT_SELECT_LIST);
        PSParseNode* derived = Make<PSNonTerminalParseNode>(PS_NT_DERIVED_COLUMN);
        // This leaf lies three levels down, so it is indented by twelve spaces; the next child of
        // the root must return to four.
        derived->AddChild(Make<PSParameterParseNode>(std::uint16_t{1}, false));
        single->AddChild(derived);
        top->AddChild(single);
        // With no children, a non-terminal still gets its own line and leaves the indentation of
        // its later siblings unchanged.
        top->AddChild(Make<PSNonTerminalParseNode>(PS_NT_WHERE_CLAUSE));
        // Of the two numbers only the 2 appears in the expected text, which ends in a semicolon
        // and a space before the newline.
        top->AddChild(Make<PSIntervalDataTypeParseNode>(PS_INTERVAL_DAY, 2, 0));
        top->AddChild(Make<PSLiteralParseNode>(kelvo_wstring(u"'x'"), PS_LITERAL_CHARSTR));
        top->AddChild(Make<PSScalarOrAggrFnParseNode>(kelvo_wstring(u"ABS")));

        EXPECT_EQ("PS_NT_SELECT_STATEMENT\n"
                  "    PS_NT_SELECT_LIST\n"
                  "        PS_NT_DERIVED_COLUMN\n"
                  "            PS_DT_PARAMETER: 1\n"
                  "    PS_NT_WHERE_CLAUSE\n"
                  "    PS_DT_INTERVAL_DATATYPE: INTERVAL DAY(2); \n"
                  "    PS_DT_LITERAL: 'x'\n"
                  "    PS_DT_SCALARORAGGRFN: ABS\n",
                  Dump(top));
    }

    TEST_F(ParseTreeLogTest, SingleLeafAndHeaderPrefix)
    {
        PSParseNode* leaf = Make<PSIdentifierParseNode>(kelvo_wstring(u"\u00f1ame"), false);
        // The file holds UTF-8, where U+00F1 is the two bytes C3 B1. The literal is split because
        // a hex escape takes in every hex digit that follows, and the "a" of "ame" is one.
        EXPECT_EQ("PS_DT_IDENTIFIER: \xC3\xB1" "ame\n", Dump(leaf));

        std::filesystem::remove(m_settings.LogFolder() / "ParseTree.log");
        {
            ParseTreeLog log(kelvo_wstring(u"ParseTree.log"));
            log.LogTrace("Kelvo::SQLEngine", "DSIExtSqlDataEngine", "OnSqlParsed", "ParseTree %s", "====");
            // The same log object writes the trace line and then the tree, so the header must be
            // the first line and the leaf the second.
            log.LogParseTree(leaf);
        }
        std::ifstream file(m_settings.LogFolder() / "ParseTree.log");
        std::string header;
        std::string line;
        std::getline(file, header);
        std::getline(file, line);
        // Only the header carries the usual prefix (time, level, thread, names).
        EXPECT_NE(std::string::npos, header.find("Kelvo::SQLEngine::DSIExtSqlDataEngine::OnSqlParsed: ParseTree ===="));
        // Position 0 would mean that the message starts the line with no prefix before it.
        EXPECT_NE(0U, header.find("ParseTree"));
        EXPECT_EQ("PS_DT_IDENTIFIER: \xC3\xB1" "ame", line);
    }
}

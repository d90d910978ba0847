/*
 * Checks the text log and the graph file that AEDumpTreeStage writes for small query trees. Most
 * tests build a tree, dump it with the last argument switching the graph file on or off, and read
 * the files back from the fixture's log folder to compare them with text built from the same
 * nodes. The remaining cases cover a node that fails during the dump and a run with no log path.
 */
#include <sqlext.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AEGraphVizLog.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AETreeLog.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::Literal;

    class AETreeDumpTest : public KelvoTest::AERelationalFixture
    {
    protected:
        /// SELECT b FROM t
        std::unique_ptr<AEQuery> Query()
        {
            // Column indexes start at 0, so index 1 below selects b. Moving the unique_ptr hands
            // over ownership but leaves the table at the same address, so leaf stays valid inside
            // the finished tree.
            std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_CHAR}});
            AETable* leaf = table.get();
            return std::make_unique<AEQuery>(
                std::make_unique<AEProject>(std::move(table), KelvoTest::List({AEValueExprPtr(new AEColumn(leaf, 1))})));
        }

        // A file that is absent or cannot be opened reads as an empty string, so a comparison
        // fails instead of throwing.
        std::string Read(const std::string& in_name) const
        {
            std::ifstream file(m_settings.LogFolder() / in_name);
            return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        }

        // Joins the log string and the decimal address: an AEProject at address 4096 gives
        // "AEProject4096". The address keeps nodes with equal log strings apart.
        static std::string Id(const AENode* in_node)
        {
            return in_node->GetLogString().GetAsUTF8() + std::to_string(reinterpret_cast<std::uintptr_t>(in_node));
        }
    };

    TEST_F(AETreeDumpTest, TextDumpIndentsUnprefixedNodeLinesUnderAPrefixedHeader)
    {
        const std::unique_ptr<AEQuery> query = Query();
        AEDumpTreeStage(*query, "Pre-Optimize", "AETreePreOptimize.dot", false);
        const std::string text = Read("AETree.log");
        const std::string header = "Pre-Optimize ==========================================================\n";
        const std::size_t at = text.find(header);
        // Must stop the test here, because npos plus the header length would wrap to a small
        // offset and compare unrelated text.
        ASSERT_NE(std::string::npos, at);
        // The header carries the usual prefix; the node lines carry none.
        EXPECT_LT(0U, at);
        const AENode* project = query->GetChild(0);
        // Each level adds four spaces: the table and the value list are siblings at eight, the
        // column sits at twelve. The comparison runs to the end of the log, so extra output after
        // the tree fails as well.
        const std::string expected = "AEQuery\n    AEProject\n        " + project->GetChild(0)->GetLogString().GetAsUTF8() +
                                     "\n        AEValueList\n            " + project->GetChild(1)->GetChild(0)->GetLogString().GetAsUTF8() + "\n";
        EXPECT_EQ(expected, text.substr(at + header.size()));
        EXPECT_FALSE(std::filesystem::exists(m_settings.LogFolder() / "AETreePreOptimize.dot"));
    }

    TEST_F(AETreeDumpTest, GraphLinesFollowChildOrderAndNameNodesByAddress)
    {
        const std::unique_ptr<AEQuery> query = Query();
        AEDumpTreeStage(*query, "Pre-Optimize", "AETreePreOptimize.dot", true);
        const AENode* project = query->GetChild(0);
        const AENode* table = project->GetChild(0);
        const AENode* list = project->GetChild(1);
        const AENode* column = list->GetChild(0);
        // Yields two lines per edge, the link and then the label of the child. The root is never a
        // child, so it gets no label line.
        const auto edge = [](const AENode* in_from, const AENode* in_to) {
            return "\"" + Id(in_from) + "\" -> \"" + Id(in_to) + "\"\n\"" + Id(in_to) + "\"[label = \"" + in_to->GetLogString().GetAsUTF8() + "\"]\n";
        };
        const std::string expected =
            "digraph query {\n" + edge(query.get(), project) + edge(project, table) + edge(project, list) + edge(list, column) + "}\n";
        EXPECT_EQ(expected, Read("AETreePreOptimize.dot"));
        EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                  std::filesystem::status(m_settings.LogFolder() / "AETreePreOptimize.dot").permissions());
    }

    TEST_F(AETreeDumpTest, ANodeThatCannotDescribeItselfLeavesTheStatementAlone)
    {
        // A reference to a common table expression outside its scope refuses its log string.
        auto clause = std::make_unique<AEWithClause>();
        clause->AddCommonTableExpression(std::make_unique<AESubQuery>(Row({Literal(PS_LITERAL_USINT, "1")}), kelvo_wstring(u"d"), false, -1));
        const AEQuery query(std::make_unique<AECommonTableExpr>(clause->ResolveCommonTableExpression(kelvo_wstring(u"d"), true)));
        // The graph is requested, yet the failure in the child must neither escape the call nor
        // leave a graph file. The root line is written before the child is reached, so the log
        // holds both AEQuery and the stop message.
        EXPECT_NO_THROW(AEDumpTreeStage(query, "Pre-Optimize", "AETreePreOptimize.dot", true));
        const std::string text = Read("AETree.log");
        EXPECT_NE(std::string::npos, text.find("\nAEQuery\n"));
        EXPECT_NE(std::string::npos, text.find("Tree dump stopped"));
        EXPECT_FALSE(std::filesystem::exists(m_settings.LogFolder() / "AETreePreOptimize.dot"));
        EXPECT_EQ(1U, query.GetChildCount());
    }

    TEST_F(AETreeDumpTest, WithoutALogPathNothingIsWritten)
    {
        m_settings.Apply({{"LogPath", ""}});
        const std::filesystem::path previous = std::filesystem::current_path();
        // A bare file name resolves against the working directory, so the test moves into a new,
        // empty one where a stray dump would show up.
        const std::filesystem::path here = m_settings.LogFolder() / "cwd";
        std::filesystem::create_directories(here);
        std::filesystem::current_path(here);
        const std::unique_ptr<AEQuery> query = Query();
        AEDumpTreeStage(*query, "Pre-Optimize", "AETreePreOptimize.dot", true);
        // The result is stored first because the working directory belongs to the whole process
        // and has to be restored for later tests before the check.
        const bool empty = std::filesystem::is_empty(here);
        std::filesystem::current_path(previous);
        EXPECT_TRUE(empty);
    }
}

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "DSI/IQueryExecutor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "DSI/IColumn.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    class StatementBuilderTest : public KelvoTest::EngineFixture
    {
    protected:
        /// Parses the text with the real parser and builds its statement.
        Failure BuildText(const char16_t* in_text)
        {
            std::unique_ptr<PSRootParseNode> tree =
                PSParser::Parse(Engine().GetStatement()->GetParentConnection(), kelvo_wstring(in_text), false);
            EXPECT_TRUE(tree && tree->GetRootNode()) << kelvo_wstring(in_text).GetAsUTF8();
            if (!tree || (nullptr == tree->GetRootNode()))
            {
                return Failure{};
            }
            return CaptureFailure([&] { AEStatementBuilder(&Engine()).Build(tree->GetRootNode()); });
        }
    };

    TEST_F(StatementBuilderTest, StatementKindsTheEngineNeverRunsAreInvalidOperations)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_operation;
        };
        const Case cases[] = {
            {u"ALTER TABLE t ADD c INTEGER", "VisitNonTerminalParseNode"},
            {u"CREATE VIEW v AS SELECT a FROM t", "VisitNonTerminalParseNode"},
            {u"DROP VIEW v CASCADE", "VisitNonTerminalParseNode"},
            {u"GRANT SELECT ON t TO PUBLIC", "VisitNonTerminalParseNode"},
            {u"REVOKE SELECT ON t FROM PUBLIC RESTRICT", "VisitNonTerminalParseNode"},
            // Kinds whose builders come later are refused the same way, so the text can go
            // to the data source as it stands.
            {u"DROP TABLE t", "AEDdlStatementBuilder"},
            {u"DELETE FROM t", "AEDmlStatementBuilder"},
            {u"{call p(?)}", "AEProcedureBuilder"},
            {u"SELECT a FROM t ORDER BY a", "AERelationalExprBuilder"},
            {u"VALUES (1, 'a'), (2, 'b')", "AERelationalExprBuilder"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            const Failure failure = BuildText(c.m_text);
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
            ASSERT_FALSE(failure.m_parameters.empty());
            EXPECT_EQ(c.m_operation, failure.m_parameters.front());
        }
    }

    TEST_F(StatementBuilderTest, PlainSelectsBuildProjectionsOverTheirTables)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        Engine().m_tables["u"] = {{u"c", SQL_INTEGER}, {u"d", SQL_INTEGER}};
        Engine().m_tables["Mixed Tab"] = {{u"Col", SQL_INTEGER}, {u"col2", SQL_INTEGER}};
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_columns; // empty: refused with m_error
            const char* m_error;
        };
        const Case cases[] = {
            {u"SELECT * FROM t, u", {"a", "b", "c", "d"}, nullptr},
            {u"SELECT * FROM u, t", {"c", "d", "a", "b"}, nullptr},
            {u"SELECT u.*, a FROM t, u", {"c", "d", "a"}, nullptr},
            {u"SELECT b, a FROM t", {"b", "a"}, nullptr},
            {u"SELECT x.b FROM t x", {"b"}, nullptr},
            {u"SELECT 1, B, 2 AS two, -3 FROM t", {"EXPR_1", "b", "two", "EXPR_2"}, nullptr},
            {u"SELECT ? FROM t", {"EXPR_1"}, nullptr},
            {u"SELECT a AS z FROM t", {}, "InvalidOperation"},
            {u"SELECT \"Col\", COL2 FROM \"Mixed Tab\"", {"Col", "col2"}, nullptr},
            {u"SELECT m.\"Col\" FROM \"Mixed Tab\" m", {"Col"}, nullptr},
            {u"SELECT \"col\" FROM \"Mixed Tab\"", {}, "ColumnNotFound"},
            {u"SELECT a FROM t, t", {}, "TableOrCorNameNotUnique"},
            {u"SELECT a FROM t x, u x", {}, "TableOrCorNameNotUnique"},
            {u"SELECT a FROM nope", {}, "TableOrViewNotFound"},
            {u"SELECT t.a FROM t x", {}, "MultiPartColNameNotBound"},
            {u"SELECT w.* FROM t", {}, "InvalidColumnPrefix"},
            {u"SELECT DISTINCT a FROM t", {}, "InvalidOperation"},
            {u"SELECT a FROM t WHERE a = 1", {}, "InvalidOperation"},
            {u"SELECT a FROM (SELECT a FROM t) s", {}, "InvalidOperation"},
            {u"SELECT 1", {}, "InvalidOperation"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<PSRootParseNode> tree =
                PSParser::Parse(Engine().GetStatement()->GetParentConnection(), kelvo_wstring(c.m_text), false);
            ASSERT_TRUE(tree && tree->GetRootNode());
            std::unique_ptr<AEStatement> statement;
            const Failure failure =
                CaptureFailure([&] { statement = AEStatementBuilder(&Engine()).Build(tree->GetRootNode()); });
            // The statement outlives its parse tree.
            tree.reset();
            if (nullptr != c.m_error)
            {
                ASSERT_TRUE(failure.m_thrown);
                EXPECT_EQ(c.m_error, failure.m_keyOrText);
                continue;
            }
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            ASSERT_EQ(AE_NT_STMT_QUERY, statement->GetNodeType());
            const auto* project = dynamic_cast<const AERelationalExpr*>(statement->GetChild(0));
            ASSERT_NE(nullptr, project);
            EXPECT_EQ(AE_NT_RX_PROJECT, project->GetNodeType());
            std::vector<std::string> names;
            for (std::uint16_t i = 0; i < project->GetColumnCount(); ++i)
            {
                names.push_back(project->GetColumn(i)->GetName().GetAsUTF8());
            }
            EXPECT_EQ(c.m_columns, names);
        }
    }

    TEST_F(StatementBuilderTest, PrepareBuildsAPlainSelect)
    {
        // The executor's result factory is the test one; the statement comes from the builder.
        KelvoTest::FactoryScript script;
        KelvoTest::ScopedResultFactory factory(script);
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor;
        const Failure failure =
            CaptureFailure([&] { executor = Engine().Prepare(kelvo_wstring(u"SELECT b, ? FROM t"), false); });
        EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        EXPECT_TRUE(executor);
        ASSERT_EQ(1U, Engine().GetContext()->GetParameters().size());
        EXPECT_EQ(1, Engine().GetContext()->GetParameters().front()->GetParameterNumber());
        executor.reset();
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { Engine().Prepare(kelvo_wstring(u"SELECT a FROM t WHERE a = 1"), false); }).m_keyOrText);
    }

    TEST_F(StatementBuilderTest, MalformedTreesAreInvalidParseTrees)
    {
        struct Case
        {
            const char* m_name;
            std::int32_t m_orderByChildren; // -1: the second child is no ORDER BY
            bool m_twoChildren;
        };
        const Case cases[] = {
            {"ORDER BY with two sort lists", 2, true},
            {"ORDER BY without a sort list", 0, true},
            {"second child is no ORDER BY", -1, true},
            {"no ORDER BY at all", 1, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            PSNonTerminalParseNode top(PS_NT_TOP_LEVEL_SELECT_STATEMENT);
            PSNonTerminalParseNode query(PS_NT_SELECT_STATEMENT);
            PSNonTerminalParseNode orderBy((c.m_orderByChildren < 0) ? PS_NT_GROUP_BY : PS_NT_ORDER_BY);
            PSNonTerminalParseNode list1(PS_NT_SORT_SPECIFICATION_LIST);
            PSNonTerminalParseNode list2(PS_NT_SORT_SPECIFICATION_LIST);
            if (c.m_orderByChildren != 0)
            {
                orderBy.AddChild(&list1);
            }
            if (c.m_orderByChildren == 2)
            {
                orderBy.AddChild(&list2);
            }
            top.AddChild(&query);
            if (c.m_twoChildren)
            {
                top.AddChild(&orderBy);
            }
            const Failure failure =
                CaptureFailure([&] { AEStatementBuilder(&Engine()).Build(&top); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidParseTree", failure.m_keyOrText);
        }

        // Unknown statement kinds and terminal nodes at the top are invalid parse trees too.
        PSNonTerminalParseNode column(PS_NT_COLUMN_REFERENCE);
        EXPECT_EQ("InvalidParseTree", CaptureFailure([&] { AEStatementBuilder(&Engine()).Build(&column); }).m_keyOrText);
        PSLiteralParseNode literal(kelvo_wstring(u"1"), 0);
        EXPECT_EQ("InvalidParseTree", CaptureFailure([&] { AEStatementBuilder(&Engine()).Build(&literal); }).m_keyOrText);
    }

    TEST_F(StatementBuilderTest, NullEngineOrNodeIsAnInvalidArgument)
    {
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AEStatementBuilder builder(nullptr); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEStatementBuilder(&Engine()).Build(nullptr); }).m_keyOrText);
    }
}

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "DSI/IQueryExecutor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "DSI/IColumn.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SmallStack.h"
#include "AEBuilderTestSupport.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    /// A SELECT and the names of its result columns, or the refusal it meets.
    struct SelectCase
    {
        const char16_t* m_text;
        std::vector<std::string> m_columns; // empty: refused with m_error
        const char* m_error;
    };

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

        /// Parses and builds the text and keeps the statement; the parse tree is gone before the
        /// statement is looked at, as after a prepare.
        Failure BuildKept(const char16_t* in_text, std::unique_ptr<AEStatement>& out_statement)
        {
            std::unique_ptr<PSRootParseNode> tree =
                PSParser::Parse(Engine().GetStatement()->GetParentConnection(), kelvo_wstring(in_text), false);
            EXPECT_TRUE(tree && tree->GetRootNode()) << kelvo_wstring(in_text).GetAsUTF8();
            if (!tree || (nullptr == tree->GetRootNode()))
            {
                return Failure{};
            }
            const Failure failure =
                CaptureFailure([&] { out_statement = AEStatementBuilder(&Engine()).Build(tree->GetRootNode()); });
            tree.reset();
            return failure;
        }

        /// Builds the text. With in_error, expects that refusal and gives null; otherwise gives
        /// the relational expression of the built query (kept alive by out_statement).
        const AERelationalExpr* BuildQueryOrRefusal(
            const char16_t* in_text,
            const char* in_error,
            std::unique_ptr<AEStatement>& out_statement)
        {
            const Failure failure = BuildKept(in_text, out_statement);
            if (nullptr != in_error)
            {
                EXPECT_TRUE(failure.m_thrown);
                EXPECT_EQ(in_error, failure.m_keyOrText);
                return nullptr;
            }
            EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            if (failure.m_thrown || !out_statement || (AE_NT_STMT_QUERY != out_statement->GetNodeType()))
            {
                ADD_FAILURE() << "no query built";
                return nullptr;
            }
            return dynamic_cast<const AERelationalExpr*>(out_statement->GetChild(0));
        }

        /// Each SELECT builds a projection with the case's column names, or meets its refusal.
        void ExpectSelects(const std::vector<SelectCase>& in_cases)
        {
            for (const SelectCase& c : in_cases)
            {
                SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
                std::unique_ptr<AEStatement> statement;
                const AERelationalExpr* project = BuildQueryOrRefusal(c.m_text, c.m_error, statement);
                if ((nullptr != c.m_error) || (nullptr == project))
                {
                    continue;
                }
                EXPECT_EQ(AE_NT_RX_PROJECT, project->GetNodeType());
                EXPECT_EQ(c.m_columns, ColumnNames(*project));
            }
        }

        static std::vector<std::string> ColumnNames(const AERelationalExpr& in_relation)
        {
            std::vector<std::string> names;
            for (std::uint16_t i = 0; i < in_relation.GetColumnCount(); ++i)
            {
                names.push_back(in_relation.GetColumn(i)->GetName().GetAsUTF8());
            }
            return names;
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
        ExpectSelects({
            {u"SELECT * FROM t, u", {"a", "b", "c", "d"}, nullptr},
            {u"SELECT * FROM u, t", {"c", "d", "a", "b"}, nullptr},
            {u"SELECT u.*, a FROM t, u", {"c", "d", "a"}, nullptr},
            {u"SELECT b, a FROM t", {"b", "a"}, nullptr},
            {u"SELECT x.b FROM t x", {"b"}, nullptr},
            {u"SELECT 1, B, 2 AS two, -3 FROM t", {"EXPR_1", "b", "two", "EXPR_2"}, nullptr},
            {u"SELECT ? FROM t", {"EXPR_1"}, nullptr},
            // An alias renames the value; the renamed column is known only by its alias.
            {u"SELECT a AS z FROM t", {"z"}, nullptr},
            {u"SELECT a AS z, t.a, b \"Q z\" FROM t", {"z", "a", "Q z"}, nullptr},
            {u"SELECT s.z FROM (SELECT a AS z FROM t) s", {"z"}, nullptr},
            {u"SELECT s.a FROM (SELECT a AS z FROM t) s", {}, "MultiPartColNameNotBound"},
            {u"SELECT \"Col\", COL2 FROM \"Mixed Tab\"", {"Col", "col2"}, nullptr},
            {u"SELECT m.\"Col\" FROM \"Mixed Tab\" m", {"Col"}, nullptr},
            {u"SELECT \"col\" FROM \"Mixed Tab\"", {}, "ColumnNotFound"},
            {u"SELECT a FROM t, t", {}, "TableOrCorNameNotUnique"},
            {u"SELECT a FROM t x, u x", {}, "TableOrCorNameNotUnique"},
            {u"SELECT a FROM nope", {}, "TableOrViewNotFound"},
            {u"SELECT t.a FROM t x", {}, "MultiPartColNameNotBound"},
            {u"SELECT w.* FROM t", {}, "InvalidColumnPrefix"},
            {u"SELECT a FROM t GROUP BY a", {}, "InvalidOperation"},
            {u"SELECT a FROM t WHERE a = 1", {}, "InvalidOperation"},
            {u"SELECT a FROM (SELECT a FROM t) s", {"a"}, nullptr},
            {u"SELECT 1", {"EXPR_1"}, nullptr},
        });
    }

    TEST_F(StatementBuilderTest, ValuesRowsChainAsUnionsAndNameTheirColumns)
    {
        struct Case
        {
            const char16_t* m_text;
            std::vector<AENodeType> m_leftSpine; // node kinds from the top down the left operands
            std::vector<std::string> m_columns;
            const char* m_error;
        };
        const Case cases[] = {
            {u"VALUES (1, 'a'), (2, 'b')", {AE_NT_RX_UNION, AE_NT_RX_TABLE_CONSTRUCTOR}, {"EXPR_1", "EXPR_2"}, nullptr},
            {u"VALUES (7)", {AE_NT_RX_TABLE_CONSTRUCTOR}, {"EXPR_1"}, nullptr},
            // Rows 1 and 2 form the innermost union.
            {u"VALUES (1, 2), (3, 4), (5, 6)",
             {AE_NT_RX_UNION, AE_NT_RX_UNION, AE_NT_RX_TABLE_CONSTRUCTOR},
             {"EXPR_1", "EXPR_2"},
             nullptr},
            {u"VALUES (?, -1), (2, ?)", {AE_NT_RX_UNION, AE_NT_RX_TABLE_CONSTRUCTOR}, {"EXPR_1", "EXPR_2"}, nullptr},
            {u"VALUES (1, 2), (3)", {}, {}, "TableValueConstructorRowsInconsistentCardinality"},
            {u"VALUES (1), (2, 3)", {}, {}, "TableValueConstructorRowsInconsistentCardinality"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            const AERelationalExpr* top = BuildQueryOrRefusal(c.m_text, c.m_error, statement);
            if (nullptr != c.m_error)
            {
                continue;
            }
            ASSERT_NE(nullptr, top);
            std::vector<AENodeType> spine;
            for (const AENode* node = top; nullptr != node; node = (0 < node->GetChildCount()) ? node->GetChild(0) : nullptr)
            {
                if (nullptr == dynamic_cast<const AERelationalExpr*>(node))
                {
                    break;
                }
                spine.push_back(node->GetNodeType());
            }
            EXPECT_EQ(c.m_leftSpine, spine);
            EXPECT_EQ(c.m_columns, ColumnNames(*top));
            for (std::uint16_t i = 0; i < top->GetColumnCount(); ++i)
            {
                // The label follows the generated name.
                EXPECT_EQ(top->GetColumn(i)->GetName().GetAsUTF8(), top->GetColumn(i)->GetLabel().GetAsUTF8());
            }
        }
    }

    TEST_F(StatementBuilderTest, DerivedTablesBuildInTheirOwnScope)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        Engine().m_tables["u"] = {{u"c", SQL_INTEGER}};
        ExpectSelects({
            {u"SELECT s.b, a FROM (SELECT b, a FROM t) s", {"b", "a"}, nullptr},
            {u"SELECT * FROM u, (SELECT a, 5 FROM t) s", {"c", "a", "EXPR_1"}, nullptr},
            {u"SELECT s.* FROM (SELECT * FROM (SELECT b FROM t) i) s", {"b"}, nullptr},
            {u"SELECT c FROM (SELECT a FROM t) s, u", {"c"}, nullptr},
            // The inner tables are not visible outside the derived table.
            {u"SELECT t.a FROM (SELECT a FROM t) s", {}, "MultiPartColNameNotBound"},
            {u"SELECT a FROM (SELECT a FROM t) s, t", {}, "NonUniqueColRef"},
            {u"SELECT a FROM (SELECT a FROM t) t, t", {}, "TableOrCorNameNotUnique"},
            {u"SELECT a FROM (SELECT a FROM t ORDER BY a) s", {}, "OrderByInSubQueryWithoutTop"},
            // With a row limit the first-rows sort is needed, which comes later.
            {u"SELECT a FROM (SELECT TOP 3 a FROM t ORDER BY a) s", {}, "InvalidOperation"},
            {u"SELECT a FROM (SELECT a FROM t UNION SELECT a FROM t) s", {}, "InvalidOperation"},
            {u"SELECT x FROM (SELECT a FROM t) s (x)", {}, "InvalidOperation"},
        });
    }

    TEST_F(StatementBuilderTest, AnUnnamedDerivedTableGetsAGeneratedName)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}};
        std::string names[2];
        for (std::string& name : names)
        {
            std::unique_ptr<AEStatement> statement;
            const Failure failure = BuildKept(u"SELECT * FROM (SELECT a FROM t)", statement);
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            const AENode* project = statement->GetChild(0);
            ASSERT_EQ(AE_NT_RX_PROJECT, project->GetNodeType());
            const auto* derived = dynamic_cast<const AENamedRelationalExpr*>(project->GetChild(0));
            ASSERT_NE(nullptr, derived);
            EXPECT_EQ(AE_NT_RX_SUBQUERY, derived->GetNodeType());
            name = derived->GetCorrelationName().GetAsUTF8();
            ASSERT_EQ(30u, name.size());
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0]))) << name;
            for (char ch : name)
            {
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch)) || std::isupper(static_cast<unsigned char>(ch))) << name;
            }
        }
        // Two unnamed derived tables never share a name.
        EXPECT_NE(names[0], names[1]);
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

    /// The relational nodes from the top down the first operands, as class names.
    std::vector<std::string> Spine(const AENode* in_node)
    {
        std::vector<std::string> spine;
        for (const AENode* node = in_node; (nullptr != node) && node->IsRelationalExpr();
             node = (0 < node->GetChildCount()) ? node->GetChild(0) : nullptr)
        {
            spine.push_back(AEGetNodeClassName(node->GetNodeType()));
        }
        return spine;
    }

    TEST_F(StatementBuilderTest, SelectListsAggregateDistinctAndStandWithoutFrom)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_VARCHAR}};
        Engine().m_tables["u"] = {{u"c", SQL_INTEGER}};
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_spine;
            std::vector<std::string> m_columns;
            const char* m_error;
        };
        const std::vector<std::string> aggregated{"AEProject", "AEAggregate", "AETable"};
        const Case cases[] = {
            {u"SELECT COUNT(*), MAX(a) FROM t", aggregated, {"EXPR_1", "EXPR_2"}, nullptr},
            {u"SELECT COUNT(*) + 1 AS n, SUM(a) FROM t", aggregated, {"n", "EXPR_1"}, nullptr},
            {u"SELECT MIN(b), -AVG(a) * 2, COUNT(DISTINCT b) FROM t", aggregated, {"EXPR_1", "EXPR_2", "EXPR_3"}, nullptr},
            {u"SELECT 7, COUNT(*), ? FROM t", aggregated, {"EXPR_1", "EXPR_2", "EXPR_3"}, nullptr},
            {u"SELECT COUNT(*)", {"AEProject", "AEAggregate", "AEDummyTable"}, {"EXPR_1"}, nullptr},
            {u"SELECT DISTINCT a FROM t", {"AEDistinct", "AEProject", "AETable"}, {"a"}, nullptr},
            {u"SELECT DISTINCT COUNT(*) FROM t", {"AEDistinct", "AEProject", "AEAggregate", "AETable"}, {"EXPR_1"}, nullptr},
            {u"SELECT ALL a FROM t", {"AEProject", "AETable"}, {"a"}, nullptr},
            {u"SELECT 1 + 2, 'x', -a FROM t", {"AEProject", "AETable"}, {"EXPR_1", "EXPR_2", "EXPR_3"}, nullptr},
            {u"SELECT 1 + 2 AS three, 'x'", {"AEProject", "AEDummyTable"}, {"three", "EXPR_1"}, nullptr},
            // A column of the level beside an aggregate has no value per group.
            {u"SELECT a, COUNT(*) FROM t", {}, {}, "NonGroupingColInSelList"},
            {u"SELECT COUNT(*), -a FROM t", {}, {}, "NonGroupingColInSelList"},
            {u"SELECT a + COUNT(*) FROM t", {}, {}, "NonGroupingColInSelList"},
            {u"SELECT SUM(MAX(a)) FROM t", {}, {}, "NestedAggrFunctionNotAllowed"},
            {u"SELECT SUM(b) FROM t", {}, {}, "InvalidOperandTypeForSetFn"},
            // No table to expand a star over.
            {u"SELECT *", {}, {}, "InvalidArgument"},
            {u"SELECT *, a, x.* FROM t x", {"AEProject", "AETable"}, {"a", "b", "a", "a", "b"}, nullptr},
            {u"SELECT d.* FROM (SELECT 1 AS one, 'x') d", {"AEProject", "AESubQuery", "AEProject", "AEDummyTable"}, {"one", "EXPR_1"}, nullptr},
            // Scalar subqueries: one column, outer columns seen, ungrouped outer columns refused.
            {u"SELECT (SELECT MAX(c) FROM u) AS m, a FROM t", {"AEProject", "AETable"}, {"m", "a"}, nullptr},
            {u"SELECT (SELECT t.a FROM u) FROM t", {"AEProject", "AETable"}, {"EXPR_1"}, nullptr},
            {u"SELECT COUNT(*), (SELECT MIN(c) FROM u) FROM t", aggregated, {"EXPR_1", "EXPR_2"}, nullptr},
            {u"SELECT COUNT(*), (SELECT t.a FROM u) FROM t", {}, {}, "NonGroupingColInSelList"},
            {u"SELECT (SELECT c, c FROM u) FROM t", {}, {}, "MultiExprsInSubQuery"},
            {u"SELECT SUM((SELECT c FROM u)) FROM t", {}, {}, "NestedAggrFunctionNotAllowed"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            const AERelationalExpr* top = BuildQueryOrRefusal(c.m_text, c.m_error, statement);
            if ((nullptr != c.m_error) || (nullptr == top))
            {
                continue;
            }
            EXPECT_EQ(c.m_spine, Spine(top));
            EXPECT_EQ(c.m_columns, ColumnNames(*top));
        }
    }

    TEST_F(StatementBuilderTest, EqualAggregatesShareOneOutputAndProxiesReadTheAggregation)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_VARCHAR}};
        std::unique_ptr<AEStatement> statement;
        const AERelationalExpr* project =
            BuildQueryOrRefusal(u"SELECT COUNT(*), MAX(a), COUNT(*) + 1, max(A) FROM t", nullptr, statement);
        ASSERT_NE(nullptr, project);
        ASSERT_EQ(AE_NT_RX_PROJECT, project->GetNodeType());
        const AENode* aggregate = project->GetChild(0);
        ASSERT_EQ(AE_NT_RX_AGGREGATE, aggregate->GetNodeType());
        // COUNT(*) and MAX(a) once each.
        EXPECT_EQ(2u, static_cast<const AERelationalExpr*>(aggregate)->GetColumnCount());
        std::vector<std::uint16_t> proxied;
        AETreeWalker walker(const_cast<AENode*>(project->GetChild(1)));
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (AE_NT_VX_PROXY_COLUMN == node->GetNodeType())
            {
                const AEProxyColumn& proxy = *node->GetAsValueExpr()->GetAsProxyColumn();
                EXPECT_EQ(aggregate, proxy.GetRelationalExpr());
                proxied.push_back(proxy.GetColumnNum());
            }
        }
        EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 0, 1}), proxied);
    }

    TEST_F(StatementBuilderTest, AFreedStatementFreesItsScopes)
    {
        // Scopes hand out proxy columns and proxy columns hold their scope: once the statement
        // goes, nothing but the test's pointer may hold the scope.
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_VARCHAR}};
        Engine().m_tables["u"] = {{u"c", SQL_INTEGER}};
        struct Case
        {
            const char16_t* m_text;
        };
        const Case cases[] = {
            {u"SELECT COUNT(*), MAX(a) FROM t"},
            {u"SELECT SUM(a) + 1 FROM (SELECT MIN(a) AS a FROM t) s"},
            {u"SELECT DISTINCT MAX(a) FROM t"},
            {u"SELECT COUNT(*), (SELECT MIN(c) FROM u) AS m FROM t"},
            {u"SELECT (SELECT MIN(c) + t.a FROM u) FROM t"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            ASSERT_FALSE(BuildKept(c.m_text, statement).m_thrown);
            ASSERT_TRUE(statement);
            std::vector<Kelvo::Support::SharedPtr<AEQueryScope>> scopes;
            AETreeWalker walker(statement.get());
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (AE_NT_VX_PROXY_COLUMN == node->GetNodeType())
                {
                    scopes.push_back(node->GetAsValueExpr()->GetAsProxyColumn()->GetQueryScopeResolved());
                }
            }
            ASSERT_FALSE(scopes.empty());
            for (const auto& scope : scopes)
            {
                EXPECT_LT(static_cast<std::uint64_t>(std::count(scopes.begin(), scopes.end(), scope)), scope->GetRefCount());
            }
            statement.reset();
            for (const auto& scope : scopes)
            {
                EXPECT_EQ(static_cast<std::uint64_t>(std::count(scopes.begin(), scopes.end(), scope)), scope->GetRefCount());
                EXPECT_TRUE(scope->GetProxyColumns().empty());
                EXPECT_TRUE(scope->GetParent().IsNull());
            }
        }
    }

    TEST_F(StatementBuilderTest, SelectListsPastTheColumnLimitAreRefused)
    {
        // 256 columns; each star adds all of them.
        std::vector<std::u16string> names;
        for (int i = 0; i < 256; ++i)
        {
            const std::string digits = std::to_string(i);
            names.push_back(u"c" + std::u16string(digits.begin(), digits.end()));
        }
        std::vector<KelvoTest::TestColumnSpec> columns;
        for (const std::u16string& name : names)
        {
            columns.push_back({name.c_str(), SQL_INTEGER});
        }
        Engine().m_tables["w"] = columns;
        struct Case
        {
            int m_stars;
            std::size_t m_extraItems;
            const char* m_error;
        };
        const Case cases[] = {
            {255, 254, nullptr},                       // 65534 columns: the most there may be
            {255, 255, "MaxColumnsInSelectExceeded"},  // one more
            {256, 0, "MaxColumnsInSelectExceeded"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_stars) + " stars and " + std::to_string(c.m_extraItems) + " items");
            std::u16string text(u"SELECT *");
            for (int i = 1; i < c.m_stars; ++i)
            {
                text += u", *";
            }
            for (std::size_t i = 0; i < c.m_extraItems; ++i)
            {
                text += u", 1";
            }
            text += u" FROM w";
            std::unique_ptr<AEStatement> statement;
            const AERelationalExpr* project = BuildQueryOrRefusal(text.c_str(), c.m_error, statement);
            if (nullptr != project)
            {
                EXPECT_EQ(SE_MAX_COLUMN_NUMBER, project->GetColumnCount());
            }
        }
    }

    TEST_F(StatementBuilderTest, DeepSelectItemsBuildAndFreeOnASmallStack)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}};
        struct Case
        {
            const char* m_name;
            std::u16string m_term;
            std::u16string m_operator;
            std::vector<std::string> m_spine;
        };
        const Case cases[] = {
            {"a+a+...", u"a", u" + ", {"AEProject", "AETable"}},
            {"COUNT(*)-MAX(a)*...", u"COUNT(*)", u" - MAX(a) * ", {"AEProject", "AEAggregate", "AETable"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The longest chain the parser takes: building must not recurse along it.
            const auto text = [&](std::uint32_t in_terms) {
                std::u16string expression(c.m_term);
                for (std::uint32_t i = 1; i < in_terms; ++i)
                {
                    expression += c.m_operator + c.m_term;
                }
                return kelvo_wstring((u"SELECT " + expression + u" FROM t").c_str());
            };
            const auto parse = [&](std::uint32_t in_terms) {
                std::unique_ptr<PSRootParseNode> tree;
                try
                {
                    tree = PSParser::Parse(Engine().GetStatement()->GetParentConnection(), text(in_terms), false);
                }
                catch (...)
                {
                    tree.reset();
                }
                return tree;
            };
            const std::uint32_t terms = KelvoTest::LongestAccepted([&](std::uint32_t in_terms) { return nullptr != parse(in_terms); });
            EXPECT_GT(4 * terms, PS_MAX_PARSE_TREE_DEPTH) << "the chain is too short to show anything";
            EXPECT_LT(terms, 2 * PS_MAX_PARSE_TREE_DEPTH) << "the parser limits no chain of this form";
            std::unique_ptr<PSRootParseNode> tree = parse(terms);
            ASSERT_TRUE(tree);
            Failure failure;
            std::vector<std::string> spine;
            KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [&] {
                failure = CaptureFailure([&] {
                    std::unique_ptr<AEStatement> statement = AEStatementBuilder(&Engine()).Build(tree->GetRootNode());
                    spine = Spine(statement->GetChild(0));
                });
            });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(c.m_spine, spine);
        }
    }
}

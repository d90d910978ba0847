/*
 * Checks how lists of VALUES rows become relational trees, both as the source of an INSERT and as
 * derived tables in a FROM clause. For an INSERT, a text is parsed, its table value list node is
 * picked out, and AEInsertionTableBuilder is run on that node alone with a scope and target
 * columns made by the test. Derived tables go through the whole statement build instead. Both
 * paths compare a refusal by its key, and an empty key stands for success.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEInsertionTableBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEInsertionTable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "AEBuilderTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;
    using KelvoTest::FindNode;

    /// Integer target columns of the given names.
    std::unique_ptr<Kelvo::DSI::IColumns> TargetColumns(const std::vector<const char16_t*>& in_names)
    {
        auto columns = std::make_unique<Kelvo::DSI::DSIResultSetColumns>(true);
        for (const char16_t* name : in_names)
        {
            // Each column takes ownership of its metadata through the move, so a new object is
            // needed for every name.
            auto metadata = std::make_unique<Kelvo::DSI::DSIColumnMetadata>();
            metadata->m_name = kelvo_wstring(name);
            metadata->m_unnamed = false;
            columns->AddColumn(std::make_unique<Kelvo::DSI::DSIResultSetColumn>(
                Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_INTEGER), std::move(metadata)));
        }
        return columns;
    }

    /// A value as text: a literal by its value, anything else by its kind.
    std::string ValueText(const AENode& in_value)
    {
        if (AE_NT_VX_LITERAL == in_value.GetNodeType())
        {
            // The cast only lets a const row value reach GetAsValueExpr; the literal is read here,
            // not changed.
            return const_cast<AENode&>(in_value).GetAsValueExpr()->GetAsLiteral()->GetLiteralValue().GetAsUTF8();
        }
        return kelvo_wstring(AEGetNodeClassName(in_value.GetNodeType())).GetAsUTF8();
    }

    class InsertionTableBuilderTest : public KelvoTest::EngineFixture
    {
    protected:
        void SetUp() override
        {
            // The INSERT texts name this table, but their target columns come from TargetColumns.
            // The derived table cases resolve their column a against it.
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        }
    };

    TEST_F(InsertionTableBuilderTest, RowsBuildInOrderInTheSourceScopeAndMatchTheTarget)
    {
        struct Case
        {
            const char16_t* m_text;
            // One inner vector per row, holding its values in ValueText form; not compared when
            // m_error is set.
            std::vector<std::vector<std::string>> m_rows;
            const char* m_error;
            std::vector<std::string> m_parameters; // of the refusal
        };
        // The count refusal carries the target's column count first, then the row's: with two
        // target columns, the row (3) gives 2 and 1, and (1, 2, 3) gives 2 and 3. A signed number
        // is expected as one literal, "-6", not as a negation over 6.
        const Case cases[] = {
            {u"INSERT INTO t VALUES (1, 2), (3, 4)", {{"1", "2"}, {"3", "4"}}, nullptr, {}},
            {u"INSERT INTO t (a, b) VALUES (DEFAULT, NULL)", {{"AEDefault", "AENull"}}, nullptr, {}},
            {u"INSERT INTO t VALUES (?, 5), (-6, ?)", {{"AEParameter", "5"}, {"-6", "AEParameter"}}, nullptr, {}},
            {u"INSERT INTO t VALUES (1, 2), (3)", {}, "InvalidNumberInsertValues", {"2", "1"}},
            {u"INSERT INTO t VALUES (1, 2, 3)", {}, "InvalidNumberInsertValues", {"2", "3"}},
            // The source scope does not hold the target table.
            {u"INSERT INTO t VALUES (a, 1)", {}, "ColumnNotFound", {"a"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<PSRootParseNode> tree = KelvoTest::ParseText(Engine(), c.m_text);
            ASSERT_TRUE(tree);
            // Points into the tree, which therefore has to stay alive until the build is over.
            const PSParseNode* values = FindNode(tree->GetRootNode(), PS_NT_TABLE_VALUE_LIST);
            ASSERT_NE(nullptr, values);
            const SharedPtr<AEQueryScope> source(new AEQueryScope(Engine()));
            // Declared after the scope and before the table, so at the end of each pass the table
            // goes first, then the guard, while the scope it refers to still exists.
            AEScopeLinksGuard clearLinks(*source);
            AERelationalExprPtr table;
            // The result is assigned to a variable outside the lambda, so it outlives the
            // temporary builder and stays null when Build throws.
            const Failure failure =
                CaptureFailure([&] { table = AEInsertionTableBuilder(source, TargetColumns({u"a", u"b"})).Build(values); });
            EXPECT_EQ((nullptr == c.m_error) ? "" : c.m_error, failure.m_keyOrText);
            if (nullptr != c.m_error)
            {
                EXPECT_EQ(c.m_parameters, failure.m_parameters);
                continue;
            }
            // These assertions are fatal because the lines below dereference the table and read
            // its children as rows.
            ASSERT_TRUE(table);
            ASSERT_EQ(AE_NT_RX_INSERTION_TABLE, table->GetNodeType());
            EXPECT_EQ((std::vector<std::string>{"a", "b"}), KelvoTest::ColumnNames(*table));
            std::vector<std::vector<std::string>> rows;
            for (std::uint32_t i = 0; i < table->GetChildCount(); ++i)
            {
                const AENode& row = *table->GetChild(i);
                // The row is added before its values are read, so a row without children would
                // still show up as an empty one in the comparison.
                rows.emplace_back();
                for (std::uint32_t j = 0; j < row.GetChildCount(); ++j)
                {
                    rows.back().push_back(ValueText(*row.GetChild(j)));
                }
            }
            EXPECT_EQ(c.m_rows, rows);
        }
    }

    TEST_F(InsertionTableBuilderTest, MisuseIsRefused)
    {
        const SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
        // Build is not called here or in the next check, so the refusal of null columns or a null
        // scope has to come from the constructor.
        EXPECT_EQ("InvalidArgument",
            CaptureFailure([&] { AEInsertionTableBuilder(scope, nullptr); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument",
            CaptureFailure([&] { AEInsertionTableBuilder(SharedPtr<AEQueryScope>(), TargetColumns({u"a"})); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument",
            CaptureFailure([&] { AEInsertionTableBuilder(scope, TargetColumns({u"a"})).Build(nullptr); }).m_keyOrText);
        // A single row's node is one level below the list of rows that Build accepts, so its type
        // alone must get it refused.
        PSNonTerminalParseNode row(PS_NT_ROW_VALUE_LIST);
        EXPECT_EQ("InvalidParseTree",
            CaptureFailure([&] { AEInsertionTableBuilder(scope, TargetColumns({u"a"})).Build(&row); }).m_keyOrText);

        // One Build: the columns go to the table it makes.
        std::unique_ptr<PSRootParseNode> tree = KelvoTest::ParseText(Engine(), u"INSERT INTO t VALUES (1)");
        const PSParseNode* values = FindNode(tree->GetRootNode(), PS_NT_TABLE_VALUE_LIST);
        ASSERT_NE(nullptr, values);
        // One target column matches the one value of the row, although t has two: the count is
        // checked against the columns handed in, not against the table.
        AEInsertionTableBuilder builder(scope, TargetColumns({u"a"}));
        // The returned table is dropped at once, yet the builder still counts as used, which the
        // next call relies on.
        EXPECT_FALSE(CaptureFailure([&] { builder.Build(values); }).m_thrown);
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { builder.Build(values); }).m_keyOrText);
    }

    TEST_F(InsertionTableBuilderTest, ValuesStandAsDerivedTables)
    {
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_columns;
            const char* m_error;
        };
        // Rows of unequal length are refused under another key than in an INSERT, as there is no
        // target to measure them against. A column list must name every value: v(x) over rows of
        // two is refused.
        const Case cases[] = {
            {u"SELECT * FROM (VALUES (1, 'x'), (2, 'y')) v(n, s)", {"n", "s"}, nullptr},
            {u"SELECT v.s, a FROM t, (VALUES (1, 'x')) AS v(n, s)", {"s", "a"}, nullptr},
            {u"SELECT * FROM (VALUES (1), (2)) v(n) CROSS JOIN (VALUES (3)) w(m)", {"n", "m"}, nullptr},
            {u"SELECT * FROM (VALUES (1, 2), (3)) v(x, y)", {}, "TableValueConstructorRowsInconsistentCardinality"},
            // A derived table's columns need names.
            {u"SELECT * FROM (VALUES (1, 2)) v", {}, "NoColumnNameSpecified"},
            {u"SELECT * FROM (VALUES (1, 2)) v(x)", {}, "CorrelationSpecInvalidNumColumns"},
            // Another FROM item is not seen from inside.
            {u"SELECT * FROM t, (VALUES (a)) v(x)", {}, "ColumnNotFound"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            const Failure failure = KelvoTest::BuildStatement(Engine(), c.m_text, statement);
            EXPECT_EQ((nullptr == c.m_error) ? "" : c.m_error, failure.m_keyOrText);
            // The key comparison above does not stop the test on a mismatch, so the statement is
            // checked before it is dereferenced.
            if ((nullptr == c.m_error) && statement)
            {
                // The statement's first child is its top relation, whose columns follow the select
                // list: v.s, a gives s, then a.
                EXPECT_EQ(c.m_columns, KelvoTest::ColumnNames(*dynamic_cast<const AERelationalExpr*>(statement->GetChild(0))));
            }
        }
    }
}

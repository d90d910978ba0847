/*
 * Checks the statement nodes of the engine's tree, from queries, inserts, updates, deletes and
 * merges to DDL, along with some relational nodes they contain. Tests build small trees over
 * tables from CopyableTable, hand ownership to a statement, and keep raw pointers to inner nodes
 * so they can inspect them afterwards. Constructors are expected to check counts and conversions
 * and to give types to literals and DEFAULT values, while a repeated SET target is reported by
 * Validate. A recurring pattern is to clone a statement, free the source, and show that the
 * references in the copy point into the copy. That pattern depends on the m_duplicate hook,
 * through which a copied table obtains a table of its own.
 */
#include <sqlext.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/DynamicFunction.h"
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AEStatements.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEInsertionTable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AECreateTableAsSelect.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEDdlStatements.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEInsert.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEMerge.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESearchedStatements.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEDefault.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::CaptureFailure;
    using KelvoTest::EngineTestTable;
    using KelvoTest::Literal;
    using KelvoTest::TestColumnSpec;

    class AEStatementNodesTest : public KelvoTest::AERelationalFixture
    {
    protected:
        /// A table leaf whose copies read a fresh data-engine table of the same shape.
        std::unique_ptr<AETable> CopyableTable(const std::vector<TestColumnSpec>& in_columns, const char16_t* in_name = u"t")
        {
            SharedPtr<EngineTestTable> dsi;
            std::unique_ptr<AETable> table = Table(in_columns, in_name, &dsi);
            // The column list is captured by value because the hook runs long after the caller's
            // argument is gone. The name is captured as a bare pointer, so it has to outlive the
            // hook; the string literals passed here do.
            dsi->m_duplicate = [this, in_columns, in_name] {
                SharedPtr<EngineTestTable> copy = DsiTable(in_columns, in_name);
                copy->m_duplicate = m_keep.back()->m_duplicate;
                m_keep.push_back(copy);
                return SharedPtr<DSIExtResultSet>(copy.Get());
            };
            // The table is recorded before it is handed out, so m_keep is not empty by the time a
            // clone calls the hook, which reads its last entry.
            m_keep.push_back(dsi);
            return table;
        }

        /// SELECT column in_column FROM a copyable table of two columns.
        std::unique_ptr<AEProject> ProjectOf(std::uint16_t in_column, AETable** out_table = nullptr)
        {
            // The two columns differ in type, so the SQL type alone shows which one was selected:
            // column 0 gives SQL_INTEGER and column 1 gives SQL_CHAR.
            std::unique_ptr<AETable> table = CopyableTable({{u"a", SQL_INTEGER}, {u"b", SQL_CHAR}});
            AETable* leaf = table.get();
            if (nullptr != out_table)
            {
                *out_table = leaf;
            }
            // Moving the table changes its owner but not its address, so the column may refer to
            // it through leaf. The pointer handed out through out_table stays valid for as long as
            // the project or its later owner lives.
            return std::make_unique<AEProject>(std::move(table), KelvoTest::List({AEValueExprPtr(new AEColumn(leaf, in_column))}));
        }

        static std::string Text(const kelvo_wstring& in_text)
        {
            return in_text.GetAsUTF8();
        }

        // Holds a reference to the tables made by CopyableTable and to their duplicates for the
        // lifetime of the fixture, so freeing a source tree does not free them.
        std::vector<SharedPtr<EngineTestTable>> m_keep;
    };

    // Runs the same checks over three kinds of statement through the base class: the record of
    // what was executed, the cast to the statement's own kind, and the refusal of casts to other
    // kinds.
    TEST_F(AEStatementNodesTest, StatementsAnswerTheirOwnCastsAndRecords)
    {
        std::unique_ptr<AETable> target = CopyableTable({{u"a", SQL_INTEGER}});
        // The vector is filled inside a lambda that is called at once, because an initializer list
        // cannot hand over unique_ptr elements and the vector is const.
        const std::vector<std::unique_ptr<AEStatement>> statements = [&] {
            std::vector<std::unique_ptr<AEStatement>> made;
            made.push_back(std::make_unique<AEQuery>(Row({Literal(PS_LITERAL_USINT, "1")})));
            made.push_back(std::make_unique<AECreateTableAsSelect>(
                kelvo_wstring(u"c"), kelvo_wstring(u"s"), kelvo_wstring(u"n"), std::vector<kelvo_wstring>{kelvo_wstring(u"x")},
                Row({Literal(PS_LITERAL_USINT, "1")})));
            made.push_back(std::make_unique<AEInsert>(std::move(target), nullptr, Row({Literal(PS_LITERAL_USINT, "1")}), Context()));
            return made;
        }();

        struct Case
        {
            std::int16_t m_code;
            const char* m_text;
            bool m_countsRows;
            std::function<const AEStatement*(const AEStatement&)> m_ownCast;
        };
        // Entries pair with the statements above by position, so both lists have to keep the same
        // order. The query is the one that does not count rows, and asking it for a row count
        // statement has to throw.
        const std::vector<Case> cases = {
            {85, "SELECT CURSOR", false, [](const AEStatement& in) -> const AEStatement* { return in.GetAsQuery(); }},
            {77, "CREATE TABLE", true, [](const AEStatement& in) -> const AEStatement* { return in.GetAsCreateTableAsSelect(); }},
            {50, "INSERT", true, [](const AEStatement& in) -> const AEStatement* { return in.GetAsInsert(); }},
        };
        for (std::size_t index = 0; index < cases.size(); ++index)
        {
            const AEStatement& statement = *statements[index];
            SCOPED_TRACE(statement.GetNodeName());
            EXPECT_EQ(cases[index].m_code, statement.GetExecutedSQLInfo()->m_code);
            EXPECT_EQ(cases[index].m_text, Text(statement.GetExecutedSQLInfo()->m_text));
            // The cast has to answer the very same object, not merely a non-null pointer.
            EXPECT_EQ(&statement, cases[index].m_ownCast(statement));
            const KelvoTest::Failure rowCount = CaptureFailure([&] { statement.GetAsRowCountStatement(); });
            EXPECT_EQ(!cases[index].m_countsRows, rowCount.m_thrown);
            // Kinds without a node class never answer.
            const KelvoTest::Failure alter = CaptureFailure([&] { statement.GetAsAlterTable(); });
            EXPECT_TRUE(alter.m_thrown);
            EXPECT_FALSE(alter.m_parameters.empty());
            EXPECT_EQ("GetAsAlterTable", alter.m_parameters.front());
            // None of the three is a merge, so this covers a kind that does have a node class but
            // does not match the statement.
            EXPECT_TRUE(CaptureFailure([&] { statement.GetAsMerge(); }).m_thrown);
        }
        const auto& ctas = *statements[1]->GetAsCreateTableAsSelect();
        EXPECT_EQ("n", Text(ctas.GetTableName()));
        EXPECT_EQ(std::vector<kelvo_wstring>{kelvo_wstring(u"x")}, ctas.GetColumnNames());
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AEQuery query(nullptr); }).m_keyOrText);
    }

    TEST_F(AEStatementNodesTest, StatementListRefusesAnIndexPastItsEnd)
    {
        AEStatements list;
        list.AddStatement(std::make_unique<AEQuery>(Row({Literal(PS_LITERAL_USINT, "1")})));
        EXPECT_EQ(1U, list.GetCount());
        EXPECT_EQ(AE_NT_STMT_QUERY, list.GetStatement(0)->GetNodeType());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { list.GetStatement(1); }).m_keyOrText);
    }

    // A batch's statements are answered in the order they were added, whatever their count,
    // and each index past them is refused.
    TEST_F(AEStatementNodesTest, StatementListKeepsABatchInOrder)
    {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}})
        {
            SCOPED_TRACE(count);
            AEStatements list;
            std::vector<const AEStatement*> added;
            for (std::size_t index = 0; index < count; ++index)
            {
                auto statement = std::make_unique<AEQuery>(Row({Literal(PS_LITERAL_USINT, "1")}));
                added.push_back(statement.get());
                list.AddStatement(std::move(statement));
                EXPECT_EQ(index + 1, list.GetCount());
            }
            EXPECT_EQ(count, list.GetCount());
            for (std::size_t index = 0; index < count; ++index)
            {
                EXPECT_EQ(added[index], list.GetStatement(index)) << index;
            }
            // The first index past the end equals the count, so for the empty batch this asks for
            // 0 and 1, and for five statements 5 and 6.
            for (const std::size_t past : {count, count + 1})
            {
                EXPECT_EQ("InvalidArgument", CaptureFailure([&] { list.GetStatement(past); }).m_keyOrText) << past;
            }
        }
    }

    // Plants execution links on the projected value, the two AETop expressions, the AETop node and
    // the table, and expects one ResetForExecution on the query to clear them. A link that
    // survived would leave the next execution holding a pointer to a node of the previous one.
    TEST_F(AEStatementNodesTest, ResetClearsEveryExecutionLinkIncludingTopExpressions)
    {
        AETable* table = nullptr;
        std::unique_ptr<AEProject> project = ProjectOf(0, &table);
        // These raw pointers are taken before ownership moves into the query, since the nodes are
        // not reachable through the local owners afterwards.
        AEValueExpr* projected = project->GetProjectionList()->GetElement(0);
        auto top = std::make_unique<AETop>(std::move(project), Literal(PS_LITERAL_USINT, "2"), Literal(PS_LITERAL_USINT, "5"));
        AETop* topNode = top.get();
        AEQuery query(std::move(top));

        KelvoTest::TestExecutionRelation relation(0, nullptr);
        // The links are never followed here; any distinct address stands for a built node.
        int standIn = 0;
        auto* executionValue = reinterpret_cast<ETValueExpr*>(&standIn);
        for (AEValueExpr* value : {projected, topNode->GetSkipExpr(), topNode->GetRowCountExpr()})
        {
            value->SetExecutionNode(executionValue);
        }
        topNode->SetExecutionNode(&relation);
        table->SetExecutionNode(&relation);
        // The query also takes an extra owned node, a null one and a retained value. Resetting has
        // to cope with all three, and the null has to be accepted without a throw.
        query.AddOwnedNode(std::unique_ptr<AENode>(Row({Literal(PS_LITERAL_USINT, "1")})));
        query.AddOwnedNode(nullptr);
        query.RetainValueExpr(Literal(PS_LITERAL_USINT, "3"));

        query.ResetForExecution();
        for (const AEValueExpr* value : {projected, topNode->GetSkipExpr(), topNode->GetRowCountExpr()})
        {
            EXPECT_EQ(nullptr, value->GetExecutionNode());
        }
        EXPECT_EQ(nullptr, topNode->GetExecutionNode());
        EXPECT_EQ(nullptr, table->GetExecutionNode());
    }

    // The column node over t is what makes the table show up in the answer. A query over a plain
    // row of literals has no table and gives an empty list.
    TEST_F(AEStatementNodesTest, DataNeededRelationsAreTheTablesWithRegisteredColumns)
    {
        AETable* table = nullptr;
        AEQuery query(ProjectOf(1, &table));
        const std::vector<AENamedRelationalExpr*> expected{table};
        // The comparison is by address, so the answer must hold the table node of this very tree
        // and hold it once.
        EXPECT_EQ(expected, query.GetDataNeededRelations());
        AEQuery plain(Row({Literal(PS_LITERAL_USINT, "1")}));
        EXPECT_TRUE(plain.GetDataNeededRelations().empty());
    }

    // Cloning a statement has to redirect the column's pointer from the source table to the copied
    // one. Were it left alone, the column would read freed memory once the source is gone.
    TEST_F(AEStatementNodesTest, StrictCloneRepointsColumnsIntoTheCopy)
    {
        AETable* table = nullptr;
        auto source = std::make_unique<AEQuery>(ProjectOf(1, &table));
        std::unique_ptr<AENode> copy(source->Clone());
        AEProject& copied = *copy->GetChild(0)->GetAsRelationalExpr()->GetAsProject();
        const AEColumn& column = *copied.GetProjectionList()->GetElement(0)->GetAsColumn();
        EXPECT_EQ(copied.GetOperand(), column.GetNamedRelationalExpr());
        EXPECT_NE(table, column.GetNamedRelationalExpr());
        // The source is freed before the metadata is read, so a column still tied to the old table
        // could not pass unnoticed as a mere pointer difference.
        source.reset();
        // The copy stands alone once its source is gone.
        EXPECT_EQ(SQL_CHAR, column.GetMetadata()->GetSqlType());
        // The copied table has to know about its column as well, or the copy would report that it
        // needs no data.
        EXPECT_EQ(1U, copy->GetAsStatement()->GetDataNeededRelations().size());
    }

    // The skip expression of AETop here is a column of the table two levels below it, so
    // repointing has to reach the expressions AETop holds besides its operand.
    TEST_F(AEStatementNodesTest, StrictCloneRepointsTopExpressions)
    {
        AETable* table = nullptr;
        std::unique_ptr<AEProject> project = ProjectOf(0, &table);
        AEQuery source(std::make_unique<AETop>(std::move(project), AEValueExprPtr(new AEColumn(table, 0)), Literal(PS_LITERAL_USINT, "5")));
        std::unique_ptr<AENode> copy(source.Clone());
        const AETop& top = *copy->GetChild(0)->GetAsRelationalExpr()->GetAsTop();
        // The path runs from AETop to the project and on to the project's operand, which is the
        // copied table.
        const AENode* copiedTable = top.GetChild(0)->GetChild(0);
        EXPECT_EQ(copiedTable, top.GetSkipExpr()->GetAsColumn()->GetNamedRelationalExpr());
    }

    TEST_F(AEStatementNodesTest, StrictCloneRepointsProxyColumns)
    {
        // SELECT x FROM (SELECT b FROM t): the outer column stands for the inner projection's.
        std::unique_ptr<AEProject> inner = ProjectOf(1);
        AEProject* innerNode = inner.get();
        // Shares ownership of the element that the inner projection list already holds, so the
        // proxy stands for that same expression and not for an equal one.
        const AEValueExprPtr selected(innerNode->GetProjectionList()->GetElement(0));
        const SharedPtr<AEQueryScope> scope(new AEQueryScope());
        // The proxy keeps a raw pointer to the inner project, taken before that project is moved
        // into the outer one. It is this pointer that the clone has to redirect.
        AEValueExprPtr proxy(new AEProxyColumn(selected, scope, innerNode, 0));
        auto source = std::make_unique<AEQuery>(std::make_unique<AEProject>(std::move(inner), KelvoTest::List({proxy})));
        std::unique_ptr<AENode> copy(source->Clone());
        source.reset();
        const AEProject& outer = *copy->GetChild(0)->GetAsRelationalExpr()->GetAsProject();
        // The outer project's operand is the copied inner project, so the proxy has to name that
        // copy as the relation it reads.
        EXPECT_EQ(outer.GetOperand(), outer.GetProjectionList()->GetElement(0)->GetAsProxyColumn()->GetRelationalExpr());
    }

    // Shows the two ways to treat a column whose table lies outside the copied tree. Cloning a
    // whole statement is strict and fails with LogicError, because the reference has no
    // counterpart in the copy. Cloning a relational part followed by a lenient validation keeps
    // the outside reference as it was.
    TEST_F(AEStatementNodesTest, ReferenceOutsideTheCopyFailsStrictAndStaysLenient)
    {
        std::unique_ptr<AETable> outside = CopyableTable({{u"z", SQL_INTEGER}}, u"o");
        // Builds a fresh project on each call, since the query consumes the first. The row it
        // reads has nothing to do with the outside table its column refers to.
        const auto makeProject = [&] {
            return std::make_unique<AEProject>(
                Row({Literal(PS_LITERAL_USINT, "1")}), KelvoTest::List({AEValueExprPtr(new AEColumn(outside.get(), 0))}));
        };
        AEQuery query(makeProject());
        EXPECT_EQ("LogicError", CaptureFailure([&] { std::unique_ptr<AENode>(query.Clone()); }).m_keyOrText);

        std::unique_ptr<AEProject> project = makeProject();
        std::unique_ptr<AENode> part(project->Clone());
        AECloneValidator lenient(false);
        lenient.Validate(part.get());
        // Child 0 of the project is its operand and child 1 its projection list, whose first
        // element is the column.
        EXPECT_EQ(outside.get(), part->GetChild(1)->GetChild(0)->GetAsValueExpr()->GetAsColumn()->GetNamedRelationalExpr());
    }

    // A use of a common table expression points at the clause that defines it, not at a child of
    // its own. After a clone that pointer has to lead to the copied clause, which is child 0 of
    // the same scope, with the use as child 1.
    TEST_F(AEStatementNodesTest, StrictCloneRepointsCommonTableExpressionReferences)
    {
        auto clause = std::make_unique<AEWithClause>();
        clause->AddCommonTableExpression(std::make_unique<AESubQuery>(Row({Literal(PS_LITERAL_USINT, "1")}), kelvo_wstring(u"d"), false, -1));
        AEWithClause* sourceClause = clause.get();
        // The name has to be resolved while the clause is still held here, as the next statement
        // moves the clause into the scope. The resolved reference stays good because the clause
        // object keeps its address.
        auto use = std::make_unique<AECommonTableExpr>(clause->ResolveCommonTableExpression(kelvo_wstring(u"d"), true));
        auto source = std::make_unique<AEQuery>(std::make_unique<AECommonTableExprScope>(std::move(clause), std::move(use), 1));
        std::unique_ptr<AENode> copy(source->Clone());
        const AENode* scope = copy->GetChild(0);
        const auto* copiedUse = static_cast<const AECommonTableExpr*>(scope->GetChild(1)->GetAsRelationalExpr()->GetAsNamedRelationalExpr());
        EXPECT_EQ(scope->GetChild(0), copiedUse->GetReference().m_clause);
        EXPECT_NE(sourceClause, copiedUse->GetReference().m_clause);
        source.reset();
        // The column count comes through the reference, so answering it after the source is freed
        // shows that the use reads its own clause.
        EXPECT_EQ(1, copiedUse->GetColumnCount());
    }

    // Covers the count check, the duplicate check and the children of an accepted insert. An empty
    // column list stands for all the columns of the table, so the width to match is 3 there and
    // the length of the list otherwise.
    TEST_F(AEStatementNodesTest, InsertChecksCountsAndDuplicateColumns)
    {
        struct Case
        {
            const char* m_name;
            std::vector<std::uint16_t> m_columns;
            std::size_t m_values;
            const char* m_error;
            std::vector<std::string> m_parameters;
            std::uint32_t m_children;
        };
        // The count error gives the number of values first and the number of columns second: two
        // values for a table of three columns report 2 and 3. The duplicate error gives the
        // column's name. Written columns may come in an order other than the table's, as {2, 0}
        // does, and add a third child next to the target and the source.
        const std::vector<Case> cases = {
            {"two values for three columns", {}, 2, "InvalidNumberInsertValues", {"2", "3"}, 0},
            {"one value for two written columns", {0, 1}, 1, "InvalidNumberInsertValues", {"1", "2"}, 0},
            {"a column twice", {0, 0}, 2, "DuplicateInsertColumn", {"a"}, 0},
            {"all columns", {}, 3, "", {}, 2},
            {"written columns", {2, 0}, 2, "", {}, 3},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            std::unique_ptr<AETable> table = CopyableTable({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}});
            auto columns = std::make_unique<AEValueList>();
            for (std::uint16_t column : testCase.m_columns)
            {
                // The columns are built before the table is moved into the insert, while the table
                // can still be reached through its owner.
                columns->AddValue(AEValueExprPtr(new AEColumn(table.get(), column)));
            }
            // Declared outside the lambda so that an accepted insert survives for the checks on
            // its children.
            std::unique_ptr<AEInsert> insert;
            const KelvoTest::Failure failure = CaptureFailure(
                [&] { insert = std::make_unique<AEInsert>(std::move(table), std::move(columns), WideRow(testCase.m_values), Context()); });
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText);
            if (!failure.m_thrown)
            {
                EXPECT_EQ(testCase.m_children, insert->GetChildCount());
                // The child count is itself the first refused index: 2 without written columns and
                // 3 with them.
                EXPECT_EQ("InvalidArgument", CaptureFailure([&] { insert->GetChild(testCase.m_children); }).m_keyOrText);
                continue;
            }
            EXPECT_EQ(testCase.m_parameters, failure.m_parameters);
        }
    }

    // Constructing an insert changes the value nodes it is given. A numeric literal 5 becomes
    // SQL_DECIMAL for a DECIMAL column and SQL_DOUBLE for a DOUBLE one, while the string '5' keeps
    // SQL_CHAR even for an INTEGER column. DEFAULT takes over the type of its column, here VARCHAR
    // with length 7.
    TEST_F(AEStatementNodesTest, InsertRetypesNumericLiteralsAndTypesDefaults)
    {
        struct Case
        {
            std::int16_t m_columnType;
            std::int32_t m_literalKind;
            const char* m_literal;
            std::int16_t m_expected;
        };
        const std::vector<Case> cases = {
            {SQL_DECIMAL, PS_LITERAL_USINT, "5", SQL_DECIMAL},
            {SQL_DOUBLE, PS_LITERAL_USINT, "5", SQL_DOUBLE},
            {SQL_INTEGER, PS_LITERAL_USINT, "5", SQL_INTEGER},
            // Only numeric literals are adapted.
            {SQL_INTEGER, PS_LITERAL_CHARSTR, "5", SQL_CHAR},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_columnType);
            std::unique_ptr<AETable> table = CopyableTable({{u"a", testCase.m_columnType}, {u"b", SQL_VARCHAR, 7}});
            AETable* leaf = table.get();
            auto columns = KelvoTest::List({AEValueExprPtr(new AEColumn(leaf, 0)), AEValueExprPtr(new AEColumn(leaf, 1))});
            std::unique_ptr<AETableConstructor> row = Row({Literal(testCase.m_literalKind, testCase.m_literal), AEValueExprPtr(new AEDefault())});
            // Kept so that the values can be examined after the row has been moved; the insert
            // owns them from then on and has to stay alive while they are read.
            AEValueList* values = row->GetOperand();
            AEInsert insert(std::move(table), std::move(columns), std::move(row), Context());
            EXPECT_EQ(testCase.m_expected, values->GetElement(0)->GetMetadata()->GetSqlType());
            EXPECT_EQ(SQL_VARCHAR, values->GetElement(1)->GetMetadata()->GetSqlType());
            EXPECT_EQ(7, values->GetElement(1)->GetMetadata()->GetLength());
        }
    }

    TEST_F(AEStatementNodesTest, InsertRefusesAnUnsupportedConversion)
    {
        // Set before any insert is built, because the conversion is tested in the constructor.
        Conversions().m_refuseIntegerToChar = true;
        // INSERT INTO t SELECT * FROM o, an INTEGER column into a CHAR one.
        const KelvoTest::Failure failure = CaptureFailure([&] {
            AEInsert insert(CopyableTable({{u"a", SQL_CHAR}}), nullptr, CopyableTable({{u"z", SQL_INTEGER}}, u"o"), Context());
        });
        EXPECT_EQ("IncompatibleInsertType", failure.m_keyOrText);
        ASSERT_EQ(2U, failure.m_parameters.size());
        // The target's type is reported first and the source's second.
        EXPECT_EQ("SQL_CHAR", failure.m_parameters[0]);
        EXPECT_EQ("SQL_INTEGER", failure.m_parameters[1]);
        // The written-column form makes the same test.
        std::unique_ptr<AETable> table = CopyableTable({{u"a", SQL_CHAR}});
        auto columns = KelvoTest::List({AEValueExprPtr(new AEColumn(table.get(), 0))});
        EXPECT_EQ("IncompatibleInsertType", CaptureFailure([&] {
                      AEInsert insert(std::move(table), std::move(columns), CopyableTable({{u"z", SQL_INTEGER}}, u"o"), Context());
                  }).m_keyOrText);
    }

    TEST_F(AEStatementNodesTest, InsertSeesItsTargetInTheSourceAlsoThroughACommonTableExpression)
    {
        const std::vector<TestColumnSpec> shape{{u"a", SQL_INTEGER}};
        // INSERT INTO t SELECT * FROM t
        AEInsert direct(CopyableTable(shape), nullptr, CopyableTable(shape), Context());
        EXPECT_TRUE(direct.DoesSourceReferenceTarget());
        // INSERT INTO t WITH d AS (SELECT * FROM t) SELECT * FROM d
        auto clause = std::make_unique<AEWithClause>();
        clause->AddCommonTableExpression(std::make_unique<AESubQuery>(CopyableTable(shape), kelvo_wstring(u"d"), false, -1));
        auto use = std::make_unique<AECommonTableExpr>(clause->ResolveCommonTableExpression(kelvo_wstring(u"d"), true));
        // The body of the scope mentions d alone; the target shows up inside the clause's
        // subquery, so the search has to go into the clause too. Missing it would let an insert
        // pass as independent of a table it also reads.
        AEInsert throughCte(
            CopyableTable(shape), nullptr, std::make_unique<AECommonTableExprScope>(std::move(clause), std::move(use), 1), Context());
        EXPECT_TRUE(throughCte.DoesSourceReferenceTarget());
        // INSERT INTO t SELECT * FROM o
        AEInsert other(CopyableTable(shape), nullptr, CopyableTable(shape, u"o"), Context());
        EXPECT_FALSE(other.DoesSourceReferenceTarget());
    }

    // The list of written columns needs care in a clone: the copy needs a list of its own,
    // parented to the copy, whose columns refer to the copied target. Sharing the list or keeping
    // its old table pointers would tie the copy to a source that may be gone.
    TEST_F(AEStatementNodesTest, ClonedInsertOwnsItsColumnListAndOutlivesItsSource)
    {
        std::unique_ptr<AETable> table = CopyableTable({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}});
        AETable* leaf = table.get();
        auto source = std::make_unique<AEInsert>(
            std::move(table), KelvoTest::List({AEValueExprPtr(new AEColumn(leaf, 1))}), Row({Literal(PS_LITERAL_USINT, "1")}), Context());
        std::unique_ptr<AENode> copy(source->Clone());
        AEInsert& copied = *copy->GetAsStatement()->GetAsInsert();
        // Compared while both inserts are alive, so different addresses really mean two lists.
        ASSERT_NE(source->GetInsertColumns(), copied.GetInsertColumns());
        EXPECT_EQ(&copied, copied.GetInsertColumns()->GetParent());
        EXPECT_EQ(copied.GetLeftOperand(), copied.GetInsertColumns()->GetElement(0)->GetAsColumn()->GetNamedRelationalExpr());
        // The copy already has its column list, and a second one is refused instead of silently
        // replacing it.
        EXPECT_EQ("SetInsertColumns", CaptureFailure([&] { copied.SetInsertColumns(std::make_unique<AEValueList>()); }).m_parameters.front());
        source.reset();
        // Validation goes through the copy with the source gone, so a reference left behind in the
        // source would be followed here. The three children are the target, the source of the rows
        // and the column list.
        copied.Validate();
        EXPECT_EQ(3U, copied.GetChildCount());
    }

    // The strict repointing is not special to AEQuery: the column in the SELECT part has to follow
    // the copied table here too, and the name of the new table has to be carried over.
    TEST_F(AEStatementNodesTest, ClonedCreateTableAsSelectOutlivesItsSource)
    {
        auto source = std::make_unique<AECreateTableAsSelect>(
            kelvo_wstring(u""), kelvo_wstring(u""), kelvo_wstring(u"n"), std::vector<kelvo_wstring>{}, ProjectOf(0));
        std::unique_ptr<AENode> copy(source->Clone());
        source.reset();
        const AEProject& project = *copy->GetChild(0)->GetAsRelationalExpr()->GetAsProject();
        EXPECT_EQ(project.GetOperand(), project.GetProjectionList()->GetElement(0)->GetAsColumn()->GetNamedRelationalExpr());
        EXPECT_EQ("n", Text(copy->GetAsStatement()->GetAsCreateTableAsSelect()->GetTableName()));
    }

    // Adds to the statement fixture what the statements with SET clauses or a search condition
    // need: a target with four differently typed columns and a short way to write assignments.
    class AESearchedStatementsTest : public AEStatementNodesTest
    {
    protected:
        /// SET assignments over the table's columns: (column number, value) pairs.
        static std::unique_ptr<AESetClauseList> Assign(AETable* in_table, std::vector<std::pair<std::uint16_t, AEValueExprPtr>> in_values)
        {
            auto list = std::make_unique<AESetClauseList>();
            for (auto& [column, value] : in_values)
            {
                // Each assignment gets its own column node over in_table, while the value is
                // shared with the caller's pointer. Column numbers are taken as given, with no
                // check for repeats, so a test can assign the same column twice.
                list->AddNode(AESetClausePtr(new AESetClause(SharedPtr<AEColumn>(new AEColumn(in_table, column)), value)));
            }
            return list;
        }

        std::unique_ptr<AETable> Target(AETable** out_leaf)
        {
            // The types are chosen for the rules on typing assigned values: a is INTEGER, b an
            // exact numeric, c an approximate one and d a character column. The length 9 on d lets
            // a test see that a DEFAULT takes over the length as well as the type.
            std::unique_ptr<AETable> table = CopyableTable({{u"a", SQL_INTEGER}, {u"b", SQL_DECIMAL}, {u"c", SQL_DOUBLE}, {u"d", SQL_VARCHAR, 9}});
            *out_leaf = table.get();
            return table;
        }
    };

    // A null condition is replaced by an always-true node owned by the statement, so callers can
    // read GetCondition without a null check. The records of update and upsert carry the same code
    // 82 and differ in their text.
    TEST_F(AESearchedStatementsTest, ConditionDefaultsToTrueAndRecordsNameTheStatement)
    {
        AETable* leaf = nullptr;
        AESearchedDelete erase(Target(&leaf), nullptr);
        EXPECT_EQ(AE_NT_BX_BOOLEAN_TRUE, erase.GetCondition()->GetNodeType());
        EXPECT_EQ(&erase, erase.GetCondition()->GetParent());
        EXPECT_EQ(19, erase.GetExecutedSQLInfo()->m_code);
        EXPECT_EQ("DELETE WHERE", Text(erase.GetExecutedSQLInfo()->m_text));

        std::unique_ptr<AETable> table = Target(&leaf);
        AESearchedUpdate update(std::move(table), Assign(leaf, {{0, Literal(PS_LITERAL_USINT, "1")}}), nullptr);
        EXPECT_EQ(AE_NT_BX_BOOLEAN_TRUE, update.GetCondition()->GetNodeType());
        EXPECT_EQ(82, update.GetExecutedSQLInfo()->m_code);
        // An update has the target, the assignments and the condition as children 0 to 2, so 3 is
        // the first index refused.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { update.GetChild(3); }).m_keyOrText);
        EXPECT_EQ(&update, update.GetAsRowCountStatement());

        // The table variable was emptied by the move into the update. Target refills it and points
        // leaf at the new table, so the assignments below belong to the upsert.
        table = Target(&leaf);
        AESearchedUpsert upsert(std::move(table), Assign(leaf, {{0, Literal(PS_LITERAL_USINT, "1")}}), std::make_unique<AEBooleanTrue>());
        EXPECT_EQ("UPSERT", Text(upsert.GetExecutedSQLInfo()->m_text));
        EXPECT_EQ(82, upsert.GetExecutedSQLInfo()->m_code);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AESearchedDelete none(nullptr, nullptr); }).m_keyOrText);
    }

    // The constructor types the assigned values by their columns, whereas a column assigned twice
    // is found by Validate. Constructing a statement therefore does not by itself prove that its
    // assignments are distinct.
    TEST_F(AESearchedStatementsTest, AssignmentsTypeLiteralsAndDefaultsAndRefuseATargetTwice)
    {
        AETable* leaf = nullptr;
        std::unique_ptr<AETable> table = Target(&leaf);
        // SET b = 5, c = 5, d = 5, a = DEFAULT
        std::unique_ptr<AESetClauseList> list = Assign(
            leaf,
            {{1, Literal(PS_LITERAL_USINT, "5")},
             {2, Literal(PS_LITERAL_USINT, "5")},
             {3, Literal(PS_LITERAL_USINT, "5")},
             {0, AEValueExprPtr(new AEDefault())}});
        AESetClauseList* clauses = list.get();
        // Read before the update is constructed, since the constructor may change the types of the
        // values. Taken later, the comparison for column d would hold whatever the constructor
        // did.
        const std::int16_t literalType = clauses->GetElement(2)->GetValue()->GetMetadata()->GetSqlType();
        AESearchedUpdate update(std::move(table), std::move(list), nullptr);
        struct Case
        {
            const char* m_name;
            std::int16_t m_expected;
        };
        // The order follows the assignments b, c, d, a above and not the order of the table's
        // columns. The same literal 5 ends up as DECIMAL for b and DOUBLE for c, and keeps its own
        // type for d.
        const std::vector<Case> cases = {
            {"exact numeric column: its type", SQL_DECIMAL},
            {"approximate column: the comparison type", SQL_DOUBLE},
            {"character column: the literal's own type", literalType},
            {"DEFAULT: the column's type", SQL_INTEGER},
        };
        for (std::size_t index = 0; index < cases.size(); ++index)
        {
            SCOPED_TRACE(cases[index].m_name);
            EXPECT_EQ(cases[index].m_expected, clauses->GetElement(index)->GetValue()->GetMetadata()->GetSqlType());
        }
        // Guards the third case: had the literal been VARCHAR from the start, keeping its type and
        // taking the column's would look alike.
        EXPECT_NE(SQL_VARCHAR, literalType);
        update.Validate();

        table = Target(&leaf);
        // Assigns a = 1, b = 2, a = 3, so the repeated targets are not adjacent and comparing
        // neighbours would miss them.
        AESearchedUpdate twice(
            std::move(table),
            Assign(leaf, {{0, Literal(PS_LITERAL_USINT, "1")}, {1, Literal(PS_LITERAL_USINT, "2")}, {0, Literal(PS_LITERAL_USINT, "3")}}),
            nullptr);
        const KelvoTest::Failure failure = CaptureFailure([&] { twice.Validate(); });
        EXPECT_EQ("DuplicatedUpdateColumnName", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"a"}, failure.m_parameters);
    }

    // Clones update, upsert, delete and insert-defaults statements through one helper that frees
    // the source first and inspects the copy afterwards. Null conditions are passed on purpose, so
    // the condition filled in by the constructor is cloned as well.
    TEST_F(AESearchedStatementsTest, ClonesOfEveryStatementStandAloneAfterTheSourceIsFreed)
    {
        // Takes the source by value so that it can be destroyed before the copy is examined. The
        // copy is returned for further checks and dropped where the caller ignores it.
        const auto cloneAndFree = [](std::unique_ptr<AEStatement> in_source) {
            std::unique_ptr<AENode> copy(in_source->Clone());
            in_source.reset();
            // Every column of the copy reads a relation of the copy.
            std::vector<AENode*> relations;
            for (AENode* node : AECollectNodesWithHeldExprs(copy.get()))
            {
                if (AE_NT_VX_COLUMN == node->GetNodeType())
                {
                    EXPECT_NE(nullptr, node->GetAsValueExpr()->GetMetadata());
                    const AENode* relation = node->GetAsValueExpr()->GetAsColumn()->GetNamedRelationalExpr();
                    bool inside = false;
                    // Climbs the parent links from the relation the column reads. The relation
                    // belongs to the copy exactly when the copy's root is met on the way up; a
                    // relation of some other tree would run out at a null parent without meeting
                    // it.
                    for (const AENode* walk = relation; nullptr != walk; walk = walk->GetParent())
                    {
                        inside = inside || (walk == copy.get());
                    }
                    EXPECT_TRUE(inside);
                }
            }
            return copy;
        };
        AETable* leaf = nullptr;
        std::unique_ptr<AETable> table = Target(&leaf);
        // SET a = a gives a column on both sides of the assignment, so the clone has to repoint
        // the assigned value as well as the target column.
        std::unique_ptr<AESetClauseList> list = Assign(leaf, {{0, AEValueExprPtr(new AEColumn(leaf, 0))}});
        cloneAndFree(std::make_unique<AESearchedUpdate>(std::move(table), std::move(list), nullptr));
        table = Target(&leaf);
        list = Assign(leaf, {{0, AEValueExprPtr(new AEColumn(leaf, 0))}});
        cloneAndFree(std::make_unique<AESearchedUpsert>(std::move(table), std::move(list), nullptr));
        // The delete holds no column nodes, so what it shows is that cloning it and freeing the
        // source succeed.
        cloneAndFree(std::make_unique<AESearchedDelete>(Target(&leaf), nullptr));
        std::unique_ptr<AENode> defaults = cloneAndFree(std::make_unique<AEInsertDefaults>(Target(&leaf)));
        EXPECT_EQ(defaults.get(), defaults->GetChild(0)->GetParent());
    }

    // The operand slot has two states. While it is filled SetOperand throws, and while it is empty
    // TakeOperand throws, so a table has to be taken out before another can be put in.
    TEST_F(AESearchedStatementsTest, InsertDefaultsOperandIsTakenAndSetOnce)
    {
        AETable* leaf = nullptr;
        AEInsertDefaults statement(Target(&leaf));
        EXPECT_EQ(50, statement.GetExecutedSQLInfo()->m_code);
        EXPECT_EQ("SetOperand", CaptureFailure([&] { statement.SetOperand(Target(&leaf)); }).m_parameters.front());
        std::unique_ptr<AETable> taken = statement.TakeOperand();
        EXPECT_EQ("TakeOperand", CaptureFailure([&] { statement.TakeOperand(); }).m_parameters.front());
        // Putting the operand back must also restore its parent link, which upward walks from the
        // table depend on.
        statement.SetOperand(std::move(taken));
        EXPECT_EQ(&statement, statement.GetChild(0)->GetParent());
    }

    // DDL statements keep names and handles but no child nodes, so they answer a child count of 0
    // and refuse even index 0. They are still accepted as row count statements.
    TEST_F(AEStatementNodesTest, DdlStatementsAreLeavesWithTheirRecords)
    {
        SharedPtr<DSIExtResultSet> table(DsiTable({{u"a", SQL_INTEGER}}).Get());
        SharedPtr<TableSpecification> specification(new TableSpecification(
            kelvo_wstring(u"c"), kelvo_wstring(u"s"), kelvo_wstring(u"n"), {}, std::make_unique<Kelvo::DSI::DSIResultSetColumns>()));
        std::vector<std::unique_ptr<AEStatement>> statements;
        statements.push_back(std::make_unique<AECreateIndex>(kelvo_wstring(u"i"), std::vector<DSIExtIndexColumn>{}, kelvo_wstring(u""), true, table));
        statements.push_back(std::make_unique<AECreateTable>(specification));
        statements.push_back(std::make_unique<AEDropIndex>(kelvo_wstring(u"i"), table));
        // The distinctive table name is there for the log check below, which expects the bare node
        // name; a log string that included the table's name would fail it.
        statements.push_back(std::make_unique<AEDropTable>(kelvo_wstring(u"c"), kelvo_wstring(u"s"), kelvo_wstring(u"secret_name")));
        struct Case
        {
            std::int16_t m_code;
            const char* m_text;
            const char* m_log;
        };
        // Pairs with the statements above by position, so a new statement has to go to the same
        // place in both lists.
        const std::vector<Case> cases = {
            {-1, "CREATE INDEX", "AECreateIndex"},
            {77, "CREATE TABLE", "AECreateTable"},
            {-2, "DROP INDEX", "AEDropIndex"},
            {32, "DROP TABLE", "AEDropTable"},
        };
        for (std::size_t index = 0; index < cases.size(); ++index)
        {
            const AEStatement& statement = *statements[index];
            SCOPED_TRACE(cases[index].m_log);
            EXPECT_EQ(0U, statement.GetChildCount());
            EXPECT_EQ("InvalidArgument", CaptureFailure([&] { statement.GetChild(0); }).m_keyOrText);
            EXPECT_EQ(cases[index].m_code, statement.GetExecutedSQLInfo()->m_code);
            EXPECT_EQ(cases[index].m_text, Text(statement.GetExecutedSQLInfo()->m_text));
            EXPECT_EQ(cases[index].m_log, Text(statement.GetLogString()));
            EXPECT_EQ(&statement, statement.GetAsRowCountStatement());
            std::unique_ptr<AENode> copy(statement.Clone());
            EXPECT_EQ(statement.GetNodeType(), copy->GetNodeType());
        }
        std::unique_ptr<AENode> copy(statements[1]->Clone());
        // The clone shares the table specification with its source instead of copying it, so a
        // change made through one would be seen by the other.
        EXPECT_EQ(specification.Get(), copy->GetAsStatement()->GetAsCreateTable()->GetTableSpecification().Get());
        EXPECT_EQ(table.Get(), statements[0]->GetAsCreateIndex()->GetTable().Get());
        // An index has to be dropped from some table, so an empty table pointer is refused in the
        // constructor.
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AEDropIndex none(kelvo_wstring(u"i"), SharedPtr<DSIExtResultSet>()); }).m_keyOrText);
    }

    // AEModifiedRows puts a list of returned columns on the left of a row-changing statement on
    // the right, and the columns refer to that statement's target. A clone has to keep this link
    // across its two sides.
    TEST_F(AEStatementNodesTest, ModifiedRowsReturnColumnsOfTheChangedTable)
    {
        SharedPtr<EngineTestTable> dsi;
        std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}}, u"t", &dsi);
        // Captures the test's scope by reference, which holds because the clone that calls the
        // hook is made within this test.
        dsi->m_duplicate = [&] {
            SharedPtr<EngineTestTable> copy = DsiTable({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}});
            m_keep.push_back(copy);
            return SharedPtr<DSIExtResultSet>(copy.Get());
        };
        AETable* leaf = table.get();
        auto returned = KelvoTest::List({AEValueExprPtr(new AEColumn(leaf, 2)), AEValueExprPtr(new AEColumn(leaf, 0))});
        // The indices are zero-based and follow the order of the returned list, so columns c and a
        // give 2, 0 and not the sorted 0, 2.
        EXPECT_EQ((std::vector<std::uint16_t>{2, 0}), AEModifiedRows::ColumnsToIndices(*returned));
        // The columns were built over leaf before the table moved into the insert, and they now
        // refer to the target nested in the right operand.
        auto source = std::make_unique<AEModifiedRows>(std::move(returned), std::make_unique<AEInsertDefaults>(std::move(table)));
        EXPECT_EQ(dsi.Get(), source->GetTargetTable().Get());
        EXPECT_EQ(0, source->GetExecutedSQLInfo()->m_code);
        // The statement delivers rows, so it refuses the row count cast although the insert inside
        // it is what changes the table.
        EXPECT_TRUE(CaptureFailure([&] { source->GetAsRowCountStatement(); }).m_thrown);

        std::unique_ptr<AENode> copy(source->Clone());
        source.reset();
        const AEModifiedRows& copied = *copy->GetAsStatement()->GetAsModifiedRows();
        // The right operand's child 0 is the copied insert's target table, and the copied column
        // on the left has to point at it.
        EXPECT_EQ(copied.GetRightOperand()->GetChild(0), copied.GetLeftOperand()->GetElement(0)->GetAsColumn()->GetNamedRelationalExpr());
        EXPECT_EQ(SQL_INTEGER, copied.GetLeftOperand()->GetElement(1)->GetMetadata()->GetSqlType());

        // Only the statements that change rows of one table can return them.
        const KelvoTest::Failure failure = CaptureFailure([&] {
            AEModifiedRows wrong(
                KelvoTest::List({Literal(PS_LITERAL_USINT, "1")}),
                std::make_unique<AECreateTableAsSelect>(
                    kelvo_wstring(u""), kelvo_wstring(u""), kelvo_wstring(u"n"), std::vector<kelvo_wstring>{}, Row({Literal(PS_LITERAL_USINT, "1")})));
        });
        EXPECT_EQ("InvalidArgument", failure.m_keyOrText);
    }

    // Drives the merge constructor through both branches. An empty set list means no matched
    // branch, and no columns and no values mean no insert branch; with neither there is nothing to
    // do and the merge is refused.
    TEST_F(AESearchedStatementsTest, MergeChecksItsInsertBranch)
    {
        struct Case
        {
            const char* m_name;
            std::vector<std::uint16_t> m_columns;
            std::size_t m_values;
            bool m_withSet;
            const char* m_error;
            std::vector<std::string> m_parameters;
        };
        // The column count in the error is the length of the written list, so two values with no
        // listed columns report 2 and 0. One value for the listed columns 0 and 1 reports 1 and 2.
        const std::vector<Case> cases = {
            {"two values for four columns", {}, 2, false, "InvalidNumberInsertValues", {"2", "0"}},
            {"one value for two listed columns", {0, 1}, 1, false, "InvalidNumberInsertValues", {"1", "2"}},
            {"a column twice", {0, 0}, 2, false, "DuplicateInsertColumn", {"a"}},
            {"nothing to do", {}, 0, false, "NoMergeOperationSpecified", {}},
            {"matched branch only", {}, 0, true, "", {}},
            {"both branches", {1, 0}, 2, true, "", {}},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            AETable* leaf = nullptr;
            std::unique_ptr<AETable> target = Target(&leaf);
            auto columns = std::make_unique<AEValueList>();
            for (std::uint16_t column : testCase.m_columns)
            {
                columns->AddValue(AEValueExprPtr(new AEColumn(leaf, column)));
            }
            auto values = std::make_unique<AEValueList>();
            for (std::size_t index = 0; index < testCase.m_values; ++index)
            {
                values->AddValue(Literal(PS_LITERAL_USINT, "1"));
            }
            // A merge without assignments still gets a list object, an empty one and not a null
            // pointer.
            std::unique_ptr<AESetClauseList> set =
                testCase.m_withSet ? Assign(leaf, {{0, Literal(PS_LITERAL_USINT, "1")}}) : std::make_unique<AESetClauseList>();
            std::unique_ptr<AEMerge> merge;
            const KelvoTest::Failure failure = CaptureFailure([&] {
                merge = std::make_unique<AEMerge>(
                    std::move(target), CopyableTable({{u"z", SQL_INTEGER}}, u"s"), std::make_unique<AEBooleanTrue>(), std::move(set),
                    std::move(values), std::move(columns), &Conversions());
            });
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText);
            if (failure.m_thrown)
            {
                EXPECT_EQ(testCase.m_parameters, failure.m_parameters);
                continue;
            }
            // Two tables, the condition, the assignments and the values make five children,
            // present even when the insert branch is empty. A written column list adds the sixth.
            EXPECT_EQ(testCase.m_columns.empty() ? 5U : 6U, merge->GetChildCount());
            EXPECT_EQ("InvalidArgument", CaptureFailure([&] { merge->GetChild(merge->GetChildCount()); }).m_keyOrText);
            EXPECT_EQ(0, merge->GetExecutedSQLInfo()->m_code);
        }
    }

    // Typing has to work in both branches of one merge. The DEFAULT assigned to d becomes VARCHAR
    // with length 9, while the DEFAULT inserted into b becomes DECIMAL and the literal 5 for c
    // becomes DOUBLE. Values are matched to the written list by position: the first value goes to
    // b, although b is column 1 of the table.
    TEST_F(AESearchedStatementsTest, MergeTypesDefaultsInBothBranchesAndClonesStrictly)
    {
        AETable* leaf = nullptr;
        std::unique_ptr<AETable> target = Target(&leaf);
        // WHEN MATCHED THEN UPDATE SET d = DEFAULT WHEN NOT MATCHED THEN INSERT (b, c) VALUES (DEFAULT, 5)
        std::unique_ptr<AESetClauseList> set = Assign(leaf, {{3, AEValueExprPtr(new AEDefault())}});
        // Raw pointers to the two value holders are kept because both lists are about to move into
        // the merge, which types the nodes in place.
        AEValueExpr* matchedDefault = set->GetElement(0)->GetValue();
        auto columns = KelvoTest::List({AEValueExprPtr(new AEColumn(leaf, 1)), AEValueExprPtr(new AEColumn(leaf, 2))});
        auto values = KelvoTest::List({AEValueExprPtr(new AEDefault()), Literal(PS_LITERAL_USINT, "5")});
        AEValueList* inserted = values.get();
        auto source = std::make_unique<AEMerge>(
            std::move(target), CopyableTable({{u"z", SQL_INTEGER}}, u"s"), std::make_unique<AEBooleanTrue>(), std::move(set),
            std::move(values), std::move(columns), &Conversions());
        EXPECT_EQ(SQL_VARCHAR, matchedDefault->GetMetadata()->GetSqlType());
        EXPECT_EQ(9, matchedDefault->GetMetadata()->GetLength());
        EXPECT_EQ(SQL_DECIMAL, inserted->GetElement(0)->GetMetadata()->GetSqlType());
        EXPECT_EQ(SQL_DOUBLE, inserted->GetElement(1)->GetMetadata()->GetSqlType());

        std::unique_ptr<AENode> copy(source->Clone());
        // Child 0 is the merge target. The inserted columns and the assigned column both have to
        // refer to this one node, though they sit in different lists.
        AENode* copiedTarget = copy->GetChild(0);
        source.reset();
        const AEMerge& copied = *copy->GetAsStatement()->GetAsMerge();
        EXPECT_EQ(copiedTarget, copied.GetInsertColumnList()->GetElement(0)->GetAsColumn()->GetNamedRelationalExpr());
        EXPECT_EQ(copiedTarget, copied.GetSetClauses()->GetElement(0)->GetColumn()->GetNamedRelationalExpr());
        EXPECT_EQ(SQL_VARCHAR, copied.GetSetClauses()->GetElement(0)->GetValue()->GetMetadata()->GetSqlType());
        // The copy was given its column list by the clone, so setting another is refused, as it is
        // for an insert.
        EXPECT_EQ("SetInsertColumnList",
                  CaptureFailure([&] { copy->GetAsStatement()->GetAsMerge()->SetInsertColumnList(std::make_unique<AEValueList>()); })
                      .m_parameters.front());
    }

    TEST_F(AEStatementNodesTest, InsertionTableRowsMatchItsColumnsAndClonesOwnTheirColumns)
    {
        // Makes a new set of columns for each table, since AEInsertionTable takes ownership of the
        // one it is given.
        const auto columns = [] {
            auto made = std::make_unique<Kelvo::DSI::DSIResultSetColumns>(true);
            for (std::int16_t type : {SQL_INTEGER, SQL_DOUBLE, SQL_CHAR})
            {
                made->AddColumn(std::make_unique<Kelvo::DSI::DSIResultSetColumn>(
                    KelvoTest::TypeFactory().CreateNewSqlTypeMetadata(type), std::make_unique<Kelvo::DSI::DSIColumnMetadata>()));
            }
            return made;
        };
        // Builds one row of literals for each width, so {3, 4} means a first row of three values
        // and a second of four.
        const auto rows = [](std::vector<std::size_t> in_widths) {
            std::vector<std::unique_ptr<AEValueList>> made;
            for (std::size_t width : in_widths)
            {
                auto row = std::make_unique<AEValueList>();
                for (std::size_t index = 0; index < width; ++index)
                {
                    row->AddValue(Literal(PS_LITERAL_USINT, "1"));
                }
                made.push_back(std::move(row));
            }
            return made;
        };
        struct Case
        {
            std::vector<std::size_t> m_widths;
            std::vector<std::string> m_parameters;
        };
        // This error gives the table's column count first and the row's width second, the reverse
        // of the order an insert uses. In {3, 4} the first row fits and the second is refused with
        // 3 and 4, so rows after the first are checked too.
        const std::vector<Case> cases = {
            {{3, 4}, {"3", "4"}},
            {{2}, {"3", "2"}},
        };
        for (const Case& testCase : cases)
        {
            const KelvoTest::Failure failure = CaptureFailure([&] { AEInsertionTable table(columns(), rows(testCase.m_widths)); });
            EXPECT_EQ("InvalidNumberInsertValues", failure.m_keyOrText);
            EXPECT_EQ(testCase.m_parameters, failure.m_parameters);
        }

        auto source = std::make_unique<AEInsertionTable>(columns(), rows({3, 3}));
        // The children are the rows and not the columns: two rows of three values give two
        // children and a column count of 3.
        EXPECT_EQ(2U, source->GetChildCount());
        EXPECT_EQ(3, source->GetColumnCount());
        EXPECT_EQ(source.get(), source->GetChild(1)->GetParent());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { source->GetColumn(3); }).m_keyOrText);
        std::unique_ptr<AENode> copy(source->Clone());
        const Kelvo::Support::SqlTypeMetadata* sourceType = source->GetColumn(1)->GetMetadata();
        source.reset();
        const AERelationalExpr& copied = *copy->GetAsRelationalExpr();
        EXPECT_NE(sourceType, copied.GetColumn(1)->GetMetadata());
        // Read after the source is gone, so the clone must carry column metadata of its own, with
        // the order of the types kept: column 1 is still the DOUBLE one.
        EXPECT_EQ(SQL_DOUBLE, copied.GetColumn(1)->GetMetadata()->GetSqlType());
        EXPECT_EQ(copy.get(), copy->GetChild(0)->GetParent());
    }
}

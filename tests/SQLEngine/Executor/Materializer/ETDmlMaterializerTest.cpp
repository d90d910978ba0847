/*
 * Checks which executor statement tree the materializer makes from data-changing and
 * table-definition statements. SQL texts are built into AE statements, passed through a
 * RecordingMaterializer, and the resulting ETStatement is compared by node type, by the types of
 * its direct children and by its row-count view. The trees are inspected but not executed. The two
 * definition statements are constructed by hand instead of from text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DSI/DSIResultSetColumns.h"
#include "MaterializerTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEDdlStatements.h"
#include "SQLEngine/DSIExt/TableSpecification.h"
#include "SQLEngine/Executor/ETree/Statement/ETDDLStatements.h"
#include "SQLEngine/Executor/ETree/Statement/ETDMLStatements.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using namespace KelvoTest;

    class ETDmlMaterializerTest : public MaterializerFixture
    {
    protected:
        /// The statement of the text; out_comparisons receives the number of comparisons
        /// materialized (the recorder makes each an ETBooleanTrue).
        std::unique_ptr<ETStatement> MaterializeText(const char16_t* in_text, std::size_t& out_comparisons)
        {
            // The built statement is kept by the fixture, so the AE tree outlives this call while
            // the local materializer does not.
            m_statements.push_back(Build(in_text));
            // gtest's ASSERT macros return without a value, which a function returning a pointer
            // cannot do, so a text that does not build is recorded with EXPECT.
            EXPECT_NE(nullptr, m_statements.back());
            RecordingMaterializer materializer(m_context);
            std::unique_ptr<ETStatement> statement = materializer.Materialize(m_statements.back().get());
            out_comparisons = materializer.m_comparisons.size();
            return statement;
        }
    };

    TEST_F(ETDmlMaterializerTest, DataChangingStatementsBecomeRowCountStatementsOverTheTable)
    {
        struct Case
        {
            const char16_t* m_text;
            ETNodeType m_type;
            // Types of the direct children in child order; deeper nodes are not looked at.
            std::vector<ETNodeType> m_children;
            // Tells a real WHERE condition from the constant one: DELETE with and without WHERE
            // both show ET_NT_BOOLEAN_TRUE as the last child, but the counts are 1 and 0.
            std::size_t m_comparisons;
        };
        // In these cases an INSERT that names its columns has a third child, ET_NT_VALUE_LIST; the
        // one without a column list has two children.
        const Case cases[] = {
            {u"INSERT INTO t (a) VALUES (1)", ET_NT_INSERT, {ET_NT_TABLE, ET_NT_TABLE_CONSTRUCTOR, ET_NT_VALUE_LIST}, 0},
            // The source reads the table it fills: its rows are all read before the first
            // insert.
            {u"INSERT INTO t SELECT * FROM t", ET_NT_INSERT, {ET_NT_TABLE, ET_NT_RELATIONAL_CACHE}, 0},
            // Each source column takes the type of the column it fills: x becomes text for s.
            {u"INSERT INTO t (s, a) SELECT x, y FROM u", ET_NT_INSERT, {ET_NT_TABLE, ET_NT_RELATIONAL_CONVERT, ET_NT_VALUE_LIST}, 0},
            {u"INSERT INTO t (b, a) SELECT x, y FROM u", ET_NT_INSERT, {ET_NT_TABLE, ET_NT_TABLE, ET_NT_VALUE_LIST}, 0},
            // The WHERE clause stays as the residual condition (no index takes it).
            {u"DELETE FROM t WHERE a = 1", ET_NT_SEARCHED_DELETE, {ET_NT_TABLE, ET_NT_BOOLEAN_TRUE}, 1},
            {u"DELETE FROM t", ET_NT_SEARCHED_DELETE, {ET_NT_TABLE, ET_NT_BOOLEAN_TRUE}, 0},
            {u"UPDATE t SET a = a + 1", ET_NT_SEARCHED_UPDATE, {ET_NT_TABLE, ET_NT_SET_CLAUSE_LIST, ET_NT_BOOLEAN_TRUE}, 0},
            {u"UPSERT t SET a = 5 WHERE a = 1", ET_NT_SEARCHED_UPDATE, {ET_NT_TABLE, ET_NT_SET_CLAUSE_LIST, ET_NT_BOOLEAN_TRUE}, 1},
        };
        for (const Case& c : cases)
        {
            // The trace shows the length of the text, not the text itself: 13 for "DELETE FROM t".
            SCOPED_TRACE(std::u16string(c.m_text).size());
            std::size_t comparisons = 0;
            std::unique_ptr<ETStatement> statement = MaterializeText(c.m_text, comparisons);
            // Ends the whole test on null because the lines below dereference the statement; the
            // other checks let the remaining cases run.
            ASSERT_NE(nullptr, statement);
            EXPECT_EQ(c.m_comparisons, comparisons);
            EXPECT_EQ(c.m_type, statement->GetNodeType());
            EXPECT_EQ(statement.get(), statement->GetAsRowCountStatement());
            std::vector<ETNodeType> children;
            for (std::size_t i = 0; i < statement->GetChildCount(); ++i)
            {
                children.push_back(statement->GetChild(i)->GetNodeType());
            }
            EXPECT_EQ(c.m_children, children);
        }
    }

    TEST_F(ETDmlMaterializerTest, AnUpsertValueReadingTheTableIsRefused)
    {
        // The new value a + 1 reads the target table. The UPSERT accepted in the test above
        // differs only in setting the constant 5.
        m_statements.push_back(Build(u"UPSERT t SET a = a + 1 WHERE a = 1"));
        ASSERT_NE(nullptr, m_statements.back());
        RecordingMaterializer materializer(m_context);
        const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { materializer.Materialize(m_statements.back().get()); });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ("UPSERTValueExpressionReferencesTable", failure.m_keyOrText);
        // The context outlives the materializer, so the throwing path must clear this pointer too;
        // otherwise a later materialization would find the refused statement still set.
        EXPECT_EQ(nullptr, m_context->GetCurrentlyMaterializingStatement());
    }

    TEST_F(ETDmlMaterializerTest, DefinitionStatementsBecomeTheirStatements)
    {
        // An empty column set is enough, because the test checks only which statement is made.
        Support::SharedPtr<TableSpecification> specification(new TableSpecification(
            Support::kelvo_wstring(u""), Support::kelvo_wstring(u""), Support::kelvo_wstring(u"n"), {},
            std::make_unique<DSI::DSIResultSetColumns>()));
        std::vector<std::unique_ptr<AEStatement>> statements;
        statements.push_back(std::make_unique<AECreateTable>(specification));
        statements.push_back(std::make_unique<AEDropTable>(Support::kelvo_wstring(u""), Support::kelvo_wstring(u""), Support::kelvo_wstring(u"t")));
        // Paired with statements by index, so both lists must keep the same order and length.
        const std::vector<std::string> logs = {"ETCreateTableStatement", "ETDropTableStatement"};
        for (std::size_t i = 0; i < statements.size(); ++i)
        {
            SCOPED_TRACE(logs[i]);
            RecordingMaterializer materializer(m_context);
            std::unique_ptr<ETStatement> statement = materializer.Materialize(statements[i].get());
            ASSERT_NE(nullptr, statement);
            EXPECT_EQ(logs[i], statement->GetLogString().GetAsUTF8());
            EXPECT_EQ(statement.get(), statement->GetAsRowCountStatement());
        }
    }
}

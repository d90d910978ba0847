/*
 * Builds statements with common table expressions, clones the definition behind the main query's
 * reference through AETreeManipulator, and checks the clone against the original. The fixture
 * first gives tables t and u a duplicate callback, which must be in place before a statement is
 * built. Snapshots of node and parent pairs, taken before cloning and after the clone is
 * destroyed, show whether the statement changed.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "AEOptimizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::FindKind;

    // Climbs the parent links from in_node, so a node counts as within itself. A null in_node
    // gives false, which makes a column without a relation fail the check below.
    bool IsWithin(const AENode* in_node, const AENode* in_root)
    {
        for (const AENode* node = in_node; nullptr != node; node = node->GetParent())
        {
            if (node == in_root)
            {
                return true;
            }
        }
        return false;
    }

    /// Tables whose copies read a fresh table of the same shape, as a copied tree needs.
    class CommonTableExprCopyTest : public KelvoTest::OptimizerFixture
    {
    protected:
        CommonTableExprCopyTest()
        {
            for (const char* name : {"t", "u"})
            {
                const std::vector<KelvoTest::TestColumnSpec> columns = Engine().m_tables[name];
                // The columns are captured by value because the callback runs after this
                // constructor's local is gone. It also captures the fixture, which must outlive
                // its use.
                Engine().m_tableSetups[name] = [this, columns](KelvoTest::EngineTestTable& io_table) { io_table.m_duplicate = Duplicator(columns); };
            }
        }

        // Nests lazily: the returned function calls Duplicator again only when it runs, so a copy
        // can itself be copied to any depth without endless recursion here.
        std::function<Kelvo::Support::SharedPtr<DSIExtResultSet>()> Duplicator(const std::vector<KelvoTest::TestColumnSpec>& in_columns)
        {
            return [this, in_columns] {
                Kelvo::Support::SharedPtr<KelvoTest::EngineTestTable> copy(
                    new KelvoTest::EngineTestTable(Engine().GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory(), in_columns));
                copy->m_duplicate = Duplicator(in_columns);
                return Kelvo::Support::SharedPtr<DSIExtResultSet>(copy.Get());
            };
        }
    };

    // The copy of a definition stands on its own: same shape, no parent, its columns read the
    // copy's relations, and the definition is untouched.
    TEST_F(CommonTableExprCopyTest, ACopyOfTheDefinitionReadsItsOwnRelations)
    {
        // The second definition joins another common table expression, so its copy must also hold
        // a reference to p that its columns can read.
        for (const char16_t* text : {u"WITH q AS (SELECT x FROM u WHERE y = 1) SELECT x FROM q",
                                     u"WITH p AS (SELECT a FROM t), q AS (SELECT x, y FROM u JOIN p ON x = p.a) SELECT y FROM q"})
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement = Build(text);
            ASSERT_TRUE(statement);
            const auto before = KelvoTest::Snapshot(statement.get());
            // Counts the matches to pass over. For the second text, p's reference inside q is
            // found first and q's own replaces it.
            std::uint32_t skip = 0;
            AENode* reference = nullptr;
            // The reference of the main query: the last one in pre-order.
            while (AENode* next = FindKind(statement.get(), AE_NT_RX_COMMON_TABLE_EXPR, skip))
            {
                reference = next;
                ++skip;
            }
            ASSERT_NE(nullptr, reference);
            const AECommonTableExpr* cte = static_cast<const AECommonTableExpr*>(reference->GetAsRelationalExpr());
            const AENode* definition = cte->GetReference().GetDefinition();

            AERelationalExprPtr copy = AETreeManipulator::CloneCommonTableExpr(cte);
            ASSERT_TRUE(copy);
            EXPECT_NE(definition, copy.get());
            EXPECT_EQ(nullptr, copy->GetParent());
            EXPECT_EQ(definition->GetNodeType(), copy->GetNodeType());
            // Only sizes can match, since the copy consists of different nodes.
            EXPECT_EQ(KelvoTest::Snapshot(definition).size(), KelvoTest::Snapshot(copy.get()).size());
            EXPECT_EQ(cte->GetColumnCount(), copy->GetColumnCount());
            std::uint32_t columns = 0;
            for (const auto& [node, parent] : KelvoTest::Snapshot(copy.get()))
            {
                (void)parent;
                if (AE_NT_VX_COLUMN == node->GetNodeType())
                {
                    ++columns;
                    const AEColumn* column = static_cast<const AEColumn*>(node);
                    EXPECT_TRUE(IsWithin(column->GetNamedRelationalExpr(), copy.get()));
                }
            }
            // Without a column the loop would have checked nothing and still passed.
            EXPECT_LT(0u, columns);
            // Destroyed before the last comparison, so that damage done by freeing the copy would
            // show as well.
            copy.reset();
            EXPECT_EQ(before, KelvoTest::Snapshot(statement.get()));
        }
    }
}

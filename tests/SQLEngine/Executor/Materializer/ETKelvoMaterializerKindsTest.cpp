/*
 * Checks which executable (ET) nodes ETKelvoMaterializer makes from bound SQL (AE) nodes for CASE,
 * custom scalar functions, native values, inserted rows and UNPIVOT. The tests declare tables on a
 * test engine, get a node or a whole plan from SQL text, and assert on node kinds and on where
 * conversions appear. FirstItem materializes a single value together with the table it reads,
 * while BuiltTree gives a complete plan. Where the engine is given rows, the plan's output is
 * compared as well. Tables and native values have to be registered on the engine before the text
 * that uses them is handed over.
 */
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MaterializerTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEInsertionTable.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETCase.h"
#include "SQLEngine/Executor/ETree/Value/ETConvert.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::Narrow;

    class ETKelvoMaterializerKindsTest : public KelvoTest::MaterializerFixture
    {
    protected:
        ETKelvoMaterializerKindsTest()
        {
            // Between them the rows hold a NULL in each column and k = 1 twice, so CASE meets null
            // operands as well as repeated keys. std::monostate stands for SQL NULL.
            Engine().m_tables["g"] = {{u"k", SQL_SMALLINT}, {u"v", SQL_SMALLINT}};
            Engine().m_tableSetups["g"] = [](KelvoTest::EngineTestTable& io_table) {
                io_table.m_rows = {
                    {std::int16_t{1}, std::int16_t{3}},
                    {std::monostate{}, std::int16_t{7}},
                    {std::int16_t{2}, std::monostate{}},
                    {std::int16_t{1}, std::int16_t{5}},
                };
            };
        }

        /// The value of the first select-list item of the text, over its materialized table.
        ETValueExprPtr FirstItem(ETKelvoMaterializer& io_materializer, const char16_t* in_text, AENodeType in_kind)
        {
            AENode* item = Find(in_text, in_kind);
            EXPECT_NE(nullptr, item);
            // The fatal ASSERT macros only compile in functions returning void, so a missing item
            // is recorded with EXPECT and ends here with an empty pointer.
            if (nullptr == item)
            {
                return ETValueExprPtr();
            }
            // Find has to run first: the table is looked up in m_statements.back(), the statement
            // that was just made from this text.
            AENode* table = KelvoTest::FindKind(m_statements.back().get(), AE_NT_RX_TABLE);
            // The table is materialized before the item and by the same materializer, so that a
            // column in the item has a relation to refer to. Only the value is returned, so the
            // relation is kept in m_readers, where it outlives the values held in a test's local
            // variables.
            m_readers.push_back(io_materializer.MaterializeRelationalExpr(static_cast<AERelationalExpr*>(table), nullptr));
            return io_materializer.MaterializeValueExpr(static_cast<AEValueExpr*>(item));
        }

        // The readers go while the base fixture's members, such as the context and the statements,
        // still exist.
        ~ETKelvoMaterializerKindsTest() override
        {
            m_readers.clear();
        }

        std::vector<std::unique_ptr<ETRelationalExpr>> m_readers;
    };

    // The node class depends on the WHEN values: ETSimpleCase when one comparison type serves all
    // clauses, ETSearchedCase when the clauses need different ones. With v = 5 the mixed CASE must
    // give 0, because 5 is compared with 5.5 as a decimal; were 5.5 cut down to the integer 5, the
    // row would wrongly give 2.
    TEST_F(ETKelvoMaterializerKindsTest, SimpleCaseComparesTheOperandInEachClausesTypeAndNeverMatchesNull)
    {
        struct Case
        {
            const char16_t* m_text;
            // Expected output, one string per row with the columns joined by a bar, in text order,
            // which is why NULL follows the digits.
            std::vector<std::string> m_rows;
            const char* m_node;
        };
        // In the first query both k = 1 rows give 10, k = 2 falls to ELSE, and so does the NULL
        // key, giving 30 and not 20. The second has no ELSE, so v = 5 and v = NULL both yield
        // NULL.
        const Case cases[] = {
            // A NULL key matches no WHEN, WHEN NULL included.
            {u"SELECT k, CASE k WHEN 1 THEN 10 WHEN NULL THEN 20 ELSE 30 END FROM g", {"1|10", "1|10", "2|30", "NULL|30"}, "ETSimpleCase"},
            {u"SELECT v, CASE v WHEN 3 THEN 1 WHEN 7 THEN 2 END FROM g", {"3|1", "5|NULL", "7|2", "NULL|NULL"}, "ETSimpleCase"},
            // 5.5 compares v as a decimal, 7 as an integer: each clause in its own type.
            {u"SELECT v, CASE v WHEN 3 THEN 1 WHEN 5.5 THEN 2 WHEN 7 THEN 3 ELSE 0 END FROM g",
             {"3|1", "5|0", "7|3", "NULL|0"}, "ETSearchedCase"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Narrow(c.m_text));
            ETKelvoMaterializer materializer(m_context);
            ETRelationalExpr* root = BuiltTree(materializer, c.m_text);
            ASSERT_NE(nullptr, root);
            // The select list's second item.
            ASSERT_EQ(ET_NT_PROJECT, root->GetNodeType());
            ETNode* kase = root->GetChild(1)->GetChild(1);
            ASSERT_EQ(ET_NT_CASE, kase->GetNodeType());
            // Both CASE classes report ET_NT_CASE, so only the log string tells them apart.
            EXPECT_EQ(c.m_node, kase->GetLogString().GetAsUTF8());
            EXPECT_EQ(c.m_rows, KelvoTest::SortedRows(*root));
        }

        // The NULL WHEN value stays NULL; the results become the CASE's type.
        ETKelvoMaterializer materializer(m_context);
        const ETValueExprPtr kase =
            FirstItem(materializer, u"SELECT CASE a WHEN NULL THEN 1 WHEN 2 THEN 2.5 END FROM t", AE_NT_VX_SIMPLE_CASE);
        ASSERT_EQ(ET_NT_CASE, kase->GetNodeType());
        EXPECT_EQ("ETSimpleCase", kase->GetLogString().GetAsUTF8());
        // Child 0 of the CASE is its clause list; within a clause, child 0 is the WHEN value and
        // child 1 the THEN result. The results 1 and 2.5 unite to a decimal, so the integer needs
        // a conversion.
        ETNode* clauses = kase->GetChild(0);
        ASSERT_EQ(2U, clauses->GetChildCount());
        EXPECT_EQ(ET_NT_NULL, clauses->GetChild(0)->GetChild(0)->GetNodeType());
        EXPECT_EQ(ET_NT_CONVERT, clauses->GetChild(0)->GetChild(1)->GetNodeType());
        // 2.5 is a DECIMAL(2,1) of its own digits, narrower than the CASE's DECIMAL.
        EXPECT_EQ(ET_NT_CONVERT, clauses->GetChild(1)->GetChild(1)->GetNodeType());
    }

    // MYFN expects an INTEGER. Column i already is one and is passed as a bare column reference,
    // while the DOUBLE column f must be wrapped in a conversion to SQL_INTEGER.
    TEST_F(ETKelvoMaterializerKindsTest, CustomFunctionsTakeTheirArgumentsInTheTypesTheyExpect)
    {
        Engine().m_tables["w"] = {{u"i", SQL_INTEGER}, {u"f", SQL_DOUBLE}};
        struct Case
        {
            const char16_t* m_text;
            ETNodeType m_argument;
        };
        const Case cases[] = {
            {u"SELECT MYFN(i) FROM w", ET_NT_COLUMN_REF},
            {u"SELECT MYFN(f) FROM w", ET_NT_CONVERT},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Narrow(c.m_text));
            ETKelvoMaterializer materializer(m_context);
            const ETValueExprPtr call = FirstItem(materializer, c.m_text, AE_NT_VX_CUSTOM_SCALAR_FN);
            ASSERT_FALSE(call.IsNull());
            ASSERT_EQ(1U, call->GetChildCount());
            EXPECT_EQ(c.m_argument, call->GetChild(0)->GetNodeType());
            if (ET_NT_CONVERT == c.m_argument)
            {
                EXPECT_EQ(SQL_INTEGER, static_cast<ETConvert*>(call->GetChild(0))->GetTargetMetadata()->GetSqlType());
            }
        }
    }

    TEST_F(ETKelvoMaterializerKindsTest, NativeValuesGetTheirParametersBoundBesideTheText)
    {
        // The type names a RETURNING clause may use come from the engine's type rows.
        m_context = nullptr;
        // Context, executor and engine are released in that order, each before what it was made
        // from. Tables declared on the old engine go with it, so t is declared again below.
        m_executor.reset();
        m_engine.reset();
        Engine({
            {{16, std::u16string(u"VARCHAR")}, {15, std::int16_t{SQL_VARCHAR}}},
            {{16, std::u16string(u"TIMESTAMP")}, {15, std::int16_t{SQL_TYPE_TIMESTAMP}}},
        });
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}};
        Engine().m_nativeValue = Kelvo::Support::SharedPtr<KelvoTest::TestNativeValue>(new KelvoTest::TestNativeValue());
        // The context must come from the new executor, and the materializer is built only after
        // that, since it works on this context.
        m_context = MakeExecutor().GetExecutorContext();
        m_context->SetWarningListener(&m_statementListener);
        ETKelvoMaterializer materializer(m_context);
        // The doubled quote is SQL escaping, so the second argument is the single text x'); DROP
        // TABLE t; -- with a quote that would end a string literal if pasted into the native text.
        // It must show up as one literal child, while the engine receives the native text with
        // both markers unchanged.
        const ETValueExprPtr native = FirstItem(
            materializer, u"SELECT {NATIVE 'f(?, ?)' PASSING (a, 'x''); DROP TABLE t; --' AS p) RETURNING VARCHAR(20)} FROM t",
            AE_NT_VX_NATIVE);
        ASSERT_FALSE(native.IsNull());
        ASSERT_EQ(ET_NT_NATIVE_VALUE_EXPR, native->GetNodeType());
        // The column and the text each arrive as a value of its own: the text is not spliced.
        ASSERT_EQ(2U, native->GetChildCount());
        EXPECT_EQ(ET_NT_COLUMN_REF, native->GetChild(0)->GetNodeType());
        EXPECT_EQ(ET_NT_LITERAL, native->GetChild(1)->GetNodeType());
        EXPECT_EQ("f(?, ?)", Engine().m_lastNativeSql.GetAsUTF8());

        const ETValueExprPtr bare = FirstItem(materializer, u"SELECT {NATIVE 'now()' RETURNING TIMESTAMP} FROM t", AE_NT_VX_NATIVE);
        ASSERT_FALSE(bare.IsNull());
        EXPECT_EQ(ET_NT_NATIVE_VALUE_EXPR, bare->GetNodeType());
        EXPECT_EQ(0U, bare->GetChildCount());

        // A dynamic parameter is handed over as the statement's parameter.
        ETRelationalExpr* root = BuiltTree(materializer, u"SELECT {NATIVE 'f(?)' PASSING (? AS p) RETURNING VARCHAR(20)} FROM t");
        ASSERT_NE(nullptr, root);
        std::vector<ETNodeType> kinds;
        KelvoTest::CollectKinds(root, kinds);
        // BuiltTree returns the root of the plan, not the select item, so the nodes are counted
        // over the whole tree.
        EXPECT_EQ(1U, KelvoTest::Count(kinds, ET_NT_NATIVE_VALUE_EXPR));
        EXPECT_EQ(1U, KelvoTest::Count(kinds, ET_NT_PARAMETER));

        // A value the engine delivers in another type than declared is converted to it.
        struct Delivering : KelvoTest::TestNativeValue
        {
            // Returning true accepts the declared type and leaves out_delivered untouched.
            // Returning false means the value arrives in the type written to out_delivered.
            bool NegotiateMetadata(const Kelvo::Support::SqlTypeMetadata&, Kelvo::Support::SqlTypeMetadata& out_delivered) override
            {
                if (0 == m_delivers)
                {
                    return true;
                }
                out_delivered = *Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(m_delivers);
                return false;
            }

            // Zero means the declared type is accepted as it is; another value is the SQL type
            // delivered instead.
            std::int16_t m_delivers = 0;
        };
        // The TIMESTAMP round returns false yet names the very type that was declared, so no
        // conversion may appear: a differing type calls for one, not the refusal alone. Only
        // VARCHAR puts a conversion above the native value.
        for (const std::int16_t delivers : {std::int16_t{0}, std::int16_t{SQL_VARCHAR}, std::int16_t{SQL_TYPE_TIMESTAMP}})
        {
            SCOPED_TRACE(delivers);
            // The field is set through the raw pointer because the SharedPtr, which then takes
            // ownership, is typed to the base class and does not expose it.
            auto* native = new Delivering();
            native->m_delivers = delivers;
            Engine().m_nativeValue = Kelvo::Support::SharedPtr<KelvoTest::TestNativeValue>(native);
            const ETValueExprPtr value = FirstItem(materializer, u"SELECT {NATIVE 'now()' RETURNING TIMESTAMP} FROM t", AE_NT_VX_NATIVE);
            ASSERT_FALSE(value.IsNull());
            if (SQL_VARCHAR == delivers)
            {
                ASSERT_EQ(ET_NT_CONVERT, value->GetNodeType());
                EXPECT_EQ(SQL_TYPE_TIMESTAMP, static_cast<ETConvert*>(value.Get())->GetTargetMetadata()->GetSqlType());
                EXPECT_EQ(ET_NT_NATIVE_VALUE_EXPR, value->GetChild(0)->GetNodeType());
            }
            else
            {
                EXPECT_EQ(ET_NT_NATIVE_VALUE_EXPR, value->GetNodeType());
            }
        }
    }

    // The three rows of two columns become one flat list of six cells under a single constructor,
    // and its row count is available without fetching rows.
    TEST_F(ETKelvoMaterializerKindsTest, InsertedRowsBecomeOneTableConstructorInTheirOrder)
    {
        auto* rows = static_cast<AEInsertionTable*>(
            Find(u"INSERT INTO t (a, s) VALUES (1, 'x'), (2.5, NULL), (DEFAULT, 'z')", AE_NT_RX_INSERTION_TABLE));
        ASSERT_NE(nullptr, rows);
        ASSERT_EQ(3U, rows->GetChildCount());
        ETKelvoMaterializer materializer(m_context);
        const std::unique_ptr<ETRelationalExpr> table = materializer.MaterializeRelationalExpr(rows, nullptr);
        ASSERT_EQ(ET_NT_TABLE_CONSTRUCTOR, table->GetNodeType());
        std::uint64_t count = 0;
        ASSERT_TRUE(table->GetRowCount(count));
        EXPECT_EQ(3U, count);
        ETNode* cells = table->GetChild(0);
        ASSERT_EQ(6U, cells->GetChildCount());
        // Row by row: every typed value takes its column's type (1 is an INTEGER already),
        // NULL and DEFAULT stay as written.
        const ETNodeType expected[] = {ET_NT_LITERAL, ET_NT_CONVERT, ET_NT_CONVERT, ET_NT_NULL, ET_NT_DEFAULT, ET_NT_CONVERT};
        // Cell i belongs to row i / 2 and column i % 2. Cell 2 is the 2.5 of the second row,
        // converted to the INTEGER of column a; cell 5 is 'z', converted to the VARCHAR of column
        // s.
        const std::int16_t columnTypes[] = {SQL_INTEGER, SQL_VARCHAR};
        for (std::size_t i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(i);
            ETNode* cell = cells->GetChild(i);
            ASSERT_EQ(expected[i], cell->GetNodeType());
            if (ET_NT_CONVERT == cell->GetNodeType())
            {
                EXPECT_EQ(columnTypes[i % 2], static_cast<ETConvert*>(cell)->GetTargetMetadata()->GetSqlType());
            }
        }
    }
}

namespace
{
    // Every input row yields one row per column in the IN list, with the value in m and the
    // column's name or alias in n. Three rows and two columns make six, as INCLUDE NULLS shows;
    // without it the three NULL values drop out, and id 2 disappears altogether.
    TEST_F(ETKelvoMaterializerKindsTest, UnpivotGivesARowPerGroupAndLeavesNullValuesOutUnlessAsked)
    {
        Engine().m_tables["w"] = {{u"id", SQL_SMALLINT}, {u"a", SQL_SMALLINT}, {u"b", SQL_SMALLINT}};
        Engine().m_tableSetups["w"] = [](KelvoTest::EngineTestTable& io_table) {
            io_table.m_rows = {
                {std::int16_t{1}, std::int16_t{10}, std::monostate{}},
                {std::int16_t{2}, std::monostate{}, std::monostate{}},
                {std::int16_t{3}, std::int16_t{5}, std::int16_t{6}},
            };
        };
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_rows;
        };
        const Case cases[] = {
            {u"SELECT id, m, n FROM w UNPIVOT (m FOR n IN (a, b)) q", {"1|10|a", "3|5|a", "3|6|b"}},
            {u"SELECT id, m, n FROM w UNPIVOT INCLUDE NULLS (m FOR n IN (a, b)) q",
             {"1|10|a", "1|NULL|b", "2|NULL|a", "2|NULL|b", "3|5|a", "3|6|b"}},
            // Explicit names; the id column is carried whatever its place.
            {u"SELECT n, m, id FROM w UNPIVOT (m FOR n IN (a AS 'first', b AS 'second')) q",
             {"first|10|1", "first|5|3", "second|6|3"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Narrow(c.m_text));
            ETKelvoMaterializer materializer(m_context);
            ETRelationalExpr* root = BuiltTree(materializer, c.m_text);
            ASSERT_NE(nullptr, root);
            std::vector<ETNodeType> kinds;
            KelvoTest::CollectKinds(root, kinds);
            ASSERT_EQ(1U, KelvoTest::Count(kinds, ET_NT_UNPIVOT));
            // Columns a and b are both SMALLINT, so the input must reach the UNPIVOT without a
            // conversion.
            EXPECT_EQ(0U, KelvoTest::Count(kinds, ET_NT_RELATIONAL_CONVERT));
            // Rows are compared as sorted text, so first|10|1 comes before first|5|3.
            EXPECT_EQ(c.m_rows, KelvoTest::SortedRows(*root));
        }

        // Values of different types are united: the narrower column is converted below.
        Engine().m_tables["x"] = {{u"id", SQL_SMALLINT}, {u"i", SQL_INTEGER}, {u"f", SQL_DOUBLE}};
        ETKelvoMaterializer materializer(m_context);
        ETRelationalExpr* root = BuiltTree(materializer, u"SELECT * FROM x UNPIVOT (m FOR n IN (i, f)) q");
        ASSERT_NE(nullptr, root);
        std::vector<ETNodeType> kinds;
        KelvoTest::CollectKinds(root, kinds);
        // INTEGER i and DOUBLE f share the output column m, so one relational conversion brings
        // them to a common type. Table x is given no rows, as only the shape of the plan is
        // examined.
        EXPECT_EQ(1U, KelvoTest::Count(kinds, ET_NT_RELATIONAL_CONVERT));
    }
}

/*
 * Builds algebraic trees from SQL text, turns them into executable trees and checks the node
 * kinds, column indexes, sort keys, conversions and row moves that come out. A test either
 * materializes a whole statement and counts the kinds found in its tree, or looks up one algebraic
 * node and hands it straight to the materializer. In the second way a node that reads columns
 * needs its table materialized first, because column references resolve to the relation node made
 * for that table. Statements, trees and readers are kept in fixture lists, so the raw pointers the
 * helpers return stay usable until the test ends. Two tests also open the built tree and walk its
 * rows.
 */
#include <sqlext.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "MaterializerTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AENodeType.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETColumnRef.h"
#include "SQLEngine/Executor/ETree/Value/ETConvert.h"
#include "SQLEngine/Executor/ETree/Value/ETParameter.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "SQLEngine/Executor/ETree/Relational/ETSort.h"
#include "SQLEngine/Executor/ETree/Relational/ETUnionAll.h"
#include "SQLEngine/Executor/ETree/Relational/ETTableConstructor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETableConstructor.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "DSI/DSIDirection.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDistinct.h"
#include "SQLEngine/Executor/Materializer/ETPushDownContainer.h"
#include "SQLEngine/Executor/Materializer/ETPushDownSort.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerContext.h"
#include "SQLEngine/Executor/Materializer/ETKelvoNodeTable.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    namespace NodeTable = Kelvo::SQLEngine::ETKelvoNodeTable;

    using KelvoTest::CollectKinds;
    using KelvoTest::Count;

    // Adds two helpers and two owning lists to the base fixture. The helpers differ in what
    // survives the call: one returns just the kinds and drops the tree, the other keeps the tree
    // so that its nodes can be inspected.
    class ETKelvoMaterializerTest : public KelvoTest::MaterializerFixture
    {
    protected:
        /// The node kinds of the query of the text as the materializer builds it; none when
        /// it cannot be built.
        std::vector<ETNodeType> MaterializedKinds(ETKelvoMaterializer& io_materializer, const char16_t* in_text)
        {
            std::vector<ETNodeType> kinds;
            // The result is stored even when the build gave null, so back() refers to this text
            // either way and the check below reads the stored entry.
            m_statements.push_back(Build(in_text));
            if (nullptr != m_statements.back())
            {
                // The tree belongs to this block and is destroyed at its end, and the kinds are
                // copied out before that. A test that needs a node of the tree afterwards has to
                // go through MaterializedTree.
                const std::unique_ptr<ETStatement> statement = io_materializer.Materialize(m_statements.back().get());
                // The downcast is unchecked, so the text has to be a query and not another kind of
                // statement.
                CollectKinds(static_cast<ETQuery*>(statement.get())->GetRelationalExpr(), kinds);
            }
            return kinds;
        }

        /// The relational tree of the query of the text, kept by the fixture, and its node
        /// kinds; null when the text does not build.
        ETRelationalExpr* MaterializedTree(
            ETKelvoMaterializer& io_materializer,
            const char16_t* in_text,
            std::vector<ETNodeType>* out_kinds = nullptr)
        {
            m_statements.push_back(Build(in_text));
            if (nullptr == m_statements.back())
            {
                return nullptr;
            }
            // The fixture takes ownership before the root is read. Growing the vector later moves
            // the owning pointers and not the trees, so roots returned by earlier calls remain
            // valid.
            m_trees.push_back(io_materializer.Materialize(m_statements.back().get()));
            ETRelationalExpr* root = static_cast<ETQuery*>(m_trees.back().get())->GetRelationalExpr();
            if (nullptr != out_kinds)
            {
                CollectKinds(root, *out_kinds);
            }
            return root;
        }

        // The statements sit in the inherited m_statements, and a base class is destroyed after
        // its derived part. What was built from them is therefore gone before they are.
        ~ETKelvoMaterializerTest() override
        {
            // The readers go before the statements whose columns refer to them.
            m_readers.clear();
            m_trees.clear();
        }

        // Owns the trees whose roots MaterializedTree hands out as raw pointers.
        std::vector<std::unique_ptr<ETStatement>> m_trees;

        // Owns the table readers that tests materialize by hand. A column reference made
        // afterwards points to the reader, so the reader has to live at least as long as the
        // expression using it.
        std::vector<std::unique_ptr<ETRelationalExpr>> m_readers;
    };

    // Splits the node families for the table test below: a kind of these three families needs an
    // expression handling, while any other family must be handled as a statement or by its parent.
    bool IsTreeKind(AENodeFamily in_family)
    {
        return (AENodeFamily::BOOLEAN == in_family) || (AENodeFamily::RELATIONAL == in_family) ||
               (AENodeFamily::VALUE == in_family);
    }

    // Checks the table from three sides: each listed kind has an entry that fits its family, the
    // pending names occur among the operations, and refused entries are not pending. The first
    // loop fills the set that the second one looks names up in, so their order matters.
    TEST(ETKelvoNodeTableTest, EveryKindHasOneEntryAndEveryExpressionKindReachesAnOperation)
    {
        // A set, because several kinds may share one operation; a repeated name is stored once.
        std::set<std::string_view> operations;
        for (const AENodeKinds::Row& row : AENodeKinds::ROWS)
        {
            SCOPED_TRACE(row.m_className);
            const NodeTable::Entry* entry = NodeTable::Find(row.m_type);
            // An assertion and not an expectation, because the entry is dereferenced next.
            ASSERT_NE(nullptr, entry);
            ASSERT_NE(nullptr, entry->m_detail);
            if (IsTreeKind(row.m_family))
            {
                // Boolean, relational and value kinds go to a per-kind operation, which may
                // refuse by name, unless the entry visitor settles them first.
                EXPECT_NE(NodeTable::Handling::STATEMENT, entry->m_handling);
                EXPECT_NE(NodeTable::Handling::BY_PARENT, entry->m_handling);
                if (NodeTable::Handling::OPERATION == entry->m_handling)
                {
                    // Searching backwards from position 0 can match only at the start, so this is
                    // a prefix test: a name starting with Materialize gives 0, any other gives
                    // npos.
                    EXPECT_EQ(0U, std::string_view(entry->m_detail).rfind("Materialize", 0));
                    operations.insert(entry->m_detail);
                }
            }
            else
            {
                EXPECT_TRUE((NodeTable::Handling::STATEMENT == entry->m_handling) ||
                            (NodeTable::Handling::BY_PARENT == entry->m_handling));
            }
        }
        // The operations that still refuse naming themselves are among the table's operations.
        for (std::string_view pending : NodeTable::PENDING)
        {
            // A set's count is 0 or 1, so 1 means that the pending name was met as the operation
            // of some expression kind. A name left in the list after its operation was renamed
            // would give 0.
            EXPECT_EQ(1U, operations.count(pending)) << pending;
        }
        // The permanent refusals are not counted as pending work.
        for (const NodeTable::Entry& entry : NodeTable::TABLE)
        {
            if (NodeTable::Handling::REFUSED == entry.m_handling)
            {
                EXPECT_FALSE(NodeTable::IsPending(entry.m_detail)) << entry.m_detail;
            }
        }
    }

    TEST_F(ETKelvoMaterializerTest, ParameterOneIsOneDatumForEveryReferenceAndIndexMinusOneIsDefault)
    {
        // Find builds the text and keeps the statement as the last of m_statements, which is how
        // the rest of the same tree is reached two lines further on.
        AEParameter* first = static_cast<AEParameter*>(Find(u"SELECT a FROM t WHERE a = ? OR b = ?", AE_NT_VX_PARAMETER));
        ASSERT_NE(nullptr, first);
        AEStatement* statement = m_statements.back().get();
        // The index counts matches from zero, so 1 asks for the second parameter in the statement.
        AEParameter* second = static_cast<AEParameter*>(KelvoTest::FindKind(statement, AE_NT_VX_PARAMETER, 1));
        ASSERT_NE(nullptr, second);
        ASSERT_EQ(1U, first->GetParameterNumber());
        ASSERT_EQ(2U, second->GetParameterNumber());
        // A second reference to parameter 1, as rewrites of the tree make them.
        const std::unique_ptr<AENode> copy(first->Clone());

        ETKelvoMaterializer materializer(m_context);
        // The parameters are materialized directly and not through Materialize, so the test sets
        // the current statement itself and clears it when the three calls are done.
        m_context->SetCurrentlyMaterializingStatement(statement);
        const ETValueExprPtr one = materializer.MaterializeParameter(first);
        const ETValueExprPtr again = materializer.MaterializeParameter(static_cast<AEParameter*>(copy.get()));
        const ETValueExprPtr two = materializer.MaterializeParameter(second);
        m_context->SetCurrentlyMaterializingStatement(nullptr);

        ASSERT_EQ(ET_NT_PARAMETER, one->GetNodeType());
        ASSERT_EQ(ET_NT_PARAMETER, again->GetNodeType());
        ASSERT_EQ(ET_NT_PARAMETER, two->GetNodeType());
        const auto& oneData = static_cast<ETParameter*>(one.Get())->GetData();
        // The two references get separate nodes over one shared datum, so a value bound to
        // parameter 1 reaches both places. Parameter 2 must have a datum of its own, or binding
        // one would overwrite the other.
        EXPECT_NE(one.Get(), again.Get());
        EXPECT_EQ(oneData.Get(), static_cast<ETParameter*>(again.Get())->GetData().Get());
        EXPECT_NE(oneData.Get(), static_cast<ETParameter*>(two.Get())->GetData().Get());

        // Index -1 marks DEFAULT in a parameter position; it needs no statement.
        AEParameter defaulted(static_cast<std::uint16_t>(-1), true, m_context->GetDataEngineContext().Get());
        EXPECT_EQ(ET_NT_DEFAULT, materializer.MaterializeParameter(&defaulted)->GetNodeType());
    }

    TEST_F(ETKelvoMaterializerTest, ColumnsReferToTheirRelationsNodeOnlyOnceItIsMaterialized)
    {
        // The table, rename, column and null predicate all come from the same statement, so the
        // references made below can be compared with one another.
        AENode* table = Find(u"SELECT s AS name, b FROM t WHERE b IS NULL", AE_NT_RX_TABLE);
        ASSERT_NE(nullptr, table);
        AEStatement* statement = m_statements.back().get();
        AENode* rename = KelvoTest::FindKind(statement, AE_NT_VX_RENAME);
        AENode* column = KelvoTest::FindKind(statement, AE_NT_VX_COLUMN);
        AENode* isNull = KelvoTest::FindKind(statement, AE_NT_BX_NULL);
        ASSERT_NE(nullptr, rename);
        ASSERT_NE(nullptr, column);
        ASSERT_NE(nullptr, isNull);

        ETKelvoMaterializer materializer(m_context);
        // Before its table the column has nothing to refer to: a logic error, not a crash.
        const KelvoTest::Failure early =
            KelvoTest::CaptureFailure([&] { materializer.MaterializeColumn(static_cast<AEColumn*>(column)); });
        ASSERT_TRUE(early.m_thrown);
        EXPECT_EQ("LogicError", early.m_keyOrText);

        // The same materializer is used again after the failed call: the early column request must
        // not spoil it for the table that follows. The reader stays alive to the end of the test
        // because both references point to it.
        const std::unique_ptr<ETRelationalExpr> reader =
            materializer.MaterializeRelationalExpr(static_cast<AERelationalExpr*>(table), nullptr);
        ASSERT_NE(nullptr, reader);

        // A rename has no node of its own: it is its operand's column reference.
        const ETValueExprPtr renamed = materializer.MaterializeValueExpr(static_cast<AEValueExpr*>(rename));
        ASSERT_EQ(ET_NT_COLUMN_REF, renamed->GetNodeType());
        const auto* renamedRef = static_cast<const ETColumnRef*>(renamed.Get());
        // Column indexes count from zero within the table: s is at 4, and b, checked further down,
        // is at 1. The alias plays no part in the index.
        EXPECT_EQ(4U, renamedRef->GetColumnIndex());

        const ETBooleanExprPtr predicate = materializer.MaterializeBooleanExpr(static_cast<AEBooleanExpr*>(isNull));
        ASSERT_EQ(ET_NT_NULL_PREDICATE, predicate->GetNodeType());
        ASSERT_EQ(1U, predicate->GetChildCount());
        ASSERT_EQ(ET_NT_COLUMN_REF, predicate->GetChild(0)->GetNodeType());
        const auto* operand = static_cast<const ETColumnRef*>(predicate->GetChild(0));
        EXPECT_EQ(1U, operand->GetColumnIndex());
        // Two references made by separate calls have to share the one node built for the table; a
        // second node would have a row position of its own.
        EXPECT_EQ(renamedRef->GetRelation(), operand->GetRelation());
    }

    // The condition parses as AND over NOT (a = 1 OR a IS NULL) on the left and b = 2 OR NOT b = 3
    // on the right. The checks walk that shape from the top, with assertions where the next step
    // reads a child.
    TEST_F(ETKelvoMaterializerTest, BooleanOperatorsKeepTheirShapeAndOrder)
    {
        AENode* condition =
            Find(u"SELECT a FROM t WHERE NOT (a = 1 OR a IS NULL) AND (b = 2 OR NOT b = 3)", AE_NT_BX_AND);
        ASSERT_NE(nullptr, condition);
        AENode* table = KelvoTest::FindKind(m_statements.back().get(), AE_NT_RX_TABLE);
        ASSERT_NE(nullptr, table);

        // Comparisons are stood in for by TRUE; the boolean operators are the engine's own.
        KelvoTest::RecordingMaterializer materializer(m_context);
        const std::unique_ptr<ETRelationalExpr> reader =
            materializer.MaterializeRelationalExpr(static_cast<AERelationalExpr*>(table), nullptr);
        // The qualified name calls the engine's own MaterializeAnd whatever the recording class
        // overrides. Operands met inside are still dispatched virtually, which is how the
        // comparisons end up as recorded TRUE nodes.
        const ETBooleanExprPtr tree = materializer.ETKelvoMaterializer::MaterializeAnd(static_cast<AEAnd*>(condition));
        ASSERT_EQ(ET_NT_AND, tree->GetNodeType());
        ETNode* left = tree->GetChild(0);
        ETNode* right = tree->GetChild(1);
        ASSERT_EQ(ET_NT_NOT, left->GetNodeType());
        ASSERT_EQ(ET_NT_OR, left->GetChild(0)->GetNodeType());
        EXPECT_EQ(ET_NT_BOOLEAN_TRUE, left->GetChild(0)->GetChild(0)->GetNodeType());
        EXPECT_EQ(ET_NT_NULL_PREDICATE, left->GetChild(0)->GetChild(1)->GetNodeType());
        ASSERT_EQ(ET_NT_OR, right->GetNodeType());
        EXPECT_EQ(ET_NT_BOOLEAN_TRUE, right->GetChild(0)->GetNodeType());
        ASSERT_EQ(ET_NT_NOT, right->GetChild(1)->GetNodeType());
        EXPECT_EQ(ET_NT_BOOLEAN_TRUE, right->GetChild(1)->GetChild(0)->GetNodeType());
        // Every comparison was materialized once, left to right.
        EXPECT_EQ(3U, materializer.m_comparisons.size());
    }

    TEST_F(ETKelvoMaterializerTest, LiteralsOfEveryKindBecomeLiteralNodes)
    {
        // Pairs a text with the algebraic kind to look for in it. Interval literals have a kind of
        // their own there, yet they must end as the same executable literal node as the others.
        struct Case
        {
            const char16_t* m_text;
            AENodeType m_kind;
        };
        const Case cases[] = {
            {u"SELECT 42 FROM t", AE_NT_VX_LITERAL},
            {u"SELECT 'text' FROM t", AE_NT_VX_LITERAL},
            {u"SELECT 1.25 FROM t", AE_NT_VX_LITERAL},
            {u"SELECT {d '2024-02-29'} FROM t", AE_NT_VX_LITERAL},
            {u"SELECT INTERVAL '3' DAY FROM t", AE_NT_VX_INTERVAL_LITERAL},
        };
        // One materializer serves all five cases. Literals read no column, so no table has to be
        // materialized first.
        ETKelvoMaterializer materializer(m_context);
        for (const Case& c : cases)
        {
            // Narrows the UTF-16 text to char, one code unit at a time, so that a failure message
            // can show it. This keeps the text intact only for ASCII queries, which these are.
            SCOPED_TRACE(std::string(c.m_text, c.m_text + std::char_traits<char16_t>::length(c.m_text)));
            AENode* literal = Find(c.m_text, c.m_kind);
            ASSERT_NE(nullptr, literal);
            const ETValueExprPtr node = materializer.MaterializeValueExpr(static_cast<AEValueExpr*>(literal));
            EXPECT_EQ(ET_NT_LITERAL, node->GetNodeType());
        }
    }
}

namespace
{
    /// The type an arithmetic operand is delivered in: a conversion's target, else the
    /// operand's own algebraic type.
    const Kelvo::Support::SqlTypeMetadata* DeliveredType(Kelvo::SQLEngine::ETNode* in_operand, Kelvo::SQLEngine::AEValueExpr* in_ae)
    {
        // An operand that already has the wanted type gets no conversion node, so its type has to
        // be read from the algebraic side. Both arguments must therefore describe the same
        // operand.
        if (Kelvo::SQLEngine::ET_NT_CONVERT == in_operand->GetNodeType())
        {
            return static_cast<Kelvo::SQLEngine::ETConvert*>(in_operand)->GetTargetMetadata();
        }
        return in_ae->GetMetadata();
    }

    // Covers two rules for a sum. An exact numeric result lets the operands keep different scales,
    // while a DOUBLE result needs both operands delivered as DOUBLE.
    TEST_F(ETKelvoMaterializerTest, ExactNumericOperandsKeepTheirScaleAndOtherResultsConvertBothOperands)
    {
        ETKelvoMaterializer materializer(m_context);
        {
            SCOPED_TRACE("DECIMAL");
            auto* sum = static_cast<AEAdd*>(Find(u"SELECT 1.5 + 2.25 FROM t", AE_NT_VX_ADD));
            ASSERT_NE(nullptr, sum);
            const std::int16_t resultType = sum->GetMetadata()->GetSqlType();
            // Either name of the exact numeric type is accepted here; the operands are then held
            // to whichever one the sum has.
            ASSERT_TRUE((SQL_DECIMAL == resultType) || (SQL_NUMERIC == resultType));
            const ETValueExprPtr node = materializer.MaterializeValueExpr(sum);
            ASSERT_EQ(ET_NT_PLUS, node->GetNodeType());
            ASSERT_EQ(2U, node->GetChildCount());
            const auto* left = DeliveredType(node->GetChild(0), sum->GetLeftOperand());
            const auto* right = DeliveredType(node->GetChild(1), sum->GetRightOperand());
            EXPECT_EQ(resultType, left->GetSqlType());
            EXPECT_EQ(resultType, right->GetSqlType());
            // 1.5 has one digit after the point and 2.25 has two. Both scales must survive, so 1.5
            // is not widened to 1.50 before the addition.
            EXPECT_EQ(1, left->GetScale());
            EXPECT_EQ(2, right->GetScale());
        }
        {
            SCOPED_TRACE("DOUBLE");
            // The table has to be in the engine before Find builds the text that names it.
            Engine().m_tables["w"] = {{u"i", SQL_INTEGER}, {u"f", SQL_DOUBLE}};
            auto* sum = static_cast<AEAdd*>(Find(u"SELECT i + f FROM w", AE_NT_VX_ADD));
            ASSERT_NE(nullptr, sum);
            ASSERT_EQ(SQL_DOUBLE, sum->GetMetadata()->GetSqlType());
            AENode* table = KelvoTest::FindKind(m_statements.back().get(), AE_NT_RX_TABLE);
            // Unlike the literals of the first block, i and f are columns, so the reader for w
            // must exist before the sum is materialized.
            const std::unique_ptr<ETRelationalExpr> reader =
                materializer.MaterializeRelationalExpr(static_cast<AERelationalExpr*>(table), nullptr);
            const ETValueExprPtr node = materializer.MaterializeValueExpr(sum);
            ASSERT_EQ(ET_NT_PLUS, node->GetNodeType());
            // The INTEGER column is converted; the DOUBLE column already has the type.
            ASSERT_EQ(ET_NT_CONVERT, node->GetChild(0)->GetNodeType());
            EXPECT_EQ(SQL_DOUBLE, DeliveredType(node->GetChild(0), sum->GetLeftOperand())->GetSqlType());
            EXPECT_EQ(SQL_DOUBLE, DeliveredType(node->GetChild(1), sum->GetRightOperand())->GetSqlType());
        }
    }

    TEST_F(ETKelvoMaterializerTest, ComparisonsAreTypedInListsAreOneNodeAndRowsAreRefused)
    {
        ETKelvoMaterializer materializer(m_context);
        // Does the steps a direct call needs in their order: find the predicate, take the table of
        // the same statement, materialize the table, then the predicate. The reader goes into
        // m_readers because the returned predicate still refers to it after the lambda has ended.
        auto materializeCondition = [&](const char16_t* in_text, AENodeType in_kind) {
            AENode* predicate = Find(in_text, in_kind);
            AENode* table = KelvoTest::FindKind(m_statements.back().get(), AE_NT_RX_TABLE);
            m_readers.push_back(materializer.MaterializeRelationalExpr(static_cast<AERelationalExpr*>(table), nullptr));
            return materializer.MaterializeBooleanExpr(static_cast<AEBooleanExpr*>(predicate));
        };
        EXPECT_EQ(ET_NT_COMPARISON, materializeCondition(u"SELECT a FROM t WHERE a = 1", AE_NT_BX_COMPARISON)->GetNodeType());
        EXPECT_EQ(ET_NT_COMPARISON, materializeCondition(u"SELECT a FROM t WHERE s < 'm'", AE_NT_BX_COMPARISON)->GetNodeType());

        const ETBooleanExprPtr in = materializeCondition(u"SELECT a FROM t WHERE a IN (1, 2, 3)", AE_NT_BX_IN);
        ASSERT_EQ(ET_NT_IN_VL_PREDICATE, in->GetNodeType());
        // Child 1 is the value list. The three values 1, 2 and 3 stay together under the one IN
        // node instead of becoming three equalities.
        EXPECT_EQ(3U, in->GetChild(1)->GetChildCount());

        // The text is also built inside the captured call, so a throw alone would not tell where
        // it came from. The key is what ties the failure to the row constructor.
        const KelvoTest::Failure row = KelvoTest::CaptureFailure(
            [&] { materializeCondition(u"SELECT a FROM t WHERE (a, b) = (1, 2)", AE_NT_BX_COMPARISON); });
        ASSERT_TRUE(row.m_thrown);
        EXPECT_EQ("RowConstructorNotSupported", row.m_keyOrText);
    }
}

namespace
{
    /// Notes whether the materializer still holds its context after a scalar subquery failed.
    class ContextWatchingMaterializer : public Kelvo::SQLEngine::ETKelvoMaterializer
    {
    public:
        using ETKelvoMaterializer::ETKelvoMaterializer;

        // Stands in the path of the outer Materialize, which reaches scalar subqueries through
        // this virtual call. On success it adds nothing to the base result.
        Kelvo::SQLEngine::ETValueExprPtr MaterializeValueSubQuery(Kelvo::SQLEngine::AEValueSubQuery* in_node) override
        {
            try
            {
                return ETKelvoMaterializer::MaterializeValueSubQuery(in_node);
            }
            catch (...)
            {
                m_failed = true;
                // Read inside the handler, before the outer Materialize unwinds, so it shows what
                // the failed subquery itself left behind and not something put back later.
                m_contextAfterFailure = GetMaterializerContext();
                // Rethrows the same exception object, so the caller sees the original failure.
                throw;
            }
        }

        // Tells a handler that ran and found no context from one that never ran, since both leave
        // the pointer below null. The test checks this flag first for that reason.
        bool m_failed = false;
        // Not owned; it is compared with null and never dereferenced.
        Kelvo::SQLEngine::ETMaterializerContext* m_contextAfterFailure = nullptr;
    };

    TEST_F(ETKelvoMaterializerTest, AScalarSubqueryThatFailsLeavesTheStatementAbleToMaterialize)
    {
        // INTERSECT runs only where the data engine takes it over, so this subquery fails
        // inside its separate materializer.
        std::unique_ptr<AEStatement> failing = Build(u"SELECT a, (SELECT x FROM u INTERSECT SELECT y FROM u) FROM t WHERE b = 1");
        // Differs from the failing text only in lacking the INTERSECT, so a difference in outcome
        // comes from the set operation. Both statements are declared before the materializer and
        // the tree, and so outlive them.
        std::unique_ptr<AEStatement> working = Build(u"SELECT a, (SELECT x FROM u) FROM t WHERE b = 1");
        ASSERT_NE(nullptr, failing);
        ASSERT_NE(nullptr, working);

        // One materializer runs both statements. A fresh one for the second would hide any damage
        // left by the failure.
        ContextWatchingMaterializer materializer(m_context);
        const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { materializer.Materialize(failing.get()); });
        ASSERT_TRUE(failure.m_thrown);
        ASSERT_TRUE(materializer.m_failed);
        // The context came back from the separate materializer despite the error.
        EXPECT_NE(nullptr, materializer.m_contextAfterFailure);
        // Checked again after the outer call has unwound too: the context must still be there once
        // the whole failed run is over.
        EXPECT_NE(nullptr, materializer.GetMaterializerContext());

        // The second run on the same materializer is the real proof: it needs the context that the
        // failed subquery had borrowed.
        std::unique_ptr<ETStatement> statement = materializer.Materialize(working.get());
        ASSERT_NE(nullptr, statement);
        auto* query = static_cast<ETQuery*>(statement.get());
        ETRelationalExpr* top = query->GetRelationalExpr();
        ASSERT_EQ(ET_NT_PROJECT, top->GetNodeType());
        // The select list holds the column and the scalar subquery; the filter stays below.
        bool sawSubquery = false;
        bool sawSelect = false;
        // Looks two levels deep. The filter is a direct child of the projection, while the scalar
        // subquery is one of the entries of the select list, which is itself a child.
        for (std::size_t i = 0; i < top->GetChildCount(); ++i)
        {
            ETNode* child = top->GetChild(i);
            // Joined with the earlier value, so a later child of another kind does not clear a
            // hit.
            sawSelect = sawSelect || (ET_NT_SELECT == child->GetNodeType());
            for (std::size_t j = 0; j < child->GetChildCount(); ++j)
            {
                sawSubquery = sawSubquery || (ET_NT_VALUE_SUBQUERY == child->GetChild(j)->GetNodeType());
            }
        }
        EXPECT_TRUE(sawSubquery);
        EXPECT_TRUE(sawSelect);
        // Holds after one run that threw and one that completed, so neither leaves its statement
        // set as the current one.
        EXPECT_EQ(nullptr, m_context->GetCurrentlyMaterializingStatement());
    }
}

namespace
{
    TEST_F(ETKelvoMaterializerTest, SubqueriesAreCachedUnlessTheyReadTheEnclosingQueryOrArePinned)
    {
        // Gives the expected numbers of cache nodes and of re-evaluated subquery nodes. Both are
        // zero when a subquery needs neither.
        struct Case
        {
            const char16_t* m_text;
            std::size_t m_caches;
            std::size_t m_reevaluated;
        };
        const Case cases[] = {
            // EXISTS over its own rows asks once whether there is one, and keeps no row.
            {u"SELECT a FROM t WHERE EXISTS (SELECT * FROM u)", 0, 0},
            // IN over its own rows reads them once.
            {u"SELECT a FROM t WHERE a IN (SELECT x FROM u)", 1, 0},
            // Reading the enclosing row, it is evaluated again for each.
            {u"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x = t.a)", 0, 1},
            // A derived table of the outermost query is pinned: read where it stands.
            {u"SELECT q.v FROM (SELECT x AS v FROM u) AS q", 0, 1},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_text, c.m_text + std::char_traits<char16_t>::length(c.m_text)));
            // A new materializer for each case, so the scope depth checked at the end belongs to
            // this text alone.
            ETKelvoMaterializer materializer(m_context);
            const std::vector<ETNodeType> kinds = MaterializedKinds(materializer, c.m_text);
            ASSERT_FALSE(kinds.empty());
            // The counts are exact, so a zero is a claim as well. A cache over the subquery that
            // reads t.a would answer later rows of t with the rows found for the first one.
            EXPECT_EQ(c.m_caches, Count(kinds, ET_NT_RELATIONAL_CACHE));
            EXPECT_EQ(c.m_reevaluated, Count(kinds, ET_NT_SUBQUERY));
            // Every memory scope a correlated subquery opened was closed again.
            EXPECT_EQ(0U, materializer.GetMaterializerContext()->GetScopeDepth());
        }
    }
}

namespace
{
    TEST_F(ETKelvoMaterializerTest, InAndQuantifiedComparisonsReadTheirSubqueryThroughItsOwnOperator)
    {
        // Names the one predicate node expected for the text and the number of conversions laid
        // over the subquery's rows.
        struct Case
        {
            const char16_t* m_text;
            ETNodeType m_predicate;
            std::size_t m_converts;
        };
        const Case cases[] = {
            {u"SELECT a FROM t WHERE a IN (SELECT x FROM u)", ET_NT_IN_SQ_PREDICATE, 0},
            {u"SELECT a FROM t WHERE a > ALL (SELECT x FROM u)", ET_NT_QUANTIFIED_COMPARISON, 0},
            {u"SELECT a FROM t WHERE a = ANY (SELECT y FROM u WHERE u.x = t.b)", ET_NT_QUANTIFIED_COMPARISON, 0},
            // The character column of the subquery is converted to the compared number type.
            {u"SELECT a FROM t WHERE a IN (SELECT s FROM t)", ET_NT_IN_SQ_PREDICATE, 1},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_text, c.m_text + std::char_traits<char16_t>::length(c.m_text)));
            ETKelvoMaterializer materializer(m_context);
            const std::vector<ETNodeType> kinds = MaterializedKinds(materializer, c.m_text);
            ASSERT_FALSE(kinds.empty());
            EXPECT_EQ(1U, Count(kinds, c.m_predicate));
            // The zero cases compare numbers of the same type, where a conversion would be wasted
            // work on each row. The count of 1 belongs to the text column s compared with the
            // number a.
            EXPECT_EQ(c.m_converts, Count(kinds, ET_NT_RELATIONAL_CONVERT));
            // The subquery reads its table through its own projection.
            EXPECT_EQ(2U, Count(kinds, ET_NT_TABLE));
            // Matters most for the subquery that reads t.b, since a correlated subquery opens a
            // memory scope that has to be closed again.
            EXPECT_EQ(0U, materializer.GetMaterializerContext()->GetScopeDepth());
        }
    }
}

namespace
{
    // For a conversion the test asks whether a node appears at all; for other functions it asks
    // for a scalar function node. The function is materialized by itself, without the projection
    // around it.
    TEST_F(ETKelvoMaterializerTest, ConversionsToTheSameTypeCodeAddNoNodeAndOtherFunctionsComeFromTheFactory)
    {
        struct Case
        {
            const char16_t* m_text;
            // A column reference here means that the conversion has vanished and its operand
            // stands in its place. Of the three lengths tried on s, only 30 keeps a node; 3 and 10
            // leave the plain column.
            ETNodeType m_expected;
        };
        const Case cases[] = {
            {u"SELECT {fn CONVERT(a, SQL_INTEGER)} FROM t", ET_NT_COLUMN_REF},
            {u"SELECT CAST(a AS INTEGER) FROM t", ET_NT_COLUMN_REF},
            // A length given with the type is the third argument: it counts when it differs,
            // and a shorter one than the text's keeps the text's.
            {u"SELECT CAST(s AS VARCHAR(3)) FROM t", ET_NT_COLUMN_REF},
            {u"SELECT CAST(s AS VARCHAR(30)) FROM t", ET_NT_CONVERT},
            {u"SELECT CAST(s AS VARCHAR(10)) FROM t", ET_NT_COLUMN_REF},
            {u"SELECT CAST(a AS VARCHAR(20)) FROM t", ET_NT_CONVERT},
            {u"SELECT {fn CONVERT(s, SQL_INTEGER)} FROM t", ET_NT_CONVERT},
            {u"SELECT {fn UCASE(s)} FROM t", ET_NT_SCALAR_FN},
            {u"SELECT {fn ABS(a)} FROM t", ET_NT_SCALAR_FN},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_text, c.m_text + std::char_traits<char16_t>::length(c.m_text)));
            m_statements.push_back(Build(c.m_text));
            ASSERT_NE(nullptr, m_statements.back());
            // The function may appear under either of two algebraic kinds, depending on how it was
            // written. The second is tried only when the first is absent, so a text should hold
            // just one function.
            AENode* function = KelvoTest::FindKind(m_statements.back().get(), AE_NT_VX_SCALAR_FN);
            if (nullptr == function)
            {
                function = KelvoTest::FindKind(m_statements.back().get(), AE_NT_VX_CAST_FN);
            }
            ASSERT_NE(nullptr, function);
            ETKelvoMaterializer materializer(m_context);
            AENode* table = KelvoTest::FindKind(m_statements.back().get(), AE_NT_RX_TABLE);
            // The function's argument is a column, so the table comes first. Readers of earlier
            // cases stay in the list until the fixture is destroyed.
            m_readers.push_back(materializer.MaterializeRelationalExpr(static_cast<AERelationalExpr*>(table), nullptr));
            const ETValueExprPtr node = materializer.MaterializeValueExpr(static_cast<AEValueExpr*>(function));
            EXPECT_EQ(c.m_expected, node->GetNodeType());
        }
    }
}

namespace
{
    // Mixes a DECIMAL literal with two INTEGER columns, so the CASE has a type that none of its
    // three results has exactly.
    TEST_F(ETKelvoMaterializerTest, SearchedCaseResultsAndElseTakeTheCaseType)
    {
        auto* kase = static_cast<AEValueExpr*>(
            Find(u"SELECT CASE WHEN a = 1 THEN 1.5 WHEN b IS NULL THEN a ELSE c END FROM t", AE_NT_VX_SEARCHED_CASE));
        ASSERT_NE(nullptr, kase);
        const std::int16_t caseType = kase->GetMetadata()->GetSqlType();
        // The count of conversions at the end rests on this: with another CASE type, a different
        // number of results would need converting.
        ASSERT_TRUE((SQL_DECIMAL == caseType) || (SQL_NUMERIC == caseType));
        ETKelvoMaterializer materializer(m_context);
        AENode* table = KelvoTest::FindKind(m_statements.back().get(), AE_NT_RX_TABLE);
        m_readers.push_back(materializer.MaterializeRelationalExpr(static_cast<AERelationalExpr*>(table), nullptr));
        const ETValueExprPtr node = materializer.MaterializeValueExpr(kase);
        std::vector<ETNodeType> kinds;
        CollectKinds(node.Get(), kinds);
        // The kinds are listed from the root, so the CASE itself is the first entry.
        EXPECT_EQ(ET_NT_CASE, kinds.front());
        // The two WHEN conditions give one node each, a = 1 as a comparison and b IS NULL as a
        // null predicate. Neither is converted to the CASE's type.
        EXPECT_EQ(1U, Count(kinds, ET_NT_COMPARISON));
        EXPECT_EQ(1U, Count(kinds, ET_NT_NULL_PREDICATE));
        // The INTEGER result, the INTEGER ELSE value and the narrower DECIMAL literal all
        // become the CASE's DECIMAL.
        EXPECT_EQ(3U, Count(kinds, ET_NT_CONVERT));
    }
}

namespace
{
    TEST_F(ETKelvoMaterializerTest, LikeIsBuiltWithAndWithoutEscape)
    {
        // In the second pattern the escape makes the first percent sign an ordinary character,
        // while the second remains a wildcard. The third puts the predicate under a NOT, which
        // must not change how the LIKE itself is built.
        const char16_t* texts[] = {
            u"SELECT a FROM t WHERE s LIKE 'a%'",
            u"SELECT a FROM t WHERE s LIKE 'a!%%' ESCAPE '!'",
            u"SELECT a FROM t WHERE NOT s LIKE 'b_'",
        };
        for (const char16_t* text : texts)
        {
            SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
            ETKelvoMaterializer materializer(m_context);
            const std::vector<ETNodeType> kinds = MaterializedKinds(materializer, text);
            ASSERT_FALSE(kinds.empty());
            EXPECT_EQ(1U, Count(kinds, ET_NT_LIKE_PREDICATE));
        }
    }
}

namespace
{
    using KelvoTest::FindET;

    // Writes sort keys as text so that a whole key list can be compared at once: column 2
    // descending and then column 0 ascending gives "2- 0+ ". A space follows each key, so expected
    // strings end in one, and an empty list gives an empty string.
    std::string Keys(const std::vector<SESortSpec>& in_keys)
    {
        std::string text;
        for (const SESortSpec& key : in_keys)
        {
            text += std::to_string(key.m_colNumber) + (key.m_isAscending ? "+" : "-") + " ";
        }
        return text;
    }

    TEST_F(ETKelvoMaterializerTest, SortsDropRepeatedKeysAndOneSortServesDistinctAndOrderBy)
    {
        // States the numbers of sorts and duplicate-dropping nodes and the full key list in the
        // form Keys writes. The order of the keys counts: c DESC over a, b, c must give "2- 0+ 1+
        // ", with c first and the remaining columns after it.
        struct Case
        {
            const char16_t* m_text;
            std::size_t m_sorts;
            std::size_t m_distincts;
            std::string m_keys;
        };
        const Case cases[] = {
            // A repeated column keeps its first direction.
            {u"SELECT a, b FROM t ORDER BY a, a DESC, b", 1, 0, "0+ 1+ "},
            // DISTINCT over a text column sorts on every column, in column order.
            {u"SELECT DISTINCT a, b, s FROM t", 1, 1, "0+ 1+ 2+ "},
            // The ORDER BY leads the DISTINCT's keys and needs no sort of its own.
            {u"SELECT DISTINCT a, b, c FROM t ORDER BY c DESC", 1, 1, "2- 0+ 1+ "},
            {u"SELECT DISTINCT a, b FROM t ORDER BY b, a", 1, 1, "1+ 0+ "},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_text, c.m_text + std::char_traits<char16_t>::length(c.m_text)));
            ETKelvoMaterializer materializer(m_context);
            std::vector<ETNodeType> kinds;
            ETRelationalExpr* root = MaterializedTree(materializer, c.m_text, &kinds);
            ASSERT_NE(nullptr, root);
            EXPECT_EQ(c.m_sorts, Count(kinds, ET_NT_SORT));
            // Duplicates are dropped by comparing neighbouring rows. The sort below must therefore
            // cover all selected columns, or equal rows could end up apart.
            EXPECT_EQ(c.m_distincts, Count(kinds, ET_NT_DISTINCT_MOVE));
            // The count above allows just one sort in the tree, so the one found here is the one
            // the keys belong to.
            auto* sort = static_cast<ETSort*>(FindET(root, ET_NT_SORT));
            ASSERT_NE(nullptr, sort);
            EXPECT_EQ(c.m_keys, Keys(sort->GetSortSpecs()));
        }
    }

    TEST_F(ETKelvoMaterializerTest, ADistinctOfIntegersIsAHashTableUnlessAnOrderIsAskedOrAColumnIsText)
    {
        // The hash table and the sort exclude each other: each case expects one of the two and
        // none of the other.
        struct Case
        {
            const char16_t* m_text;
            std::size_t m_hashes;
            std::size_t m_sorts;
        };
        const Case cases[] = {
            {u"SELECT DISTINCT a, b, c FROM t", 1, 0},
            {u"SELECT DISTINCT a FROM t WHERE b > 0", 1, 0},
            // One sort both orders and drops the duplicates.
            {u"SELECT DISTINCT a, b FROM t ORDER BY b", 0, 1},
            {u"SELECT DISTINCT a, s FROM t", 0, 1},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_text, c.m_text + std::char_traits<char16_t>::length(c.m_text)));
            ETKelvoMaterializer materializer(m_context);
            std::vector<ETNodeType> kinds;
            ASSERT_NE(nullptr, MaterializedTree(materializer, c.m_text, &kinds));
            EXPECT_EQ(c.m_hashes, Count(kinds, ET_NT_HASH_AGGREGATION));
            EXPECT_EQ(c.m_sorts, Count(kinds, ET_NT_SORT));
            // The sort count serves for this node as well. A DISTINCT done by sorting has one sort
            // and one node dropping neighbours, and a DISTINCT done by hashing has neither.
            EXPECT_EQ(c.m_sorts, Count(kinds, ET_NT_DISTINCT_MOVE));
        }
    }
}

namespace
{
    // The first two blocks materialize whole texts. The last part builds a TOP over a DISTINCT by
    // hand and plays the node above it, which asks for an order.
    TEST_F(ETKelvoMaterializerTest, TopBuildsItsSortOrPassesTheCallersRequestDown)
    {
        // Without ORDER BY no sort is built; with it the TOP reads the sorted rows.
        {
            ETKelvoMaterializer materializer(m_context);
            const std::vector<ETNodeType> kinds = MaterializedKinds(materializer, u"SELECT TOP 2 a FROM t");
            ASSERT_FALSE(kinds.empty());
            EXPECT_EQ(ET_NT_TOP, kinds.front());
            EXPECT_EQ(0U, Count(kinds, ET_NT_SORT));
        }
        {
            ETKelvoMaterializer materializer(m_context);
            // Needs the tree itself and not just its kinds, because the sort's keys and column
            // count are read from the node.
            ETRelationalExpr* root = MaterializedTree(materializer, u"SELECT TOP 2 a FROM t ORDER BY b DESC");
            ASSERT_NE(nullptr, root);
            ASSERT_EQ(ET_NT_TOP, root->GetNodeType());
            ASSERT_EQ(ET_NT_SORT, root->GetChild(0)->GetNodeType());
            auto* sort = static_cast<ETSort*>(root->GetChild(0));
            // The sort sees b as the second column of the projection and shows only a.
            EXPECT_EQ("1- ", Keys(sort->GetSortSpecs()));
            EXPECT_EQ(1U, sort->GetColumnCount());
        }
        // A TOP straight over a DISTINCT hands an enclosing order on: the DISTINCT's one sort
        // takes it as its leading keys and reports it delivered.
        auto* distinct = static_cast<AEDistinct*>(Find(u"SELECT DISTINCT a, b FROM t", AE_NT_RX_DISTINCT));
        // This second Find adds another statement to the fixture and leaves the first in place, so
        // the DISTINCT found above stays valid.
        auto* count = static_cast<AETop*>(Find(u"SELECT TOP 2 a FROM t", AE_NT_RX_TOP))->GetRowCountExpr();
        // The operand is taken out of the parsed DISTINCT, which is not used again. The row count
        // is cloned, because the TOP it comes from still owns the original.
        AETop top(std::make_unique<AEDistinct>(distinct->TakeOperand()), AEValueExprPtr(static_cast<AEValueExpr*>(count->Clone())),
                  false);
        ETKelvoMaterializer materializer(m_context);
        // Asks for column 1, which is b, in descending order; Keys would write it as "1-". The
        // request is read again after the call, so it has to outlive the container that points to
        // it.
        ETPushDownSort request({{1, false}}, false, false);
        ETPushDownContainer container(nullptr);
        container.SetSort(&request);
        // Called directly, so that the test can hand in a container as an enclosing node would.
        std::unique_ptr<ETRelationalExpr> built = materializer.MaterializeTop(&top, &container);
        std::vector<ETNodeType> kinds;
        CollectKinds(built.get(), kinds);
        EXPECT_EQ(1U, Count(kinds, ET_NT_SORT));
        // The flag is the answer to whoever made the request. Without it an enclosing node would
        // have to sort the rows again.
        EXPECT_TRUE(request.IsSortPushedDown());
        auto* sort = static_cast<ETSort*>(FindET(built.get(), ET_NT_SORT));
        ASSERT_NE(nullptr, sort);
        // The requested b DESC comes first, and the DISTINCT then adds a, the column still lacking
        // a key. Rows are in the asked order and duplicates are still neighbours.
        EXPECT_EQ("1- 0+ ", Keys(sort->GetSortSpecs()));
    }
}

namespace
{
    // A query without FROM still has to deliver one row, so its select list reads from a dummy
    // table with no columns and a single row.
    TEST_F(ETKelvoMaterializerTest, AQueryWithoutFromReadsOneRowAgainAfterReset)
    {
        ETKelvoMaterializer materializer(m_context);
        ETRelationalExpr* root = MaterializedTree(materializer, u"SELECT 1 + 2");
        ASSERT_NE(nullptr, root);
        auto* dummy = static_cast<ETRelationalExpr*>(FindET(root, ET_NT_DUMMY_TABLE));
        ASSERT_NE(nullptr, dummy);
        EXPECT_EQ(0U, dummy->GetColumnCount());
        std::uint64_t rows = 0;
        // The return value says whether the count is known and the count itself comes back through
        // the argument, so the call is asserted before the number is used.
        ASSERT_TRUE(dummy->GetRowCount(rows));
        EXPECT_EQ(1U, rows);

        const ETMoveRequest next{Kelvo::DSI::DSI_DIR_NEXT, 0};
        root->Open(ETRelationalExpr::Context{});
        // The first pass reads after Open and the second after Reset, so the single row must be
        // delivered in both.
        for (int pass = 0; pass < 2; ++pass)
        {
            SCOPED_TRACE(pass);
            EXPECT_TRUE(root->Move(next));
            EXPECT_FALSE(root->Move(next));
            // Moving again after the end must keep returning false and not start over; only Reset
            // or a new Open brings the row back.
            EXPECT_FALSE(root->Move(next));
            root->Reset();
        }
        // The whole tree is closed before its dummy table is opened by itself, since that table is
        // a node of the same tree.
        root->Close();
        // A new Open delivers it once more; only forward moves are meaningful.
        dummy->Open(ETRelationalExpr::Context{});
        EXPECT_TRUE(dummy->Move(next));
        // A backward move is refused with an exception. A false return would look like an ordinary
        // end of the rows.
        EXPECT_THROW(dummy->Move(ETMoveRequest{Kelvo::DSI::DSI_DIR_PRIOR, 0}), Kelvo::SQLEngine::SEInvalidArgumentException);
        dummy->Close();
    }
}

namespace
{
    // Checks where conversions are placed in a UNION ALL, how chains are joined into one node, and
    // that a plain UNION adds one sort and one duplicate-dropping step.
    TEST_F(ETKelvoMaterializerTest, UnionAllConvertsOnlyTheBranchWhoseTypesDifferAndUnionSortsOnce)
    {
        // Adds a table with a DOUBLE column beside the tables the fixture already has, before a
        // text naming it is built.
        Engine().m_tables["w"] = {{u"i", SQL_INTEGER}, {u"f", SQL_DOUBLE}};
        struct Case
        {
            const char16_t* m_text;
            std::size_t m_converts;
            std::size_t m_sorts;
            std::size_t m_distincts;
            std::string m_keys;
            /// The UNION ALL nodes: a chain of operands of the same types is one.
            std::size_t m_unions = 1;
        };
        // In the chain a, x, f, f the two INTEGER operands form a union of their own and one
        // conversion covers that pair. The DOUBLE operands join the union above it, which makes
        // two union nodes and a single conversion.
        const Case cases[] = {
            {u"SELECT a FROM t UNION ALL SELECT x FROM u", 0, 0, 0, ""},
            {u"SELECT a FROM t UNION ALL SELECT x FROM u UNION ALL SELECT a FROM t UNION ALL SELECT x FROM u", 0, 0, 0, ""},
            // The INTEGER pair is converted as one to the DOUBLE of the links above it.
            {u"SELECT a FROM t UNION ALL SELECT x FROM u UNION ALL SELECT f FROM w UNION ALL SELECT f FROM w", 1, 0, 0, "", 2},
            // Only the INTEGER branch becomes DOUBLE.
            {u"SELECT a FROM t UNION ALL SELECT f FROM w", 1, 0, 0, ""},
            {u"SELECT f FROM w UNION ALL SELECT a FROM t", 1, 0, 0, ""},
            // UNION sorts every column and drops adjacent duplicates.
            {u"SELECT a, b FROM t UNION SELECT x, y FROM u", 0, 1, 1, "0+ 1+ "},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_text, c.m_text + std::char_traits<char16_t>::length(c.m_text)));
            ETKelvoMaterializer materializer(m_context);
            std::vector<ETNodeType> kinds;
            ETRelationalExpr* root = MaterializedTree(materializer, c.m_text, &kinds);
            ASSERT_NE(nullptr, root);
            EXPECT_EQ(c.m_unions, Count(kinds, ET_NT_UNION_ALL));
            EXPECT_EQ(c.m_converts, Count(kinds, ET_NT_RELATIONAL_CONVERT));
            EXPECT_EQ(c.m_sorts, Count(kinds, ET_NT_SORT));
            EXPECT_EQ(c.m_distincts, Count(kinds, ET_NT_DISTINCT_MOVE));
            // Empty keys mark the cases that expect no sort, where there would be no node to find.
            if (!c.m_keys.empty())
            {
                auto* sort = static_cast<ETSort*>(FindET(root, ET_NT_SORT));
                ASSERT_NE(nullptr, sort);
                EXPECT_EQ(c.m_keys, Keys(sort->GetSortSpecs()));
            }
            if (0 != c.m_converts)
            {
                // The converted branch is the one whose column is not DOUBLE.
                auto* unionAll = static_cast<ETUnionAll*>(FindET(root, ET_NT_UNION_ALL));
                // "SELECT " is seven characters long, so index 7 is the first selected column. An
                // a there means that the INTEGER side is the left one, and an f that it is the
                // right one.
                const bool leftIsInteger = 'a' == c.m_text[7];
                // In the chain with two union nodes this has to be the upper one, whose left
                // operand is the converted INTEGER pair. The lower union's own operands are not
                // converted.
                ETRelationalExpr* converted = leftIsInteger ? unionAll->GetLeftOperand() : unionAll->GetRightOperand();
                ETRelationalExpr* kept = leftIsInteger ? unionAll->GetRightOperand() : unionAll->GetLeftOperand();
                EXPECT_EQ(ET_NT_RELATIONAL_CONVERT, converted->GetNodeType());
                EXPECT_NE(ET_NT_RELATIONAL_CONVERT, kept->GetNodeType());
            }
        }
    }
}

namespace
{
    // Reads the same kind of rows in two ways: first as a complete VALUES query, then through a
    // table constructor filled row by row with cells of mixed types.
    TEST_F(ETKelvoMaterializerTest, ValuesRowsAreReadForwardAndOnlyTypedCellsAreConverted)
    {
        // Each row is its own constructor, all operands of one UNION ALL in the rows' order.
        ETKelvoMaterializer materializer(m_context);
        std::vector<ETNodeType> kinds;
        ETRelationalExpr* root = MaterializedTree(materializer, u"VALUES (1, 'x'), (2, 'y'), (4, 'z')", &kinds);
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(3U, Count(kinds, ET_NT_TABLE_CONSTRUCTOR));
        EXPECT_EQ(1U, Count(kinds, ET_NT_UNION_ALL));
        auto* unionAll = static_cast<ETUnionAll*>(FindET(root, ET_NT_UNION_ALL));
        ASSERT_NE(nullptr, unionAll);
        // Three direct operands mean that the rows lie side by side under one union and are not
        // nested in pairs.
        ASSERT_EQ(3U, unionAll->GetChildCount());
        for (std::size_t i = 0; i < 3; ++i)
        {
            EXPECT_NE(ET_NT_UNION_ALL, unionAll->GetChild(i)->GetNodeType());
        }
        const ETMoveRequest next{Kelvo::DSI::DSI_DIR_NEXT, 0};
        root->Open(ETRelationalExpr::Context{});
        std::size_t rows = 0;
        while (root->Move(next))
        {
            ++rows;
        }
        root->Close();
        EXPECT_EQ(3U, rows);

        // Three rows in one constructor, typed as the first row.
        std::vector<AETableConstructor*> rowsAE;
        // The index counts the constructors in the statement from zero. The pointers belong to the
        // statement held in m_statements and stay valid when another statement is added below.
        for (std::size_t i = 0; i < 3; ++i)
        {
            rowsAE.push_back(static_cast<AETableConstructor*>(KelvoTest::FindKind(m_statements.back().get(), AE_NT_RX_TABLE_CONSTRUCTOR, i)));
            ASSERT_NE(nullptr, rowsAE.back());
        }
        // From here on back() is this statement, which is why the three rows were collected before
        // it. Its cells are a DECIMAL, which does not fit an INTEGER column, and a NULL.
        m_statements.push_back(Build(u"VALUES (2.5, NULL)"));
        ASSERT_NE(nullptr, m_statements.back());
        auto* decimalRow = static_cast<AETableConstructor*>(KelvoTest::FindKind(m_statements.back().get(), AE_NT_RX_TABLE_CONSTRUCTOR));
        ASSERT_NE(nullptr, decimalRow);

        // The column list is made from the row (2, 'y'), so the first column is INTEGER and the
        // second is text. Rows added afterwards are fitted to these types.
        ETTableConstructor table(ETMaterializerUtils::MakeColumnList(*rowsAE[1]));
        table.AddRow(*rowsAE[0]->GetOperand(), materializer);
        // The mixed row goes in the middle, so its cells must be fitted without affecting the rows
        // on either side.
        table.AddRow(*decimalRow->GetOperand(), materializer);
        table.AddRow(*rowsAE[2]->GetOperand(), materializer);
        ETNode* cells = table.GetChild(0);
        // The cells form one flat list, row after row: three rows of two columns give six. The
        // cell of row r and column c is at 2 * r + c, so 2.5 is at 2, the NULL at 3 and the 4 of
        // the last row at 4.
        ASSERT_EQ(6U, cells->GetChildCount());
        // NULL stays NULL; the DECIMAL becomes the INTEGER of the column.
        EXPECT_EQ(ET_NT_CONVERT, cells->GetChild(2)->GetNodeType());
        EXPECT_EQ(ET_NT_NULL, cells->GetChild(3)->GetNodeType());
        EXPECT_NE(ET_NT_CONVERT, cells->GetChild(4)->GetNodeType());

        std::uint64_t count = 0;
        ASSERT_TRUE(table.GetRowCount(count));
        EXPECT_EQ(3U, count);
        // A bookmark is a 64-bit row number, as the values passed further down show, so it takes
        // eight bytes.
        EXPECT_EQ(8U, table.GetBookmarkSize());
        // The same table is opened with a default context right afterwards, so the refusal must
        // not leave it half open.
        EXPECT_THROW(table.Open(ETRelationalExpr::Context{1, 0, false}), Kelvo::SQLEngine::SEInvalidArgumentException);
        table.Open(ETRelationalExpr::Context{});
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(table.Move(next));
        }
        EXPECT_FALSE(table.Move(next));
        // Bookmarks number the rows from 1. With three rows, 3 is the last one, while 0 and 4 name
        // no row and give false without an exception.
        const std::uint64_t beyond = 4;
        const std::uint64_t last = 3;
        const std::uint64_t none = 0;
        EXPECT_FALSE(table.GotoBookmark(&beyond));
        EXPECT_FALSE(table.GotoBookmark(&none));
        // Follows two failed jumps and a table already read to its end, so neither state may
        // prevent a later valid jump.
        EXPECT_TRUE(table.GotoBookmark(&last));
        // The position is on the last row at this point. The Move that follows can succeed only
        // because Reset goes back to before the first row.
        table.Reset();
        EXPECT_TRUE(table.Move(next));
        table.Close();
    }
}

namespace
{
    /// An equality the data engine supplies for every comparison type.
    struct EngineEquality : Kelvo::SQLEngine::IETComparisonFunctor
    {
        // Ignores its inputs, and Evaluate gives a constant. The test looks at the shape of the
        // tree and never runs the comparison.
        void SetInputs(Kelvo::SQLEngine::ETDataRequest*, Kelvo::SQLEngine::ETDataRequest*) override {}

        Kelvo::SQLEngine::ETBoolean Evaluate() override
        {
            return Kelvo::SQLEngine::ETBoolean::ET_FALSE;
        }
    };

    // Offers a comparison for equality alone and leaves the result empty for other comparison
    // types.
    struct EqualityHook : Kelvo::SQLEngine::DSIExtOperatorFunctorFactory
    {
        void CreateComparisonFunctor(
            std::unique_ptr<Kelvo::SQLEngine::IETComparisonFunctor>& out_functor,
            Kelvo::SQLEngine::SEComparisonType in_type,
            Kelvo::Support::SqlTypeMetadata*,
            Kelvo::DSI::DSIColumnMetadata*) override
        {
            // Cleared first, so the caller never mistakes an old functor for an offer when the
            // type is not equality.
            out_functor.reset();
            if (Kelvo::SQLEngine::SE_COMP_EQ == in_type)
            {
                out_functor = std::make_unique<EngineEquality>();
            }
        }
    };

    // Puts the hook into the inherited factory member. It does nothing else, so the rest of the
    // provider behaves as in the base class.
    struct EqualityProvider : Kelvo::SQLEngine::DSIExtCustomBehaviorProvider
    {
        using DSIExtCustomBehaviorProvider::DSIExtCustomBehaviorProvider;

        void CreateOperatorFunctorFactory() override
        {
            m_operatorFunctorFactory = std::make_unique<EqualityHook>();
        }
    };

    // Rebuilds the fixture around an engine that supplies its own equality. It then checks that
    // the IN list remains one node with its values converted, even though the engine takes part in
    // the comparison.
    TEST_F(ETKelvoMaterializerTest, AnInListIsOneNodeOverItsConvertedValuesWhenTheEngineSuppliesTheEquality)
    {
        // Drops what depends on something before the thing itself: the context pointer and the
        // statements go before the executor, and the executor goes before the engine.
        m_context = nullptr;
        m_statements.clear();
        m_executor.reset();
        m_engine.reset();
        // This call follows the reset of m_engine, so it sets up a new engine. Its table t has
        // just a and f, unlike the one the other tests use.
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"f", SQL_DOUBLE}};
        Engine().m_providerMaker = [](Kelvo::DSI::IConnection* in_connection) {
            return std::make_unique<EqualityProvider>(in_connection);
        };
        // The tables and the provider maker are in place by now, and the executor and its context
        // are made from them.
        m_context = MakeExecutor().GetExecutorContext();
        // The new context starts without the fixture's listener, so it is attached again here.
        m_context->SetWarningListener(&m_statementListener);

        ETKelvoMaterializer materializer(m_context);
        AENode* predicate = Find(u"SELECT a FROM t WHERE f IN (1, 2, 3.5)", AE_NT_BX_IN);
        ASSERT_NE(nullptr, predicate);
        AENode* table = KelvoTest::FindKind(m_statements.back().get(), AE_NT_RX_TABLE);
        m_readers.push_back(materializer.MaterializeRelationalExpr(static_cast<AERelationalExpr*>(table), nullptr));
        const ETBooleanExprPtr in = materializer.MaterializeBooleanExpr(static_cast<AEBooleanExpr*>(predicate));
        ASSERT_EQ(ET_NT_IN_VL_PREDICATE, in->GetNodeType());
        ETNode* values = in->GetChild(1);
        // The list mixes the INTEGER values 1 and 2 with the DECIMAL 3.5, and f is DOUBLE. None of
        // the three has the compared type, so a conversion is expected on each.
        ASSERT_EQ(3U, values->GetChildCount());
        // Each value is delivered in the DOUBLE the predicate compares in.
        for (std::size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            ASSERT_EQ(ET_NT_CONVERT, values->GetChild(i)->GetNodeType());
            EXPECT_EQ(SQL_DOUBLE, static_cast<ETConvert*>(values->GetChild(i))->GetTargetMetadata()->GetSqlType());
        }
    }
}

namespace
{
    // Does for IN and quantified comparisons what the scalar subquery test does, but calls the
    // predicate directly, so no outer Materialize can put the context back.
    TEST_F(ETKelvoMaterializerTest, ASubqueryOfAComparisonThatFailsGivesTheContextBack)
    {
        // INTERSECT refuses inside the separate materializer of each subquery.
        struct Case
        {
            const char16_t* m_text;
            AENodeType m_kind;
        };
        const Case cases[] = {
            {u"SELECT a FROM t WHERE a IN (SELECT x FROM u INTERSECT SELECT y FROM u)", AE_NT_BX_IN},
            {u"SELECT a FROM t WHERE a > ALL (SELECT x FROM u INTERSECT SELECT y FROM u)", AE_NT_BX_QUANTIFIED_COMPARISON},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_text, c.m_text + std::char_traits<char16_t>::length(c.m_text)));
            ETKelvoMaterializer materializer(m_context);
            // A materialization gives the materializer its context.
            ASSERT_NE(nullptr, MaterializedTree(materializer, u"SELECT x FROM u"));
            // Remembered by address, because the test asks for the identical context afterwards
            // and not just for some context.
            ETMaterializerContext* context = materializer.GetMaterializerContext();
            // Without this check the final comparison could pass with null on both sides.
            ASSERT_NE(nullptr, context);
            AENode* predicate = Find(c.m_text, c.m_kind);
            ASSERT_NE(nullptr, predicate);
            AENode* table = KelvoTest::FindKind(m_statements.back().get(), AE_NT_RX_TABLE);
            // The outer table t has to be materialized before the predicate, because the compared
            // column a is read from it. Otherwise the predicate would fail for the missing table
            // and never reach the subquery.
            m_readers.push_back(materializer.MaterializeRelationalExpr(static_cast<AERelationalExpr*>(table), nullptr));
            const KelvoTest::Failure failure =
                KelvoTest::CaptureFailure([&] { materializer.MaterializeBooleanExpr(static_cast<AEBooleanExpr*>(predicate)); });
            ASSERT_TRUE(failure.m_thrown);
            // The key shows that the refusal came from the INTERSECT inside the subquery and not
            // from an earlier step.
            EXPECT_EQ("SetOperationNotRunHere", failure.m_keyOrText);
            // The same context, neither a fresh one nor none.
            EXPECT_EQ(context, materializer.GetMaterializerContext());
        }
    }
}

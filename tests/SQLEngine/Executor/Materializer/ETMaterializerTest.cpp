/*
 * Checks how analyzed SQL trees (AE nodes) become execution trees (ET nodes). Tests that start
 * from SQL text get an AE node through Build or Find, hand it to a materializer set up on the
 * fixture's m_context, and then look at the node returned, the calls RecordingMaterializer noted
 * or the failure CaptureFailure caught. AE nodes also point back at what was built from them, so
 * several checks compare those pointers with the new tree. Two tests drive ETMaterializerContext
 * directly: its memory scopes open and close as a stack, and the memory manager can be built only
 * once the pushed scopes are closed.
 */
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "MaterializerTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Executor/ETree/Boolean/ETAnd.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "SQLEngine/Executor/ETree/MemManager/MemScopeManager.h"
#include "SQLEngine/Executor/ETree/Relational/ETTable.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerContext.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SmallStack.h"


namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::RecordingMaterializer;

    using ETMaterializerTest = KelvoTest::MaterializerFixture;

    /// A memory consumer that needs a fixed amount.
    class FixedConsumer : public MemConsumer
    {
    public:
        explicit FixedConsumer(std::uint64_t in_requirement) : m_requirement(in_requirement)
        {
        }

        void SetMemManagerAgent(MemManagerAgent* /*in_agent*/) override
        {
        }

        // The amount is ignored, because the test that uses this class only adds up requirements
        // and never allocates.
        std::uint64_t AssignMemory(std::uint64_t /*in_amount*/) override
        {
            return 0;
        }

        std::uint64_t GetMemRequirement() override
        {
            return m_requirement;
        }

    private:
        std::uint64_t m_requirement;
    };

    TEST_F(ETMaterializerTest, AValueKnownToBeNullIsNullWhateverItsKindAndAnEmptyListStaysEmpty)
    {
        // The engine's materializer does not build additions: the known NULL never asks it.
        auto* sum = static_cast<AEValueExpr*>(Find(u"SELECT 1 + NULL FROM t", AE_NT_VX_ADD));
        // The cast above leaves a null pointer null, so a node that Find did not deliver stops the
        // test here, before it is dereferenced.
        ASSERT_NE(nullptr, sum);
        // This is the precondition of the test: the whole sum, not just its right operand, must
        // already count as NULL before it is materialized.
        ASSERT_TRUE(sum->IsNullValue());
        ETKelvoMaterializer materializer(m_context);
        const ETValueExprPtr value = materializer.MaterializeValueExpr(sum);
        EXPECT_EQ(ET_NT_NULL, value->GetNodeType());

        AEValueList empty;
        const ETValueListPtr list = materializer.MaterializeValueList(&empty);
        // An empty list gives a list node with no children, not a null pointer, so callers can ask
        // for its child count without a check.
        EXPECT_EQ(0U, list->GetChildCount());
    }

    TEST_F(ETMaterializerTest, StatementsThatCannotRunHereAreRefusedByNameAndLeaveNothingRecorded)
    {
        struct Case
        {
            // The statement to refuse, and below it the operation name expected as the failure's
            // first parameter. That name also labels the row in the test output.
            const char16_t* m_text;
            const char* m_operation;
        };
        const Case cases[] = {
            {u"MERGE INTO t USING u ON t.a = u.x WHEN MATCHED THEN UPDATE SET b = u.y", "VisitMerge"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_operation);
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_NE(nullptr, statement);
            RecordingMaterializer materializer(m_context);
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { materializer.Materialize(statement.get()); });
            // These two ASSERTs guard the front() call below: without a failure there may be no
            // parameters, and front() on an empty container is undefined.
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
            ASSERT_FALSE(failure.m_parameters.empty());
            EXPECT_EQ(c.m_operation, failure.m_parameters.front());
            // m_context outlives this round of the loop while the statement dies at its end. A
            // pointer left behind after the refusal would dangle.
            EXPECT_EQ(nullptr, m_context->GetCurrentlyMaterializingStatement());
        }
    }

    TEST_F(ETMaterializerTest, SetOperationsOnlyADataEngineRunsAreRefusedByTheirNames)
    {
        // EXCEPT and INTERSECT run only where the data engine takes them over: the user is
        // told which operation the driver cannot run itself, as an optional feature.
        const std::pair<const char16_t*, const char*> cases[] = {
            {u"SELECT a FROM t EXCEPT SELECT x FROM u", "EXCEPT"},
            {u"SELECT a FROM t INTERSECT SELECT x FROM u", "INTERSECT"},
        };
        for (const auto& [text, operation] : cases)
        {
            SCOPED_TRACE(operation);
            std::unique_ptr<AEStatement> statement = Build(text);
            ASSERT_NE(nullptr, statement);
            RecordingMaterializer materializer(m_context);
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { materializer.Materialize(statement.get()); });
            ASSERT_TRUE(failure.m_thrown);
            // The diagnostic state is part of the expectation here, while the MERGE test above
            // checks only the key and the operation name.
            EXPECT_EQ(Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD, failure.m_state);
            EXPECT_EQ("SetOperationNotRunHere", failure.m_keyOrText);
            // Exactly one parameter is allowed, the SQL keyword itself, and not the name of a
            // visitor method as for MERGE.
            ASSERT_EQ(1u, failure.m_parameters.size());
            EXPECT_EQ(operation, failure.m_parameters.front());
            EXPECT_EQ(nullptr, m_context->GetCurrentlyMaterializingStatement());
        }
    }

    TEST_F(ETMaterializerTest, ASecondMaterializeStartsAfreshAndTheFirstTreeStaysUsable)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT * FROM t");
        ASSERT_NE(nullptr, statement);
        // One materializer serves both calls on the same AE statement, so whatever it keeps from
        // the first call must be replaced at the start of the second.
        RecordingMaterializer materializer(m_context);
        std::unique_ptr<ETStatement> first = materializer.Materialize(statement.get());
        ASSERT_EQ(ET_NT_QUERY, first->GetNodeType());
        EXPECT_EQ(nullptr, m_context->GetCurrentlyMaterializingStatement());
        // The context of the first materialization has closed its root scope.
        EXPECT_EQ(0U, materializer.GetMaterializerContext()->GetScopeDepth());

        std::unique_ptr<ETStatement> second = materializer.Materialize(statement.get());
        ASSERT_EQ(ET_NT_QUERY, second->GetNodeType());
        // Both casts rest on the node types asserted above.
        auto* firstQuery = static_cast<ETQuery*>(first.get());
        auto* secondQuery = static_cast<ETQuery*>(second.get());
        // Each query has its own memory manager, and further down its own relational node. If the
        // two trees shared either, destroying one would break the other.
        EXPECT_NE(firstQuery->GetMemoryManager(), secondQuery->GetMemoryManager());
        EXPECT_EQ(ET_NT_TABLE, firstQuery->GetRelationalExpr()->GetNodeType());
        EXPECT_NE(firstQuery->GetRelationalExpr(), secondQuery->GetRelationalExpr());

        // The second tree goes first; the first one still reserves and frees its memory.
        second.reset();
        // No expectation is needed on these calls: an exception from either of them fails the
        // test.
        firstQuery->GetMemoryManager()->Allocate();
        firstQuery->GetMemoryManager()->Deallocate();
    }

    TEST_F(ETMaterializerTest, NestedScopesBecomeNestedManagersHoldingTheirOwnConsumers)
    {
        // The requirements are powers of ten, so each digit of a sum tells which consumer was
        // counted: 110 is outer and inner without root or sibling, and 1111 is all four.
        FixedConsumer root(1), outer(10), inner(100), sibling(1000);
        ETMaterializerContext context(m_context.Get());
        // No scope has been pushed yet, so this consumer belongs to the root scope that the
        // context starts with.
        context.AddMemoryConsumer(&root);
        context.PushMemScope();
        context.AddMemoryConsumer(&outer);
        context.PushMemScope();
        context.AddMemoryConsumer(&inner);
        // A pop closes the innermost open scope and returns its manager, so inner comes out before
        // outer.
        MemScopeManager* innerManager = context.PopMemScope();
        MemScopeManager* outerManager = context.PopMemScope();
        // Outer is closed by now, so this scope hangs under the root beside it. Were it nested in
        // outer, outer's total would be 1110 and not 110.
        context.PushMemScope();
        context.AddMemoryConsumer(&sibling);
        MemScopeManager* siblingManager = context.PopMemScope();

        EXPECT_EQ(100U, innerManager->GetOwnRequirement());
        EXPECT_EQ(100U, innerManager->GetTotalRequirement());
        EXPECT_EQ(10U, outerManager->GetOwnRequirement());
        EXPECT_EQ(110U, outerManager->GetTotalRequirement());
        EXPECT_EQ(1000U, siblingManager->GetOwnRequirement());

        // Building the manager also closes the root scope, which is why there is no pop for it
        // above.
        const std::unique_ptr<ETMemoryManager> memory = context.BuildETreeMemManager();
        EXPECT_EQ(1U, memory->GetRoot().GetOwnRequirement());
        EXPECT_EQ(1111U, memory->GetRoot().GetTotalRequirement());
        // The count covers the whole tree, one consumer in each of the four scopes. The root's own
        // requirement is still only 1.
        EXPECT_EQ(4U, memory->GetRoot().GetNumConsumer());
        // The managers handed out stay the ones the tree holds.
        EXPECT_EQ(100U, innerManager->GetTotalRequirement());
    }

    TEST_F(ETMaterializerTest, BuildingTheMemoryManagerWithAScopeOpenFails)
    {
        ETMaterializerContext context(m_context.Get());
        context.PushMemScope();
        // One pushed scope is still open, so the build throws. It must leave that scope in place,
        // because the next line closes it.
        EXPECT_THROW(context.BuildETreeMemManager(), std::runtime_error);
        context.PopMemScope();
        // Closing the root other than by building the manager fails as well.
        EXPECT_THROW(context.PopMemScope(), std::runtime_error);
        // Neither failure spoils the context: with only the root left open, the build succeeds.
        EXPECT_NE(nullptr, context.BuildETreeMemManager());
    }

    TEST_F(ETMaterializerTest, OnlyTheSelectedConjunctsAreMaterializedAndRecordedInTheirOrder)
    {
        // The parentheses give the tree AND(a, AND(b, c)), so the three conjuncts lie on two
        // levels and the selection has to look below the top node.
        auto* select = static_cast<AESelect*>(Find(u"SELECT * FROM t WHERE a = 1 AND (b = 2 AND c = 3)", AE_NT_RX_SELECT));
        ASSERT_NE(nullptr, select);
        AEBooleanExpr* condition = select->GetSelectCond();
        // The type checks come before the casts that rely on them, here and for the nested AND.
        ASSERT_EQ(AE_NT_BX_AND, condition->GetNodeType());
        auto* top = static_cast<AEBinaryBooleanExpr*>(condition);
        ASSERT_EQ(AE_NT_BX_AND, top->GetRightOperand()->GetNodeType());
        auto* nested = static_cast<AEBinaryBooleanExpr*>(top->GetRightOperand());
        AEBooleanExpr* a = top->GetLeftOperand();
        AEBooleanExpr* b = nested->GetLeftOperand();
        AEBooleanExpr* c = nested->GetRightOperand();

        RecordingMaterializer materializer(m_context);
        // Every conjunct pushed down: always true, never an empty pointer.
        const ETBooleanExprPtr none = materializer.MaterializeBooleanExpr(condition, {});
        EXPECT_EQ(ET_NT_BOOLEAN_TRUE, none->GetNodeType());
        // An empty selection does not even visit the comparisons, so nothing is recorded for them.
        EXPECT_TRUE(materializer.m_comparisons.empty());

        const ETBooleanExprPtr kept = materializer.MaterializeBooleanExpr(condition, {a, c});
        // Leaving out b removes the nested AND as well: the result is a single AND whose children
        // are a and c.
        ASSERT_EQ(ET_NT_AND, kept->GetNodeType());
        EXPECT_EQ(a->GetMaterializedExpr(), kept->GetChild(0));
        EXPECT_EQ(c->GetMaterializedExpr(), kept->GetChild(1));
        // A conjunct that was not selected gets no node. Neither does the AE condition itself, as
        // the ET node for AND stands only for the selected part.
        EXPECT_EQ(nullptr, b->GetMaterializedExpr());
        EXPECT_EQ(nullptr, condition->GetMaterializedExpr());
        // The comparisons are built from the last to the first, c before a, although the finished
        // AND has them in written order.
        EXPECT_EQ((std::vector<AEComparison*>{c->GetAsComparison(), a->GetAsComparison()}), materializer.m_comparisons);

        // All three: a right-deep chain in the written order.
        const ETBooleanExprPtr all = materializer.MaterializeBooleanExpr(condition, {a, b, c});
        ASSERT_EQ(ET_NT_AND, all->GetNodeType());
        // a and c already had nodes from the previous call, which kept still holds. Their back
        // pointers must now lead to the nodes in this newer tree.
        EXPECT_EQ(a->GetMaterializedExpr(), all->GetChild(0));
        ASSERT_EQ(ET_NT_AND, all->GetChild(1)->GetNodeType());
        EXPECT_EQ(b->GetMaterializedExpr(), all->GetChild(1)->GetChild(0));
        EXPECT_EQ(c->GetMaterializedExpr(), all->GetChild(1)->GetChild(1));
    }

    TEST_F(ETMaterializerTest, ACastWithAFormatIsRefusedAtMaterializationAndOneWithoutIsAScalarFunction)
    {
        // This node is used after the second Find below, so the fixture has to keep the first
        // statement's tree alive.
        auto* formatted = static_cast<AEValueExpr*>(Find(u"SELECT CAST(s AS VARCHAR(10) FORMAT 'f') FROM t", AE_NT_VX_CAST_FN));
        auto* plain = static_cast<AEValueExpr*>(Find(u"SELECT CAST(s AS VARCHAR(10)) FROM t", AE_NT_VX_CAST_FN));
        ASSERT_NE(nullptr, formatted);
        ASSERT_NE(nullptr, plain);
        RecordingMaterializer materializer(m_context);
        const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { materializer.MaterializeValueExpr(formatted); });
        EXPECT_TRUE(failure.m_thrown);
        EXPECT_EQ("CastFormatNotSupported", failure.m_keyOrText);
        // The refusal comes before the cast reaches the scalar function step, so nothing is
        // recorded.
        EXPECT_TRUE(materializer.m_scalarFns.empty());

        const ETValueExprPtr value = materializer.MaterializeValueExpr(plain);
        EXPECT_EQ((std::vector<AEScalarFn*>{static_cast<AEScalarFn*>(plain)}), materializer.m_scalarFns);
        // The AE node points at the very node that was returned, not at a copy.
        EXPECT_EQ(value.Get(), plain->GetExecutionNode());
    }

    TEST_F(ETMaterializerTest, KindsWithoutAnOperationAreRefusedByTheVisitors)
    {
        RecordingMaterializer materializer(m_context);
        auto* pivotSource = Find(u"SELECT * FROM t PIVOT (SUM(a) AS s FOR b IN (1)) p", AE_NT_RX_PIVOT);
        ASSERT_NE(nullptr, pivotSource);
        const KelvoTest::Failure pivot = KelvoTest::CaptureFailure(
            [&] { materializer.MaterializeRelationalExpr(static_cast<AERelationalExpr*>(pivotSource), nullptr); });
        ASSERT_TRUE(pivot.m_thrown);
        ASSERT_FALSE(pivot.m_parameters.empty());
        // PIVOT has no visitor of its own in the failure text: the fallback's name is reported,
        // unlike MERGE, which is refused as VisitMerge.
        EXPECT_EQ("DefaultVisit", pivot.m_parameters.front());
    }

    TEST_F(ETMaterializerTest, VisitorsHandleTreesAsDeepAsTheParserAllowsOnASmallStack)
    {
        constexpr std::uint32_t DEPTH = PS_MAX_PARSE_TREE_DEPTH;
        SharedPtr<DSIExtExecutorContext> context = m_context;
        // The additions built inside the lambda are given a pointer to this handler, so it is
        // declared outside and outlives them.
        KelvoTest::CountingCoercionHandler handler;
        KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [&] {
            RecordingMaterializer materializer(context);
            AEBooleanExprPtr chain = std::make_unique<AEBooleanTrue>();
            // The set collects all the leaves, so the selection further down keeps every conjunct
            // and still has to go through the full depth.
            std::unordered_set<AEBooleanExpr*> leaves{chain.get()};
            for (std::uint32_t level = 0; level < DEPTH; ++level)
            {
                auto leaf = std::make_unique<AEBooleanTrue>();
                leaves.insert(leaf.get());
                // The old chain becomes the left operand each time, so the tree grows to the left:
                // DEPTH rounds give DEPTH nested ANDs over DEPTH + 1 leaves.
                chain = std::make_unique<AEAnd>(std::move(chain), std::move(leaf));
            }
            ETBooleanExprPtr whole = materializer.MaterializeBooleanExpr(chain.get());
            EXPECT_EQ(ET_NT_AND, whole->GetNodeType());
            ETBooleanExprPtr selected = materializer.MaterializeBooleanExpr(chain.get(), leaves);
            EXPECT_EQ(ET_NT_AND, selected->GetNodeType());
            // The results are released inside the lambda so that destroying such deep trees is
            // tried on the small stack too.
            whole.reset();
            selected.reset();

            AEValueExprPtr sum = KelvoTest::Literal(PS_LITERAL_USINT, "1");
            for (std::uint32_t level = 0; level < DEPTH; ++level)
            {
                // The sum also leans to the left, ((1 + 2) + 2) and so on, with DEPTH additions
                // above the first literal.
                sum = AEValueExprPtr(new AEAdd(&handler, sum, KelvoTest::Literal(PS_LITERAL_USINT, "2")));
            }
            EXPECT_EQ(ET_NT_NULL, materializer.MaterializeValueExpr(sum.Get())->GetNodeType());
            chain.reset();
            sum = AEValueExprPtr();
        });
    }

    TEST_F(ETMaterializerTest, TablesAreScannedOrCachedAsTheEngineAllows)
    {
        struct Case
        {
            // The two texts are the engine settings for the row, m_marked says whether the table
            // is marked for caching, and m_node is the kind of node expected.
            const char* m_name;
            const char16_t* m_indexUse;
            const char16_t* m_cacheSwitch;
            bool m_marked;
            ETNodeType m_node;
        };
        const Case cases[] = {
            {"no index use, unmarked", u"N", u"Y", false, ET_NT_TABLE},
            {"marked, caching allowed", u"N", u"Y", true, ET_NT_CACHED_TABLE},
            {"marked, caching switch not exactly Y", u"N", u"y", true, ET_NT_TABLE},
            {"marked, caching off", u"N", u"N", true, ET_NT_TABLE},
            // The driver's tables publish no indexes: index use changes nothing.
            {"index use allowed, no index", u"Y", u"N", false, ET_NT_TABLE},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The restart comes before Find and before the materializer takes m_context, so that
            // both work with this row's settings.
            RestartEngine(c.m_indexUse, c.m_cacheSwitch);
            auto* table = static_cast<AETable*>(Find(u"SELECT a FROM t", AE_NT_RX_TABLE));
            ASSERT_NE(nullptr, table);
            if (c.m_marked)
            {
                // The mark is set by hand, since the query reads a single table and has no join
                // with an inner operand.
                table->MarkInnerOperandForCaching();
            }
            RecordingMaterializer materializer(m_context);
            const std::unique_ptr<ETRelationalExpr> node = materializer.MaterializeRelationalExpr(table, nullptr);
            EXPECT_EQ(c.m_node, node->GetNodeType());
            // The table refers to the node by plain pointer while the unique_ptr owns it, so the
            // reference is good only as long as node lives.
            EXPECT_EQ(node.get(), table->GetExecutionNode());
        }
    }
}

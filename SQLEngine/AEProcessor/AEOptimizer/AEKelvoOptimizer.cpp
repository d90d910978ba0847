/*
 * Runs the optimizer passes one after another over a single statement tree, each pass rewriting
 * the tree in place for the next. The constructor fetches what the passes need from the executor
 * context. Optimize reads the switches from the data-engine properties, runs the passes they allow
 * and calls DumpStage after each with the mask of wanted dumps. Pass-down to the data engine lies
 * outside the switches, so it also runs on a tree that no earlier pass has touched.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AEKelvoOptimizer.h"

#include "SQLEngine/AEProcessor/AEOptimizer/AEDeMorgansProcessor.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEDisjunctionFactorer.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEFilterOptimizer.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownOpOptimizer.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEReorderer.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEValueExprSimplifier.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PassdownHandlerFactory.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeLog.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The dump written after each pass: its bit, its header label and its GraphViz file.
        struct TreeDumpStage
        {
            std::uint32_t m_bit;
            const char* m_label;
            const char* m_dotFileName;
        };

        // DumpStage finds its row by the bit, so the order of the rows carries no meaning. A stage
        // bit without a row here would write no dump and raise no error.
        constexpr TreeDumpStage TREE_DUMP_STAGES[] = {
            {DEP_TREE_LOG_POST_DEMORGAN, "Post-DeMorgan's", "AETreePostDeMorgan.dot"},
            {DEP_TREE_LOG_POST_REORDER, "Post-ReOrder", "AETreePostReOrder.dot"},
            {DEP_TREE_LOG_POST_OPTIMIZE, "Post-Optimize", "AETreePostOptimize.dot"},
            {DEP_TREE_LOG_POST_SIMPLIFY, "Post-Simplify", "AETreePostSimplify.dot"},
            {DEP_TREE_LOG_POST_PASSDOWN, "Post-Passdown", "AETreePostPassdown.dot"},
        };

        // Lets a pointer be checked inside a constructor's initializer list, where an assertion
        // statement cannot stand. The parameter's name is part of the assertion the class
        // documents, so renaming it changes that text.
        template <typename T>
        T* CheckedPointer(T* in_toCheckAndDeref)
        {
            KELVO_ASSERT(in_toCheckAndDeref);
            return in_toCheckAndDeref;
        }

        /// A switch property is on only when it is exactly "Y" ("y" is off).
        bool IsSwitchOn(DSIExtDataEngineContext& in_context, std::int32_t in_key)
        {
            return Support::kelvo_wstring(u"Y") == in_context.GetProperty(in_key)->GetWStringValue();
        }

        /// Marks, under every relation of the statement, the operands it reads again (a join's
        /// inner side, a correlated sub-query's tables) so that they are cached.
        void MarkRescannedRelations(AEStatement* io_node)
        {
            AETreeWalker walker(io_node);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (node->IsRelationalExpr())
                {
                    node->GetAsRelationalExpr()->MarkRescannedOperands();
                }
            }
        }
    }

    // Members are initialized in the order the class declares them, m_passdownFactory first. The
    // null check of in_executorContext in that first initializer therefore also covers the two
    // that follow; reordering the members in the header would break this.
    AEKelvoOptimizer::AEKelvoOptimizer(DSIExtExecutorContext* in_executorContext, std::int64_t in_parameterSetCount) :
        m_passdownFactory(CheckedPointer(in_executorContext)->GetPassdownHandlerFactory()),
        m_pushDownInfo(CheckedPointer(in_executorContext->GetPushDownInfo())),
        m_context(CheckedPointer(in_executorContext->GetDataEngineContext().Get()))
    {
        // Unlike the other two pointers, the factory may be null. Optimize hands it to the
        // pass-down pass in either case.
        if (nullptr != m_passdownFactory)
        {
            m_passdownFactory->SetParameterSetCount(in_parameterSetCount);
        }
    }

    void AEKelvoOptimizer::Optimize(AEStatement* io_node)
    {
        KELVO_ASSERT(io_node);
        // Read afresh for every statement: a driver may change them between statements.
        const std::uint32_t stages = m_context->GetProperty(DEP_TREE_LOG_STAGES)->GetUInt32Value();

        if (IsSwitchOn(*m_context, DEP_OPTIMIZE_TREE))
        {
            AEDeMorgansProcessor::Process(m_context, io_node);
            DumpStage(*io_node, stages, DEP_TREE_LOG_POST_DEMORGAN);

            // Data-changing, defining and procedure-call statements keep their shape.
            if (AE_NT_STMT_QUERY == io_node->GetNodeType())
            {
                AEDisjunctionFactorer::Process(io_node);

                // Each pass object is a temporary, so whatever it gathers in its members ends with
                // this statement.
                AEReorderer(m_context).Optimize(io_node);
                DumpStage(*io_node, stages, DEP_TREE_LOG_POST_REORDER);

                AEFilterOptimizer(m_context, m_pushDownInfo).Optimize(io_node);
                DumpStage(*io_node, stages, DEP_TREE_LOG_POST_OPTIMIZE);

                AEValueExprSimplifier().Optimize(io_node);
                DumpStage(*io_node, stages, DEP_TREE_LOG_POST_SIMPLIFY);
            }
        }

        AEPassdownOpOptimizer(m_passdownFactory).Optimize(io_node);
        DumpStage(*io_node, stages, DEP_TREE_LOG_POST_PASSDOWN);

        // Marking comes last, so the marks go to the relations that stand in the tree once the
        // passes have finished moving and replacing nodes.
        if (IsSwitchOn(*m_context, DEP_RELATIONAL_POST_PASS))
        {
            MarkRescannedRelations(io_node);
        }
    }

    void AEKelvoOptimizer::DumpStage(const AEStatement& in_node, std::uint32_t in_stages, std::uint32_t in_stageBit) const
    {
        // The stage's own bit decides first. DEP_TREE_LOG_GRAPHVIZ is just passed on as an option
        // of a dump already chosen: with it and DEP_TREE_LOG_POST_REORDER set, only the reorder
        // stage gets past this test.
        if (0 == (in_stages & in_stageBit))
        {
            return;
        }
        for (const TreeDumpStage& stage : TREE_DUMP_STAGES)
        {
            if (stage.m_bit == in_stageBit)
            {
                AEDumpTreeStage(in_node, stage.m_label, stage.m_dotFileName, 0 != (in_stages & DEP_TREE_LOG_GRAPHVIZ));
                return;
            }
        }
    }
}

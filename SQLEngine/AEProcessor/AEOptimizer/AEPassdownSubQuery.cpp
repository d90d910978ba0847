/*
 * Runs the relational handler over the query inside a sub-query and puts any replacement into the
 * surrounding expression. Both overloads withhold the factory when the query reads columns of an
 * enclosing one, as such a query has no result of its own to ask a data engine for.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownSubQuery.h"

#include "SQLEngine/AEProcessor/AEOptimizer/AERelationalExprHandler.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    AEPassdownSubQuery::AEPassdownSubQuery(PassdownHandlerFactory* in_factory) : m_factory(in_factory)
    {
    }

    void AEPassdownSubQuery::Passdown(AESubQuery* io_node)
    {
        KELVO_ASSERT(io_node);
        AERelationalExprHandler handler(io_node->IsCorrelated() ? nullptr : m_factory);
        AERelationalExprPtr replacement = handler.Passdown(io_node->GetOperand());
        if (!replacement)
        {
            return;
        }
        if (AE_NT_RX_TABLE == replacement->GetNodeType())
        {
            AENode* parent = io_node->GetParent();
            KELVO_ASSERT(parent && parent->IsBooleanExpr());
            if (AE_NT_BX_EXISTS != parent->GetNodeType())
            {
                // EXISTS asks just whether there are rows, but the other predicates compare a
                // value, so the single column's data has to be fetched.
                KELVO_ASSERT(1 == replacement->GetColumnCount());
                replacement->SetDataNeeded(0, true);
            }
        }
        // This deletes io_node, so nothing may use it afterwards.
        AERelationalExprPtr replaced = AETreeManipulator::ReplaceSubQueryNode(io_node, std::move(replacement));
        KELVO_ASSERT(replaced);
    }

    void AEPassdownSubQuery::Passdown(AEValueSubQuery* io_node)
    {
        KELVO_ASSERT(io_node);
        // The operand is searched for references to the enclosing query to decide whether the
        // factory may be used.
        AERelationalExprHandler handler(AEUtils::ReadsEnclosingQuery(io_node->GetOperand()) ? nullptr : m_factory);
        AERelationalExprPtr replacement = handler.Passdown(io_node->GetOperand());
        if (replacement)
        {
            AERelationalExprPtr old = io_node->ReplaceOperand(std::move(replacement));
        }
    }
}

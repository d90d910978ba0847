/*
 * Offers UNION, EXCEPT and INTERSECT over two tables to the data engine. The three classes differ
 * in the handler they ask the factory for and share PassdownSetOperation for the rest. Null means
 * that there was no handler or that it declined, and the caller then keeps its node.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownSetOperations.h"

#include "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerUtils.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PassdownHandlerFactory.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEExcept.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEIntersect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnion.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// One algorithm for the three set operations: the handler reads both operand tables
        /// from the node; a result becomes a table under the left operand's names.
        AERelationalExprPtr PassdownSetOperation(AEBinaryRelationalExpr* in_node, std::unique_ptr<PassdownRelationalHandler> in_handler)
        {
            // Both operands must have been passed down to tables before the call, since the
            // handler is given just the node and has to find them there.
            KELVO_ASSERT(in_node->GetLeftOperand());
            KELVO_ASSERT(in_node->GetRightOperand());
            KELVO_ASSERT(AE_NT_RX_TABLE == in_node->GetLeftOperand()->GetNodeType());
            KELVO_ASSERT(AE_NT_RX_TABLE == in_node->GetRightOperand()->GetNodeType());
            if (!in_handler)
            {
                return nullptr;
            }
            Support::SharedPtr<DSIExtResultSet> result = in_handler->Passdown(in_node);
            // The handler is destroyed before the new table is built, whether or not it gave a
            // result.
            in_handler.reset();
            if (result.IsNull())
            {
                return nullptr;
            }
            // The left operand is still owned by the node and lends its names here, so the node
            // must not be deleted before this table exists.
            return std::make_unique<AETable>(result, AEGetLeftOperandAsTable(in_node), AEPassdownDescriptor{});
        }
    }

    AEPassdownUnion::AEPassdownUnion(PassdownHandlerFactory* in_factory) : m_factory(in_factory)
    {
        KELVO_ASSERT(in_factory);
    }

    AERelationalExprPtr AEPassdownUnion::Passdown(AEUnion* in_node)
    {
        KELVO_ASSERT(in_node);
        return PassdownSetOperation(in_node, m_factory->MakeUnionHandler());
    }

    AEPassdownExcept::AEPassdownExcept(PassdownHandlerFactory* in_factory) : m_factory(in_factory)
    {
        KELVO_ASSERT(in_factory);
    }

    AERelationalExprPtr AEPassdownExcept::Passdown(AEExcept* in_node)
    {
        KELVO_ASSERT(in_node);
        return PassdownSetOperation(in_node, m_factory->MakeExceptHandler());
    }

    AEPassdownIntersect::AEPassdownIntersect(PassdownHandlerFactory* in_factory) : m_factory(in_factory)
    {
        KELVO_ASSERT(in_factory);
    }

    AERelationalExprPtr AEPassdownIntersect::Passdown(AEIntersect* in_node)
    {
        KELVO_ASSERT(in_node);
        return PassdownSetOperation(in_node, m_factory->MakeIntersectHandler());
    }
}

/*
 * Builds executor predicates by double dispatch: the algebraic node accepts this visitor, the
 * matching Visit method calls the materializer's operation for that kind, and the result passes
 * through m_etBoolExpr back to MaterializeOne. The overload with a conjunct set splits an AND tree
 * and sends just the chosen conjuncts down the same path.
 */
#include "SQLEngine/Executor/Materializer/ETBooleanExprMaterializer.h"

#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Boolean/ETAnd.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETBooleanExprMaterializer::ETBooleanExprMaterializer(ETMaterializer* in_materializer) : m_materializer(in_materializer)
    {
        if (nullptr == m_materializer)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETBooleanExprMaterializer::~ETBooleanExprMaterializer() = default;

    ETBooleanExprPtr ETBooleanExprMaterializer::Materialize(AEBooleanExpr* in_node)
    {
        if (nullptr == in_node)
        {
            SETHROW_INVALID_ARG();
        }
        return MaterializeOne(in_node);
    }

    ETBooleanExprPtr ETBooleanExprMaterializer::Materialize(
        AEBooleanExpr* in_node,
        const std::unordered_set<AEBooleanExpr*>& in_conjuncts)
    {
        if (nullptr == in_node)
        {
            SETHROW_INVALID_ARG();
        }
        ETBooleanExprPtr result;
        // The vector serves as a stack. For (a AND b) AND c with the set {a, c}: c is popped first
        // and becomes the result, b is skipped, and a is put in front, giving AND(a, c).
        std::vector<AEBooleanExpr*> pending{in_node};
        while (!pending.empty())
        {
            AEBooleanExpr* node = pending.back();
            pending.pop_back();
            if (AE_NT_BX_AND == node->GetNodeType())
            {
                // The right operand is taken first, and each conjunct goes in front of
                // those built before it: the chain keeps the written order.
                auto* conjunction = static_cast<AEBinaryBooleanExpr*>(node);
                pending.push_back(conjunction->GetLeftOperand());
                pending.push_back(conjunction->GetRightOperand());
                continue;
            }
            // The set is matched by node address, so an equal predicate held in another node does
            // not count.
            if (0 == in_conjuncts.count(node))
            {
                continue;
            }
            ETBooleanExprPtr conjunct = MaterializeOne(node);
            result = result ? ETBooleanExprPtr(new ETAnd(std::move(conjunct), std::move(result))) : std::move(conjunct);
        }
        // With no conjunct chosen, the always-true predicate stands in, so the caller gets a
        // usable node and not null.
        if (!result)
        {
            return ETBooleanExprPtr(new ETBooleanTrue());
        }
        return result;
    }

    ETBooleanExprPtr ETBooleanExprMaterializer::MaterializeOne(AEBooleanExpr* in_node)
    {
        // The visit leaves its result in the member; moving it out below empties the member again,
        // so a visit that stores nothing is caught by the assertion and does not hand out the
        // previous conjunct.
        in_node->AcceptVisitor(*this);
        KELVO_ASSERT_MSG(m_etBoolExpr, "!m_etBoolExpr.IsNull()");
        // The algebraic node gets a plain pointer while ownership goes to the caller, so the
        // record is good only as long as the built predicate lives.
        in_node->SetMaterializedExpr(m_etBoolExpr.get());
        return std::move(m_etBoolExpr);
    }

#define ET_BOOLEAN_VISIT(in_op, in_visit, in_class)                                              \
    void ETBooleanExprMaterializer::Visit##in_visit(in_class* in_node)                           \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");                                         \
        m_etBoolExpr = m_materializer->Materialize##in_op(in_node);                              \
    }
    ET_MATERIALIZER_BOOLEAN_KINDS(ET_BOOLEAN_VISIT)
#undef ET_BOOLEAN_VISIT
}

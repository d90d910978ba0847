/*
 * Turns a relational expression into its executable operator by double dispatch. Materialize lets
 * the node call back the Visit method of its kind, that method asks the materializer for the
 * operator, and the result travels back through m_etRelExpr. The container is forwarded only to
 * the kinds whose operation takes one.
 */
#include "SQLEngine/Executor/Materializer/ETRelationalExprMaterializer.h"

#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETProcedure.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETRelationalExprMaterializer::ETRelationalExprMaterializer(ETMaterializer* in_materializer, IPushDownContainer* in_container) :
        m_materializer(in_materializer),
        m_container(in_container)
    {
        if (nullptr == m_materializer)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETRelationalExprMaterializer::~ETRelationalExprMaterializer() = default;

    std::unique_ptr<ETRelationalExpr> ETRelationalExprMaterializer::Materialize(AERelationalExpr* in_node)
    {
        if (nullptr == in_node)
        {
            SETHROW_INVALID_ARG();
        }
        in_node->AcceptVisitor(*this);
        // Visit methods return nothing, so this is where a visit that left no operator behind
        // shows up.
        KELVO_ASSERT_MSG(m_etRelExpr, "!m_etRelExpr.IsNull()");
        // The move leaves the member null, so ownership passes wholly to the caller.
        return std::move(m_etRelExpr);
    }

#define ET_RELATIONAL_VISIT_CONTAINED(in_op, in_visit, in_class)                                 \
    void ETRelationalExprMaterializer::Visit##in_visit(in_class* in_node)                        \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");                                         \
        m_etRelExpr = m_materializer->Materialize##in_op(in_node, m_container);                  \
    }
    // The list expands to one Visit method per kind. A kind belongs in this list only if its
    // Materialize operation accepts a container; the second list serves those that take the node
    // alone.
    ET_MATERIALIZER_RELATIONAL_KINDS(ET_RELATIONAL_VISIT_CONTAINED)
#undef ET_RELATIONAL_VISIT_CONTAINED

#define ET_RELATIONAL_VISIT_UNCONTAINED(in_op, in_visit, in_class)                               \
    void ETRelationalExprMaterializer::Visit##in_visit(in_class* in_node)                        \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");                                         \
        m_etRelExpr = m_materializer->Materialize##in_op(in_node);                               \
    }
    ET_MATERIALIZER_UNCONTAINED_RELATIONAL_KINDS(ET_RELATIONAL_VISIT_UNCONTAINED)
#undef ET_RELATIONAL_VISIT_UNCONTAINED

    void ETRelationalExprMaterializer::VisitProcedure(AEProcedure* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // A procedure gets no container, so filters and sorts offered from above are not passed on
        // to it here.
        m_etRelExpr = m_materializer->MaterializeProcedure(in_node);
    }

    void ETRelationalExprMaterializer::VisitCommonTableExpr(AECommonTableExpr* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        SETHROW_INVALID_OPR("VisitCommonTableExpr");
    }

    void ETRelationalExprMaterializer::VisitCommonTableExprScope(AECommonTableExprScope* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AERelationalExpr* inner = in_node->GetRightOperand();
        KELVO_ASSERT_MSG(nullptr != inner, "in_node");
        // The same visitor goes on into the operand, so the operator and the container are those
        // of the wrapped relation. Scopes nested in one another are peeled off one by one in this
        // way.
        inner->AcceptVisitor(*this);
    }
}

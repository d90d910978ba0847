#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"

namespace Kelvo::SQLEngine
{
    /// Picks the materializer's operation for a relational expression's kind and hands it the
    /// push-down container of the operator above. Used for one call.
    class ETRelationalExprMaterializer : public AENodeVisitor
    {
    public:
        /// A null materializer raises SEInvalidArgumentException; the container (borrowed)
        /// may be null.
        ETRelationalExprMaterializer(ETMaterializer* in_materializer, IPushDownContainer* in_container);

        ~ETRelationalExprMaterializer() override;

        /// The operator, the caller's; a null node raises SEInvalidArgumentException.
        std::unique_ptr<ETRelationalExpr> Materialize(AERelationalExpr* in_node);

#define ET_RELATIONAL_VISIT_DECLARE(in_op, in_visit, in_class) void Visit##in_visit(in_class* in_node) override;
        ET_MATERIALIZER_RELATIONAL_KINDS(ET_RELATIONAL_VISIT_DECLARE)
        ET_MATERIALIZER_UNCONTAINED_RELATIONAL_KINDS(ET_RELATIONAL_VISIT_DECLARE)
#undef ET_RELATIONAL_VISIT_DECLARE

        void VisitProcedure(AEProcedure* in_node) override;

        /// Common table expressions are resolved before materialization: refused
        /// ("VisitCommonTableExpr").
        void VisitCommonTableExpr(AECommonTableExpr* in_node) override;

        /// A scope only wraps its relation, which is visited in its place.
        void VisitCommonTableExprScope(AECommonTableExprScope* in_node) override;

    private:
        ETMaterializer* m_materializer;
        IPushDownContainer* m_container;
        std::unique_ptr<ETRelationalExpr> m_etRelExpr;
    };
}

#pragma once

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"

namespace Kelvo::SQLEngine
{
    /// Picks the materializer's operation for a value expression's kind and records the
    /// built node on the algebraic node (without a reference). Used for one call.
    class ETValueExprMaterializer : public AENodeVisitor
    {
    public:
        /// A null materializer raises SEInvalidArgumentException.
        explicit ETValueExprMaterializer(ETMaterializer* in_materializer);

        ~ETValueExprMaterializer() override;

        /// The value, shared; a null node raises SEInvalidArgumentException.
        ETValueExprPtr Materialize(AEValueExpr* in_node);

#define ET_VALUE_VISIT_DECLARE(in_op, in_visit, in_class) void Visit##in_visit(in_class* in_node) override;
        ET_MATERIALIZER_VALUE_KINDS(ET_VALUE_VISIT_DECLARE)
#undef ET_VALUE_VISIT_DECLARE

        /// CAST with a format cannot run here: SESqlErrorException
        /// (SE_ERR_CAST_FORMAT_NOT_SUPPORTED), before any row is read. Any other cast is a
        /// scalar function.
        void VisitCastFn(AECastFn* in_node) override;

    private:
        ETMaterializer* m_materializer;
        ETValueExprPtr m_etValExpr;
    };
}

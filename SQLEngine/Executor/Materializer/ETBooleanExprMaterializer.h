#pragma once

#include <unordered_set>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"

namespace Kelvo::SQLEngine
{
    /// Picks the materializer's operation for a predicate's kind and records the built node
    /// on the algebraic node, where column references elsewhere find it. Used for one call.
    class ETBooleanExprMaterializer : public AENodeVisitor
    {
    public:
        /// A null materializer raises SEInvalidArgumentException.
        explicit ETBooleanExprMaterializer(ETMaterializer* in_materializer);

        ~ETBooleanExprMaterializer() override;

        /// The predicate, the caller's; a null node raises SEInvalidArgumentException.
        ETBooleanExprPtr Materialize(AEBooleanExpr* in_node);

        /// Only the conjuncts of the node's AND tree that are in the set, as a right-deep AND
        /// chain in their left-to-right order; ETBooleanTrue when none is. The AND nodes
        /// themselves are not materialized, and a conjunct left out is not recorded. The
        /// tree is walked without recursion.
        ETBooleanExprPtr Materialize(AEBooleanExpr* in_node, const std::unordered_set<AEBooleanExpr*>& in_conjuncts);

#define ET_BOOLEAN_VISIT_DECLARE(in_op, in_visit, in_class) void Visit##in_visit(in_class* in_node) override;
        ET_MATERIALIZER_BOOLEAN_KINDS(ET_BOOLEAN_VISIT_DECLARE)
#undef ET_BOOLEAN_VISIT_DECLARE

    private:
        /// Visits one node, records the result on it and hands it out.
        ETBooleanExprPtr MaterializeOne(AEBooleanExpr* in_node);

        ETMaterializer* m_materializer;
        ETBooleanExprPtr m_etBoolExpr;
    };
}

#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    class AEComparison;
    class AEInPredicate;
    class AEQuantifiedComparison;
    class AERelationalExpr;
    class ETRelationalExpr;
    class ETMaterializer;

    /// Builds the typed comparison node of an algebraic comparison predicate: materializes
    /// the operands, converts each to the type both sides are compared in, and leaves the
    /// choice of the typed comparison to ETComparisonFactory.
    class ETComparisonMaterializer
    {
    public:
        /// The materializer (not owned) is required (SEInvalidArgumentException).
        explicit ETComparisonMaterializer(ETMaterializer* in_materializer);

        /// left op right. A row of values on either side is refused
        /// ("RowConstructorNotSupported").
        ETBooleanExprPtr Materialize(AEComparison* in_node);

        /// x IN (v1, v2, ...): one IN-list node over the equality the data engine's operator
        /// hook supplies, else x = v1 OR x = v2 ...; x IN (subquery) over the subquery's
        /// operator. A row of values on the left is refused
        /// ("RowConstructorNotSupported"); a right side that is neither a list nor a query is
        /// an invalid tree (AE_EK_INVALID_AET).
        ETBooleanExprPtr Materialize(AEInPredicate* in_node);

        /// x op ALL / ANY (subquery). A row of values on the left is refused
        /// ("RowConstructorNotSupported").
        ETBooleanExprPtr Materialize(AEQuantifiedComparison* in_node);

        /// The relation's operator, built by a materializer of its own that holds this one's
        /// context meanwhile (and gives it back whatever happens); no filter of the enclosing
        /// query is offered to it.
        std::unique_ptr<ETRelationalExpr> DoMaterialize(AERelationalExpr* in_node);

    private:
        /// The subquery's operator, built separately, delivering the comparison type; a
        /// bare table whose column already has the type is cached.
        std::unique_ptr<ETRelationalExpr> MaterializeSubquery(AERelationalExpr* in_query, Support::SqlTypeMetadata* in_type);

        ETMaterializer* m_materializer;
    };
}

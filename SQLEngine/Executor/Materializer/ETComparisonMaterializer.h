#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    class AEComparison;
    class AEInPredicate;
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

        /// x IN (v1, v2, ...): x = v1 OR x = v2 ... A row of values on the left is refused
        /// ("RowConstructorNotSupported"); a right side that is neither a list nor a query is
        /// an invalid tree (AE_EK_INVALID_AET).
        ETBooleanExprPtr Materialize(AEInPredicate* in_node);

    private:
        ETMaterializer* m_materializer;
    };
}

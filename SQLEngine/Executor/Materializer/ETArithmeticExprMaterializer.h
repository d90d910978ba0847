#pragma once

#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::SQLEngine
{
    class AEBinaryValueExpr;
    class AENegate;
    class ETMaterializer;

    /// Builds the typed arithmetic node of an algebraic arithmetic expression: materializes
    /// the operands, converts them where plain number arithmetic needs it, and leaves the
    /// choice of the typed operation to ETArithmeticExprFactory.
    class ETArithmeticExprMaterializer
    {
    public:
        /// The materializer (not owned) is required (SEInvalidArgumentException).
        explicit ETArithmeticExprMaterializer(ETMaterializer* in_materializer);

        /// a op b. For number arithmetic each operand is converted first: to the result's
        /// exact numeric type with its own precision and scale, or to exactly the result's
        /// type otherwise. Date, time and interval arithmetic gets the operands unconverted.
        ETValueExprPtr Materialize(AEBinaryValueExpr* in_node, SEArithmeticExprType in_operator);

        /// -x, the operand converted to the negation's type first.
        ETValueExprPtr Materialize(AENegate* in_node);

    private:
        ETMaterializer* m_materializer;
    };
}

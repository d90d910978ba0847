#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETBinaryExprT.h"

namespace Kelvo::SQLEngine
{
    using ETBinaryBooleanExprBase =
        ETBinaryExprT<ETBooleanExpr, ETBooleanExpr, ETBooleanExpr, ETBooleanExprPtr, ETBooleanExprPtr>;

    /// AND and OR: two owned boolean operands; the right one is evaluated only when the left
    /// does not settle the result.
    class ETBinaryBooleanExpr : public ETBinaryBooleanExprBase
    {
    public:
        /// Closes the operands only when both are open.
        void Close() override;

    protected:
        /// SEInvalidArgumentException for a null operand.
        ETBinaryBooleanExpr(ETBooleanExprPtr in_left, ETBooleanExprPtr in_right);
    };
}

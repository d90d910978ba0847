#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ETBinaryBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    /// Three-valued AND: FALSE wins, then UNKNOWN; a FALSE left operand skips the right.
    class ETAnd : public ETBinaryBooleanExpr
    {
    public:
        ETAnd(ETBooleanExprPtr in_left, ETBooleanExprPtr in_right);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_AND;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETAnd");
        }

        ETBoolean Evaluate() override;
    };
}

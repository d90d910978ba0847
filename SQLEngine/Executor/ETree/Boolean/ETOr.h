#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ETBinaryBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    /// Three-valued OR: TRUE wins, then UNKNOWN; a TRUE left operand skips the right.
    class ETOr : public ETBinaryBooleanExpr
    {
    public:
        ETOr(ETBooleanExprPtr in_left, ETBooleanExprPtr in_right);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_OR;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETOr");
        }

        ETBoolean Evaluate() override;
    };
}

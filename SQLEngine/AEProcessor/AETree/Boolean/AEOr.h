#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    /// The disjunction of two owned conditions. Operand order counts: OR(a, b) is not
    /// equivalent to OR(b, a).
    class AEOr : public AEBinaryBooleanExpr
    {
    public:
        /// SEInvalidArgumentException for a null operand; an operand handed in beside it is
        /// released.
        AEOr(AEBooleanExprPtr in_left, AEBooleanExprPtr in_right);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_BX_OR)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Or)

    private:
        AEOr(const AEOr& in_other) = default;
    };
}

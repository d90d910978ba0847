#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    /// The conjunction of two owned conditions. Operand order counts: AND(a, b) is not
    /// equivalent to AND(b, a).
    class AEAnd : public AEBinaryBooleanExpr
    {
    public:
        /// SEInvalidArgumentException for a null operand; an operand handed in beside it is
        /// released.
        AEAnd(AEBooleanExprPtr in_left, AEBooleanExprPtr in_right);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_BX_AND)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(And)

    private:
        AEAnd(const AEAnd& in_other) = default;
    };
}

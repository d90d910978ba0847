#pragma once

#include "SQLEngine/AEProcessor/AETree/Value/AEUnaryValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// Unary minus over a value; typed as its operand.
    class AENegate : public AEUnaryValueExpr
    {
    public:
        /// SEInvalidArgumentException for a null operand.
        explicit AENegate(AEValueExprPtr in_operand);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_NEGATE)

        Support::kelvo_wstring GetLogString() const override;

    private:
        AENegate(const AENegate& in_other) = default;
    };
}

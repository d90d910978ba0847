#pragma once

#include "SQLEngine/AEProcessor/AETree/Value/AEBinaryValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// The product of two values.
    class AEMultiply : public AEBinaryValueExpr
    {
    public:
        /// The handler (not owned) is required. SEInvalidArgumentException for a null
        /// operand; IncompatibleBinaryOperandTypes for operand types without a result.
        AEMultiply(ICoercionHandler* in_coercionHandler, AEValueExprPtr in_left, AEValueExprPtr in_right);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Copies the result metadata; nothing is recomputed.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_MULTIPLY)

        Support::kelvo_wstring GetLogString() const override;

        /// a*b is equivalent to b*a.
        bool IsEquivalent(const AENode* in_another) const override;

        /// Types the node again when the operands' types now give another result type.
        void UpdateMetadata(AEMetadataContext* in_context) override;

    private:
        AEMultiply(const AEMultiply& in_other) = default;
    };
}

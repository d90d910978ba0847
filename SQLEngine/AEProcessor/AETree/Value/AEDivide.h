#pragma once

#include "SQLEngine/AEProcessor/AETree/Value/AEBinaryValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// The quotient of two values.
    class AEDivide : public AEBinaryValueExpr
    {
    public:
        /// The handler (not owned) is required. SEInvalidArgumentException for a null
        /// operand; IncompatibleBinaryOperandTypes for operand types without a result.
        AEDivide(ICoercionHandler* in_coercionHandler, AEValueExprPtr in_left, AEValueExprPtr in_right);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Copies the result metadata; nothing is recomputed.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_DIVIDE)

        Support::kelvo_wstring GetLogString() const override;

        /// Types the node again when the operands' types now give another result type.
        void UpdateMetadata(AEMetadataContext* in_context) override;

    private:
        AEDivide(const AEDivide& in_other) = default;
    };
}

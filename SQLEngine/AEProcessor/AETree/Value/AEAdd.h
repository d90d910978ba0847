#pragma once

#include "SQLEngine/AEProcessor/AETree/Value/AEBinaryValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// The sum of two values, or the concatenation of two character values (||).
    class AEAdd : public AEBinaryValueExpr
    {
    public:
        /// The handler (not owned) is required. SEInvalidArgumentException for a null
        /// operand; IncompatibleBinaryOperandTypes for operand types without a result.
        AEAdd(ICoercionHandler* in_coercionHandler, AEValueExprPtr in_left, AEValueExprPtr in_right);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Copies the result metadata; nothing is recomputed.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_ADD)

        Support::kelvo_wstring GetLogString() const override;

        /// a+b is equivalent to b+a; a concatenation a||b is not equivalent to b||a.
        bool IsEquivalent(const AENode* in_another) const override;

        /// Types the node again when the operands' types now give another result type.
        void UpdateMetadata(AEMetadataContext* in_context) override;

        /// Whether the statement wrote || (a concatenation whatever its operands' types),
        /// rather than + (an addition, even of character operands).
        bool IsConcatenation() const
        {
            return m_isConcatenation;
        }

        void SetConcatenation(bool in_isConcatenation)
        {
            m_isConcatenation = in_isConcatenation;
        }

    private:
        AEAdd(const AEAdd& in_other) = default;

        bool m_isConcatenation = false;
    };
}

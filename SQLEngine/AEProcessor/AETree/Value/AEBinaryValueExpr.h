#pragma once

#include <cstdint>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"

namespace Kelvo::SQLEngine
{
    class ICoercionHandler;

    using AEBinaryValueExprBase = AEBinaryExprT<AEValueExpr, AEValueExpr, AEValueExpr, AEValueExprPtr, AEValueExprPtr>;

    /// The base of the arithmetic nodes (+, which also concatenates, -, *, /). It shares its
    /// two operands, gives numeric literal operands a fitting type, and settles the result
    /// type and column metadata when built: the data engine's coercion handler first, the
    /// engine's type algebra otherwise.
    class AEBinaryValueExpr : public AEBinaryValueExprBase
    {
    public:
        bool IsBinaryValueExpr() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(BinaryValueExpr)

        /// False once an operand is a date or time, or an interval is multiplied or divided
        /// by a number: the operation is then not plain arithmetic on numbers.
        bool IsNativeArithmetic() const
        {
            return m_isNativeArithmetic;
        }

        ICoercionHandler* GetCoercionHandler() const
        {
            return m_coercionHandler;
        }

    protected:
        /// The handler (not owned) is required; SEInvalidArgumentException for a null operand.
        AEBinaryValueExpr(ICoercionHandler* in_coercionHandler, AEValueExprPtr in_left, AEValueExprPtr in_right);

        AEBinaryValueExpr(const AEBinaryValueExpr& in_other) = default;

        /// Types the node for the operation's lookup code (0 add, 1 subtract, 2 divide,
        /// 3 multiply).
        void InitializeMetadata(std::int32_t in_lookupCode);

        /// Types the node again when its operands' types now give another result type.
        void RefreshMetadata(std::int32_t in_lookupCode);

        /// Whether the other node of this node's kind has equivalent operands in either
        /// order (for the commutative operations); a node missing an operand is compared
        /// child by child.
        bool HasEquivalentOperandsInEitherOrder(const AENode* in_another) const;

    private:
        void RetypeLiterals(std::int32_t in_lookupCode);

        ICoercionHandler* m_coercionHandler;
        bool m_isNativeArithmetic = true;
    };
}

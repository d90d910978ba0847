#pragma once

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"

namespace Kelvo::SQLEngine
{
    using AEUnaryRelationalExprBase = AEUnaryExprT<AERelationalExpr, AERelationalExpr, AERelationalExprPtr>;

    /// A relational operator over one owned relation (selection, projection, grouping, sort,
    /// TOP, DISTINCT).
    class AEUnaryRelationalExpr : public AEUnaryRelationalExprBase
    {
    public:
        bool IsUnaryRelationalExpr() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(UnaryRelationalExpr)

        /// Forwarded unchanged to the operand.
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

    protected:
        /// SEInvalidArgumentException for a null operand.
        explicit AEUnaryRelationalExpr(AERelationalExprPtr&& in_operand);

        AEUnaryRelationalExpr(const AEUnaryRelationalExpr& in_other) = default;

        /// The operand; AEInvalidAetException when it was taken.
        AERelationalExpr& RequireOperand(const char* in_unit, int in_line) const;
    };
}

#pragma once

#include "SQLEngine/AEProcessor/AETree/Relational/AESetOperation.h"

namespace Kelvo::SQLEngine
{
    /// EXCEPT (ALL): its columns take the coerced types of both operands' columns.
    class AEExcept : public AESetOperation
    {
    public:
        /// SEInvalidArgumentException for a null operand or handler (not owned);
        /// IncompatibleExceptColumnTypes with both column names for a pair without common type.
        AEExcept(ICoercionHandler* in_handler, AERelationalExprPtr in_left, AERelationalExprPtr in_right, bool in_isAll);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AE_NODE_KIND_IS(AE_NT_RX_EXCEPT)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Except)

    private:
        AEExcept(const AEExcept& in_pattern, AERelationalExprPtr in_left, AERelationalExprPtr in_right);

        AESetOperation* MakeOver(AERelationalExprPtr in_left, AERelationalExprPtr in_right) const override;
    };
}

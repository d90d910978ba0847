#pragma once

#include "SQLEngine/AEProcessor/AETree/Relational/AESetOperation.h"

namespace Kelvo::SQLEngine
{
    /// INTERSECT (ALL): its columns take the coerced types of both operands' columns.
    class AEIntersect : public AESetOperation
    {
    public:
        /// SEInvalidArgumentException for a null operand or handler (not owned);
        /// IncompatibleIntersectColumnTypes with both column names for a pair without common type.
        AEIntersect(ICoercionHandler* in_handler, AERelationalExprPtr in_left, AERelationalExprPtr in_right, bool in_isAll);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AE_NODE_KIND_IS(AE_NT_RX_INTERSECT)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Intersect)

    private:
        AEIntersect(const AEIntersect& in_pattern, AERelationalExprPtr in_left, AERelationalExprPtr in_right);

        AESetOperation* MakeOver(AERelationalExprPtr in_left, AERelationalExprPtr in_right) const override;
    };
}

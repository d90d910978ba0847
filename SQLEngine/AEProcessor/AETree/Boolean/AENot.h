#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    using AENotBase = AEUnaryExprT<AEBooleanExpr, AEBooleanExpr, AEBooleanExprPtr>;

    /// The negation of one owned condition (NOT, IS NOT NULL, NOT IN ...).
    class AENot : public AENotBase
    {
    public:
        /// SEInvalidArgumentException for a null operand.
        explicit AENot(AEBooleanExprPtr in_operand);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_BX_NOT)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Not)

    private:
        AENot(const AENot& in_other) = default;
    };
}

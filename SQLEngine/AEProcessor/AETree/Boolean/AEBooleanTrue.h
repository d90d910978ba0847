#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    /// The constant TRUE condition, left in place of a filter that was pushed down or taken
    /// out with nothing behind.
    class AEBooleanTrue : public AETerminalExprT<AEBooleanExpr>
    {
    public:
        AEBooleanTrue() = default;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_BX_BOOLEAN_TRUE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(BooleanTrue)

    private:
        AEBooleanTrue(const AEBooleanTrue& in_other) = default;
    };
}

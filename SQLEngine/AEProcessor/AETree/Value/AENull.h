#pragma once

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// The NULL keyword as a value: flagged as the null value and typed WCHAR of length 1
    /// until a consumer retypes it.
    class AENull : public AETerminalExprT<AEValueExpr>
    {
    public:
        AENull();

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_NULL)

        Support::kelvo_wstring GetLogString() const override;

    private:
        AENull(const AENull& in_other) = default;
    };
}

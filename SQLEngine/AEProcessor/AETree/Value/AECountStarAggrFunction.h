#pragma once

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// COUNT(*), typed BIGINT. Any two are equal, so a query level registers it once however
    /// often it is written.
    class AECountStarAggrFunction : public AETerminalExprT<AEValueExpr>
    {
    public:
        AECountStarAggrFunction();

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Copies the metadata of this node.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_COUNTSTAR)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(CountStarAggrFunction)

    private:
        AECountStarAggrFunction(const AECountStarAggrFunction& in_other) = default;
    };
}

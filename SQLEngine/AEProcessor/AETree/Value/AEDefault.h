#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// The DEFAULT keyword as a value (an INSERT or UPDATE value): it has no value of its own
    /// and takes the type of the column it fills. It keeps its own copy of that type, so a
    /// clone stays valid whatever happens to the statement it was copied from.
    class AEDefault : public AETerminalExprT<AEValueExpr>
    {
    public:
        AEDefault() = default;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_DEFAULT)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Default)

        /// The target column's type; SEInvalidOperationException ("GetMetadata") until the
        /// statement bound it.
        Support::SqlTypeMetadata* GetMetadata() const override;

        /// Keeps a copy of the target column's type.
        void SetTargetMetadata(const Support::SqlTypeMetadata& in_metadata);

    private:
        AEDefault(const AEDefault& in_other);

        std::unique_ptr<Support::SqlTypeMetadata> m_targetMetadata;
    };
}

#pragma once

#include "SQLEngine/AEProcessor/AETree/Relational/AEUnaryRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// The operand's rows without duplicates (SELECT DISTINCT).
    class AEDistinct : public AEUnaryRelationalExpr
    {
    public:
        /// SEInvalidArgumentException for a null operand.
        explicit AEDistinct(AERelationalExprPtr in_operand);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_DISTINCT)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Distinct)

        /// The operand's; AEInvalidAetException without one.
        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

    private:
        AEDistinct(const AEDistinct& in_other) = default;
    };
}

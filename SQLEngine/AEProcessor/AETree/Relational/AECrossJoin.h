#pragma once

#include "SQLEngine/AEProcessor/AETree/Relational/AEBinaryRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// The product of two relations (comma-separated FROM lists, CROSS JOIN). The result
    /// columns are the left operand's followed by the right operand's.
    class AECrossJoin : public AEBinaryRelationalExpr
    {
    public:
        /// SEInvalidArgumentException for a null operand.
        AECrossJoin(AERelationalExprPtr in_left, AERelationalExprPtr in_right);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_CROSSJOIN)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(CrossJoin)

        /// MaxColumnsInSelectExceeded past 65535; AEInvalidAetException for a missing operand.
        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        bool FindQColumn(
            const AEQColumnName& in_name,
            bool in_plainCaseSensitive,
            bool in_quotedCaseSensitive,
            AEColumnInfo& io_columnInfo) const override;
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

        /// The right operand is read again for every left row.
        void MarkRescannedOperands() override;

    private:
        AECrossJoin(const AECrossJoin& in_other) = default;
    };
}

#pragma once

#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"

namespace Kelvo::SQLEngine
{
    /// A sort that keeps only a number of leading rows (ORDER BY with TOP or LIMIT).
    /// Children: 0 the operand, 1 the row count, 2 the skip when there is one.
    class AETopNSort : public AESort
    {
    public:
        /// The sort's checks, then SEInvalidArgumentException for a null skip or row count.
        AETopNSort(
            AERelationalExprPtr in_operand,
            AEValueExprPtr in_skip,
            AEValueExprPtr in_rowCount,
            std::vector<AESortSpec> in_sortSpecs,
            std::uint16_t in_restrictedColCount);

        AETopNSort(
            AERelationalExprPtr in_operand,
            AEValueExprPtr in_rowCount,
            bool in_isPercent,
            std::vector<AESortSpec> in_sortSpecs,
            std::uint16_t in_restrictedColCount);

        ~AETopNSort() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_TOPNSORT)

        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetChildCount() const override
        {
            return m_skip.IsNull() ? 2 : 3;
        }

        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;

        AE_OVERRIDE_CAST(TopNSort)

        AEValueExprPtr GetSkipExpr() const
        {
            return m_skip;
        }

        AEValueExprPtr GetRowCountExpr() const
        {
            return m_rowCount;
        }

        bool IsPercent() const
        {
            return m_isPercent;
        }

    private:
        AETopNSort(const AETopNSort& in_other);

        AEValueExprPtr m_skip;
        AEValueExprPtr m_rowCount;
        bool m_isPercent;
    };
}

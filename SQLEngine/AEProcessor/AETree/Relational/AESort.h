#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/Relational/AEUnaryRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// One sort key: a 0-based column of the operand and its direction.
    struct AESortSpec
    {
        std::uint16_t m_columnNumber = 0;
        bool m_isAscending = true;
    };

    /// ORDER BY over the operand. With a restricted count n it shows only the operand's first
    /// n columns; the others exist below it only to be sorted on.
    class AESort : public AEUnaryRelationalExpr
    {
    public:
        /// SEInvalidArgumentException for a null operand; the count must not exceed the
        /// operand's columns (assertion); OrderByPositionNumberOutOfRange for a key past them.
        AESort(AERelationalExprPtr in_operand, std::vector<AESortSpec> in_sortSpecs, std::uint16_t in_restrictedColCount);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_SORT)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Sort)

        const std::vector<AESortSpec>& GetSortSpecs() const
        {
            return m_sortSpecs;
        }

        std::uint16_t GetRestrictedColumnCount() const
        {
            return m_restrictedColCount;
        }

        /// AEInvalidAetException without an operand.
        std::uint16_t GetColumnCount() const override;

        /// SEInvalidArgumentException past the shown columns.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

    protected:
        AESort(const AESort& in_other) = default;

    private:
        std::vector<AESortSpec> m_sortSpecs;
        std::uint16_t m_restrictedColCount;
    };
}

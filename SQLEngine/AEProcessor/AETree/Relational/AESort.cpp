/*
 * Implements a sorting node that can hide trailing operand columns needed only as sort keys. The
 * constructor checks the restricted count and the keys against the operand, and the column getters
 * then expose just the visible part.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* SORT_UNIT = "AESort";
    }

    AESort::AESort(AERelationalExprPtr in_operand, std::vector<AESortSpec> in_sortSpecs, std::uint16_t in_restrictedColCount)
        : AEUnaryRelationalExpr(std::move(in_operand)), m_sortSpecs(std::move(in_sortSpecs)), m_restrictedColCount(in_restrictedColCount)
    {
        KELVO_ASSERT(in_restrictedColCount <= m_operand->GetColumnCount());
        AESemantics::ValidateSortNode(*this);
    }

    void AESort::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSort(this);
    }

    AENode* AESort::Clone() const
    {
        // Copying bypasses the validating constructor; the keys are plain column numbers, so they
        // fit the copied operand as well.
        return new AESort(*this);
    }

    Support::kelvo_wstring AESort::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_SORT));
    }

    std::uint16_t AESort::GetColumnCount() const
    {
        const std::uint16_t count = RequireOperand(SORT_UNIT, __LINE__).GetColumnCount();
        // Zero means no restriction. With 5 operand columns and a restricted count of 3 this gives
        // 3, so GetColumn(3) throws although the operand has such a column.
        return (0 != m_restrictedColCount) ? m_restrictedColCount : count;
    }

    DSI::IColumn* AESort::GetColumn(std::uint16_t in_column) const
    {
        if (in_column >= GetColumnCount())
        {
            PS_THROW_INVALID_ARG(SORT_UNIT);
        }
        return RequireOperand(SORT_UNIT, __LINE__).GetColumn(in_column);
    }
}

#include "SQLEngine/AEProcessor/AETree/Relational/AETopNSort.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* TOPN_UNIT = "AETopNSort";
    }

    AETopNSort::AETopNSort(
        AERelationalExprPtr in_operand,
        AEValueExprPtr in_skip,
        AEValueExprPtr in_rowCount,
        std::vector<AESortSpec> in_sortSpecs,
        std::uint16_t in_restrictedColCount)
        : AESort(std::move(in_operand), std::move(in_sortSpecs), in_restrictedColCount),
          m_skip(AEAttachTopExpr(std::move(in_skip), this)),
          m_rowCount(AEAttachTopExpr(std::move(in_rowCount), this)),
          m_isPercent(false)
    {
    }

    AETopNSort::AETopNSort(
        AERelationalExprPtr in_operand,
        AEValueExprPtr in_rowCount,
        bool in_isPercent,
        std::vector<AESortSpec> in_sortSpecs,
        std::uint16_t in_restrictedColCount)
        : AESort(std::move(in_operand), std::move(in_sortSpecs), in_restrictedColCount),
          m_rowCount(AEAttachTopExpr(std::move(in_rowCount), this)),
          m_isPercent(in_isPercent)
    {
    }

    AETopNSort::AETopNSort(const AETopNSort& in_other)
        : AESort(in_other),
          m_skip(AETemplateDetail::CloneChild(in_other.m_skip, this)),
          m_rowCount(AETemplateDetail::CloneChild(in_other.m_rowCount, this)),
          m_isPercent(in_other.m_isPercent)
    {
    }

    AETopNSort::~AETopNSort()
    {
        AEDetachTopExpr(m_skip, this);
        AEDetachTopExpr(m_rowCount, this);
    }

    void AETopNSort::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitTopNSort(this);
    }

    AENode* AETopNSort::Clone() const
    {
        return new AETopNSort(*this);
    }

    Support::kelvo_wstring AETopNSort::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_TOPNSORT));
    }

    const AENode* AETopNSort::GetChild(std::uint32_t in_index) const
    {
        switch (in_index)
        {
            case 0:
                return m_operand.get();
            case 1:
                return m_rowCount.Get();
            case 2:
                if (!m_skip.IsNull())
                {
                    return m_skip.Get();
                }
                [[fallthrough]];
            default:
                PS_THROW_INVALID_ARG(TOPN_UNIT);
        }
    }

    AENode* AETopNSort::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(static_cast<const AETopNSort*>(this)->GetChild(in_index));
    }
}

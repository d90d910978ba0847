#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* TOP_UNIT = "AETop";
    }

    AEValueExprPtr AEAttachTopExpr(AEValueExprPtr in_expr, AENode* in_parent)
    {
        return AETemplateDetail::Attach(std::move(in_expr), in_parent);
    }

    void AEDetachTopExpr(const AEValueExprPtr& in_expr, const AENode* in_parent)
    {
        if (!in_expr.IsNull() && (in_expr->GetParent() == in_parent))
        {
            in_expr->SetParent(nullptr);
        }
    }

    AETop::AETop(AERelationalExprPtr in_operand, AEValueExprPtr in_skip, AEValueExprPtr in_rowCount)
        : AEUnaryRelationalExpr(std::move(in_operand)),
          m_skip(AEAttachTopExpr(std::move(in_skip), this)),
          m_rowCount(AEAttachTopExpr(std::move(in_rowCount), this)),
          m_isPercent(false)
    {
    }

    AETop::AETop(AERelationalExprPtr in_operand, AEValueExprPtr in_rowCount, bool in_isPercent)
        : AEUnaryRelationalExpr(std::move(in_operand)),
          m_rowCount(AEAttachTopExpr(std::move(in_rowCount), this)),
          m_isPercent(in_isPercent)
    {
    }

    namespace
    {
        AEValueExprPtr SwapTopExpr(AEValueExprPtr& io_slot, AEValueExprPtr in_value, AENode* in_parent)
        {
            if (in_value.IsNull())
            {
                PS_THROW_INVALID_ARG("SQLEngine/AETree/AETop");
            }
            AEValueExprPtr old(io_slot);
            in_value->SetParent(in_parent);
            io_slot = std::move(in_value);
            return old;
        }
    }

    AEValueExprPtr AETop::ReplaceTopValueExpr(AEValueExprPtr in_value)
    {
        return SwapTopExpr(m_rowCount, std::move(in_value), this);
    }

    AEValueExprPtr AETop::ReplaceSkipValueExpr(AEValueExprPtr in_value)
    {
        return SwapTopExpr(m_skip, std::move(in_value), this);
    }

    AETop::AETop(const AETop& in_other)
        : AEUnaryRelationalExpr(in_other),
          m_skip(AETemplateDetail::CloneChild(in_other.m_skip, this)),
          m_rowCount(AETemplateDetail::CloneChild(in_other.m_rowCount, this)),
          m_isPercent(in_other.m_isPercent)
    {
    }

    AETop::~AETop()
    {
        AEDetachTopExpr(m_skip, this);
        AEDetachTopExpr(m_rowCount, this);
    }

    void AETop::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitTop(this);
    }

    AENode* AETop::Clone() const
    {
        return new AETop(*this);
    }

    Support::kelvo_wstring AETop::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_TOP));
    }

    std::uint16_t AETop::GetColumnCount() const
    {
        KELVO_ASSERT(m_operand);
        return m_operand->GetColumnCount();
    }

    DSI::IColumn* AETop::GetColumn(std::uint16_t in_column) const
    {
        KELVO_ASSERT(in_column < this->GetColumnCount());
        KELVO_ASSERT(m_operand);
        return m_operand->GetColumn(in_column);
    }
}

/*
 * Implements a relational node that filters its operand by a boolean condition, without changing
 * the columns. Column and index queries are passed straight to the operand, while the condition is
 * owned here and handed over to the node at construction or through SetSelectCond. A caller that
 * rewrites the condition first detaches it with TakeSelectCond, then sets the replacement. Between
 * those two calls the node exists without a condition.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* SELECT_UNIT = "AESelect";
    }

    AESelect::AESelect(AERelationalExprPtr in_operand, AEBooleanExprPtr in_condition)
        : AEUnaryRelationalExpr(std::move(in_operand)), m_condition(AETemplateDetail::Attach(std::move(in_condition), this))
    {
    }

    AESelect::AESelect(const AESelect& in_other)
        : AEUnaryRelationalExpr(in_other), m_condition(AETemplateDetail::CloneChild(in_other.m_condition, this))
    {
    }

    void AESelect::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSelect(this);
    }

    AENode* AESelect::Clone() const
    {
        return new AESelect(*this);
    }

    Support::kelvo_wstring AESelect::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_SELECT));
    }

    // Index 1 yields null while the condition is detached, although the child count stays 2, so
    // callers have to allow for a null child.
    const AENode* AESelect::GetChild(std::uint32_t in_index) const
    {
        switch (in_index)
        {
            case 0:
                return m_operand.get();
            case 1:
                return m_condition.get();
            default:
                PS_THROW_INVALID_ARG(SELECT_UNIT);
        }
    }

    AENode* AESelect::GetChild(std::uint32_t in_index)
    {
        // Casting const away is sound because this overload runs on a non-const node; the index
        // check stays in one place.
        return const_cast<AENode*>(static_cast<const AESelect*>(this)->GetChild(in_index));
    }

    std::uint16_t AESelect::GetColumnCount() const
    {
        return RequireOperand(SELECT_UNIT, __LINE__).GetColumnCount();
    }

    DSI::IColumn* AESelect::GetColumn(std::uint16_t in_column) const
    {
        return RequireOperand(SELECT_UNIT, __LINE__).GetColumn(in_column);
    }

    DSI::IIndexMetadataList& AESelect::GetIndexes()
    {
        KELVO_ASSERT(m_operand);
        return m_operand->GetIndexes();
    }

    void AESelect::SetSelectCond(AEBooleanExprPtr in_condition)
    {
        if (!in_condition)
        {
            PS_THROW_INVALID_ARG(SELECT_UNIT);
        }
        // A held condition is never silently replaced, so an expression still in use cannot be
        // destroyed by a second set.
        if (m_condition)
        {
            PS_THROW_INVALID_OPR("SetSelectCond", SELECT_UNIT);
        }
        m_condition = AETemplateDetail::Attach(std::move(in_condition), this);
    }

    AEBooleanExprPtr AESelect::TakeSelectCond()
    {
        if (!m_condition)
        {
            PS_THROW_INVALID_OPR("TakeSelectCond", SELECT_UNIT);
        }
        // Moving the member out leaves it empty, which is the state SetSelectCond requires.
        return std::move(m_condition);
    }
}

/*
 * Implements a join node that owns two operands and an ON condition. The condition may be given at
 * construction or attached later, and it can be taken out and replaced, so code that needs a
 * complete join checks for it first. Column questions go to the side-by-side helpers of the binary
 * base class, which treat the operands' columns as one list. The join type is checked once at
 * construction and afterwards decides the log text and which operand is marked as rescanned.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"

#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* JOIN_UNIT = "AEJoin";

        AEJoinType CheckedJoinType(AEJoinType in_type)
        {
            // The enum has a fixed 32-bit signed base, so a cast can bring in values outside the
            // enumerators; -1 and 4 both throw here.
            if ((in_type < AE_INNER_JOIN) || (in_type > AE_FULL_OUTER_JOIN))
            {
                PS_THROW_INVALID_ARG(JOIN_UNIT);
            }
            return in_type;
        }
    }

    Support::kelvo_wstring GetJoinTypeLogString(AEJoinType in_type)
    {
        switch (CheckedJoinType(in_type))
        {
            case AE_INNER_JOIN:
                return Support::kelvo_wstring(u"AE_INNER_JOIN");
            case AE_LEFT_OUTER_JOIN:
                return Support::kelvo_wstring(u"AE_LEFT_OUTER_JOIN");
            case AE_RIGHT_OUTER_JOIN:
                return Support::kelvo_wstring(u"AE_RIGHT_OUTER_JOIN");
            // Only AE_FULL_OUTER_JOIN gets this far, because the check above has rejected values
            // outside 0 to 3.
            default:
                return Support::kelvo_wstring(u"AE_FULL_OUTER_JOIN");
        }
    }

    AEJoin::AEJoin(AEJoinType in_joinType, AERelationalExprPtr in_left, AERelationalExprPtr in_right)
        : AEBinaryRelationalExpr(std::move(in_left), std::move(in_right)), m_joinType(CheckedJoinType(in_joinType))
    {
    }

    AEJoin::AEJoin(AEJoinType in_joinType, AERelationalExprPtr in_left, AERelationalExprPtr in_right, AEBooleanExprPtr in_condition)
        : AEBinaryRelationalExpr(std::move(in_left), std::move(in_right)),
          m_joinType(CheckedJoinType(in_joinType)),
          m_joinCond(AETemplateDetail::Attach(std::move(in_condition), this))
    {
    }

    AEJoin::AEJoin(const AEJoin& in_other)
        : AEBinaryRelationalExpr(in_other), m_joinType(in_other.m_joinType), m_joinCond(AETemplateDetail::CloneChild(in_other.m_joinCond, this))
    {
    }

    AEJoin::~AEJoin()
    {
        // The operands before the condition: a relation that goes tells each reference to it
        // once, while a reference that goes before its relation looks itself up in the
        // relation's list to leave it.
        m_right.reset();
        ReleaseLeftOperand();
        m_joinCond.reset();
    }

    void AEJoin::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitJoin(this);
    }

    AENode* AEJoin::Clone() const
    {
        // A join built without a condition must get one through SetJoinCond before it is cloned.
        KELVO_ASSERT(m_joinCond);
        return new AEJoin(*this);
    }

    Support::kelvo_wstring AEJoin::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_JOIN)) + GetJoinTypeLogString(m_joinType);
    }

    const AENode* AEJoin::GetChild(std::uint32_t in_index) const
    {
        // Child 2 is null while no condition is held, although the child count stays 3, so a walk
        // over an unfinished join has to expect a null child.
        switch (in_index)
        {
            case 0:
                return m_left.get();
            case 1:
                return m_right.get();
            case 2:
                return m_joinCond.get();
            default:
                PS_THROW_INVALID_ARG(JOIN_UNIT);
        }
    }

    AENode* AEJoin::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(static_cast<const AEJoin*>(this)->GetChild(in_index));
    }

    void AEJoin::Validate()
    {
        // The operands and the condition are tested before the base class validates, so its
        // validation runs only on a join that has all three.
        if (!m_left || !m_right || !m_joinCond)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(JOIN_UNIT, __LINE__)));
        }
        AENode::Validate();
    }

    void AEJoin::SetJoinCond(AEBooleanExprPtr in_condition)
    {
        if (!in_condition)
        {
            PS_THROW_INVALID_ARG(JOIN_UNIT);
        }
        // A held condition is not silently replaced: to exchange it, call TakeJoinCond first and
        // then SetJoinCond.
        if (m_joinCond)
        {
            PS_THROW_INVALID_OPR("SetJoinCond", JOIN_UNIT);
        }
        m_joinCond = AETemplateDetail::Attach(std::move(in_condition), this);
    }

    AEBooleanExprPtr AEJoin::TakeJoinCond()
    {
        if (!m_joinCond)
        {
            PS_THROW_INVALID_OPR("TakeJoinCond", JOIN_UNIT);
        }
        // A member is not moved implicitly on return, so the move is spelled out. It leaves the
        // join without a condition, and a second call throws until a new one is set.
        return std::move(m_joinCond);
    }

    std::uint16_t AEJoin::GetColumnCount() const
    {
        return GetSideBySideColumnCount(JOIN_UNIT);
    }

    DSI::IColumn* AEJoin::GetColumn(std::uint16_t in_column) const
    {
        // With 3 columns on the left and 2 on the right, column 2 is the left operand's last and
        // column 3 the right operand's first.
        return GetSideBySideColumn(in_column, JOIN_UNIT);
    }

    bool AEJoin::FindQColumn(const AEQColumnName& in_name, bool in_plain, bool in_quoted, AEColumnInfo& io_columnInfo) const
    {
        return FindSideBySideQColumn(in_name, in_plain, in_quoted, io_columnInfo, JOIN_UNIT);
    }

    void AEJoin::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        SetSideBySideDataNeeded(in_column, in_isNeeded, JOIN_UNIT);
    }

    void AEJoin::MarkRescannedOperands()
    {
        // Inner, left outer and full outer joins all take the path below and mark the right
        // operand.
        if (AE_RIGHT_OUTER_JOIN == m_joinType)
        {
            m_left->SetIsRescanned(true);
            return;
        }
        m_right->SetIsRescanned(true);
    }
}

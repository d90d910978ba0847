/*
 * Holds what the nested loop joins share: the life cycle of the operands and the condition, the
 * step on the right operand and the test of a pair. Derived classes supply the loop itself,
 * calling MoveRight and ConditionHolds from their DoMove, and keep its state in flags that
 * ResetFlags restores on Close and Reset.
 */
#include "SQLEngine/Executor/ETree/Relational/ETNestedLoopJoin.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SEUtilities.h"

namespace Kelvo::SQLEngine
{
    ETNestedLoopJoin::ETNestedLoopJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right,
                                       ETBooleanExprPtr in_condition, bool in_needsCondition) :
        ETJoin(std::move(in_left), std::move(in_right)),
        m_condition(std::move(in_condition))
    {
        if (in_needsCondition && !m_condition)
        {
            SETHROW_INVALID_ARG();
        }
    }

    void ETNestedLoopJoin::Open(const Context& in_context)
    {
        if (m_condition)
        {
            m_condition->Open();
        }
        // Neither operand gets the caller's row limit, since a joined row may need many operand
        // rows.
        const Context operandContext = OperandContext(in_context);
        m_leftOperand->Open(operandContext);
        m_rightOperand->Open(operandContext);
        m_innerRows = 0;
    }

    void ETNestedLoopJoin::Close()
    {
        if (!IsOpen())
        {
            return;
        }
        m_leftOperand->Close();
        m_rightOperand->Close();
        if (m_condition)
        {
            m_condition->Close();
        }
        ResetFlags();
    }

    bool ETNestedLoopJoin::IsOpen() const
    {
        return m_leftOperand->IsOpen() && m_rightOperand->IsOpen() && (!m_condition || m_condition->IsOpen());
    }

    void ETNestedLoopJoin::Reset()
    {
        m_leftOperand->Reset();
        if (m_condition)
        {
            m_condition->Reset();
        }
        ResetFlags();
    }

    void ETNestedLoopJoin::PrepareBookmarks()
    {
        m_leftOperand->PrepareBookmarks();
    }

    bool ETNestedLoopJoin::MoveRight(const ETMoveRequest& in_request)
    {
        // The counter runs on across left rows, so many short right scans are polled too: the
        // checks fall on moves 1024, 2048 and so on.
        if ((nullptr != m_isCanceled) && (0 == (++m_innerRows % CANCEL_POLL_ROWS)))
        {
            CheckAndThrowIfCanceled(*m_isCanceled);
        }
        return m_rightOperand->Move(in_request);
    }

    bool ETNestedLoopJoin::ConditionHolds()
    {
        // Only TRUE counts as a match; an unknown result, as from comparing with NULL, is treated
        // like false. The condition must exist, as it is not checked here.
        return ET_TRUE == static_cast<ETBoolean::Value>(m_condition->Evaluate());
    }
}

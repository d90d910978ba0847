/*
 * Pairs left rows with right rows in a nested loop: DoMove holds one left row while the right
 * operand is scanned from its start, then steps the left. The inner join reuses this loop and only
 * supplies a condition that filters the pairs. Join columns number the left operand's first, then
 * the right's, so reads and marks go to the operand that owns the column.
 */
#include "SQLEngine/Executor/ETree/Relational/ETCrossJoin.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETCrossJoin::ETCrossJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right) :
        ETNestedLoopJoin(std::move(in_left), std::move(in_right), nullptr, false)
    {
    }

    void ETCrossJoin::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    bool ETCrossJoin::GetRowCount(std::uint64_t& out_count)
    {
        std::uint64_t left = 0;
        std::uint64_t right = 0;
        if (!m_leftOperand->GetRowCount(left) || !m_rightOperand->GetRowCount(right))
        {
            return false;
        }
        // Settled before the division below, which a zero right count would break.
        if ((0 == left) || (0 == right))
        {
            out_count = 0;
            return true;
        }
        // Dividing keeps the test itself from wrapping: for left 2^33 and right 2^31 the quotient
        // is 2^33 - 1, so the product, 2^64, is reported as unknown.
        if (left > UINT64_MAX / right)
        {
            return false;
        }
        out_count = left * right;
        return true;
    }

    ETRelationalExpr& ETCrossJoin::OperandOf(std::uint16_t in_column, std::uint16_t& out_column) const
    {
        if (in_column < m_leftColumnCount)
        {
            out_column = in_column;
            return *m_leftOperand;
        }
        // With 3 left columns, join column 4 is right column 1.
        out_column = static_cast<std::uint16_t>(in_column - m_leftColumnCount);
        return *m_rightOperand;
    }

    bool ETCrossJoin::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        std::uint16_t column = 0;
        return OperandOf(in_column, column).RetrieveData(column, io_request);
    }

    bool ETCrossJoin::MarkCell(std::uint16_t in_column)
    {
        std::uint16_t column = 0;
        return OperandOf(in_column, column).MarkCell(column);
    }

    bool ETCrossJoin::DoMove(const ETMoveRequest& in_request)
    {
        for (;;)
        {
            if (m_moveLeft)
            {
                if (!m_leftOperand->Move(in_request))
                {
                    return false;
                }
                // The right scan has to restart for each left row, or later left rows would find
                // no partners.
                m_rightOperand->Reset();
                m_moveLeft = false;
            }
            while (MoveRight(in_request))
            {
                // The inner join keeps only the pairs its condition holds for.
                if (!m_condition || ConditionHolds())
                {
                    return true;
                }
            }
            // The right side is exhausted. If it has no rows at all, the loop runs through the
            // left rows and ends with false.
            m_moveLeft = true;
        }
    }

    ETInnerJoin::ETInnerJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right, ETBooleanExprPtr in_condition) :
        ETCrossJoin(std::move(in_left), std::move(in_right))
    {
        if (!in_condition)
        {
            SETHROW_INVALID_ARG();
        }
        m_condition = std::move(in_condition);
    }

    void ETInnerJoin::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }
}

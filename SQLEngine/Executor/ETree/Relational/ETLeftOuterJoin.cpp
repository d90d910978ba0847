/*
 * Runs outer joins as a nested loop that can pause after each row it produces. DoMove advances the
 * operands and leaves its position in two flags: m_moveLeft says whether the next call needs a new
 * left row, and m_isLeftMatched whether the current left row has found a partner. The cell readers
 * use the second flag to choose between the right operand and NULL. The right outer join reuses
 * all of this with swapped inputs and only translates column numbers.
 */
#include "SQLEngine/Executor/ETree/Relational/ETLeftOuterJoin.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETLeftOuterJoin::ETLeftOuterJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right,
                                     ETBooleanExprPtr in_condition) :
        ETNestedLoopJoin(std::move(in_left), std::move(in_right), std::move(in_condition), true)
    {
    }

    void ETLeftOuterJoin::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    bool ETLeftOuterJoin::RetrieveInner(std::uint16_t in_column, ETDataRequest& io_request)
    {
        if (in_column < m_leftColumnCount)
        {
            return m_leftOperand->RetrieveData(in_column, io_request);
        }
        // An unmatched left row is returned after the right operand has run out, so there is no
        // right row to read.
        if (!m_isLeftMatched)
        {
            return RetrieveNull(io_request);
        }
        // With three left columns, column 4 is column 1 of the right operand.
        return m_rightOperand->RetrieveData(static_cast<std::uint16_t>(in_column - m_leftColumnCount), io_request);
    }

    bool ETLeftOuterJoin::MarkInner(std::uint16_t in_column)
    {
        if (in_column < m_leftColumnCount)
        {
            return m_leftOperand->MarkCell(in_column);
        }
        return m_isLeftMatched && m_rightOperand->MarkCell(static_cast<std::uint16_t>(in_column - m_leftColumnCount));
    }

    bool ETLeftOuterJoin::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        return RetrieveInner(in_column, io_request);
    }

    bool ETLeftOuterJoin::MarkCell(std::uint16_t in_column)
    {
        return MarkInner(in_column);
    }

    bool ETLeftOuterJoin::GotoBookmark(const void* in_bookmark)
    {
        CheckBookmarksUsable(true);
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(in_bookmark);
        // The right bookmark starts right behind the left one: with a left size of 4, at byte 4.
        const bool positioned =
            m_leftOperand->GotoBookmark(bytes) && m_rightOperand->GotoBookmark(bytes + m_leftBookmarkSize);
        // The condition reads the current rows of both operands, so it is evaluated only once both
        // are positioned.
        m_isLeftMatched = positioned && ConditionHolds();
        return positioned;
    }

    // Take left rows A and B, right rows 1 and 2, and a condition true for A1 only. The first call
    // returns A1. The second resumes at 2, exhausts the right side, moves on to B, finds nothing
    // and returns B with NULLs. The third finds no further left row and returns false.
    bool ETLeftOuterJoin::DoMove(const ETMoveRequest& in_request)
    {
        for (;;)
        {
            if (m_moveLeft)
            {
                if (!m_leftOperand->Move(in_request))
                {
                    return false;
                }
                // The right operand was read to its end for the previous left row and has to start
                // again for this one.
                m_rightOperand->Reset();
                m_isLeftMatched = false;
                m_moveLeft = false;
            }
            while (MoveRight(in_request))
            {
                if (ConditionHolds())
                {
                    m_isLeftMatched = true;
                    return true;
                }
            }
            m_moveLeft = true;
            // A left row that had a match has already been returned, so the loop goes on to the
            // next one; otherwise it is returned now, once, with the flag still false.
            if (!m_isLeftMatched)
            {
                return true;
            }
        }
    }

    // The base class receives the right input as its left operand, so m_leftColumnCount counts the
    // right input's columns. With 2 left and 3 right input columns it is 3, and
    // m_leftInputColumnCount becomes 5 - 3 = 2.
    ETRightOuterJoin::ETRightOuterJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right,
                                       ETBooleanExprPtr in_condition) :
        ETLeftOuterJoin(std::move(in_right), std::move(in_left), std::move(in_condition)),
        m_leftInputColumnCount(static_cast<std::uint16_t>(GetColumnCount() - m_leftColumnCount))
    {
    }

    void ETRightOuterJoin::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    // With 2 left and 3 right input columns, input columns 0 and 1 become inner 3 and 4, and input
    // columns 2 to 4 become inner 0 to 2.
    std::uint16_t ETRightOuterJoin::ToInner(std::uint16_t in_column) const
    {
        if (in_column < m_leftInputColumnCount)
        {
            return static_cast<std::uint16_t>(in_column + m_leftColumnCount);
        }
        return static_cast<std::uint16_t>(in_column - m_leftInputColumnCount);
    }

    DSI::IColumn* ETRightOuterJoin::GetColumn(std::uint16_t in_column) const
    {
        return ETJoin::GetColumn(ToInner(in_column));
    }

    bool ETRightOuterJoin::GetDataNeeded(std::uint16_t in_column) const
    {
        // The check has to precede the translation: with 2 + 3 columns, the invalid column 5 would
        // turn into the valid inner index 3.
        if (in_column >= GetColumnCount())
        {
            SETHROW_INVALID_ARG();
        }
        return ETJoin::GetDataNeeded(ToInner(in_column));
    }

    bool ETRightOuterJoin::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        return RetrieveInner(ToInner(in_column), io_request);
    }

    bool ETRightOuterJoin::MarkCell(std::uint16_t in_column)
    {
        return MarkInner(ToInner(in_column));
    }
}

#include "SQLEngine/Executor/ETree/Relational/ETFullOuterJoin.h"

#include <algorithm>

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETFullOuterJoin::ETFullOuterJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right,
                                     ETBooleanExprPtr in_condition) :
        ETNestedLoopJoin(std::move(in_left), std::move(in_right), std::move(in_condition), true)
    {
    }

    void ETFullOuterJoin::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    void ETFullOuterJoin::Open(const Context& in_context)
    {
        ETNestedLoopJoin::Open(in_context);
        std::uint64_t count = 0;
        if (!m_rightOperand->GetRowCount(count))
        {
            count = UNKNOWN_COUNT_FLAGS;
        }
        m_matched.assign(static_cast<std::size_t>(std::min(count, MAX_PRESIZED_FLAGS)), 0);
    }

    void ETFullOuterJoin::ResetFlags()
    {
        std::fill(m_matched.begin(), m_matched.end(), std::uint8_t(0));
        m_isLeftMatched = false;
        m_moveLeft = true;
        m_isLeftExhausted = false;
        m_rightRowIndex = -1;
    }

    void ETFullOuterJoin::GrowFlags()
    {
        const std::size_t needed = static_cast<std::size_t>(m_rightRowIndex) + 1;
        if (m_matched.size() < needed)
        {
            m_matched.resize(needed, 0);
        }
    }

    bool ETFullOuterJoin::DoMove(const ETMoveRequest& in_request)
    {
        if (!m_isLeftExhausted)
        {
            for (;;)
            {
                if (m_moveLeft)
                {
                    m_rightOperand->Reset();
                    m_rightRowIndex = -1;
                    if (!m_leftOperand->Move(in_request))
                    {
                        m_isLeftExhausted = true;
                        m_isLeftMatched = true;
                        m_rightOperand->Reset();
                        m_rightRowIndex = -1;
                        break;
                    }
                    m_isLeftMatched = false;
                    m_moveLeft = false;
                }
                bool found = false;
                while (MoveRight(in_request))
                {
                    ++m_rightRowIndex;
                    if (ConditionHolds())
                    {
                        found = true;
                        break;
                    }
                }
                if (found)
                {
                    m_isLeftMatched = true;
                    GrowFlags();
                    m_matched[static_cast<std::size_t>(m_rightRowIndex)] = 1;
                    return true;
                }
                m_moveLeft = true;
                GrowFlags();
                if (!m_isLeftMatched)
                {
                    return true;
                }
            }
        }
        // The right rows no left row matched.
        for (;;)
        {
            if (!MoveRight(in_request))
            {
                return false;
            }
            ++m_rightRowIndex;
            const std::size_t index = static_cast<std::size_t>(m_rightRowIndex);
            if ((index >= m_matched.size()) || (0 == m_matched[index]))
            {
                return true;
            }
        }
    }

    bool ETFullOuterJoin::IsCellNull(std::uint16_t in_column) const
    {
        if (in_column < m_leftColumnCount)
        {
            return m_isLeftExhausted;
        }
        return !m_isLeftMatched;
    }

    bool ETFullOuterJoin::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        if (IsCellNull(in_column))
        {
            return RetrieveNull(io_request);
        }
        if (in_column < m_leftColumnCount)
        {
            return m_leftOperand->RetrieveData(in_column, io_request);
        }
        return m_rightOperand->RetrieveData(static_cast<std::uint16_t>(in_column - m_leftColumnCount), io_request);
    }

    bool ETFullOuterJoin::MarkCell(std::uint16_t in_column)
    {
        if (IsCellNull(in_column))
        {
            return false;
        }
        if (in_column < m_leftColumnCount)
        {
            return m_leftOperand->MarkCell(in_column);
        }
        return m_rightOperand->MarkCell(static_cast<std::uint16_t>(in_column - m_leftColumnCount));
    }

    bool ETFullOuterJoin::GotoBookmark(const void* in_bookmark)
    {
        const bool positioned = ETJoin::GotoBookmark(in_bookmark);
        m_isLeftMatched = positioned && ConditionHolds();
        return positioned;
    }
}

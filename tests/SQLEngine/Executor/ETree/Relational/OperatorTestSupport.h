/*
 * Provides a scrollable in-memory row source and expression nodes that read whatever row it stands
 * on. DoMove sets the position; RowCondition and CellValue keep a plain pointer to a relation and
 * look at its cells only when they are evaluated or retrieved, so the same node can answer
 * differently after each move. The relation must outlive the nodes, and a test moves it first and
 * asks them afterwards.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "DSI/DSIDirection.h"
#include "DSI/MemoryManager.h"
#include "../../TemporaryTable/SortTestSupport.h"
#include "JoinTestSupport.h"

namespace Kelvo::SQLEngine::ETTesting
{
    using SortTesting::Budget;

    /// A table relation that moves in every direction the operators pass on. Stops a test
    /// that would loop forever: more than m_moveLimit moves raise.
    class ScrollRelation : public TableRelation
    {
    public:
        using TableRelation::TableRelation;

        std::uint64_t m_moveLimit = 1000000;

    protected:
        bool DoMove(const ETMoveRequest& in_request) override
        {
            // Counted before the test and whatever the outcome, so moves that find no row count
            // too: with a limit of 3, the fourth call raises.
            if (++m_moves > m_moveLimit)
            {
                throw std::runtime_error("too many moves");
            }
            // The flag goes up inside a move that still completes, so the caller gets an ordinary
            // result and has to notice the cancel by itself.
            if ((nullptr != m_cancelFlag) && (m_moves == m_cancelAtMove))
            {
                m_cancelFlag->store(true, std::memory_order_relaxed);
            }
            const std::int64_t count = static_cast<std::int64_t>(m_table.size());
            std::int64_t target = m_position;
            switch (in_request.m_direction)
            {
                case DSI::DSI_DIR_FIRST: target = 0; break;
                case DSI::DSI_DIR_LAST: target = count - 1; break;
                case DSI::DSI_DIR_NEXT: target = m_position + 1; break;
                case DSI::DSI_DIR_PRIOR: target = m_position - 1; break;
                // Absolute offsets are 1-based: offset 1 gives index 0, while 0 or a negative
                // offset ends before the first row.
                case DSI::DSI_DIR_ABSOLUTE: target = in_request.m_offset - 1; break;
                case DSI::DSI_DIR_RELATIVE: target = m_position + in_request.m_offset; break;
                default: throw std::invalid_argument("direction");
            }
            if (target < 0)
            {
                // However far the target overshot, the position becomes -1, so a following NEXT
                // lands on index 0. LAST on an empty table also ends here, as count - 1 is -1.
                m_position = -1;
                return false;
            }
            if (target >= count)
            {
                // With 3 rows, a RELATIVE move by 10 from index 1 gives 11 but is stored as 3, so
                // a following PRIOR returns to index 2. FIRST on an empty table ends here too.
                m_position = count;
                return false;
            }
            m_position = target;
            return true;
        }
    };

    /// A condition over the current row of a relation, decided by a test function.
    class RowCondition : public FixedBoolean
    {
    public:
        RowCondition(const TableRelation* in_relation, std::function<ETBoolean(const TableRelation&)> in_test) :
            FixedBoolean(ET_UNKNOWN),
            m_relation(in_relation),
            m_test(std::move(in_test))
        {
        }

        ETBoolean Evaluate() override
        {
            ++m_evaluationCount;
            return m_test(*m_relation);
        }

        const TableRelation* m_relation;
        std::function<ETBoolean(const TableRelation&)> m_test;
        std::uint64_t m_evaluationCount = 0;
    };

    /// column = value over the current row (NULL: UNKNOWN).
    inline std::unique_ptr<RowCondition> CellEquals(const TableRelation* in_relation, std::uint16_t in_column, std::int32_t in_value)
    {
        // Column and value are captured by copy because the test function lives on in the
        // condition after this call returns.
        return std::make_unique<RowCondition>(in_relation, [in_column, in_value](const TableRelation& in_rows) {
            const OptionalInt cell = in_rows.Cell(in_column);
            if (!cell)
            {
                return ET_UNKNOWN;
            }
            return (*cell == in_value) ? ET_TRUE : ET_FALSE;
        });
    }

    /// The value of one column of a relation's current row.
    class CellValue : public IntValue
    {
    public:
        CellValue(const TableRelation* in_relation, std::uint16_t in_column) :
            IntValue(std::nullopt),
            m_relation(in_relation),
            m_column(in_column)
        {
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            ++m_retrievals;
            SetInt(io_request, m_relation->Cell(m_column));
            return false;
        }

        const TableRelation* m_relation;
        std::uint16_t m_column;
    };
}

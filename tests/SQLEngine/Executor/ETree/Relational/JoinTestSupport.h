#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "SQLEngine/Executor/ETree/Relational/ETJoin.h"
#include "SQLEngine/Executor/ETree/ETreeTestSupport.h"

namespace Kelvo::SQLEngine::ETTesting
{
    using IntRow = std::vector<OptionalInt>;

    /// A relation over rows of nullable integers; the row count it answers can be set apart
    /// from the rows it holds (unknown, or a count the server made up).
    class TableRelation : public VectorRelation
    {
    public:
        TableRelation(std::uint16_t in_columnCount, std::vector<IntRow> in_table) :
            VectorRelation(std::vector<OptionalInt>(in_table.size())),
            m_columnCount(in_columnCount),
            m_table(std::move(in_table))
        {
        }

        std::uint16_t GetColumnCount() const override
        {
            return m_columnCount;
        }

        bool GetRowCount(std::uint64_t& out_count) override
        {
            if (!m_knowsCount)
            {
                return false;
            }
            out_count = m_announcedCount ? *m_announcedCount : m_table.size();
            return true;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            ++m_retrievals;
            SetInt(io_request, Cell(in_column));
            return false;
        }

        /// The current row's cell.
        OptionalInt Cell(std::uint16_t in_column) const
        {
            return m_table.at(static_cast<std::size_t>(m_position)).at(in_column);
        }

        std::uint16_t m_columnCount;
        std::vector<IntRow> m_table;
        bool m_knowsCount = true;
        std::optional<std::uint64_t> m_announcedCount;
    };

    /// left.column == right.column over the current rows of two relations (NULL: UNKNOWN).
    class CellsEqual : public FixedBoolean
    {
    public:
        CellsEqual(const TableRelation* in_left, std::uint16_t in_leftColumn, const TableRelation* in_right,
                   std::uint16_t in_rightColumn) :
            FixedBoolean(ET_UNKNOWN),
            m_left(in_left),
            m_leftColumn(in_leftColumn),
            m_right(in_right),
            m_rightColumn(in_rightColumn)
        {
        }

        ETBoolean Evaluate() override
        {
            const OptionalInt left = m_left->Cell(m_leftColumn);
            const OptionalInt right = m_right->Cell(m_rightColumn);
            if (!left || !right)
            {
                return ET_UNKNOWN;
            }
            return (*left == *right) ? ET_TRUE : ET_FALSE;
        }

        const TableRelation* m_left;
        std::uint16_t m_leftColumn;
        const TableRelation* m_right;
        std::uint16_t m_rightColumn;
    };

    /// Every row of an open relation, column by column.
    inline std::vector<IntRow> Drain(ETRelationalExpr& io_relation)
    {
        std::vector<IntRow> rows;
        const ETMoveRequest next{DSI::DSI_DIR_NEXT, 0};
        ETDataRequest request(IntegerType(), false);
        while (io_relation.Move(next))
        {
            IntRow row;
            for (std::uint16_t column = 0; column < io_relation.GetColumnCount(); ++column)
            {
                io_relation.RetrieveData(column, request);
                row.push_back(IntOf(request));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
}

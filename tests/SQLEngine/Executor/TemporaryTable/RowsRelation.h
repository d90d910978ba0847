/*
 * Serves rows held in memory as the operand of a relational tree, so that aggregation can be
 * tested without a real table. DoMove steps m_position forward through the rows, and RetrieveData
 * copies one cell of the row at that position into the caller's holder. ColumnValue passes its
 * reads on to the relation for one fixed column, so several of them over one relation always see
 * the same current row.
 */
#pragma once

// An input relation of rows the test gives, and a column of its current row as a value
// expression, for the aggregation tests.

#include <cstdint>
#include <cstring>
#include <vector>

#include "../ETree/Aggregate/AggregateTestSupport.h"
#include "DSI/IColumns.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine::AggregationTesting
{
    using AggregateTesting::Bytes;

    /// Rows of cells over a column list; cells of character columns are their bytes.
    class RowsRelation : public ETRelationalExpr
    {
    public:
        // The rows are taken over, but the column list is only referenced and must outlive the
        // relation.
        RowsRelation(const DSI::IColumns& in_columns, std::vector<std::vector<Bytes>> in_rows) :
            m_columns(in_columns),
            m_rows(std::move(in_rows))
        {
        }

        void AcceptVisitor(ETNodeVisitor*) override
        {
        }

        ETNodeType GetNodeType() const override
        {
            return ET_NT_TABLE;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("RowsRelation");
        }

        // Nothing is released and the position stays; Open or Reset is what starts a new pass.
        void Close() override
        {
        }

        bool IsOpen() const override
        {
            return true;
        }

        void Reset() override
        {
            m_position = -1;
        }

        // Puts the position before the first row, as Reset does, so a move is needed before the
        // first read and the rows can be read any number of times.
        void Open(const Context&) override
        {
            m_position = -1;
        }

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            return m_columns.GetColumn(in_column);
        }

        // There is no list to hand out; columns are reached one at a time through GetColumn and
        // GetColumnCount.
        DSI::IColumns* GetColumns() const override
        {
            return nullptr;
        }

        std::uint16_t GetColumnCount() const override
        {
            return m_columns.GetColumnCount();
        }

        // The count is exact and does not depend on how far the rows have been read.
        bool GetRowCount(std::uint64_t& out_count) override
        {
            out_count = m_rows.size();
            return true;
        }

        bool IsOffsetSupported() const override
        {
            return false;
        }

        // Needs a preceding successful move and a column that the row has, since neither index is
        // checked. A cell without bytes is NULL, while a cell with zero bytes is an empty value.
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            const Bytes& cell = m_rows[static_cast<std::size_t>(m_position)][in_column];
            Support::SqlData* data = io_request.GetSqlData();
            if (!cell)
            {
                data->SetNull(true);
                return false;
            }
            data->SetNull(false);
            // Only character and binary values vary in length. For other types the cell must hold
            // exactly the bytes of the type, because its size decides how much is copied.
            if (data->GetMetadata()->IsCharacterOrBinaryType())
            {
                data->SetLength(static_cast<std::uint32_t>(cell->size()));
            }
            // An empty cell may have a null data pointer, which memcpy must not be given even for
            // zero bytes.
            if (!cell->empty())
            {
                std::memcpy(data->GetBuffer(), cell->data(), cell->size());
            }
            return false;
        }

        bool MarkCell(std::uint16_t) override
        {
            return false;
        }

        // Bookmarks are not offered: size 0, no bookmark to get and none to go to.
        std::uint32_t GetBookmarkSize() override
        {
            return 0;
        }

        const void* GetBookmark() override
        {
            return nullptr;
        }

        bool GotoBookmark(const void*) override
        {
            return false;
        }

    protected:
        // The kind of move asked for is ignored; each call is one step forward. With two rows the
        // position goes -1, 0, 1, then 2 with false, and stays at 2 on further calls. Without rows
        // the first call already returns false.
        bool DoMove(const ETMoveRequest&) override
        {
            if (m_position + 1 >= static_cast<std::int64_t>(m_rows.size()))
            {
                m_position = static_cast<std::int64_t>(m_rows.size());
                return false;
            }
            ++m_position;
            return true;
        }

    private:
        const DSI::IColumns& m_columns;
        std::vector<std::vector<Bytes>> m_rows;
        std::int64_t m_position = -1;
    };

    /// A column of the relation's current row as a value expression.
    class ColumnValue : public AggregateTesting::SettableValue
    {
    public:
        // Keeps a reference, so the relation must outlive this value.
        ColumnValue(RowsRelation& in_relation, std::uint16_t in_column) : m_relation(in_relation), m_column(in_column)
        {
        }

        // Nothing is cached: once the relation has moved, the next read gives the new row's cell.
        bool RetrieveData(ETDataRequest& io_request) override
        {
            return m_relation.RetrieveData(m_column, io_request);
        }

    private:
        RowsRelation& m_relation;
        std::uint16_t m_column;
    };
}

#pragma once

#include <cstdint>
#include <vector>

#include "tools/ValRef.h"

namespace Kelvo
{
    struct rowform;
    struct rowlist;
}

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::DSI
{
    /// Stages the cells of one row and commits it to a row list in row-form layout. Row-list
    /// failures are std::runtime_errors with fixed texts; a row the list cannot take (too
    /// large, a full disk) is a DSIException "SwapFileErr".
    class RowListAppender
    {
    public:
        /// Views are closed once they reach in_viewSize bytes. With in_referenceValues the
        /// cells point at the callers' buffers until Alloc, else the bytes are copied at Put.
        RowListAppender(rowform* in_rowForm, rowlist* in_rowList, std::uint64_t in_viewSize, bool in_referenceValues);

        /// Stages a cell from a value holder (NULL when the holder is).
        void Put(std::uint16_t in_column, const Support::SqlData* in_value, std::uint32_t in_length);

        /// Stages a cell from bytes.
        void Put(std::uint16_t in_column, const void* in_data, std::uint32_t in_length);

        /// Commits the staged row; true when its view was full and has been flushed.
        bool Alloc();

        /// Closes the last view.
        void Flush();

        /// Empties the list and the staged row.
        void Clear();

        std::uint64_t GetCommittedRowCount() const
        {
            return m_committedRows;
        }

    private:
        void ResetCells();

        rowform* m_rowForm;
        rowlist* m_rowList;
        std::vector<ValRef> m_cells;
        std::uint64_t m_viewSize;
        bool m_referenceValues;
        std::vector<std::uint8_t> m_staging;
        /// Per column: offset into m_staging and length (-1: NULL).
        std::vector<std::pair<std::uint64_t, std::intptr_t>> m_stagedCells;
        std::uint64_t m_committedRows = 0;
    };

    /// Decodes a run of rows of a row list into cells, and keeps them while they stay valid:
    /// a row-list operation that moves the file map's window invalidates them, and they are
    /// decoded again.
    class RowListView
    {
    public:
        RowListView(rowlist* in_rowList, rowform* in_rowForm);

        /// Decodes the view; its rows, or -1 when the list has no such view.
        std::int64_t View(std::uint64_t in_view);

        /// Positions on a row of a flushed view (the list's only view when none is flushed);
        /// false when no such view holds the row.
        bool MovetoRow(std::uint64_t in_row);

        /// A cell of the current row.
        ValRef GetCell(std::uint16_t in_column);

        /// Empties the list.
        void Clear();

    private:
        void Decode(std::uint64_t in_rows);

        rowlist* m_rowList;
        rowform* m_rowForm;
        std::uint32_t m_columnCount;
        std::vector<ValRef> m_cells;
        std::uint64_t m_currentRow = 0;
        std::int64_t m_firstRow = -1;
        std::int64_t m_lastRow = -1;
        /// The view decoded into m_cells, and the list's generation then.
        std::uint64_t m_view = 0;
        std::uint64_t m_generation = 0;
    };
}

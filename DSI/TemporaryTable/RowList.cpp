/*
 * Writes rows into a row list and reads them back as cells. The appender collects one row's cells
 * through Put, and Alloc measures, stores and counts the row, then flushes the open view once it
 * is large enough. The view class decodes a whole view at a time into a flat array and serves
 * cells from it. Decoded cells depend on where the list's data is mapped, so the list's generation
 * is compared before they are used again.
 */
#include "DSI/TemporaryTable/RowList.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "DSI/DSIException.h"
#include "Support/Assertions.h"
#include "DSI/TemporaryTable/RowProperties.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/PrintBuffer.h"
#include "tools/rowform.h"
#include "tools/rowlist.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    namespace
    {
        // A negative length marks NULL; a length of 0 is an empty value.
        const ValRef NULL_CELL{nullptr, -1};

        /// A row the list cannot take: too large for a view, or a file that cannot grow.
        [[noreturn]] void ThrowAllocFailure(int in_error)
        {
            KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::SwapFileErr),
                                     {kelvo_wstring(u"row list"), kelvo_wstring(u"rowlist_alloc"),
                                      kelvo_wstring::CreateFromUTF8(kelvo_strerror(in_error))}));
        }
    }

    RowListAppender::RowListAppender(rowform* in_rowForm, rowlist* in_rowList, std::uint64_t in_viewSize, bool in_referenceValues) :
        m_rowForm(in_rowForm),
        m_rowList(in_rowList),
        m_viewSize(in_viewSize),
        m_referenceValues(in_referenceValues)
    {
        KELVO_ASSERT(m_rowForm && m_rowList);
        m_cells.assign(rowform_column_count(m_rowForm), NULL_CELL);
        m_stagedCells.assign(m_cells.size(), {0, -1});
        if (!m_referenceValues)
        {
            // ResetCells clears the buffer but keeps its capacity, so rows that fit cause no
            // further allocation.
            m_staging.reserve(128);
        }
    }

    void RowListAppender::Put(std::uint16_t in_column, const Support::SqlData* in_value, std::uint32_t in_length)
    {
        KELVO_ASSERT(in_value);
        // An empty value may come without a buffer: it is a value of no bytes, not NULL.
        Put(in_column, RowProperties::CellData(*in_value), in_value->IsNull() ? 0 : in_length);
    }

    // Columns may be staged in any order, and one left out is committed as NULL. Staging a column
    // again replaces its cell; in copying mode the earlier bytes stay in the buffer, unused, until
    // the row ends.
    void RowListAppender::Put(std::uint16_t in_column, const void* in_data, std::uint32_t in_length)
    {
        KELVO_ASSERT(in_column < m_cells.size());
        if (nullptr == in_data)
        {
            m_cells[in_column] = NULL_CELL;
            m_stagedCells[in_column] = {0, -1};
            return;
        }
        if (m_referenceValues)
        {
            m_cells[in_column] = ValRef{static_cast<const std::uint8_t*>(in_data), static_cast<std::intptr_t>(in_length)};
            return;
        }
        // An offset is kept, not a pointer, because a later insert may move the buffer. Values of
        // 3 and 5 bytes get the offsets 0 and 3.
        const std::uint64_t offset = m_staging.size();
        const auto* const bytes = static_cast<const std::uint8_t*>(in_data);
        m_staging.insert(m_staging.end(), bytes, bytes + in_length);
        m_stagedCells[in_column] = {offset, static_cast<std::intptr_t>(in_length)};
    }

    void RowListAppender::ResetCells()
    {
        m_cells.assign(m_cells.size(), NULL_CELL);
        m_stagedCells.assign(m_stagedCells.size(), {0, -1});
        m_staging.clear();
    }

    // The row form works out the size from the cells, the list hands out that much room, and the
    // row form fills it. The staged row is gone afterwards, whether the row was stored or the list
    // refused it.
    bool RowListAppender::Alloc()
    {
        if (!m_referenceValues)
        {
            // The staging buffer no longer moves: the cells can point into it now.
            for (std::size_t column = 0; column < m_cells.size(); ++column)
            {
                const auto& [offset, length] = m_stagedCells[column];
                m_cells[column] = (length < 0) ? NULL_CELL : ValRef{m_staging.data() + offset, length};
            }
        }
        const std::uint64_t size = rowform_size(m_rowForm, m_cells.data());
        std::uint8_t* const row = rowlist_alloc(m_rowList, static_cast<std::size_t>(size));
        if (nullptr == row)
        {
            // Saved at once, since the calls that follow may change errno.
            const int error = errno;
            ResetCells();
            ThrowAllocFailure(error);
        }
        rowform_put(m_rowForm, m_cells.data(), ValRef{row, static_cast<std::intptr_t>(size)});
        ResetCells();
        ++m_committedRows;
        // The size is checked after the row is in, so a view can end up larger than m_viewSize. A
        // last view that stays below it remains open until the caller calls Flush.
        if (rowlist_last_view_size(m_rowList) < m_viewSize)
        {
            return false;
        }
        Flush();
        return true;
    }

    void RowListAppender::Flush()
    {
        rowlist_set_view_size(m_rowList, static_cast<std::size_t>(m_viewSize));
        if (rowlist_flush(m_rowList))
        {
            throw std::runtime_error("rowlist_flush() failed");
        }
    }

    void RowListAppender::Clear()
    {
        if (rowlist_clear(m_rowList))
        {
            throw std::runtime_error("rowlist_clear() failed");
        }
        ResetCells();
        m_committedRows = 0;
    }

    RowListView::RowListView(rowlist* in_rowList, rowform* in_rowForm) :
        m_rowList(in_rowList),
        m_rowForm(in_rowForm),
        m_columnCount(rowform_column_count(in_rowForm))
    {
    }

    // Row numbers here count from the start of the list's current view, so the caller must have
    // moved the list there first.
    void RowListView::Decode(std::uint64_t in_rows)
    {
        m_cells.assign(in_rows * m_columnCount, NULL_CELL);
        for (std::uint64_t row = 0; row < in_rows; ++row)
        {
            const ValRef value = rowlist_val(m_rowList, static_cast<std::uint32_t>(row));
            rowform_vals(m_rowForm, m_cells.data() + row * m_columnCount, value.data);
        }
        m_view = rowlist_viewno(m_rowList);
        // Read after decoding, so that it describes the window the cells were taken from.
        m_generation = rowlist_generation(m_rowList);
    }

    std::int64_t RowListView::View(std::uint64_t in_view)
    {
        if (in_view >= rowlist_count(m_rowList))
        {
            return -1;
        }
        if (rowlist_view(m_rowList, in_view))
        {
            throw std::runtime_error("rowlist_view() failed");
        }
        const std::uint32_t rows = rowlist_rows(m_rowList);
        Decode(rows);
        m_currentRow = 0;
        // No absolute row numbers are known on this path. The -1 makes MovetoRow look the row up
        // in the list and makes GetCell reload by view number.
        m_firstRow = -1;
        m_lastRow = -1;
        return rows;
    }

    bool RowListView::MovetoRow(std::uint64_t in_row)
    {
        // A row in the decoded range needs no list call as long as the generation matches. With
        // rows 100 to 149 decoded, moving to 120 just sets m_currentRow to 20.
        if ((m_firstRow >= 0) && (in_row >= std::uint64_t(m_firstRow)) && (in_row <= std::uint64_t(m_lastRow)) &&
            (m_generation == rowlist_generation(m_rowList)))
        {
            m_currentRow = in_row - std::uint64_t(m_firstRow);
            return true;
        }
        std::uint64_t last = 0;
        const std::int64_t first = rowlist_move_to_row(m_rowList, in_row, &last);
        // Below -1 is a failure of the list, -1 means that no view holds the row, and anything
        // else is the first row of the view found. When the row isn't found, the decoded cells and
        // the position stay as they were.
        if (first < -1)
        {
            throw std::runtime_error("rowlist_move_to_row() failed");
        }
        if (-1 == first)
        {
            return false;
        }
        Decode(last - std::uint64_t(first) + 1);
        m_firstRow = first;
        m_lastRow = static_cast<std::int64_t>(last);
        m_currentRow = in_row - std::uint64_t(first);
        return true;
    }

    // The cell refers to bytes it does not own, so callers must fetch it again after an operation
    // that moves the list's window.
    ValRef RowListView::GetCell(std::uint16_t in_column)
    {
        KELVO_ASSERT(in_column < m_columnCount);
        if (m_generation != rowlist_generation(m_rowList))
        {
            // The rows were decoded from a window the list has moved since.
            if (m_firstRow >= 0)
            {
                // Worked out before m_firstRow is overwritten; the -1 then keeps MovetoRow off its
                // shortcut, so that it decodes again.
                const std::uint64_t row = std::uint64_t(m_firstRow) + m_currentRow;
                m_firstRow = -1;
                const bool found = MovetoRow(row);
                KELVO_ASSERT(found);
            }
            else
            {
                // View goes back to row 0, so the position is put back afterwards.
                const std::uint64_t current = m_currentRow;
                View(m_view);
                m_currentRow = current;
            }
        }
        // Cells lie row by row: with 3 columns, column 1 of row 2 is at index 7.
        const std::uint64_t index = m_currentRow * m_columnCount + in_column;
        KELVO_ASSERT(index < m_cells.size());
        return m_cells[index];
    }

    void RowListView::Clear()
    {
        if (rowlist_clear(m_rowList))
        {
            throw std::runtime_error("rowlist_clear() failed");
        }
        m_cells.clear();
        m_currentRow = 0;
        m_firstRow = -1;
        m_lastRow = -1;
    }
}

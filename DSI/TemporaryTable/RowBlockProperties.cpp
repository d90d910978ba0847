/*
 * Turns a size hint into the budget of a row block and checks rows that come back from storage.
 * The base class lays the row out first, and the constructor then derives the rows per block and
 * the block size from the finished row size. Compressed blocks keep the hint as their size and
 * have no row quota here.
 */
#include "DSI/TemporaryTable/RowBlockProperties.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "DSI/DSIException.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    RowBlockProperties::RowBlockProperties(
        const IColumns* in_columns,
        const IColumn* in_bookmarkColumn,
        std::uint32_t in_longDataWidth,
        std::uint64_t in_hintBlockSize,
        bool in_useCompression) :
        RowProperties(in_columns, in_bookmarkColumn, in_longDataWidth, in_useCompression),
        m_maxBlockSize(in_hintBlockSize)
    {
        if (!in_useCompression)
        {
            // With rows of 24 bytes and a hint of 100, a block takes 4 rows, its size shrinks to
            // 96 bytes and its charge is 96 + 120 = 216. With a hint of 10 it takes one row and
            // grows to 24 bytes.
            const std::uint64_t rowSize = GetMaxRowSize();
            // A block holds at least one row, even one larger than the hint.
            const std::uint64_t rows = (rowSize <= in_hintBlockSize) ? (in_hintBlockSize / rowSize) : 1;
            m_rowsPerBlock = static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, std::numeric_limits<std::uint32_t>::max()));
            m_maxBlockSize = m_rowsPerBlock * rowSize;
        }
        m_blockAllocationSize = m_maxBlockSize + BLOCK_OVERHEAD;
    }

    RowBlockProperties::~RowBlockProperties() = default;

    void RowBlockProperties::Validate(const std::uint8_t* in_rowBuffer) const
    {
        KELVO_ASSERT(in_rowBuffer);
        const std::vector<ColumnProperties>& columns = GetColumnProperties();
        for (std::size_t index = 0; index < columns.size(); ++index)
        {
            const ColumnProperties& column = columns[index];
            const std::uint8_t* const cell = in_rowBuffer + column.m_offset;
            if (cell[0] > 1)
            {
                KELVO_TRACE(1, "Invalid null indicator for column %d: %d", static_cast<int>(index), static_cast<int>(cell[0]));
                KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, Support::kelvo_wstring(Support::MessageKeys::InvalidTemporaryTableData)));
            }
            // WriteData sets just the indicator of a NULL cell, so the bytes after it are
            // undefined and must not be read as a length.
            if (!column.m_isVariableLength || (0 == cell[0]))
            {
                continue;
            }
            std::uint32_t length = 0;
            std::memcpy(&length, cell + INDICATOR_SIZE, LENGTH_SIZE);
            // m_width covers the indicator and the length field as well as the value, but not the
            // padding up to the next cell.
            const std::uint32_t capacity = column.m_width - INDICATOR_SIZE - LENGTH_SIZE;
            if (length > capacity)
            {
                KELVO_TRACE(1, "Invalid length for column %d: was %u, expected max of %u", static_cast<int>(index), length, capacity);
                KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, Support::kelvo_wstring(Support::MessageKeys::InvalidTemporaryTableData)));
            }
        }
    }
}

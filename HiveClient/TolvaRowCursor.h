#pragma once
// The statement's row cursor: where the column retrievers read. The result set moves it;
// the retrievers only read it.

#include <cstdint>
#include <vector>

namespace Kelvo::Tolva
{
    class TolvaRowSetBuffer;

    /// One text cell of a HiveServer1 row: its bytes (not owned) and their number.
    struct TolvaHS1CellInfo
    {
        const char* m_text = nullptr;
        std::uint32_t m_length = 0;
    };

    struct TolvaRowCursor
    {
        /// The type index (0 to 80) of each result column's SQL type.
        std::vector<std::int32_t> m_columnTypes;
        /// The row-set buffer being read (not owned).
        TolvaRowSetBuffer* m_rowSetBuffer = nullptr;
        /// The current row within the buffer's current sub-page.
        std::int64_t m_currentRow = 0;
        /// HiveServer1: the cells of the current row, one per column.
        std::vector<TolvaHS1CellInfo> m_hs1Cells;
    };
}

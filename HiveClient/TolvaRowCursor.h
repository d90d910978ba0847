#pragma once
// The statement's row cursor: where the column retrievers read. The result set moves it;
// the retrievers only read it.

#include <cstddef>
#include <cstdint>
#include <string>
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
        /// The separator of the cells of a HiveServer1 row, and of the system-environment
        /// result's "key=value" rows.
        static constexpr char HS1_CELL_SEPARATOR = '\t';
        static constexpr char HS1_SYSTEM_ENVIRONMENT_SEPARATOR = '=';

        /// Splits a HiveServer1 row into m_hs1Cells, one cell per column, pointing into
        /// in_row (which must outlive the cells: the row-set buffer's text row). The last
        /// column takes the rest of the row, separators included, so that no text is
        /// dropped; columns the row has no text for get the four-byte text NULL, which the
        /// retrievers read as NULL. A row longer than 4 GiB is refused.
        void ParseHS1Row(const std::string& in_row, std::size_t in_columnCount, char in_separator = HS1_CELL_SEPARATOR);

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

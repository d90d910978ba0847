/*
 * Cuts one text row into cells that point into the row's own bytes, after first filling the cell
 * vector with NULL texts so that short rows need no second pass.
 */
#include "HiveClient/TolvaRowCursor.h"

#include <algorithm>
#include <limits>

#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaNativeKindRanges.h"

namespace Kelvo::Tolva
{
    namespace
    {
        /// The text of a cell the row does not have.
        constexpr char HS1_MISSING_CELL_TEXT[] = "NULL";
    }

    void TolvaRowCursor::ParseHS1Row(const std::string& in_row, std::size_t in_columnCount, char in_separator)
    {
        if (in_row.size() > std::numeric_limits<std::uint32_t>::max())
        {
            // Cell lengths are 32-bit; the transport's message limit keeps rows far below.
            ThrowInvalidRowSetColumn(0, NATIVE_STRING_CELL_INFO, m_currentRow);
        }
        m_hs1Cells.assign(in_columnCount, TolvaHS1CellInfo{HS1_MISSING_CELL_TEXT, sizeof(HS1_MISSING_CELL_TEXT) - 1});
        std::size_t begin = 0;
        for (std::size_t column = 0; column < in_columnCount; ++column)
        {
            const bool isLast = (column + 1 == in_columnCount);
            const std::size_t end = isLast ? in_row.size() : std::min(in_row.find(in_separator, begin), in_row.size());
            // With three columns, "a<tab>" gives "a", then an empty cell, and the third keeps
            // NULL: an empty cell is not a missing one. An empty row likewise gives an empty first
            // cell.
            m_hs1Cells[column] = TolvaHS1CellInfo{in_row.data() + begin, static_cast<std::uint32_t>(end - begin)};
            if (end >= in_row.size())
            {
                return;
            }
            begin = end + 1;
        }
    }
}

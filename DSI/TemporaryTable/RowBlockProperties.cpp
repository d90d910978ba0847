#include "DSI/TemporaryTable/RowBlockProperties.h"

#include <algorithm>
#include <limits>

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
            const std::uint64_t rowSize = GetMaxRowSize();
            // A block holds at least one row, even one larger than the hint.
            const std::uint64_t rows = (rowSize <= in_hintBlockSize) ? (in_hintBlockSize / rowSize) : 1;
            m_rowsPerBlock = static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, std::numeric_limits<std::uint32_t>::max()));
            m_maxBlockSize = m_rowsPerBlock * rowSize;
        }
        m_blockAllocationSize = m_maxBlockSize + BLOCK_OVERHEAD;
    }

    RowBlockProperties::~RowBlockProperties() = default;
}

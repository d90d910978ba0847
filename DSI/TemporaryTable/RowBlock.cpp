#include "DSI/TemporaryTable/RowBlock.h"

#include <algorithm>

#include "DSI/TemporaryTable/RowBlockProperties.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    namespace
    {
        constexpr std::uint64_t MAXIMUM_WRITABLE_ROWS = 4000000000u;
    }

    RowBlock::RowBlock(const RowBlockProperties* in_properties) : m_properties(in_properties)
    {
        KELVO_ASSERT(m_properties);
        if (!m_properties->IsCompressed())
        {
            m_writableRows = m_properties->GetRowsPerBlock();
        }
    }

    RowBlock::~RowBlock() = default;

    bool RowBlock::AppendRow()
    {
        if (!m_isOpenForWrite)
        {
            return false;
        }
        if (m_numRows >= m_writableRows)
        {
            m_isOpenForWrite = false;
            return false;
        }
        ++m_numRows;
        return true;
    }

    void RowBlock::PrepareWrite()
    {
        if (m_properties->IsCompressed())
        {
            if (0 == m_writableRows)
            {
                const std::uint64_t rowSize = std::max<std::uint64_t>(m_properties->GetMaxRowSize(), 1);
                m_writableRows = static_cast<std::uint32_t>(
                    std::clamp<std::uint64_t>(m_properties->GetMaxBlockSize() / rowSize, 1, MAXIMUM_WRITABLE_ROWS));
            }
            return;
        }
        if (m_dataBlock.empty())
        {
            m_dataBlock.assign(m_properties->GetMaxBlockSize(), 0);
        }
        m_writableRows = m_properties->GetRowsPerBlock();
    }

    void RowBlock::SetRowRange(std::uint64_t in_startRow, std::uint32_t in_rowCount)
    {
        m_startRowNum = in_startRow;
        m_numRows = in_rowCount;
    }

    void RowBlock::Reset()
    {
        m_numRows = 0;
        m_startRowNum = 0;
        m_isOpenForWrite = true;
    }
}

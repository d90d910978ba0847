/*
 * Serves the cells and the hash of a stored join row, found by block and row number, through a
 * column map that turns relation columns into block cells. SetRowNum picks the row; GetColumnSpan,
 * ReadRowHash and UpdateInfoColumn then work on that row, and each passes its map entry through
 * MappedColumn first. Replacing the blocks drops the current row, so SetRowNum has to run again
 * before any cell is touched.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IndexRowView.h"

#include <cstring>

#include "DSI/DSIHasherFactory.h"
#include "DSI/IColumns.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    std::uint64_t ReadHashCell(const CellSpan& in_cell)
    {
        KELVO_ASSERT_MSG(DSI::DSIHasherFactory::LENGTH_OF_HASH_VALUE == in_cell.second,
                         "length == DSIHasherFactory::LENGTH_OF_HASH_VALUE");
        std::uint64_t value = 0;
        // Copying the bytes instead of casting the pointer keeps the read valid when the cell is
        // not aligned for a 64-bit integer.
        std::memcpy(&value, in_cell.first, sizeof(value));
        return value;
    }

    IndexRowView::IndexRowView(MemBlock* in_block, const DSI::IColumns* in_columns,
                               const std::vector<std::int16_t>* in_columnMap) :
        IndexRowView(std::vector<MemBlock*>{in_block}, in_columns, in_columnMap)
    {
    }

    IndexRowView::IndexRowView(std::vector<MemBlock*> in_blocks, const DSI::IColumns* in_columns,
                               const std::vector<std::int16_t>* in_columnMap) :
        m_memBlocks(std::move(in_blocks)),
        m_dataNeeded(in_columnMap),
        m_columnMeta(in_columns)
    {
        // ReadRowHash and UpdateInfoColumn call back() on the map, which is undefined for an empty
        // vector.
        KELVO_ASSERT(m_dataNeeded && !m_dataNeeded->empty());
    }

    void IndexRowView::SetMemBlock(MemBlock* in_block)
    {
        SetMemBlocks(std::vector<MemBlock*>{in_block});
    }

    void IndexRowView::SetMemBlocks(std::vector<MemBlock*> in_blocks)
    {
        m_memBlocks = std::move(in_blocks);
        m_currentRow = -1;
        m_currentBlock = -1;
        // A null block makes MappedColumn assert until SetRowNum is called, so a row number from
        // the old blocks is not applied to the new ones.
        m_currentMemBlock = nullptr;
    }

    void IndexRowView::SetRowNum(std::uint32_t in_blockNum, std::uint32_t in_rowNum)
    {
        KELVO_ASSERT_MSG(in_blockNum < m_memBlocks.size(), "in_blockNum < m_memBlocks.size()");
        m_currentBlock = static_cast<std::int32_t>(in_blockNum);
        m_currentRow = static_cast<std::int32_t>(in_rowNum);
        m_currentMemBlock = m_memBlocks[in_blockNum];
        KELVO_ASSERT_MSG(in_rowNum < m_currentMemBlock->GetNumRows(), "in_rowNum < m_currentMemBlock->GetNumRows()");
    }

    DSI::IColumn* IndexRowView::GetColumn(std::uint16_t in_column) const
    {
        KELVO_ASSERT_MSG((in_column < m_dataNeeded->size()) && ((*m_dataNeeded)[in_column] >= 0) &&
                             (in_column < m_columnMeta->GetColumnCount()),
                         "m_dataNeeded[in_column] >= 0 && in_column < m_columnMeta->GetColumnCount()");
        // Metadata is indexed by relation column, not by cell, so the number goes through
        // unmapped. The map only tells whether the column is stored.
        return m_columnMeta->GetColumn(in_column);
    }

    std::uint16_t IndexRowView::MappedColumn(std::int16_t in_entry) const
    {
        // An entry of -1 would turn into cell 65535 in the cast below.
        KELVO_ASSERT_MSG(in_entry >= 0, "trying to assign a negative number to an unsigned type.");
        const std::uint16_t mappedCol = static_cast<std::uint16_t>(in_entry);
        KELVO_ASSERT_MSG(m_currentMemBlock && (mappedCol < m_currentMemBlock->GetNumCols()),
                         "m_currentMemBlock && mappedCol < m_currentMemBlock->GetNumCols()");
        return mappedCol;
    }

    const void* IndexRowView::GetColumnSpan(std::uint16_t in_column, std::uint32_t& out_length)
    {
        KELVO_ASSERT(in_column < m_dataNeeded->size());
        // With the map {0, -1, 1, 2}, relation column 2 is read from cell 1, column 1 is refused,
        // and cell 2 holds the hash.
        const std::uint16_t mappedCol = MappedColumn((*m_dataNeeded)[in_column]);
        const CellSpan span = m_currentMemBlock->RetrieveDataPtr(mappedCol, static_cast<std::uint32_t>(m_currentRow));
        out_length = span.second;
        return span.first;
    }

    std::uint64_t IndexRowView::ReadRowHash()
    {
        const std::uint16_t mappedCol = MappedColumn(m_dataNeeded->back());
        return ReadHashCell(m_currentMemBlock->RetrieveDataPtr(mappedCol, static_cast<std::uint32_t>(m_currentRow)));
    }

    void IndexRowView::UpdateInfoColumn(const void* in_data, std::int32_t in_length)
    {
        const std::uint16_t mappedCol = MappedColumn(m_dataNeeded->back());
        m_currentMemBlock->UpdateColumn(mappedCol, static_cast<std::uint32_t>(m_currentRow), in_data, in_length);
    }
}

#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IRowView.h"

namespace Kelvo::DSI
{
    class IColumns;
}

namespace Kelvo::SQLEngine
{
    /// A row view over stored rows in one or more blocks, addressed by (block, row). The
    /// column map gives each relation column's cell (-1: not stored); its last entry is the
    /// hash cell.
    class IndexRowView : public StoredHashRowView
    {
    public:
        /// None of the arguments is owned.
        IndexRowView(MemBlock* in_block, const DSI::IColumns* in_columns, const std::vector<std::int16_t>* in_columnMap);

        IndexRowView(std::vector<MemBlock*> in_blocks, const DSI::IColumns* in_columns,
                     const std::vector<std::int16_t>* in_columnMap);

        /// Replace the blocks; no row is current afterwards.
        void SetMemBlock(MemBlock* in_block);
        void SetMemBlocks(std::vector<MemBlock*> in_blocks);

        void SetRowNum(std::uint32_t in_blockNum, std::uint32_t in_rowNum);

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        using IRowView::GetColumnSpan;

        const void* GetColumnSpan(std::uint16_t in_column, std::uint32_t& out_length) override;

        void UpdateInfoColumn(const void* in_data, std::int32_t in_length) override;

    protected:
        std::uint64_t ReadRowHash() override;

    private:
        /// The current block and the cell of a relation column (assertions when unset).
        std::uint16_t MappedColumn(std::int16_t in_entry) const;

        std::vector<MemBlock*> m_memBlocks;
        const std::vector<std::int16_t>* m_dataNeeded;
        std::int32_t m_currentRow = -1;
        std::int32_t m_currentBlock = -1;
        MemBlock* m_currentMemBlock = nullptr;
        const DSI::IColumns* m_columnMeta;
    };

    /// The 8-byte hash stored in a cell (the cell must be 8 bytes).
    std::uint64_t ReadHashCell(const CellSpan& in_cell);
}

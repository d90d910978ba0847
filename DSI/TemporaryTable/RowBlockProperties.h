#pragma once

#include <cstdint>

#include "DSI/TemporaryTable/RowProperties.h"

namespace Kelvo::DSI
{
    /// A row layout plus the budget of the blocks that hold the rows: the bytes of row data
    /// one block holds, the rows an uncompressed block takes, and the memory one block is
    /// charged with. One object is shared by all blocks of a swap manager.
    class RowBlockProperties : public RowProperties
    {
    public:
        /// Memory charged for a block beyond its row data.
        static constexpr std::uint64_t BLOCK_OVERHEAD = 120;

        /// Uncompressed, a block holds as many whole rows as fit the hint, at least one.
        RowBlockProperties(
            const IColumns* in_columns,
            const IColumn* in_bookmarkColumn,
            std::uint32_t in_longDataWidth,
            std::uint64_t in_hintBlockSize,
            bool in_useCompression);

        ~RowBlockProperties() override;

        std::uint64_t GetMaxBlockSize() const
        {
            return m_maxBlockSize;
        }

        /// The block's data plus BLOCK_OVERHEAD.
        std::uint64_t GetBlockAllocationSize() const
        {
            return m_blockAllocationSize;
        }

        /// Checks an uncompressed row read back from a swap device: every indicator is 0 or 1
        /// and every stored length fits its cell, else "InvalidTemporaryTableData".
        void Validate(const std::uint8_t* in_rowBuffer) const;

        /// Rows of an uncompressed block; 0 when compressed (the encoder sets each block's
        /// quota).
        std::uint32_t GetRowsPerBlock() const
        {
            return m_rowsPerBlock;
        }

    private:
        std::uint64_t m_maxBlockSize;
        std::uint64_t m_blockAllocationSize = 0;
        std::uint32_t m_rowsPerBlock = 0;
    };
}

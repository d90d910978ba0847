#pragma once

#include <cstdint>
#include <vector>

namespace Kelvo::DSI
{
    class RowBlockProperties;

    /// One block of consecutive rows of a swap-backed table, owned by its swap manager.
    ///
    /// This holds the block's row bookkeeping (its first row, its rows and its row quota)
    /// and, uncompressed, the memory of its rows; writing and reading cells, compression and
    /// swapping come with the cell layer of the swap storage.
    class RowBlock
    {
    public:
        /// No rows, open for writing; uncompressed, the quota is the layout's rows per block.
        explicit RowBlock(const RowBlockProperties* in_properties);

        RowBlock(const RowBlock&) = delete;
        RowBlock& operator=(const RowBlock&) = delete;

        ~RowBlock();

        /// Opens the next row: false when the block is closed or has reached its quota (it is
        /// closed then).
        bool AppendRow();

        /// Readies the block for rows: uncompressed, its zeroed row memory and the layout's
        /// quota; compressed, a first quota of the block size over the row size (1 to
        /// 4,000,000,000).
        void PrepareWrite();

        /// The table row number of the first row and the rows held.
        void SetRowRange(std::uint64_t in_startRow, std::uint32_t in_rowCount);

        /// An empty block open for writing again (its memory is kept).
        void Reset();

        /// Whether the table row lies in the block.
        bool HasRow(std::uint64_t in_row) const
        {
            return (in_row >= m_startRowNum) && (in_row - m_startRowNum < m_numRows);
        }

        std::uint64_t GetStartRowNum() const
        {
            return m_startRowNum;
        }

        std::uint32_t GetRowCount() const
        {
            return m_numRows;
        }

        /// The rows the block may take while writing.
        std::uint32_t GetWritableRowCount() const
        {
            return m_writableRows;
        }

        bool IsOpenForWrite() const
        {
            return m_isOpenForWrite;
        }

    private:
        const RowBlockProperties* m_properties;
        std::uint32_t m_writableRows = 0;
        std::vector<std::uint8_t> m_dataBlock;
        std::uint64_t m_startRowNum = 0;
        std::uint32_t m_numRows = 0;
        bool m_isOpenForWrite = true;
    };
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Support/Slick/Slick.h"

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::DSI
{
    class RowBlockProperties;

    /// One block of consecutive rows of a swap-backed table, owned by its swap manager.
    ///
    /// Uncompressed, rows lie at fixed offsets in one byte array of the block size, each row
    /// zeroed as it is opened. Compressed, the cells of the rows being written go to the
    /// column encoder, which writes the block image on Serialize; a block read back decodes
    /// the image once into a table of cell pointers (column-major). A block serves one
    /// thread at a time.
    class RowBlock
    {
    public:
        /// No rows, open for writing; uncompressed, the quota is the layout's rows per block.
        explicit RowBlock(const RowBlockProperties* in_properties);

        RowBlock(const RowBlock&) = delete;
        RowBlock& operator=(const RowBlock&) = delete;

        /// Destroys the encoder and the decoder.
        ~RowBlock();

        /// Opens the next row: false when the block is closed or has reached its quota (it is
        /// closed then). Compressed, the cells the previous row left unwritten become NULL.
        bool AppendRow();

        /// Opens the next row as a copy of a block-relative row of another block of the same
        /// layout (as AppendRow then WriteRow, without first zeroing what the copy writes);
        /// false as AppendRow.
        bool AppendRowCopy(const RowBlock& in_other, std::uint64_t in_row);

        /// AppendRow, or AppendRowCopy when in_other is not null.
        bool AppendRowFrom(const RowBlock* in_other, std::uint64_t in_row);

        /// Writes a value holder's value (or NULL) into a cell of the row being written.
        void WriteData(std::uint16_t in_column, Support::SqlData* in_data);

        /// Writes a cell of the row being written; null data is NULL. A column past the last
        /// throws "SwapInvalidColumnNum", a value longer than the column's capacity
        /// "TempTableCellOverflow" (in both modes, before anything is written).
        void WriteData(std::uint16_t in_column, const void* in_data, std::uint32_t in_length);

        /// Copies one row of another block of the same layout into the row being written.
        void WriteRow(const RowBlock& in_other, std::uint64_t in_row);

        /// Uncompressed: rearranges the rows held so that position p holds the row that was
        /// at in_rows[p] (table row numbers, a permutation of the block's rows), letting a
        /// reader in that order walk the block front to back. Compressed blocks keep their
        /// order: false.
        bool ReorderRows(const std::vector<std::uint64_t>& in_rows);

        /// Reads a cell of a table row of this block into a value holder (see
        /// RowProperties::WriteSqlData); true when more of the value remains. A null holder or
        /// a row the block does not hold throws InvalidArgumentException.
        bool RetrieveData(std::uint64_t in_row, std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize);

        /// The bytes of a cell of a block-relative row and their count; null for NULL.
        const std::uint8_t* GetCellBuffer(std::uint16_t in_column, std::uint64_t in_row, std::uint32_t& out_length);

        /// Asks for the memory of a block-relative row about to be read (uncompressed blocks;
        /// a row the block does not hold is left alone).
        void PrefetchRow(std::uint64_t in_row) const;

        /// The block image for a swap device: compressed, the serialized bytes (a positive
        /// io_length first resizes them, -1 takes them as they are); uncompressed, the whole
        /// data block, its bytes past the rows held zeroed for -1 (an image to be written)
        /// and left for a positive length (room a read fills). io_length receives the size.
        std::uint8_t* GetBuffer(std::int64_t& io_length);

        /// Readies the block for rows: uncompressed, its row memory and the layout's quota;
        /// compressed, an encoder and a first quota of the block size over the row size,
        /// limited so that the decoded cell table (16 bytes a cell) fits the block size.
        void PrepareWrite();

        /// Readies a block that holds rows for reading: compressed, decodes the image, which
        /// must hold exactly the block's rows with values that fit their columns, else
        /// "InvalidTemporaryTableData".
        void PrepareRead();

        /// Compressed: writes the block image (finishing the row being written). Throws
        /// InvalidOperationException without an encoder or when the image cannot be written.
        void Serialize();

        /// An empty block open for writing again (uncompressed, its memory is kept).
        void Reset();

        /// Takes over another block's encoder and sets this block's quota from how much
        /// memory the encoder used for the other block's rows.
        void TransferSlick(RowBlock& io_other);

        /// The table row number of the first row and the rows held; uncompressed rows read
        /// back are validated.
        void SetRowRange(std::uint64_t in_startRow, std::uint32_t in_rowCount);

        /// Uncompressed: checks every row held (see RowBlockProperties::Validate).
        void ValidateRows() const;

        /// Compressed: the block image has been written by Serialize (or read back).
        bool IsSerialized() const
        {
            return !m_compSlickData.empty();
        }

        bool IsWritable() const;
        bool IsReadable() const;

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

        const RowBlockProperties* GetProperties() const
        {
            return m_properties;
        }

        /// Switches to another swap manager's layout of the same shape.
        void SetProperties(const RowBlockProperties* in_properties);

    private:
        void CheckColumn(std::uint16_t in_column) const;
        void FinishRow(bool in_closing);
        void ComputeSlickTypes();
        void AllocateDataBlock();
        const std::uint8_t* GetCellFromCompressionTool(std::uint16_t in_column, std::uint64_t in_row, std::uint32_t& out_length) const;
        void ReleaseDecoder();
        [[noreturn]] void ThrowInvalidOperation(const char* in_operation, int in_line) const;

        /// The rows a compressed block may take so that its decoded cell table fits the
        /// block size, and at most 4,000,000,000.
        std::uint32_t LimitQuota(std::uint64_t in_quota) const;

        const RowBlockProperties* m_properties;
        std::uint32_t m_writableRows = 0;
        std::vector<bool> m_columnsWritten;
        std::vector<ValRef> m_slickDataMap;
        std::vector<std::uint8_t> m_compSlickData;
        enslick* m_enslick = nullptr;
        deslick* m_deslick = nullptr;
        /// Uncompressed: the block's row memory, filled only where rows have been opened (or
        /// by a read), and its size.
        std::unique_ptr<std::uint8_t[]> m_dataBlock;
        std::size_t m_dataBlockSize = 0;
        /// Uncompressed: the leading bytes of the row memory that have been written, zeroed
        /// or read into; past them the memory is as the heap gave it.
        std::size_t m_definedBytes = 0;
        std::vector<std::int32_t> m_slickTypes;
        std::uint64_t m_startRowNum = 0;
        std::uint32_t m_numRows = 0;
        /// Uncompressed: where the row being written starts.
        std::uint64_t m_writeRowOffset = 0;
        /// Uncompressed: the row last read and where it starts (-1: none), kept apart from
        /// the write position so that appending never changes what a cached read points at.
        std::uint64_t m_currentRowOffset = 0;
        std::int64_t m_currentRowIndex = -1;
        bool m_isOpenForWrite = true;
        /// Compressed: what the rows took in the encoder when the image was written.
        std::uint64_t m_encoderMemoryUsed = 0;
    };
}

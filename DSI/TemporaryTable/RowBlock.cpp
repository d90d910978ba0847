/*
 * Stores a run of table rows in one of two forms: a flat byte array with rows at fixed offsets, or
 * a column encoder whose saved image is later decoded into a table of cell pointers. Appending a
 * row opens it, and cell writes then go to that last row until the quota closes the block. A
 * compressed block passes through PrepareWrite, appends, Serialize, TransferSlick and PrepareRead
 * in that order, and Reset starts it over; the asserts on the encoder, decoder, image and quota
 * rely on this order. An uncompressed block skips the encoder steps and can be read while it is
 * being written.
 */
#include "DSI/TemporaryTable/RowBlock.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "DSI/DSIException.h"
#include "DSI/TemporaryTable/RowBlockMemory.h"
#include "DSI/TemporaryTable/RowBlockProperties.h"
#include "DSI/TemporaryTable/TemporaryTableErrors.h"
#include "Support/Assertions.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/LocalizableString.h"
#include "Support/NumericCast.h"
#include "DSI/TemporaryTable/RowProperties.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    namespace
    {
        // Below 2^32 (4,294,967,296), so a quota clamped to it fits the 32-bit row counters
        // without wrapping.
        constexpr std::uint64_t MAXIMUM_WRITABLE_ROWS = 4000000000u;

        /// Bytes one decoded cell takes in the cell table.
        constexpr std::uint64_t CELL_MAP_ENTRY = sizeof(ValRef);

        /// The slot a decoded fixed-size value may take beyond its width.
        constexpr std::uint64_t DECODED_SLOT_SLACK = 8;

        [[noreturn]] void ThrowInvalidTemporaryTableData()
        {
            ThrowTemporaryTableError(Support::MessageKeys::InvalidTemporaryTableData);
        }
    }

    // The layout is borrowed, not owned: it must outlive the block or be replaced through
    // SetProperties.
    RowBlock::RowBlock(const RowBlockProperties* in_properties) : m_properties(in_properties)
    {
        KELVO_ASSERT(m_properties);
        // Set flags mean that no row is open: the first AppendRow then finds no earlier row whose
        // missing cells need a NULL.
        m_columnsWritten.assign(m_properties->GetColumnCount(), true);
        // A compressed block keeps a quota of 0 until PrepareWrite or TransferSlick sets one; an
        // append before that closes the block and returns false.
        if (!m_properties->IsCompressed())
        {
            m_writableRows = m_properties->GetRowsPerBlock();
        }
    }

    RowBlock::~RowBlock()
    {
        enslick_destroy(m_enslick);
        deslick_destroy(m_deslick);
        // The memory goes back with the size it was taken with.
        RowBlockMemory::Give(std::move(m_dataBlock), m_dataBlockSize);
    }

    void RowBlock::ThrowInvalidOperation(const char* in_operation, int in_line) const
    {
        ThrowTemporaryTableInvalidOperation(in_operation, __FILE__, in_line);
    }

    // The bytes and the encoded columns held are read through the new layout from here on, so
    // column count, row size and compression must agree with the old one.
    void RowBlock::SetProperties(const RowBlockProperties* in_properties)
    {
        KELVO_ASSERT(in_properties);
        KELVO_ASSERT(in_properties->GetColumnCount() == m_properties->GetColumnCount());
        KELVO_ASSERT(in_properties->GetMaxRowSize() == m_properties->GetMaxRowSize());
        KELVO_ASSERT(in_properties->IsCompressed() == m_properties->IsCompressed());
        m_properties = in_properties;
    }

    void RowBlock::CheckColumn(std::uint16_t in_column) const
    {
        m_properties->CheckColumn(in_column);
    }

    // Brings every column of the encoder to the same number of values. With three columns of which
    // only column 1 was written, columns 0 and 2 each receive a NULL. The flags then become
    // in_closing: false opens the next row's cells for writing, true leaves no row open, so that a
    // second closing call (quota reached, then Serialize) adds nothing.
    void RowBlock::FinishRow(bool in_closing)
    {
        for (std::size_t column = 0; column < m_columnsWritten.size(); ++column)
        {
            if (!m_columnsWritten[column])
            {
                KELVO_ASSERT(NULL != m_enslick);
                enslick_put(m_enslick, static_cast<std::uint32_t>(column), nullptr, -1);
            }
            m_columnsWritten[column] = in_closing;
        }
    }

    bool RowBlock::AppendRow()
    {
        return AppendRowFrom(nullptr, 0);
    }

    bool RowBlock::AppendRowCopy(const RowBlock& in_other, std::uint64_t in_row)
    {
        return AppendRowFrom(&in_other, in_row);
    }

    bool RowBlock::AppendRowFrom(const RowBlock* in_other, std::uint64_t in_row)
    {
        if (!m_isOpenForWrite)
        {
            return false;
        }
        // With a quota of 3, the fourth call arrives here with three rows held, closes the block
        // and leaves the row to be appended to another block.
        if (m_numRows >= m_writableRows)
        {
            if (m_properties->IsCompressed())
            {
                FinishRow(true);
            }
            m_isOpenForWrite = false;
            return false;
        }
        if (m_properties->IsCompressed())
        {
            FinishRow(false);
        }
        else
        {
            // Only the row opened is zeroed, not the block: a block costs what its rows
            // take, and a cell left unwritten still reads as before.
            AllocateDataBlock();
            const std::uint64_t rowSize = m_properties->GetMaxRowSize();
            // With rows of 40 bytes and two rows held, the new row starts at byte 80.
            m_writeRowOffset = std::uint64_t(m_numRows) * rowSize;
            if (nullptr == in_other)
            {
                std::memset(m_dataBlock.get() + m_writeRowOffset, 0, rowSize);
            }
            // Reset keeps the memory and this mark, so reopening a low row must not lower it.
            m_definedBytes = std::max<std::size_t>(m_definedBytes, m_writeRowOffset + rowSize);
        }
        // Counted before the copy, since WriteRow asserts that a row is open.
        ++m_numRows;
        if (nullptr != in_other)
        {
            // The copy covers the whole row: zeroing it first would write every byte twice.
            WriteRow(*in_other, in_row);
        }
        return true;
    }

    void RowBlock::WriteData(std::uint16_t in_column, Support::SqlData* in_data)
    {
        KELVO_ASSERT(in_data);
        if (in_data->IsNull())
        {
            WriteData(in_column, nullptr, 0);
            return;
        }
        // An empty value may come without a buffer: it is written as no bytes, not as NULL.
        WriteData(in_column, RowProperties::CellData(*in_data), in_data->GetLength());
    }

    void RowBlock::WriteData(std::uint16_t in_column, const void* in_data, std::uint32_t in_length)
    {
        CheckColumn(in_column);
        if (!m_properties->IsCompressed())
        {
            KELVO_ASSERT(NULL != m_dataBlock.get());
            KELVO_ASSERT(m_numRows > 0);
            m_properties->WriteData(in_column, in_data, in_length, m_dataBlock.get() + m_writeRowOffset);
            return;
        }
        KELVO_ASSERT(NULL != m_enslick);
        // The flags are also all set while no row is open, so a write before the first AppendRow
        // or after the block was closed ends here too.
        if (m_columnsWritten[in_column])
        {
            // The encoder takes one value per row and column: a second one would shift the
            // column against the others.
            ThrowInvalidOperation("RowBlock::WriteData", __LINE__);
        }
        if (nullptr != in_data)
        {
            // Checked before the encoder sees the value: after a throw the cell still counts as
            // unwritten and can be written again or become NULL.
            m_properties->CheckCellLength(in_column, in_length);
        }
        // A length of -1 stands for NULL and 0 for an empty value, the same convention the decoded
        // cell entries use.
        enslick_put(m_enslick, in_column, in_data, (nullptr == in_data) ? -1 : std::intptr_t(in_length));
        m_columnsWritten[in_column] = true;
    }

    // Compressed, the row is copied cell by cell, so the source may be of either kind;
    // uncompressed, it is one copy of the row's bytes, which needs an uncompressed source with the
    // same row size.
    void RowBlock::WriteRow(const RowBlock& in_other, std::uint64_t in_row)
    {
        if (m_properties->IsCompressed())
        {
            // GetCellBuffer is not const because it remembers the last row position of an
            // uncompressed source; the source's rows are not changed.
            RowBlock& other = const_cast<RowBlock&>(in_other);
            for (std::uint16_t column = 0; column < m_properties->GetColumnCount(); ++column)
            {
                std::uint32_t length = 0;
                const std::uint8_t* cell = other.GetCellBuffer(column, in_row, length);
                WriteData(column, cell, length);
            }
            return;
        }
        KELVO_ASSERT(!in_other.m_properties->IsCompressed());
        KELVO_ASSERT(in_row < in_other.m_numRows);
        KELVO_ASSERT(m_numRows > 0);
        const std::uint64_t rowSize = m_properties->GetMaxRowSize();
        // The bound is the space from the start of the open row to the end of the block.
        kelvo_memcpy(m_dataBlock.get() + m_writeRowOffset, m_dataBlockSize - m_writeRowOffset,
                     in_other.m_dataBlock.get() + in_row * rowSize, rowSize);
    }

    bool RowBlock::ReorderRows(const std::vector<std::uint64_t>& in_rows)
    {
        if (m_properties->IsCompressed())
        {
            return false;
        }
        // The asserts cover the count and the range of the row numbers, not repeats: that they
        // form a permutation is up to the caller.
        KELVO_ASSERT(in_rows.size() == m_numRows);
        const std::uint64_t rowSize = m_properties->GetMaxRowSize();
        // Only the rows held are copied; what lies past them is never read before it is
        // written (GetBuffer zeroes it for a block image).
        std::unique_ptr<std::uint8_t[]> reordered = RowBlockMemory::Take(m_dataBlockSize);
        std::uint8_t* target = reordered.get();
        for (const std::uint64_t row : in_rows)
        {
            KELVO_ASSERT(HasRow(row));
            // For a block starting at table row 100 and the order 102, 100, 101, the first
            // position receives the bytes at twice the row size.
            std::memcpy(target, m_dataBlock.get() + (row - m_startRowNum) * rowSize, rowSize);
            target += rowSize;
        }
        m_dataBlock.swap(reordered);
        RowBlockMemory::Give(std::move(reordered), m_dataBlockSize);
        // The new memory is filled just as far as the rows copied, so the mark drops to their end
        // even if the old memory was defined further.
        m_definedBytes = std::size_t(m_numRows) * rowSize;
        m_currentRowIndex = -1;
        return true;
    }

    bool RowBlock::RetrieveData(std::uint64_t in_row, std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        if ((nullptr == io_data) || !HasRow(in_row))
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        std::uint32_t length = 0;
        // Turns the table row into a block-relative one: row 503 of a block starting at 500 is row
        // 3. HasRow has ruled out a row below the start, so the subtraction cannot wrap.
        const std::uint8_t* cell = GetCellBuffer(in_column, in_row - m_startRowNum, length);
        return m_properties->WriteSqlData(in_column, cell, length, io_data, in_offset, in_maxSize);
    }

    void RowBlock::PrefetchRow(std::uint64_t in_row) const
    {
        if (m_properties->IsCompressed() || !m_dataBlock || (in_row >= m_numRows))
        {
            return;
        }
        const std::uint64_t rowSize = m_properties->GetMaxRowSize();
        const std::uint8_t* row = m_dataBlock.get() + in_row * rowSize;
        __builtin_prefetch(row);
        // A row that crosses into the next line is read there too.
        __builtin_prefetch(row + rowSize - 1);
    }

    const std::uint8_t* RowBlock::GetCellBuffer(std::uint16_t in_column, std::uint64_t in_row, std::uint32_t& out_length)
    {
        if (m_properties->IsCompressed())
        {
            return GetCellFromCompressionTool(in_column, in_row, out_length);
        }
        KELVO_ASSERT(NULL != m_dataBlock.get());
        KELVO_ASSERT(in_row < m_numRows);
        // Reading several columns of one row computes its offset once. The initial index of -1
        // matches no row, which forces the first computation.
        if (static_cast<std::int64_t>(in_row) != m_currentRowIndex)
        {
            m_currentRowOffset = in_row * m_properties->GetMaxRowSize();
            m_currentRowIndex = static_cast<std::int64_t>(in_row);
        }
        return m_properties->RetrieveData(in_column, m_dataBlock.get() + m_currentRowOffset, out_length);
    }

    const std::uint8_t* RowBlock::GetCellFromCompressionTool(std::uint16_t in_column, std::uint64_t in_row, std::uint32_t& out_length) const
    {
        CheckColumn(in_column);
        KELVO_ASSERT(NULL != m_deslick);
        KELVO_ASSERT(in_row < m_numRows);
        // The table is column-major with the block's row count as stride: with 1000 rows, row 5 of
        // column 2 is entry 2005.
        const ValRef& entry = m_slickDataMap[std::size_t(in_column) * m_numRows + in_row];
        if (-1 == entry.leng)
        {
            out_length = 0;
            return nullptr;
        }
        // An empty value needs an address that is not null, or a caller such as WriteRow would
        // pass it on as NULL.
        static const std::uint8_t s_emptyValue = 0;
        if (0 == entry.leng)
        {
            out_length = 0;
            return &s_emptyValue;
        }
        out_length = KELVO_NUMERIC_CAST(std::uint32_t, entry.leng);
        return entry.data;
    }

    std::uint8_t* RowBlock::GetBuffer(std::int64_t& io_length)
    {
        if (m_properties->IsCompressed())
        {
            // A length of 0 has no meaning for a compressed block: the caller gives the image size
            // to read in, or a negative value to take the image as it stands.
            KELVO_ASSERT(io_length != 0);
            if (io_length > 0)
            {
                m_compSlickData.resize(static_cast<std::size_t>(io_length));
            }
            io_length = static_cast<std::int64_t>(m_compSlickData.size());
            return m_compSlickData.data();
        }
        AllocateDataBlock();
        if (io_length < 0)
        {
            // The image goes to a file: the memory past the rows, never written, is zeroed
            // so that no stale heap bytes leave the process. A read fills it all instead.
            const std::uint64_t held = std::uint64_t(m_numRows) * m_properties->GetMaxRowSize();
            KELVO_ASSERT(held <= m_dataBlockSize);
            std::memset(m_dataBlock.get() + held, 0, m_dataBlockSize - held);
        }
        // After a positive length this relies on the caller filling the whole block, because
        // SetRowRange will no longer zero anything in it.
        m_definedBytes = m_dataBlockSize;
        // The whole block size is reported whatever length was passed in.
        io_length = static_cast<std::int64_t>(m_dataBlockSize);
        return m_dataBlock.get();
    }

    void RowBlock::AllocateDataBlock()
    {
        if (!m_dataBlock)
        {
            // Left unfilled: rows are zeroed as they are opened, so that a block of a few
            // rows touches only their pages.
            m_dataBlockSize = m_properties->GetMaxBlockSize();
            m_dataBlock = RowBlockMemory::Take(m_dataBlockSize);
            m_definedBytes = 0;
        }
    }

    // Built once from the layout and used for both encoder and decoder, which must agree on the
    // column types for the image to be readable.
    void RowBlock::ComputeSlickTypes()
    {
        if (!m_slickTypes.empty())
        {
            return;
        }
        for (const RowProperties::ColumnProperties& column : m_properties->GetColumnProperties())
        {
            m_slickTypes.push_back(column.m_slickType);
        }
    }

    std::uint32_t RowBlock::LimitQuota(std::uint64_t in_quota) const
    {
        // Decoded cell tables are not charged to the memory manager: keep them within the
        // block size that is.
        const std::uint64_t cellsPerRow = std::max<std::uint64_t>(m_properties->GetColumnCount(), 1) * CELL_MAP_ENTRY;
        // A block of 65,536 bytes with 4 columns at 16 bytes a cell allows 1024 rows.
        const std::uint64_t mapLimit = std::max<std::uint64_t>(m_properties->GetMaxBlockSize() / cellsPerRow, 1);
        // The lower bound of 1 lets a block take a row even when that row or its cell entries
        // exceed the block size.
        return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(std::min(in_quota, mapLimit), 1, MAXIMUM_WRITABLE_ROWS));
    }

    void RowBlock::PrepareWrite()
    {
        if (!m_properties->IsCompressed())
        {
            AllocateDataBlock();
            m_writableRows = m_properties->GetRowsPerBlock();
            return;
        }
        // An encoder taken over by TransferSlick comes with its own quota, which must not be
        // replaced by the first estimate below.
        if (NULL != m_enslick)
        {
            return;
        }
        // A block that has given its encoder away still has its old quota and must go through
        // Reset before it is prepared again.
        KELVO_ASSERT(0 == m_writableRows);
        const std::uint64_t rowSize = std::max<std::uint64_t>(m_properties->GetMaxRowSize(), 1);
        // The first estimate assumes rows of full width: 65,536 bytes and rows of 200 give 327,
        // before the cell table limit.
        m_writableRows = LimitQuota(m_properties->GetMaxBlockSize() / rowSize);
        ComputeSlickTypes();
        m_enslick = enslick_create(static_cast<std::uint32_t>(m_slickTypes.size()), m_slickTypes.data(), 0);
        if (NULL == m_enslick)
        {
            KELVO_THROW(std::bad_alloc());
        }
    }

    void RowBlock::Serialize()
    {
        if (!m_properties->IsCompressed())
        {
            return;
        }
        // One image per filling: Reset empties it before the block can be serialized again.
        KELVO_ASSERT(m_compSlickData.size() == 0);
        if (NULL == m_enslick)
        {
            ThrowInvalidOperation("DataSource::Serialize()", __LINE__);
        }
        // The row being written is finished first, so that its NULL cells count in the size.
        FinishRow(true);
        // What this block's rows took in the encoder, for the quota of the next block: the
        // save empties the encoder, and its footprint keeps the largest block's reservations.
        m_encoderMemoryUsed = enslick_memory_used(m_enslick);
        const std::uint64_t size = enslick_size_estimate(m_enslick);
        KELVO_ASSERT(size > 0);
        // The estimate gives the room for the save, and the image is then cut to the bytes
        // actually written.
        m_compSlickData.resize(static_cast<std::size_t>(size));
        const std::int64_t written = enslick_save(m_enslick, m_compSlickData.data(), m_compSlickData.size());
        if (written < 1)
        {
            // Leaves the image empty, so that IsSerialized stays false after a failed save.
            m_compSlickData.clear();
            ThrowInvalidOperation("DataSource::Serialize()", __LINE__);
        }
        m_compSlickData.resize(static_cast<std::size_t>(written));
    }

    // Belongs after the other block's Serialize, which records the memory its rows took, and
    // before its PrepareRead or Reset: the first clears the quota compared here, the second
    // asserts that the encoder is gone.
    void RowBlock::TransferSlick(RowBlock& io_other)
    {
        KELVO_ASSERT(m_properties->IsCompressed());
        if (NULL == io_other.m_enslick)
        {
            return;
        }
        KELVO_ASSERT(NULL == m_enslick);
        m_enslick = io_other.m_enslick;
        io_other.m_enslick = nullptr;
        std::uint64_t quota = 0;
        // A full block shows what its quota cost in memory, so the quota is adjusted; a block that
        // stopped earlier passes its quota on.
        if (io_other.m_numRows == io_other.m_writableRows)
        {
            // The mean of the old quota and of the one the encoder's memory per row predicts.
            const double rows = io_other.m_numRows;
            const std::uint64_t used = (0 != io_other.m_encoderMemoryUsed) ? io_other.m_encoderMemoryUsed : enslick_memory_bound(m_enslick);
            const double memory = static_cast<double>(std::max<std::uint64_t>(used, 1));
            // With a block size of 1,000,000, 1000 rows that took 500,000 bytes predict 2000, and
            // the mean gives 1500; had they taken 2,000,000, the result would be 750. Averaging
            // dampens the swing from one unusual block.
            const double predicted = (static_cast<double>(m_properties->GetMaxBlockSize()) / memory * rows + rows) * 0.5;
            // Compared as a double first, because converting a value beyond the integer's range is
            // undefined.
            quota = (predicted >= double(MAXIMUM_WRITABLE_ROWS)) ? MAXIMUM_WRITABLE_ROWS : static_cast<std::uint64_t>(predicted);
        }
        else
        {
            KELVO_ASSERT(io_other.m_writableRows > io_other.m_numRows);
            quota = io_other.m_writableRows;
        }
        m_writableRows = LimitQuota(quota);
        if (m_slickTypes.empty() && (&io_other != this))
        {
            m_slickTypes = io_other.m_slickTypes;
        }
        m_columnsWritten.assign(m_columnsWritten.size(), true);
    }

    // The pointer is cleared so that a later release or the destructor does not destroy the
    // decoder twice. The cell table was filled from this decoder, so both callers empty it as
    // well.
    void RowBlock::ReleaseDecoder()
    {
        deslick_destroy(m_deslick);
        m_deslick = nullptr;
    }

    void RowBlock::PrepareRead()
    {
        if (0 == m_numRows)
        {
            ThrowInvalidOperation("RowBlock::PrepareRead", __LINE__);
        }
        // Ends writing: the next append finds the quota reached and closes the block. Reset does
        // not restore an uncompressed quota, so PrepareWrite must follow it before new rows are
        // added.
        m_writableRows = 0;
        if (!m_properties->IsCompressed())
        {
            m_currentRowOffset = 0;
            m_currentRowIndex = 0;
            return;
        }
        KELVO_ASSERT(NULL == m_deslick);
        ComputeSlickTypes();
        KELVO_ASSERT(0 < m_compSlickData.size());
        m_deslick = deslick_create(static_cast<std::uint32_t>(m_slickTypes.size()), m_slickTypes.data(), 0);
        if (NULL == m_deslick)
        {
            KELVO_THROW(std::bad_alloc());
        }
        try
        {
            const std::uint64_t columns = m_properties->GetColumnCount();
            // The ceiling for decoded data: 100 rows of at most 50 bytes in 4 columns give 100 *
            // (50 + 32) = 8200 bytes.
            const std::uint64_t decodedLimit = std::uint64_t(m_numRows) * (m_properties->GetMaxRowSize() + DECODED_SLOT_SLACK * columns);
            if (0 != deslick_load(m_deslick, m_compSlickData.data(), m_compSlickData.size(), m_numRows, decodedLimit))
            {
                KELVO_TRACE(1, "deslick_load() failed, m_startRowNum=%llu", static_cast<unsigned long long>(m_startRowNum));
                ThrowInvalidTemporaryTableData();
            }
            // The cell table is sized and indexed by m_numRows, so a different count in the image
            // would misplace or overrun its entries.
            if (deslick_rowcount(m_deslick) != m_numRows)
            {
                KELVO_TRACE(1, "The block image holds %u rows, the block %u", deslick_rowcount(m_deslick), m_numRows);
                ThrowInvalidTemporaryTableData();
            }
            for (std::uint16_t column = 0; column < columns; ++column)
            {
                // One maximum per column checks the column's values without visiting each cell.
                if (deslick_max_length(m_deslick, column) > m_properties->GetCapacity(column))
                {
                    KELVO_TRACE(1, "A value of column %u is longer than the column", unsigned(column));
                    ThrowInvalidTemporaryTableData();
                }
            }
            KELVO_ASSERT(0 == m_slickDataMap.size());
            const std::uint64_t cells = columns * m_numRows;
            m_slickDataMap.resize(KELVO_NUMERIC_CAST(std::uint32_t, cells));
            deslick_map(m_deslick, m_slickDataMap.data());
        }
        catch (...)
        {
            // Puts the block back to having neither decoder nor cell table, so IsReadable is false
            // and a further PrepareRead meets its asserts.
            ReleaseDecoder();
            m_slickDataMap.clear();
            KELVO_RETHROW();
        }
    }

    void RowBlock::Reset()
    {
        m_numRows = 0;
        m_startRowNum = 0;
        m_isOpenForWrite = true;
        m_columnsWritten.assign(m_columnsWritten.size(), true);
        // Uncompressed, the memory and m_definedBytes stay as they are; AppendRow zeroes or
        // overwrites each row as it is reopened.
        if (!m_properties->IsCompressed())
        {
            m_writeRowOffset = 0;
            m_currentRowOffset = 0;
            m_currentRowIndex = -1;
            return;
        }
        KELVO_ASSERT(NULL == m_enslick);
        m_writableRows = 0;
        m_encoderMemoryUsed = 0;
        // Swapping with an empty vector gives the memory back, where clear would keep the
        // capacity.
        std::vector<std::uint8_t>().swap(m_compSlickData);
        std::vector<ValRef>().swap(m_slickDataMap);
        ReleaseDecoder();
    }

    void RowBlock::SetRowRange(std::uint64_t in_startRow, std::uint32_t in_rowCount)
    {
        // Tested before the count is stored, so that the block does not claim rows beyond its
        // memory.
        if (!m_properties->IsCompressed() && (in_rowCount > m_properties->GetRowsPerBlock()))
        {
            KELVO_TRACE(1, "%u rows do not fit a block of %u", in_rowCount, m_properties->GetRowsPerBlock());
            ThrowInvalidTemporaryTableData();
        }
        m_startRowNum = in_startRow;
        m_numRows = in_rowCount;
        m_currentRowIndex = -1;
        if (!m_properties->IsCompressed() && m_dataBlock)
        {
            // Rows nobody opened or read read as zeroed rows, never as what the heap held.
            const std::size_t needed = std::size_t(in_rowCount) * m_properties->GetMaxRowSize();
            if (needed > m_definedBytes)
            {
                // With 200 bytes defined and 5 rows of 100 claimed, bytes 200 to 499 are zeroed.
                std::memset(m_dataBlock.get() + m_definedBytes, 0, needed - m_definedBytes);
                m_definedBytes = needed;
            }
        }
        ValidateRows();
    }

    void RowBlock::ValidateRows() const
    {
        if (m_properties->IsCompressed() || (0 == m_numRows))
        {
            return;
        }
        const std::uint64_t rowSize = m_properties->GetMaxRowSize();
        // Without row memory the size is 0, so rows claimed before GetBuffer or PrepareWrite has
        // allocated it are rejected here.
        if (m_dataBlockSize < std::uint64_t(m_numRows) * rowSize)
        {
            ThrowInvalidTemporaryTableData();
        }
        for (std::uint32_t row = 0; row < m_numRows; ++row)
        {
            m_properties->Validate(m_dataBlock.get() + std::uint64_t(row) * rowSize);
        }
    }

    // Tells whether the means to write exist, not whether room is left: a closed or full
    // uncompressed block still answers true.
    bool RowBlock::IsWritable() const
    {
        return !m_properties->IsCompressed() || (NULL != m_enslick);
    }

    bool RowBlock::IsReadable() const
    {
        return !m_properties->IsCompressed() || (NULL != m_deslick);
    }
}

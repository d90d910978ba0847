/*
 * Appends rows to the row blocks of a swap manager and reads them back cell by cell. AppendRow, or
 * a Move that finds a row, sets the current block and row; RetrieveData and WriteData work on that
 * pair, so one of the two must come first. A long value can be split: its first bytes lie in the
 * row's cell, and the rest is reached through a bookmark in a cache table or through a source that
 * a derived class supplies. Cells can be written from AppendRow until the next Move, ResetPosition
 * or CloseCursor.
 */
#include "DSI/TemporaryTable/TemporaryTable.h"

#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/TemporaryTable/ISwapAssistant.h"
#include "DSI/TemporaryTable/LongDataCacheTable.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/RowBlockProperties.h"
#include "DSI/TemporaryTable/RowProperties.h"
#include "DSI/TemporaryTable/SwapManager.h"
#include "DSI/TemporaryTable/TemporaryTableErrors.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    namespace
    {
        // Rows are laid out by m_layoutColumns when the description sets it, and otherwise by the
        // columns the table reports. The bookmark column is lent as a raw pointer and stays owned
        // by the description.
        std::unique_ptr<SwapManager> MakeSwapManager(
            IMemoryContext* in_memoryContext,
            const TemporaryTableInfo& in_info,
            std::uint32_t in_longDataWidth,
            std::uint64_t in_hintBlockSize,
            std::uint32_t in_minBlockCount,
            std::unique_ptr<ISwapAssistant> in_swapAssistant,
            bool in_useCompression,
            MemoryManager* in_memoryManager)
        {
            return std::make_unique<SwapManager>(
                in_memoryContext,
                in_hintBlockSize,
                (nullptr != in_info.m_layoutColumns) ? in_info.m_layoutColumns : in_info.m_columns,
                in_info.m_bookmarkColumn.get(),
                in_longDataWidth,
                in_minBlockCount,
                std::move(in_swapAssistant),
                in_useCompression,
                in_memoryManager);
        }
    }

    TemporaryTable::TemporaryTable(
        IMemoryContext* in_memoryContext,
        std::unique_ptr<TemporaryTableInfo> in_info,
        std::uint32_t in_longDataWidth,
        std::uint64_t in_hintBlockSize,
        std::uint32_t in_minBlockCount,
        std::unique_ptr<ISwapAssistant> in_swapAssistant,
        bool in_useCompression,
        MemoryManager* in_memoryManager) :
        m_info(std::move(in_info))
    {
        // in_info is empty after the move in the initializer list, so everything from here on goes
        // through the member.
        KELVO_ASSERT(m_info);
        // A throw here destroys m_info with the half-built table.
        m_swapManager = MakeSwapManager(
            in_memoryContext,
            *m_info,
            in_longDataWidth,
            in_hintBlockSize,
            in_minBlockCount,
            std::move(in_swapAssistant),
            in_useCompression,
            in_memoryManager);
    }

    TemporaryTable::~TemporaryTable()
    {
        // The swap manager first: its blocks describe rows of the description's columns.
        m_swapManager.reset();
        // Reverse order of declaration would destroy the two members the same way; the explicit
        // resets keep that order even if the declarations are rearranged.
        m_info.reset();
    }

    void TemporaryTable::CloseCursor()
    {
        // The pointer is borrowed from the swap manager, so it is dropped before Reset and
        // FreePool act on the blocks.
        m_currentBlock = nullptr;
        m_currentRow = 0;
        m_hasMoved = false;
        m_isAppending = false;
        m_swapManager->Reset();
        m_swapManager->FreePool();
    }

    // Valid indexes run from 0 to the count less one: with 3 columns, 2 passes and 3 throws. The
    // count is that of the reported columns; the bookmark cell is read straight from the block and
    // does not pass through here.
    void TemporaryTable::CheckColumn(std::uint16_t in_column) const
    {
        if (in_column >= m_info->m_columns->GetColumnCount())
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
    }

    // The flag list may be shorter than the column list, or empty: a column without an entry
    // counts as not cached.
    bool TemporaryTable::IsCachedLongColumn(std::uint16_t in_column) const
    {
        return (in_column < m_info->m_isLongDataCached.size()) && m_info->m_isLongDataCached[in_column];
    }

    bool TemporaryTable::RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        if (nullptr == m_currentBlock)
        {
            ThrowTemporaryTableError(Support::MessageKeys::CannotAccessDataWithCursor);
        }
        KELVO_ASSERT(io_data);
        KELVO_ASSERT(in_offset >= 0);
        CheckColumn(in_column);
        if (!IsCachedLongColumn(in_column))
        {
            return m_currentBlock->RetrieveData(m_currentRow, in_column, io_data, in_offset, in_maxSize);
        }
        return RetrieveCachedLongData(in_column, io_data, in_offset, in_maxSize);
    }

    // Serves a piece from the row's prefix when it can and otherwise follows the bookmark. With
    // 256 bytes kept of a 1000-byte value, offset 0 and size 100 are answered by the row. Offset
    // 200 and size 100 get only 56 bytes there, which reach byte 256, so the piece is read again
    // from the cache.
    bool TemporaryTable::RetrieveCachedLongData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        const std::uint32_t kept = m_currentBlock->GetProperties()->GetCapacity(in_column);
        // RetrieveData has asserted that the offset is not negative, so the cast keeps its value.
        // An offset at or past the prefix skips the row.
        if (std::uint32_t(in_offset) < kept)
        {
            if (m_currentBlock->RetrieveData(m_currentRow, in_column, io_data, in_offset, in_maxSize))
            {
                // The piece ended inside the prefix the row keeps.
                KELVO_ASSERT(std::uint64_t(in_offset) + io_data->GetLength() < kept);
                return true;
            }
            // A NULL cell means that the whole value is NULL, so this is settled before the length
            // is looked at.
            if (io_data->IsNull())
            {
                return false;
            }
            if (std::uint64_t(in_offset) + io_data->GetLength() < kept)
            {
                // A value shorter than the cell is all in the row.
                return false;
            }
            // The piece reached the end of the prefix: the cache has the rest of the value.
        }
        // Without a bookmark holder the rest of the value cannot be located: the result is set to
        // NULL and no further piece is announced.
        if (!m_info->m_bookmarkData)
        {
            io_data->SetNull(true);
            return false;
        }
        Support::SqlData* const bookmark = m_info->m_bookmarkData.get();
        // The holder is shared by all calls, so a NULL state from an earlier use is cleared before
        // the bookmark is read into it.
        bookmark->SetNull(false);
        m_currentBlock->RetrieveData(m_currentRow, m_info->m_bookmarkColumnIndex, bookmark, 0, m_info->m_bookmarkLength);
        if (m_info->m_longDataCacheTable)
        {
            // The offset is passed on unchanged because the cache holds the whole value, prefix
            // included, and so counts from the same start.
            return m_info->m_longDataCacheTable->RetrieveAtBookmark(*bookmark, in_column, io_data, in_offset, in_maxSize);
        }
        return RetrieveDataFromSource(in_column, io_data, in_offset, in_maxSize);
    }

    bool TemporaryTable::GetRowCount(std::uint64_t& out_rowCount)
    {
        out_rowCount = m_swapManager->GetRowCount();
        return true;
    }

    IColumns* TemporaryTable::GetSelectColumns()
    {
        return m_info->m_columns;
    }

    // Ends the writing of the last appended row even when no row is found. When one is found,
    // MoveToRow brings in its block, which may differ from the one held until now.
    bool TemporaryTable::Move(std::int32_t in_direction, std::int64_t in_offset)
    {
        m_isAppending = false;
        const bool found = MoveCursor(in_direction, in_offset, m_swapManager->GetRowCount(), m_hasMoved, m_currentRow);
        if (found)
        {
            m_swapManager->MoveToRow(m_currentBlock, m_currentRow, true);
            return true;
        }
        // The block last read may be given up now.
        m_swapManager->ReleaseRowBlock(nullptr);
        m_currentBlock = nullptr;
        return false;
    }

    void TemporaryTable::AppendRow()
    {
        RowBlock* const block = m_swapManager->AppendRow();
        m_currentBlock = block;
        // Taken after the append, so that a caller can ask IsLastBlockFull before it appends the
        // next row.
        m_isLastBlockFull = block->GetRowCount() >= block->GetWritableRowCount();
        // Rows are numbered from 0 and the new one is the last: after the third append the current
        // row is 2. m_hasMoved is left alone, so a first Move after the appends still starts
        // before the first row.
        m_currentRow = m_swapManager->GetRowCount() - 1;
        m_isAppending = true;
        if (m_info->m_longDataCacheTable && m_info->m_cacheRowPerRow)
        {
            m_info->m_longDataCacheTable->AppendRow();
        }
    }

    bool TemporaryTable::WriteData(std::uint16_t in_column, Support::SqlData* in_sqlData, IResult* in_source)
    {
        if (nullptr == m_currentBlock)
        {
            ThrowTemporaryTableError(Support::MessageKeys::CannotAccessDataWithCursor);
        }
        // A Move also leaves a current block behind, so the null test above is not enough to tell
        // that the row is open for writing.
        if (!m_isAppending)
        {
            ThrowTemporaryTableInvalidOperation("TemporaryTable::WriteData", __FILE__, __LINE__);
        }
        KELVO_ASSERT(in_sqlData);
        CheckColumn(in_column);
        if (IsCachedLongColumn(in_column) && !in_sqlData->IsNull())
        {
            // The row keeps the first bytes its cell holds; a long column's whole value, and a
            // text that fills the cell, go to the cache too.
            const std::uint32_t kept = m_currentBlock->GetProperties()->GetCapacity(in_column);
            if (nullptr == in_source)
            {
                // An empty value may hold no buffer: it is written as no bytes, not as NULL.
                const std::uint32_t length = std::min(in_sqlData->GetLength(), kept);
                m_currentBlock->WriteData(in_column, RowProperties::CellData(*in_sqlData), length);
            }
            // The test mirrors RetrieveCachedLongData, which takes a value as complete only when
            // it is shorter than the cell. With 256 bytes kept, a text of 255 bytes stays in the
            // row alone, while one of exactly 256 must go to the cache too, because the reader
            // will look for it there.
            if (m_info->m_columns->GetColumn(in_column)->GetMetadata()->IsLOBType() || (in_sqlData->GetLength() >= kept))
            {
                WriteDataToCacheFromSource(in_column, in_column, in_sqlData, in_source);
            }
            return false;
        }
        // Reached by uncached columns and by NULL values of cached ones. Neither has anything to
        // fetch from a source.
        if (nullptr != in_source)
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        m_currentBlock->WriteData(in_column, in_sqlData);
        return false;
    }

    bool TemporaryTable::RetrieveDataFromSource(std::uint16_t, Support::SqlData*, std::int32_t, std::int32_t)
    {
        // The helper is marked [[noreturn]], so a bool function may end here without a return
        // statement.
        ThrowTemporaryTableInvalidOperation("RetrieveDataFromSource", __FILE__, __LINE__);
    }

    bool TemporaryTable::WriteDataToCacheFromSource(std::uint16_t, std::uint16_t, Support::SqlData*, IResult*)
    {
        ThrowTemporaryTableInvalidOperation("WriteDataToCacheFromSource", __FILE__, __LINE__);
    }

    std::uint64_t TemporaryTable::GetNumRows() const
    {
        return m_swapManager->GetRowCount();
    }

    // Unlike CloseCursor this keeps the rows. m_currentRow keeps its old number, which means
    // nothing until the next Move or AppendRow sets it.
    void TemporaryTable::ResetPosition()
    {
        m_hasMoved = false;
        m_currentBlock = nullptr;
        m_isAppending = false;
    }
}

/*
 * Keeps rows drawn from a source expression in a temporary table and moves long values out of the
 * rows into a separate cache table. The table information decides at construction which columns
 * are cached and adds a bookmark column that links a row to its cache row. While a row is written,
 * WriteDataToCacheFromSource stores that bookmark once and passes each value to CacheValue, which
 * stages its bytes for the cache to fetch in pieces. FillBlockFromSource pulls rows until the last
 * block is full and then puts the cursor back.
 */
#include "SQLEngine/Executor/TemporaryTable/ETTemporaryTable.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/MemoryManager.h"
#include "DSI/TemporaryTable/LongDataCacheTable.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "SQLEngine/Executor/TemporaryTable/ETMSSwapAssistant.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "DSI/TemporaryTable/ISwapAssistant.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "DSI/DSIDirection.h"
#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr std::uint64_t LONG_DATA_BLOCK_SIZE = 16384;
        constexpr std::uint64_t LONG_DATA_BLOCKS = 4;
    }

    ETLongDataCache::ETLongDataCache() :
        DSI::LongDataCache(*Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance(),
                           *Support::SingletonWrapperT<Support::SqlDataFactory>::GetInstance())
    {
    }

    // Takes its own copy of the bytes, because the same value object is later overwritten as the
    // holder of each piece. A null value is staged as no bytes.
    void ETLongDataCache::Stage(const Support::SqlData* in_value)
    {
        KELVO_ASSERT(in_value);
        const auto* bytes = static_cast<const std::uint8_t*>(in_value->GetBuffer());
        m_staged.assign(bytes, bytes + (in_value->IsNull() ? 0 : in_value->GetLength()));
    }

    bool ETLongDataCache::RetrieveSourceDataToCache(std::uint16_t /*in_column*/, Support::SqlData* io_holder, std::uint64_t in_offset, std::uint32_t in_maxSize)
    {
        KELVO_ASSERT(io_holder);
        KELVO_ASSERT(in_offset <= m_staged.size());
        // With 40000 staged bytes and pieces of 16384, the offsets 0, 16384 and 32768 give 16384,
        // 16384 and 7232 bytes. The first two calls return true for more to come, and the third
        // returns false because 40000 is reached. The count is at most in_maxSize, so the cast to
        // 32 bits below loses nothing.
        const std::uint64_t count = std::min<std::uint64_t>(m_staged.size() - in_offset, in_maxSize);
        // The holder is the one being cached; the piece is copied out of the staged bytes.
        io_holder->SetNull(false);
        io_holder->SetLength(static_cast<std::uint32_t>(count));
        // An empty staging vector may have a null data pointer, which memcpy must not be given
        // even for 0 bytes.
        if (0 != count)
        {
            std::memcpy(io_holder->GetBuffer(), m_staged.data() + in_offset, count);
        }
        return in_offset + count < m_staged.size();
    }

    ETLongDataCacheTable::ETLongDataCacheTable(
        DSI::IMemoryContext* in_memoryRequester,
        std::unique_ptr<DSI::LongDataCachePreparation> in_preparation,
        std::uint64_t in_hintBlockSize,
        std::unique_ptr<DSI::ISwapAssistant> in_swapAssistant,
        bool in_useCompression,
        DSI::MemoryManager* in_memoryManager) :
        DSI::LongDataCacheTable(in_memoryRequester, std::make_unique<ETLongDataCache>(), std::move(in_preparation), in_hintBlockSize,
                                std::move(in_swapAssistant), in_useCompression, in_memoryManager)
    {
    }

    void ETLongDataCacheTable::CacheValue(std::uint16_t in_column, std::uint16_t in_sourceColumn, Support::SqlData* in_value)
    {
        // Staging has to come first: RetrieveSourceDataToCache hands out whatever was staged last,
        // so the other order would store the bytes of the previous value. The cast holds because
        // the constructor gives the base class an ETLongDataCache.
        static_cast<ETLongDataCache&>(GetCache()).Stage(in_value);
        WriteAllData(in_column, in_sourceColumn, in_value);
    }

    ETTemporaryTableInfo::ETTemporaryTableInfo(
        DSI::IColumns* in_columns,
        DSI::IMemoryContext* in_memoryRequester,
        bool in_useCompression,
        DSI::MemoryManager* in_memoryManager,
        bool in_fixedCells) :
        DSI::TemporaryTableInfo(in_columns)
    {
        // Null columns count as none, so both a null pointer and an empty column set end in the
        // assertion before PrepareLongData uses m_columns.
        const std::uint16_t nCols = (nullptr != in_columns) ? in_columns->GetColumnCount() : 0;
        KELVO_ASSERT(nCols > 0);
        PrepareLongData(in_memoryRequester, in_useCompression, in_memoryManager, in_fixedCells);
    }

    ETTemporaryTableInfo::ETTemporaryTableInfo(
        DSI::IColumns* in_columns,
        ETRelationalExpr* /*in_source*/,
        bool /*in_forceCache*/,
        DSI::IMemoryContext* in_memoryRequester,
        bool in_useCompression,
        DSI::MemoryManager* in_memoryManager) :
        ETTemporaryTableInfo(in_columns, in_memoryRequester, in_useCompression, in_memoryManager)
    {
        // Set in the body because a delegating constructor may not initialize members itself.
        m_hasSourceRelation = true;
    }

    void ETTemporaryTableInfo::PrepareLongData(
        DSI::IMemoryContext* in_memoryRequester, bool in_useCompression, DSI::MemoryManager* in_memoryManager, bool in_fixedCells)
    {
        std::unique_ptr<DSI::LongDataCachePreparation> preparation = DSI::LongDataCacheTable::Prepare(m_columns, in_fixedCells);
        // Without a column to cache there is neither a cache table nor a bookmark column, and
        // m_isLongDataCached stays unsized. Code that uses any of them has to check
        // m_longDataCacheTable first.
        if (preparation->m_columnMap.empty())
        {
            return;
        }
        m_isLongDataCached.assign(m_columns->GetColumnCount(), false);
        // Texts are cached only when they fill their cell, mostly never: the cache grows only
        // by the rows that use it. A long column's every value is cached, row for row.
        m_cacheRowPerRow = false;
        // One LOB column among the cached ones is enough to turn the row-per-row mode on for the
        // whole table. The loop must run before the preparation is moved into the cache table
        // below.
        for (const auto& [mainColumn, cacheColumn] : preparation->m_columnMap)
        {
            m_isLongDataCached[mainColumn] = true;
            m_cacheRowPerRow = m_cacheRowPerRow || m_columns->GetColumn(mainColumn)->GetMetadata()->IsLOBType();
        }
        // Needs the flags the loop has just set, since only cached columns are widened.
        LayOutTextOneLonger();
        DSI::MemoryManager& memory = (nullptr != in_memoryManager) ? *in_memoryManager : DSI::MemoryManager::GetInstance();
        m_longDataCacheTable = std::make_unique<ETLongDataCacheTable>(
            in_memoryRequester, std::move(preparation), LONG_DATA_BLOCK_SIZE,
            std::make_unique<ETMSSwapAssistant>(memory.GetInMemoryBlockLimit(LONG_DATA_BLOCKS), in_memoryManager), in_useCompression,
            in_memoryManager);
        m_bookmarkLength = static_cast<std::uint16_t>(m_longDataCacheTable->GetBookmarkSize());
        std::unique_ptr<Support::SqlTypeMetadata> metadata =
            Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance()->CreateNewSqlTypeMetadata(SQL_BINARY, false);
        metadata->SetLength(m_bookmarkLength);
        // The value is created from the metadata while this method still owns it; two lines on it
        // moves into the bookmark column.
        m_bookmarkData = Support::SingletonWrapperT<Support::SqlDataFactory>::GetInstance()->CreateNewSqlData(metadata.get());
        m_bookmarkData->SetLength(m_bookmarkLength);
        m_bookmarkColumn = std::make_unique<DSI::DSIResultSetColumn>(std::move(metadata), std::make_unique<DSI::DSIColumnMetadata>());
        // The bookmark cell follows the last real column: with 5 columns, numbered 0 to 4, it has
        // index 5.
        m_bookmarkColumnIndex = m_columns->GetColumnCount();
    }

    void ETTemporaryTableInfo::LayOutTextOneLonger()
    {
        // A text's (or binary value's) cell holds one character (byte) more than the column
        // declares: a value of the declared length (every CHAR or BINARY value) never fills
        // it, and only a longer one, cut where the cell ends, goes to the cache.
        auto layout = std::make_unique<DSI::DSIResultSetColumns>();
        bool isWidened = false;
        for (std::uint16_t column = 0; column < m_columns->GetColumnCount(); ++column)
        {
            const DSI::IColumn* const source = m_columns->GetColumn(column);
            // A clone is widened, so the caller's column description keeps its declared length. A
            // cached text column of length 10 gets a cell of 11: a value of 10 characters leaves
            // one free, while a value of 11 or more fills it.
            std::unique_ptr<Support::SqlTypeMetadata> type = source->GetMetadata()->Clone();
            if (m_isLongDataCached[column] && !type->IsLOBType())
            {
                type->SetLength(type->GetLength() + 1);
                isWidened = true;
            }
            const DSI::DSIColumnMetadata* const description = source->GetColumnMetadata();
            layout->AddColumn(std::make_unique<DSI::DSIResultSetColumn>(
                std::move(type),
                (nullptr != description) ? std::make_unique<DSI::DSIColumnMetadata>(*description) : std::make_unique<DSI::DSIColumnMetadata>()));
        }
        // The new layout holds all columns in their old order, so indexes mean the same in both.
        // It is adopted only when a cell grew; otherwise it is dropped here and m_layoutColumns
        // stays as it was.
        if (isWidened)
        {
            m_ownedLayoutColumns = std::move(layout);
            m_layoutColumns = m_ownedLayoutColumns.get();
        }
    }

    ETTemporaryTable::ETTemporaryTable(
        DSI::IMemoryContext* in_memoryRequester,
        std::unique_ptr<ETTemporaryTableInfo> in_info,
        ETRelationalExpr* in_source,
        std::uint64_t in_hintBlockSize,
        std::uint32_t in_minBlockCount,
        std::unique_ptr<DSI::ISwapAssistant> in_swapAssistant,
        bool in_useCompression,
        DSI::MemoryManager* in_memoryManager) :
        DSI::TemporaryTable(in_memoryRequester, std::move(in_info), s_maxCachedLOBSize, in_hintBlockSize, in_minBlockCount,
                            std::move(in_swapAssistant), in_useCompression, in_memoryManager),
        m_srcRelExpr(in_source)
    {
    }

    ETTemporaryTable::~ETTemporaryTable() = default;

    bool ETTemporaryTable::WriteDataToCacheFromSource(std::uint16_t in_column, std::uint16_t in_sourceColumn, Support::SqlData* in_sqlData, DSI::IResult* in_source)
    {
        KELVO_ASSERT(in_sqlData);
        DSI::TemporaryTableInfo& info = GetInfo();
        KELVO_ASSERT(info.m_longDataCacheTable);
        DSI::LongDataCacheTable& cache = *info.m_longDataCacheTable;
        // Several cached cells of one row share one cache row. If columns 2 and 4 of row 7 are
        // both cached, the call for column 2 stores the bookmark and sets m_lastBookmarkedRow to
        // 7, and the call for column 4 skips this part.
        if (m_lastBookmarkedRow != GetCurrentRow())
        {
            // In the row-per-row mode no cache row is added here, as a second one would break the
            // pairing of table rows and cache rows. In the other mode it must be appended before
            // the bookmark is taken, so that the bookmark names the new row.
            if (!info.m_cacheRowPerRow)
            {
                cache.AppendRow();
            }
            cache.GetBookmark(info.m_bookmarkData->GetBuffer(), info.m_bookmarkLength);
            GetCurrentBlock()->WriteData(info.m_bookmarkColumnIndex, info.m_bookmarkData->GetBuffer(), info.m_bookmarkLength);
            m_lastBookmarkedRow = GetCurrentRow();
        }
        // With a source result only the bookmark above is recorded and the value itself is not
        // cached.
        if (nullptr == in_source)
        {
            const auto mapped = m_columnIndexMap.find(in_column);
            // The information of every engine table builds its cache table as an ETLongDataCacheTable.
            static_cast<ETLongDataCacheTable&>(cache).CacheValue(
                in_column, (mapped == m_columnIndexMap.end()) ? in_sourceColumn : mapped->second, in_sqlData);
        }
        return false;
    }

    // Rows are numbered from 0 again after this. If the last bookmarked row was 0, a new row 0
    // would pass for bookmarked already and get no bookmark of its own.
    void ETTemporaryTable::CloseCursor()
    {
        // The rows are emptied: the next first row is bookmarked anew.
        m_lastBookmarkedRow = UINT64_MAX;
        DSI::TemporaryTable::CloseCursor();
    }

    void ETTemporaryTable::SetMappedIndex(std::uint16_t in_columnIndex, std::uint16_t in_sourceColumn)
    {
        // A column can be mapped once only; a second mapping fails instead of replacing the first.
        KELVO_ASSERT(m_columnIndexMap.end() == m_columnIndexMap.find(in_columnIndex));
        m_columnIndexMap[in_columnIndex] = in_sourceColumn;
    }

    std::uint16_t ETTemporaryTable::GetSourceColumn(std::uint16_t in_column) const
    {
        const auto found = m_columnIndexMap.find(in_column);
        return (found == m_columnIndexMap.end()) ? in_column : found->second;
    }

    bool ETTemporaryTable::FillBlockFromSource()
    {
        KELVO_ASSERT(m_srcRelExpr);
        DSI::IColumns* columns = GetInfo().m_columns;
        // The requests are built once and reused for each row, which is why value and offset are
        // reset before every read. They are indexed by table column, while the read itself goes to
        // the column GetSourceColumn names.
        if (m_dataRequests.empty())
        {
            for (std::uint16_t column = 0; column < columns->GetColumnCount(); ++column)
            {
                m_dataRequests.emplace_back(columns->GetColumn(column)->GetMetadata(), false);
                m_dataRequests.back().SetMaxSize(-1);
            }
        }
        // Both are saved before the loop, because appending rows moves the cursor.
        const bool hadMoved = m_hasMoved;
        const std::uint64_t row = m_currentRow;
        bool copied = false;
        const ETMoveRequest next{DSI::DSI_DIR_NEXT, 1};
        while (m_srcRelExpr->Move(next))
        {
            AppendRow();
            copied = true;
            for (std::uint16_t column = 0; column < columns->GetColumnCount(); ++column)
            {
                ETDataRequest& request = m_dataRequests[column];
                ClearRequestValue(request);
                request.SetOffset(0);
                m_srcRelExpr->RetrieveData(GetSourceColumn(column), request);
                WriteData(column, request.GetSqlData(), nullptr);
            }
            // Tested after the row is completely written and before the source moves again, so the
            // row that fills the block is kept and the next one stays in the source for the
            // following call.
            if (IsLastBlockFull())
            {
                break;
            }
        }
        if (hadMoved)
        {
            Move(DSI::TEMP_TABLE_ABSOLUTE, static_cast<std::int64_t>(row));
        }
        else
        {
            // A reader that had not moved yet is put back before the first row; left on the last
            // appended row, its next move would miss the rows just added.
            ResetPosition();
        }
        // False means that the source had no further row; a partly filled last block still returns
        // true.
        return copied;
    }
}

/*
 * Stores the long values of a main table apart from its cells: the bytes go into a LongDataCache,
 * and this side table keeps the indicators that locate them, row by row. Prepare selects the main
 * columns concerned and gives them their own numbering, which GetMappedColumn applies on both
 * writing and reading. WriteAllData caches a value and stores its indicator; RetrieveData reads
 * the indicator of the current row and then the bytes. Both pass through the cache's single
 * indicator holder. Bookmarks are row numbers that bring the cursor back to a row.
 */
#include "DSI/TemporaryTable/LongDataCacheTable.h"

#include <cstring>

#include <sqlext.h>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "DSI/TemporaryTable/ISwapAssistant.h"
#include "DSI/TemporaryTable/LongDataCache.h"
#include "DSI/TemporaryTable/TemporaryTableErrors.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "Support/Assertions.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "tools/PrintBuffer.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::DSI
{
    LongDataCachePreparation::LongDataCachePreparation() : m_columns(std::make_unique<DSIResultSetColumns>())
    {
    }

    LongDataCachePreparation::~LongDataCachePreparation() = default;

    namespace Impl
    {
        // Holds the preparation in a base class because TemporaryTable's constructor arguments
        // already read m_columnMapping. This base must stay ahead of TemporaryTable in the base
        // list; a data member of LongDataCacheTable would be initialised too late.
        LongDataCachePreparationHolder::LongDataCachePreparationHolder(std::unique_ptr<LongDataCachePreparation> in_preparation) :
            m_columnMapping(std::move(in_preparation))
        {
            KELVO_ASSERT(m_columnMapping);
        }

        LongDataCachePreparationHolder::~LongDataCachePreparationHolder() = default;
    }

    std::unique_ptr<LongDataCachePreparation> LongDataCacheTable::Prepare(const IColumns* in_columns, bool in_withText)
    {
        KELVO_ASSERT(in_columns);
        auto preparation = std::make_unique<LongDataCachePreparation>();
        const std::uint16_t count = in_columns->GetColumnCount();
        for (std::uint16_t column = 0; column < count; ++column)
        {
            const IColumn* const source = in_columns->GetColumn(column);
            const Support::SqlTypeMetadata* const type = source->GetMetadata();
            // A server's text or binary value is declared shorter than it may be.
            const bool isText = in_withText && !type->IsLOBType() && type->IsCharacterOrBinaryType();
            if (!type->IsLOBType() && !isText)
            {
                continue;
            }
            // The map's size is the next free number, so cache columns run from 0 without gaps in
            // main-column order. For an integer, a LOB and a text column with in_withText set,
            // main column 1 maps to 0 and 2 maps to 1; without in_withText only the LOB is mapped.
            const auto cacheColumn = static_cast<std::uint16_t>(preparation->m_columnMap.size());
            preparation->m_columnMap.emplace(column, cacheColumn);
            const DSIColumnMetadata* const columnMetadata = source->GetColumnMetadata();
            std::unique_ptr<Support::SqlTypeMetadata> cacheType;
            if (isText)
            {
                // The cache column holds the value's indicator, whatever length the text
                // or binary column declares.
                cacheType = Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance()->CreateNewSqlTypeMetadata(
                    SQL_BINARY, false);
                cacheType->SetLength(LongDataCache::INDICATOR_SIZE);
            }
            else
            {
                cacheType = type->Clone();
            }
            // Exactly one column is added per map entry and in the same order, so a mapped number
            // is also the index in m_columns. A source column without column metadata gets a
            // default one.
            preparation->m_columns->AddColumn(std::make_unique<DSIResultSetColumn>(
                std::move(cacheType),
                (nullptr != columnMetadata) ? std::make_unique<DSIColumnMetadata>(*columnMetadata) : std::make_unique<DSIColumnMetadata>()));
        }
        return preparation;
    }

    // TemporaryTable's info receives a plain pointer to the columns, which the preparation
    // continues to own. As the earlier base, the holder is destroyed after TemporaryTable, so the
    // columns outlive it.
    LongDataCacheTable::LongDataCacheTable(
        IMemoryContext* in_memoryContext,
        std::unique_ptr<LongDataCache> in_cache,
        std::unique_ptr<LongDataCachePreparation> in_preparation,
        std::uint64_t in_hintBlockSize,
        std::unique_ptr<ISwapAssistant> in_swapAssistant,
        bool in_useCompression,
        MemoryManager* in_memoryManager) :
        Impl::LongDataCachePreparationHolder(std::move(in_preparation)),
        TemporaryTable(in_memoryContext,
                       std::make_unique<TemporaryTableInfo>(m_columnMapping->m_columns.get()),
                       s_maxCachedLOBSize,
                       in_hintBlockSize,
                       1,
                       std::move(in_swapAssistant),
                       in_useCompression,
                       in_memoryManager),
        m_cache(std::move(in_cache))
    {
        KELVO_ASSERT(m_cache);
    }

    LongDataCacheTable::~LongDataCacheTable() = default;

    std::uint16_t LongDataCacheTable::GetMappedColumn(std::uint16_t in_mainColumn) const
    {
        const auto found = m_columnMapping->m_columnMap.find(in_mainColumn);
        // Columns that Prepare passed over have no entry; asking for one throws.
        if (m_columnMapping->m_columnMap.end() == found)
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        return found->second;
    }

    // in_mainColumn selects the cell to write, in_sourceColumn is what the cache asks its source
    // for, and the two may differ. in_sqlData is working space for the pieces, so afterwards it
    // holds the last piece, not necessarily the whole value.
    void LongDataCacheTable::WriteAllData(std::uint16_t in_mainColumn, std::uint16_t in_sourceColumn, Support::SqlData* in_sqlData)
    {
        KELVO_ASSERT(in_sqlData);
        const std::uint16_t column = GetMappedColumn(in_mainColumn);
        Support::SqlData* const indicator = m_cache->CacheValue(in_sourceColumn, in_sqlData);
        // The holder belongs to the cache and its content lasts only until the next value is
        // cached or read, so it is stored in the cell at once. An indicator is an ordinary short
        // value, hence the null source.
        TemporaryTable::WriteData(column, indicator, nullptr);
    }

    bool LongDataCacheTable::RetrieveData(std::uint16_t in_mainColumn, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        KELVO_ASSERT(io_data);
        KELVO_ASSERT(in_offset >= 0);
        // The cell is read into the cache's own holder, which replaces the indicator of the last
        // cached value there.
        Support::SqlData* const indicator = m_cache->GetIndicator();
        // The class name is needed, as a plain RetrieveData would call this method again. The
        // indicator is read whole (offset 0, size -1); the caller's offset and size apply to the
        // value in the file.
        TemporaryTable::RetrieveData(GetMappedColumn(in_mainColumn), indicator, 0, -1);
        // CacheValue clears the null flag on each indicator it returns, even for a value of 0
        // bytes, so a NULL cell is not one that WriteAllData filled.
        if (indicator->IsNull())
        {
            ThrowTemporaryTableInvalidOperation("LongDataCacheTable::RetrieveData", __FILE__, __LINE__);
        }
        return m_cache->RetrieveData(indicator, io_data, in_offset, in_maxSize);
    }

    bool LongDataCacheTable::RetrieveAtBookmark(
        const Support::SqlData& in_bookmark,
        std::uint16_t in_mainColumn,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        // Moves the table's own cursor and leaves it there: after reading at a bookmark for row 7,
        // a plain RetrieveData reads row 7 too. The bookmark must name an existing row.
        const bool found = GotoBookmark(in_bookmark.GetBuffer(), in_bookmark.GetLength());
        KELVO_ASSERT(found);
        return RetrieveData(in_mainColumn, io_data, in_offset, in_maxSize);
    }

    void LongDataCacheTable::GetBookmark(void* out_bookmark, std::uint32_t in_size) const
    {
        // The bookmark is the raw 64-bit row number in the machine's byte order, so it means
        // something only for this table and while its rows keep their numbers.
        const std::uint64_t row = GetCurrentRow();
        kelvo_memcpy(out_bookmark, in_size, &row, BOOKMARK_SIZE);
    }

    bool LongDataCacheTable::GotoBookmark(const void* in_bookmark, std::uint32_t in_size)
    {
        KELVO_ASSERT(in_bookmark);
        // A wrong size throws, whereas a row number too large for Move merely answers false.
        if (BOOKMARK_SIZE != in_size)
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        std::uint64_t row = 0;
        std::memcpy(&row, in_bookmark, BOOKMARK_SIZE);
        // Move takes a signed offset, and the cast would make such a number negative, so the
        // cursor is left where it is.
        if (row > std::uint64_t(INT64_MAX))
        {
            return false;
        }
        return Move(TEMP_TABLE_ABSOLUTE, static_cast<std::int64_t>(row));
    }
}

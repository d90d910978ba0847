#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DSI/DSIResultSetColumns.h"
#include "DSI/TemporaryTable/LongDataCache.h"
#include "DSI/TemporaryTable/LongDataCacheTable.h"
#include "DSI/TemporaryTable/TemporaryTable.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "Support/PlatformAbstraction/IFile.h"

namespace Kelvo::SQLEngine
{
    class ETRelationalExpr;

    /// The long-data cache of the engine's tables: each long value is written whole as its
    /// cell is written (the holder already has all of it), so a value is never fetched again
    /// from a source that has moved on.
    class ETLongDataCache : public DSI::LongDataCache
    {
    public:
        ETLongDataCache();

        /// The value the next CacheValue stores (not owned; valid until then).
        void Stage(const Support::SqlData* in_value);

    protected:
        bool RetrieveSourceDataToCache(std::uint16_t in_column, Support::SqlData* io_holder, std::uint64_t in_offset, std::uint32_t in_maxSize) override;

    private:
        std::vector<std::uint8_t> m_staged;
    };

    /// The long-data cache table of the engine's tables: the whole value of a long cell is
    /// copied in from its holder as the cell is written.
    class ETLongDataCacheTable : public DSI::LongDataCacheTable
    {
    public:
        ETLongDataCacheTable(
            DSI::IMemoryContext* in_memoryRequester,
            std::unique_ptr<DSI::LongDataCachePreparation> in_preparation,
            std::uint64_t in_hintBlockSize,
            std::unique_ptr<DSI::ISwapAssistant> in_swapAssistant,
            bool in_useCompression,
            DSI::MemoryManager* in_memoryManager);

        /// Caches the holder's whole value for a main-table column (read from the source
        /// column) and stores its indicator in the current cache row.
        void CacheValue(std::uint16_t in_column, std::uint16_t in_sourceColumn, Support::SqlData* in_value);
    };

    /// The description of an engine table's columns. Long (LOB) columns keep their first
    /// bytes in the row and the whole value in a long-data cache table, addressed by a hidden
    /// bookmark column. The cache is used for every source: reading a value back through the
    /// source's bookmarks would move the source under a table that is still being filled
    /// from it.
    class ETTemporaryTableInfo : public DSI::TemporaryTableInfo
    {
    public:
        /// Over a source result or no source; the column count must be above 0 ("nCols > 0").
        /// The requester, compression flag and memory manager serve the cache table. A text or
        /// binary column's declared length bounds none of its values: in a table of fixed cells
        /// (in_fixedCells), a value that fills its cell is kept whole in the cache too.
        explicit ETTemporaryTableInfo(
            DSI::IColumns* in_columns,
            DSI::IMemoryContext* in_memoryRequester = nullptr,
            bool in_useCompression = false,
            DSI::MemoryManager* in_memoryManager = nullptr,
            bool in_fixedCells = true);

        /// Over a source relation.
        ETTemporaryTableInfo(
            DSI::IColumns* in_columns,
            ETRelationalExpr* in_source,
            bool in_forceCache,
            DSI::IMemoryContext* in_memoryRequester = nullptr,
            bool in_useCompression = false,
            DSI::MemoryManager* in_memoryManager = nullptr);

        bool m_hasSourceRelation = false;

    private:
        void LayOutTextOneLonger();

        std::unique_ptr<DSI::DSIResultSetColumns> m_ownedLayoutColumns;

        void PrepareLongData(DSI::IMemoryContext* in_memoryRequester, bool in_useCompression, DSI::MemoryManager* in_memoryManager, bool in_fixedCells);
    };

    /// A temporary table of the engine that knows the relation its rows come from, maps its
    /// columns to the source's, and can copy further source rows in block by block.
    class ETTemporaryTable : public DSI::TemporaryTable
    {
    public:
        /// The memory manager is the process-wide one unless another is given.
        ETTemporaryTable(
            DSI::IMemoryContext* in_memoryRequester,
            std::unique_ptr<ETTemporaryTableInfo> in_info,
            ETRelationalExpr* in_source,
            std::uint64_t in_hintBlockSize,
            std::uint32_t in_minBlockCount,
            std::unique_ptr<DSI::ISwapAssistant> in_swapAssistant,
            bool in_useCompression,
            DSI::MemoryManager* in_memoryManager = nullptr);

        ~ETTemporaryTable() override;

        void CloseCursor() override;

        /// A column read from another source column (assertion on a second mapping).
        void SetMappedIndex(std::uint16_t in_column, std::uint16_t in_sourceColumn);

        /// Copies source rows until the block receiving them is full; true when a row was
        /// copied. The table's position is kept.
        bool FillBlockFromSource();

        /// Caches the whole long value of the cell just written and, once per row, writes the
        /// row's bookmark into the cache table.
        bool WriteDataToCacheFromSource(std::uint16_t in_column, std::uint16_t in_sourceColumn, Support::SqlData* in_sqlData, DSI::IResult* in_source) override;

    protected:
        std::uint16_t GetSourceColumn(std::uint16_t in_column) const;

        ETRelationalExpr* m_srcRelExpr;
        std::map<std::uint16_t, std::uint16_t> m_columnIndexMap;
        std::vector<ETDataRequest> m_dataRequests;
        /// 64-bit: a table may hold more than 2^32 rows.
        std::uint64_t m_lastBookmarkedRow = UINT64_MAX;
    };
}

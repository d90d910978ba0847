#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "DSI/TemporaryTable/TemporaryTable.h"

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
    class LongDataCache;

    /// The columns of a long-data cache table and the map from a main-table column to its
    /// cache-table column.
    struct LongDataCachePreparation
    {
        LongDataCachePreparation();
        ~LongDataCachePreparation();

        std::unique_ptr<DSIResultSetColumns> m_columns;
        std::map<std::uint16_t, std::uint16_t> m_columnMap;
    };

    namespace Impl
    {
        /// Holds the preparation of a cache table so that its columns are built before, and
        /// outlive, the table over them.
        struct LongDataCachePreparationHolder
        {
            explicit LongDataCachePreparationHolder(std::unique_ptr<LongDataCachePreparation> in_preparation);
            ~LongDataCachePreparationHolder();

            std::unique_ptr<LongDataCachePreparation> m_columnMapping;
        };
    }

    /// The long-data cache of a temporary table: one row per row of the main table (both
    /// tables share row numbers), one column per cached long column of the main table, whose
    /// cells hold the indicators of the values in the LongDataCache. Its rows are addressed by
    /// bookmark; a bookmark is the row number in 8 bytes.
    class LongDataCacheTable : private Impl::LongDataCachePreparationHolder, public TemporaryTable
    {
    public:
        /// Bytes of a bookmark.
        static constexpr std::uint32_t BOOKMARK_SIZE = 8;

        /// The cache-table columns of the long (LOB) columns among in_columns, in order, and
        /// the map to them (assertion "in_columns"). With in_withText, character and binary
        /// columns of a declared length too: a row keeps as much of such a value as its cell
        /// holds, and the cache the whole of one that fills the cell.
        static std::unique_ptr<LongDataCachePreparation> Prepare(const IColumns* in_columns, bool in_withText = false);

        /// A table over the preparation's columns (long-data width 256, a minimum of one
        /// block) and the cache that holds the bytes.
        LongDataCacheTable(
            IMemoryContext* in_memoryContext,
            std::unique_ptr<LongDataCache> in_cache,
            std::unique_ptr<LongDataCachePreparation> in_preparation,
            std::uint64_t in_hintBlockSize,
            std::unique_ptr<ISwapAssistant> in_swapAssistant,
            bool in_useCompression,
            MemoryManager* in_memoryManager = nullptr);

        ~LongDataCacheTable() override;

        /// The cache-table column of a main-table column; a column without one throws
        /// InvalidArgumentException.
        std::uint16_t GetMappedColumn(std::uint16_t in_mainColumn) const;

        /// Caches the whole value and stores its indicator in the current row.
        void WriteAllData(std::uint16_t in_mainColumn, std::uint16_t in_sourceColumn, Support::SqlData* in_sqlData);

        using TemporaryTable::RetrieveData;

        /// A piece of the cached value of a main-table column in the current row; true when
        /// more remains. A NULL indicator throws InvalidOperationException.
        bool RetrieveData(std::uint16_t in_mainColumn, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override;

        /// 8.
        std::uint32_t GetBookmarkSize() const
        {
            return BOOKMARK_SIZE;
        }

        /// Writes the current row's bookmark; a buffer smaller than 8 bytes ends the process
        /// through the checked copy.
        void GetBookmark(void* out_bookmark, std::uint32_t in_size) const;

        /// Positions on the bookmark's row; false when the table has no such row.
        bool GotoBookmark(const void* in_bookmark, std::uint32_t in_size);

        /// Positions on the row of a bookmark read from a main-table row (which must exist)
        /// and reads a piece of the main-table column's cached value there.
        bool RetrieveAtBookmark(const Support::SqlData& in_bookmark, std::uint16_t in_mainColumn, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize);

        LongDataCache& GetCache() const
        {
            return *m_cache;
        }

    private:
        std::unique_ptr<LongDataCache> m_cache;
    };
}

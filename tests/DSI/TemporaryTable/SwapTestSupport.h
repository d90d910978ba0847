/*
 * Supplies a least-recently-used swap assistant, a long-data cache fed by hand, and a temporary
 * table that sends long values through that cache. On a long write the table stages the holder's
 * bytes, has the cache table write them, and stores one bookmark per row in an extra column.
 * MakeLongValueInfo builds the description this relies on: the flags for cached columns, the
 * bookmark column after the real ones, and a cache table over a StagedLongDataCache.
 */
#pragma once

// Swap assistants, long-data caches and tables with long columns for the tests of the swap
// manager, the temporary table and the long-data caches.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <sqlext.h>

#include "../../Support/TypedDataWrapper/ValueTestHelpers.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/TemporaryTable/ISwapAssistant.h"
#include "DSI/TemporaryTable/LongDataCache.h"
#include "DSI/TemporaryTable/LongDataCacheTable.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/TemporaryTable.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "Support/PlatformAbstraction/IFile.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::DSI::SwapTesting
{
    /// Keeps the blocks in service in the order they were last used and gives up the least
    /// recently used one that is neither being appended to nor being read.
    class LruAssistant : public ISwapAssistant
    {
    public:
        // A block enters as the most recently used one and pinned, so ReleaseBlock passes over it
        // until one of the finish calls unpins it. Forgetting it first keeps a single entry for a
        // block that is added twice.
        void AddBlock(RowBlock* in_block) override
        {
            Forget(in_block);
            m_blocks.push_back({in_block, true});
        }

        bool CanAllocateBlock(const RowBlockProperties&) override
        {
            return true;
        }

        std::unique_ptr<ISwapAssistant> Clone() const override
        {
            return std::make_unique<LruAssistant>();
        }

        std::uint64_t GetResidentBlockCount() const override
        {
            return m_blocks.size();
        }

        // A hit moves the block to the back and pins it again. With A, B, C in the list and the
        // row in A, the order becomes B, C, A, and the next release looks at B first. A miss
        // returns null and changes nothing.
        RowBlock* RetrieveBlock(std::uint64_t in_row) override
        {
            for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it)
            {
                if (it->block->HasRow(in_row))
                {
                    // Copied out before the erase, which destroys the element and invalidates the
                    // iterator.
                    Entry entry{it->block, true};
                    m_blocks.erase(it);
                    m_blocks.push_back(entry);
                    return entry.block;
                }
            }
            return nullptr;
        }

        void OnFinishAppending(RowBlock* in_block) override
        {
            Unpin(in_block);
        }

        void OnFinishRetrieving(RowBlock* in_block) override
        {
            Unpin(in_block);
        }

        // The scan starts at the front, so the first unpinned entry is the least recently used.
        // Its entry goes too, and RetrieveBlock can't find the block again until AddBlock is
        // called. The result is null when the list is empty or all entries are pinned.
        RowBlock* ReleaseBlock() override
        {
            for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it)
            {
                if (!it->pinned)
                {
                    RowBlock* const block = it->block;
                    m_blocks.erase(it);
                    ++m_released;
                    return block;
                }
            }
            return nullptr;
        }

        // Drops the entries without touching the blocks; m_released keeps its total.
        void Reset() override
        {
            m_blocks.clear();
        }

        std::uint64_t m_released = 0;

    private:
        struct Entry
        {
            RowBlock* block;
            // A flag, not a count: one finish call ends the pin however often the block was
            // retrieved.
            bool pinned;
        };

        void Forget(RowBlock* in_block)
        {
            m_blocks.remove_if([in_block](const Entry& in_entry) { return in_entry.block == in_block; });
        }

        // The entry keeps its place, so finishing with a block doesn't count as a use. A block
        // that isn't listed is ignored.
        void Unpin(RowBlock* in_block)
        {
            for (Entry& entry : m_blocks)
            {
                if (entry.block == in_block)
                {
                    entry.pinned = false;
                }
            }
        }

        std::list<Entry> m_blocks;
    };

    // Installing the services on each call lets callers use the factory without any setup of their
    // own.
    inline Support::SqlDataFactory& DataFactory()
    {
        Support::Testing::InstallTypedDataServices();
        return *Support::SingletonWrapperT<Support::SqlDataFactory>::GetInstance();
    }

    /// A long-data cache whose source is the value the test hands it just before caching.
    class StagedLongDataCache : public LongDataCache
    {
    public:
        explicit StagedLongDataCache(std::unique_ptr<Support::IFile> in_file = nullptr) :
            LongDataCache(Support::Testing::MetadataFactory(), DataFactory(), std::move(in_file))
        {
        }

        // Copies the bytes, so the caller's buffer need only last for this call. A new value
        // replaces the old one, which must therefore be cached before the next is staged.
        void Stage(const void* in_value, std::size_t in_length)
        {
            m_staged.assign(static_cast<const char*>(in_value), in_length);
        }

        // Offsets asked for, in call order; they run on across staged values because Stage doesn't
        // clear them.
        std::vector<std::uint64_t> m_pieceOffsets;

    protected:
        // Returns whether bytes remain after this piece. For 700 staged bytes and a maximum of
        // 300, offsets 0, 300 and 600 give 300, 300 and 100 bytes and return true, true, false. An
        // empty value gives one piece that is zero-length but not NULL.
        bool RetrieveSourceDataToCache(std::uint16_t, Support::SqlData* io_holder, std::uint64_t in_offset, std::uint32_t in_maxSize) override
        {
            m_pieceOffsets.push_back(in_offset);
            // The subtraction is unsigned, so in_offset must be at most the staged size.
            const std::uint64_t remaining = m_staged.size() - in_offset;
            const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, in_maxSize));
            io_holder->SetNull(false);
            io_holder->SetLength(count);
            if (0 != count)
            {
                std::memcpy(io_holder->GetBuffer(), m_staged.data() + in_offset, count);
            }
            return in_offset + count < m_staged.size();
        }

    private:
        std::string m_staged;
    };

    /// A temporary table whose long columns go to a long-data cache table, as the execution
    /// tree's tables arrange them: the row keeps a bookmark into the cache table.
    class LongValueTable : public TemporaryTable
    {
    public:
        using TemporaryTable::TemporaryTable;

        // The first long column written in a row stores the bookmark and later ones skip it. In
        // row 4, the first write finds a value other than 5, stores the bookmark and sets 5; a
        // second long column then finds 5 and leaves the bookmark alone.
        bool WriteDataToCacheFromSource(std::uint16_t in_column, std::uint16_t in_sourceColumn, Support::SqlData* in_sqlData, IResult*) override
        {
            LongDataCacheTable& cache = *GetInfo().m_longDataCacheTable;
            const std::vector<std::uint8_t> value(static_cast<const std::uint8_t*>(in_sqlData->GetBuffer()),
                                                  static_cast<const std::uint8_t*>(in_sqlData->GetBuffer()) + in_sqlData->GetLength());
            // The cast holds only if the cache table was built over a StagedLongDataCache, as
            // MakeLongValueInfo does.
            static_cast<StagedLongDataCache&>(cache.GetCache()).Stage(value.data(), value.size());
            cache.WriteAllData(in_column, in_sourceColumn, in_sqlData);
            if (m_bookmarkedRow != GetCurrentRow() + 1)
            {
                std::uint8_t bookmark[LongDataCacheTable::BOOKMARK_SIZE];
                cache.GetBookmark(bookmark, sizeof(bookmark));
                GetCurrentBlock()->WriteData(GetInfo().m_bookmarkColumnIndex, bookmark, sizeof(bookmark));
                m_bookmarkedRow = GetCurrentRow() + 1;
            }
            return false;
        }

    private:
        /// The row whose bookmark is written, plus one (0: none).
        std::uint64_t m_bookmarkedRow = 0;
    };

    inline std::unique_ptr<IColumn> MakeColumn(std::int16_t in_sqlType, std::int64_t in_length = 0)
    {
        std::unique_ptr<Support::SqlTypeMetadata> metadata = Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(in_sqlType);
        if (0 != in_length)
        {
            metadata->SetLength(in_length);
        }
        return std::make_unique<DSIResultSetColumn>(std::move(metadata), std::make_unique<DSIColumnMetadata>());
    }

    /// The description of a table over the columns whose long columns are cached in a
    /// long-data cache table; null cache table when no column is long.
    inline std::unique_ptr<TemporaryTableInfo> MakeLongValueInfo(
        IColumns* in_columns,
        IMemoryContext* in_context,
        std::uint64_t in_hintBlockSize,
        bool in_compressed,
        MemoryManager* in_memory,
        std::unique_ptr<ISwapAssistant> in_cacheAssistant,
        std::unique_ptr<Support::IFile> in_cacheFile = nullptr)
    {
        auto info = std::make_unique<TemporaryTableInfo>(in_columns);
        std::unique_ptr<LongDataCachePreparation> preparation = LongDataCacheTable::Prepare(in_columns);
        if (preparation->m_columnMap.empty())
        {
            // With no long column, the assistant and file passed in are destroyed unused on
            // return.
            return info;
        }
        info->m_isLongDataCached.assign(in_columns->GetColumnCount(), false);
        // This has to run before the preparation, and the map with it, is moved into the cache
        // table below.
        for (const auto& [mainColumn, cacheColumn] : preparation->m_columnMap)
        {
            info->m_isLongDataCached[mainColumn] = true;
        }
        info->m_bookmarkColumn = MakeColumn(SQL_BINARY, LongDataCacheTable::BOOKMARK_SIZE);
        info->m_bookmarkLength = LongDataCacheTable::BOOKMARK_SIZE;
        // One past the last real column: with columns 0 and 1, the bookmark is column 2.
        info->m_bookmarkColumnIndex = in_columns->GetColumnCount();
        info->m_bookmarkData = DataFactory().CreateNewSqlData(info->m_bookmarkColumn->GetMetadata());
        info->m_longDataCacheTable = std::make_unique<LongDataCacheTable>(
            in_context, std::make_unique<StagedLongDataCache>(std::move(in_cacheFile)), std::move(preparation), in_hintBlockSize,
            std::move(in_cacheAssistant), in_compressed, in_memory);
        return info;
    }
}

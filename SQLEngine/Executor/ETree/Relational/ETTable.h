#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IResult.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class IMemoryContext;
    class MemoryManager;
}

namespace Kelvo::SQLEngine
{
    class DSIExtResultSet;
    class ETTemporaryTable;

    /// A table of the data engine as a leaf of an execution tree, and the target of the
    /// statements that write to it.
    class ETTable : public ETRelationalExpr
    {
    public:
        /// Retains the table; a null table or one without columns raises
        /// SEInvalidArgumentException. With in_supplyNullRow, requests while no row is
        /// current give NULL (the inner side of an outer join).
        ETTable(Support::SharedPtr<DSIExtResultSet> in_table, bool in_supplyNullRow);
        ~ETTable() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_TABLE;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// SEInvalidOperationException ("GetChild").
        ETNode* GetChild(std::size_t in_index) override;

        /// "ETTable: catalog.schema.table" (empty parts left out, their dots kept).
        Support::kelvo_wstring GetLogString() const override;

        void Open(const Context& in_context) override;
        void Close() override;

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        void Reset() override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;

        std::uint16_t GetColumnCount() const override
        {
            return m_columnCount;
        }

        bool GetDataNeeded(std::uint16_t in_column) const override;
        bool GetRowCount(std::uint64_t& out_count) override;
        bool IsOffsetSupported() const override;
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;
        bool MarkCell(std::uint16_t in_column) override;

        bool IsUpdatable() const override
        {
            return true;
        }

        ETTable* GetAsTable() override
        {
            return this;
        }

        std::uint32_t GetBookmarkSize() override;
        const void* GetBookmark() override;
        bool GotoBookmark(const void* in_bookmark) override;

        virtual void AppendRow();
        virtual void DeleteRow();
        virtual void OnFinishDMLBatch(std::unique_ptr<DSI::IResult>& io_result);
        virtual void OnFinishRowUpdate();
        virtual void OnStartDMLBatch(std::int32_t in_kind, std::int64_t in_rowCount);
        /// The same, with the columns whose changed values the statement wants back.
        virtual void OnStartDMLBatch(std::int32_t in_kind, std::int64_t in_rowCount, const std::vector<std::uint16_t>& in_requestedColumns);
        virtual void OnStartRowUpdate();
        /// The default flag must be set exactly when no holder is given.
        virtual bool WriteData(std::uint16_t in_column, Support::SqlData* in_sqlData, std::uint32_t in_offset, bool in_isDefault);

        DSIExtResultSet& GetTable() const
        {
            return *m_table;
        }

    protected:
        bool DoMove(const ETMoveRequest& in_request) override;

        Support::SharedPtr<DSIExtResultSet> m_table;
        bool m_supplyNullRow;
        bool m_hasRow = false;
        bool m_isOpen = false;
        std::uint16_t m_columnCount = 0;
    };

    /// A table that has no bookmarks (it reads forward only): the columns the query needs
    /// are copied into a temporary table as rows are reached, which then serves every
    /// direction and row-number bookmarks. A table whose columns are all unneeded only counts
    /// its rows.
    class ETCachedTable : public ETTable
    {
    public:
        /// Cache blocks of 2 MiB, resident as the memory manager grants for 16.
        static constexpr std::uint64_t BLOCK_SIZE = 2097152;
        static constexpr std::uint32_t SWAP_BUDGET_COUNT = 16;
        /// What a cache reserves when it is made: the temporary table's three blocks.
        static constexpr std::uint64_t CACHE_RESERVATION = 3 * BLOCK_SIZE;
        static constexpr std::uint16_t UNCACHED = 0xFFFF;

        /// The requester and memory manager (null: the process-wide one) stay the caller's.
        ETCachedTable(Support::SharedPtr<DSIExtResultSet> in_table,
                      bool in_supplyNullRow,
                      DSI::IMemoryContext* in_memoryRequester,
                      bool in_useCompression,
                      DSI::MemoryManager* in_memoryManager = nullptr);

        ~ETCachedTable() override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CACHED_TABLE;
        }

        /// "Cached " before the table's description while caching.
        Support::kelvo_wstring GetLogString() const override;

        void Open(const Context& in_context) override;
        void Close() override;

        bool IsOpen() const override
        {
            return m_isCachedTableOpen;
        }

        void Reset() override;
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;
        void PrepareBookmarks() override;
        bool IsOffsetSupported() const override;

        /// 8 (the row number) while caching.
        std::uint32_t GetBookmarkSize() override;
        const void* GetBookmark() override;
        bool GotoBookmark(const void* in_bookmark) override;

        bool IsCaching() const
        {
            return m_isCaching;
        }

    protected:
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        class ColumnSubset;

        void InitializeCache(bool in_useCompression);
        void DeleteCache();
        /// A new cache for a top-level table opened again after its close gave the last up.
        void RenewCache();
        /// Whether row in_target exists, reading source rows into the cache as needed; the
        /// cache then stands on it.
        bool BringIntoReach(std::uint64_t in_target);

        DSI::IMemoryContext* m_memoryRequester;
        DSI::MemoryManager* m_memoryManager;
        bool m_useCompression;
        std::unique_ptr<ETTemporaryTable> m_cache;
        std::unique_ptr<ETTable> m_sourceTable;
        std::unique_ptr<ColumnSubset> m_cacheColumns;
        std::vector<std::uint16_t> m_columnMap;
        bool m_isPositioned = false;
        std::uint64_t m_currentRow = 0;
        std::uint64_t m_rowsSeen = 0;
        bool m_noNeededColumns = false;
        bool m_isCaching = false;
        bool m_sourceExhausted = false;
        bool m_moveFailed = false;
        /// Its own open flag; the data-engine table's is the ETTable part's.
        bool m_isCachedTableOpen = false;
        bool m_bookmarkHandedOut = false;
        bool m_bookmarkSizeAsked = false;
    };
}

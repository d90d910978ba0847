#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/ETCacheInvalidationListener.h"
#include "SQLEngine/Executor/ETree/Relational/ETUnaryRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETForwardingColumns.h"
#include "SQLEngine/Executor/TemporaryTable/SESortSpec.h"

namespace Kelvo::DSI
{
    class IMemoryContext;
    class MemoryManager;
}

namespace Kelvo::SQLEngine
{
    class DSIExtCustomBehaviorProvider;
    class SortedTemporaryTableWrapper;

    /// ORDER BY run locally: Open reads the whole operand into a sorted table (a bounded
    /// heap when a row limit makes the rows fit in memory) and the rows are served from it.
    /// Registered as cache-invalidation listener with the outer operators its operand
    /// depends on, it re-reads the operand at Reset only after one of them moved.
    class ETSort : public ETUnaryRelationalExpr, public ETCacheInvalidationListener
    {
    public:
        /// Takes the operand. A null column list raises SEInvalidArgumentException; a
        /// restricted count above the operand's columns and repeated sort columns are
        /// assertion failures. Only the first in_restrictedColCount columns are visible (0:
        /// all); the others are sort keys only. The cancel flag, provider and memory
        /// manager stay the caller's.
        ETSort(DSI::IMemoryContext* in_memoryRequester,
               std::unique_ptr<ETRelationalExpr> in_operand,
               DSI::IColumns* in_columns,
               const std::vector<SESortSpec>& in_sortSpecs,
               std::uint16_t in_restrictedColCount,
               const std::atomic<bool>* in_isCanceled,
               const DSIExtCustomBehaviorProvider* in_provider,
               std::uint32_t in_nullCollation,
               bool in_useCompression,
               DSI::MemoryManager* in_memoryManager = nullptr);

        ~ETSort() override;

        /// Keeps the column list the node was made with alive as long as the node; another
        /// list is an assertion failure.
        void KeepColumns(std::unique_ptr<DSI::IColumns> in_columns);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_SORT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSort");
        }

        /// Reads and sorts the operand (opened forward-only, without limit); the caller's row
        /// limit reaches the table.
        void Open(const Context& in_context) override;
        bool IsOpen() const override;
        void Close() override;

        /// Back to before the first sorted row. When an outer row the operand depends on
        /// moved, the operand is read and sorted again, into a table chosen with the first
        /// Open's context.
        void Reset() override;

        /// The keys the rows are sorted by, the most significant first.
        const std::vector<SESortSpec>& GetSortSpecs() const
        {
            return m_sortSpecs;
        }

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;
        std::uint16_t GetColumnCount() const override;

        bool GetRowCount(std::uint64_t& out_count) override;

        bool IsOffsetSupported() const override
        {
            return true;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

        /// The 64-bit number of the current sorted row.
        std::uint32_t GetBookmarkSize() override
        {
            return sizeof(std::uint64_t);
        }

        const void* GetBookmark() override;
        bool GotoBookmark(const void* in_bookmark) override;

        /// Whether the sorted rows are held by a bounded heap (for tests and logs).
        bool IsHeapTable() const;

    protected:
        /// Looks at the cancel flag first.
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        /// Fills and sorts the table from the open operand and sets the cursor type.
        void Fill(const Context& in_context);

        std::unique_ptr<DSI::IColumns> m_ownedColumns;
        std::vector<SESortSpec> m_sortSpecs;
        std::unique_ptr<SortedTemporaryTableWrapper> m_tempTable;
        DSI::IColumns* m_columns;
        ETForwardingColumns m_outputColumns;
        std::uint16_t m_restrictedColCount;
        const std::atomic<bool>* m_isCanceled;
        std::int32_t m_cursorType = 0;
        /// The context of the first Open: a rebuild chooses its table with the same limit.
        Context m_firstContext;
        bool m_hasOpened = false;
        /// Set by Reset: the next move starts before the first row.
        bool m_isRewound = false;
        std::uint64_t m_bookmark = 0;
    };
}

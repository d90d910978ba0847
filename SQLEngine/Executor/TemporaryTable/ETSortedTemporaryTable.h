#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/TemporaryTable/ETKeySet.h"
#include "SQLEngine/Executor/TemporaryTable/ETRowComparator.h"
#include "SQLEngine/Executor/TemporaryTable/ETTemporaryTable.h"
#include "SQLEngine/Executor/TemporaryTable/SESortSpec.h"

namespace Kelvo::SQLEngine
{
    class DSIExtCustomBehaviorProvider;

    /// How a sorted table is read.
    enum ETMoveMode : std::int32_t
    {
        ET_MOVE_MIN = 0,
        /// Forward only; rows equal on every sort key to the row before are skipped.
        ET_MOVE_DISTINCT = 0,
        /// Forward only, every row.
        ET_MOVE_FORWARD_ONLY = 1,
        /// Every direction of the temporary table.
        ET_MOVE_ANY = 2,
        ET_MOVE_MAX = 2
    };

    /// An engine temporary table that is filled, sorted once by its sort keys through the
    /// external merge sort, then read in order, optionally without duplicates.
    class ETSortedTemporaryTable : public ETTemporaryTable
    {
    public:
        /// At least 3 owned blocks; the swap policy keeps at most the memory manager's block
        /// limit of in_maxBlocks resident. in_maxBlocks is also the merge fan-in. The cancel
        /// flag and the provider are not owned; the sort keys must not be empty.
        ETSortedTemporaryTable(
            DSI::IMemoryContext* in_memoryRequester,
            const std::vector<SESortSpec>& in_sortSpecs,
            std::unique_ptr<ETTemporaryTableInfo> in_info,
            ETRelationalExpr* in_source,
            std::uint64_t in_blockSize,
            std::uint32_t in_maxBlocks,
            const std::atomic<bool>* in_isCanceled,
            const DSIExtCustomBehaviorProvider* in_provider,
            std::uint32_t in_nullCollation,
            bool in_useCompression,
            DSI::MemoryManager* in_memoryManager = nullptr);

        ~ETSortedTemporaryTable() override;

        void PrepareRowComparator(const std::vector<SESortSpec>& in_sortSpecs, const DSIExtCustomBehaviorProvider* in_provider, std::uint32_t in_nullCollation);

        void SetMoveMode(std::int32_t in_mode);

        /// Sorts the rows; errors of the sort (memory, "OperationCanceled") pass on and the
        /// table stays unsorted.
        void Sort();

        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        /// Back to unsorted and unmoved; the rows are emptied.
        void CloseCursor() override;

        bool IsSorted() const
        {
            return m_isSorted;
        }

    private:
        bool StepForward();
        bool IsDuplicateRowHelper();

        DSI::RowBlock* m_prevBlock = nullptr;
        std::int32_t m_moveMode = ET_MOVE_ANY;
        std::uint32_t m_maxBlocks;
        std::unique_ptr<ETKeySet> m_keySet;
        ETRowComparator m_rowComparator;
        const std::atomic<bool>* m_isCanceled;
        bool m_isMoved = false;
        bool m_isSorted = false;
    };
}

/*
 * Sorts the rows of a filled temporary table by its sort keys and then hands them out in that
 * order. The constructor builds one row comparator from the sort keys, and both the merge sort and
 * the duplicate test use it. Filling comes first, then Sort, then Move; in the two forward modes
 * Move refuses a table that is not sorted. Those modes walk with StepForward, which keeps the
 * block of the row just left for the comparison.
 */
#include "SQLEngine/Executor/TemporaryTable/ETSortedTemporaryTable.h"

#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/MemoryManager.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/SwapManager.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/TemporaryTable/ETMSSwapAssistant.h"
#include "SQLEngine/Executor/TemporaryTable/ETMergeSort.h"
#include "DSI/DSIDirection.h"
#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        DSI::MemoryManager& ManagerOf(DSI::MemoryManager* in_memoryManager)
        {
            return (nullptr != in_memoryManager) ? *in_memoryManager : DSI::MemoryManager::GetInstance();
        }
    }

    ETSortedTemporaryTable::ETSortedTemporaryTable(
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
        DSI::MemoryManager* in_memoryManager) :
        ETTemporaryTable(in_memoryRequester, std::move(in_info), in_source, in_blockSize, 3,
                         std::make_unique<ETMSSwapAssistant>(ManagerOf(in_memoryManager).GetInMemoryBlockLimit(in_maxBlocks), in_memoryManager),
                         in_useCompression, in_memoryManager),
        m_maxBlocks(in_maxBlocks),
        m_isCanceled(in_isCanceled)
    {
        PrepareRowComparator(in_sortSpecs, in_provider, in_nullCollation);
    }

    ETSortedTemporaryTable::~ETSortedTemporaryTable() = default;

    void ETSortedTemporaryTable::PrepareRowComparator(
        const std::vector<SESortSpec>& in_sortSpecs,
        const DSIExtCustomBehaviorProvider* in_provider,
        std::uint32_t in_nullCollation)
    {
        KELVO_ASSERT(!in_sortSpecs.empty());
        const std::vector<ETColumnKeyInfo> keys = ETMakeKeyInfos(in_sortSpecs, *GetInfo().m_columns);
        m_keySet = std::make_unique<ETKeySet>(keys, in_provider, in_nullCollation);
        // The comparator gets a bare pointer, so m_keySet must live as long as the comparator is
        // used, and a replaced key set has to be handed over again at once.
        m_rowComparator.SetCellComparators(m_keySet.get());
        m_rowComparator.SetLongData(&GetInfo());
    }

    void ETSortedTemporaryTable::SetMoveMode(std::int32_t in_mode)
    {
        KELVO_ASSERT(ET_MOVE_MIN <= in_mode);
        KELVO_ASSERT(ET_MOVE_MAX >= in_mode);
        m_moveMode = in_mode;
        if (ET_MOVE_ANY != in_mode)
        {
            m_isMoved = false;
        }
    }

    void ETSortedTemporaryTable::Sort()
    {
        ETMergeSort sort(m_maxBlocks, &m_rowComparator);
        m_prevBlock = nullptr;
        // Cleared before the work starts, so an exception out of the sort leaves the forward modes
        // refusing to read.
        m_isSorted = false;
        ResetPosition();
        sort.Sort(m_swapManager, m_isCanceled);
        m_isSorted = true;
        m_isMoved = false;
        ResetPosition();
    }

    bool ETSortedTemporaryTable::Move(std::int32_t in_direction, std::int64_t in_offset)
    {
        if (ET_MOVE_ANY == m_moveMode)
        {
            return ETTemporaryTable::Move(in_direction, in_offset);
        }
        if ((ET_MOVE_DISTINCT != m_moveMode) && (ET_MOVE_FORWARD_ONLY != m_moveMode))
        {
            SETHROW_LOGIC_ERROR();
        }
        if (DSI::TEMP_TABLE_NEXT != in_direction)
        {
            SETHROW_INVALID_ARG();
        }
        if (!m_isSorted)
        {
            SETHROW_INVALID_OPR("Move");
        }
        if (!m_isMoved)
        {
            // The first forward move goes to the first row whatever the offset. On an empty table
            // it fails and m_isMoved stays false, so the next call tries the same again.
            m_isMoved = ETTemporaryTable::Move(DSI::TEMP_TABLE_FIRST, 0);
            return m_isMoved;
        }
        if (ET_MOVE_FORWARD_ONLY == m_moveMode)
        {
            return StepForward();
        }
        // With keys 1, 1, 2, 2 the first call gives row 0, the second steps over row 1 and gives
        // row 2, the third steps over row 3 and returns false. Comparing neighbours is enough
        // because the sort puts equal rows side by side.
        while (true)
        {
            if (!StepForward())
            {
                return false;
            }
            if (!IsDuplicateRowHelper())
            {
                return true;
            }
        }
    }

    bool ETSortedTemporaryTable::StepForward()
    {
        // At the last row nothing changes: with 5 rows and m_currentRow 4, 5 >= 5 returns false,
        // and so does a repeated call.
        if (m_currentRow + 1 >= m_swapManager->GetRowCount())
        {
            return false;
        }
        // Suppose rows 0 to 9 lie in block A and row 10 starts block B. The step to row 10 keeps A
        // as m_prevBlock; the step to row 11 finds the cursor in B, releases A and keeps B
        // instead.
        if (m_currentBlock != m_prevBlock)
        {
            if (nullptr != m_prevBlock)
            {
                m_swapManager->ReleaseRowBlock(m_prevBlock);
            }
            m_prevBlock = m_currentBlock;
        }
        ++m_currentRow;
        // The previous row's block stays resident: the duplicate test reads it in place.
        m_swapManager->MoveToRow(m_currentBlock, m_currentRow, false);
        return true;
    }

    bool ETSortedTemporaryTable::IsDuplicateRowHelper()
    {
        KELVO_ASSERT(m_isMoved);
        if (nullptr == m_prevBlock)
        {
            return false;
        }
        KELVO_ASSERT(m_currentBlock);
        DSI::RowBlock* previous = m_prevBlock->HasRow(m_currentRow - 1) ? m_prevBlock : m_currentBlock;
        m_rowComparator.SetRowBlocks(previous, m_currentBlock);
        return m_rowComparator.AreEqual(m_currentRow - 1, m_currentRow);
    }

    void ETSortedTemporaryTable::CloseCursor()
    {
        m_prevBlock = nullptr;
        m_isMoved = false;
        m_isSorted = false;
        ETTemporaryTable::CloseCursor();
    }
}

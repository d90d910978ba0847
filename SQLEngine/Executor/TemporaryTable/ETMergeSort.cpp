/*
 * Sorts the rows of a swap manager by an external merge sort. Sort takes the table over as the
 * source; MergeBlocks merges groups of runs into a destination manager, swaps the two and repeats
 * until one run is left. In the first pass a run is one block, put in order as LoadBlock brings it
 * in, while later passes read the runs written before. Within a group a heap of chunks, one per
 * run, yields the next row, helped by ranks and 64-bit images of the first key. The steps share
 * both managers, the heap and the row comparator.
 */
#include "SQLEngine/Executor/TemporaryTable/ETMergeSort.h"

#include <algorithm>
#include <numeric>

#include "DSI/DSIException.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/SwapManager.h"
#include "DSI/TemporaryTable/TemporaryTableErrors.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"
#include "SQLEngine/Executor/TemporaryTable/ETKeySet.h"
#include "SQLEngine/Executor/TemporaryTable/ETRowComparator.h"
#include "Support/Assertions.h"
#include "Support/DiagState.h"
#include "Support/MessageKeys.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr int DEBUG_LEVEL = 4;

        /// Orders entries by their rank, then their 64-bit image, keeping the order of equal
        /// ones: a least-significant-digit radix sort over the image's bytes and the rank. One
        /// count of every byte comes first, so that a byte every entry shares (the high bytes
        /// of small numbers) costs no pass.
        template <typename Entry>
        void SortByRankAndImage(std::vector<Entry>& io_entries)
        {
            const std::size_t count = io_entries.size();
            if (count < 2)
            {
                return;
            }
            constexpr int IMAGE_BYTES = 8;
            constexpr int RANKS = 3;
            // Eight tables of 256 counters, one per image byte, are followed by three counters for
            // the ranks. A pass moves entries but does not change their bytes, so counts taken
            // once hold for all passes.
            std::vector<std::size_t> counts(IMAGE_BYTES * 256 + RANKS, 0);
            std::size_t* const rankCounts = counts.data() + IMAGE_BYTES * 256;
            for (const Entry& entry : io_entries)
            {
                for (int digit = 0; digit < IMAGE_BYTES; ++digit)
                {
                    ++counts[digit * 256 + ((entry.m_image >> (8 * digit)) & 0xFF)];
                }
                ++rankCounts[entry.m_rank];
            }
            std::vector<Entry> buffer(count);
            Entry* from = io_entries.data();
            Entry* to = buffer.data();
            const auto pass = [&](std::size_t* io_slots, std::size_t in_values, const auto& in_digitOf) {
                // If the first entry's value accounts for all entries, the pass would move
                // nothing, so from and to stay as they are.
                if (count == io_slots[in_digitOf(from[0])])
                {
                    return;
                }
                std::size_t next = 0;
                // Turns the counts into the first slot of each value: counts 2, 0, 3 become slots
                // 0, 2, 2.
                for (std::size_t value = 0; value < in_values; ++value)
                {
                    const std::size_t here = io_slots[value];
                    io_slots[value] = next;
                    next += here;
                }
                for (std::size_t i = 0; i < count; ++i)
                {
                    // Going front to back and advancing the slot keeps entries with equal digits
                    // in their order, which is how a pass preserves the work of the passes before
                    // it.
                    to[io_slots[in_digitOf(from[i])]++] = from[i];
                }
                std::swap(from, to);
            };
            for (int digit = 0; digit < IMAGE_BYTES; ++digit)
            {
                pass(counts.data() + digit * 256, 256,
                     [digit](const Entry& in_entry) { return (in_entry.m_image >> (8 * digit)) & 0xFF; });
            }
            // The rank goes last because the last pass weighs most: a NULL's image of 0 must not
            // place it among the values.
            pass(rankCounts, RANKS, [](const Entry& in_entry) { return static_cast<std::size_t>(in_entry.m_rank); });
            // After an odd number of passes that moved entries, the sorted ones are in the buffer,
            // whose memory goes away on return.
            if (from != io_entries.data())
            {
                std::copy(from, from + count, io_entries.data());
            }
        }

        void CheckCanceled(const std::atomic<bool>* in_isCanceled)
        {
            if (nullptr != in_isCanceled)
            {
                CheckAndThrowIfCanceled(*in_isCanceled);
            }
        }

        void LogManager(const char* in_format, const DSI::SwapManager& in_manager)
        {
            KELVO_TRACE(DEBUG_LEVEL, in_format, static_cast<const void*>(&in_manager),
                        static_cast<unsigned long long>(in_manager.GetBlockCount()),
                        static_cast<unsigned long long>(in_manager.GetOwnedBlockCount()),
                        static_cast<std::size_t>(in_manager.GetMinBlockCount()));
        }

        /// Restores the heap after its top chunk moved on to its next row: the chunk walks
        /// down along the children that sort first to a leaf, then back up to its place, which
        /// takes about one comparison a level where a pop and a push take two.
        void SiftTopDown(std::vector<ETMergeChunk*>& io_heap, const ETChunkComparator& in_less)
        {
            const std::size_t count = io_heap.size();
            ETMergeChunk* const top = io_heap.front();
            std::size_t hole = 0;
            for (std::size_t child = 1; child < count; child = 2 * hole + 1)
            {
                // The heap keeps the chunk that sorts first on top, so in_less is true here when
                // the right child sorts before the left one. A last child without a sibling is
                // taken as it is.
                if ((child + 1 < count) && in_less(io_heap[child], io_heap[child + 1]))
                {
                    ++child;
                }
                io_heap[hole] = io_heap[child];
                hole = child;
            }
            while (hole > 0)
            {
                const std::size_t parent = (hole - 1) / 2;
                if (!in_less(io_heap[parent], top))
                {
                    break;
                }
                io_heap[hole] = io_heap[parent];
                hole = parent;
            }
            io_heap[hole] = top;
        }

        /// The row of the chunk's block that its current position reads.
        /// Asks for what the chunk's row after its current one reads: the merge takes rows
        /// from many chunks in turn, more streams than the processor follows by itself, and
        /// the chunk comes back to the top of the heap only some rows later.
        void PrefetchNextRow(const ETMergeChunk& in_chunk)
        {
            const DSI::RowBlock& block = *in_chunk.m_curBlock;
            const std::uint64_t next = in_chunk.m_curRow + 1 - block.GetStartRowNum();
            // The next row must belong to this run and to the block at hand; a row in the
            // following block cannot be located from here.
            if ((in_chunk.m_curRow >= in_chunk.m_endRow) || (next >= block.GetRowCount()))
            {
                return;
            }
            if ((next < in_chunk.m_sortedImages.size()) && (next < in_chunk.m_sortedRanks.size()))
            {
                __builtin_prefetch(&in_chunk.m_sortedImages[next]);
                __builtin_prefetch(&in_chunk.m_sortedRanks[next]);
            }
            if (in_chunk.m_isSorted && (next >= in_chunk.m_sortedRows.size()))
            {
                return;
            }
            block.PrefetchRow(in_chunk.m_isSorted ? in_chunk.m_sortedRows[next] - block.GetStartRowNum() : next);
        }

        // Gives a row number of the whole table, from which callers subtract the block's start row
        // to get a position in the block. In a block starting at row 100, m_curRow 102 is position
        // 2, and with m_sortedRows[2] at 107 the result is 107; if the chunk is not marked sorted
        // it is 102.
        std::uint64_t MappedRow(const ETMergeChunk& in_chunk)
        {
            if (!in_chunk.m_isSorted)
            {
                return in_chunk.m_curRow;
            }
            return in_chunk.m_sortedRows[in_chunk.m_curRow - in_chunk.m_curBlock->GetStartRowNum()];
        }
    }

    ETChunkComparator::ETChunkComparator(ETRowComparator* in_rowComparator) :
        m_rowComparator(in_rowComparator), m_hasMoreKeys(in_rowComparator->GetKeySet()->GetKeys().size() > 1)
    {
    }

    // Sets the rank and image of the chunk's current row, so it must run again whenever m_curRow
    // moves. The ranks are 0 for NULL first, 1 for a value and 2 for NULL last, the same as in
    // SortByFirstKeyImages, so kept and freshly made ones compare alike.
    void ETChunkComparator::SetImage(ETMergeChunk& io_chunk) const
    {
        if (!io_chunk.m_sortedImages.empty())
        {
            // Kept from the block's sort: the row need not be read again.
            const std::uint64_t position = io_chunk.m_curRow - io_chunk.m_curBlock->GetStartRowNum();
            io_chunk.m_rank = io_chunk.m_sortedRanks[position];
            io_chunk.m_image = io_chunk.m_sortedImages[position];
            io_chunk.m_hasImage = true;
            return;
        }
        const ETKeySet::Key& first = m_rowComparator->GetKeySet()->GetKeys().front();
        std::uint32_t length = 0;
        const std::uint8_t* cell =
            io_chunk.m_curBlock->GetCellBuffer(first.m_column, MappedRow(io_chunk) - io_chunk.m_curBlock->GetStartRowNum(), length);
        io_chunk.m_image = 0;
        if (nullptr == cell)
        {
            io_chunk.m_rank = first.m_nullsFirst ? 0 : 2;
            io_chunk.m_hasImage = true;
            return;
        }
        io_chunk.m_rank = 1;
        io_chunk.m_hasImage = first.m_cellComparator->GetOrderedImage(cell, length, io_chunk.m_image);
        if (io_chunk.m_hasImage && !first.m_isAscending)
        {
            // Inverting the bits reverses the unsigned order, so a descending key can be compared
            // like an ascending one: 5 is below 7, but ~5 is above ~7. The rank of NULL needs no
            // such turn, as m_nullsFirst already speaks of the output order.
            io_chunk.m_image = ~io_chunk.m_image;
        }
    }

    // The chunks are compared in reverse: the standard heap functions keep the greatest element on
    // top, and the merge wants the row that sorts first there. The result is true when in_chunk1's
    // row sorts after in_chunk2's.
    bool ETChunkComparator::CompareRows(const ETMergeChunk* in_chunk1, const ETMergeChunk* in_chunk2) const
    {
        KELVO_ASSERT(in_chunk1 && in_chunk2);
        // The row comparator is shared with SortBlockRows, which points it at a single block, so
        // both blocks are set anew at each comparison.
        m_rowComparator->SetRowBlocks(in_chunk2->m_curBlock, in_chunk1->m_curBlock);
        return (*m_rowComparator)(MappedRow(*in_chunk2), MappedRow(*in_chunk1));
    }

    ETMergeSort::ETMergeSort(std::uint32_t in_maxFanIn, ETRowComparator* in_rowComparator) :
        m_maxFanIn(in_maxFanIn),
        m_rowComparator(in_rowComparator)
    {
        KELVO_ASSERT(m_rowComparator && m_rowComparator->IsKeySetSet());
        m_chunkComparator = std::make_unique<ETChunkComparator>(in_rowComparator);
    }

    ETMergeSort::~ETMergeSort()
    {
        ClearHeap();
        m_chunkComparator.reset();
        m_dstSwapMgr.reset();
        m_srcSwapMgr.reset();
    }

    void ETMergeSort::ClearHeap()
    {
        for (ETMergeChunk* chunk : m_mergeChunkHeap)
        {
            delete chunk;
        }
        m_mergeChunkHeap.clear();
    }

    // Takes the table out of io_swapManager for the length of the sort and puts one back on all
    // paths: the sorted table on success, the current source on a throw. After a throw the rows
    // may stand in another order than at the call, since a finished pass has already made its
    // output the source.
    void ETMergeSort::Sort(std::unique_ptr<DSI::SwapManager>& io_swapManager, const std::atomic<bool>* in_isCanceled)
    {
        KELVO_ASSERT(nullptr != io_swapManager);
        m_srcSwapMgr = std::move(io_swapManager);
        try
        {
            KELVO_TRACE(DEBUG_LEVEL, "Src Swap Manager %p, Block count %llu, Owned block count %llu. Min owned block count %zu.",
                        static_cast<const void*>(m_srcSwapMgr.get()),
                        static_cast<unsigned long long>(m_srcSwapMgr->GetBlockCount()),
                        static_cast<unsigned long long>(m_srcSwapMgr->GetOwnedBlockCount()),
                        static_cast<std::size_t>(m_srcSwapMgr->GetMinBlockCount()));
            if (!m_srcSwapMgr->AllocateToMinimumNumberOfOwnedBlocks())
            {
                DSI::ThrowTemporaryTableError(DSI::SWP_EK_MEM_ALLOC_ERROR);
            }
            m_srcSwapMgr->ReleaseAppendBlock();
            m_srcSwapMgr->ReleaseRowBlock(nullptr);

            const std::uint64_t blockCount = m_srcSwapMgr->GetBlockCount();
            if (0 == blockCount)
            {
                KELVO_TRACE(DEBUG_LEVEL, "Nothing to sort, swap manager %p not changed.", static_cast<const void*>(m_srcSwapMgr.get()));
                io_swapManager = std::move(m_srcSwapMgr);
                return;
            }
            // A cancel already requested is honoured before any work, like every later check.
            CheckCanceled(in_isCanceled);
            if (1 == blockCount)
            {
                SortOneBlock(io_swapManager);
                return;
            }

            // A merge needs two source blocks and one to write to; the minimums of two and one set
            // below split these three between the managers.
            KELVO_ASSERT(3 <= m_srcSwapMgr->GetOwnedBlockCount());
            const std::uint32_t initialMinimum = m_srcSwapMgr->GetMinBlockCount();
            KELVO_ASSERT(3 <= initialMinimum);
            KELVO_TRACE(DEBUG_LEVEL, "%s", "Set min blocks for src swap manager to two.");
            m_srcSwapMgr->SetMinBlockCount(2);
            KELVO_TRACE(DEBUG_LEVEL, "%s", "Set min blocks for dest swap manager to one.");
            m_dstSwapMgr = std::make_unique<DSI::SwapManager>(*m_srcSwapMgr, 1);

            MergeBlocks(in_isCanceled);

            m_dstSwapMgr.reset();
            KELVO_ASSERT(3 <= m_srcSwapMgr->GetOwnedBlockCount());
            KELVO_TRACE(DEBUG_LEVEL, "Set min blocks for src to initial minimum %zu.", static_cast<std::size_t>(initialMinimum));
            // The caller's minimum was lowered for the merge and is put back. Whether the blocks
            // for it could be had is just traced, as the rows are sorted by now and three blocks
            // are owned.
            m_srcSwapMgr->SetMinBlockCount(initialMinimum);
            const bool allocated = m_srcSwapMgr->AllocateToMinimumNumberOfOwnedBlocks();
            KELVO_TRACE(DEBUG_LEVEL, "Allocated min blocks - %s.", allocated ? "Y" : "N");
            m_srcSwapMgr->ReleaseAppendBlock();
            m_srcSwapMgr->ReleaseRowBlock(nullptr);
            KELVO_TRACE(DEBUG_LEVEL, "Reset io swap manager to src - %p.", static_cast<const void*>(m_srcSwapMgr.get()));
            io_swapManager = std::move(m_srcSwapMgr);
        }
        catch (...)
        {
            KELVO_TRACE(DEBUG_LEVEL, "Exception, reset io swap manager to src - %p.", static_cast<const void*>(m_srcSwapMgr.get()));
            // Chunks left in the heap would mix with those of the next Sort, as MakeChunks adds to
            // what is there.
            ClearHeap();
            if (nullptr != m_srcSwapMgr)
            {
                // The chunks' blocks are no longer read; they may be swapped out again.
                m_srcSwapMgr->ReleaseRowBlock(nullptr);
                io_swapManager = std::move(m_srcSwapMgr);
            }
            throw;
        }
    }

    // A single block needs no merge: its rows are copied in sorted order to a new manager, which
    // then replaces the caller's.
    void ETMergeSort::SortOneBlock(std::unique_ptr<DSI::SwapManager>& io_swapManager)
    {
        KELVO_TRACE(DEBUG_LEVEL, "%s", "One block, create dest swap manager with min one block.");
        m_dstSwapMgr = std::make_unique<DSI::SwapManager>(*m_srcSwapMgr, 1);
        DSI::RowBlock* block = nullptr;
        m_srcSwapMgr->MoveToRow(block, 0, false);
        KELVO_ASSERT(block);
        std::vector<std::uint64_t> order;
        SortBlockRows(block, order);
        for (const std::uint64_t row : order)
        {
            m_dstSwapMgr->AppendRowCopy(*block, row - block->GetStartRowNum());
        }
        KELVO_TRACE(DEBUG_LEVEL, "Dest swap manager %p is the new io swap manager.", static_cast<const void*>(m_dstSwapMgr.get()));
        m_srcSwapMgr->ReleaseRowBlock(block);
        // The source drops its own minimum before its blocks go over, so that the sorted table can
        // end up with three blocks, as a merged one does.
        m_srcSwapMgr->SetMinBlockCount(0);
        m_dstSwapMgr->SetMinBlockCount(3);
        const bool bBlocksTransferred = m_srcSwapMgr->TransferBlocks(*m_dstSwapMgr, 3);
        KELVO_ASSERT(bBlocksTransferred);
        io_swapManager = std::move(m_dstSwapMgr);
    }

    // Fills out_rows with the block's table row numbers in sorted order. out_ranks and out_images
    // must be given together, as the first is tested for both. They stay empty when the first key
    // has no ordered images, which SetImage takes as the sign to read the cell.
    void ETMergeSort::SortBlockRows(DSI::RowBlock* in_block, std::vector<std::uint64_t>& out_rows, std::vector<std::uint8_t>* out_ranks,
                                    std::vector<std::uint64_t>* out_images)
    {
        if (nullptr != out_ranks)
        {
            out_ranks->clear();
            out_images->clear();
        }
        out_rows.resize(in_block->GetRowCount());
        // A block of three rows starting at 100 begins as 100, 101, 102 and may end as 102, 100,
        // 101. The ascending start is also what lets the radix sort leave equal keys in row order.
        std::iota(out_rows.begin(), out_rows.end(), in_block->GetStartRowNum());
        m_rowComparator->SetRowBlock(in_block);
        // Rows equal on every key keep their block order, so that sorting a block whose rows
        // were already put in that order leaves them where they are.
        const auto byRows = [this](std::uint64_t in_left, std::uint64_t in_right) {
            if ((*m_rowComparator)(in_left, in_right))
            {
                return true;
            }
            return !(*m_rowComparator)(in_right, in_left) && (in_left < in_right);
        };
        if (!SortByFirstKeyImages(in_block, out_rows, out_ranks, out_images))
        {
            std::sort(out_rows.begin(), out_rows.end(), byRows);
        }
    }

    // Returns false as soon as one cell has no ordered image, before io_rows or the output arrays
    // are touched, so that the caller can sort by full comparison instead. With a single key,
    // equal images are taken as equal keys, so GetOrderedImage may return true only where the
    // image alone settles the order.
    bool ETMergeSort::SortByFirstKeyImages(DSI::RowBlock* in_block, std::vector<std::uint64_t>& io_rows, std::vector<std::uint8_t>* out_ranks,
                                           std::vector<std::uint64_t>* out_images)
    {
        // Rows are compared by an ordered image of their first key, read once per row into a
        // contiguous array, rather than by reading both rows' cells at every comparison; the
        // remaining keys break ties.
        const std::vector<ETKeySet::Key>& keys = m_rowComparator->GetKeySet()->GetKeys();
        const ETKeySet::Key& first = keys.front();
        struct Entry
        {
            std::uint64_t m_rank; // NULL placement, then the image in output order
            std::uint64_t m_image;
            std::uint64_t m_row;
        };
        std::vector<Entry> entries(io_rows.size());
        for (std::size_t i = 0; i < io_rows.size(); ++i)
        {
            std::uint32_t length = 0;
            const std::uint8_t* cell = in_block->GetCellBuffer(first.m_column, io_rows[i] - in_block->GetStartRowNum(), length);
            Entry& entry = entries[i];
            entry.m_row = io_rows[i];
            entry.m_image = 0;
            if (nullptr == cell)
            {
                entry.m_rank = first.m_nullsFirst ? 0 : 2;
                continue;
            }
            entry.m_rank = 1;
            if (!first.m_cellComparator->GetOrderedImage(cell, length, entry.m_image))
            {
                return false;
            }
            if (!first.m_isAscending)
            {
                entry.m_image = ~entry.m_image;
            }
        }
        // The rows come in ascending order and the radix sort keeps the order of equal
        // first keys, so rows equal on a single key stay in row order as the comparison below
        // would leave them; with more keys, each run of equal first keys is ordered by them.
        SortByRankAndImage(entries);
        if (keys.size() > 1)
        {
            // The comparator looks at all keys, but inside a run the first is equal, so the later
            // keys decide, and after them the row number.
            const auto byLaterKeys = [this](const Entry& in_left, const Entry& in_right) {
                if ((*m_rowComparator)(in_left.m_row, in_right.m_row))
                {
                    return true;
                }
                if ((*m_rowComparator)(in_right.m_row, in_left.m_row))
                {
                    return false;
                }
                return in_left.m_row < in_right.m_row;
            };
            for (auto run = entries.begin(); run != entries.end();)
            {
                auto end = run + 1;
                // Entries of one rank with images 5, 5, 9 form a run of two and a run of one,
                // which is left alone. The rank is part of the test because a NULL has image 0,
                // which a value may share.
                while ((end != entries.end()) && (end->m_rank == run->m_rank) && (end->m_image == run->m_image))
                {
                    ++end;
                }
                if (end - run > 1)
                {
                    std::sort(run, end, byLaterKeys);
                }
                run = end;
            }
        }
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            io_rows[i] = entries[i].m_row;
        }
        // Stored in sorted order, so that entry p belongs to the row at position p, as SetImage
        // looks them up.
        if (nullptr != out_ranks)
        {
            out_ranks->resize(entries.size());
            out_images->resize(entries.size());
            for (std::size_t i = 0; i < entries.size(); ++i)
            {
                (*out_ranks)[i] = static_cast<std::uint8_t>(entries[i].m_rank);
                (*out_images)[i] = entries[i].m_image;
            }
        }
        return true;
    }

    // Runs passes until one run holds all rows and leaves the result in m_srcSwapMgr. Sort calls
    // it with at least two blocks.
    void ETMergeSort::MergeBlocks(const std::atomic<bool>* in_isCanceled)
    {
        std::uint64_t runs = m_srcSwapMgr->GetBlockCount();
        KELVO_TRACE(DEBUG_LEVEL, "Block count %llu.", static_cast<unsigned long long>(runs));
        MergeInput input;
        input.m_sortOnLoad = true;
        input.m_isCanceled = in_isCanceled;

        while (runs > 1)
        {
            // Stopping here quietly would hand back rows only partly merged as a sorted table.
            CheckCanceled(in_isCanceled);
            m_srcSwapMgr->SetMinBlockCount(2);
            m_dstSwapMgr->SetMinBlockCount(1);
            KELVO_TRACE(DEBUG_LEVEL, "%s", "Set min owned block for src-2 and dest-1.");
            // One of the blocks owned by the two managers is kept for writing. With a source
            // owning 7, a destination owning 1, a limit of 16 and 10 runs, the fan-in is 7: the
            // pass merges runs 0 to 6, then 7 to 9, and leaves two runs for the next pass.
            const std::uint64_t mergeFanIn = std::min<std::uint64_t>(
                {m_maxFanIn, m_srcSwapMgr->GetOwnedBlockCount() + m_dstSwapMgr->GetOwnedBlockCount() - 1, runs});
            // After the first pass the destination is the former source, whose rows have been
            // merged already and must not stay in front of the new output.
            m_dstSwapMgr->Reset();
            KELVO_TRACE(DEBUG_LEVEL, "%s", "Reset dest swap manager.");
            KELVO_ASSERT((3 <= m_srcSwapMgr->GetOwnedBlockCount() + m_dstSwapMgr->GetOwnedBlockCount()) && (2 <= mergeFanIn));
            // After a swap the source is the former destination, which may own just a few blocks,
            // so it takes over blocks from the other manager to have one per run.
            if (m_srcSwapMgr->GetOwnedBlockCount() < mergeFanIn)
            {
                m_dstSwapMgr->TransferBlocks(*m_srcSwapMgr, mergeFanIn);
            }
            if (!m_srcSwapMgr->AllocateToMinimumNumberOfOwnedBlocks())
            {
                KELVO_THROW(DSI::DSIException(Support::DIAG_MEM_MGMT_ERR, Support::kelvo_wstring(Support::MessageKeys::DSIMemAllocErr)));
            }
            // A group keeps one block in memory per run, so the blocks the source actually owns
            // limit the size of the group, whatever fan-in was aimed at.
            const std::uint64_t runsPerGroup = std::min<std::uint64_t>(m_maxFanIn, m_srcSwapMgr->GetOwnedBlockCount());

            std::vector<std::pair<std::uint64_t, std::uint64_t>> outputRuns;
            std::uint64_t openStart = 0;
            for (std::uint64_t i = 0; i < runs; i += runsPerGroup)
            {
                CheckCanceled(in_isCanceled);
                input.m_chunkCount = std::min(runsPerGroup, runs - i);
                // The first pass has no ranges: a group's first block starts where the output so
                // far ends, because the groups before it wrote as many rows as they read.
                // MakeChunks advances this copy, while openStart moves on after the merge.
                std::uint64_t startRow = openStart;
                MakeChunks(input, i, startRow);
                const std::uint64_t written = MergeChunks(input);
                // Both ends are inclusive: 100 rows written from row 0 give the run 0 to 99, and
                // the next one starts at 100.
                outputRuns.emplace_back(openStart, openStart + written - 1);
                openStart += written;
            }
            ++m_passCount;
            runs = outputRuns.size();
            input.m_runRanges = std::move(outputRuns);
            input.m_useRanges = true;
            // From now on the blocks hold rows in merged order, so loading need not sort them.
            input.m_sortOnLoad = false;

            m_dstSwapMgr->ReleaseAppendBlock();
            m_dstSwapMgr->FinishAppending(true);
            KELVO_TRACE(DEBUG_LEVEL, "%s", "Swap the destination and source.");
            std::swap(m_srcSwapMgr, m_dstSwapMgr);
            LogManager("New src manager %p, blocks %llu, owned blocks %llu, min blocks %zu.", *m_srcSwapMgr);
        }
        KELVO_TRACE(DEBUG_LEVEL, "%s", "Set dest manager min blocks to zero.");
        // The former source is no longer needed and gives up blocks if the result owns fewer than
        // the three that Sort asserts.
        m_dstSwapMgr->SetMinBlockCount(0);
        if (m_srcSwapMgr->GetOwnedBlockCount() < 3)
        {
            m_dstSwapMgr->TransferBlocks(*m_srcSwapMgr, 3);
        }
        LogManager("Final src manager %p, blocks %llu, owned blocks %llu, min blocks %zu.", *m_srcSwapMgr);
        LogManager("Final dest manager %p, blocks %llu, owned blocks %llu, min blocks %zu.", *m_dstSwapMgr);
    }

    // Makes the block holding m_curRow the chunk's current one. While the row stays in the same
    // block, the sorted order and the images remain valid; with a new block they are rebuilt or
    // cleared, since they are indexed by position in the block.
    void ETMergeSort::LoadBlock(ETMergeChunk& io_chunk, bool in_release, bool in_sortOnLoad)
    {
        const bool isNewBlock = m_srcSwapMgr->MoveToRow(io_chunk.m_curBlock, io_chunk.m_curRow, in_release);
        KELVO_ASSERT(NULL != io_chunk.m_curBlock);
        if (!isNewBlock)
        {
            return;
        }
        if (in_sortOnLoad)
        {
            SortBlockRows(io_chunk.m_curBlock, io_chunk.m_sortedRows, &io_chunk.m_sortedRanks, &io_chunk.m_sortedImages);
            io_chunk.m_isSorted = true;
            // The merge then reads the block front to back instead of jumping about in it. Since
            // equal rows keep their block order, a block read again from swap in either order
            // sorts to the same sequence.
            if (io_chunk.m_curBlock->ReorderRows(io_chunk.m_sortedRows))
            {
                // Position p now holds its row itself; the kept images still follow the order.
                io_chunk.m_sortedRows.clear();
                io_chunk.m_isSorted = false;
            }
        }
        else
        {
            // Without kept images SetImage reads the first key from the row itself; leftovers
            // would belong to another block.
            io_chunk.m_sortedRows.clear();
            io_chunk.m_sortedRanks.clear();
            io_chunk.m_sortedImages.clear();
            io_chunk.m_isSorted = false;
        }
    }

    // Puts one chunk per run of the group on the heap. Without ranges a run is one block, found by
    // stepping io_startRow from block to block: blocks of 100 and 50 rows from row 0 give the runs
    // 0 to 99 and 100 to 149 and leave it at 150.
    void ETMergeSort::MakeChunks(MergeInput& io_input, std::uint64_t in_firstRun, std::uint64_t& io_startRow)
    {
        for (std::uint64_t k = 0; k < io_input.m_chunkCount; ++k)
        {
            CheckCanceled(io_input.m_isCanceled);
            auto chunk = std::make_unique<ETMergeChunk>();
            if (io_input.m_useRanges)
            {
                chunk->m_curRow = io_input.m_runRanges[in_firstRun + k].first;
                chunk->m_endRow = io_input.m_runRanges[in_firstRun + k].second;
            }
            else
            {
                chunk->m_curRow = io_startRow;
            }
            LoadBlock(*chunk, false, io_input.m_sortOnLoad);
            KELVO_ASSERT(chunk->m_curBlock);
            // A run starts in a block of its own because MergeChunks closes the last block of the
            // run before it.
            KELVO_ASSERT(chunk->m_curRow == chunk->m_curBlock->GetStartRowNum());
            if (!io_input.m_useRanges)
            {
                chunk->m_endRow = chunk->m_curRow + chunk->m_curBlock->GetRowCount() - 1;
                io_startRow += chunk->m_curBlock->GetRowCount();
            }
            m_chunkComparator->SetImage(*chunk);
            // If push_back throws, the unique_ptr still deletes the chunk.
            m_mergeChunkHeap.push_back(chunk.get());
            // The heap owns the chunk once it holds it.
            static_cast<void>(chunk.release());
            std::push_heap(m_mergeChunkHeap.begin(), m_mergeChunkHeap.end(), *m_chunkComparator);
        }
    }

    // Writes the rows of the chunks on the heap as one sorted run and returns their number; the
    // heap is empty afterwards.
    std::uint64_t ETMergeSort::MergeChunks(const MergeInput& in_input)
    {
        KELVO_ASSERT(!m_mergeChunkHeap.empty());
        CheckCanceled(in_input.m_isCanceled);
        std::uint64_t written = 0;
        DSI::RowBlock* target = nullptr;
        while (!m_mergeChunkHeap.empty())
        {
            ETMergeChunk* chunk = m_mergeChunkHeap.front();
            target = m_dstSwapMgr->AppendRowCopy(*chunk->m_curBlock, MappedRow(*chunk) - chunk->m_curBlock->GetStartRowNum());
            ++chunk->m_curRow;
            ++written;
            // m_endRow is the last row of the run, not one past it.
            if (chunk->m_curRow <= chunk->m_endRow)
            {
                // Loading comes first, since the image belongs to the new row's block and the sift
                // compares by the new row. Passing true releases the block the chunk has read
                // past.
                LoadBlock(*chunk, true, in_input.m_sortOnLoad);
                PrefetchNextRow(*chunk);
                m_chunkComparator->SetImage(*chunk);
                SiftTopDown(m_mergeChunkHeap, *m_chunkComparator);
            }
            else
            {
                m_srcSwapMgr->ReleaseRowBlock(chunk->m_curBlock);
                std::pop_heap(m_mergeChunkHeap.begin(), m_mergeChunkHeap.end(), *m_chunkComparator);
                m_mergeChunkHeap.pop_back();
                delete chunk;
            }
            CheckCanceled(in_input.m_isCanceled);
        }
        if (nullptr != target)
        {
            // The next group's run starts in a block of its own.
            m_dstSwapMgr->CloseBlockForWrite(target);
        }
        return written;
    }
}

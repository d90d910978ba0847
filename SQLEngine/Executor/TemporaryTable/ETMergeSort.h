#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Kelvo::DSI
{
    class RowBlock;
    class SwapManager;
}

namespace Kelvo::SQLEngine
{
    class ETRowComparator;

    /// One input run being merged.
    struct ETMergeChunk
    {
        /// The next row of the run (a source row number).
        std::uint64_t m_curRow = 0;
        /// The run's last row, inclusive.
        std::uint64_t m_endRow = 0;
        DSI::RowBlock* m_curBlock = nullptr;
        /// The current block was sorted in memory when it was loaded and its rows are read
        /// through m_sortedRows (false again once the block's rows were rearranged into that
        /// order).
        bool m_isSorted = false;
        /// When sorted: the block's rows in order; position p of the block reads row
        /// m_sortedRows[p - block start].
        std::vector<std::uint64_t> m_sortedRows;
        /// The current row's first key: NULL placement (0 first, 1 a value, 2 last) and its
        /// ordered image in output order, when the key's comparator gives images.
        std::uint64_t m_rank = 1;
        std::uint64_t m_image = 0;
        bool m_hasImage = false;
        /// The first-key ranks and images of the current block's positions, kept from its sort
        /// on load (empty otherwise, or when the key's comparator gives no images).
        std::vector<std::uint8_t> m_sortedRanks;
        std::vector<std::uint64_t> m_sortedImages;
    };

    /// Heap order: true when the second chunk's current row sorts strictly before the
    /// first's, so that the standard heap keeps the smallest row on top.
    class ETChunkComparator
    {
    public:
        explicit ETChunkComparator(ETRowComparator* in_rowComparator);

        /// The first keys' ranks and images decide inline when they differ; the full row
        /// comparison runs only on equal images.
        bool operator()(const ETMergeChunk* in_chunk1, const ETMergeChunk* in_chunk2) const
        {
            if (in_chunk1->m_hasImage && in_chunk2->m_hasImage)
            {
                if (in_chunk1->m_rank != in_chunk2->m_rank)
                {
                    return in_chunk2->m_rank < in_chunk1->m_rank;
                }
                if (in_chunk1->m_image != in_chunk2->m_image)
                {
                    return in_chunk2->m_image < in_chunk1->m_image;
                }
                if (!m_hasMoreKeys)
                {
                    return false;
                }
            }
            return CompareRows(in_chunk1, in_chunk2);
        }

        /// Reads the first key of the chunk's current row into its rank and image.
        void SetImage(ETMergeChunk& io_chunk) const;

    private:
        bool CompareRows(const ETMergeChunk* in_chunk1, const ETMergeChunk* in_chunk2) const;

        ETRowComparator* m_rowComparator;
        bool m_hasMoreKeys;
    };

    /// Sorts every row of a swap manager: each block is sorted in memory (through an index of
    /// row numbers, and then, uncompressed, by rearranging its rows) when first read, then
    /// runs are merged at most m_maxFanIn at a time, pass after pass, between two swap
    /// managers that swap roles. Memory stays bounded by the managers' blocks. Not stable:
    /// equal rows of different runs come out in no fixed order.
    class ETMergeSort
    {
    public:
        /// The comparator must have its key set installed; it is not owned.
        ETMergeSort(std::uint32_t in_maxFanIn, ETRowComparator* in_rowComparator);

        ETMergeSort(const ETMergeSort&) = delete;
        ETMergeSort& operator=(const ETMergeSort&) = delete;

        ~ETMergeSort();

        /// Sorts the rows of io_swapManager, which then holds a manager whose rows read in
        /// row-number order are sorted. On failure (memory, cancellation: "OperationCanceled",
        /// HY008) the caller gets its source manager back and the error passes on; a set
        /// cancel flag is always an error, never a partly sorted success.
        void Sort(std::unique_ptr<DSI::SwapManager>& io_swapManager, const std::atomic<bool>* in_isCanceled);

        /// The merge passes the last Sort made (0 for zero or one block).
        std::uint32_t GetPassCount() const
        {
            return m_passCount;
        }

        /// The runs of one merge pass.
        struct MergeInput
        {
            std::vector<std::pair<std::uint64_t, std::uint64_t>> m_runRanges;
            bool m_useRanges = false;
            std::uint64_t m_chunkCount = 0;
            bool m_sortOnLoad = false;
            const std::atomic<bool>* m_isCanceled = nullptr;
        };

    private:
        void SortOneBlock(std::unique_ptr<DSI::SwapManager>& io_swapManager);
        void MergeBlocks(const std::atomic<bool>* in_isCanceled);
        void MakeChunks(MergeInput& io_input, std::uint64_t in_firstRun, std::uint64_t& io_startRow);
        std::uint64_t MergeChunks(const MergeInput& in_input);
        void LoadBlock(ETMergeChunk& io_chunk, bool in_release, bool in_sortOnLoad);
        /// out_ranks and out_images receive the rows' first-key ranks and images in order, or
        /// are left empty when the key's comparator gives none.
        void SortBlockRows(DSI::RowBlock* in_block, std::vector<std::uint64_t>& out_rows, std::vector<std::uint8_t>* out_ranks = nullptr,
                           std::vector<std::uint64_t>* out_images = nullptr);
        /// False when the first key's comparator gives no ordered images.
        bool SortByFirstKeyImages(DSI::RowBlock* in_block, std::vector<std::uint64_t>& io_rows, std::vector<std::uint8_t>* out_ranks,
                                  std::vector<std::uint64_t>* out_images);
        void ClearHeap();

        std::unique_ptr<DSI::SwapManager> m_srcSwapMgr;
        std::unique_ptr<DSI::SwapManager> m_dstSwapMgr;
        std::uint32_t m_maxFanIn;
        ETRowComparator* m_rowComparator;
        std::vector<ETMergeChunk*> m_mergeChunkHeap;
        std::unique_ptr<ETChunkComparator> m_chunkComparator;
        std::uint32_t m_passCount = 0;
    };
}

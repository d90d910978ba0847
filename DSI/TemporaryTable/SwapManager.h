#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/MemoryManager.h"
#include "DSI/TemporaryTable/RowBlockProperties.h"

namespace Kelvo::DSI
{
    class IColumn;
    class IColumns;
    class IMemoryContext;
    class ISwapAssistant;
    class RowBlock;

    /// An append-only sequence of rows in row blocks, charged to the process-wide memory
    /// manager under one memory token of its own. Rows are numbered from 0 in the order they
    /// were appended.
    ///
    /// This is the part of the swap manager that a temporary table's construction and its
    /// row-append step use: the memory token, the reservation of the minimum pool, the pool
    /// of blocks and the opening of rows. Giving blocks up to a swap device, reading them
    /// back, and moving blocks between managers come with the swap devices; until then a
    /// table that outgrows memory fails with "DSIMemAllocErr".
    ///
    /// A swap manager is not locked and serves one thread at a time.
    class SwapManager
    {
    public:
        /// Builds the block layout and budget, takes a memory token and reserves the minimum
        /// pool (one block more when compressed, for the encoder's cache block), waiting for
        /// memory as the requester's wait limit allows. The columns, a hint block size above
        /// 0 and the assistant are required (assertions "NULL != in_columns",
        /// "in_hintBlockSize > 0", "in_swapAssistant"). A failed reservation returns the
        /// token and passes "DSIMemAllocErr" or "OperationCanceled" on.
        SwapManager(
            IMemoryContext* in_memoryRequester,
            std::uint64_t in_hintBlockSize,
            const IColumns* in_columns,
            const IColumn* in_bookmarkColumn,
            std::uint32_t in_longDataWidth,
            std::uint32_t in_minBlockCount,
            std::unique_ptr<ISwapAssistant> in_swapAssistant,
            bool in_useCompression);

        SwapManager(const SwapManager&) = delete;
        SwapManager& operator=(const SwapManager&) = delete;

        /// Returns the token (and everything charged to it), then frees the blocks.
        ~SwapManager();

        /// Opens a new row and returns the block that holds it. Fails with
        /// InvalidOperationException ("SwapManager::AppendRow", file, line) after
        /// FinishAppending, and with DSIException "DSIMemAllocErr" when no block is free and
        /// no memory is left for one.
        RowBlock* AppendRow();

        /// No more rows will be appended.
        void FinishAppending();

        /// The image of a block for its swap device: a compressed block still being written
        /// is serialized first. out_length receives the image's size.
        std::uint8_t* GetBlockBuffer(RowBlock* io_block, std::int64_t& out_length);

        /// Room in a block for an image read back from a swap device: compressed, the
        /// serialized buffer sized to io_length; uncompressed, the data block (io_length
        /// receives its size).
        std::uint8_t* GetRowBlockBuffer(RowBlock* io_block, std::int64_t& io_length);

        std::uint64_t GetRowCount() const
        {
            return m_rowCount;
        }

        /// Blocks opened for appending.
        std::uint64_t GetBlockCount() const
        {
            return m_appendBlockCount;
        }

        /// Blocks in service plus free blocks.
        std::uint64_t GetOwnedBlockCount() const
        {
            return m_blocksInService.size() + m_freeBlocks.size();
        }

        std::uint32_t GetMinBlockCount() const
        {
            return m_minBlockCount;
        }

        const RowBlockProperties& GetBlockProperties() const
        {
            return m_blockProperties;
        }

    private:
        /// Brings the pool up to the minimum: first from the reservation made at
        /// construction, then block by block while the assistant and the memory manager
        /// allow; false when the minimum cannot be reached.
        bool AllocateToMinimumNumberOfOwnedBlocks();

        /// A free block, or a new one when memory allows; "DSIMemAllocErr" otherwise.
        RowBlock* GetFreeBlock();

        RowBlock* AppendRowInNewBlock();

        /// Creates one block into the free pool, giving its memory back when that fails.
        void CreateFreeBlock();

        void LogBlockStatistics(const char* in_step) const;

        std::uint64_t m_rowCount = 0;
        std::uint64_t m_appendBlockCount = 0;
        std::unique_ptr<ISwapAssistant> m_swapAssistant;
        RowBlock* m_mraBlock = nullptr;
        const RowBlockProperties m_blockProperties;
        std::vector<std::unique_ptr<RowBlock>> m_blocksInService;
        std::vector<std::unique_ptr<RowBlock>> m_freeBlocks;
        std::uint32_t m_minBlockCount;
        IMemoryContext* const m_memoryRequester;
        MemoryToken m_memoryToken = nullptr;
        bool m_isAppendFinished = false;
    };
}

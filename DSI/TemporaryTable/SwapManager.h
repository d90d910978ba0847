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
    class ISwapDevice;
    class RowBlock;

    /// An append-only sequence of rows in row blocks, kept within the memory manager's budget
    /// under one memory token of its own. Rows are numbered from 0 in the order they were
    /// appended.
    ///
    /// The manager owns a pool of blocks, each charged to its token. When memory runs out it
    /// gives up a block its swap assistant chooses, writing it to a swap device created on
    /// first need, and reads blocks back when a row of theirs is asked for. Compressed, the
    /// column encoder travels from block to block through a cache block kept outside the
    /// pool, so that one encoder serves the whole table.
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
        /// token and passes "DSIMemAllocErr" or "OperationCanceled" on. The memory manager is
        /// the process-wide one unless another is given.
        SwapManager(
            IMemoryContext* in_memoryRequester,
            std::uint64_t in_hintBlockSize,
            const IColumns* in_columns,
            const IColumn* in_bookmarkColumn,
            std::uint32_t in_longDataWidth,
            std::uint32_t in_minBlockCount,
            std::unique_ptr<ISwapAssistant> in_swapAssistant,
            bool in_useCompression,
            MemoryManager* in_memoryManager = nullptr);

        /// A second manager over the same row layout (the merge sort's): the source's
        /// requester and a clone of its assistant; a source that has finished appending hands
        /// its cache block over. Blocks the memory manager does not grant are taken from the
        /// source, down to the source's minimum; when that fails too, "DSIMemAllocErr".
        SwapManager(SwapManager& io_source, std::uint32_t in_minBlockCount);

        SwapManager(const SwapManager&) = delete;
        SwapManager& operator=(const SwapManager&) = delete;

        /// Returns the token (and everything charged to it), then frees the blocks, the
        /// assistant and the device.
        ~SwapManager();

        /// Opens a new row and returns the block that holds it; the caller writes the row's
        /// cells into it. Fails with InvalidOperationException ("SwapManager::AppendRow",
        /// file, line) after FinishAppending, and with "DSIMemAllocErr" when no block is free,
        /// no memory is left and nothing can be swapped out.
        RowBlock* AppendRow();

        /// Appends a copy of a block-relative row of another block of the same layout (see
        /// RowBlock::AppendRowCopy) and returns the block that holds it; fails as AppendRow.
        RowBlock* AppendRowCopy(const RowBlock& in_source, std::uint64_t in_row);

        /// Points io_block at a readable block holding the row; true when the block changed.
        /// Reading ends appending into the current append block (its image is written when
        /// compressed), so that the next row goes to a new block. A row at or past the row
        /// count throws "SwapInvalidRowNum".
        bool MoveToRow(RowBlock*& io_block, std::uint64_t in_row, bool in_releasePrevious);

        /// The caller no longer reads the block (null: the block last positioned on).
        void ReleaseRowBlock(RowBlock* in_block);

        /// No more rows will be appended (until Reset). With in_releaseCacheBlock the
        /// compressed mode's encoder is dropped and its block joins the free pool.
        void FinishAppending(bool in_releaseCacheBlock = false);

        /// Hands the current append block to the assistant as finished and forgets it.
        void ReleaseAppendBlock();

        /// The block stops accepting rows (assertion "in_block").
        void CloseBlockForWrite(RowBlock* in_block);

        /// Empties the table and keeps the blocks, all free; the swap file is emptied.
        void Reset();

        /// Gives free blocks above the minimum back to the memory manager.
        void FreePool();

        /// Gives one block to a manager of the same shape; false at the minimum or when no
        /// block can be freed. The memory charge is not moved.
        bool TransferBlock(SwapManager& io_dest);

        /// Gives blocks until the destination owns in_count (and its cache block when
        /// compressed), then moves the charge of those given; false when a transfer failed.
        bool TransferBlocks(SwapManager& io_dest, std::uint64_t in_count);

        /// The image of a block for its swap device: a compressed block still being written
        /// is serialized first (its encoder goes to the cache block). out_length receives the
        /// image's size.
        std::uint8_t* GetBlockBuffer(RowBlock* io_block, std::int64_t& out_length);

        /// Room in a block for an image of io_length bytes read back from a swap device. A
        /// length of 0 or above 2^31 - 1 throws InvalidArgumentException. io_length receives
        /// the room given, which an uncompressed block fixes at its data size: the device
        /// refuses an image that differs.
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

        std::uint64_t GetFreeBlockCount() const
        {
            return m_freeBlocks.size();
        }

        std::uint32_t GetMinBlockCount() const
        {
            return m_minBlockCount;
        }

        void SetMinBlockCount(std::uint32_t in_count)
        {
            m_minBlockCount = in_count;
        }

        const RowBlockProperties& GetBlockProperties() const
        {
            return m_blockProperties;
        }

        bool HasSwapDevice() const
        {
            return nullptr != m_swapDevice;
        }

        /// Installs the device blocks are swapped to, instead of the one the device factory
        /// would make on first need (a device over a given file, an encrypted one). Only
        /// before anything was swapped out.
        void SetSwapDevice(std::unique_ptr<ISwapDevice> in_device);

        MemoryToken GetMemoryToken() const
        {
            return m_memoryToken;
        }

        /// Brings the pool up to the minimum (and the cache block): first from the
        /// reservation made at construction, then block by block while the assistant and the
        /// memory manager allow; false when the minimum cannot be reached.
        bool AllocateToMinimumNumberOfOwnedBlocks();

    private:

        /// Creates in_count charged blocks: the first becomes the cache block when asked, the
        /// rest join the free pool. True when a cache block was wanted and is still missing.
        bool AllocateBlocks(std::uint32_t in_count, bool in_makeCacheBlock);

        /// A free block, a new one when memory allows, or one given up by swapping;
        /// "DSIMemAllocErr" otherwise.
        RowBlock* GetFreeBlock();

        /// Gives up the block the assistant chooses, stored on the device first.
        RowBlock* GetBlockBySwapping();

        /// A readable block holding the row: one in service, or one read from the device.
        RowBlock* GetBlockForRead(std::uint64_t in_row);

        /// Opens the next row, a copy of in_source's row in_row when in_source is not null.
        RowBlock* AppendRowFrom(const RowBlock* in_source, std::uint64_t in_row);

        RowBlock* AppendRowInNewBlock(const RowBlock* in_source, std::uint64_t in_row);

        /// Makes a block in service readable (its image written first when compressed).
        void MakeReadable(RowBlock* io_block);

        /// Compressed: writes the block's image and parks the encoder in the cache block.
        void CacheWriteDS(RowBlock* io_block);

        /// Ends appending into the current append block.
        void EndAppendBlock();

        void CreateSwapDeviceIfMissing();

        /// Takes the block out of service; ownership passes to the caller.
        std::unique_ptr<RowBlock> RemoveBlockFromService(RowBlock* in_block);

        /// A new block for memory already charged, which is given back when it cannot be made.
        std::unique_ptr<RowBlock> CreateChargedBlock();

        void LogBlockStatistics(const char* in_function, const char* in_result = nullptr) const;

        MemoryManager& m_memoryManager;
        std::unique_ptr<ISwapDevice> m_swapDevice;
        std::uint64_t m_rowCount = 0;
        std::uint64_t m_appendBlockCount = 0;
        std::unique_ptr<ISwapAssistant> m_swapAssistant;
        RowBlock* m_mraBlock = nullptr;
        RowBlock* m_retrievalBlock = nullptr;
        RowBlockProperties m_blockProperties;
        std::vector<std::unique_ptr<RowBlock>> m_blocksInService;
        std::vector<std::unique_ptr<RowBlock>> m_freeBlocks;
        std::uint32_t m_minBlockCount;
        std::unique_ptr<RowBlock> m_cacheDS;
        IMemoryContext* const m_memoryRequester;
        MemoryToken m_memoryToken = nullptr;
        bool m_isAppendFinished = false;
    };
}

/*
 * Keeps a growing sequence of rows in a bounded number of equally sized memory blocks and moves
 * blocks to a swap device when no more memory is granted. Rows are appended to one open block,
 * m_mraBlock; when it is full it is closed, and GetFreeBlock supplies the next from the free list,
 * from new memory or by swapping out a victim named by the swap assistant. Reads go through
 * MoveToRow, which finds the row's block in memory or loads it back from the device. Compressed
 * tables share a single encoder, which sits in m_cacheDS while no block is writing and must return
 * there before another block can take rows. Memory is charged to a token at the memory manager, so
 * a block that is created, freed or handed to another manager needs a matching change of charge.
 */
#include "DSI/TemporaryTable/SwapManager.h"

#include <algorithm>
#include <limits>
#include <string>

#include "DSI/IColumns.h"
#include "DSI/TemporaryTable/DiskSwapDevice.h"
#include "DSI/TemporaryTable/ISwapAssistant.h"
#include "DSI/TemporaryTable/ISwapDevice.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/TemporaryTableErrors.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    namespace
    {
        /// The columns, after the checks that must come before anything is built.
        const IColumns* CheckArguments(
            const IColumns* in_columns,
            std::uint64_t in_hintBlockSize,
            const std::unique_ptr<ISwapAssistant>& in_swapAssistant)
        {
            // The pointer is returned so that the checks can run inside the initializer of
            // m_blockProperties; checks in a constructor body would come after the columns had
            // been used. The assistant is tested through the member because the parameter has been
            // moved from, which requires m_swapAssistant to be declared before m_blockProperties.
            KELVO_ASSERT_MSG(nullptr != in_columns, "%s", "NULL != in_columns");
            KELVO_ASSERT(in_hintBlockSize > 0);
            KELVO_ASSERT(in_swapAssistant);
            return in_columns;
        }
    }

    SwapManager::SwapManager(
        IMemoryContext* in_memoryRequester,
        std::uint64_t in_hintBlockSize,
        const IColumns* in_columns,
        const IColumn* in_bookmarkColumn,
        std::uint32_t in_longDataWidth,
        std::uint32_t in_minBlockCount,
        std::unique_ptr<ISwapAssistant> in_swapAssistant,
        bool in_useCompression,
        MemoryManager* in_memoryManager) :
        m_memoryManager((nullptr != in_memoryManager) ? *in_memoryManager : MemoryManager::GetInstance()),
        m_swapAssistant(std::move(in_swapAssistant)),
        m_blockProperties(
            CheckArguments(in_columns, in_hintBlockSize, m_swapAssistant),
            in_bookmarkColumn,
            in_longDataWidth,
            in_hintBlockSize,
            in_useCompression),
        m_minBlockCount(in_minBlockCount),
        m_memoryRequester(in_memoryRequester)
    {
        // The token is taken before the try block, so the handler has a valid token to release. A
        // constructor that throws gets no destructor call, so the handler must do this itself.
        m_memoryToken = m_memoryManager.GetUniqueMemoryToken();
        try
        {
            // Memory is reserved here but no block is built; that waits for the first append.
            // Compressed rows need one more block for the encoder: a minimum of 3 reserves 4.
            const std::uint32_t blocks = m_minBlockCount + (m_blockProperties.IsCompressed() ? 1 : 0);
            m_memoryManager.ReserveBlocks(m_memoryRequester, m_memoryToken, blocks, m_blockProperties.GetBlockAllocationSize());
            LogBlockStatistics("SwapManager");
        }
        catch (...)
        {
            m_memoryManager.ReleaseMemoryToken(m_memoryToken);
            KELVO_RETHROW();
        }
    }

    // Makes an empty manager with the same layout and memory manager, a clone of the assistant and
    // its own token. Rows are not carried over. Memory the manager refuses to grant is taken from
    // the source's blocks, so the source may have to swap rows out.
    SwapManager::SwapManager(SwapManager& io_source, std::uint32_t in_minBlockCount) :
        m_memoryManager(io_source.m_memoryManager),
        m_swapAssistant(io_source.m_swapAssistant->Clone()),
        m_blockProperties(io_source.m_blockProperties),
        m_minBlockCount(in_minBlockCount),
        m_memoryRequester(io_source.m_memoryRequester)
    {
        KELVO_ASSERT(m_swapAssistant);
        m_memoryToken = m_memoryManager.GetUniqueMemoryToken();
        const std::uint64_t blockSize = m_blockProperties.GetBlockAllocationSize();
        const bool compressed = m_blockProperties.IsCompressed();
        try
        {
            KELVO_TRACE(2, "From %p, To %p, Min Block count %zu.", static_cast<void*>(&io_source), static_cast<void*>(this),
                        static_cast<std::size_t>(in_minBlockCount));
            // A source that has finished appending no longer needs its encoder, so it is taken
            // over instead of paying for a second one. While the source can still append, its
            // encoder stays.
            if (io_source.m_isAppendFinished && io_source.m_cacheDS)
            {
                m_cacheDS = std::move(io_source.m_cacheDS);
                // The block refers to the layout of the manager that made it, so it is redirected
                // to this manager's copy before the source can go away. The charge for this one
                // block follows on the next line.
                m_cacheDS->SetProperties(&m_blockProperties);
                m_memoryManager.TransferAllocationBetweenRequesters(io_source.m_memoryToken, m_memoryToken, m_memoryRequester, blockSize);
            }
            const bool needCache = compressed && !m_cacheDS;
            // With a minimum of 3, compressed rows and no inherited encoder, need is 4; with an
            // inherited encoder it is 3.
            const std::uint32_t need = m_minBlockCount + (needCache ? 1 : 0);
            const std::uint32_t granted = m_memoryManager.AllocateBlocks(m_memoryRequester, m_memoryToken, need, blockSize, false);
            AllocateBlocks(granted, needCache);
            // The grant may be smaller than need. The shortfall is then drawn from the source one
            // block at a time, and the first block fills the encoder's place if that is still
            // empty.
            if (granted < need)
            {
                std::uint64_t taken = 0;
                while ((compressed && !m_cacheDS) || (GetOwnedBlockCount() < m_minBlockCount))
                {
                    if (!io_source.TransferBlock(*this))
                    {
                        // TransferBlock moves blocks but no charge. The charge for those already
                        // taken is moved before the throw, so that releasing this token also
                        // covers them.
                        m_memoryManager.TransferAllocationBetweenRequesters(io_source.m_memoryToken, m_memoryToken, m_memoryRequester, taken * blockSize);
                        ThrowTemporaryTableError(SWP_EK_MEM_ALLOC_ERROR);
                    }
                    ++taken;
                }
                m_memoryManager.TransferAllocationBetweenRequesters(io_source.m_memoryToken, m_memoryToken, m_memoryRequester, taken * blockSize);
            }
            LogBlockStatistics("SwapManager");
        }
        catch (...)
        {
            // The blocks go with the half-built manager; the token takes their charge along.
            m_memoryManager.ReleaseMemoryToken(m_memoryToken);
            KELVO_RETHROW();
        }
    }

    SwapManager::~SwapManager()
    {
        // The token gives back the whole charge at once, so the blocks need no separate
        // ReleaseBlock calls. The blocks are destroyed before the assistant and the device.
        m_memoryManager.ReleaseMemoryToken(m_memoryToken);
        m_cacheDS.reset();
        m_freeBlocks.clear();
        m_blocksInService.clear();
        m_swapAssistant.reset();
        m_swapDevice.reset();
    }

    void SwapManager::SetSwapDevice(std::unique_ptr<ISwapDevice> in_device)
    {
        // A device can be installed while there is none, that is, before the first swap-out makes
        // one through CreateSwapDeviceIfMissing.
        KELVO_ASSERT(!m_swapDevice);
        m_swapDevice = std::move(in_device);
    }

    RowBlock* SwapManager::AppendRow()
    {
        return AppendRowFrom(nullptr, 0);
    }

    RowBlock* SwapManager::AppendRowCopy(const RowBlock& in_source, std::uint64_t in_row)
    {
        return AppendRowFrom(&in_source, in_row);
    }

    RowBlock* SwapManager::AppendRowFrom(const RowBlock* in_source, std::uint64_t in_row)
    {
        // Once FinishAppending has run, appending is refused until Reset clears the flag.
        if (m_isAppendFinished)
        {
            ThrowTemporaryTableInvalidOperation("SwapManager::AppendRow", __FILE__, __LINE__);
        }
        // An append ends the current retrieval, so the assistant may give up that block if the new
        // row needs memory.
        if (nullptr != m_retrievalBlock)
        {
            m_swapAssistant->OnFinishRetrieving(m_retrievalBlock);
            m_retrievalBlock = nullptr;
        }
        // The usual path: the open block takes the row. A false result means the row did not go
        // in, and the same row is then tried in a new block. The count rises after success, so a
        // refused row is not counted twice.
        if ((nullptr != m_mraBlock) && m_mraBlock->AppendRowFrom(in_source, in_row))
        {
            ++m_rowCount;
            return m_mraBlock;
        }
        return AppendRowInNewBlock(in_source, in_row);
    }

    RowBlock* SwapManager::AppendRowInNewBlock(const RowBlock* in_source, std::uint64_t in_row)
    {
        // The result is not checked here: a partial allocation may still be enough, and
        // GetFreeBlock throws if no block can be had.
        if (0 == GetOwnedBlockCount())
        {
            AllocateToMinimumNumberOfOwnedBlocks();
        }
        // The open block is closed before a new one is sought. This makes it a possible swap
        // victim and, for compressed rows, brings the encoder back to m_cacheDS, where the new
        // block fetches it below.
        if (nullptr != m_mraBlock)
        {
            EndAppendBlock();
        }
        RowBlock* const block = GetFreeBlock();
        if (m_blockProperties.IsCompressed())
        {
            if (!m_cacheDS)
            {
                ThrowTemporaryTableError(SWP_EK_MEM_ALLOC_ERROR);
            }
            // The new block takes the encoder and a quota from what it used so far.
            block->TransferSlick(*m_cacheDS);
        }
        block->PrepareWrite();
        // The block starts at the next row number with no rows yet: after 250 stored rows its
        // range begins at 250 with count 0, and the append that follows adds row 250.
        block->SetRowRange(m_rowCount, 0);
        const bool appended = block->AppendRowFrom(in_source, in_row);
        // A prepared, empty block has to accept a row. A refusal here cannot be answered with yet
        // another block, so it is an assertion.
        KELVO_ASSERT_MSG(appended, "%s", "nextBlock->AppendRow()");
        ++m_rowCount;
        m_mraBlock = block;
        ++m_appendBlockCount;
        // The assistant learns of the block after its first row is in, so until then it cannot
        // offer the block as a victim.
        m_swapAssistant->AddBlock(block);
        return block;
    }

    void SwapManager::EndAppendBlock()
    {
        if (nullptr == m_mraBlock)
        {
            return;
        }
        if (m_blockProperties.IsCompressed() && m_mraBlock->IsWritable())
        {
            // The block's image is written now: the encoder moves on to the next block, and
            // a block read or swapped out later is never left holding a second one.
            CacheWriteDS(m_mraBlock);
        }
        m_swapAssistant->OnFinishAppending(m_mraBlock);
        m_mraBlock = nullptr;
    }

    // Makes io_block the block that holds a row and returns true when another block had to be
    // fetched, false when the caller's block already held the row. Rows count from 0, so with 10
    // rows the valid range is 0 to 9.
    bool SwapManager::MoveToRow(RowBlock*& io_block, std::uint64_t in_row, bool in_releasePrevious)
    {
        if (in_row >= m_rowCount)
        {
            ThrowTemporaryTableError(Support::MessageKeys::SwapInvalidRowNum);
        }
        // Reading closes the open block, even if it has room left; the next append then starts a
        // new block. Fetching a row may need a swap, and the append block must not become the
        // victim.
        EndAppendBlock();
        if ((nullptr != io_block) && io_block->HasRow(in_row))
        {
            MakeReadable(io_block);
            m_retrievalBlock = io_block;
            return false;
        }
        // The old block is given up before the new one is fetched, so its memory can be reused for
        // the fetch. Without in_releasePrevious the caller keeps it and returns it later through
        // ReleaseRowBlock.
        if ((nullptr != io_block) && in_releasePrevious)
        {
            m_swapAssistant->OnFinishRetrieving(io_block);
            if (m_retrievalBlock == io_block)
            {
                m_retrievalBlock = nullptr;
            }
        }
        io_block = GetBlockForRead(in_row);
        KELVO_ASSERT(io_block->HasRow(in_row));
        m_retrievalBlock = io_block;
        return true;
    }

    void SwapManager::MakeReadable(RowBlock* io_block)
    {
        if (io_block->IsReadable())
        {
            return;
        }
        // A compressed block that is still writing holds the shared encoder. It is serialized and
        // the encoder handed back before the block turns to reading.
        if (m_blockProperties.IsCompressed() && io_block->IsWritable())
        {
            CacheWriteDS(io_block);
        }
        io_block->PrepareRead();
    }

    RowBlock* SwapManager::GetBlockForRead(std::uint64_t in_row)
    {
        RowBlock* block = m_swapAssistant->RetrieveBlock(in_row);
        if (nullptr != block)
        {
            MakeReadable(block);
            return block;
        }
        // A row below m_rowCount that the assistant cannot find in memory must have been swapped
        // out, so a device has to exist by now.
        KELVO_ASSERT_MSG(nullptr != m_swapDevice, "%s", "!m_swapDevice.IsNull()");
        // This call may itself swap out another block to make room for the one being loaded.
        block = GetFreeBlock();
        try
        {
            const SwapBlockInfo info = m_swapDevice->ReadBlock(in_row, block);
            // The device reports which rows the image holds. The range is set first because the
            // validation and the read setup that follow work on the block's rows, and the
            // assistant receives the block last, when it is ready to read.
            block->SetRowRange(info.m_startRow, info.m_rowCount);
            block->ValidateRows();
            block->PrepareRead();
            m_swapAssistant->AddBlock(block);
        }
        catch (...)
        {
            // A block that failed to load goes back to the free list, emptied. It remains owned
            // and charged, so the token needs no correction.
            std::unique_ptr<RowBlock> removed = RemoveBlockFromService(block);
            removed->Reset();
            m_freeBlocks.push_back(std::move(removed));
            KELVO_RETHROW();
        }
        return block;
    }

    std::unique_ptr<RowBlock> SwapManager::RemoveBlockFromService(RowBlock* in_block)
    {
        auto found = std::find_if(m_blocksInService.begin(), m_blocksInService.end(),
                                  [in_block](const std::unique_ptr<RowBlock>& in_owned) { return in_owned.get() == in_block; });
        KELVO_ASSERT_MSG(m_blocksInService.end() != found, "%s", "m_blocksInService.end() != blockItr");
        // The entry is swapped with the last one and popped, which avoids shifting the rest. The
        // order of m_blocksInService therefore carries no meaning.
        std::swap(*found, m_blocksInService.back());
        std::unique_ptr<RowBlock> removed = std::move(m_blocksInService.back());
        m_blocksInService.pop_back();
        return removed;
    }

    void SwapManager::ReleaseRowBlock(RowBlock* in_block)
    {
        // A block other than the current retrieval block is just reported to the assistant. Null,
        // or the retrieval block itself, ends the current retrieval; null with no retrieval under
        // way does nothing.
        if ((nullptr != in_block) && (in_block != m_retrievalBlock))
        {
            m_swapAssistant->OnFinishRetrieving(in_block);
            return;
        }
        if (nullptr != m_retrievalBlock)
        {
            m_swapAssistant->OnFinishRetrieving(m_retrievalBlock);
            m_retrievalBlock = nullptr;
        }
    }

    void SwapManager::FinishAppending(bool in_releaseCacheBlock)
    {
        m_isAppendFinished = true;
        if (m_blockProperties.IsCompressed())
        {
            if ((nullptr != m_mraBlock) && m_mraBlock->IsWritable())
            {
                CacheWriteDS(m_mraBlock);
            }
            // The encoder is destroyed before its replacement is built, so the two do not exist
            // together under one charge. If the caller keeps the encoder, a manager constructed
            // from this one can take it over.
            if (in_releaseCacheBlock && m_cacheDS)
            {
                // The encoder goes; its memory stays charged as a free block.
                m_cacheDS.reset();
                m_freeBlocks.push_back(std::make_unique<RowBlock>(&m_blockProperties));
            }
        }
        ReleaseAppendBlock();
    }

    // Unlike EndAppendBlock, this does not bring the encoder back. For compressed rows the callers
    // run CacheWriteDS first.
    void SwapManager::ReleaseAppendBlock()
    {
        if (nullptr != m_mraBlock)
        {
            m_swapAssistant->OnFinishAppending(m_mraBlock);
            m_mraBlock = nullptr;
        }
    }

    void SwapManager::CloseBlockForWrite(RowBlock* in_block)
    {
        KELVO_ASSERT(in_block);
        if (m_blockProperties.IsCompressed() && in_block->IsWritable())
        {
            CacheWriteDS(in_block);
        }
        // Another block can be closed without ending the append; m_mraBlock is let go when it is
        // the block being closed.
        if (in_block == m_mraBlock)
        {
            ReleaseAppendBlock();
        }
    }

    void SwapManager::CacheWriteDS(RowBlock* io_block)
    {
        KELVO_TRACE(3, "CacheWriteDS %p", static_cast<void*>(io_block));
        if (!m_blockProperties.IsCompressed())
        {
            ThrowTemporaryTableInvalidOperation("SwapManager::CacheWriteDS", __FILE__, __LINE__);
        }
        if (!m_cacheDS)
        {
            ThrowTemporaryTableError(SWP_EK_MEM_ALLOC_ERROR);
        }
        if (!io_block->IsWritable())
        {
            ThrowTemporaryTableInvalidOperation("SwapManager::CacheWriteDS", __FILE__, __LINE__);
        }
        // Serializing must come first: rows still pending in the encoder belong to this block, and
        // moving the encoder away earlier would lose them from its image.
        io_block->Serialize();
        m_cacheDS->TransferSlick(*io_block);
    }

    // Discards the rows but keeps the blocks and their charge, so the next fill can reuse the
    // memory. Appending is allowed again, even after FinishAppending.
    void SwapManager::Reset()
    {
        if (m_swapDevice)
        {
            m_swapDevice->Reset();
        }
        m_rowCount = 0;
        m_appendBlockCount = 0;
        m_isAppendFinished = false;
        if (nullptr != m_mraBlock)
        {
            m_swapAssistant->OnFinishAppending(m_mraBlock);
            m_mraBlock = nullptr;
        }
        if (nullptr != m_retrievalBlock)
        {
            m_swapAssistant->OnFinishRetrieving(m_retrievalBlock);
            m_retrievalBlock = nullptr;
        }
        // The assistant is reset before the blocks return to the free list, so it does not keep
        // track of blocks that are about to be emptied.
        m_swapAssistant->Reset();
        while (!m_blocksInService.empty())
        {
            std::unique_ptr<RowBlock> block = std::move(m_blocksInService.back());
            m_blocksInService.pop_back();
            if (m_blockProperties.IsCompressed() && block->IsWritable())
            {
                // The encoder is rescued into the cache block, so it outlives the rows. It is
                // saved first: that empties it, and the next block must not start with the
                // rows of this one still pending in it.
                KELVO_ASSERT_MSG(m_cacheDS, "%s", "!m_cacheDS.IsNull()");
                CacheWriteDS(block.get());
            }
            block->Reset();
            m_freeBlocks.push_back(std::move(block));
        }
        LogBlockStatistics("Reset");
    }

    void SwapManager::FreePool()
    {
        std::uint64_t owned = GetOwnedBlockCount();
        // With the encoder's place empty, one block is left out of the count and so held back for
        // AllocateToMinimumNumberOfOwnedBlocks to turn into the encoder block. With a minimum of 3
        // and 5 owned blocks, all free, owned becomes 4 and one block is freed, leaving 3 plus 1.
        if (m_blockProperties.IsCompressed() && !m_cacheDS && (0 != owned))
        {
            --owned;
        }
        std::uint64_t freed = 0;
        while (!m_freeBlocks.empty() && (owned > m_minBlockCount))
        {
            m_freeBlocks.pop_back();
            --owned;
            ++freed;
        }
        if (0 != freed)
        {
            m_memoryManager.ReleaseBlock(m_memoryToken, freed * m_blockProperties.GetBlockAllocationSize());
        }
        LogBlockStatistics("FreePool");
    }

    // Hands one block to another manager, a free one if possible, otherwise one whose rows are
    // swapped out first. The charge is not moved here: the caller must transfer it for the blocks
    // that changed hands. False means nothing moved, but a swap that finds no victim throws.
    bool SwapManager::TransferBlock(SwapManager& io_dest)
    {
        // Both managers must agree on column count and block size, since the buffer is reused as
        // it is and charged by one common size.
        KELVO_ASSERT(m_blockProperties.GetColumnCount() == io_dest.m_blockProperties.GetColumnCount());
        KELVO_ASSERT(m_blockProperties.GetMaxBlockSize() == io_dest.m_blockProperties.GetMaxBlockSize());
        if (GetOwnedBlockCount() <= m_minBlockCount)
        {
            LogBlockStatistics("TransferBlock", "At minimum block level");
            return false;
        }
        std::unique_ptr<RowBlock> block;
        if (!m_freeBlocks.empty())
        {
            block = std::move(m_freeBlocks.back());
            m_freeBlocks.pop_back();
        }
        else
        {
            if (m_blocksInService.empty() || !m_memoryManager.IsSwapEnabled())
            {
                LogBlockStatistics("TransferBlock", "Failed");
                return false;
            }
            // Swapping empties the victim but leaves it in m_blocksInService, so it still has to
            // be taken out before its ownership can pass on.
            block = RemoveBlockFromService(GetBlockBySwapping());
        }
        block->SetProperties(&io_dest.m_blockProperties);
        if (io_dest.m_blockProperties.IsCompressed() && !io_dest.m_cacheDS)
        {
            io_dest.m_cacheDS = std::move(block);
        }
        else
        {
            io_dest.m_freeBlocks.push_back(std::move(block));
        }
        LogBlockStatistics("TransferBlock", "Success");
        return true;
    }

    bool SwapManager::TransferBlocks(SwapManager& io_dest, std::uint64_t in_count)
    {
        std::uint64_t transferred = 0;
        bool result = true;
        // in_count is the total the destination should own, not the number to move: a destination
        // that has its encoder and owns 3 blocks receives 2 for an in_count of 5.
        while ((io_dest.m_blockProperties.IsCompressed() && !io_dest.m_cacheDS) || (io_dest.GetOwnedBlockCount() < in_count))
        {
            if (!TransferBlock(io_dest))
            {
                result = false;
                break;
            }
            ++transferred;
        }
        // Blocks moved before a failure stay with the destination, so their charge follows them
        // even when the result is false.
        if (0 != transferred)
        {
            m_memoryManager.TransferAllocationBetweenRequesters(
                m_memoryToken, io_dest.m_memoryToken, io_dest.m_memoryRequester, transferred * m_blockProperties.GetBlockAllocationSize());
        }
        return result;
    }

    std::uint8_t* SwapManager::GetBlockBuffer(RowBlock* io_block, std::int64_t& out_length)
    {
        KELVO_ASSERT(io_block);
        // Pending compressed rows are written into the image first, so the buffer handed out is
        // complete. This also frees the encoder for another block.
        if (m_blockProperties.IsCompressed() && io_block->IsWritable())
        {
            CacheWriteDS(io_block);
        }
        out_length = -1;
        return io_block->GetBuffer(out_length);
    }

    std::uint8_t* SwapManager::GetRowBlockBuffer(RowBlock* io_block, std::int64_t& io_length)
    {
        KELVO_ASSERT(io_block);
        // The length requested must lie between 1 and 2147483647; zero, negative and larger values
        // are refused before the block is touched.
        if ((io_length <= 0) || (io_length > std::numeric_limits<std::int32_t>::max()))
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        return io_block->GetBuffer(io_length);
    }

    // Builds blocks whose memory the caller has already charged. With in_makeCacheBlock the first
    // becomes the encoder block: a count of 4 gives 1 encoder block and 3 free ones. The result is
    // true when an encoder block was wanted but is still missing, as happens with a count of 0.
    bool SwapManager::AllocateBlocks(std::uint32_t in_count, bool in_makeCacheBlock)
    {
        std::vector<std::unique_ptr<RowBlock>> made;
        made.reserve(in_count);
        for (std::uint32_t i = 0; i < in_count; ++i)
        {
            made.push_back(std::make_unique<RowBlock>(&m_blockProperties));
        }
        // Nothing below throws: a failure above frees the blocks made with the vector.
        std::size_t first = 0;
        if ((0 < in_count) && in_makeCacheBlock)
        {
            m_cacheDS = std::move(made[0]);
            first = 1;
        }
        for (std::size_t i = first; i < made.size(); ++i)
        {
            m_freeBlocks.push_back(std::move(made[i]));
        }
        LogBlockStatistics("AllocateBlocks");
        return in_makeCacheBlock && !m_cacheDS;
    }

    // Brings the manager up to its minimum and restores an encoder block that FinishAppending gave
    // up. False means memory ran short; blocks obtained until then are kept.
    bool SwapManager::AllocateToMinimumNumberOfOwnedBlocks()
    {
        bool needCache = m_blockProperties.IsCompressed() && !m_cacheDS;
        if (needCache && !m_freeBlocks.empty() && (GetOwnedBlockCount() > m_minBlockCount))
        {
            // A free block above the minimum is already charged to the token: it becomes the
            // cache block, instead of asking for memory that a full budget cannot give.
            m_cacheDS = std::move(m_freeBlocks.back());
            m_freeBlocks.pop_back();
            needCache = false;
        }
        if ((GetOwnedBlockCount() >= m_minBlockCount) && !needCache)
        {
            LogBlockStatistics("AllocateToMinimumNumberOfOwnedBlocks", "Already above minimum blocks");
            return true;
        }
        const std::uint64_t blockSize = m_blockProperties.GetBlockAllocationSize();
        if (0 == GetOwnedBlockCount())
        {
            // Drawn first on the reservation made at construction.
            const std::uint32_t granted =
                m_memoryManager.AllocateBlocks(m_memoryRequester, m_memoryToken, m_minBlockCount + (needCache ? 1 : 0), blockSize, true);
            try
            {
                needCache = AllocateBlocks(granted, needCache);
            }
            catch (...)
            {
                // AllocateBlocks keeps none of its blocks when building one fails, so the whole
                // grant is returned.
                m_memoryManager.ReleaseBlock(m_memoryToken, granted * blockSize);
                KELVO_RETHROW();
            }
        }
        // Capping the owned count at the minimum keeps the unsigned subtraction from wrapping.
        // With a minimum of 4, 1 owned block and no encoder, 1 + 4 - 1 = 4 blocks are missing;
        // with 6 owned, 1 + 4 - 4 = 1.
        std::uint64_t missing = (needCache ? 1 : 0) + m_minBlockCount - std::min<std::uint64_t>(GetOwnedBlockCount(), m_minBlockCount);
        KELVO_TRACE(2, "Blocks to allocate %zu", static_cast<std::size_t>(missing));
        for (; missing > 0; --missing)
        {
            // The assistant is asked first, because a successful TryAllocate already charges the
            // token and would have to be undone if the assistant then refused.
            if (!m_swapAssistant->CanAllocateBlock(m_blockProperties) ||
                !m_memoryManager.TryAllocate(m_memoryRequester, m_memoryToken, blockSize))
            {
                LogBlockStatistics("AllocateToMinimumNumberOfOwnedBlocks", "Failed");
                return false;
            }
            std::unique_ptr<RowBlock> block = CreateChargedBlock();
            // The encoder's place is filled before the free list, since compressed rows cannot be
            // appended without it.
            if (needCache)
            {
                m_cacheDS = std::move(block);
                needCache = false;
            }
            else
            {
                m_freeBlocks.push_back(std::move(block));
            }
        }
        LogBlockStatistics("AllocateToMinimumNumberOfOwnedBlocks", "Success");
        return true;
    }

    // The caller must have charged one block beforehand. If construction fails, that charge is
    // returned here, so callers need no handler of their own.
    std::unique_ptr<RowBlock> SwapManager::CreateChargedBlock()
    {
        try
        {
            return std::make_unique<RowBlock>(&m_blockProperties);
        }
        catch (...)
        {
            m_memoryManager.ReleaseBlock(m_memoryToken, m_blockProperties.GetBlockAllocationSize());
            KELVO_RETHROW();
        }
    }

    // Tries the cheapest source first: a free block, then new memory, then swapping out a block in
    // use. The result is already in m_blocksInService, but the assistant does not know it until
    // the caller passes it to AddBlock.
    RowBlock* SwapManager::GetFreeBlock()
    {
        if (!m_freeBlocks.empty())
        {
            m_blocksInService.push_back(std::move(m_freeBlocks.back()));
            m_freeBlocks.pop_back();
            return m_blocksInService.back().get();
        }
        if (m_swapAssistant->CanAllocateBlock(m_blockProperties) &&
            m_memoryManager.TryAllocate(m_memoryRequester, m_memoryToken, m_blockProperties.GetBlockAllocationSize()))
        {
            m_blocksInService.push_back(CreateChargedBlock());
            return m_blocksInService.back().get();
        }
        if (!m_blocksInService.empty() && m_memoryManager.IsSwapEnabled())
        {
            return GetBlockBySwapping();
        }
        ThrowTemporaryTableError(SWP_EK_MEM_ALLOC_ERROR);
    }

    void SwapManager::CreateSwapDeviceIfMissing()
    {
        // The device is made at the first swap-out, so a table that fits in memory does without
        // one. The factory's result may be null, which GetBlockBySwapping checks.
        if (!m_swapDevice)
        {
            m_swapDevice = SwapDeviceFactory::CreateSwapDevice(this, m_memoryManager);
        }
    }

    RowBlock* SwapManager::GetBlockBySwapping()
    {
        CreateSwapDeviceIfMissing();
        if (!m_swapDevice)
        {
            ThrowTemporaryTableError(SWP_EK_MEM_ALLOC_ERROR);
        }
        RowBlock* const victim = m_swapAssistant->ReleaseBlock();
        if (nullptr == victim)
        {
            KELVO_TRACE(1, "%s", "m_swapAssistant->ReleaseBlock() returned NULL.");
            ThrowTemporaryTableError(SWP_EK_MEM_ALLOC_ERROR);
        }
        // The assistant gives up only blocks that neither take rows nor are being read.
        KELVO_ASSERT(victim != m_mraBlock);
        // The block is about to lose its rows, so the pointer is cleared; otherwise a later append
        // or release would report the end of a retrieval for a block that has been reused.
        if (victim == m_retrievalBlock)
        {
            m_retrievalBlock = nullptr;
        }
        // The encoder is recovered before the flush, so the device receives a finished image and
        // the encoder stays in memory for the next block.
        if (m_blockProperties.IsCompressed() && victim->IsWritable())
        {
            CacheWriteDS(victim);
        }
        // The flush must precede Reset, which empties the block. The victim stays in
        // m_blocksInService and is returned ready for reuse.
        m_swapDevice->FlushBlock(victim);
        victim->Reset();
        return victim;
    }

    void SwapManager::LogBlockStatistics(const char* in_function, const char* in_result) const
    {
        // A null in_result leaves out the result part of the message.
        KELVO_TRACE(4,
                    "SwapManager::%s: Owned blocks %llu, Minimum blocks %zu%s%s",
                    in_function,
                    static_cast<unsigned long long>(GetOwnedBlockCount()),
                    static_cast<std::size_t>(m_minBlockCount),
                    (nullptr != in_result) ? ", Result " : "",
                    (nullptr != in_result) ? in_result : "");
    }
}

#include "DSI/TemporaryTable/SwapManager.h"

#include <string>

#include "DSI/DSIException.h"
#include "DSI/IColumns.h"
#include "DSI/TemporaryTable/ISwapAssistant.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "Support/Assertions.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/LocalizableString.h"
#include "tools/kelvo_trace.h"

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
            KELVO_ASSERT_MSG(nullptr != in_columns, "%s", "NULL != in_columns");
            KELVO_ASSERT(in_hintBlockSize > 0);
            KELVO_ASSERT(in_swapAssistant);
            return in_columns;
        }

        [[noreturn]] void ThrowMemAllocError()
        {
            KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(u"DSIMemAllocErr")));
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
        bool in_useCompression) :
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
        MemoryManager& manager = MemoryManager::GetInstance();
        m_memoryToken = manager.GetUniqueMemoryToken();
        try
        {
            const std::uint32_t blocks = m_minBlockCount + (m_blockProperties.IsCompressed() ? 1 : 0);
            manager.ReserveBlocks(m_memoryRequester, m_memoryToken, blocks, m_blockProperties.GetBlockAllocationSize());
            LogBlockStatistics("SwapManager");
        }
        catch (...)
        {
            manager.ReleaseMemoryToken(m_memoryToken);
            KELVO_RETHROW();
        }
    }

    SwapManager::~SwapManager()
    {
        MemoryManager::GetInstance().ReleaseMemoryToken(m_memoryToken);
    }

    RowBlock* SwapManager::AppendRow()
    {
        if (m_isAppendFinished)
        {
            KELVO_THROW(Support::InvalidOperationException(
                Support::SupportError(Support::KV_ERR_INVALID_OPR),
                {Support::LocalizableString(kelvo_wstring(u"SwapManager::AppendRow")),
                 Support::LocalizableString(kelvo_wstring::CreateFromUTF8(__FILE__)),
                 Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(__LINE__)))}));
        }
        if ((nullptr != m_mraBlock) && m_mraBlock->AppendRow())
        {
            ++m_rowCount;
            return m_mraBlock;
        }
        return AppendRowInNewBlock();
    }

    void SwapManager::FinishAppending()
    {
        m_isAppendFinished = true;
    }

    std::uint8_t* SwapManager::GetBlockBuffer(RowBlock* io_block, std::int64_t& out_length)
    {
        KELVO_ASSERT(io_block);
        if (io_block->GetProperties()->IsCompressed() && !io_block->IsSerialized())
        {
            io_block->Serialize();
        }
        out_length = -1;
        return io_block->GetBuffer(out_length);
    }

    std::uint8_t* SwapManager::GetRowBlockBuffer(RowBlock* io_block, std::int64_t& io_length)
    {
        KELVO_ASSERT(io_block);
        return io_block->GetBuffer(io_length);
    }

    RowBlock* SwapManager::AppendRowInNewBlock()
    {
        if (0 == GetOwnedBlockCount())
        {
            AllocateToMinimumNumberOfOwnedBlocks();
        }
        if (nullptr != m_mraBlock)
        {
            m_swapAssistant->OnFinishAppending(m_mraBlock);
        }
        RowBlock* const block = GetFreeBlock();
        block->PrepareWrite();
        block->SetRowRange(m_rowCount, 0);
        const bool appended = block->AppendRow();
        KELVO_ASSERT_MSG(appended, "%s", "nextBlock->AppendRow()");
        ++m_rowCount;
        m_mraBlock = block;
        ++m_appendBlockCount;
        m_swapAssistant->AddBlock(block);
        return block;
    }

    bool SwapManager::AllocateToMinimumNumberOfOwnedBlocks()
    {
        if (GetOwnedBlockCount() >= m_minBlockCount)
        {
            LogBlockStatistics("Already above minimum blocks");
            return true;
        }
        MemoryManager& manager = MemoryManager::GetInstance();
        const std::uint64_t blockSize = m_blockProperties.GetBlockAllocationSize();
        if (0 == GetOwnedBlockCount())
        {
            // Drawn first on the reservation made at construction.
            const std::uint32_t granted =
                manager.AllocateBlocks(m_memoryRequester, m_memoryToken, m_minBlockCount, blockSize, true);
            std::uint32_t created = 0;
            try
            {
                for (; created < granted; ++created)
                {
                    m_freeBlocks.push_back(std::make_unique<RowBlock>(&m_blockProperties));
                }
            }
            catch (...)
            {
                manager.ReleaseBlock(m_memoryToken, (granted - created) * blockSize);
                KELVO_RETHROW();
            }
        }
        KELVO_TRACE(3, "Blocks to allocate %zu", static_cast<std::size_t>(m_minBlockCount - std::min<std::uint64_t>(GetOwnedBlockCount(), m_minBlockCount)));
        while (GetOwnedBlockCount() < m_minBlockCount)
        {
            if (!m_swapAssistant->CanAllocateBlock(m_blockProperties) ||
                (1 != manager.AllocateBlocks(m_memoryRequester, m_memoryToken, 1, blockSize, false)))
            {
                LogBlockStatistics("Failed");
                return false;
            }
            CreateFreeBlock();
        }
        LogBlockStatistics("Success");
        return true;
    }

    void SwapManager::CreateFreeBlock()
    {
        try
        {
            m_freeBlocks.push_back(std::make_unique<RowBlock>(&m_blockProperties));
        }
        catch (...)
        {
            MemoryManager::GetInstance().ReleaseBlock(m_memoryToken, m_blockProperties.GetBlockAllocationSize());
            KELVO_RETHROW();
        }
    }

    RowBlock* SwapManager::GetFreeBlock()
    {
        if (m_freeBlocks.empty())
        {
            if (!m_swapAssistant->CanAllocateBlock(m_blockProperties) ||
                (1 != MemoryManager::GetInstance().AllocateBlocks(
                          m_memoryRequester, m_memoryToken, 1, m_blockProperties.GetBlockAllocationSize(), false)))
            {
                // Without a swap device no block in service can be given up.
                ThrowMemAllocError();
            }
            CreateFreeBlock();
        }
        m_blocksInService.push_back(std::move(m_freeBlocks.back()));
        m_freeBlocks.pop_back();
        return m_blocksInService.back().get();
    }

    void SwapManager::LogBlockStatistics(const char* in_step) const
    {
        KELVO_TRACE(3,
                    "%s: %llu rows, %llu blocks in service, %llu free, minimum %u, block size %llu",
                    in_step,
                    static_cast<unsigned long long>(m_rowCount),
                    static_cast<unsigned long long>(m_blocksInService.size()),
                    static_cast<unsigned long long>(m_freeBlocks.size()),
                    m_minBlockCount,
                    static_cast<unsigned long long>(m_blockProperties.GetBlockAllocationSize()));
    }
}

#include "DSI/TemporaryTable/TemporaryTable.h"

#include "DSI/TemporaryTable/ISwapAssistant.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/SwapManager.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    namespace
    {
        std::unique_ptr<SwapManager> MakeSwapManager(
            IMemoryContext* in_memoryContext,
            const TemporaryTableInfo& in_info,
            std::uint32_t in_longDataWidth,
            std::uint64_t in_hintBlockSize,
            std::uint32_t in_minBlockCount,
            std::unique_ptr<ISwapAssistant> in_swapAssistant,
            bool in_useCompression)
        {
            return std::make_unique<SwapManager>(
                in_memoryContext,
                in_hintBlockSize,
                in_info.m_columns,
                in_info.m_bookmarkColumn.get(),
                in_longDataWidth,
                in_minBlockCount,
                std::move(in_swapAssistant),
                in_useCompression);
        }
    }

    TemporaryTable::TemporaryTable(
        IMemoryContext* in_memoryContext,
        std::unique_ptr<TemporaryTableInfo> in_info,
        std::uint32_t in_longDataWidth,
        std::uint64_t in_hintBlockSize,
        std::uint32_t in_minBlockCount,
        std::unique_ptr<ISwapAssistant> in_swapAssistant,
        bool in_useCompression) :
        m_info(std::move(in_info))
    {
        KELVO_ASSERT(m_info);
        // A throw here destroys m_info with the half-built table.
        m_swapManager = MakeSwapManager(
            in_memoryContext,
            *m_info,
            in_longDataWidth,
            in_hintBlockSize,
            in_minBlockCount,
            std::move(in_swapAssistant),
            in_useCompression);
    }

    TemporaryTable::~TemporaryTable()
    {
        // The swap manager first: its blocks describe rows of the description's columns.
        m_swapManager.reset();
        m_info.reset();
    }

    void TemporaryTable::AppendRow()
    {
        RowBlock* const block = m_swapManager->AppendRow();
        m_currentBlock = block;
        m_isLastBlockFull = block->GetRowCount() >= block->GetWritableRowCount();
        m_currentRow = m_swapManager->GetRowCount() - 1;
        if (m_info->m_longDataCacheTable)
        {
            m_info->m_longDataCacheTable->AppendRow();
        }
    }

    std::uint64_t TemporaryTable::GetNumRows() const
    {
        return m_swapManager->GetRowCount();
    }

    IColumns* TemporaryTable::GetSelectColumns() const
    {
        return m_info->m_columns;
    }
}

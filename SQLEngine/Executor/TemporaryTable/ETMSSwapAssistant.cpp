/*
 * Keeps an ordered map from start row to resident block and decides which block leaves memory
 * next. A block enters as not swappable through AddBlock, becomes swappable when appending to it
 * or retrieving from it finishes, and is taken back into use by RetrieveBlock. m_mrfBlockRowStart
 * remembers the block finished last; it must name a swappable entry of the map or be NO_BLOCK, and
 * ReleaseBlock gives that block up first. The map holds plain pointers, and nothing here deletes a
 * block.
 */
#include "SQLEngine/Executor/TemporaryTable/ETMSSwapAssistant.h"

#include "DSI/MemoryManager.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/RowBlockProperties.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    // The iterator refers to the assistant's own map rather than a copy, so it must not outlive
    // the assistant, and removing the entry it stands on would leave m_position invalid.
    ETMSSwapAssistant::ETMSBlockIterator::ETMSBlockIterator(const BlockMap& in_blocks) :
        m_blocks(in_blocks), m_position(in_blocks.begin())
    {
    }

    bool ETMSSwapAssistant::ETMSBlockIterator::HasNext() const
    {
        return m_position != m_blocks.end();
    }

    DSI::RowBlock* ETMSSwapAssistant::ETMSBlockIterator::Next()
    {
        if (m_position == m_blocks.end())
        {
            SETHROW_INVALID_OPR("Next");
        }
        DSI::RowBlock* block = m_position->second.m_block;
        ++m_position;
        return block;
    }

    ETMSSwapAssistant::ETMSSwapAssistant(std::uint64_t in_maxResidentBlocks, DSI::MemoryManager* in_memoryManager) :
        m_maxResidentBlocks(in_maxResidentBlocks),
        m_memoryManager((nullptr != in_memoryManager) ? *in_memoryManager : DSI::MemoryManager::GetInstance())
    {
        if (1 == in_maxResidentBlocks)
        {
            SETHROW_INVALID_ARG();
        }
    }

    // Blocks are keyed by their first row, so a row inside one is found by stepping back: with
    // blocks starting at 0, 100 and 200, row 150 gives upper_bound 200 and then 100. HasRow still
    // has to confirm it, since the block may end before the row.
    ETMSSwapAssistant::BlockMap::iterator ETMSSwapAssistant::FindBlockHolding(std::uint64_t in_row)
    {
        // The last block starting at or before the row.
        BlockMap::iterator found = m_residentBlocks.upper_bound(in_row);
        if (found == m_residentBlocks.begin())
        {
            return m_residentBlocks.end();
        }
        --found;
        return found->second.m_block->HasRow(in_row) ? found : m_residentBlocks.end();
    }

    void ETMSSwapAssistant::AddBlock(DSI::RowBlock* in_block)
    {
        KELVO_ASSERT(in_block);
        const std::uint64_t start = in_block->GetStartRowNum();
        const BlockMap::iterator found = FindBlockHolding(start);
        // Another resident block already covers the start row, and two blocks for one row would
        // make lookups ambiguous.
        if ((found != m_residentBlocks.end()) && (found->second.m_block != in_block))
        {
            SETHROW_INVALID_OPR("AddBlock");
        }
        // A block re-registered under its start row replaces a stale entry.
        m_residentBlocks[start] = Entry{in_block, false};
    }

    bool ETMSSwapAssistant::CanAllocateBlock(const DSI::RowBlockProperties& in_properties)
    {
        if (!m_memoryManager.IsMemoryAvailable(in_properties.GetBlockAllocationSize()))
        {
            return false;
        }
        // With a limit of 3, a third block is allowed while two are resident and a fourth is
        // refused; zero leaves just the memory check.
        return (0 == m_maxResidentBlocks) || (m_residentBlocks.size() < m_maxResidentBlocks);
    }

    // The clone takes over the limit and the memory manager but starts with no resident blocks.
    std::unique_ptr<DSI::ISwapAssistant> ETMSSwapAssistant::Clone() const
    {
        return std::make_unique<ETMSSwapAssistant>(m_maxResidentBlocks, &m_memoryManager);
    }

    std::uint64_t ETMSSwapAssistant::GetResidentBlockCount() const
    {
        return m_residentBlocks.size();
    }

    DSI::RowBlock* ETMSSwapAssistant::RetrieveBlock(std::uint64_t in_row)
    {
        const BlockMap::iterator found = FindBlockHolding(in_row);
        if (found == m_residentBlocks.end())
        {
            return nullptr;
        }
        found->second.m_isSwappable = false;
        // A block in use must not stay the next pick of ReleaseBlock, which asserts that its pick
        // is swappable.
        if (found->first == m_mrfBlockRowStart)
        {
            m_mrfBlockRowStart = NO_BLOCK;
        }
        return found->second.m_block;
    }

    void ETMSSwapAssistant::MarkSwappable(DSI::RowBlock* in_block)
    {
        KELVO_ASSERT(in_block);
        const BlockMap::iterator found = m_residentBlocks.find(in_block->GetStartRowNum());
        // A block that is not tracked here, or is marked already, changes nothing; finishing a
        // swappable block again does not make it the one finished last.
        if ((found == m_residentBlocks.end()) || (found->second.m_block != in_block) || found->second.m_isSwappable)
        {
            return;
        }
        found->second.m_isSwappable = true;
        m_mrfBlockRowStart = found->first;
    }

    void ETMSSwapAssistant::OnFinishAppending(DSI::RowBlock* in_block)
    {
        MarkSwappable(in_block);
    }

    void ETMSSwapAssistant::OnFinishRetrieving(DSI::RowBlock* in_block)
    {
        MarkSwappable(in_block);
    }

    std::string ETMSSwapAssistant::DescribeResidentBlocks() const
    {
        std::string text = "{";
        bool first = true;
        for (const auto& [start, entry] : m_residentBlocks)
        {
            if (!first)
            {
                text += ", ";
            }
            first = false;
            text += std::to_string(start);
            text += " -> ";
            text += entry.m_isSwappable ? "Swappable" : "Not-Swappable";
        }
        text += "}";
        return text;
    }

    // Hands the chosen block to the caller and forgets it. Once the block finished last has been
    // given up or taken back into use, the choice falls to the swappable block with the lowest
    // start row; null means that no resident block is swappable.
    DSI::RowBlock* ETMSSwapAssistant::ReleaseBlock()
    {
        if (NO_BLOCK != m_mrfBlockRowStart)
        {
            const BlockMap::iterator found = m_residentBlocks.find(m_mrfBlockRowStart);
            KELVO_ASSERT_MSG(found != m_residentBlocks.end(),
                             "Could not find block for m_mrfBlockRowStart=%llu. m_residentBlocks=%s",
                             static_cast<unsigned long long>(m_mrfBlockRowStart), DescribeResidentBlocks().c_str());
            KELVO_ASSERT_MSG(found->second.m_isSwappable, "Block for m_mrfBlockRowStart=%llu isn't swappable!",
                             static_cast<unsigned long long>(m_mrfBlockRowStart));
            DSI::RowBlock* block = found->second.m_block;
            m_residentBlocks.erase(found);
            m_mrfBlockRowStart = NO_BLOCK;
            return block;
        }
        for (BlockMap::iterator it = m_residentBlocks.begin(); it != m_residentBlocks.end(); ++it)
        {
            if (it->second.m_isSwappable)
            {
                DSI::RowBlock* block = it->second.m_block;
                m_residentBlocks.erase(it);
                return block;
            }
        }
        KELVO_TRACE(1, "No resident blocks are swappable! m_residentBlocks=%s", DescribeResidentBlocks().c_str());
        return nullptr;
    }

    void ETMSSwapAssistant::Reset()
    {
        m_residentBlocks.clear();
        m_mrfBlockRowStart = NO_BLOCK;
    }

    std::unique_ptr<ETMSSwapAssistant::ETMSBlockIterator> ETMSSwapAssistant::CreateBlockIterator() const
    {
        return std::make_unique<ETMSBlockIterator>(m_residentBlocks);
    }
}

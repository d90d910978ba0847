/*
 * Carves a parse tree's nodes and texts out of a chain of growing blocks and releases them in one
 * teardown. The header's inline Allocate serves the room between m_next and m_end and turns to
 * AllocateInNewBlock when that runs out, which gets a block by size and makes it the newest
 * through UseBlock. ClearBlocks walks back from the newest block, destroying the nodes on each
 * block's slot chain before it releases the block. Blocks of the first size pass through the
 * calling thread's kept record, so a later arena on that thread can start without a malloc.
 */
#include "SQLEngine/Parser/PSNodeArena.h"
#include "SQLEngine/Parser/PSThreadKept.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The first block holds a usual statement's whole tree; each further block doubles,
        /// up to a size that keeps the last block's unused part small beside a large tree.
        constexpr std::size_t FIRST_BLOCK_SIZE = PSNodeArena::FIRST_BLOCK_SIZE;
        constexpr std::size_t LARGEST_BLOCK_SIZE = 1024 * 1024;

        void* AllocateBlock(std::size_t in_size)
        {
            if (in_size >= PS_MAPPED_BYTES)
            {
                return PSMapPages(in_size);
            }
            if (FIRST_BLOCK_SIZE == in_size)
            {
                PSThreadKept* const kept = PSGetThreadKept();
                if ((nullptr != kept) && (0 != kept->m_blockCount))
                {
                    return kept->m_blocks[--kept->m_blockCount];
                }
            }
            return std::malloc(in_size);
        }

        // The size alone tells where the block came from, so in_size must be the very size
        // AllocateBlock was given: otherwise a mapped block could reach std::free, or a heap block
        // munmap.
        void FreeBlock(void* in_block, std::size_t in_size) noexcept
        {
            if (in_size >= PS_MAPPED_BYTES)
            {
                PSUnmapPages(in_block, in_size);
            }
            else if (PSThreadKept* const kept = (FIRST_BLOCK_SIZE == in_size) ? PSGetThreadKept() : nullptr;
                     (nullptr != kept) && (PSThreadKept::KEPT_BLOCKS != kept->m_blockCount))
            {
                kept->m_blocks[kept->m_blockCount++] = in_block;
            }
            else
            {
                // A thread that keeps enough, or whose record is gone, frees it.
                std::free(in_block);
            }
        }

        
    }

    void* PSMapPages(std::size_t in_size) noexcept
    {
        void* const mapped = ::mmap(nullptr, in_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return (MAP_FAILED == mapped) ? nullptr : mapped;
    }

    void PSUnmapPages(void* in_pages, std::size_t in_size) noexcept
    {
        (void)::munmap(in_pages, in_size);
    }

    void PSNodeArena::ClearBlocks() noexcept
    {
        for (Block* block = m_block; nullptr != block;)
        {
            for (Slot* slot = block->m_lastSlot; nullptr != slot; slot = slot->m_previous)
            {
                reinterpret_cast<PSParseNode*>(slot + 1)->~PSParseNode();
            }
            // Read before FreeBlock, since the link lies in the header of the block being
            // released.
            Block* const previous = block->m_previous;
            FreeBlock(block, block->m_size);
            block = previous;
        }
        m_block = nullptr;
        m_next = nullptr;
        m_end = nullptr;
        m_nodeCount = 0;
        m_reservedBytes = 0;
        m_null = nullptr;
    }

    void* PSNodeArena::AllocateInNewBlock(std::size_t in_size)
    {
        const std::size_t header = RoundUp(sizeof(Block));
        std::size_t blockSize = (nullptr == m_block) ? FIRST_BLOCK_SIZE : std::min(m_block->m_size * 2, LARGEST_BLOCK_SIZE);
        // A request too large for the planned block gets one of just its size and the header: with
        // 8-byte pointers, a first request of 100000 bytes makes a block of 100024, and the next
        // is planned at 200048.
        blockSize = std::max(blockSize, header + in_size);
        auto* const block = static_cast<Block*>(AllocateBlock(blockSize));
        if (nullptr == block)
        {
            KELVO_THROW(std::bad_alloc());
        }
        UseBlock(block, blockSize);
        void* const memory = m_next;
        m_next += in_size;
        return memory;
    }

    void PSNodeArena::UseBlock(Block* io_block, std::size_t in_size) noexcept
    {
        io_block->m_previous = m_block;
        io_block->m_size = in_size;
        io_block->m_lastSlot = nullptr;
        m_block = io_block;
        m_reservedBytes += in_size;
        m_next = reinterpret_cast<char*>(io_block) + RoundUp(sizeof(Block));
        m_end = reinterpret_cast<char*>(io_block) + in_size;
    }

    void PSNodeArena::StartInKeptBlock() noexcept
    {
        KELVO_ASSERT(nullptr == m_block);
        PSThreadKept* const kept = PSGetThreadKept();
        if ((nullptr != kept) && (0 != kept->m_blockCount))
        {
            UseBlock(static_cast<Block*>(kept->m_blocks[--kept->m_blockCount]), FIRST_BLOCK_SIZE);
        }
    }

    PSParseNode& PSNodeArena::MakeSharedNull()
    {
        // Assigned only once Make has returned, so a std::bad_alloc leaves m_null null and the
        // next SharedNull tries again.
        m_null = Make<PSNullParseNode>();
        return *m_null;
    }

    void PSNodeArena::KeepForTeardown(PSParseNode& io_node) noexcept
    {
        KELVO_ASSERT(io_node.m_inArena && io_node.m_nothingToRelease);
        Slot* const slot = reinterpret_cast<Slot*>(&io_node) - 1;
        // Read before m_previous is written, since both share the slot's one word. Afterwards the
        // slot no longer leads to its block, so a node may come here only once; clearing
        // m_nothingToRelease records that.
        Block* const block = slot->m_block;
        slot->m_previous = block->m_lastSlot;
        block->m_lastSlot = slot;
        io_node.m_nothingToRelease = false;
    }

    char* PSNodeArena::AllocateZeroed(std::size_t in_size)
    {
        char* const memory = static_cast<char*>(Allocate(in_size));
        // Blocks from malloc or the thread's record may hold old bytes.
        std::memset(memory, 0, in_size);
        return memory;
    }
}

/*
 * Stores the memory blocks of many partitions in one file, each partition as a chain of equally
 * long file blocks linked by offsets. WriteBlock appends to a chain and LoadPartition walks it
 * with a cursor, either to read it again later or, after SetPartitionToRemove, to free the blocks
 * as it goes. Freed blocks are reused by any partition. One scratch buffer, whose length is the
 * file block length, serves both reads and writes, so SetBlockSize belongs before the first
 * WriteBlock.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/PartitionFile.h"

#include <algorithm>
#include <cstring>

#include "DSI/DSIException.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/MemBlock.h"
#include "Support/Assertions.h"
#include "Support/DiagState.h"
#include "Support/MessageKeys.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Past this the next growth step of a block would overflow 32 bits.
        constexpr std::uint64_t GROWTH_LIMIT = 2863311530ULL;

        // Fixes the byte order in the file whatever the platform: 0x0102 in 4 bytes becomes 02 01
        // 00 00.
        void PutLittleEndian(std::uint8_t* out_bytes, std::uint64_t in_value, int in_size)
        {
            for (int i = 0; i < in_size; ++i)
            {
                out_bytes[i] = static_cast<std::uint8_t>(in_value >> (8 * i));
            }
        }

        std::uint64_t GetLittleEndian(const std::uint8_t* in_bytes, int in_size)
        {
            std::uint64_t value = 0;
            for (int i = 0; i < in_size; ++i)
            {
                // The cast comes before the shift because offsets take 8 bytes, and shifting a
                // 32-bit value that far is undefined.
                value |= static_cast<std::uint64_t>(in_bytes[i]) << (8 * i);
            }
            return value;
        }
    }

    PartitionFile::PartitionFile(JoinFileMaker in_fileMaker) :
        m_file(MakeJoinFile(in_fileMaker)),
        m_tempMemoryCache(DEFAULT_BLOCK_LENGTH, 0)
    {
    }

    PartitionFile::~PartitionFile() = default;

    std::uint32_t PartitionFile::SetBlockSize(std::uint64_t in_minimumSize)
    {
        // Cells address their bytes with signed 32-bit offsets, so a block past INT32_MAX
        // bytes could never be filled; refuse before allocating it.
        if (in_minimumSize > static_cast<std::uint64_t>(INT32_MAX) - 20)
        {
            KELVO_THROW(DSI::DSIException(Support::DIAG_MEM_ALLOC_ERR, Support::kelvo_wstring(Support::MessageKeys::DSIMemAllocErr)));
        }
        const std::uint64_t required = in_minimumSize + 20;
        const std::uint64_t length = m_tempMemoryCache.size();
        // The buffer grows but never shrinks. Growing after blocks were written would break the
        // file, since offsets handed out for the old length would then overlap.
        if ((0 != length) && (length < required))
        {
            double x = static_cast<double>(length);
            const std::uint64_t goal = std::min(required, GROWTH_LIMIT);
            // Growth goes in steps of one half: from 1000 bytes with 2000 required, x becomes 1500
            // and then 2250, and 2250 is the new length.
            while (static_cast<std::uint64_t>(x) < goal)
            {
                x *= 1.5;
            }
            const std::uint64_t grown = (required > static_cast<std::uint64_t>(x)) ? required : static_cast<std::uint64_t>(x);
            if (grown != length)
            {
                m_tempMemoryCache.resize(static_cast<std::size_t>(grown), 0);
            }
        }
        return GetBlockSize(false);
    }

    std::uint32_t PartitionFile::GetBlockSize(bool in_withOverhead) const
    {
        KELVO_ASSERT_MSG(m_tempMemoryCache.size() > BLOCK_OVERHEAD, "m_tempMemoryCache.GetLength() > overhead");
        const std::uint32_t length = static_cast<std::uint32_t>(m_tempMemoryCache.size());
        // With overhead this is the length a block takes in the file; without it, the most data a
        // MemBlock may save into an ordinary block.
        return in_withOverhead ? length : length - BLOCK_OVERHEAD;
    }

    std::uint64_t PartitionFile::AllocateBlock()
    {
        // The oldest freed block is reused first; the file is extended only when none is free.
        if (!m_freeBlocks.empty())
        {
            const std::uint64_t offset = m_freeBlocks.front();
            m_freeBlocks.pop_front();
            return offset;
        }
        const std::uint64_t offset = m_fileEnd;
        m_fileEnd += GetBlockSize(true);
        m_file->Extend(static_cast<std::int64_t>(m_fileEnd));
        return offset;
    }

    void PartitionFile::SerializeData(std::uint64_t in_offset, const MemBlock& in_block, std::uint64_t in_next)
    {
        const std::uint64_t size = in_block.GetSize();
        if (size > GetBlockSize(false))
        {
            SerializeOversized(in_offset, in_block, in_next);
            return;
        }
        const std::uint64_t written = in_block.Save(m_tempMemoryCache.data() + 4);
        KELVO_ASSERT(written == size);
        PutLittleEndian(m_tempMemoryCache.data(), size, 4);
        // The link follows the data directly, so its place depends on the size: 100 bytes of data
        // put it at byte 104. The reader finds it through the length stored in front. The whole
        // block is written, including leftover scratch bytes behind the link.
        PutLittleEndian(m_tempMemoryCache.data() + 4 + size, in_next, 8);
        WriteAt(*m_file, in_offset, m_tempMemoryCache.data(), GetBlockSize(true));
    }

    void PartitionFile::SerializeOversized(std::uint64_t in_offset, const MemBlock& in_block, std::uint64_t in_next)
    {
        // A block that holds a value longer than its column declares: its bytes go to a run of
        // new blocks at the end of the file, and its place in the chain says where.
        const std::uint64_t size = in_block.GetSize();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        const std::uint64_t written = in_block.Save(bytes.data());
        KELVO_ASSERT(written == size);
        const std::uint64_t length = GetBlockSize(true);
        // Rounds up to whole blocks: 2500 bytes at a block length of 1000 take 3.
        const std::uint64_t blocks = (size + length - 1) / length;
        // The run must be contiguous, which blocks from the free list need not be, so it is taken
        // from the end of the file.
        const std::uint64_t run = m_fileEnd;
        m_fileEnd += blocks * length;
        m_file->Extend(static_cast<std::int64_t>(m_fileEnd));
        WriteAt(*m_file, run, bytes.data(), static_cast<std::uint32_t>(size));
        // The run's place is kept only in memory, keyed by the slot's offset; the slot in the file
        // holds just the marker and the link.
        m_oversized[in_offset] = Run{run, blocks, size};
        std::fill(m_tempMemoryCache.begin(), m_tempMemoryCache.begin() + OVERSIZED_SLOT_BYTES, std::uint8_t(0));
        PutLittleEndian(m_tempMemoryCache.data(), OVERSIZED, 4);
        PutLittleEndian(m_tempMemoryCache.data() + 4, in_next, 8);
        WriteAt(*m_file, in_offset, m_tempMemoryCache.data(), GetBlockSize(true));
    }

    std::uint64_t PartitionFile::DeserializeData(std::uint64_t in_offset, MemBlock& io_block)
    {
        ReadAt(*m_file, in_offset, m_tempMemoryCache.data(), GetBlockSize(true));
        const std::uint64_t lengthIndicator = GetLittleEndian(m_tempMemoryCache.data(), 4);
        if (OVERSIZED == lengthIndicator)
        {
            const auto found = m_oversized.find(in_offset);
            KELVO_ASSERT(m_oversized.end() != found);
            // The run goes into a buffer of its own because the scratch buffer still holds the
            // link returned below.
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(found->second.m_size));
            ReadAt(*m_file, found->second.m_offset, bytes.data(), static_cast<std::uint32_t>(found->second.m_size));
            io_block.Load(bytes.data(), found->second.m_size);
            return GetLittleEndian(m_tempMemoryCache.data() + 4, 8);
        }
        KELVO_ASSERT_MSG(lengthIndicator <= GetBlockSize(false), "lengthIndicator <= GetBlockSize(false)");
        io_block.Load(m_tempMemoryCache.data() + 4, lengthIndicator);
        return GetLittleEndian(m_tempMemoryCache.data() + 4 + lengthIndicator, 8);
    }

    void PartitionFile::FreeBlock(std::uint64_t in_offset)
    {
        m_freeBlocks.push_back(in_offset);
        const auto found = m_oversized.find(in_offset);
        if (m_oversized.end() == found)
        {
            return;
        }
        // The run's blocks are of the common length: they are reused like any other.
        for (std::uint64_t i = 0; i < found->second.m_blocks; ++i)
        {
            m_freeBlocks.push_back(found->second.m_offset + i * GetBlockSize(true));
        }
        // A stale entry would free the run's blocks a second time when this slot is reused and
        // freed again.
        m_oversized.erase(found);
    }

    void PartitionFile::WriteBlock(std::uint64_t in_partitionNum, const MemBlock& in_block)
    {
        auto entry = m_partitionLookupMap.find(in_partitionNum);
        if (m_partitionLookupMap.end() == entry)
        {
            const std::uint64_t first = AllocateBlock();
            // A chain ends in a reserved block that has not been written yet. Its offset is known
            // in advance, so each block gets its final link at once and no earlier block is
            // rewritten. In a fresh file with a block length of 1000, the first write goes to 0
            // and links to 1000; the second goes to 1000 and links to 2000.
            const std::uint64_t tail = AllocateBlock();
            m_partitionLookupMap.emplace(in_partitionNum, Chain{first, tail, first});
            SerializeData(first, in_block, tail);
            return;
        }
        const std::uint64_t at = entry->second.m_tail;
        const std::uint64_t tail = AllocateBlock();
        entry->second.m_tail = tail;
        SerializeData(at, in_block, tail);
    }

    // Loads the block at the cursor and tells whether another follows. A false return still
    // delivers a block: a chain of three answers true, true, false.
    bool PartitionFile::LoadPartition(std::uint64_t in_partitionNum, MemBlock& io_block)
    {
        auto entry = m_partitionLookupMap.find(in_partitionNum);
        if ((m_partitionLookupMap.end() == entry) || (entry->second.m_cursor == entry->second.m_tail))
        {
            SETHROW_INVALID_ARG();
        }
        Chain& chain = entry->second;
        const bool remove = (m_partitionToRemove == static_cast<std::int64_t>(in_partitionNum));
        const std::uint64_t read = chain.m_cursor;
        const std::uint64_t next = DeserializeData(read, io_block);
        if (remove)
        {
            // Only after the read, since freeing also forgets where an oversized block's run lies.
            // The link needed to go on is already in next.
            FreeBlock(read);
        }
        chain.m_cursor = next;
        if (next != chain.m_tail)
        {
            return true;
        }
        if (remove)
        {
            // The reserved tail belongs to the chain too, though it holds no data; it would be
            // lost if only the blocks read were freed.
            FreeBlock(chain.m_tail);
            m_partitionLookupMap.erase(entry);
            m_partitionToRemove = -1;
        }
        else
        {
            // Back at the start, so the next pass needs no Reset.
            chain.m_cursor = chain.m_first;
        }
        return false;
    }

    void PartitionFile::Reset(std::uint64_t in_partitionNum)
    {
        auto entry = m_partitionLookupMap.find(in_partitionNum);
        if (m_partitionLookupMap.end() == entry)
        {
            SETHROW_INVALID_ARG();
        }
        // Not for a chain whose removal has begun: its first block is already on the free list and
        // may hold another partition's data.
        entry->second.m_cursor = entry->second.m_first;
    }

    void PartitionFile::SetPartitionToRemove(std::uint64_t in_partitionNum)
    {
        KELVO_ASSERT_MSG(m_partitionLookupMap.find(in_partitionNum) != m_partitionLookupMap.end(),
                         "m_partitionLookupMap.find(in_partitionNum) != m_partitionLookupMap.end()");
        // One partition at a time can be marked; a second call replaces the first. Blocks are
        // freed from the cursor onwards, so the cursor should stand at the start of the chain, or
        // the blocks before it are not given back.
        m_partitionToRemove = static_cast<std::int64_t>(in_partitionNum);
    }
}

#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinSwapFile.h"
#include "Support/UnsafeSharedObject.h"

namespace Kelvo::SQLEngine
{
    class MemBlock;

    /// The blocks of every partition of one hash join, in one swap file: fixed-size blocks,
    /// each partition a chain linked by the offset of its next block. A block holds a 4-byte
    /// payload length, the serialized memory block and the 8-byte offset of the next block
    /// (all little-endian). The chain ends at the tail, a block reserved but not yet written.
    /// Freed blocks are reused first in first out, so the file never has holes. A memory
    /// block larger than the payload (a text longer than its column declares) lies in a run
    /// of blocks at the file's end; its place in the chain holds only the next-block offset.
    class PartitionFile : public Support::UnsafeSharedObject
    {
    public:
        /// The block length at construction.
        static constexpr std::uint32_t DEFAULT_BLOCK_LENGTH = 8192;

        /// The length field and the next-block offset.
        static constexpr std::uint32_t BLOCK_OVERHEAD = 12;

        explicit PartitionFile(JoinFileMaker in_fileMaker = DefaultJoinFileMaker());

        ~PartitionFile();

        /// Grows the block length (by half at a time) so that a row of in_minimumSize bytes
        /// fits; answers the payload capacity. A row too wide for a block of at most
        /// INT32_MAX bytes raises "DSIMemAllocErr".
        std::uint32_t SetBlockSize(std::uint64_t in_minimumSize);

        /// The payload capacity (false) or the whole block length (true).
        std::uint32_t GetBlockSize(bool in_withOverhead) const;

        std::uint64_t NextPartitionNumber()
        {
            return m_nextPartitionNumber++;
        }

        /// Appends the block to the partition's chain.
        void WriteBlock(std::uint64_t in_partitionNum, const MemBlock& in_block);

        /// Reads the partition's next block into io_block; true while more blocks follow. At
        /// the end the partition rewinds, or, when it is the partition to remove, frees its
        /// blocks and is forgotten. A partition without blocks to read raises
        /// SEInvalidArgumentException.
        bool LoadPartition(std::uint64_t in_partitionNum, MemBlock& io_block);

        /// Rewinds the partition (SEInvalidArgumentException when unknown).
        void Reset(std::uint64_t in_partitionNum);

        /// The partition whose blocks are freed as it is read to its end.
        void SetPartitionToRemove(std::uint64_t in_partitionNum);

        /// The offsets waiting for reuse, in reuse order.
        const std::list<std::uint64_t>& GetFreeBlocks() const
        {
            return m_freeBlocks;
        }

        /// The end of the file: where the next new block goes.
        std::uint64_t GetFileEnd() const
        {
            return m_fileEnd;
        }

    private:
        struct Chain
        {
            std::uint64_t m_first;
            std::uint64_t m_tail;
            std::uint64_t m_cursor;
        };

        /// Where the bytes of a block larger than the common length lie: a run of blocks of the
        /// common length from the file's end, read back whole.
        struct Run
        {
            std::uint64_t m_offset;
            std::uint64_t m_blocks;
            std::uint64_t m_size;
        };

        /// The payload length of a block whose bytes lie in a run; the next-block offset
        /// follows it.
        static constexpr std::uint64_t OVERSIZED = 0xFFFFFFFFu;
        static constexpr std::size_t OVERSIZED_SLOT_BYTES = 12;

        std::uint64_t AllocateBlock();

        /// Gives the block, and the run of an oversized one, back for reuse.
        void FreeBlock(std::uint64_t in_offset);

        void SerializeData(std::uint64_t in_offset, const MemBlock& in_block, std::uint64_t in_next);

        void SerializeOversized(std::uint64_t in_offset, const MemBlock& in_block, std::uint64_t in_next);

        /// Reads the block at the offset into io_block; answers the next offset.
        std::uint64_t DeserializeData(std::uint64_t in_offset, MemBlock& io_block);

        std::unique_ptr<Support::IFile> m_file;
        std::map<std::uint64_t, Chain> m_partitionLookupMap;
        std::uint64_t m_fileEnd = 0;
        std::list<std::uint64_t> m_freeBlocks;
        std::uint64_t m_nextPartitionNumber = 0;
        std::int64_t m_partitionToRemove = -1;
        std::vector<std::uint8_t> m_tempMemoryCache;
        /// The runs of the oversized blocks, by their place in a chain.
        std::map<std::uint64_t, Run> m_oversized;
    };
}

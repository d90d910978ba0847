#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::DSI
{
    /// One block of memory-file data, lent by the memory manager, which counts it as its
    /// size plus 16 bytes. Made only by MemoryManager::AllocateMemoryFileBlock and destroyed
    /// only by MemoryManager::ReleaseMemoryFileBlock.
    class MemoryFileBlock
    {
    public:
        /// Bytes the manager counts for a block beyond its data.
        static constexpr std::uint64_t BOOKKEEPING_SIZE = 16;

        std::uint8_t* GetData()
        {
            return m_data.get();
        }

        const std::uint8_t* GetData() const
        {
            return m_data.get();
        }

        std::uint32_t GetSize() const
        {
            return m_size;
        }

        MemoryFileBlock(const MemoryFileBlock&) = delete;
        MemoryFileBlock& operator=(const MemoryFileBlock&) = delete;

        /// in_blockSize when it is a usable block size; 0 fails the assertion
        /// "0 < in_blockSize".
        static std::uint32_t CheckBlockSize(std::uint32_t in_blockSize);

    private:
        friend class MemoryManager;

        /// in_blockSize zero bytes; 0 fails the assertion "0 < in_blockSize". Throws
        /// std::bad_alloc when the heap has no room.
        explicit MemoryFileBlock(std::uint32_t in_blockSize);

        ~MemoryFileBlock();

        std::unique_ptr<std::uint8_t[]> m_data;
        std::uint32_t m_size;
    };
}

#pragma once

#include <cstdint>
#include <map>

#include "SQLEngine/Executor/ETree/Aggregate/IAggStateAllocator.h"

namespace Kelvo::SQLEngine
{
    /// Heap blocks of variable-length aggregate states, addressed by 64-bit handles: the
    /// block's number (from 1) in the low word, an epoch that counts the wraps of the number
    /// in the high word. A soft limit: past it the listener is asked to raise it, and the
    /// block is taken either way (the listener decides whether the owner spills).
    class ETAggStateAllocator final : public IAggStateAllocator
    {
    public:
        ETAggStateAllocator() = default;
        ETAggStateAllocator(const ETAggStateAllocator&) = delete;
        ETAggStateAllocator& operator=(const ETAggStateAllocator&) = delete;
        ~ETAggStateAllocator();

        /// Installs the listener and limit and frees every block.
        void Reset(AggStateMemoryListener* in_listener, std::uint64_t in_limit);

        /// Installs the listener and limit; the blocks stay.
        void SetAllocationListener(AggStateMemoryListener* in_listener, std::uint64_t in_limit) override;

        /// A new zero-filled block; std::bad_alloc when the heap has none.
        std::uint64_t Create(std::uint64_t in_size) override;

        /// "InvalidAllocationHandle" for a handle this allocator does not hold.
        void Free(std::uint64_t in_handle) override;

        /// A new block of the size under the same handle; the old contents are not kept.
        void Resize(std::uint64_t in_handle, std::uint64_t in_size) override;

        void* GetAllocation(std::uint64_t in_handle) override;

        std::uint64_t GetAllocationSize(std::uint64_t in_handle) override;

        std::uint64_t GetUsed() const
        {
            return m_used;
        }

        std::uint64_t GetLimit() const
        {
            return m_limit;
        }

        std::size_t GetBlockCount() const
        {
            return m_blocks.size();
        }

    private:
        struct Block
        {
            void* m_pointer;
            std::uint64_t m_size;
        };

        void* AllocateMemory(std::uint64_t in_size);

        Block& ValidateHandle(std::uint64_t in_handle);

        void FreeAll() noexcept;

        std::uint32_t m_nextNumber = 0;
        std::uint32_t m_epoch = 0;
        std::map<std::uint64_t, Block> m_blocks;
        AggStateMemoryListener* m_listener = nullptr;
        std::uint64_t m_limit = 0;
        std::uint64_t m_used = 0;
    };
}

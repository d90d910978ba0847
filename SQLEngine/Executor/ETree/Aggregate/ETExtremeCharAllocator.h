#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/Executor/ETree/Aggregate/IAggStateAllocator.h"

namespace Kelvo::SQLEngine
{
    /// Serves the one allocation of a single private state (handle 1). The buffer keeps its
    /// capacity across Free and Create, so a running value reallocates only when a longer
    /// value arrives.
    class ETExtremeCharAllocator final : public IAggStateAllocator
    {
    public:
        ETExtremeCharAllocator() = default;
        ETExtremeCharAllocator(const ETExtremeCharAllocator&) = delete;
        ETExtremeCharAllocator& operator=(const ETExtremeCharAllocator&) = delete;
        ~ETExtremeCharAllocator() = default;

        /// Not supported: SEInvalidOperationException.
        void SetAllocationListener(AggStateMemoryListener* in_listener, std::uint64_t in_limit) override;

        std::uint64_t Create(std::uint64_t in_size) override;

        void Free(std::uint64_t in_hndle) override;

        void Resize(std::uint64_t in_hndle, std::uint64_t in_size) override;

        void* GetAllocation(std::uint64_t in_source) override;

        std::uint64_t GetAllocationSize(std::uint64_t in_source) override;

        /// Whether handle 1 is handed out.
        bool HasAllocation() const
        {
            return m_handleAllocated;
        }

        std::size_t GetCapacity() const
        {
            return m_buffer.capacity();
        }

    private:
        bool m_handleAllocated = false;
        std::vector<std::uint8_t> m_buffer;
    };
}

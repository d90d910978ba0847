#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    /// Told by a state allocator that its states need more than its soft limit; answers the
    /// new limit (the old one when it cannot grant more).
    class AggStateMemoryListener
    {
    public:
        virtual ~AggStateMemoryListener() = default;

        virtual std::uint64_t ExtendLimit(std::uint64_t in_shortfall) = 0;
    };

    /// Out-of-line storage of aggregate states, reached through 64-bit handles. Handle 0
    /// never names an allocation: a state holds 0 when it keeps nothing out of line.
    class IAggStateAllocator
    {
    public:
        virtual void SetAllocationListener(AggStateMemoryListener* in_listener, std::uint64_t in_limit) = 0;

        virtual std::uint64_t Create(std::uint64_t in_size) = 0;

        virtual void Free(std::uint64_t in_handle) = 0;

        /// The allocation keeps its handle and gets the new size.
        virtual void Resize(std::uint64_t in_handle, std::uint64_t in_size) = 0;

        virtual void* GetAllocation(std::uint64_t in_handle) = 0;

        virtual std::uint64_t GetAllocationSize(std::uint64_t in_handle) = 0;

    protected:
        // Allocators are members of their owners and never deleted through the interface.
        ~IAggStateAllocator() = default;
    };
}

#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeCharAllocator.h"

#include "SQLEngine/DSIExt/SEInvalidOperationException.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    void ETExtremeCharAllocator::SetAllocationListener(AggStateMemoryListener*, std::uint64_t)
    {
        SETHROW_INVALID_OPR("SetAllocationListener");
    }

    std::uint64_t ETExtremeCharAllocator::Create(std::uint64_t in_size)
    {
        KELVO_ASSERT(!m_handleAllocated);
        // One state's value: only the low 32 bits of the size count.
        m_buffer.resize(static_cast<std::uint32_t>(in_size));
        m_handleAllocated = true;
        return 1;
    }

    void ETExtremeCharAllocator::Free(std::uint64_t in_hndle)
    {
        KELVO_ABORT_ASSERT(m_handleAllocated);
        KELVO_ABORT_ASSERT(1 == in_hndle);
        m_handleAllocated = false;
    }

    void ETExtremeCharAllocator::Resize(std::uint64_t in_hndle, std::uint64_t in_size)
    {
        KELVO_ASSERT(m_handleAllocated);
        KELVO_ASSERT(1 == in_hndle);
        m_buffer.resize(static_cast<std::uint32_t>(in_size));
    }

    void* ETExtremeCharAllocator::GetAllocation(std::uint64_t in_source)
    {
        KELVO_ASSERT(m_handleAllocated);
        KELVO_ASSERT(1 == in_source);
        return m_buffer.data();
    }

    std::uint64_t ETExtremeCharAllocator::GetAllocationSize(std::uint64_t in_source)
    {
        KELVO_ASSERT(m_handleAllocated);
        KELVO_ASSERT(1 == in_source);
        return m_buffer.size();
    }
}

/*
 * Backs the variable-length value of one aggregate state with a single byte vector. Create must
 * come before Resize and the two getters, and Free before the next Create. A pointer from
 * GetAllocation holds only until a later Create or Resize, which may move the bytes.
 */
#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeCharAllocator.h"

#include <limits>
#include <stdexcept>

#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// A state's value length is 32 bits wide: a larger size is refused, not cut.
        std::uint32_t NarrowSize(std::uint64_t in_size)
        {
            // 4294967295 still passes; 4294967296 is the first size refused.
            if (in_size > std::numeric_limits<std::uint32_t>::max())
            {
                KELVO_THROW(std::length_error("ETExtremeCharAllocator: an aggregate value of more than 4294967295 bytes"));
            }
            return static_cast<std::uint32_t>(in_size);
        }
    }

    void ETExtremeCharAllocator::SetAllocationListener(AggStateMemoryListener*, std::uint64_t)
    {
        SETHROW_INVALID_OPR("SetAllocationListener");
    }

    std::uint64_t ETExtremeCharAllocator::Create(std::uint64_t in_size)
    {
        KELVO_ASSERT(!m_handleAllocated);
        // The size check and the resize can both throw, so the flag is set after them and a failed
        // Create leaves no handle out.
        m_buffer.resize(NarrowSize(in_size));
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
        m_buffer.resize(NarrowSize(in_size));
    }

    void* ETExtremeCharAllocator::GetAllocation(std::uint64_t in_source)
    {
        KELVO_ASSERT(m_handleAllocated);
        KELVO_ASSERT(1 == in_source);
        // May be null after Create(0), so a caller tells "no value" by the handle and not by this
        // pointer.
        return m_buffer.data();
    }

    std::uint64_t ETExtremeCharAllocator::GetAllocationSize(std::uint64_t in_source)
    {
        KELVO_ASSERT(m_handleAllocated);
        KELVO_ASSERT(1 == in_source);
        return m_buffer.size();
    }
}

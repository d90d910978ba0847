/*
 * Hands out C heap blocks while a list of owning pointers records them, so a block leaves the list
 * either to be freed or to be resized. Malloc adds a record, Free and Realloc take it out through
 * FindAndRemoveAllocation, and the destructor frees whatever remains. The list is locked while
 * these calls change it, but the destructor takes no lock, so no other thread may still be using
 * the wrapper then.
 */
#include "Support/TrackedMallocWrapper.h"

#include <algorithm>
#include <new>
#include <utility>

#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    TrackedMallocWrapper::~TrackedMallocWrapper()
    {
        if (0 != kelvo_trace_level())
        {
            for (const BlockOwner& block : m_allocatedBlocks)
            {
                kelvo_trace(KELVO_TRACE_ERROR, "Kelvo::Support::TrackedMallocWrapper::~TrackedMallocWrapper", __FILE__,
                            __LINE__, "%p leaked", block.get());
            }
        }
        m_allocatedBlocks.clear();
    }

    void* TrackedMallocWrapper::Malloc(std::size_t in_size)
    {
        BlockOwner block(std::malloc(in_size));
        if (!block)
        {
            if (0 == in_size)
            {
                return nullptr;
            }
            KELVO_TRACE(KELVO_TRACE_ERROR, "malloc(%zu) failed", in_size);
            KELVO_THROW(std::bad_alloc());
        }
        // Read before the move below, which leaves the owner empty.
        void* const result = block.get();
        CriticalSectionLock lock(m_lock);
        // Should recording fail, the owner frees the block on the way out.
        m_allocatedBlocks.push_back(std::move(block));
        return result;
    }

    void* TrackedMallocWrapper::Realloc(void* in_block, std::size_t in_size)
    {
        if (nullptr == in_block)
        {
            return Malloc(in_size);
        }
        CriticalSectionLock lock(m_lock);
        // Looking the block up first means an unrecorded pointer ends the process before it
        // reaches realloc.
        BlockOwner old = FindAndRemoveAllocation(in_block);
        // One record was just removed, so putting one back never grows the list.
        void* const resized = std::realloc(old.get(), in_size);
        // On success realloc has already disposed of the old block, so its owner must let go
        // without freeing it a second time.
        if (nullptr != resized)
        {
            (void)old.release();
            m_allocatedBlocks.push_back(BlockOwner(resized));
            return resized;
        }
        if (0 == in_size)
        {
            // The C heap freed the block.
            (void)old.release();
            return nullptr;
        }
        // A failed realloc leaves the old block untouched, so its record goes back, now at the end
        // of the list.
        m_allocatedBlocks.push_back(std::move(old));
        KELVO_TRACE(KELVO_TRACE_ERROR, "realloc(%p, %zu) failed", in_block, in_size);
        KELVO_THROW(std::bad_alloc());
    }

    void TrackedMallocWrapper::Free(void* in_block)
    {
        if (nullptr == in_block)
        {
            return;
        }
        BlockOwner block;
        {
            CriticalSectionLock lock(m_lock);
            block = FindAndRemoveAllocation(in_block);
        }
        // The block is freed here, after the lock is released.
    }

    std::size_t TrackedMallocWrapper::GetAllocationCount() const
    {
        CriticalSectionLock lock(m_lock);
        return m_allocatedBlocks.size();
    }

    TrackedMallocWrapper::BlockOwner TrackedMallocWrapper::FindAndRemoveAllocation(void* in_block)
    {
        const auto it = std::find_if(m_allocatedBlocks.begin(), m_allocatedBlocks.end(),
                                     [in_block](const BlockOwner& in_owner) { return in_owner.get() == in_block; });
        KELVO_ABORT_ASSERT(it != m_allocatedBlocks.end());
        // Ownership moves out before the erase, which would otherwise free the block while the
        // caller still needs it.
        BlockOwner block = std::move(*it);
        m_allocatedBlocks.erase(it);
        return block;
    }
}

#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    /// An allocator that records every block it hands out, so that its owner releases all of
    /// them at once and the trace names the ones never freed. Generated scanners and parsers
    /// route their allocate, reallocate and free calls to one of these.
    ///
    /// Blocks come from the C heap. Every change of the record happens under the wrapper's
    /// lock, so one wrapper may serve several threads. A block the wrapper did not hand out,
    /// or one already freed, ends the process rather than reaching free().
    class TrackedMallocWrapper
    {
    public:
        TrackedMallocWrapper() = default;

        /// Names each block still held at level 1 of the trace ("%p leaked"), then frees
        /// them all.
        ~TrackedMallocWrapper();

        TrackedMallocWrapper(const TrackedMallocWrapper&) = delete;
        TrackedMallocWrapper& operator=(const TrackedMallocWrapper&) = delete;

        /// A new block, recorded. Null only for a size of 0 that the C heap answers with
        /// null; std::bad_alloc when the heap has no block of a larger size.
        void* Malloc(std::size_t in_size);

        /// The block resized, recorded in place of the old one; Malloc for a null block.
        /// Size 0 frees the block (null comes back, nothing stays recorded) unless the heap
        /// answers with a new block. std::bad_alloc when the heap cannot resize: the old
        /// block then stays valid and recorded.
        void* Realloc(void* in_block, std::size_t in_size);

        /// Releases a recorded block; null is ignored.
        void Free(void* in_block);

        /// How many blocks are held.
        std::size_t GetAllocationCount() const;

    private:
        struct FreeDeleter
        {
            void operator()(void* in_block) const noexcept
            {
                std::free(in_block);
            }
        };

        using BlockOwner = std::unique_ptr<void, FreeDeleter>;

        /// Takes the block's record out of the list, keeping the order of the others. The
        /// lock must be held. A block not in the list ends the process.
        BlockOwner FindAndRemoveAllocation(void* in_block);

        mutable CriticalSection m_lock;

        /// Every block handed out and not yet freed or reallocated, in recording order.
        std::vector<BlockOwner> m_allocatedBlocks;
    };
}

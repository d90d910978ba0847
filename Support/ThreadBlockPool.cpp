#include "Support/ThreadBlockPool.h"

#include <new>
#include <utility>

#include "Support/SanitizerBuild.h"


namespace Kelvo::Support
{
    namespace ThreadBlockPool::Kept
    {
        constinit thread_local ThreadLists t_threadLists = {nullptr, false};

        namespace
        {
            /// Under AddressSanitizer no lists are ever opened: every block then goes to the
            /// allocator, the inline roads included.
            constexpr bool KEEP_BLOCKS = (0 == KELVO_ADDRESS_SANITIZED);

            /// Frees the thread's blocks at its exit; from then on its frees go to the allocator.
            struct ThreadListsOwner
            {
                SizeClassLists m_lists;

                ~ThreadListsOwner()
                {
                    t_threadLists = {nullptr, true};
                    for (FreeBlock* block : m_lists.m_heads)
                    {
                        while (nullptr != block)
                        {
                            ::operator delete(std::exchange(block, block->m_next));
                        }
                    }
                }
            };

            [[gnu::noinline]] SizeClassLists* OpenThreadLists(ThreadLists& io_state) noexcept
            {
                thread_local ThreadListsOwner t_owner;
                io_state.m_lists = &t_owner.m_lists;
                return io_state.m_lists;
            }

            /// Null once the thread's blocks are gone in its exit.
            SizeClassLists* ThreadBlocks() noexcept
            {
                ThreadLists& state = t_threadLists;
                if (nullptr != state.m_lists)
                {
                    return state.m_lists;
                }
                return state.m_isClosed ? nullptr : OpenThreadLists(state);
            }
        }

        void* AllocateElsewhere(std::size_t in_size)
        {
            if (!KEEP_BLOCKS || !IsClassSize(in_size))
            {
                return ::operator new(in_size);
            }
            const std::size_t sizeClass = ClassOf(in_size);
            if (SizeClassLists* const kept = ThreadBlocks())
            {
                if (void* const block = Take(*kept, sizeClass))
                {
                    return block;
                }
            }
            // The class's whole size, so that the block serves any size of its class later.
            return ::operator new(BlockBytes(sizeClass));
        }

        void FreeElsewhere(void* in_block, std::size_t in_size) noexcept
        {
            if (nullptr == in_block)
            {
                return;
            }
            if (KEEP_BLOCKS && IsClassSize(in_size))
            {
                SizeClassLists* const kept = ThreadBlocks();
                if ((nullptr != kept) && Keep(*kept, in_block, ClassOf(in_size)))
                {
                    return;
                }
            }
            ::operator delete(in_block);
        }
    }
}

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
            /// Under AddressSanitizer the blocks are kept as ever, but the sanitizer is told
            /// about them: a kept block is poisoned whole, a block handed out beyond the size
            /// asked. The inline roads of the header are built without the sanitizer in test
            /// programs and could not say so, so they never see the lists there: the thread's
            /// lists are then reached through t_watchedLists, which only this unit reads, and
            /// every block passes through AllocateElsewhere and FreeElsewhere.
            constexpr bool WATCHED = (0 != KELVO_ADDRESS_SANITIZED);

            constinit thread_local ThreadLists t_watchedLists = {nullptr, false};

            ThreadLists& ThreadState() noexcept
            {
                return WATCHED ? t_watchedLists : t_threadLists;
            }

            /// Frees the thread's blocks at its exit; from then on its frees go to the allocator.
            struct ThreadListsOwner
            {
                SizeClassLists m_lists;

                ~ThreadListsOwner()
                {
                    ThreadState() = {nullptr, true};
                    for (std::size_t sizeClass = 0; sizeClass < CLASSES; ++sizeClass)
                    {
                        FreeBlock* block = m_lists.m_heads[sizeClass];
                        while (nullptr != block)
                        {
                            KELVO_UNPOISON_BYTES(block, BlockBytes(sizeClass));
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
                ThreadLists& state = ThreadState();
                if (nullptr != state.m_lists)
                {
                    return state.m_lists;
                }
                return state.m_isClosed ? nullptr : OpenThreadLists(state);
            }

            /// Take for a block of in_size bytes. A kept block is poisoned whole; the one handed
            /// out keeps its bytes beyond in_size poisoned.
            void* TakeBlock(SizeClassLists& io_lists, std::size_t in_class, std::size_t in_size) noexcept
            {
                FreeBlock* const head = io_lists.m_heads[in_class];
                if (nullptr == head)
                {
                    return nullptr;
                }
                KELVO_UNPOISON_BYTES(head, BlockBytes(in_class));
                void* const block = Take(io_lists, in_class);
                KELVO_POISON_BYTES(static_cast<char*>(block) + in_size, BlockBytes(in_class) - in_size);
                return block;
            }
        }

        void* AllocateElsewhere(std::size_t in_size)
        {
            if (!IsClassSize(in_size))
            {
                return ::operator new(in_size);
            }
            const std::size_t sizeClass = ClassOf(in_size);
            if (SizeClassLists* const kept = ThreadBlocks())
            {
                if (void* const block = TakeBlock(*kept, sizeClass, in_size))
                {
                    return block;
                }
            }
            // The class's whole size, so that the block serves any size of its class later.
            void* const block = ::operator new(BlockBytes(sizeClass));
            KELVO_POISON_BYTES(static_cast<char*>(block) + in_size, BlockBytes(sizeClass) - in_size);
            return block;
        }

        void FreeElsewhere(void* in_block, std::size_t in_size) noexcept
        {
            if (nullptr == in_block)
            {
                return;
            }
            if (IsClassSize(in_size))
            {
                const std::size_t sizeClass = ClassOf(in_size);
                // Whole again first: the list's link is written over the block's first bytes,
                // and one that is not kept goes back to the allocator as it came.
                KELVO_UNPOISON_BYTES(in_block, BlockBytes(sizeClass));
                SizeClassLists* const kept = ThreadBlocks();
                if ((nullptr != kept) && Keep(*kept, in_block, sizeClass))
                {
                    KELVO_POISON_BYTES(in_block, BlockBytes(sizeClass));
                    return;
                }
            }
            ::operator delete(in_block);
        }
    }
}

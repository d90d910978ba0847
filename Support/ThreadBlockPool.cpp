#include "Support/ThreadBlockPool.h"

#include <new>
#include <utility>

#include "Support/SanitizerBuild.h"


namespace Kelvo::Support
{
    namespace
    {
        constexpr bool KEEP_BLOCKS = (0 == KELVO_ADDRESS_SANITIZED);

        /// Size classes 16 bytes apart up to the largest block kept. A class's block is 8 bytes
        /// short of a multiple of 16 (8, 24, 40, …), the most the allocator's chunk for any size
        /// of the class holds anyway (its chunks are multiples of 16 with an 8-byte header): a
        /// pooled object takes no more memory than an allocation of its own size would.
        constexpr std::size_t GRAIN = 16;
        constexpr std::size_t LARGEST_BLOCK = 512;

        std::size_t ClassOf(std::size_t in_size)
        {
            return (in_size + 7) / GRAIN;
        }

        std::size_t BlockBytes(std::size_t in_class)
        {
            return (in_class * GRAIN) + 8;
        }

        constexpr std::size_t CLASSES = ((LARGEST_BLOCK + 7) / GRAIN) + 1;

        /// Bytes a thread keeps at most: the trees of several large statements.
        constexpr std::size_t KEPT_BYTES = 512 * 1024;

        struct FreeBlock
        {
            FreeBlock* m_next;
        };

        /// The thread's kept blocks, a list per size class; freed with the thread.
        class SizeClassLists
        {
        public:
            ~SizeClassLists()
            {
                for (FreeBlock* block : m_heads)
                {
                    while (nullptr != block)
                    {
                        ::operator delete(std::exchange(block, block->m_next));
                    }
                }
            }

            void* Take(std::size_t in_class) noexcept
            {
                FreeBlock* const block = m_heads[in_class];
                if (nullptr != block)
                {
                    m_heads[in_class] = block->m_next;
                    m_bytes -= BlockBytes(in_class);
                }
                return block;
            }

            /// False when the thread keeps enough already: the caller frees the block.
            bool Keep(void* in_block, std::size_t in_class) noexcept
            {
                const std::size_t bytes = BlockBytes(in_class);
                if (m_bytes + bytes > KEPT_BYTES)
                {
                    return false;
                }
                FreeBlock* const block = static_cast<FreeBlock*>(in_block);
                block->m_next = m_heads[in_class];
                m_heads[in_class] = block;
                m_bytes += bytes;
                return true;
            }

        private:
            FreeBlock* m_heads[CLASSES] = {};
            std::size_t m_bytes = 0;
        };

        /// The thread's lists, and whether they are gone in its exit. Trivial, so that reaching
        /// it is one look-up of the thread's storage without a guard: every allocation and
        /// free of a pooled object passes here.
        struct ThreadLists
        {
            SizeClassLists* m_lists;
            bool m_isClosed;
        };

        thread_local ThreadLists t_threadLists = {nullptr, false};

        /// Frees the thread's blocks at its exit; from then on its frees go to the allocator.
        struct ThreadListsOwner
        {
            SizeClassLists m_lists;

            ~ThreadListsOwner()
            {
                t_threadLists = {nullptr, true};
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

    void* ThreadBlockPool::Allocate(std::size_t in_size)
    {
        if (!KEEP_BLOCKS || (0 == in_size) || (in_size > LARGEST_BLOCK))
        {
            return ::operator new(in_size);
        }
        const std::size_t sizeClass = ClassOf(in_size);
        if (SizeClassLists* const kept = ThreadBlocks())
        {
            if (void* const block = kept->Take(sizeClass))
            {
                return block;
            }
        }
        // The class's whole size, so that the block serves any size of its class later.
        return ::operator new(BlockBytes(sizeClass));
    }

    void ThreadBlockPool::Free(void* in_block, std::size_t in_size) noexcept
    {
        if (nullptr == in_block)
        {
            return;
        }
        if (KEEP_BLOCKS && (0 != in_size) && (in_size <= LARGEST_BLOCK))
        {
            SizeClassLists* const kept = ThreadBlocks();
            if ((nullptr != kept) && kept->Keep(in_block, ClassOf(in_size)))
            {
                return;
            }
        }
        ::operator delete(in_block);
    }
}

#pragma once

#include <cstddef>

namespace Kelvo::Support
{
    /// Blocks of the small sizes a statement's trees and records are made of, kept by each
    /// thread for its next allocations of the same size class instead of going back to the
    /// allocator. A statement makes and tears down a few hundred such objects; the allocator
    /// keeps only a few freed blocks of a size at hand and takes its slower road for every
    /// further one, both ways.
    ///
    /// Every block is an allocation of its own (::operator new of its size class), so a block
    /// freed on another thread than the one that made it, or after that thread ended, is
    /// still handled correctly. A thread keeps a bounded number of bytes; past that, and for
    /// sizes above the largest class, blocks go straight back to the allocator. Under
    /// AddressSanitizer a kept block is poisoned, and so are the bytes of a block beyond the
    /// size asked: the sanitizer still sees a use after a free and an overrun past a block.
    namespace ThreadBlockPool
    {
        namespace Kept
        {
            /// Size classes 16 bytes apart up to the largest block kept. A class's block is 8
            /// bytes short of a multiple of 16 (8, 24, 40, …), the most the allocator's chunk
            /// for any size of the class holds anyway (its chunks are multiples of 16 with an
            /// 8-byte header): a pooled object takes no more memory than an allocation of its
            /// own size would.
            constexpr std::size_t GRAIN = 16;
            constexpr std::size_t LARGEST_BLOCK = 512;
            constexpr std::size_t CLASSES = ((LARGEST_BLOCK + 7) / GRAIN) + 1;

            /// Bytes a thread keeps at most: the trees of several large statements.
            constexpr std::size_t KEPT_BYTES = 512 * 1024;

            constexpr std::size_t ClassOf(std::size_t in_size)
            {
                return (in_size + 7) / GRAIN;
            }

            constexpr std::size_t BlockBytes(std::size_t in_class)
            {
                return (in_class * GRAIN) + 8;
            }

            struct FreeBlock
            {
                FreeBlock* m_next;
            };

            /// The thread's kept blocks, a list per size class.
            struct SizeClassLists
            {
                FreeBlock* m_heads[CLASSES] = {};
                std::size_t m_bytes = 0;
            };

            /// The thread's lists from its first block of a class on (never under
            /// AddressSanitizer, whose builds reach them only out of line, where the sanitizer
            /// is told about each block), null again in its exit with m_isClosed set. Trivial and
            /// constant-initialised, so that reaching it is one look-up of the thread's storage
            /// without a guard: every allocation and free of a pooled object passes here.
            struct ThreadLists
            {
                SizeClassLists* m_lists;
                bool m_isClosed;
            };

            extern constinit thread_local ThreadLists t_threadLists;

            /// A kept block of the class, or null when the class has none.
            inline void* Take(SizeClassLists& io_lists, std::size_t in_class) noexcept
            {
                FreeBlock* const block = io_lists.m_heads[in_class];
                if (nullptr != block)
                {
                    io_lists.m_heads[in_class] = block->m_next;
                    io_lists.m_bytes -= BlockBytes(in_class);
                }
                return block;
            }

            /// False when the thread keeps enough already: the caller frees the block.
            inline bool Keep(SizeClassLists& io_lists, void* in_block, std::size_t in_class) noexcept
            {
                const std::size_t bytes = io_lists.m_bytes + BlockBytes(in_class);
                if (bytes > KEPT_BYTES)
                {
                    return false;
                }
                FreeBlock* const block = static_cast<FreeBlock*>(in_block);
                block->m_next = io_lists.m_heads[in_class];
                io_lists.m_heads[in_class] = block;
                io_lists.m_bytes = bytes;
                return true;
            }

            /// Whether the size is one of the classes (1 to LARGEST_BLOCK bytes).
            constexpr bool IsClassSize(std::size_t in_size)
            {
                return in_size - 1 < LARGEST_BLOCK;
            }

            /// Allocate and Free where the thread's open lists do not serve: no lists yet (or
            /// any more), sizes outside the classes, an empty class, a thread that keeps enough.
            void* AllocateElsewhere(std::size_t in_size);
            void FreeElsewhere(void* in_block, std::size_t in_size) noexcept;
        }

        /// A block of at least in_size bytes; std::bad_alloc when none can be had.
        inline void* Allocate(std::size_t in_size)
        {
            // Inline: the common case is one look-up and a pop in the caller's own frame.
            Kept::SizeClassLists* const lists = Kept::t_threadLists.m_lists;
            if ((nullptr != lists) && Kept::IsClassSize(in_size))
            {
                if (void* const block = Kept::Take(*lists, Kept::ClassOf(in_size)))
                {
                    return block;
                }
            }
            return Kept::AllocateElsewhere(in_size);
        }

        /// Takes back a block of Allocate with the size it was asked for (null does nothing).
        inline void Free(void* in_block, std::size_t in_size) noexcept
        {
            Kept::SizeClassLists* const lists = Kept::t_threadLists.m_lists;
            if ((nullptr != lists) && (nullptr != in_block) && Kept::IsClassSize(in_size) &&
                Kept::Keep(*lists, in_block, Kept::ClassOf(in_size)))
            {
                return;
            }
            Kept::FreeElsewhere(in_block, in_size);
        }
    }
}

/// The class-specific allocation of a class whose objects are made and freed in great numbers
/// per statement: blocks from ThreadBlockPool. Derived classes inherit it; the sized delete
/// receives the size of the object's own class through its virtual destructor.
#define KELVO_THREAD_POOLED_ALLOCATION                                                             \
    static void* operator new(std::size_t in_size)                                                 \
    {                                                                                              \
        return ::Kelvo::Support::ThreadBlockPool::Allocate(in_size);                               \
    }                                                                                              \
    static void operator delete(void* in_block, std::size_t in_size) noexcept                      \
    {                                                                                              \
        ::Kelvo::Support::ThreadBlockPool::Free(in_block, in_size);                                \
    }

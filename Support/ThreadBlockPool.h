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
    /// AddressSanitizer every block goes to the allocator, which then still sees each use.
    namespace ThreadBlockPool
    {
        /// A block of at least in_size bytes; std::bad_alloc when none can be had.
        void* Allocate(std::size_t in_size);

        /// Takes back a block of Allocate with the size it was asked for (null does nothing).
        void Free(void* in_block, std::size_t in_size) noexcept;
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

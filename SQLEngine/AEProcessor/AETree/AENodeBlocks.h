#pragma once

#include <atomic>
#include <cstddef>
#include <new>

namespace Kelvo::SQLEngine
{
    /// The memory of the algebraic tree's nodes: each thread cuts the nodes it makes one after
    /// another out of a region of its own, and a region is reused from its start once every
    /// node cut from it is freed. A statement's nodes are made together and freed together, so
    /// a node costs a cut and a count, where a block of its own cost a search of the thread's
    /// kept blocks both ways.
    ///
    /// A node may be freed on any thread, also after the thread that made it ended: a region
    /// counts its live nodes atomically and goes back to the allocator when its thread has
    /// left it and its last node is freed. Each node carries its region's address in the word
    /// before it, so a node takes the bytes a heap chunk of its size would. Sizes above the
    /// largest cut go to the allocator.
    ///
    /// Under AddressSanitizer a region's free space, every node's header and the bytes of
    /// its cut beyond its size are poisoned, and so is a node once freed: the sanitizer sees
    /// an overrun past a node, a use after its free and (the region gone back to the
    /// allocator) a use after its region is released.
    namespace AENodeBlocks
    {
        /// The bytes of one region, and the largest node cut from one (larger ones are
        /// allocations of their own).
        inline constexpr std::size_t REGION_BYTES = 16 * 1024;
        inline constexpr std::size_t LARGEST_CUT = 512;

        /// Whether the sanitizer is told about the cuts: true under AddressSanitizer, where
        /// Free goes out of line (to FreeElsewhere, built with the sanitizer). Decided where
        /// Allocate is built, and read by every caller of Free: a sanitizer build links code
        /// built without the sanitizer.
        extern const bool WATCHES_CUTS;

        /// The head of a region: its live nodes, plus one while it is its thread's current
        /// region. The cut position is the making thread's alone.
        struct Region
        {
            std::atomic<std::size_t> m_live{0};
            char* m_next = nullptr;
            char* m_end = nullptr;
            /// A region made for a single node (after its thread's regions were closed).
            bool m_isSingle = false;
        };

        /// Gives back a region no thread cuts from any more and no node lives in.
        void Dispose(Region* in_region) noexcept;

        /// Free for a size above the largest cut, or any size under AddressSanitizer.
        void FreeElsewhere(void* in_block, std::size_t in_size) noexcept;

        /// At least in_size bytes, 16-byte aligned; std::bad_alloc when none can be had.
        void* Allocate(std::size_t in_size);

        /// Takes back a block of Allocate with the size it was asked for (null does nothing).
        /// (Forced in line: a node's delete that frees its block last would call it.)
        [[gnu::always_inline]] inline void Free(void* in_block, std::size_t in_size) noexcept
        {
            if (nullptr == in_block)
            {
                return;
            }
            if (WATCHES_CUTS || (in_size > LARGEST_CUT))
            {
                FreeElsewhere(in_block, in_size);
                return;
            }
            Region* const region = *reinterpret_cast<Region**>(static_cast<char*>(in_block) - sizeof(Region*));
            // Release: the node's last uses happen before the region is cut again or freed.
            if (1 == region->m_live.fetch_sub(1, std::memory_order_acq_rel))
            {
                Dispose(region);
            }
        }

        /// An allocator of cuts, for the records a statement makes alongside its nodes and
        /// frees with them (a shared record's block with its counts), where a heap block of
        /// their own would cost a search of the thread's kept blocks both ways.
        template <typename T>
        struct Allocator
        {
            using value_type = T;

            Allocator() = default;

            template <typename U>
            Allocator(const Allocator<U>&) noexcept
            {
            }

            T* allocate(std::size_t in_count)
            {
                return static_cast<T*>(Allocate(in_count * sizeof(T)));
            }

            void deallocate(T* in_block, std::size_t in_count) noexcept
            {
                Free(in_block, in_count * sizeof(T));
            }

            template <typename U>
            bool operator==(const Allocator<U>&) const noexcept
            {
                return true;
            }
        };
    }
}

/// The class-specific allocation of the tree's nodes: cuts of AENodeBlocks. Derived classes
/// inherit it; the sized delete receives the size of the object's own class through its
/// virtual destructor.
#define KELVO_AE_NODE_ALLOCATION                                                                   \
    static void* operator new(std::size_t in_size)                                                 \
    {                                                                                              \
        return ::Kelvo::SQLEngine::AENodeBlocks::Allocate(in_size);                                \
    }                                                                                              \
    static void operator delete(void* in_block, std::size_t in_size) noexcept                      \
    {                                                                                              \
        ::Kelvo::SQLEngine::AENodeBlocks::Free(in_block, in_size);                                 \
    }

#include "SQLEngine/AEProcessor/AETree/AENodeBlocks.h"

#include <atomic>
#include <new>
#include <utility>

#include "Support/SanitizerBuild.h"

namespace Kelvo::SQLEngine
{
    const bool AENodeBlocks::WATCHES_CUTS = (0 != KELVO_ADDRESS_SANITIZED);

    namespace
    {
        using AENodeBlocks::Dispose;
        using AENodeBlocks::Region;

        /// A node's region address goes in the word before the node.
        constexpr std::size_t HEADER = sizeof(Region*);
        constexpr std::size_t ALIGNMENT = 16;

        /// The first cut's header sits a word short of an aligned address, so that every node
        /// (a whole number of alignment units after it) is aligned.
        constexpr std::size_t FIRST_CUT = ((sizeof(Region) + HEADER + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT) - HEADER;

        /// A node's header and bytes, rounded up to the alignment: as many as a heap chunk of
        /// the node's size takes.
        std::size_t CutBytes(std::size_t in_size)
        {
            return (in_size + HEADER + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
        }

        /// A region of in_bytes in all (its head included), with no live node; std::bad_alloc.
        Region* NewRegion(std::size_t in_bytes, bool in_isSingle)
        {
            // The allocator's blocks are aligned to 16 bytes, which the cuts rely on.
            static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= ALIGNMENT);
            char* const bytes = static_cast<char*>(::operator new(in_bytes));
            Region* const region = ::new (bytes) Region();
            region->m_end = bytes + in_bytes;
            region->m_isSingle = in_isSingle;
            // Nothing past the head is anyone's until it is cut.
            KELVO_POISON_BYTES(bytes + sizeof(Region), in_bytes - sizeof(Region));
            return region;
        }

        /// A region back to the allocator, usable in full again as the allocator gave it.
        void DeleteRegion(Region* in_region) noexcept
        {
            KELVO_UNPOISON_BYTES(in_region, static_cast<std::size_t>(in_region->m_end - reinterpret_cast<char*>(in_region)));
            ::operator delete(in_region);
        }

        char* RegionStart(Region* in_region)
        {
            return reinterpret_cast<char*>(in_region) + FIRST_CUT;
        }

        /// A node of in_size bytes in the next in_bytes of the region. Under AddressSanitizer
        /// only the node's own bytes are usable: its header (read by Free alone) and the cut's
        /// bytes past the node stay poisoned, so that a node's overrun meets poison before the
        /// next node.
        void* Cut(Region* io_region, std::size_t in_bytes, std::size_t in_size)
        {
            char* const header = io_region->m_next;
            io_region->m_next = header + in_bytes;
            io_region->m_live.fetch_add(1, std::memory_order_relaxed);
            KELVO_UNPOISON_BYTES(header, HEADER);
            *reinterpret_cast<Region**>(header) = io_region;
            KELVO_POISON_BYTES(header, HEADER);
            KELVO_UNPOISON_BYTES(header + HEADER, in_size);
            return header + HEADER;
        }

        /// The thread's current region and the one it keeps for when the current fills up.
        /// Trivial, so that reaching it is one look-up of the thread's storage without a guard:
        /// every node made passes here.
        struct ThreadRegions
        {
            Region* m_current;
            Region* m_spare;
            bool m_isOpen;
            bool m_isClosed;
        };

        thread_local ThreadRegions t_regions = {nullptr, nullptr, false, false};

        void LeaveRegion(Region* in_region) noexcept
        {
            if (1 == in_region->m_live.fetch_sub(1, std::memory_order_acq_rel))
            {
                Dispose(in_region);
            }
        }

        /// Leaves the thread's regions at its exit; from then on a node made on it gets a
        /// region of its own and one freed on it goes to the allocator.
        struct ThreadRegionsOwner
        {
            ~ThreadRegionsOwner()
            {
                ThreadRegions& regions = t_regions;
                Region* const current = std::exchange(regions.m_current, nullptr);
                Region* const spare = std::exchange(regions.m_spare, nullptr);
                regions.m_isClosed = true;
                if (nullptr != current)
                {
                    LeaveRegion(current);
                }
                if (nullptr != spare)
                {
                    DeleteRegion(spare);
                }
            }
        };

        [[gnu::noinline]] void* AllocateInNewRegion(ThreadRegions& io_regions, std::size_t in_size)
        {
            const std::size_t bytes = CutBytes(in_size);
            if (io_regions.m_isClosed)
            {
                Region* const single = NewRegion(FIRST_CUT + bytes, true);
                single->m_next = RegionStart(single);
                return Cut(single, bytes, in_size);
            }
            if (!io_regions.m_isOpen)
            {
                thread_local ThreadRegionsOwner t_owner;
                io_regions.m_isOpen = true;
            }
            Region* const fresh = (nullptr != io_regions.m_spare) ? std::exchange(io_regions.m_spare, nullptr)
                                                                   : NewRegion(AENodeBlocks::REGION_BYTES, false);
            fresh->m_live.store(1, std::memory_order_relaxed);
            fresh->m_next = RegionStart(fresh);
            if (Region* const full = std::exchange(io_regions.m_current, fresh))
            {
                LeaveRegion(full);
            }
            return Cut(fresh, bytes, in_size);
        }

        /// Allocate's answer where the thread's current region does not serve: a size above
        /// the largest cut (the allocator's), else a cut of a new region.
        [[gnu::noinline]] void* AllocateElsewhere(ThreadRegions& io_regions, std::size_t in_size)
        {
            if (in_size > AENodeBlocks::LARGEST_CUT)
            {
                return ::operator new(in_size);
            }
            return AllocateInNewRegion(io_regions, in_size);
        }
    }

    void AENodeBlocks::Dispose(Region* in_region) noexcept
    {
        // A thread keeps one emptied region for its next: a statement whose tree outlives
        // the next one's making fills a region every few statements.
        ThreadRegions& regions = t_regions;
        if (!in_region->m_isSingle && regions.m_isOpen && !regions.m_isClosed && (nullptr == regions.m_spare))
        {
            regions.m_spare = in_region;
            return;
        }
        DeleteRegion(in_region);
    }

    void AENodeBlocks::FreeElsewhere(void* in_block, std::size_t in_size) noexcept
    {
        if (in_size > LARGEST_CUT)
        {
            ::operator delete(in_block);
            return;
        }
        // Under AddressSanitizer: the header is read past its poison, and the whole cut is
        // poisoned before the node leaves its count (after that the region may be cut again
        // or freed by another thread).
        char* const header = static_cast<char*>(in_block) - HEADER;
        KELVO_UNPOISON_BYTES(header, HEADER);
        Region* const region = *reinterpret_cast<Region**>(header);
        KELVO_POISON_BYTES(header, CutBytes(in_size));
        if (1 == region->m_live.fetch_sub(1, std::memory_order_acq_rel))
        {
            Dispose(region);
        }
    }

    void* AENodeBlocks::Allocate(std::size_t in_size)
    {
        // One function for every node made: the size's test sits with the cut, so that a
        // node costs no call of a second part (a larger size reads the thread's regions for
        // nothing, and is rare).
        ThreadRegions& regions = t_regions;
        Region* const current = regions.m_current;
        if ((in_size <= LARGEST_CUT) && (nullptr != current))
        {
            const std::size_t bytes = CutBytes(in_size);
            // Every node cut from it is freed (acquire: after their last uses): it is cut
            // again from its start.
            if (1 == current->m_live.load(std::memory_order_acquire))
            {
                current->m_next = RegionStart(current);
            }
            if (static_cast<std::size_t>(current->m_end - current->m_next) >= bytes)
            {
                return Cut(current, bytes, in_size);
            }
        }
        return AllocateElsewhere(regions, in_size);
    }
}

#include "SQLEngine/AEProcessor/AETree/AENodeBlocks.h"

#include <atomic>
#include <new>
#include <utility>

#include "Support/SanitizerBuild.h"

namespace Kelvo::SQLEngine
{
    const bool AENodeBlocks::CUTS_NODES = (0 == KELVO_ADDRESS_SANITIZED);

    namespace
    {
        using AENodeBlocks::CUTS_NODES;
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
            return region;
        }

        char* RegionStart(Region* in_region)
        {
            return reinterpret_cast<char*>(in_region) + FIRST_CUT;
        }

        void* Cut(Region* io_region, std::size_t in_bytes)
        {
            char* const header = io_region->m_next;
            io_region->m_next = header + in_bytes;
            io_region->m_live.fetch_add(1, std::memory_order_relaxed);
            *reinterpret_cast<Region**>(header) = io_region;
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
                    ::operator delete(spare);
                }
            }
        };

        [[gnu::noinline]] void* AllocateInNewRegion(ThreadRegions& io_regions, std::size_t in_bytes)
        {
            if (io_regions.m_isClosed)
            {
                Region* const single = NewRegion(FIRST_CUT + in_bytes, true);
                single->m_next = RegionStart(single);
                return Cut(single, in_bytes);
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
            return Cut(fresh, in_bytes);
        }

        /// Allocate's answer where the thread's current region does not serve: a size above
        /// the largest cut or any size under AddressSanitizer (the allocator's), else a cut
        /// of a new region.
        [[gnu::noinline]] void* AllocateElsewhere(ThreadRegions& io_regions, std::size_t in_size)
        {
            if (!CUTS_NODES || (in_size > AENodeBlocks::LARGEST_CUT))
            {
                return ::operator new(in_size);
            }
            return AllocateInNewRegion(io_regions, CutBytes(in_size));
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
        ::operator delete(in_region);
    }

    void* AENodeBlocks::Allocate(std::size_t in_size)
    {
        // One function for every node made: the size's test sits with the cut, so that a
        // node costs no call of a second part (a larger size reads the thread's regions for
        // nothing, and is rare).
        ThreadRegions& regions = t_regions;
        Region* const current = regions.m_current;
        if (CUTS_NODES && (in_size <= LARGEST_CUT) && (nullptr != current))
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
                return Cut(current, bytes);
            }
        }
        return AllocateElsewhere(regions, in_size);
    }
}

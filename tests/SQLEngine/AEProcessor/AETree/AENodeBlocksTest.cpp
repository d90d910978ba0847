#include "SQLEngine/AEProcessor/AETree/AENodeBlocks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
    using namespace Kelvo::SQLEngine;

    /// Nodes go to the allocator in a sanitizer build (whose test code itself compiles
    /// without the sanitizer, so only its runtime tells).
    bool UnderAddressSanitizer()
    {
        return nullptr != dlsym(RTLD_DEFAULT, "__asan_init");
    }

    struct Made
    {
        unsigned char* m_bytes;
        std::size_t m_size;
    };

    // Nodes alive at once, of every size up to past the largest cut and over several
    // regions' worth of bytes, are aligned, hold the bytes asked for (written in full) and
    // never overlap; freed in any order, they leave nothing behind that the next ones see.
    TEST(AENodeBlocksTest, NodesAliveAtOnceAreAlignedAndApart)
    {
        const std::size_t sizes[] = {1, 8, 16, 24, 72, 200, 511, 512, 513, 4096};
        for (int round = 0; round < 2; ++round)
        {
            std::vector<Made> made;
            std::size_t bytes = 0;
            for (std::size_t index = 0; bytes < 4 * AENodeBlocks::REGION_BYTES; ++index)
            {
                const std::size_t size = sizes[index % std::size(sizes)];
                auto* const block = static_cast<unsigned char*>(AENodeBlocks::Allocate(size));
                ASSERT_EQ(0U, reinterpret_cast<std::uintptr_t>(block) % 16) << size;
                std::memset(block, static_cast<int>(index & 0xFF), size);
                made.push_back(Made{block, size});
                bytes += size;
            }
            for (std::size_t index = 0; index < made.size(); ++index)
            {
                const Made& block = made[index];
                for (std::size_t offset = 0; offset < block.m_size; ++offset)
                {
                    ASSERT_EQ(index & 0xFF, block.m_bytes[offset]) << index << " " << offset;
                }
            }
            // Every other one first: regions are left with some of their nodes alive.
            for (std::size_t start : {std::size_t{0}, std::size_t{1}})
            {
                for (std::size_t index = start; index < made.size(); index += 2)
                {
                    AENodeBlocks::Free(made[index].m_bytes, made[index].m_size);
                }
            }
        }
        AENodeBlocks::Free(nullptr, 64);
    }

    // Once every node cut from a thread's region is freed, its next node is cut from the
    // region's start again; while one of them lives, no later node is cut over it.
    TEST(AENodeBlocksTest, AnEmptiedRegionIsCutAgainFromItsStart)
    {
        // On a thread of its own: no node of another test lives in its region.
        std::thread([] {
            void* const first = AENodeBlocks::Allocate(72);
            AENodeBlocks::Free(first, 72);
            void* const again = AENodeBlocks::Allocate(72);
            void* const kept = AENodeBlocks::Allocate(72);
            AENodeBlocks::Free(again, 72);
            void* const next = AENodeBlocks::Allocate(72);
            std::memset(next, 0, 72);
            EXPECT_NE(kept, next);
            if (!UnderAddressSanitizer())
            {
                EXPECT_EQ(first, again);
                // The region still holds a live node: nothing is cut from its start.
                EXPECT_NE(again, next);
            }
            AENodeBlocks::Free(kept, 72);
            AENodeBlocks::Free(next, 72);
            void* const emptied = AENodeBlocks::Allocate(40);
            if (!UnderAddressSanitizer())
            {
                EXPECT_EQ(first, emptied);
            }
            AENodeBlocks::Free(emptied, 40);
        }).join();
    }
}

#include "SQLEngine/AEProcessor/AETree/AENodeBlocks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Support/PoisonedBytes.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::Testing::UnderAddressSanitizer;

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
            EXPECT_EQ(first, again);
            // The region still holds a live node: nothing is cut from its start.
            EXPECT_NE(again, next);
            AENodeBlocks::Free(kept, 72);
            AENodeBlocks::Free(next, 72);
            void* const emptied = AENodeBlocks::Allocate(40);
            EXPECT_EQ(first, emptied);
            AENodeBlocks::Free(emptied, 40);
        }).join();
    }
    // Under AddressSanitizer only a live node's own bytes are usable: its header, the bytes of
    // its cut past it (up to the next node) and the region's free space after the last cut are
    // poisoned, and a freed node is poisoned whole. Sizes that fill their cut and sizes that
    // leave a tail.
    TEST(AENodeBlocksTest, TheSanitizerSeesOnlyTheBytesOfLiveNodes)
    {
        if (!UnderAddressSanitizer())
        {
            GTEST_SKIP() << "needs the AddressSanitizer build";
        }
        // On a thread of its own: its first region is cut from its start.
        std::thread([] {
            const std::size_t sizes[] = {1, 8, 9, 17, 24, 40, 72, 200, 511, 512};
            std::vector<unsigned char*> made;
            for (const std::size_t size : sizes)
            {
                made.push_back(static_cast<unsigned char*>(AENodeBlocks::Allocate(size)));
            }
            for (std::size_t index = 0; index < std::size(sizes); ++index)
            {
                SCOPED_TRACE(sizes[index]);
                unsigned char* const node = made[index];
                EXPECT_TRUE(Kelvo::Support::Testing::IsUsable(node, sizes[index]));
                EXPECT_TRUE(Kelvo::Support::Testing::IsPoisonedThroughout(node - sizeof(void*), sizeof(void*)));
                // Up to the next node's first byte, or some way into the free space after the
                // last one (the sizes fit one region).
                const std::size_t following = (index + 1 < std::size(sizes)) ? static_cast<std::size_t>(made[index + 1] - node)
                                                                             : sizes[index] + 256;
                EXPECT_TRUE(Kelvo::Support::Testing::IsPoisonedThroughout(node + sizes[index], following - sizes[index]));
            }
            for (std::size_t index = 0; index < std::size(sizes); ++index)
            {
                AENodeBlocks::Free(made[index], sizes[index]);
                EXPECT_TRUE(Kelvo::Support::Testing::IsPoisonedThroughout(made[index], sizes[index])) << sizes[index];
            }
            // Cut again from the region's start: usable again.
            auto* const again = static_cast<unsigned char*>(AENodeBlocks::Allocate(sizes[0]));
            EXPECT_EQ(made[0], again);
            EXPECT_TRUE(Kelvo::Support::Testing::IsUsable(again, sizes[0]));
            AENodeBlocks::Free(again, sizes[0]);
        }).join();
    }

    // Writes the sanitizer reports on a node: past its end into the next node's header (a
    // size that fills its cut) or into its cut's tail, into a freed node whose region lives
    // on, and into a node whose region went back to the allocator with its last node freed.
    TEST(AENodeBlocksDeathTest, TheSanitizerReportsAnOverrunAndAUseAfterAFree)
    {
        if (!UnderAddressSanitizer())
        {
            GTEST_SKIP() << "needs the AddressSanitizer build";
        }
        const std::vector<Kelvo::Support::Testing::ReportedUse> uses = {
            {"a byte past a node that fills its cut",
             [] {
                 void* const node = AENodeBlocks::Allocate(24);
                 AENodeBlocks::Allocate(24);
                 Kelvo::Support::Testing::WriteChecked(node, 25);
             },
             "AddressSanitizer: use-after-poison"},
            {"a byte past a node, in its cut's tail",
             [] {
                 void* const node = AENodeBlocks::Allocate(17);
                 AENodeBlocks::Allocate(17);
                 Kelvo::Support::Testing::WriteChecked(node, 18);
             },
             "AddressSanitizer: use-after-poison"},
            {"a freed node",
             [] {
                 void* const node = AENodeBlocks::Allocate(72);
                 AENodeBlocks::Allocate(72);
                 AENodeBlocks::Free(node, 72);
                 Kelvo::Support::Testing::WriteChecked(node, 1);
             },
             "AddressSanitizer: use-after-poison"},
            {"a node of a released region",
             [] {
                 // Made on a thread that ends, freed on one that never made a node (and so
                 // keeps no emptied region): the region goes back to the allocator.
                 void* node = nullptr;
                 std::thread([&node] { node = AENodeBlocks::Allocate(72); }).join();
                 std::thread([node] { AENodeBlocks::Free(node, 72); }).join();
                 Kelvo::Support::Testing::WriteChecked(node, 1);
             },
             "AddressSanitizer: heap-use-after-free"},
        };
        Kelvo::Support::Testing::ExpectEachReported(uses);
    }
}

#include "Support/ThreadBlockPool.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <malloc.h>

#include "Support/PoisonedBytes.h"

namespace Kelvo::Support
{
    namespace
    {
        using Testing::UnderAddressSanitizer;

        // A block freed serves the next allocation of its size class on the same thread;
        // every block holds the bytes asked for (written in full), sizes past the largest
        // class and blocks of other classes are never handed out for it.
        TEST(ThreadBlockPoolTest, AFreedBlockServesTheNextAllocationOfItsClass)
        {
            for (const std::size_t size : {std::size_t{1}, std::size_t{16}, std::size_t{17}, std::size_t{72}, std::size_t{73},
                                           std::size_t{88}, std::size_t{512}})
            {
                SCOPED_TRACE(size);
                void* const first = ThreadBlockPool::Allocate(size);
                std::memset(first, 0xA5, size);
                if (!UnderAddressSanitizer())
                {
                    // No more memory than an allocation of the size itself: a statement holds
                    // hundreds of thousands of such objects for a long VALUES or IN list. (The
                    // sanitizer's allocator answers with the size asked, not its chunk's.)
                    void* const plain = ::operator new(size);
                    EXPECT_EQ(malloc_usable_size(plain), malloc_usable_size(first));
                    ::operator delete(plain);
                }
                ThreadBlockPool::Free(first, size);
                void* const again = ThreadBlockPool::Allocate(size);
                EXPECT_EQ(first, again);
                std::memset(again, 0x5A, size);
                ThreadBlockPool::Free(again, size);
            }

            // Another class does not take the block of 72 bytes freed last.
            void* const small = ThreadBlockPool::Allocate(72);
            ThreadBlockPool::Free(small, 72);
            void* const larger = ThreadBlockPool::Allocate(96);
            EXPECT_NE(small, larger);
            std::memset(larger, 0, 96);
            ThreadBlockPool::Free(larger, 96);

            // Past the largest class: the allocator's own blocks, each usable in full.
            void* const big = ThreadBlockPool::Allocate(4096);
            std::memset(big, 0, 4096);
            ThreadBlockPool::Free(big, 4096);
            ThreadBlockPool::Free(nullptr, 64);
        }

        // Many blocks of one class, all alive at once, are distinct; freed and taken again they
        // are the same set (up to what the thread keeps), and the rest go back.
        TEST(ThreadBlockPoolTest, BlocksAliveAtOnceAreDistinct)
        {
            constexpr std::size_t COUNT = 20000; // 20000 * 48 bytes: more than a thread keeps
            std::vector<void*> blocks;
            for (std::size_t i = 0; i < COUNT; ++i)
            {
                blocks.push_back(ThreadBlockPool::Allocate(40));
                std::memset(blocks.back(), static_cast<int>(i & 0xFF), 40);
            }
            EXPECT_EQ(COUNT, std::set<void*>(blocks.begin(), blocks.end()).size());
            for (void* block : blocks)
            {
                ThreadBlockPool::Free(block, 40);
            }
            std::vector<void*> again;
            for (std::size_t i = 0; i < COUNT; ++i)
            {
                again.push_back(ThreadBlockPool::Allocate(40));
            }
            EXPECT_EQ(COUNT, std::set<void*>(again.begin(), again.end()).size());
            for (void* block : again)
            {
                ThreadBlockPool::Free(block, 40);
            }
        }

        // Under AddressSanitizer the sanitizer is told what the pool keeps: a block handed out
        // is usable for the bytes asked and no further (the rest of its class's block is
        // poisoned, or the allocator's redzone follows), a kept block is poisoned whole, and
        // handed out again it is usable again. Sizes at, below and above a class's block.
        TEST(ThreadBlockPoolTest, TheSanitizerSeesPastABlockAndIntoAKeptOne)
        {
            if (!UnderAddressSanitizer())
            {
                GTEST_SKIP() << "needs the AddressSanitizer build";
            }
            // On a thread of its own: it keeps no blocks of other tests (which may have filled
            // what a thread keeps).
            std::thread([] {
                for (const std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{24},
                                               std::size_t{25}, std::size_t{71}, std::size_t{72}, std::size_t{500}, std::size_t{512}})
                {
                    SCOPED_TRACE(size);
                    const std::size_t blockBytes = ThreadBlockPool::Kept::BlockBytes(ThreadBlockPool::Kept::ClassOf(size));
                    auto* const first = static_cast<unsigned char*>(ThreadBlockPool::Allocate(size));
                    EXPECT_TRUE(Testing::IsUsable(first, size));
                    EXPECT_TRUE(Testing::IsPoisonedThroughout(first + size, blockBytes - size + 1));
                    ThreadBlockPool::Free(first, size);
                    EXPECT_TRUE(Testing::IsPoisonedThroughout(first, blockBytes));
                    auto* const again = static_cast<unsigned char*>(ThreadBlockPool::Allocate(size));
                    EXPECT_EQ(first, again);
                    EXPECT_TRUE(Testing::IsUsable(again, size));
                    EXPECT_TRUE(Testing::IsPoisonedThroughout(again + size, blockBytes - size + 1));
                    ThreadBlockPool::Free(again, size);
                }
            }).join();
        }

        // Writes the sanitizer reports on a pooled block: past the bytes asked for, into a
        // block the thread keeps, into a block freed into another thread's pool while that
        // thread lives, and into one whose freeing thread ended (its kept blocks went back to
        // the allocator).
        TEST(ThreadBlockPoolDeathTest, TheSanitizerReportsAnOverrunAndAUseOfAKeptBlock)
        {
            if (!UnderAddressSanitizer())
            {
                GTEST_SKIP() << "needs the AddressSanitizer build";
            }
            const std::vector<Testing::ReportedUse> uses = {
                {"a byte past the size asked, inside the class's block",
                 [] { Testing::WriteChecked(ThreadBlockPool::Allocate(9), 10); },
                 "AddressSanitizer: use-after-poison"},
                {"a freed block kept by its thread",
                 [] {
                     void* const block = ThreadBlockPool::Allocate(64);
                     ThreadBlockPool::Free(block, 64);
                     Testing::WriteChecked(block, 1);
                 },
                 "AddressSanitizer: use-after-poison"},
                {"a block freed into another thread's pool",
                 [] {
                     void* const block = ThreadBlockPool::Allocate(64);
                     std::promise<void> freed;
                     std::promise<void> done;
                     std::thread other([&] {
                         ThreadBlockPool::Free(block, 64);
                         freed.set_value();
                         done.get_future().wait();
                     });
                     freed.get_future().wait();
                     Testing::WriteChecked(block, 1);
                     done.set_value();
                     other.join();
                 },
                 "AddressSanitizer: use-after-poison"},
                {"a block kept by a thread that ended",
                 [] {
                     void* const block = ThreadBlockPool::Allocate(64);
                     std::thread([block] { ThreadBlockPool::Free(block, 64); }).join();
                     Testing::WriteChecked(block, 1);
                 },
                 "AddressSanitizer: heap-use-after-free"},
            };
            Testing::ExpectEachReported(uses);
        }
    }
}

#include "Support/ThreadBlockPool.h"

#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

namespace Kelvo::Support
{
    namespace
    {
        /// The pool hands every block to the allocator in a sanitizer build (whose test code
        /// itself compiles without the sanitizer, so only its runtime tells).
        bool UnderAddressSanitizer()
        {
            return nullptr != dlsym(RTLD_DEFAULT, "__asan_init");
        }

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
                    // hundreds of thousands of such objects for a long VALUES or IN list.
                    void* const plain = ::operator new(size);
                    EXPECT_EQ(malloc_usable_size(plain), malloc_usable_size(first));
                    ::operator delete(plain);
                }
                ThreadBlockPool::Free(first, size);
                void* const again = ThreadBlockPool::Allocate(size);
                if (!UnderAddressSanitizer())
                {
                    EXPECT_EQ(first, again);
                }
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
    }
}

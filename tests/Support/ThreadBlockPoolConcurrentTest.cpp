#include "Support/ThreadBlockPool.h"

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Kelvo::Support
{
    namespace
    {
        // Blocks made on one thread and freed on another (and after the first has ended) are
        // kept or freed by the thread that frees them; threads ending free what they kept.
        TEST(ThreadBlockPoolConcurrentTest, BlocksFreedOnAnotherThreadStayUsable)
        {
            std::vector<void*> made;
            std::thread maker([&made] {
                for (int i = 0; i < 1000; ++i)
                {
                    made.push_back(ThreadBlockPool::Allocate(64));
                    std::memset(made.back(), i & 0xFF, 64);
                }
            });
            maker.join();

            std::thread freer([&made] {
                for (void* block : made)
                {
                    ThreadBlockPool::Free(block, 64);
                }
                // Taken again on this thread and written in full.
                for (int i = 0; i < 1000; ++i)
                {
                    void* const block = ThreadBlockPool::Allocate(64);
                    std::memset(block, 0, 64);
                    ThreadBlockPool::Free(block, 64);
                }
            });
            freer.join();

            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
            {
                threads.emplace_back([] {
                    std::vector<void*> blocks;
                    for (int round = 0; round < 200; ++round)
                    {
                        for (int i = 0; i < 50; ++i)
                        {
                            blocks.push_back(ThreadBlockPool::Allocate(static_cast<std::size_t>(16 + 8 * i)));
                        }
                        for (int i = 0; i < 50; ++i)
                        {
                            ThreadBlockPool::Free(blocks[static_cast<std::size_t>(i)], static_cast<std::size_t>(16 + 8 * i));
                        }
                        blocks.clear();
                    }
                });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
        }
    }
}

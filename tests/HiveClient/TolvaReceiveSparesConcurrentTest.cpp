// Batch storage shared by the statements of a connection: the shelf that fetch threads put
// finished pages on and take them from at once, and the spares each thread lends to its own
// reads only.
#include "HiveClient/TolvaReceiveSpares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <thread>
#include <vector>

using Kelvo::Tolva::TolvaPageShelf;
using Kelvo::Tolva::TolvaReceiveSpares;

// Threads put pages on one shelf and take them off at the same time: the shelf never holds
// more than its bound, and no storage comes off it twice while it is held.
TEST(TolvaReceiveSparesConcurrent, AShelfSharedByFetchThreadsStaysBoundedAndHandsEachStorageOutOnce)
{
    TolvaPageShelf shelf;
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 200;
    // Pages of a tenth of the bound: several fit, not all of them.
    const std::size_t pageBytes = TolvaPageShelf::MAX_BYTES / 10;
    std::vector<std::vector<std::string>> held(THREADS);
    std::vector<std::size_t> mostTaken(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([&, t] {
            std::vector<std::string> mine;
            for (int round = 0; round < ROUNDS; ++round)
            {
                if (mine.empty())
                {
                    mine.emplace_back(pageBytes, static_cast<char>('a' + t));
                    mine.emplace_back(pageBytes / 2, static_cast<char>('a' + t));
                }
                shelf.Put(std::move(mine));
                mine.clear();
                shelf.TakeAll(mine);
                std::size_t taken = 0;
                for (const std::string& page : mine)
                {
                    taken += page.capacity();
                }
                mostTaken[static_cast<std::size_t>(t)] = std::max(mostTaken[static_cast<std::size_t>(t)], taken);
            }
            held[static_cast<std::size_t>(t)] = std::move(mine);
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    std::set<const char*> storage;
    std::size_t count = 0;
    for (int t = 0; t < THREADS; ++t)
    {
        EXPECT_LE(mostTaken[static_cast<std::size_t>(t)], TolvaPageShelf::MAX_BYTES) << t;
        for (const std::string& page : held[static_cast<std::size_t>(t)])
        {
            storage.insert(page.data());
            ++count;
        }
    }
    std::vector<std::string> left;
    shelf.TakeAll(left);
    for (const std::string& page : left)
    {
        storage.insert(page.data());
        ++count;
    }
    EXPECT_EQ(count, storage.size());
}

// Spares lent on one thread serve that thread's reads only: threads sizing batches at the
// same time each take their own spares, never another thread's.
TEST(TolvaReceiveSparesConcurrent, SparesServeTheThreadThatLentThem)
{
    constexpr int THREADS = 4;
    constexpr std::size_t SPARE_BYTES = 200000;
    std::vector<std::vector<const char*>> lentStorage(THREADS);
    std::vector<std::vector<const char*>> usedStorage(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        std::vector<std::string> spares;
        for (int s = 0; s < 3; ++s)
        {
            spares.emplace_back(SPARE_BYTES, 'x');
            lentStorage[static_cast<std::size_t>(t)].push_back(spares.back().data());
        }
        threads.emplace_back([&usedStorage, t, spares = std::move(spares)]() mutable {
            TolvaReceiveSpares lent(std::move(spares));
            std::vector<std::string> batches(3);
            for (std::string& batch : batches)
            {
                TolvaReceiveSpares::SizeForOverwrite(batch, SPARE_BYTES - 1000);
                usedStorage[static_cast<std::size_t>(t)].push_back(batch.data());
            }
            EXPECT_TRUE(lent.TakeUnused().empty());
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (int t = 0; t < THREADS; ++t)
    {
        const std::set<const char*> lent(lentStorage[static_cast<std::size_t>(t)].begin(),
                                         lentStorage[static_cast<std::size_t>(t)].end());
        const std::set<const char*> used(usedStorage[static_cast<std::size_t>(t)].begin(),
                                         usedStorage[static_cast<std::size_t>(t)].end());
        EXPECT_EQ(lent, used) << t;
    }
}

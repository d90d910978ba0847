/*
 * Releases eight threads together, twenty times over, to check that simultaneous first calls build
 * a single shared instance and read the override setting once.
 */
#include "Support/DMCharacteristicsSingleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Kelvo::Support;

namespace
{
    std::atomic<int> s_reads{0};

    Kelvo::kelvo_string CountingReader()
    {
        s_reads.fetch_add(1);
        return "unixODBC";
    }
}

TEST(DMCharacteristicsConcurrentTest, ThreadsRacingForTheFirstInstanceShareOne)
{
    DMCharacteristics::SetOverrideDMReader(&CountingReader);
    for (int round = 0; round < 20; ++round)
    {
        DMCharacteristicsSingleton::Reset();
        s_reads.store(0);
        constexpr int THREADS = 8;
        std::vector<DMCharacteristics*> seen(THREADS, nullptr);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < THREADS; ++i)
        {
            threads.emplace_back([&, i] {
                ready.fetch_add(1);
                // Waits until the last thread has started, so that the calls overlap instead of
                // running one after another.
                while (ready.load() < THREADS)
                {
                    std::this_thread::yield();
                }
                // Each thread writes its own element and the main thread reads them after the
                // joins, so the vector needs no lock.
                seen[i] = DMCharacteristicsSingleton::GetInstance();
                // Readers of the published object see it fully built.
                EXPECT_EQ("Unknown", seen[i]->m_version);
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (DMCharacteristics* instance : seen)
        {
            EXPECT_EQ(seen[0], instance);
        }
        EXPECT_EQ(1, s_reads.load());
    }
    // Drops the last instance so that later tests do not inherit one built with this reader.
    DMCharacteristicsSingleton::Reset();
    DMCharacteristics::SetOverrideDMReader(nullptr);
}

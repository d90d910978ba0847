/*
 * Checks on which thread DSBulkFetcher converts the columns of a block, and what happens when a
 * converter fails or several fetchers share a pool. A scripted provider supplies the rows, the
 * fetcher is given a worker pool, and recording columns note their values and the thread of their
 * latest conversion. Successive fetches go on where the provider stopped while a recording column
 * keeps adding values, so the sizes checked can span several fetches.
 */
#include "DSBulkFetchTestSupport.h"

#include <gtest/gtest.h>

#include "shared-driversupport/Source/BulkFetch/DSBulkFetchWorkerPool.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkFetcher.h"

#include <thread>

namespace Kelvo::DriverSupport::BulkFetchTesting
{
    // With the default share size: a block of 270,000 rows of a number and a text column is
    // worth two shares, the text column converted on the fetching thread and the numbers
    // on a worker; below the batch threshold everything stays on the fetching thread.
    TEST(DSBulkFetcherConcurrentTest, BlocksAboveTheThresholdGoToThePool)
    {
        constexpr std::uint32_t BLOCK = 270000;
        static_assert(BLOCK >= DSBulkFetcher::MINIMUM_PARALLEL_WORK, "the number column alone is worth a worker");
        ScriptedColumns columns;
        DSBulkFetcher fetcher(columns.m_columns, 500, 100);
        fetcher.ResetWorkerPool(2);
        ScriptedProvider provider(BLOCK + 500, true);
        RecordingColumn integers(0);
        RecordingColumn texts(1);

        EXPECT_EQ(BLOCK, fetcher.BulkFetch(provider, BLOCK, {&integers, &texts}));
        EXPECT_NE(std::this_thread::get_id(), integers.m_thread);
        EXPECT_EQ(std::this_thread::get_id(), texts.m_thread) << "the fetching thread converts a share itself";

        EXPECT_EQ(500u, fetcher.BulkFetch(provider, 500, {&integers, &texts}));
        EXPECT_EQ(std::this_thread::get_id(), integers.m_thread);
        EXPECT_EQ(BLOCK + 500, integers.m_values.size());
        EXPECT_EQ(BLOCK + 500, texts.m_values.size());
    }

    // Above the thresholds but too little work for a worker's share: the block stays on the
    // fetching thread.
    TEST(DSBulkFetcherConcurrentTest, SmallBlocksAboveTheThresholdStayOnTheFetchingThread)
    {
        ScriptedColumns columns;
        DSBulkFetcher fetcher(columns.m_columns, 500, 100);
        fetcher.ResetWorkerPool(2);
        ScriptedProvider provider(1000, true);
        RecordingColumn integers(0);
        RecordingColumn texts(1);
        EXPECT_EQ(1000u, fetcher.BulkFetch(provider, 1000, {&integers, &texts}));
        EXPECT_EQ(std::this_thread::get_id(), integers.m_thread);
        EXPECT_EQ(std::this_thread::get_id(), texts.m_thread);
    }

    // An exception thrown by a converter on a worker must come out of BulkFetch on the calling
    // thread, after the other column is done, because that column still works on the caller's
    // objects. The last constructor argument, 1 in place of the default, makes 50 rows enough to
    // hand out.
    TEST(DSBulkFetcherConcurrentTest, ConverterErrorOnAWorkerReachesTheFetchingThread)
    {
        ScriptedColumns columns;
        DSBulkFetcher fetcher(columns.m_columns, 10, 100, 1);
        fetcher.ResetWorkerPool(2);
        ScriptedProvider provider(100, true);
        RecordingColumn failing(0, true);
        RecordingColumn texts(1);
        EXPECT_THROW(fetcher.BulkFetch(provider, 50, {&failing, &texts}), std::runtime_error);
        EXPECT_EQ(1, failing.m_calls.load());
        EXPECT_EQ(50u, texts.m_values.size()) << "the other column finished before the error was raised";

        // The failed fetch used up the first 50 of the 100 rows, so this one gets the rest: 50
        // values in the new number column, 50 + 50 in the text column. Fetcher and pool must stay
        // usable after an error.
        RecordingColumn integers(0);
        EXPECT_EQ(50u, fetcher.BulkFetch(provider, 50, {&integers, &texts}));
        EXPECT_EQ(50u, integers.m_values.size());
        EXPECT_EQ(100u, texts.m_values.size());
    }

    // Asks for 64 workers although there are two columns to convert. The second and third reset
    // replace a pool that has just been used. Rounds 0 and 2 run the bulk path, round 1 the row
    // path.
    TEST(DSBulkFetcherConcurrentTest, ManyColumnsUseThePoolAndResetJoinsIt)
    {
        ScriptedColumns columns;
        DSBulkFetcher fetcher(columns.m_columns, 1000, 1, 1);
        for (int round = 0; round < 3; ++round)
        {
            fetcher.ResetWorkerPool(64);
            ScriptedProvider provider(20, round % 2 == 0);
            RecordingColumn integers(0);
            RecordingColumn texts(1);
            EXPECT_EQ(20u, fetcher.BulkFetch(provider, 20, {&integers, &texts}));
            EXPECT_EQ(20u, texts.m_values.size());
        }
    }
}

namespace Kelvo::DriverSupport::BulkFetchTesting
{
    // The statements of one connection share its pool: fetches on several threads at once
    // each get all their own columns converted, and a failing column reaches only its own
    // fetching thread.
    TEST(DSBulkFetcherConcurrentTest, FetchersOnSeveralThreadsShareOnePool)
    {
        const auto pool = std::make_shared<DSBulkFetchWorkerPool>(3);
        constexpr int FETCHERS = 4;
        constexpr std::uint32_t ROUNDS = 20;
        // Blocks worth the workers: 2000 rows of a number and a text column.
        constexpr std::uint32_t BLOCK = 2000;
        std::vector<std::thread> threads;
        // Sized before the threads start. Each thread writes only its own element, so no lock is
        // needed, and the elements are read after the joins.
        std::vector<std::string> failures(FETCHERS);
        for (int f = 0; f < FETCHERS; ++f)
        {
            // f is captured by value because the loop changes it while earlier threads run. The
            // pool and failures are captured by reference and outlive the threads.
            threads.emplace_back([&, f] {
                ScriptedColumns columns;
                DSBulkFetcher fetcher(columns.m_columns, 1, 100, 1);
                fetcher.SetWorkerPool(pool);
                ScriptedProvider provider(ROUNDS * BLOCK, true);
                RecordingColumn integers(0);
                RecordingColumn texts(1, 0 == f);
                for (std::uint32_t round = 0; round < ROUNDS; ++round)
                {
                    try
                    {
                        fetcher.BulkFetch(provider, BLOCK, {&integers, &texts});
                        if (0 == f)
                        {
                            failures[f] = "the failing column's fetch succeeded";
                        }
                    }
                    catch (const std::runtime_error&)
                    {
                        if (0 != f)
                        {
                            failures[f] = "another fetcher's failure arrived";
                        }
                    }
                }
                if (std::this_thread::get_id() == integers.m_thread)
                {
                    failures[f] = "the blocks were not converted on the pool";
                }
                // This holds for fetcher 0 too: its number column must receive all 20 * 2000 =
                // 40,000 rows although its text column makes every fetch throw.
                if (ROUNDS * BLOCK != integers.m_values.size())
                {
                    failures[f] = "rows were lost: " + std::to_string(integers.m_values.size());
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (int f = 0; f < FETCHERS; ++f)
        {
            EXPECT_EQ("", failures[f]) << "fetcher " << f;
        }
    }
}

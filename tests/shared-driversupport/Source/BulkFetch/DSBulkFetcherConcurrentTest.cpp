#include "DSBulkFetchTestSupport.h"

#include <gtest/gtest.h>

#include "shared-driversupport/Source/BulkFetch/DSBulkFetcher.h"

namespace Kelvo::DriverSupport::BulkFetchTesting
{
    TEST(DSBulkFetcherConcurrentTest, BlocksAboveTheThresholdGoToThePool)
    {
        ScriptedColumns columns;
        DSBulkFetcher fetcher(columns.m_columns, 500, 100);
        fetcher.ResetWorkerPool(2);
        ScriptedProvider provider(1500, true);
        RecordingColumn integers(0);
        RecordingColumn texts(1);

        EXPECT_EQ(1000u, fetcher.BulkFetch(provider, 1000, {&integers, &texts}));
        EXPECT_NE(std::this_thread::get_id(), integers.m_thread);
        EXPECT_NE(std::this_thread::get_id(), texts.m_thread);

        EXPECT_EQ(500u, fetcher.BulkFetch(provider, 500, {&integers, &texts}));
        EXPECT_EQ(std::this_thread::get_id(), integers.m_thread);
        EXPECT_EQ(1500u, integers.m_values.size());
        EXPECT_EQ(1500u, texts.m_values.size());
    }

    TEST(DSBulkFetcherConcurrentTest, ConverterErrorOnAWorkerReachesTheFetchingThread)
    {
        ScriptedColumns columns;
        DSBulkFetcher fetcher(columns.m_columns, 10, 100);
        fetcher.ResetWorkerPool(2);
        ScriptedProvider provider(100, true);
        RecordingColumn failing(0, true);
        RecordingColumn texts(1);
        EXPECT_THROW(fetcher.BulkFetch(provider, 50, {&failing, &texts}), std::runtime_error);
        EXPECT_EQ(1, failing.m_calls.load());
        EXPECT_EQ(50u, texts.m_values.size()) << "the other column finished before the error was raised";

        RecordingColumn integers(0);
        EXPECT_EQ(50u, fetcher.BulkFetch(provider, 50, {&integers, &texts}));
        EXPECT_EQ(50u, integers.m_values.size());
        EXPECT_EQ(100u, texts.m_values.size());
    }

    TEST(DSBulkFetcherConcurrentTest, ManyColumnsUseThePoolAndResetJoinsIt)
    {
        ScriptedColumns columns;
        DSBulkFetcher fetcher(columns.m_columns, 1000, 1);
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

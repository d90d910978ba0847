/*
 * Checks how completed downloads become a limit for calling a running one too slow. The tests give
 * the manager a batch size, then report completions with back-dated starts; once enough of the
 * batch is done, mitigation is active and the median throughput sets how long a download of a
 * given size may take. Ages are measured from the test clock, so limits can be checked to the
 * millisecond. Samples and progress build up in the manager, so tests with several cases reset it
 * between them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "DataEngine/DownloadTestSupport.h"
#include "HiveClient/TolvaStragglerManager.h"

namespace
{
    using Kelvo::Tolva::TolvaStragglerManager;
    using std::chrono::milliseconds;
    using std::chrono::seconds;

    class StragglerFixture : public ::testing::Test
    {
    protected:
        /// A download of in_bytes that took in_seconds, completed now.
        void Complete(std::size_t in_bytes, double in_seconds)
        {
            // The cast is needed because fractional seconds do not convert implicitly to the
            // clock's ticks. With 1.0 second, the byte count is also the throughput in bytes per
            // second.
            const auto start = m_clock.SteadyNow() - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                         std::chrono::duration<double>(in_seconds));
            m_manager.DownloadCompleted("File x: ", start, in_bytes);
        }

        // Declared before the settings, which take the locks' addresses; the manager comes last
        // because it points to the members above it.
        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        KelvoTest::RecordingLogger m_logger{Kelvo::Support::LOG_DEBUG};
        KelvoTest::DownloadTestClock m_clock;
        TolvaStragglerManager m_manager{&m_settings, &m_logger, &m_clock};
    };

    TEST_F(StragglerFixture, MitigationStartsOnceTheQuantileOfTheBatchHasCompleted)
    {
        struct Case
        {
            std::uint64_t m_batch;
            int m_activeAt;
        };
        for (const Case c : {Case{10, 6}, Case{3, 2}})
        {
            SCOPED_TRACE(c.m_batch);
            m_manager.ResetStragglerMitigation();
            m_manager.SetNumUrlsInBatch(c.m_batch);
            for (int completed = 1; completed <= c.m_activeAt; ++completed)
            {
                // Checked before each completion: a batch of 10 is still inactive after five and
                // active after the sixth.
                EXPECT_FALSE(m_manager.IsMitigationActive()) << completed;
                Complete(1000, 1.0);
            }
            EXPECT_TRUE(m_manager.IsMitigationActive());
        }
        m_manager.ResetStragglerMitigation();
        EXPECT_FALSE(m_manager.IsMitigationActive());
        // Even an hour for 1000 bytes is no straggler here, because the reset left mitigation
        // inactive.
        EXPECT_FALSE(m_manager.CheckIfStraggler("File x: ", m_clock.SteadyNow() - std::chrono::hours(1), 1000));
    }

    TEST_F(StragglerFixture, TheMedianOfTheThroughputs)
    {
        struct Case
        {
            std::vector<std::size_t> m_bytesPerSecond;
            double m_median;
        };
        // Unsorted samples show that order does not matter; an even count averages the middle two,
        // (2 + 3) / 2 = 2.5.
        const Case cases[] = {{{1, 3, 2}, 2.0}, {{1, 2, 3, 4}, 2.5}, {{7}, 7.0}};
        for (const Case& c : cases)
        {
            m_manager.ResetStragglerMitigation();
            m_manager.SetNumUrlsInBatch(1);
            for (const std::size_t bytes : c.m_bytesPerSecond)
            {
                Complete(bytes, 1.0);
            }
            EXPECT_DOUBLE_EQ(c.m_median, m_manager.GetMedianThroughput());
        }
        m_manager.ResetStragglerMitigation();
        // Called directly with no samples, the calculation must give zero.
        m_manager.CalculateStragglerMitigationThreshold();
        EXPECT_EQ(0.0, m_manager.GetMedianThroughput());
    }

    TEST_F(StragglerFixture, ADownloadIsAStragglerOnceItRunsLongerThanAllowed)
    {
        // 100 MB at a median of 10 MB/s with the defaults: 10 * 1.5 + 5 = 20 seconds allowed.
        m_manager.SetNumUrlsInBatch(1);
        Complete(10000000, 1.0);
        const auto now = m_clock.SteadyNow();
        // The limit itself is still allowed; one millisecond more is not.
        EXPECT_FALSE(m_manager.CheckIfStraggler("File y: ", now - seconds(20), 100000000));
        EXPECT_TRUE(m_manager.CheckIfStraggler("File y: ", now - seconds(20) - milliseconds(1), 100000000));
        EXPECT_NE(std::string::npos, [this] {
            std::string all;
            for (const auto& entry : m_logger.Entries())
            {
                all += entry.m_message + "\n";
            }
            return all;
        }().find("File y: Straggler Threshold: 20.000000 and Elapsed Time: 20.001"));
    }

    TEST_F(StragglerFixture, InstantAndEmptyDownloadsGiveNoInfiniteOrUndefinedSample)
    {
        m_manager.SetNumUrlsInBatch(1);
        // Completed within the same instant: measured over a millisecond, not infinite.
        Complete(1000, 0.0);
        EXPECT_DOUBLE_EQ(1000000.0, m_manager.GetMedianThroughput());
        // An empty download adds no sample, so the median keeps its meaning.
        Complete(0, 0.0);
        EXPECT_DOUBLE_EQ(1000000.0, m_manager.GetMedianThroughput());
        EXPECT_TRUE(std::isfinite(m_manager.GetMedianThroughput()));
        // The median allows 1000 / 1000000 * 1.5 + 5 = 5.0015 seconds, so six are too many.
        EXPECT_TRUE(m_manager.CheckIfStraggler("File z: ", m_clock.SteadyNow() - seconds(6), 1000));

        // Only empty downloads: no speed to compare with, so nothing is a straggler.
        m_manager.ResetStragglerMitigation();
        m_manager.SetNumUrlsInBatch(1);
        Complete(0, 1.0);
        // An empty download still counts towards the batch, though it gives no speed.
        EXPECT_TRUE(m_manager.IsMitigationActive());
        EXPECT_FALSE(m_manager.CheckIfStraggler("File z: ", m_clock.SteadyNow() - std::chrono::hours(10), 1000));
    }
}

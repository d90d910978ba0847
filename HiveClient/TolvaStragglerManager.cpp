/*
 * Decides whether a running download is much slower than the completed ones of its batch. Each
 * completion with data becomes a bytes-per-second sample; once the completed share of the batch
 * reaches the configured quantile, mitigation turns on and the median of the samples becomes the
 * speed that checks compare against. One lock guards the completion count and another the samples
 * and median, while the batch size and the active flag are atomics. The batch size must be set
 * after the reset, because the reset clears it to zero.
 */
#include "HiveClient/TolvaStragglerManager.h"

#include <algorithm>
#include <cmath>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/ITolvaDownloadClock.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* STRAGGLER_MANAGER_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* STRAGGLER_MANAGER_CLASS = "QOTolvaStragglerManager";

        // A download measured as faster than this took "no time": its throughput is taken over
        // one millisecond rather than becoming infinite.
        constexpr double STRAGGLER_MANAGER_MIN_ELAPSED_SECONDS = 0.001;
    }

    TolvaStragglerManager::TolvaStragglerManager(const TolvaSettings* in_settings, Support::ILogger* in_logger,
                                                 ITolvaDownloadClock* in_clock) :
        m_settings(in_settings),
        m_logger(in_logger),
        m_clock((nullptr == in_clock) ? &ITolvaDownloadClock::System() : in_clock)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS);
    }

    TolvaStragglerManager::~TolvaStragglerManager()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS);
    }

    void TolvaStragglerManager::SetNumUrlsInBatch(std::uint64_t in_numUrls)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS);
        m_numUrlsInBatch.store(in_numUrls);
    }

    // Call it only between batches: the flag, the count and the samples are cleared in separate
    // steps, not as one. The flag falls first, so later checks stop before they read the median.
    // The two locks are taken one after the other, not nested, which keeps clear of the lock
    // order.
    void TolvaStragglerManager::ResetStragglerMitigation()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS);
        m_isMitigationActive.store(false);
        {
            Support::CriticalSectionLock lock(m_completionLock);
            m_numDownloadsCompleted = 0;
            m_numUrlsInBatch.store(0);
        }
        Support::CriticalSectionLock lock(m_throughputLock);
        m_throughputs.clear();
        m_medianThroughput = 0.0;
    }

    void TolvaStragglerManager::TrackThroughput(const std::string& in_fileGuid,
                                                std::chrono::steady_clock::time_point in_startTime,
                                                std::size_t in_numBytes)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS);
        // The floor also covers an elapsed time of zero, which would divide by zero below. 1,000
        // bytes received in 0.2 ms are rated as 1,000 / 0.001 = 1,000,000 bytes per second.
        const double elapsed =
            std::max(TolvaElapsedSeconds(in_startTime, m_clock->SteadyNow()), STRAGGLER_MANAGER_MIN_ELAPSED_SECONDS);
        if (0 == in_numBytes)
        {
            KELVO_LOG_DEBUG(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS,
                            "%sAn empty download adds no throughput sample.", in_fileGuid.c_str());
            return;
        }
        const double throughput = static_cast<double>(in_numBytes) / elapsed;
        KELVO_LOG_DEBUG(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS,
                        "%sCalculated elapsed %.3f seconds and throughput: %lf", in_fileGuid.c_str(), elapsed, throughput);
        Support::CriticalSectionLock lock(m_throughputLock);
        m_throughputs.push_back(throughput);
    }

    void TolvaStragglerManager::DownloadCompleted(const std::string& in_fileGuid,
                                                  std::chrono::steady_clock::time_point in_startTime,
                                                  std::size_t in_numBytes)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS);
        // The sample goes in first, so a median computed below already includes this download.
        // TrackThroughput has released the throughput lock again before the completion lock is
        // taken.
        TrackThroughput(in_fileGuid, in_startTime, in_numBytes);
        Support::CriticalSectionLock lock(m_completionLock);
        ++m_numDownloadsCompleted;
        // Once on, mitigation stays on until the reset, and each further completion only refreshes
        // the median. An empty download counts as a completion too, although it left no sample.
        if (m_isMitigationActive.load())
        {
            CalculateStragglerMitigationThreshold();
            return;
        }
        const std::uint64_t batchSize = m_numUrlsInBatch.load();
        // A batch size of 0 counts as reached: the batch is over, whatever its size was.
        const double share = (0 == batchSize) ? 1.0
                                              : static_cast<double>(m_numDownloadsCompleted) / static_cast<double>(batchSize);
        KELVO_LOG_DEBUG(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS,
                        "%sPercentage downloads completed: %lf", in_fileGuid.c_str(), share);
        // With a quantile of 0.75 and a batch of 8, the fifth completion gives 0.625 and changes
        // nothing; the sixth gives 0.75 and turns mitigation on.
        if (share >= m_settings->m_stragglerDownloadQuantile)
        {
            // A check that runs between these two statements still finds the median of 0 left by
            // the reset and answers false.
            m_isMitigationActive.store(true);
            CalculateStragglerMitigationThreshold();
        }
    }

    void TolvaStragglerManager::CalculateStragglerMitigationThreshold()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS);
        Support::CriticalSectionLock lock(m_throughputLock);
        // Sorting in place is harmless because nothing depends on the order of the samples; new
        // ones are appended and sorted in next time. Samples 10, 20, 40 give index 1, so 20;
        // samples 10, 20, 40, 80 give (20 + 40) / 2 = 30.
        std::sort(m_throughputs.begin(), m_throughputs.end());
        const std::size_t count = m_throughputs.size();
        if (0 == count)
        {
            m_medianThroughput = 0.0;
        }
        else if (1 == (count % 2))
        {
            m_medianThroughput = m_throughputs[count / 2];
        }
        else
        {
            m_medianThroughput = (m_throughputs[(count / 2) - 1] + m_throughputs[count / 2]) / 2.0;
        }
        KELVO_LOG_DEBUG(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS,
                        "Calculated median throughput: %lf", m_medianThroughput);
    }

    bool TolvaStragglerManager::CheckIfStraggler(const std::string& in_fileGuid,
                                                 std::chrono::steady_clock::time_point in_startTime,
                                                 std::int64_t in_expectedBytes)
    {
        if (!m_isMitigationActive.load())
        {
            return false;
        }
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS);
        Support::CriticalSectionLock lock(m_throughputLock);
        // Without a measured speed there is nothing to compare against.
        if (!(m_medianThroughput > 0.0) || !std::isfinite(m_medianThroughput) || (in_expectedBytes < 0))
        {
            // The negated comparison above also sends a NaN median here, since no comparison with
            // NaN holds.
            return false;
        }
        const double elapsed = TolvaElapsedSeconds(in_startTime, m_clock->SteadyNow());
        // The result is in seconds. For 50,000,000 expected bytes, a median of 10,000,000 bytes
        // per second, a multiplier of 1.5 and a padding of 5, it is 5 * 1.5 + 5 = 12.5, so a
        // download is a straggler at 13 seconds but not at 12. With 0 expected bytes only the
        // padding is left.
        const double allowed =
            (static_cast<double>(in_expectedBytes) / m_medianThroughput) * m_settings->m_stragglerDownloadMultiplier +
            static_cast<double>(m_settings->m_stragglerDownloadPadding);
        KELVO_LOG_DEBUG(m_logger, STRAGGLER_MANAGER_NAMESPACE, STRAGGLER_MANAGER_CLASS,
                        "%sStraggler Threshold: %lf and Elapsed Time: %.3f", in_fileGuid.c_str(), allowed, elapsed);
        return allowed < elapsed;
    }

    double TolvaStragglerManager::GetMedianThroughput()
    {
        Support::CriticalSectionLock lock(m_throughputLock);
        return m_medianThroughput;
    }
}

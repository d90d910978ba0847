#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class ITolvaDownloadClock;
    class TolvaSettings;

    /// Finds, for one query, the result-file downloads that take much longer than their size
    /// warrants next to the downloads of the same batch of links that already completed.
    ///
    /// Completed downloads add their throughput; once StragglerDownloadQuantile of the batch
    /// has completed, a running download whose elapsed time exceeds
    /// expected bytes / median throughput * StragglerDownloadMultiplier + StragglerDownloadPadding
    /// is a straggler. Times come from a steady clock with their fraction of a second.
    ///
    /// Completions and checks come from several pool threads at once; the batch size and the
    /// reset come from the fetching thread between batches. Lock order: the completion lock
    /// before the throughput lock.
    class TolvaStragglerManager
    {
    public:
        /// Settings, logger and clock are not owned and outlive the manager; a null clock is
        /// the system's.
        TolvaStragglerManager(const TolvaSettings* in_settings, Support::ILogger* in_logger,
                              ITolvaDownloadClock* in_clock = nullptr);
        virtual ~TolvaStragglerManager();

        TolvaStragglerManager(const TolvaStragglerManager&) = delete;
        TolvaStragglerManager& operator=(const TolvaStragglerManager&) = delete;

        void SetNumUrlsInBatch(std::uint64_t in_numUrls);

        /// Starts a new batch: inactive, no samples, no completions.
        void ResetStragglerMitigation();

        /// Adds the throughput of a download that started at in_startTime and received
        /// in_numBytes. An empty download adds no sample: it says nothing about speed.
        void TrackThroughput(const std::string& in_fileGuid, std::chrono::steady_clock::time_point in_startTime,
                             std::size_t in_numBytes);

        /// Records a completed download and turns mitigation on once the quantile is reached.
        void DownloadCompleted(const std::string& in_fileGuid, std::chrono::steady_clock::time_point in_startTime,
                               std::size_t in_numBytes);

        /// Recomputes the median throughput of the samples (0 without samples).
        void CalculateStragglerMitigationThreshold();

        /// True when mitigation is on and the download, started at in_startTime and expecting
        /// in_expectedBytes, has run longer than it is allowed to.
        bool CheckIfStraggler(const std::string& in_fileGuid, std::chrono::steady_clock::time_point in_startTime,
                              std::int64_t in_expectedBytes);

        bool IsMitigationActive() const
        {
            return m_isMitigationActive.load();
        }

        double GetMedianThroughput();

    private:
        std::vector<double> m_throughputs;
        double m_medianThroughput = 0.0;
        std::uint64_t m_numDownloadsCompleted = 0;
        std::atomic<std::uint64_t> m_numUrlsInBatch{0};
        std::atomic<bool> m_isMitigationActive{false};
        Support::CriticalSection m_throughputLock;
        Support::CriticalSection m_completionLock;
        const TolvaSettings* m_settings;
        Support::ILogger* m_logger;
        ITolvaDownloadClock* m_clock;
    };
}

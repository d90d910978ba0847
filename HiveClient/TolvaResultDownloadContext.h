#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "HiveClient/TolvaStragglerManager.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "generated/TCLIService_types.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class ITolvaDownloadClock;
    class TolvaResultFileDownloadHandler;
    class TolvaSettings;

    using TolvaResultLink = apache::hive::service::cli::thrift::TSparkArrowResultLink;

    /// The result-file download state of one query: the links not yet started, the downloads
    /// in flight and the counters the download manager and its handlers keep. The statement's
    /// query execution context holds one; the service client fills the links from each fetch.
    ///
    /// The fields without a note are used by the statement's fetching thread only; the
    /// download threads read the settings, logger, clock, cancel flag and straggler manager,
    /// take m_downloadLock for the straggler retry counter, and may clear m_isDownloadAsync.
    class TolvaResultDownloadContext
    {
    public:
        /// Settings, logger, cancel flag and clock are not owned and outlive the context; a
        /// null clock is the system's, a null cancel flag never cancels.
        TolvaResultDownloadContext(
            TolvaSettings* in_settings,
            Support::ILogger* in_logger,
            const std::atomic<bool>* in_isCancelled,
            ITolvaDownloadClock* in_clock = nullptr);

        /// Stops every download in flight and waits for it, then frees them.
        virtual ~TolvaResultDownloadContext();

        TolvaResultDownloadContext(const TolvaResultDownloadContext&) = delete;
        TolvaResultDownloadContext& operator=(const TolvaResultDownloadContext&) = delete;

        /// Stops and frees every download in flight and forgets the pending links.
        void DiscardDownloads();

        /// True when the statement asked to cancel the query.
        bool IsCancelled() const
        {
            return (nullptr != m_isCancelled) && m_isCancelled->load();
        }

        /// Links not yet started, in the server's order.
        std::vector<TolvaResultLink> m_resultLinks;
        /// Downloads started and not yet consumed, in start order.
        std::vector<std::unique_ptr<TolvaResultFileDownloadHandler>> m_downloadHandlers;
        /// The bytesNum of every link in m_downloadHandlers together.
        std::size_t m_bytesInFlight = 0;
        /// Refetches of links since the last usable file.
        std::uint32_t m_numConsecutiveDownloadRetries = 0;
        /// Times in a row the links ran out with rows left on the server and no file came.
        std::uint32_t m_numConsecutiveEmptyLinkFetches = 0;
        bool m_serverHasMoreRows = false;
        /// The next row the application needs.
        std::int64_t m_nextRowOffset = 0;
        bool m_isResultLZ4Compressed = false;
        /// Downloads run on the pool; a download thread clears it for synchronous fallback.
        std::atomic<bool> m_isDownloadAsync;
        /// Straggler restarts of the query, under m_downloadLock.
        std::uint64_t m_numStragglerRetries = 0;
        Support::CriticalSection m_downloadLock;
        /// Not const: the straggler emulation of the tests counts down in it.
        TolvaSettings* const m_settings;
        Support::ILogger* const m_logger;
        ITolvaDownloadClock* const m_clock;
        TolvaStragglerManager m_stragglerManager;

    private:
        const std::atomic<bool>* const m_isCancelled;
    };
}

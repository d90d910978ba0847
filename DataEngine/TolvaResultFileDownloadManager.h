#pragma once

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    /// The driver-wide manager of result-file downloads, shared by every result set. This
    /// build fetches no result files: the manager exists so that the driver's ownership
    /// and shutdown order hold, and starts no thread.
    class TolvaResultFileDownloadManager
    {
    public:
        explicit TolvaResultFileDownloadManager(Support::ILogger* in_logger);
        ~TolvaResultFileDownloadManager();

        TolvaResultFileDownloadManager(const TolvaResultFileDownloadManager&) = delete;
        TolvaResultFileDownloadManager& operator=(const TolvaResultFileDownloadManager&) = delete;

        Support::ILogger* GetLogger() const
        {
            return m_logger;
        }

    private:
        Support::ILogger* m_logger;
    };
}

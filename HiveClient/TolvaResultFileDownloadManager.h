#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
    class ThreadPool;
}

namespace Kelvo::Tolva
{
    class ITolvaDownloadedFileReceiver;
    class TolvaResultDownloadContext;
    class TolvaResultFileDownloadHandler;

    /// Turns the result-file links of a query into an ordered stream of downloaded files.
    ///
    /// One manager exists per driver (TolvaDriver::GetResultDownloadManager); it owns the
    /// download thread pool and the pool of idle libcurl handles, both shared by every
    /// connection. Everything of one query lives in its TolvaResultDownloadContext, which the
    /// operations taking one are given on the statement's fetching thread, one at a time.
    /// Downloads start ahead of consumption in link order within MaxBytesPerFetchRequest
    /// bytes, files are handed over in row order, and after a failure the manager either asks
    /// for fresh links or fails the query.
    class TolvaResultFileDownloadManager
    {
    public:
        /// Pool threads when the driver-wide setting is absent or unreadable.
        static constexpr std::uint32_t DEFAULT_DOWNLOAD_THREADS = 80;
        /// The pool size is kept within 1 and this (0 would mean no limit at all).
        static constexpr std::uint32_t MAX_DOWNLOAD_THREADS = 1024;
        /// Times in a row the links may run out, with rows left on the server, before a file
        /// comes; then the query fails rather than asking the server for ever.
        static constexpr std::uint32_t MAX_CONSECUTIVE_EMPTY_LINK_FETCHES = 100;

        /// in_maxThreads 0: the pool size comes from the driver-wide setting.
        explicit TolvaResultFileDownloadManager(Support::ILogger* in_logger, std::uint32_t in_maxThreads = 0);

        /// Stops the pool (its queued downloads run out first) and frees the idle handles.
        virtual ~TolvaResultFileDownloadManager();

        TolvaResultFileDownloadManager(const TolvaResultFileDownloadManager&) = delete;
        TolvaResultFileDownloadManager& operator=(const TolvaResultFileDownloadManager&) = delete;

        Support::ILogger* GetLogger() const
        {
            return m_logger;
        }

        /// Puts the next needed file into the receiver and returns false (telling it when the
        /// result has no more rows), or returns true when fresh links must be fetched first.
        bool GetNextDownloadedFile(TolvaResultDownloadContext& io_context, ITolvaDownloadedFileReceiver& io_receiver);

        /// Drops unneeded leading links and starts downloads while the byte budget allows.
        void DownloadMoreFiles(TolvaResultDownloadContext& io_context);

        /// Starts the download of the front link.
        void DownloadNextFile(TolvaResultDownloadContext& io_context);

        /// The first downloaded file holding the next needed row; null when fresh links are
        /// needed or nothing is in flight.
        std::unique_ptr<TolvaResultFileDownloadHandler> GetDownloadedFileContainingTheNextNeededRow(
            TolvaResultDownloadContext& io_context);

        /// False when the handler's file can be used, true when fresh links must be fetched;
        /// throws when the query must fail.
        bool CheckAndHandleDownloadError(TolvaResultFileDownloadHandler& io_handler, TolvaResultDownloadContext& io_context);

        void SkipUnneededResultFilesNotYetDownloaded(TolvaResultDownloadContext& io_context);

        /// The started download pool, made on first use.
        Support::ThreadPool* GetThreadPool(Support::ILogger* in_logger);

        /// An idle handle of the key (reset), or a new one; null when libcurl cannot make one.
        CURL* GetCurlHandle(const std::string& in_key);

        /// Keeps the handle for the next download of the same key; null is ignored.
        void ReturnCurlHandle(const std::string& in_key, CURL* in_handle);

        /// The pool size for the driver-wide MaxNumResultFileDownloadThreads value (null or
        /// empty: the default; not a number: the default, logged; kept within 1 and the
        /// maximum).
        static std::uint32_t ResolveDownloadThreadCount(const Support::kelvo_wstring& in_value, Support::ILogger* in_logger);

    private:
        Support::ILogger* m_logger;
        std::uint32_t m_maxThreads;
        std::unique_ptr<Support::ThreadPool> m_threadPool;
        Support::CriticalSection m_threadPoolLock;
        std::map<std::string, std::vector<CURL*>> m_curlHandlePool;
        Support::CriticalSection m_curlHandlePoolLock;
    };
}

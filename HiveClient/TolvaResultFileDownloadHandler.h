#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include <curl/curl.h>

#include "HiveClient/TolvaResultDownloadContext.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/PlatformAbstraction/Threading/ITask.h"
#include "Support/PlatformAbstraction/Threading/Semaphore.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/SSL/DSCURLUtils.h"

namespace Kelvo::Support
{
    class ILogger;
    class ThreadPool;
}

namespace Kelvo::Tolva
{
    class TolvaResultFileDownloadManager;

    /// The state of one download shared by the handler, its libcurl callbacks (on the
    /// download's thread) and the consumer, who reads it only after the download completed.
    struct TolvaResultFileDownloadHandlerContext
    {
        TolvaResultFileDownloadHandlerContext(TolvaResultDownloadContext* in_executionContext, const TolvaResultLink& in_link,
                                              bool in_isAsyncDownload);
        virtual ~TolvaResultFileDownloadHandlerContext();

        TolvaResultFileDownloadHandlerContext(const TolvaResultFileDownloadHandlerContext&) = delete;
        TolvaResultFileDownloadHandlerContext& operator=(const TolvaResultFileDownloadHandlerContext&) = delete;

        /// Logs the text as an error and keeps it when no error was kept before.
        void RecordError(const std::string& in_text);

        std::unique_ptr<std::string> m_fileData;
        std::string m_errorMessage;
        /// "File <uuid>: ", the prefix of every line this download logs.
        std::string m_fileGuid;
        TolvaResultDownloadContext* m_executionContext;
        TolvaResultLink m_fileInfo;
        /// Why the link is refused before any request; empty when it may be fetched.
        std::string m_linkRefusal;
        /// The most body bytes accepted: the file's size, or for LZ4 files the largest frame
        /// that size can take, so that no server makes the buffer grow without bound.
        std::size_t m_maxBytesAccepted = 0;
        /// The receive-time size check of the settings is on.
        bool m_isSizeCheckOn = false;
        std::size_t m_numBytesReceived = 0;
        std::size_t m_lastProgressBytes = 0;
        std::size_t m_lastSpeedSampleBytes = 0;
        bool m_isFirstProgressCall = true;
        std::uint32_t m_numRemainingStragglerEmulations = 0;
        std::uint32_t m_stragglerSleepMs = 0;
        std::chrono::steady_clock::time_point m_downloadStartTime;
        std::chrono::steady_clock::time_point m_lastProgressTime;
        bool m_isFirstSizeLog = true;
        std::int64_t m_lastLoggedTotalSize = 0;
        bool m_hasError = false;
        const bool m_isAsyncDownload;
        bool m_isDownloadLinkExpired = false;
        bool m_isFileDownloadedSuccessfully = false;
        bool m_isOperationCancelled = false;
        std::atomic<bool> m_isStopRequested{false};
        bool m_isStopped = false;
        /// Set last by the download's thread, once its results are in place.
        std::atomic<bool> m_isDownloadCompleted{false};
        bool m_isStragglerEmulated = false;
        bool m_isStraggler = false;
        bool m_isStragglerRetriesExceeded = false;
        /// Serialises waiters; m_isCompletionTaken tells later waiters that the one post of
        /// the semaphore was already taken.
        Support::CriticalSection m_waitLock;
        bool m_isCompletionTaken = false;
        Support::Semaphore m_completionSemaphore;
    };

    /// The download of one result file named by a server's link: one HTTP GET through
    /// libcurl, checked, decompressed when the result is LZ4-compressed, and kept for the
    /// consumer. Posted to the driver-wide download pool (asynchronous) or run on the
    /// consumer's thread (synchronous); Run never throws, every failure becomes a flag and an
    /// error message.
    ///
    /// Destroying the handler stops the download: a download still queued is taken out of
    /// the pool's queue, a running one ends at its next progress call and is waited for.
    class TolvaResultFileDownloadHandler : public Support::ITask
    {
    public:
        /// The execution context and the manager (may be null) outlive the handler.
        TolvaResultFileDownloadHandler(TolvaResultDownloadContext* in_executionContext, const TolvaResultLink& in_link,
                                       TolvaResultFileDownloadManager* in_downloadManager, bool in_isAsyncDownload);
        ~TolvaResultFileDownloadHandler() override;

        TolvaResultFileDownloadHandler(const TolvaResultFileDownloadHandler&) = delete;
        TolvaResultFileDownloadHandler& operator=(const TolvaResultFileDownloadHandler&) = delete;

        void Run() override;

        /// Queues the download on the pool; the pool's refusal passes on and leaves the
        /// handler unqueued.
        void PostTo(Support::ThreadPool* in_pool);

        /// Waits for the download, then hands its bytes over (null the second time).
        std::unique_ptr<std::string> TakeFile();

        const TolvaResultLink& GetFileInfo() const
        {
            return m_context.m_fileInfo;
        }

        const std::string& GetFileGuid() const
        {
            return m_context.m_fileGuid;
        }

        /// Without waiting.
        std::string GetErrorMessage() const
        {
            return m_context.m_errorMessage;
        }

        bool IsAsyncDownload() const
        {
            return m_context.m_isAsyncDownload;
        }

        /// Each waits for the download first.
        bool IsDownloadLinkExpired();
        bool IsFileDownloadedSuccessfully();
        bool IsOperationCancelled();
        bool IsStragglerRetriesExceeded();

        /// Waits until an asynchronous download has finished; returns at once otherwise.
        void WaitForDownloadCompletion();

        /// WaitForDownloadCompletion, then "TolvaResultFileDownloadNotCompletedError" when
        /// the download never ran.
        void WaitForDownloadCompletionAndThrowIfNotCompleted();

        /// Asks the download to stop at its next progress call, without waiting.
        void RequestStop();

        /// Asks the download to stop and waits until it has (a queued one is unqueued).
        void StopDownload();

        /// The host part of the link; empty when the link cannot be parsed.
        const std::string& GetHostName() const
        {
            return m_hostName;
        }

        /// Logs libcurl's build information.
        static void LogCurlInfo(Support::ILogger* in_logger);

    private:
        /// libcurl's write callbacks (data: the context): copy into the file buffer within
        /// its bound; the emulation form first sleeps as a straggler would.
        static size_t WriteResponseToString(char* in_data, size_t in_size, size_t in_count, void* in_context);
        static size_t WriteResponseToStringStragglerEmulation(char* in_data, size_t in_size, size_t in_count,
                                                              void* in_context);
        /// libcurl's progress callback (data: the context): 1 ends the transfer on cancel,
        /// stop or straggler.
        static int CurlProgressCallback(void* in_context, curl_off_t in_dltotal, curl_off_t in_dlnow, curl_off_t in_ultotal,
                                        curl_off_t in_ulnow);
        static void LogDownloadProgress(TolvaResultFileDownloadHandlerContext& io_context, curl_off_t in_dltotal,
                                        curl_off_t in_dlnow);

        void RunDownload();
        void CheckLinkExpiry(bool& out_isExpired);
        void DownloadWithStragglerRestarts(bool& out_isBudgetSpent, CURLcode& out_curlCode, long& out_httpCode);
        void ClassifyResponseAndFinish(CURLcode in_curlCode, long in_httpCode);
        void ExecuteCurlDownload(CURLcode& out_curlCode, long& out_httpCode);
        CURLcode SetTransferOptions(CURL* in_curl, curl_slist*& io_headers, curl_slist*& io_proxyHeaders);
        CURLcode SetProxyOptions(CURL* in_curl, curl_slist*& io_proxyHeaders);
        void LogAverageSpeed(CURL* in_curl);
        /// in_curl: the transfer that failed, when there is one (it names a refused certificate).
        bool CheckCurlError(CURLcode in_code, CURL* in_curl = nullptr);
        DriverSupport::DSCURLDebugCallbackData* GetDebugData();
        /// The key of the handle pool: the host with every setting that shapes a connection
        /// to it (TLS and proxy), since a reused connection skips the TLS set-up.
        std::string MakeHandlePoolKey() const;

        TolvaResultFileDownloadHandlerContext m_context;
        /// This download's own copy: the TLS callback records the handshake's status in it.
        DriverSupport::DSSSLSettings m_sslSettings;
        Support::CriticalSection m_debugDataLock;
        std::unique_ptr<std::set<std::string>> m_sensitiveHeaderNames;
        std::unique_ptr<DriverSupport::DSCURLDebugCallbackData> m_debugData;
        TolvaResultFileDownloadManager* m_downloadManager;
        std::string m_hostName;
        /// The pool the download was queued on; null until then.
        std::atomic<Support::ThreadPool*> m_pool{nullptr};
    };
}

#include "HiveClient/TolvaResultFileDownloadManager.h"

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/ITolvaDownloadedFileReceiver.h"
#include "HiveClient/TolvaResultDownloadContext.h"
#include "HiveClient/TolvaResultFileDownloadHandler.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Threading/ThreadPool.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* DOWNLOAD_MANAGER_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* DOWNLOAD_MANAGER_CLASS = "TolvaResultFileDownloadManager";
        constexpr const char16_t* DOWNLOAD_MANAGER_THREADS_KEY = u"MaxNumResultFileDownloadThreads";

        [[noreturn]] void DownloadManagerThrow(const char16_t* in_key, const std::vector<std::string>& in_parameters = {})
        {
            std::vector<Support::LocalizableString> parameters;
            for (const std::string& parameter : in_parameters)
            {
                parameters.emplace_back(kelvo_wstring::CreateFromUTF8(parameter));
            }
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(in_key), parameters);
        }

        /// The link or file holds the next row the application needs.
        bool DownloadManagerHoldsNextRow(const TolvaResultLink& in_link, std::int64_t in_nextRowOffset)
        {
            return (in_link.rowCount > 0) && ((in_link.startRowOffset + in_link.rowCount) > in_nextRowOffset);
        }
    }

    TolvaResultFileDownloadManager::TolvaResultFileDownloadManager(Support::ILogger* in_logger, std::uint32_t in_maxThreads) :
        m_logger(in_logger), m_maxThreads(std::min(in_maxThreads, MAX_DOWNLOAD_THREADS))
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS);
    }

    TolvaResultFileDownloadManager::~TolvaResultFileDownloadManager()
    {
        Support::CriticalSectionLock poolLock(m_threadPoolLock);
        if (m_threadPool)
        {
            m_threadPool->Stop();
            while (!m_threadPool->IsStopped())
            {
            }
            m_threadPool.reset();
        }
        Support::CriticalSectionLock handleLock(m_curlHandlePoolLock);
        for (auto& [key, handles] : m_curlHandlePool)
        {
            for (CURL* handle : handles)
            {
                curl_easy_cleanup(handle);
            }
        }
        m_curlHandlePool.clear();
    }

    bool TolvaResultFileDownloadManager::GetNextDownloadedFile(TolvaResultDownloadContext& io_context,
                                                               ITolvaDownloadedFileReceiver& io_receiver)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS);
        io_receiver.SetRowsToSkip(0);
        const std::uint32_t retriesBefore = io_context.m_numConsecutiveDownloadRetries;
        while (true)
        {
            if (io_context.m_resultLinks.empty() && io_context.m_downloadHandlers.empty())
            {
                if (!io_context.m_serverHasMoreRows)
                {
                    io_receiver.SetNoMoreRows();
                    return false;
                }
                // A server that keeps answering with no usable link would be asked for ever;
                // refetches after a failed download have their own limit.
                if (retriesBefore == io_context.m_numConsecutiveDownloadRetries)
                {
                    if (io_context.m_numConsecutiveEmptyLinkFetches >= MAX_CONSECUTIVE_EMPTY_LINK_FETCHES)
                    {
                        DownloadManagerThrow(u"TolvaResultFileLinksExhaustedError",
                                             {std::to_string(io_context.m_numConsecutiveEmptyLinkFetches),
                                              std::to_string(io_context.m_nextRowOffset)});
                    }
                    ++io_context.m_numConsecutiveEmptyLinkFetches;
                }
                KELVO_LOG_DEBUG(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS,
                                "We ran out of result files to download but there are more rows to fetch fromthe server. "
                                "Telling the caller to fetch the next set of result file URLs.");
                return true;
            }
            DownloadMoreFiles(io_context);
            std::unique_ptr<TolvaResultFileDownloadHandler> handler = GetDownloadedFileContainingTheNextNeededRow(io_context);
            if (!handler)
            {
                continue;
            }
            const TolvaResultLink& link = handler->GetFileInfo();
            const std::int64_t rowsToSkip = io_context.m_nextRowOffset - link.startRowOffset;
            io_context.m_numConsecutiveEmptyLinkFetches = 0;
            // The next file needed is the one after this: its rows follow the file's last
            // (the receiver refuses a file holding other than its link's rows). Left behind,
            // the next file would look like a gap and every download of the page would start
            // over from fresh links.
            io_context.m_nextRowOffset = link.startRowOffset + link.rowCount;
            io_receiver.ReceiveResultFile(handler->TakeFile(), link.startRowOffset, link.rowCount, rowsToSkip);
            return false;
        }
    }

    void TolvaResultFileDownloadManager::DownloadMoreFiles(TolvaResultDownloadContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS);
        const std::uint64_t budget = io_context.m_settings->m_maxBytesPerFetchReq;
        // Skipped before each start, so that an empty link between two others is never fetched.
        SkipUnneededResultFilesNotYetDownloaded(io_context);
        for (; !io_context.m_resultLinks.empty(); SkipUnneededResultFilesNotYetDownloaded(io_context))
        {
            const std::uint64_t next = static_cast<std::uint64_t>(std::max<std::int64_t>(io_context.m_resultLinks.front().bytesNum, 0));
            // With nothing in flight the front link always starts, whatever its size.
            if (!io_context.m_downloadHandlers.empty() &&
                ((static_cast<std::uint64_t>(io_context.m_bytesInFlight) + next) > budget))
            {
                return;
            }
            DownloadNextFile(io_context);
        }
    }

    void TolvaResultFileDownloadManager::SkipUnneededResultFilesNotYetDownloaded(TolvaResultDownloadContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS);
        std::size_t skipped = 0;
        while ((skipped < io_context.m_resultLinks.size()) &&
               !DownloadManagerHoldsNextRow(io_context.m_resultLinks[skipped], io_context.m_nextRowOffset))
        {
            const TolvaResultLink& link = io_context.m_resultLinks[skipped];
            KELVO_LOG_DEBUG(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS,
                            "One of the files still to be downloaded has a start row offset of %lld and contains %lld "
                            "rows. The next row we want to fetch has a start row offset of %lld. We are skipping this "
                            "next file as either the file is empty or it only contains rows that we already fetched.",
                            static_cast<long long>(link.startRowOffset), static_cast<long long>(link.rowCount),
                            static_cast<long long>(io_context.m_nextRowOffset));
            ++skipped;
        }
        io_context.m_resultLinks.erase(io_context.m_resultLinks.begin(),
                                       io_context.m_resultLinks.begin() + static_cast<std::ptrdiff_t>(skipped));
    }

    void TolvaResultFileDownloadManager::DownloadNextFile(TolvaResultDownloadContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS);
        if (io_context.m_resultLinks.empty())
        {
            return;
        }
        const TolvaSettings& settings = *io_context.m_settings;
        if (!settings.m_sslSettings.m_enableSSL && settings.m_isSslRequiredForQueryResultDownload)
        {
            DownloadManagerThrow(u"TolvaResultFileDownloadSslRequiredError");
        }
        const bool isAsync = io_context.m_isDownloadAsync.load();
        auto handler = std::make_unique<TolvaResultFileDownloadHandler>(&io_context, io_context.m_resultLinks.front(),
                                                                         this, isAsync);
        io_context.m_resultLinks.erase(io_context.m_resultLinks.begin());
        const std::size_t bytes = static_cast<std::size_t>(std::max<std::int64_t>(handler->GetFileInfo().bytesNum, 0));
        if (isAsync)
        {
            KELVO_LOG_DEBUG(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS,
                            "%sSubmitting result file download task to the thread pool to be executed asynchronously.",
                            handler->GetFileGuid().c_str());
            if (!handler->IsAsyncDownload())
            {
                DownloadManagerThrow(u"TolvaAsyncDownloadMisconfigError", {handler->GetFileGuid()});
            }
            handler->PostTo(GetThreadPool(io_context.m_logger));
        }
        else
        {
            KELVO_LOG_DEBUG(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS,
                            "%sDownloading file synchronously.", handler->GetFileGuid().c_str());
            handler->Run();
        }
        io_context.m_bytesInFlight += bytes;
        io_context.m_downloadHandlers.push_back(std::move(handler));
    }

    std::unique_ptr<TolvaResultFileDownloadHandler> TolvaResultFileDownloadManager::GetDownloadedFileContainingTheNextNeededRow(
        TolvaResultDownloadContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS);
        while (!io_context.m_downloadHandlers.empty())
        {
            std::unique_ptr<TolvaResultFileDownloadHandler> handler = std::move(io_context.m_downloadHandlers.front());
            io_context.m_downloadHandlers.erase(io_context.m_downloadHandlers.begin());
            const std::size_t bytes = static_cast<std::size_t>(std::max<std::int64_t>(handler->GetFileInfo().bytesNum, 0));
            io_context.m_bytesInFlight -= std::min(bytes, io_context.m_bytesInFlight);
            // New downloads start before this thread waits for the front one.
            DownloadMoreFiles(io_context);
            if (CheckAndHandleDownloadError(*handler, io_context))
            {
                return nullptr;
            }
            const TolvaResultLink& link = handler->GetFileInfo();
            if (DownloadManagerHoldsNextRow(link, io_context.m_nextRowOffset))
            {
                KELVO_LOG_DEBUG(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS,
                                "%sFound the downloaded file that contains the next row we want. The start row offset of "
                                "the next row we want is %lld.",
                                handler->GetFileGuid().c_str(), static_cast<long long>(io_context.m_nextRowOffset));
                return handler;
            }
            KELVO_LOG_DEBUG(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS,
                            "%sThe current downloaded file has a start row offset of %lld and contains %lld rows.The next "
                            "row we want to fetch has a start row offset of %lld.We are skipping this file as either the "
                            "file is empty or it only contains rows that we already fetched.",
                            handler->GetFileGuid().c_str(), static_cast<long long>(link.startRowOffset),
                            static_cast<long long>(link.rowCount), static_cast<long long>(io_context.m_nextRowOffset));
        }
        return nullptr;
    }

    bool TolvaResultFileDownloadManager::CheckAndHandleDownloadError(TolvaResultFileDownloadHandler& io_handler,
                                                                     TolvaResultDownloadContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS);
        const TolvaSettings& settings = *io_context.m_settings;
        const TolvaResultLink& link = io_handler.GetFileInfo();
        const bool hasGap = link.startRowOffset > io_context.m_nextRowOffset;
        if (!hasGap && io_handler.IsFileDownloadedSuccessfully())
        {
            io_context.m_numConsecutiveDownloadRetries = 0;
            return false;
        }

        // The file cannot be used: nothing else of this query keeps running.
        io_context.DiscardDownloads();

        if (io_handler.IsOperationCancelled())
        {
            throw Support::OperationCanceledException(100, kelvo_wstring(u"TolvaQueryCancelled"));
        }
        const std::string& guid = io_handler.GetFileGuid();
        const std::string error = io_handler.GetErrorMessage();
        const bool isExpired = io_handler.IsDownloadLinkExpired();
        const bool isRetriable = isExpired || settings.m_isConsiderAllResultFileDownloadErrorsRetriable ||
                                 io_handler.IsStragglerRetriesExceeded();
        if (!hasGap && !isRetriable)
        {
            DownloadManagerThrow(u"TolvaResultFileDownloadError", {guid, error.empty() ? "Unknown Error" : error});
        }

        std::string explanation = guid;
        if (hasGap)
        {
            explanation += "The current downloaded file has a start row offset of " + std::to_string(link.startRowOffset) +
                           " and contains " + std::to_string(link.rowCount) +
                           "rows. The next row we want to fetch has a start row offset of " +
                           std::to_string(io_context.m_nextRowOffset) +
                           ". The result file does not contain the next row we want to fetch and it only contain rows "
                           "that we have not already fetched.";
        }
        else if (isExpired)
        {
            explanation += "The result file URL had expired on " + std::to_string(link.expiryTime) + " (Unix timestamp)";
        }
        else
        {
            explanation += "An error had occurred while attempting to download the result file.";
            if (!error.empty())
            {
                explanation += "The error is: " + error + ".";
            }
            explanation += " Since the connection has been configured to consider all result file download as retriable "
                           "errors, we will attempt to retry the download.";
        }
        KELVO_LOG_DEBUG(io_context.m_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS, "%s", explanation.c_str());

        const std::int32_t maxRetries = settings.m_maxConsecutiveResultFileDownloadRetries;
        if (maxRetries < 0)
        {
            DownloadManagerThrow(u"TolvaResultFileDownloadRetryNotAllowedError", {guid, explanation});
        }
        // A setting of N allows N + 1 refetches in a row.
        if (static_cast<std::uint32_t>(maxRetries) >= io_context.m_numConsecutiveDownloadRetries)
        {
            io_context.m_serverHasMoreRows = true;
            ++io_context.m_numConsecutiveDownloadRetries;
            return true;
        }
        DownloadManagerThrow(u"TolvaResultFileDownloadNoMoreRetryError", {guid, explanation});
    }

    Support::ThreadPool* TolvaResultFileDownloadManager::GetThreadPool(Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS);
        Support::CriticalSectionLock lock(m_threadPoolLock);
        if (!m_threadPool)
        {
            const std::uint32_t threads =
                (0 != m_maxThreads)
                    ? m_maxThreads
                    : ResolveDownloadThreadCount(DriverSupport::DSProductSettings::GetDriverWideRegistryValue(
                                                     kelvo_wstring(DOWNLOAD_MANAGER_THREADS_KEY), false),
                                                 in_logger);
            KELVO_LOG_DEBUG(in_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS,
                            "The maximum number of query result file download threads for the thread pool is %u.",
                            static_cast<unsigned>(threads));
            auto pool = std::make_unique<Support::ThreadPool>(threads);
            pool->Start();
            m_threadPool = std::move(pool);
        }
        return m_threadPool.get();
    }

    std::uint32_t TolvaResultFileDownloadManager::ResolveDownloadThreadCount(const kelvo_wstring& in_value,
                                                                             Support::ILogger* in_logger)
    {
        if (in_value.IsNull() || (0 == in_value.GetLength()))
        {
            return DEFAULT_DOWNLOAD_THREADS;
        }
        std::uint32_t threads = DEFAULT_DOWNLOAD_THREADS;
        const std::string text = in_value.GetAsUTF8();
        try
        {
            threads = Support::NumberConverter::ConvertWStringToUInt32(in_value, true);
        }
        catch (const Support::ErrorException& e)
        {
            KELVO_LOG_DEBUG(in_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS,
                            "An error had occurred while attempting to convert the value %s passed in for the configuration "
                            "%s as an unsigned 32-bit integer. Error detail: %s",
                            text.c_str(), "MaxNumResultFileDownloadThreads", e.GetMessageText().GetAsUTF8().c_str());
            return DEFAULT_DOWNLOAD_THREADS;
        }
        catch (...)
        {
            // An unreadable thread count falls back to the default, as an unset one does.
            KELVO_LOG_DEBUG(in_logger, DOWNLOAD_MANAGER_NAMESPACE, DOWNLOAD_MANAGER_CLASS,
                            "An unknown error had occurred while attempting to convert the value %s passed in for the "
                            "configuration %s as an unsigned 32-bit integer.",
                            text.c_str(), "MaxNumResultFileDownloadThreads");
            return DEFAULT_DOWNLOAD_THREADS;
        }
        // 0 would make the pool unbounded: one thread per queued download.
        return std::clamp<std::uint32_t>(threads, 1, MAX_DOWNLOAD_THREADS);
    }

    CURL* TolvaResultFileDownloadManager::GetCurlHandle(const std::string& in_key)
    {
        Support::CriticalSectionLock lock(m_curlHandlePoolLock);
        const auto found = m_curlHandlePool.find(in_key);
        if ((m_curlHandlePool.end() != found) && !found->second.empty())
        {
            CURL* const handle = found->second.back();
            found->second.pop_back();
            curl_easy_reset(handle);
            return handle;
        }
        return curl_easy_init();
    }

    void TolvaResultFileDownloadManager::ReturnCurlHandle(const std::string& in_key, CURL* in_handle)
    {
        if (nullptr == in_handle)
        {
            return;
        }
        Support::CriticalSectionLock lock(m_curlHandlePoolLock);
        m_curlHandlePool[in_key].push_back(in_handle);
    }
}

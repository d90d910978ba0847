/*
 * Downloads one result file with libcurl into a memory buffer, then checks and, if needed,
 * decompresses it. The constructor judges the link, and Run does the work, either inline or on the
 * pool after PostTo: expiry check, transfer with straggler restarts, then classification of the
 * response. libcurl calls back into the static functions, which fill the buffer and can abort the
 * transfer; they leave the reason in flags of the handler's context, and later steps read those
 * flags. Outcome getters and TakeFile first wait for the download thread's single semaphore post.
 * The execution context, with its settings, clock, straggler manager and retry counter, is shared
 * with the query's other downloads and must outlive the handler.
 */
#include "HiveClient/TolvaResultFileDownloadHandler.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <lz4frame.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/ITolvaDownloadClock.h"
#include "HiveClient/TolvaResultFileDownloadManager.h"
#include "HiveClient/TolvaMessageText.h"
#include "Support/ErrorException.h"
#include "Support/ILogger.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Threading/ThreadPool.h"
#include "shared-driversupport/Source/GeneralUtils/DSLZ4Utilities.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-driversupport/Source/SSL/DSCURLSSLUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* DOWNLOAD_HANDLER_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* DOWNLOAD_HANDLER_CLASS = "TolvaResultFileDownloadHandler";
        constexpr const char* DOWNLOAD_HANDLER_CONTEXT_CLASS = "TolvaResultFileDownloadHandlerContext";

        // Speeds are measured in bytes per second, while the threshold setting and the log texts
        // use units of 1024 * 1024 bytes.
        constexpr double DOWNLOAD_HANDLER_BYTES_PER_MB = 1048576.0;

        // A file may be larger than the fetch budget (it is then fetched alone), but no link
        // makes the driver set aside more than this, or the budget when that is larger.
        constexpr std::uint64_t DOWNLOAD_HANDLER_MIN_FILE_SIZE_CAP = 1ULL << 30;

        // Time-outs of a transfer: connecting, and a transfer that receives nothing at all
        // for this long (a slow but moving one goes on; stragglers are restarted apart).
        constexpr long DOWNLOAD_HANDLER_CONNECT_TIMEOUT_SECONDS = 60;
        // Works together with the CURLOPT_LOW_SPEED_LIMIT of 1 byte per second set below: a
        // transfer that stays under that rate for 120 seconds ends with CURLE_OPERATION_TIMEDOUT.
        constexpr long DOWNLOAD_HANDLER_LOW_SPEED_TIME_SECONDS = 120;

        // Takes the place of the result of curl_easy_perform while the error emulation setting is
        // on, so the normal error path can be exercised.
        constexpr CURLcode DOWNLOAD_HANDLER_EMULATED_CURL_ERROR = static_cast<CURLcode>(55);

        // The text ends in a colon and a space because it is put directly in front of log and
        // error messages, which lets the lines of downloads running in parallel be told apart.
        std::string DownloadHandlerNewFileGuid()
        {
            boost::uuids::random_generator generator;
            return "File " + boost::uuids::to_string(generator()) + ": ";
        }

        bool DownloadHandlerHasLineBreakOrNul(const std::string& in_text)
        {
            // The length 3 is needed: built from the bare literal, the string would end at the NUL
            // and the search would look for CR and LF alone.
            return std::string::npos != in_text.find_first_of(std::string("\r\n\0", 3));
        }

        // Gives two decimals without a unit: 1572864 bytes per second become "1.50". snprintf cuts
        // a longer text to the buffer and still ends it with a NUL.
        std::string DownloadHandlerMegabytesText(double in_bytesPerSecond)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "%.2f", in_bytesPerSecond / DOWNLOAD_HANDLER_BYTES_PER_MB);
            return text;
        }

        /// Blocks SIGPIPE on the calling thread while a transfer runs, so that a peer that
        /// goes away cannot end the application; a SIGPIPE raised meanwhile is taken away
        /// before the thread's own mask comes back.
        class DownloadHandlerSigpipeGuard
        {
        public:
            // pthread_sigmask changes the calling thread's mask alone, so the guard must be
            // created and destroyed on the thread that runs the transfer. The old mask is kept for
            // the destructor.
            DownloadHandlerSigpipeGuard()
            {
                sigset_t pipe;
                sigemptyset(&pipe);
                sigaddset(&pipe, SIGPIPE);
                m_isBlocked = (0 == pthread_sigmask(SIG_BLOCK, &pipe, &m_previous));
            }

            ~DownloadHandlerSigpipeGuard()
            {
                // If blocking failed, m_previous was not filled in and there is no mask to bring
                // back.
                if (!m_isBlocked)
                {
                    return;
                }
                sigset_t pipe;
                sigemptyset(&pipe);
                sigaddset(&pipe, SIGPIPE);
                // When the thread had SIGPIPE blocked before the guard, a pending one may belong
                // to the application and is left for it. When it was not blocked, a pending
                // SIGPIPE was raised during the guard's life.
                if (!sigismember(&m_previous, SIGPIPE))
                {
                    sigset_t pending;
                    sigpending(&pending);
                    if (sigismember(&pending, SIGPIPE))
                    {
                        // A zero time-out makes sigtimedwait take the pending signal or return at
                        // once. Were the signal still pending when the mask is restored, it would
                        // be delivered and by default end the process.
                        const timespec now{0, 0};
                        sigtimedwait(&pipe, nullptr, &now);
                    }
                }
                pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
            }

            // A copy would restore the old mask a second time, possibly while another guard on the
            // thread still needs SIGPIPE blocked.
            DownloadHandlerSigpipeGuard(const DownloadHandlerSigpipeGuard&) = delete;
            DownloadHandlerSigpipeGuard& operator=(const DownloadHandlerSigpipeGuard&) = delete;

        private:
            // Holds a valid mask only while m_isBlocked is true.
            sigset_t m_previous;
            bool m_isBlocked = false;
        };

        /// The sizes the receive-time check and the buffer bound use (see the context).
        void DownloadHandlerSetSizeLimits(TolvaResultFileDownloadHandlerContext& io_context)
        {
            const TolvaSettings& settings = *io_context.m_executionContext->m_settings;
            const bool isLz4 = io_context.m_executionContext->m_isResultLZ4Compressed;
            const kelvo_string check = settings.m_isEnableLumbrelResultFileSizeCheck.GetAsUTF8();
            // The setting has three states: "1" turns the check on, "0" turns it off, and any
            // other text decides by format, on for plain files and off for LZ4. For LZ4 the
            // received bytes are compressed, while bytesNum is the decompressed size.
            io_context.m_isSizeCheckOn = ("1" == check) || (("0" != check) && !isLz4);
            const std::size_t fileSize = static_cast<std::size_t>(io_context.m_fileInfo.bytesNum);
            // Plain files may never exceed bytesNum, whatever the setting says. An LZ4 frame of
            // data that does not compress can be a little larger than the data, so with the check
            // off the bound is the worst-case frame size for bytesNum. The cast needs a bytesNum
            // that is not negative, which the constructor makes sure of before it calls this.
            io_context.m_maxBytesAccepted =
                (isLz4 && !io_context.m_isSizeCheckOn) ? LZ4F_compressFrameBound(fileSize, nullptr) : fileSize;
        }

        /// Why the link cannot be fetched, checked before any request; empty when it can.
        std::string DownloadHandlerRefuseLink(const TolvaResultFileDownloadHandlerContext& in_context,
                                              const std::string& in_scheme)
        {
            const TolvaSettings& settings = *in_context.m_executionContext->m_settings;
            const TolvaResultLink& link = in_context.m_fileInfo;
            // With a fetch budget of 100 MB the cap is 1073741824 bytes; with a budget of 2 GiB it
            // is the budget itself. The buffer is reserved from bytesNum before any data arrives,
            // so this limits what a link can make the driver allocate.
            const std::uint64_t cap = std::max<std::uint64_t>(settings.m_maxBytesPerFetchReq, DOWNLOAD_HANDLER_MIN_FILE_SIZE_CAP);
            // The sign is tested first, because the cast turns a negative size into a huge
            // unsigned one.
            if ((link.bytesNum < 0) || (static_cast<std::uint64_t>(link.bytesNum) > cap))
            {
                return "its size of " + std::to_string(link.bytesNum) + " bytes lies outside 0 to " + std::to_string(cap) +
                       " bytes.";
            }
            const bool isHttpAllowed = !settings.m_isSslRequiredForQueryResultDownload;
            // https is accepted in either case, http only while the settings do not require SSL
            // for result downloads. A link that could not be parsed arrives here with an empty
            // scheme and is refused too.
            if ((in_scheme != "https") && !(isHttpAllowed && (in_scheme == "http")))
            {
                return in_scheme.empty() ? std::string("it is not a valid URL.")
                                         : ("its scheme " + in_scheme + " is not allowed.");
            }
            for (const auto& [name, value] : link.httpHeaders)
            {
                // A line break would start another header line in the request, and a NUL would cut
                // the text short where it is passed to curl_slist_append as a C string. An empty
                // value is accepted, an empty name is not.
                if (name.empty() || DownloadHandlerHasLineBreakOrNul(name) || DownloadHandlerHasLineBreakOrNul(value))
                {
                    return "one of its HTTP headers is empty or holds a line break.";
                }
            }
            return std::string();
        }

    }

    // TolvaResultFileDownloadHandlerContext ------------------------------------------------

    TolvaResultFileDownloadHandlerContext::TolvaResultFileDownloadHandlerContext(
        TolvaResultDownloadContext* in_executionContext, const TolvaResultLink& in_link, bool in_isAsyncDownload) :
        m_fileData(std::make_unique<std::string>()),
        m_fileGuid(DownloadHandlerNewFileGuid()),
        m_executionContext(in_executionContext),
        m_fileInfo(in_link),
        m_lastProgressTime(in_executionContext->m_clock->SteadyNow()),
        m_isAsyncDownload(in_isAsyncDownload)
    {
    }

    // Logs through the execution context, which therefore has to be alive still when the handler
    // goes away.
    TolvaResultFileDownloadHandlerContext::~TolvaResultFileDownloadHandlerContext()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_executionContext->m_logger, DOWNLOAD_HANDLER_NAMESPACE,
                                    DOWNLOAD_HANDLER_CONTEXT_CLASS);
    }

    // Logs each text but keeps only the first as the download's error message, so a follow-up
    // failure cannot hide the cause. It does not set m_hasError; the callers do that themselves.
    void TolvaResultFileDownloadHandlerContext::RecordError(const std::string& in_text)
    {
        // The text is passed as an argument and not as the format, since it may contain percent
        // signs from server or library messages.
        KELVO_LOG_ERROR(m_executionContext->m_logger, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS, "%s",
                        in_text.c_str());
        if (m_errorMessage.empty())
        {
            m_errorMessage = in_text;
        }
    }

    // libcurl callbacks -------------------------------------------------------------------

    size_t TolvaResultFileDownloadHandler::WriteResponseToString(char* in_data, size_t in_size, size_t in_count,
                                                                 void* in_context)
    {
        // libcurl calls this once per chunk on the thread that runs the transfer. Any return value
        // other than the chunk's size makes libcurl stop with CURLE_WRITE_ERROR.
        auto* const context = static_cast<TolvaResultFileDownloadHandlerContext*>(in_context);
        const std::size_t n = in_size * in_count;
        // An empty chunk is no failure: the returned 0 equals its size, so the transfer goes on.
        if (0 == n)
        {
            return 0;
        }
        // Compares the chunk with the room left, and the inner min keeps the unsigned subtraction
        // from wrapping. With a bound of 1000 and 900 bytes received, a chunk of 100 is taken and
        // one of 101 is refused.
        if (n > (context->m_maxBytesAccepted - std::min(context->m_maxBytesAccepted, context->m_numBytesReceived)))
        {
            Support::ILogger* const log = context->m_executionContext->m_logger;
            context->m_hasError = true;
            // Recorded here, before curl_easy_perform returns, so that this text is kept and not
            // libcurl's general write error.
            context->RecordError(context->m_fileGuid +
                                 "The number of bytes received for the result file had exceeded the expected file "
                                 "size of " +
                                 std::to_string(context->m_fileInfo.bytesNum) + " bytes.");
            KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS,
                            "%sStopping the result file download process.", context->m_fileGuid.c_str());
            // The chunk is not empty here, so 0 differs from its size and ends the transfer.
            return 0;
        }
        // The buffer was reserved at the expected size; only a body larger than announced
        // (an LZ4 frame that compressed badly) makes it grow, and never past the bound.
        std::string& buffer = *context->m_fileData;
        if (buffer.capacity() < (context->m_numBytesReceived + n))
        {
            // Reserves room for a second chunk of the same size, to avoid growing for each one.
            // With 1000 bytes received, a chunk of 100 and a bound of 5000, it reserves 1200. The
            // bound is never below the received bytes plus this chunk, because the check above has
            // passed, so the append fits.
            buffer.reserve(std::min(context->m_numBytesReceived + (2 * n), context->m_maxBytesAccepted));
        }
        buffer.append(in_data, n);
        context->m_numBytesReceived += n;
        return n;
    }

    // Sleeps inside the write callback, on the transfer's own thread, so the transfer makes no
    // progress meanwhile and can look like a straggler. Afterwards the chunk is handled as usual.
    size_t TolvaResultFileDownloadHandler::WriteResponseToStringStragglerEmulation(char* in_data, size_t in_size,
                                                                                   size_t in_count, void* in_context)
    {
        auto* const context = static_cast<TolvaResultFileDownloadHandlerContext*>(in_context);
        Support::ILogger* const log = context->m_executionContext->m_logger;
        KELVO_LOG_FUNCTION_ENTRANCE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS);
        if (context->m_numRemainingStragglerEmulations > 0)
        {
            KELVO_LOG_TRACE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS,
                            "%sThe number of remaining straggler emulation is %lu. Will emulate straggling by going to "
                            "sleep for %lu milliseconds.",
                            context->m_fileGuid.c_str(),
                            static_cast<unsigned long>(context->m_numRemainingStragglerEmulations),
                            static_cast<unsigned long>(context->m_stragglerSleepMs));
            // The count is not reset when an attempt is restarted, so the sleeps are spread over
            // all attempts of this handler; once they are used up, later chunks arrive at normal
            // speed.
            --context->m_numRemainingStragglerEmulations;
            std::this_thread::sleep_for(std::chrono::milliseconds(context->m_stragglerSleepMs));
        }
        return WriteResponseToString(in_data, in_size, in_count, in_context);
    }

    // Only logs and updates the progress fields; the decision to abort lies with
    // CurlProgressCallback. Speed is measured between two samples, not since the start, so that a
    // slowdown in mid-transfer shows.
    void TolvaResultFileDownloadHandler::LogDownloadProgress(TolvaResultFileDownloadHandlerContext& io_context,
                                                             curl_off_t in_dltotal, curl_off_t in_dlnow)
    {
        TolvaResultDownloadContext& execution = *io_context.m_executionContext;
        Support::ILogger* const log = execution.m_logger;
        const std::chrono::steady_clock::time_point now = execution.m_clock->SteadyNow();
        const char* const prefix = io_context.m_fileGuid.c_str();
        if (0 == in_dlnow)
        {
            KELVO_LOG_TRACE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS,
                            "Download Progress for %s Waiting for download to start...", prefix);
            // Moves the start of the first sample forward while no byte has come, so connecting
            // and waiting for the server do not count in the first speed.
            io_context.m_lastProgressTime = now;
            return;
        }
        const std::size_t dlnow = static_cast<std::size_t>(in_dlnow);
        // No new bytes, so nothing is logged. The sample time stays where it is, and a pause
        // therefore lowers the speed of the next sample.
        if (dlnow == io_context.m_lastProgressBytes)
        {
            return;
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(now - io_context.m_lastProgressTime).count();
        // Two calls can fall within the same microsecond, and dividing by zero must be avoided.
        // The speed sample is left alone, so these bytes are counted in the next one that has time
        // to measure.
        if (elapsed <= 0)
        {
            KELVO_LOG_TRACE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS,
                            "Download Progress for %s %lld of %lld bytes.", prefix, static_cast<long long>(in_dlnow),
                            static_cast<long long>(in_dltotal));
        }
        else
        {
            const long long delta =
                static_cast<long long>(dlnow) - static_cast<long long>(io_context.m_lastSpeedSampleBytes);
            // Bytes per microsecond times 1000000 give bytes per second. For example, 2097152
            // bytes in 500000 microseconds are 4194304 bytes per second, logged as 4.00 MB/s; with
            // a threshold of 5 (5242880 bytes per second) that is a warning.
            const double speed = (static_cast<double>(delta) / static_cast<double>(elapsed)) * 1000000.0;
            const std::uint16_t threshold = execution.m_settings->m_minimumFileDownloadSpeed;
            if ((static_cast<double>(threshold) * DOWNLOAD_HANDLER_BYTES_PER_MB) > speed)
            {
                KELVO_LOG_WARNING(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS,
                                  "Download Progress for %s %lld of %lld bytes. %lld bytes downloaded at %s MB/s, below "
                                  "threshold speed of %u MB/s.",
                                  prefix, static_cast<long long>(in_dlnow), static_cast<long long>(in_dltotal), delta,
                                  DownloadHandlerMegabytesText(speed).c_str(), static_cast<unsigned>(threshold));
            }
            else
            {
                KELVO_LOG_TRACE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS,
                                "Download Progress for %s %lld of %lld bytes. %lld bytes downloaded at %s MB/s", prefix,
                                static_cast<long long>(in_dlnow), static_cast<long long>(in_dltotal), delta,
                                DownloadHandlerMegabytesText(speed).c_str());
            }
            io_context.m_lastProgressTime = now;
            io_context.m_lastSpeedSampleBytes = dlnow;
        }
        // Kept apart from m_lastSpeedSampleBytes: this one moves with each call that brought
        // bytes, the other only when a speed was worked out.
        io_context.m_lastProgressBytes = dlnow;
    }

    // Decides whether the transfer goes on: 0 continues, anything else makes curl_easy_perform
    // return CURLE_ABORTED_BY_CALLBACK. libcurl also calls it about once a second when no data
    // moves, so a cancel or stop is noticed on a stalled transfer. Each abort sets its own flag
    // first, since the return code alone does not tell the reasons apart.
    int TolvaResultFileDownloadHandler::CurlProgressCallback(void* in_context, curl_off_t in_dltotal, curl_off_t in_dlnow,
                                                             curl_off_t, curl_off_t)
    {
        auto* const context = static_cast<TolvaResultFileDownloadHandlerContext*>(in_context);
        TolvaResultDownloadContext& execution = *context->m_executionContext;
        Support::ILogger* const log = execution.m_logger;
        const char* const prefix = context->m_fileGuid.c_str();
        // The callback runs very often, so its entrance is logged once per attempt;
        // ExecuteCurlDownload sets the flag again for each one.
        if (context->m_isFirstProgressCall)
        {
            KELVO_LOG_FUNCTION_ENTRANCE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS);
            context->m_isFirstProgressCall = false;
        }
        LogDownloadProgress(*context, in_dltotal, in_dlnow);
        // Cancelling is tested before stopping and straggling. If several apply, the download
        // counts as cancelled, and a cancelled query does not start another straggler attempt.
        if (execution.IsCancelled())
        {
            context->m_isOperationCancelled = true;
            // Stored now, because CheckCurlError fills in libcurl's text for the abort only when
            // no message is there yet.
            if (context->m_errorMessage.empty())
            {
                context->m_errorMessage = context->m_fileGuid + "The query had been cancelled.";
            }
            KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS,
                            "%sThe query had been cancelled. Stopping the result file download process.", prefix);
            return 1;
        }
        if (context->m_isStopRequested.load())
        {
            // A stop leaves no message of its own; the flag keeps ClassifyResponseAndFinish from
            // treating the partial buffer as a file.
            context->m_isStopped = true;
            KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS,
                            "%sA call to the TolvaResultFileDownloadHandler::StopDownload() function was made to stop "
                            "the download process. Stopping the result file download process.",
                            prefix);
            return 1;
        }
        // libcurl reports a total of 0 while the size is unknown, for instance before the response
        // headers arrive. The link's size stands in: with a total of 0 and a bytesNum of 5000,
        // 5000 is used for the log and the straggler check.
        const std::int64_t total = (0 == in_dltotal) ? context->m_fileInfo.bytesNum : static_cast<std::int64_t>(in_dltotal);
        if (context->m_isFirstSizeLog || (total != context->m_lastLoggedTotalSize))
        {
            KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS,
                            "%sThe predicted total download size: %lld", prefix, static_cast<long long>(total));
            context->m_lastLoggedTotalSize = total;
            context->m_isFirstSizeLog = false;
        }
        // The manager is asked only while mitigation is on. The start time is that of the current
        // attempt, so a restarted download is not judged by the time its predecessor lost.
        if (execution.m_settings->m_isEnableStragglerDownloadMitigation &&
            execution.m_stragglerManager.CheckIfStraggler(context->m_fileGuid, context->m_downloadStartTime, total))
        {
            KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CONTEXT_CLASS,
                            "%sA call to the TolvaStragglerManager::CheckIfStraggler function was made and this "
                            "handler is a straggler. Stopping the current download.",
                            prefix);
            // Tells DownloadWithStragglerRestarts that this abort calls for another attempt and is
            // not a final failure.
            context->m_isStraggler = true;
            return 1;
        }
        return 0;
    }

    // TolvaResultFileDownloadHandler --------------------------------------------------------

    TolvaResultFileDownloadHandler::TolvaResultFileDownloadHandler(TolvaResultDownloadContext* in_executionContext,
                                                                   const TolvaResultLink& in_link,
                                                                   TolvaResultFileDownloadManager* in_downloadManager,
                                                                   bool in_isAsyncDownload) :
        m_context(in_executionContext, in_link, in_isAsyncDownload),
        m_sslSettings(in_executionContext->m_settings->m_sslSettings),
        m_downloadManager(in_downloadManager)
    {
        Support::ILogger* const log = in_executionContext->m_logger;
        const char* const prefix = m_context.m_fileGuid.c_str();
        KELVO_LOG_FUNCTION_ENTRANCE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS);

        std::string scheme;
        // If libcurl cannot create the URL object or parse the link, host and scheme stay empty.
        // The empty scheme then gets the link refused, and the constructor itself does not fail.
        if (CURLU* const url = curl_url())
        {
            char* part = nullptr;
            if (CURLUE_OK == curl_url_set(url, CURLUPART_URL, in_link.fileLink.c_str(), 0))
            {
                if (CURLUE_OK == curl_url_get(url, CURLUPART_HOST, &part, 0))
                {
                    // libcurl allocates the part and the caller owns it, so it is copied and then
                    // released with curl_free. The same holds for the scheme below.
                    m_hostName = part;
                    curl_free(part);
                }
                if (CURLUE_OK == curl_url_get(url, CURLUPART_SCHEME, &part, 0))
                {
                    scheme = part;
                    curl_free(part);
                }
            }
            curl_url_cleanup(url);
        }
        KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS,
                        "%sExtracted hostname for cURL handle pooling: %s", prefix, m_hostName.c_str());
        KELVO_LOG_TRACE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS,
                        "%sFile GUID assigned. File info: expiryTime=%lld, startRowOffset = %lld, rowCount = %lld, "
                        "bytesNum=%lld, number of headers : %zu",
                        prefix, static_cast<long long>(in_link.expiryTime), static_cast<long long>(in_link.startRowOffset),
                        static_cast<long long>(in_link.rowCount), static_cast<long long>(in_link.bytesNum),
                        in_link.httpHeaders.size());
        // Only the names of the headers are logged, because their values may carry credentials.
        for (const auto& header : in_link.httpHeaders)
        {
            KELVO_LOG_TRACE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS, "HTTP Header: %s", header.first.c_str());
        }

        // The buffer itself is set aside by the download's own thread, when the transfer starts.
        m_context.m_linkRefusal = DownloadHandlerRefuseLink(m_context, scheme);
        // The limits convert bytesNum to an unsigned size, so they are worked out only for a link
        // whose size has passed the check. A refusal is kept as text, and RunDownload reports it
        // as the download's error.
        if (m_context.m_linkRefusal.empty())
        {
            DownloadHandlerSetSizeLimits(m_context);
        }

        // A reference, since the number of stragglers still to emulate is shared by the handlers
        // using these settings and has to go down for all of them. The lock guards that count;
        // without a lock there is no emulation.
        TolvaLumbrelTestSettings& emulation = in_executionContext->m_settings->m_lumbrelTestSettings;
        if (emulation.EnableStragglerDownloadEmulation && (nullptr != emulation.m_stragglerTestLock))
        {
            Support::CriticalSectionLock lock(*emulation.m_stragglerTestLock);
            if (emulation.NumStragglers > 0)
            {
                m_context.m_isStragglerEmulated = true;
                m_context.m_numRemainingStragglerEmulations = emulation.NumEmulationPerStraggler;
                m_context.m_stragglerSleepMs = emulation.StragglerSleepDuration;
                // With NumStragglers at 2, the first two handlers created emulate straggling and
                // later ones run normally.
                --emulation.NumStragglers;
            }
        }
    }

    // Stops the download before any member goes away, because a pool thread may still be writing
    // to m_context. This can block until the running transfer notices the stop.
    TolvaResultFileDownloadHandler::~TolvaResultFileDownloadHandler()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_context.m_executionContext->m_logger, DOWNLOAD_HANDLER_NAMESPACE,
                                    DOWNLOAD_HANDLER_CLASS);
        StopDownload();
    }

    void TolvaResultFileDownloadHandler::PostTo(Support::ThreadPool* in_pool)
    {
        // The pool is stored before the task is posted: the task may start at once, and a waiter
        // takes a null pool to mean that nothing was queued.
        m_pool.store(in_pool);
        try
        {
            in_pool->PostTask(this);
        }
        catch (...)
        {
            // Nothing was queued, so no semaphore post will come. With the pool reset, the
            // destructor and the getters do not wait for one.
            m_pool.store(nullptr);
            throw;
        }
    }

    // Entry point for both modes: the pool calls it after PostTo, and a synchronous download runs
    // it on the caller's thread, where no semaphore post is needed.
    void TolvaResultFileDownloadHandler::Run()
    {
        RunDownload();
        // The hand-over: the flag first, then the log, then the post. A waiter may free the
        // handler as soon as the post is taken, so nothing is touched after it.
        Support::ILogger* const log = m_context.m_executionContext->m_logger;
        const bool isAsync = m_context.m_isAsyncDownload;
        m_context.m_isDownloadCompleted.store(true);
        KELVO_LOG_TRACE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS, "%sResult file download finished.",
                        m_context.m_fileGuid.c_str());
        if (isAsync)
        {
            // One post for one run, matched by the single Down in WaitForDownloadCompletion.
            m_context.m_completionSemaphore.Up();
        }
    }

    // Lets no exception out, so that Run gets to its completion signal and a waiter does not hang.
    // The outcome is left in the context's flags and error message. The cheap checks come first,
    // so a stopped, refused or expired download sends no request.
    void TolvaResultFileDownloadHandler::RunDownload()
    {
        Support::ILogger* const log = m_context.m_executionContext->m_logger;
        KELVO_LOG_TRACE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS, "%sResult file download begin.",
                        m_context.m_fileGuid.c_str());
        try
        {
            // A download stopped while it waited in the queue returns at once.
            if (m_context.m_isStopRequested.load())
            {
                m_context.m_isStopped = true;
                m_context.m_hasError = true;
                return;
            }
            if (!m_context.m_linkRefusal.empty())
            {
                m_context.m_hasError = true;
                m_context.RecordError(m_context.m_fileGuid + "The result file link was refused: " + m_context.m_linkRefusal);
                return;
            }
            bool isExpired = false;
            // Checked here and not at creation, because a link can expire while its task waits in
            // the queue.
            CheckLinkExpiry(isExpired);
            if (isExpired)
            {
                return;
            }
            // Needed because CURLOPT_NOSIGNAL keeps libcurl from dealing with SIGPIPE itself. The
            // guard lasts until the try block is left, so it also covers the straggler restarts
            // and the clean-up of the handles.
            DownloadHandlerSigpipeGuard sigpipe;
            bool isBudgetSpent = false;
            CURLcode curlCode = CURLE_OK;
            long httpCode = 0;
            DownloadWithStragglerRestarts(isBudgetSpent, curlCode, httpCode);
            if (isBudgetSpent)
            {
                m_context.RecordError(m_context.m_fileGuid + "The maximum straggler reattempts has been exceeded.");
                m_context.m_hasError = true;
                if (m_context.m_executionContext->m_settings->m_isEnableSynchronousDownloadFallback)
                {
                    // This switch belongs to the whole query, not just to this file. The flag set
                    // next tells the waiting side that the failure came from the retry budget
                    // while fallback is enabled.
                    m_context.m_executionContext->m_isDownloadAsync.store(false);
                    m_context.m_isStragglerRetriesExceeded = true;
                }
                return;
            }
            ClassifyResponseAndFinish(curlCode, httpCode);
        }
        catch (...)
        {
            m_context.RecordError(m_context.m_fileGuid +
                                  "An unknown error had occurred while attempting to download a result file.");
            m_context.m_hasError = true;
        }
    }

    // Sets out_isExpired when fewer whole seconds than the buffer remain. With a buffer of 60, a
    // link with exactly 60 seconds left is still used, while 59.999 seconds count as 59 and mean
    // expired. If the check is switched off, the link gives a negative time or an exception
    // occurs, the link counts as usable.
    void TolvaResultFileDownloadHandler::CheckLinkExpiry(bool& out_isExpired)
    {
        TolvaResultDownloadContext& execution = *m_context.m_executionContext;
        const TolvaSettings& settings = *execution.m_settings;
        Support::ILogger* const log = execution.m_logger;
        const char* const prefix = m_context.m_fileGuid.c_str();
        out_isExpired = false;
        if (!settings.m_isCheckResultFileLinkExpiry)
        {
            return;
        }
        try
        {
            const std::int64_t now = execution.m_clock->UtcMillisecondsNow();
            const std::int64_t expiry = m_context.m_fileInfo.expiryTime;
            KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS,
                            "%sThe current time in number of millisecond since EPOCH (UTC) is %llu.", prefix,
                            static_cast<unsigned long long>(now));
            KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS,
                            "%sThe result file URL link expiry time in number of millisecond since EPOCH (UTC) is %lld.",
                            prefix, static_cast<long long>(expiry));
            KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS,
                            "%sThe result file URL link expiry buffer in number of seconds is %u.", prefix,
                            static_cast<unsigned>(settings.m_resultFileLinkExpiryBuffer));
            // A negative time says nothing about the expiry. Without this exit it would lie before
            // the current time and the link would be taken as expired.
            if (expiry < 0)
            {
                KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS,
                                "%sInvalid result file URL link expiry. It's a negative value.", prefix);
                return;
            }
            // Whole seconds left, the remainder dropped: 10.999 s left count as 10.
            if ((expiry <= now) || (((expiry - now) / 1000) < static_cast<std::int64_t>(settings.m_resultFileLinkExpiryBuffer)))
            {
                KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS, "%sResult file URL link expired.",
                                prefix);
                // No error message is recorded here: m_isDownloadLinkExpired is what distinguishes
                // this outcome from other failures.
                m_context.m_hasError = true;
                m_context.m_isDownloadLinkExpired = true;
                out_isExpired = true;
            }
        }
        catch (const Support::ErrorException& e)
        {
            KELVO_LOG_WARNING(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS, "%s",
                              (m_context.m_fileGuid +
                               "An error had occurred while attempting to check the expiry time of the result  file URL "
                               "link. Error Detail: " +
                               RenderDriverErrorTextEnUS(e))
                                  .c_str());
        }
        catch (...)
        {
            // The expiry check is advisory: the download goes on and fails with its own error if the link has expired.
            KELVO_LOG_ERROR(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS, "%s",
                            (m_context.m_fileGuid +
                             "An unknown error had occurred while attempting to check the expiry time of the  result file "
                             "URL link.")
                                .c_str());
        }
    }

    // Repeats the transfer until an attempt ends for a reason other than straggling, or the
    // query's retry budget is spent. Success, cancel, stop and real errors all leave the loop at
    // the first check, with the codes handed to ClassifyResponseAndFinish.
    void TolvaResultFileDownloadHandler::DownloadWithStragglerRestarts(bool& out_isBudgetSpent, CURLcode& out_curlCode,
                                                                       long& out_httpCode)
    {
        TolvaResultDownloadContext& execution = *m_context.m_executionContext;
        out_isBudgetSpent = false;
        while (true)
        {
            out_curlCode = CURLE_OK;
            ExecuteCurlDownload(out_curlCode, out_httpCode);
            if (!m_context.m_isStraggler)
            {
                return;
            }
            // The abandoned attempt's error (aborted by the callback) does not survive it.
            m_context.m_hasError = false;
            // Left set, the flag would make the next attempt look like a straggler even when it
            // succeeds.
            m_context.m_isStraggler = false;
            // Without this the abort text would stay the download's message, as later errors are
            // stored only when it is empty.
            m_context.m_errorMessage.clear();
            m_context.m_numBytesReceived = 0;
            {
                // The counter is shared by all downloads of the query, which may run on several
                // threads, so the test and the increment belong under one lock.
                Support::CriticalSectionLock lock(execution.m_downloadLock);
                // Compares the count before this straggler is added. With a maximum of 10, counts
                // from 0 to 10 lead to another attempt and a count of 11 ends the download.
                out_isBudgetSpent = execution.m_numStragglerRetries > execution.m_settings->m_maximumStragglersPerQuery;
                KELVO_LOG_DEBUG(execution.m_logger, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS,
                                "%sThe query has been marked as a straggler. Total straggler retries count: %lu",
                                m_context.m_fileGuid.c_str(), static_cast<unsigned long>(execution.m_numStragglerRetries));
                ++execution.m_numStragglerRetries;
            }
            if (out_isBudgetSpent)
            {
                return;
            }
        }
    }

    // Turns the result of the last attempt into the final flags. Success is set at the very end,
    // so each earlier return leaves the file marked as not downloaded.
    void TolvaResultFileDownloadHandler::ClassifyResponseAndFinish(CURLcode in_curlCode, long in_httpCode)
    {
        TolvaResultDownloadContext& execution = *m_context.m_executionContext;
        const TolvaSettings& settings = *execution.m_settings;
        Support::ILogger* const log = execution.m_logger;
        const char* const prefix = m_context.m_fileGuid.c_str();
        if (CURLE_OK != in_curlCode)
        {
            // The message is already there: CheckCurlError stored it when the transfer failed.
            m_context.m_hasError = true;
        }
        else
        {
            KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS, "%sHTTP response code: %ld", prefix,
                            in_httpCode);
            const std::set<std::int64_t>& expiryCodes = settings.m_resultFileUrlExpiryHttpCodes;
            // Without configured codes, any status other than 200 counts as expired, so a 404
            // does. With the codes set to 403 alone, 403 means expired, 404 goes on to the failure
            // below, and 206 passes as a success status.
            const bool isExpiry = expiryCodes.empty() ? (200 != in_httpCode) : (0 != expiryCodes.count(in_httpCode));
            if (isExpiry)
            {
                m_context.RecordError(m_context.m_fileGuid + "The result file URL had expired.");
                m_context.m_hasError = true;
                // Expiry has its own flag besides m_hasError, so the user of the handler can tell
                // it from other failures.
                m_context.m_isDownloadLinkExpired = true;
                return;
            }
            // Reached for statuses that are not expiry codes, so in practice when codes are
            // configured.
            if ((in_httpCode < 200) || (in_httpCode > 299))
            {
                // An error page is never taken for the file, whatever its size.
                m_context.RecordError(m_context.m_fileGuid + "The result file download failed with HTTP status " +
                                      std::to_string(in_httpCode) + ".");
                m_context.m_hasError = true;
            }
        }
        // Besides the errors found above, this honours the flags set by the callbacks during the
        // transfer.
        if (m_context.m_hasError || m_context.m_isDownloadLinkExpired || m_context.m_isOperationCancelled ||
            m_context.m_isStopped)
        {
            return;
        }
        std::size_t finalSize = m_context.m_numBytesReceived;
        if (execution.m_isResultLZ4Compressed)
        {
            KELVO_LOG_TRACE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS, "%sDecompressing result file.", prefix);
            try
            {
                // Gets both sizes: the compressed bytes that arrived and the decompressed size
                // from the link. The result is expected in the same buffer.
                DriverSupport::DSLZ4Utilities::DSLZ4FDcompress(*m_context.m_fileData, m_context.m_numBytesReceived,
                                                               static_cast<std::size_t>(m_context.m_fileInfo.bytesNum), log,
                                                               m_context.m_fileGuid);
                // For LZ4 the announced size is taken over here, so the size comparison below can
                // fail for plain files only.
                finalSize = static_cast<std::size_t>(m_context.m_fileInfo.bytesNum);
            }
            catch (const Support::ErrorException& e)
            {
                m_context.RecordError(m_context.m_fileGuid +
                                      "An error had occurred while attempting to decompress a result file. Error Detail: " +
                                      RenderDriverErrorTextEnUS(e));
                m_context.m_hasError = true;
                return;
            }
            catch (...)
            {
                m_context.RecordError(m_context.m_fileGuid +
                                      "An unknown error had occurred while attempting to decompress a result file. ");
                m_context.m_hasError = true;
                return;
            }
        }
        // Finds plain files that came up short, such as 998 of 1000 bytes. Longer ones were
        // already stopped in WriteResponseToString.
        if (finalSize != static_cast<std::size_t>(m_context.m_fileInfo.bytesNum))
        {
            m_context.RecordError(m_context.m_fileGuid + "The downloaded result file has " + std::to_string(finalSize) +
                                  " bytes which is different than the expected file size of " +
                                  std::to_string(m_context.m_fileInfo.bytesNum) + " bytes.");
            m_context.m_hasError = true;
            return;
        }
        m_context.m_fileData->resize(finalSize);
        m_context.m_isFileDownloadedSuccessfully = true;
        if (settings.m_isEnableStragglerDownloadMitigation)
        {
            // Reports the bytes that came over the network, which for LZ4 is the compressed size.
            // Failed and abandoned attempts do not get here, so they do not enter the figures.
            execution.m_stragglerManager.DownloadCompleted(m_context.m_fileGuid, m_context.m_downloadStartTime,
                                                           m_context.m_numBytesReceived);
        }
    }

    // Runs one transfer attempt from a handle to a response code. It does not set m_hasError for a
    // libcurl failure; it returns the code, and ClassifyResponseAndFinish sets the flag. After a
    // failure out_httpCode keeps its former value, so the caller has to look at out_curlCode
    // first.
    void TolvaResultFileDownloadHandler::ExecuteCurlDownload(CURLcode& out_curlCode, long& out_httpCode)
    {
        TolvaResultDownloadContext& execution = *m_context.m_executionContext;
        const TolvaSettings& settings = *execution.m_settings;
        Support::ILogger* const log = execution.m_logger;
        KELVO_LOG_FUNCTION_ENTRANCE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS);

        // Handles are pooled by host, to reuse open connections. Without a manager or a host name,
        // the attempt makes a handle of its own and frees it at the end.
        const bool isPooled = (nullptr != m_downloadManager) && !m_hostName.empty();
        const std::string poolKey = isPooled ? MakeHandlePoolKey() : std::string();
        CURL* const curl = isPooled ? m_downloadManager->GetCurlHandle(poolKey) : curl_easy_init();
        if (nullptr == curl)
        {
            out_curlCode = CURLE_FAILED_INIT;
            CheckCurlError(out_curlCode);
            return;
        }
        if (isPooled)
        {
            KELVO_LOG_DEBUG(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS,
                            "%sAcquired cURL handle from pool for hostname: %s", m_context.m_fileGuid.c_str(),
                            m_hostName.c_str());
        }
        // The lists start empty and are filled by SetTransferOptions. The Release object refers to
        // these very variables, so it frees whatever they hold when the function is left.
        curl_slist* headers = nullptr;
        curl_slist* proxyHeaders = nullptr;
        // Gives the handle back on every way out, including an exception from the option setters.
        // It is declared after the lists and the pool key, so it is destroyed before them and its
        // references stay valid.
        struct Release
        {
            TolvaResultFileDownloadHandler& m_handler;
            CURL* m_curl;
            curl_slist*& m_headers;
            curl_slist*& m_proxyHeaders;
            bool m_isPooled;
            const std::string& m_key;

            ~Release()
            {
                // Nothing of this download may stay reachable from a handle another one reuses.
                curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
                curl_easy_setopt(m_curl, CURLOPT_PROXYHEADER, nullptr);
                // libcurl does not copy these lists but keeps pointers to them, so they are freed
                // only after the handle has let go of them.
                curl_slist_free_all(m_headers);
                curl_slist_free_all(m_proxyHeaders);
                if (m_isPooled)
                {
                    m_handler.m_downloadManager->ReturnCurlHandle(m_key, m_curl);
                }
                else
                {
                    curl_easy_cleanup(m_curl);
                }
            }
        } release{*this, curl, headers, proxyHeaders, isPooled, poolKey};

        // From here on, the state of an earlier attempt is cleared: a restarted download begins
        // with an empty buffer and zero counters, or old bytes would be counted against the size
        // bound. If the reserve fails, its exception ends the download in RunDownload.
        m_context.m_fileData->clear();
        m_context.m_fileData->reserve(static_cast<std::size_t>(m_context.m_fileInfo.bytesNum));
        m_context.m_numBytesReceived = 0;
        m_context.m_lastProgressBytes = 0;
        m_context.m_lastSpeedSampleBytes = 0;
        m_context.m_isFirstProgressCall = true;
        m_context.m_isFirstSizeLog = true;
        m_context.m_lastLoggedTotalSize = 0;

        const CURLcode optionCode = SetTransferOptions(curl, headers, proxyHeaders);
        if (CURLE_OK != optionCode)
        {
            out_curlCode = optionCode;
            CheckCurlError(optionCode);
            return;
        }

        // Taken after the options are set, so that fetching a proxy token does not count as
        // download time in the straggler check.
        m_context.m_downloadStartTime = execution.m_clock->SteadyNow();
        m_context.m_lastProgressTime = m_context.m_downloadStartTime;
        out_curlCode = curl_easy_perform(curl);
        if (settings.m_isEnableCurlErrorEmulationForLumbrel)
        {
            // The real transfer has run by now; only its result is replaced, and the code below
            // treats it like any libcurl error.
            out_curlCode = DOWNLOAD_HANDLER_EMULATED_CURL_ERROR;
        }
        // Returns before the response code is read, as a failed transfer may not have one.
        if (CheckCurlError(out_curlCode, curl))
        {
            return;
        }
        out_httpCode = 200;
        const CURLcode infoCode = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out_httpCode);
        if (CheckCurlError(infoCode))
        {
            out_curlCode = infoCode;
            return;
        }
        LogAverageSpeed(curl);
    }

    // Sets the options anew for each attempt, since a pooled handle may have served another link.
    // The caller owns both lists and must keep them until the transfer is over. Returns the first
    // error met.
    CURLcode TolvaResultFileDownloadHandler::SetTransferOptions(CURL* in_curl, curl_slist*& io_headers,
                                                                curl_slist*& io_proxyHeaders)
    {
        TolvaResultDownloadContext& execution = *m_context.m_executionContext;
        const TolvaSettings& settings = *execution.m_settings;
        // Only the scheme the link may have, and no redirect: a link never sends the driver
        // anywhere else, nor to a local file.
        const char* const protocols = settings.m_isSslRequiredForQueryResultDownload ? "https" : "http,https";
        CURLcode code = CURLE_OK;
        // Once one option has failed, the rest are skipped and that first code is kept.
        // curl_easy_setopt is variadic and converts nothing, so callers must pass the exact type
        // the option expects, such as 1L for a long.
        auto set = [&code, in_curl](CURLoption in_option, auto in_value) {
            if (CURLE_OK == code)
            {
                code = curl_easy_setopt(in_curl, in_option, in_value);
            }
        };
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_PROTOCOLS_STR, protocols);
        set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_CONNECTTIMEOUT, DOWNLOAD_HANDLER_CONNECT_TIMEOUT_SECONDS);
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, DOWNLOAD_HANDLER_LOW_SPEED_TIME_SECONDS);
        // A pooled handle keeps earlier values, but the pool key contains these settings, so a
        // reused handle was set up with the same ones.
        if (m_sslSettings.m_enableSSL)
        {
            set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
            set(CURLOPT_SSL_CTX_FUNCTION, &DriverSupport::DSCURLSSLUtils::SslCtxFunction);
            set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&m_sslSettings));
            set(CURLOPT_SSL_VERIFYPEER, 1L);
            // An empty CA file means the system's bundle, libcurl's default.
            if (!m_sslSettings.m_useSystemTrustStore && !m_sslSettings.m_trustedCaCertsPemFile.empty())
            {
                set(CURLOPT_CAINFO, m_sslSettings.m_trustedCaCertsPemFile.c_str());
            }
        }
        // Storage hosts are checked by name whatever the connection allows for its server.
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (CURLE_OK == code)
        {
            // If this fails, code holds the error and the remaining set calls do nothing.
            code = SetProxyOptions(in_curl, io_proxyHeaders);
        }
        if (settings.m_isEnableCurlDebugLogging)
        {
            set(CURLOPT_DEBUGFUNCTION, &DriverSupport::DSCURLUtils::DSCURLDebugCallback);
            set(CURLOPT_DEBUGDATA, static_cast<void*>(GetDebugData()));
            set(CURLOPT_VERBOSE, 1L);
        }
        set(CURLOPT_WRITEFUNCTION, m_context.m_isStragglerEmulated ? &WriteResponseToStringStragglerEmulation : &WriteResponseToString);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&m_context));
        set(CURLOPT_XFERINFOFUNCTION, &CurlProgressCallback);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(&m_context));
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_URL, m_context.m_fileInfo.fileLink.c_str());
        // The link's headers are sent only when the setting allows it, though the constructor has
        // checked them in either case.
        if (!m_context.m_fileInfo.httpHeaders.empty() && settings.m_isEnableAdditionalHttpHeadersForLumbrel)
        {
            for (const auto& [name, value] : m_context.m_fileInfo.httpHeaders)
            {
                // Joins name and value, for example "x-id" and "7" to "x-id: 7". curl_slist_append
                // copies the text, so the temporary string may go away. On failure it returns null
                // and leaves the list as it was, so the entries so far stay in io_headers and are
                // freed by the caller.
                curl_slist* const list = curl_slist_append(io_headers, (name + ": " + value).c_str());
                if (nullptr == list)
                {
                    return CURLE_OUT_OF_MEMORY;
                }
                io_headers = list;
            }
            set(CURLOPT_HTTPHEADER, io_headers);
        }
        set(CURLOPT_HTTPGET, 1L);
        return code;
    }

    // Without proxy settings no option is set, and libcurl's own rules, such as its proxy
    // environment variables, apply. Authentication type 1 sends user name and password, type 2 a
    // Kerberos token, and any other type sends no credentials.
    CURLcode TolvaResultFileDownloadHandler::SetProxyOptions(CURL* in_curl, curl_slist*& io_proxyHeaders)
    {
        const TolvaSettings& settings = *m_context.m_executionContext->m_settings;
        const std::shared_ptr<DriverSupport::Proxy> proxy = settings.m_proxySettings;
        if (!proxy)
        {
            return CURLE_OK;
        }
        // libcurl copies string options, so the temporary strings passed here and below need not
        // outlive the call.
        CURLcode code = curl_easy_setopt(in_curl, CURLOPT_PROXY, proxy->ToString(false).c_str());
        if ((CURLE_OK == code) && !proxy->GetNonProxyHosts().empty())
        {
            code = curl_easy_setopt(in_curl, CURLOPT_NOPROXY, proxy->GetNonProxyHosts().c_str());
        }
        if (CURLE_OK != code)
        {
            return code;
        }
        if (1 == proxy->GetAuthType())
        {
            // Apart, so that a colon in the user name cannot move into the password.
            code = curl_easy_setopt(in_curl, CURLOPT_PROXYUSERNAME, proxy->GetUser().c_str());
            if (CURLE_OK == code)
            {
                code = curl_easy_setopt(in_curl, CURLOPT_PROXYPASSWORD, proxy->GetPassword().c_str());
            }
            return code;
        }
        if (2 == proxy->GetAuthType())
        {
            // Thrown through ExecuteCurlDownload, where Release gives the handle back, and caught
            // in RunDownload, which fails the download.
            if (nullptr == settings.m_proxyKerberosTokenFactory)
            {
                throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 200,
                                              kelvo_wstring(u"TEProxyKrbTokenFactoryNotInitialized"));
            }
            std::string token;
            // A new token is requested for each attempt, because this method runs anew on every
            // straggler restart.
            DriverSupport::DSCryptoUtils::GetBase64KerberosToken(*settings.m_proxyKerberosTokenFactory, token);
            curl_slist* const list = curl_slist_append(io_proxyHeaders, ("Proxy-Authorization: Negotiate " + token).c_str());
            if (nullptr == list)
            {
                return CURLE_OUT_OF_MEMORY;
            }
            // Handed to the caller's list before the option is set, so it is freed even when
            // setting it fails. CURLOPT_PROXYHEADER is meant for the proxy, which keeps the token
            // out of the headers for the storage host.
            io_proxyHeaders = list;
            return curl_easy_setopt(in_curl, CURLOPT_PROXYHEADER, io_proxyHeaders);
        }
        return CURLE_OK;
    }

    // For the log only: if libcurl cannot tell the speed, the finished download is not affected.
    void TolvaResultFileDownloadHandler::LogAverageSpeed(CURL* in_curl)
    {
        TolvaResultDownloadContext& execution = *m_context.m_executionContext;
        Support::ILogger* const log = execution.m_logger;
        curl_off_t bytesPerSecond = 0;
        if (CURLE_OK != curl_easy_getinfo(in_curl, CURLINFO_SPEED_DOWNLOAD_T, &bytesPerSecond))
        {
            return;
        }
        const std::string text = DownloadHandlerMegabytesText(static_cast<double>(bytesPerSecond));
        KELVO_LOG_INFO(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS, "%sResult file download average speed: %s MB/s",
                       m_context.m_fileGuid.c_str(), text.c_str());
        const std::uint16_t threshold = execution.m_settings->m_minimumFileDownloadSpeed;
        // Compares the exact numbers, not the rounded text. With a threshold of 1, 524288 bytes
        // per second are logged as 0.50 MB/s and bring the warning.
        if (static_cast<double>(bytesPerSecond) < (static_cast<double>(threshold) * DOWNLOAD_HANDLER_BYTES_PER_MB))
        {
            KELVO_LOG_WARNING(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS,
                              "Result file download speed of %s MB/s is slower than %i MB/s threshold", text.c_str(),
                              static_cast<int>(threshold));
        }
    }

    // Returns true when in_code is an error, after logging it and keeping its text. The handle is
    // optional and passed on to get more detail about the failure.
    bool TolvaResultFileDownloadHandler::CheckCurlError(CURLcode in_code, CURL* in_curl)
    {
        Support::ILogger* const log = m_context.m_executionContext->m_logger;
        KELVO_LOG_FUNCTION_ENTRANCE(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS);
        if (CURLE_OK == in_code)
        {
            return false;
        }
        std::string detail;
        try
        {
            // The helper reports by throwing, and the catch turns that into text. Should it return
            // normally, libcurl's own description of the code is used.
            DriverSupport::DSCURLSSLUtils::CheckAndThrowStandardizedError(in_code, m_sslSettings, log, nullptr, in_curl);
            detail = curl_easy_strerror(in_code);
        }
        catch (const Support::ErrorException& e)
        {
            detail = RenderDriverErrorTextEnUS(e);
        }
        KELVO_LOG_ERROR(log, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS,
                        "%sAn error had occurred while attempting to download a result file. Error detail: %s",
                        m_context.m_fileGuid.c_str(), detail.c_str());
        // A message stored by a callback, such as a cancelled query or too many bytes, names the
        // cause and is kept in place of libcurl's general abort text.
        if (m_context.m_errorMessage.empty())
        {
            m_context.m_errorMessage = detail;
        }
        return true;
    }

    // Built on the first call and reused by restarted attempts. libcurl receives the raw pointer,
    // so the data belongs to the handler and lives as long as it does.
    DriverSupport::DSCURLDebugCallbackData* TolvaResultFileDownloadHandler::GetDebugData()
    {
        Support::CriticalSectionLock lock(m_debugDataLock);
        if (!m_debugData)
        {
            // The link's own headers may carry its credentials; "Proxy-Authorization" carries
            // the proxy's. Bodies are file bytes: their size is enough.
            m_sensitiveHeaderNames = std::make_unique<std::set<std::string>>(DriverSupport::DSCURLUtils::GetSensitiveHeaderNames());
            m_sensitiveHeaderNames->insert("Proxy-Authorization");
            // HTTP/2 carries the path and query of the URL in this pseudo-header, and a result
            // link may hold its access signature there.
            m_sensitiveHeaderNames->insert(":path");
            for (const auto& header : m_context.m_fileInfo.httpHeaders)
            {
                m_sensitiveHeaderNames->insert(header.first);
            }
            m_debugData = std::make_unique<DriverSupport::DSCURLDebugCallbackData>();
            m_debugData->m_logger = m_context.m_executionContext->m_logger;
            // A plain pointer into the handler's own set, so the set must not be replaced while
            // the debug data is in use.
            m_debugData->m_sensitiveHeaderNames = m_sensitiveHeaderNames.get();
            m_debugData->m_isLogDataSizeOnly = true;
        }
        return m_debugData.get();
    }

    // Handles keep open connections and options, so two downloads may share one only if host, TLS
    // settings and proxy agree. A setting that affects the connection has to become part of this
    // key. For host h1 with TLS, the system store, no files, minimum version 2 and no flags, the
    // second line reads tls|system||||2||||.
    std::string TolvaResultFileDownloadHandler::MakeHandlePoolKey() const
    {
        const TolvaSettings& settings = *m_context.m_executionContext->m_settings;
        const DriverSupport::DSSSLSettings& ssl = m_sslSettings;
        std::string key = m_hostName;
        key += '\n';
        key += ssl.m_enableSSL ? "tls" : "plain";
        key += ssl.m_useSystemTrustStore ? "|system|" : "|file|";
        key += ssl.m_trustedCaCertsPemFile + "|" + ssl.m_clientCertFile + "|" + ssl.m_clientPrivateKeyFile;
        key += "|" + std::to_string(ssl.m_minTlsVersion);
        // A flag that is off still adds its separator, so each flag keeps its place and two
        // different settings do not yield the same text.
        key += ssl.m_allowSelfSigned ? "|self" : "|";
        key += ssl.m_allowInvalidCaCert ? "|invalidca" : "|";
        key += ssl.m_checkCertRevocation ? "|revocation" : "|";
        key += ssl.m_acceptUndeterminedRevocation ? "|undetermined" : "|";
        if (settings.m_proxySettings)
        {
            const DriverSupport::Proxy& proxy = *settings.m_proxySettings;
            key += '\n' + proxy.ToString(false) + "|" + std::to_string(proxy.GetAuthType()) + "|" + proxy.GetUser() + "|" +
                   proxy.GetNonProxyHosts();
        }
        return key;
    }

    // Waits for the download, then moves the buffer out; a second call returns a null pointer. The
    // outcome is not checked here, so ask IsFileDownloadedSuccessfully first: after a failure the
    // buffer may be empty or incomplete.
    std::unique_ptr<std::string> TolvaResultFileDownloadHandler::TakeFile()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_context.m_executionContext->m_logger, DOWNLOAD_HANDLER_NAMESPACE,
                                    DOWNLOAD_HANDLER_CLASS);
        WaitForDownloadCompletionAndThrowIfNotCompleted();
        return std::move(m_context.m_fileData);
    }

    // True both when the link was too old before the request and when the HTTP status was taken as
    // expiry. Like the getters below, it waits first, because the download's thread writes the
    // flag.
    bool TolvaResultFileDownloadHandler::IsDownloadLinkExpired()
    {
        WaitForDownloadCompletionAndThrowIfNotCompleted();
        return m_context.m_isDownloadLinkExpired;
    }

    bool TolvaResultFileDownloadHandler::IsFileDownloadedSuccessfully()
    {
        WaitForDownloadCompletionAndThrowIfNotCompleted();
        return m_context.m_isFileDownloadedSuccessfully;
    }

    // True only if a transfer was running when the cancel flag was noticed; a download that failed
    // before its request does not set it.
    bool TolvaResultFileDownloadHandler::IsOperationCancelled()
    {
        WaitForDownloadCompletionAndThrowIfNotCompleted();
        return m_context.m_isOperationCancelled;
    }

    // True only when the straggler budget ran out while synchronous fallback was enabled;
    // otherwise the same failure shows as an ordinary error.
    bool TolvaResultFileDownloadHandler::IsStragglerRetriesExceeded()
    {
        WaitForDownloadCompletionAndThrowIfNotCompleted();
        return m_context.m_isStragglerRetriesExceeded;
    }

    // Returns at once for a synchronous download or one never posted, since nobody would raise the
    // semaphore. Otherwise it blocks until Run has finished. It may be called repeatedly, and a
    // second caller waits at the lock until the first is done.
    void TolvaResultFileDownloadHandler::WaitForDownloadCompletion()
    {
        if (!m_context.m_isAsyncDownload || (nullptr == m_pool.load()))
        {
            return;
        }
        Support::CriticalSectionLock lock(m_context.m_waitLock);
        // The one post is taken even when the flag is already set: until it is taken, the
        // download's thread may still be posting, and the handler must not go away.
        if (!m_context.m_isCompletionTaken)
        {
            // There is just one post per download, so a second Down would block forever; the flag
            // below prevents it.
            m_context.m_completionSemaphore.Down();
            m_context.m_isCompletionTaken = true;
        }
    }

    // Throws when there is nothing to wait for and the download has not run, such as a synchronous
    // handler whose Run was not called yet. This keeps the getters from returning flags that
    // nobody has set.
    void TolvaResultFileDownloadHandler::WaitForDownloadCompletionAndThrowIfNotCompleted()
    {
        WaitForDownloadCompletion();
        if (!m_context.m_isDownloadCompleted.load())
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                          kelvo_wstring(u"TolvaResultFileDownloadNotCompletedError"),
                                          {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(m_context.m_fileGuid))});
        }
    }

    // Only sets the flag and does not wait, so many downloads can be told to stop before the first
    // is waited for. The download notices it on starting or at its next progress call.
    void TolvaResultFileDownloadHandler::RequestStop()
    {
        m_context.m_isStopRequested.store(true);
    }

    // Requests the stop first, then tries to take the task out of the queue, and waits only if it
    // has already left it. After it returns, no pool thread uses the handler any more. Repeated
    // calls do no harm.
    void TolvaResultFileDownloadHandler::StopDownload()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_context.m_executionContext->m_logger, DOWNLOAD_HANDLER_NAMESPACE,
                                    DOWNLOAD_HANDLER_CLASS);
        RequestStop();
        Support::ThreadPool* const pool = m_pool.load();
        if (!m_context.m_isAsyncDownload || (nullptr == pool))
        {
            // Synchronous downloads ran inline; one never queued is never waited for.
            return;
        }
        {
            Support::CriticalSectionLock lock(m_context.m_waitLock);
            // Someone has already waited for the end of this download, so the handler is no longer
            // in use by the pool.
            if (m_context.m_isCompletionTaken)
            {
                return;
            }
            // Still queued: it leaves the queue and never runs, so nothing is waited for.
            if (pool->RemoveTask(this))
            {
                // Does what Run would have done, as it will not be called any more. No post will
                // come either, so the completion is marked as taken and later getters return at
                // once.
                m_context.m_isStopped = true;
                m_context.m_hasError = true;
                m_context.m_isDownloadCompleted.store(true);
                m_context.m_isCompletionTaken = true;
                return;
            }
        }
        // Called after the block above has released m_waitLock, because the wait takes that lock
        // itself.
        WaitForDownloadCompletion();
    }

    void TolvaResultFileDownloadHandler::LogCurlInfo(Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DOWNLOAD_HANDLER_NAMESPACE, DOWNLOAD_HANDLER_CLASS);
        DriverSupport::DSCURLUtils::LogCURLVersionInfo(in_logger);
    }
}

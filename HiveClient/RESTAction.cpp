/*
 * Runs HTTP requests on one libcurl easy handle and turns failed transfers and unwanted statuses
 * into ErrorException. TLS, proxy and login options are put on the handle first and stay until
 * Reset wipes them. A verb method then picks where the response goes and enters DoActionWithRetry,
 * which calls DoAction once per attempt. DoAction sets headers, URL and callbacks, performs the
 * transfer and detaches the handle from its own stack frame. The request body survives failed
 * attempts and is cleared by a success or by Reset.
 */
#include "HiveClient/RESTAction.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-driversupport/Source/SSL/DSCURLSSLUtils.h"
#include "shared-driversupport/Source/SSL/DSCURLUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::Tolva
{
    // Owns the descriptor of a file being uploaded and closes it when it goes out of scope.
    // Copying is deleted because two owners would close the same descriptor twice. The value -1
    // means not opened, since 0 is a valid descriptor.
    struct RESTUploadSource
    {
        int m_fd = -1;
        // The read position is kept here and not in the descriptor, so setting it to 0 is enough
        // to send the file again.
        off_t m_offset = 0;
        std::int64_t m_size = 0;

        RESTUploadSource() = default;
        RESTUploadSource(const RESTUploadSource&) = delete;
        RESTUploadSource& operator=(const RESTUploadSource&) = delete;
        ~RESTUploadSource()
        {
            if (0 <= m_fd)
            {
                ::close(m_fd);
            }
        }
    };

    namespace
    {
        constexpr const char* REST_ACTION_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* REST_ACTION_LOG_CLASS = "RESTAction";
        constexpr const char* REST_ACTION_LOCATION_PREFIX = "Location: ";

        // What the write callback needs for one transfer. With m_stream set, chunks go there and
        // neither the sink nor the size limit is used; otherwise m_sink must be valid.
        struct RESTActionWriteState
        {
            std::string* m_sink;
            bool* m_tooLarge;
            const RESTAction::BodyStream* m_stream;
        };

        size_t RESTActionWriteCallback(char* in_data, size_t in_size, size_t in_count, void* io_state)
        {
            RESTActionWriteState& state = *static_cast<RESTActionWriteState*>(io_state);
            const size_t bytes = in_size * in_count;
            if (nullptr != state.m_stream)
            {
                // Returning less than given aborts the transfer.
                return state.m_stream->m_write(in_data, bytes) ? bytes : 0;
            }
            // Tested before appending, so the sink never grows past the limit; a body of exactly
            // MAX_RESPONSE_BYTES is still accepted.
            if ((state.m_sink->size() + bytes) > RESTAction::MAX_RESPONSE_BYTES)
            {
                // Returning less than given aborts the transfer: a runaway body never fills memory.
                *state.m_tooLarge = true;
                // libcurl reports only a write error for this, so the flag set above lets DoAction
                // name the real cause.
                return 0;
            }
            state.m_sink->append(in_data, bytes);
            return bytes;
        }

        int RESTActionProgressCallback(void* in_check, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
        {
            // Nothing may leave a libcurl callback: a check that fails aborts too.
            try
            {
                // True from the check means stop: a non-zero return makes libcurl end the transfer
                // with an error, which DoAction then raises.
                return (*static_cast<const RESTAction::AbortCheck*>(in_check))() ? 1 : 0;
            }
            catch (...)
            {
                // Aborting the transfer is the answer a failed check gives libcurl.
                return 1;
            }
        }

        // libcurl calls this for each header line, without a terminating zero, hence the copy by
        // length. With several Location lines, as in a chain of redirects, the last one stays.
        size_t RESTActionHeaderCallback(char* in_data, size_t in_size, size_t in_count, void* io_location)
        {
            const size_t bytes = in_size * in_count;
            const std::string line(in_data, bytes);
            const std::string prefix(REST_ACTION_LOCATION_PREFIX);
            if ((line.size() >= prefix.size()) && (0 == line.compare(0, prefix.size(), prefix)))
            {
                std::string value = line.substr(prefix.size());
                // The line arrives with its line ending, which must not become part of the stored
                // address.
                while (!value.empty() && (('\r' == value.back()) || ('\n' == value.back())))
                {
                    value.pop_back();
                }
                *static_cast<std::string*>(io_location) = value;
            }
            // Anything other than the full count would make libcurl abort the transfer, so lines
            // of no interest are acknowledged too.
            return bytes;
        }

        size_t RESTActionReadCallback(char* out_buffer, size_t in_size, size_t in_count, void* io_source)
        {
            // Reads from a cursor over the body, never from the body itself: a retried PUT
            // sends the whole body again.
            auto& source = *static_cast<std::pair<const std::string*, size_t>*>(io_source);
            const size_t left = source.first->size() - source.second;
            // A 10-byte body read through a 4-byte buffer goes out as 4, 4 and 2 bytes; a further
            // call returns 0, which libcurl takes as the end of the data.
            const size_t bytes = std::min(left, in_size * in_count);
            std::copy_n(source.first->data() + source.second, bytes, out_buffer);
            source.second += bytes;
            return bytes;
        }

        size_t RESTActionFileReadCallback(char* out_buffer, size_t in_size, size_t in_count, void* io_source)
        {
            auto& source = *static_cast<RESTUploadSource*>(io_source);
            ssize_t read = -1;
            do
            {
                // pread takes the position as an argument and leaves the descriptor's own offset
                // alone. A read interrupted by a signal is simply repeated.
                read = ::pread(source.m_fd, out_buffer, in_size * in_count, source.m_offset);
            } while ((read < 0) && (EINTR == errno));
            if (read < 0)
            {
                // A negative count cannot be returned through size_t, so a failed read aborts the
                // transfer explicitly; 0 means the end of the file.
                return CURL_READFUNC_ABORT;
            }
            source.m_offset += read;
            return static_cast<size_t>(read);
        }

        [[noreturn]] void RESTActionCannotOpen(const std::string& in_path, const Support::kelvo_wstring& in_reason)
        {
            Support::FileError::Throw(u"CannotOpenFile", {Support::kelvo_wstring::CreateFromUTF8(in_path), in_reason});
        }

        /// Opens the file to upload once: never through a link (a link swapped in after the
        /// path was checked is refused), a regular file, and the very file the path names (a
        /// folder on the way swapped for a link would lead elsewhere).
        void RESTActionOpenUpload(const std::string& in_path, RESTUploadSource& out_source)
        {
            int fd = -1;
            do
            {
                // O_NOFOLLOW guards only the last part of the path, which is why the opened name
                // is compared further down. O_CLOEXEC keeps the descriptor out of programs the
                // process starts.
                fd = ::open(in_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            } while ((fd < 0) && (EINTR == errno));
            if (fd < 0)
            {
                RESTActionCannotOpen(in_path, Support::FileError::WideErrorText(errno));
            }
            // Handed over before the checks, so the destructor of RESTUploadSource closes the file
            // when one of them throws.
            out_source.m_fd = fd;
            struct stat info{};
            // Asks the open descriptor, not the path, so the answer concerns the very file that
            // will be read.
            if ((0 != ::fstat(fd, &info)) || !S_ISREG(info.st_mode))
            {
                RESTActionCannotOpen(in_path, Support::kelvo_wstring(u"not a regular file"));
            }
            // The size taken now is announced as the length of the upload on each attempt.
            out_source.m_size = static_cast<std::int64_t>(info.st_size);
            char opened[PATH_MAX + 1] = {};
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t length = ::readlink(link.c_str(), opened, PATH_MAX);
            // The link shows the resolved absolute path, so in_path must already have that form: a
            // relative name, a ".." or a linked folder makes the texts differ and the file is
            // refused. readlink writes no terminating zero, hence the use of the length.
            if ((length <= 0) || (in_path != std::string(opened, static_cast<std::size_t>(length))))
            {
                RESTActionCannotOpen(in_path, Support::kelvo_wstring(u"the file opened is not the file named"));
            }
        }

        bool RESTActionHasLineBreak(const std::string& in_value)
        {
            return std::string::npos != in_value.find_first_of("\r\n");
        }

        // Owns the header list of one attempt and frees it on each way out of DoAction, including
        // a throw.
        struct RESTActionHeaderList
        {
            curl_slist* m_list = nullptr;
            ~RESTActionHeaderList()
            {
                curl_slist_free_all(m_list);
            }
            bool Add(const std::string& in_line)
            {
                // curl_slist_append copies the text. On failure it returns null and leaves the old
                // list intact, so m_list is replaced only after success and the destructor can
                // still free the earlier lines.
                curl_slist* next = curl_slist_append(m_list, in_line.c_str());
                if (nullptr == next)
                {
                    return false;
                }
                m_list = next;
                return true;
            }
        };
    }

    // The retry policy and the extra headers are kept as pointers, so both must outlive the
    // action; null means no retries or no extra lines. The timeout applies to each attempt, not to
    // the retries together. Waiting goes through m_sleeper, by default a real sleep.
    RESTAction::RESTAction(const std::string& in_url,
                           const std::string& in_label,
                           Support::ILogger* in_logger,
                           std::int32_t in_timeoutMs,
                           bool in_followLocation,
                           bool in_verbose,
                           const RESTRetryPolicy* in_retryPolicy,
                           const std::vector<std::string>* in_extraHeaders)
        : m_retryPolicy(in_retryPolicy),
          m_extraHeaders(in_extraHeaders),
          m_url(in_url),
          m_label(in_label),
          m_curl(curl_easy_init()),
          m_logger(in_logger),
          m_timeoutMs(in_timeoutMs),
          m_followLocation(in_followLocation),
          m_sleeper([](std::int64_t in_seconds) { std::this_thread::sleep_for(std::chrono::seconds(in_seconds)); })
    {
        if (nullptr == m_curl)
        {
            ThrowRESTError(curl_easy_strerror(CURLE_FAILED_INIT));
        }
        if (in_verbose)
        {
            m_debugContext = std::make_unique<DriverSupport::DSCURLDebugCallbackData>();
            m_debugContext->m_logger = in_logger;
            // Credentials and the server's cookies never reach the log.
            m_debugContext->m_sensitiveHeaderNames = &DriverSupport::DSCURLUtils::GetSensitiveHeaderNames();
            m_debugContext->m_isLogDataSizeOnly = false;
        }
        try
        {
            ApplyDefaults();
        }
        catch (...)
        {
            // The destructor does not run for an object whose constructor throws, so the handle
            // has to be released here.
            curl_easy_cleanup(m_curl);
            throw;
        }
    }

    RESTAction::~RESTAction()
    {
        // The handle goes first because it may still refer to the proxy header list, which libcurl
        // does not copy.
        curl_easy_cleanup(m_curl);
        curl_slist_free_all(m_proxyHeaders);
    }

    // Sets the options a fresh handle needs. It runs from the constructor and again from Reset, so
    // an option that must survive Reset belongs here.
    void RESTAction::ApplyDefaults()
    {
        // Cleared first, so that a failing option below is reported by Check as a plain REST error
        // and not through TLS settings that no longer apply.
        m_sslEnabled = false;
        // An https request without TLS settings still checks the server against the default
        // trust store.
        Check(curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L));
        Check(curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L));
        // Only the two web schemes are spoken, first request and redirects alike.
        Check(curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https"));
        Check(curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
        Check(curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, m_followLocation ? 1L : 0L));
        Check(curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, MAX_REDIRECTS));
        if (m_debugContext)
        {
            Check(curl_easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &DriverSupport::DSCURLUtils::DSCURLDebugCallback));
            Check(curl_easy_setopt(m_curl, CURLOPT_DEBUGDATA, m_debugContext.get()));
            Check(curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 1L));
        }
        // Keeps libcurl from using signals for its time-outs, which would be process-wide and
        // unsuitable for a library in a threaded program.
        Check(curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L));
        // Zero or a negative value sets no limit on the whole transfer.
        if (0 < m_timeoutMs)
        {
            Check(curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeoutMs)));
        }
    }

    // Does not return on a failure code: with TLS configured the standardized error gets the first
    // chance to throw, and whatever it lets through ends in ThrowRESTError.
    void RESTAction::Check(CURLcode in_code)
    {
        if (CURLE_OK != in_code)
        {
            if (m_sslEnabled)
            {
                DriverSupport::DSCURLSSLUtils::CheckAndThrowStandardizedError(in_code, m_sslSettings, m_logger,
                                                                             curl_easy_strerror(in_code), m_curl);
            }
            ThrowRESTError(curl_easy_strerror(in_code));
        }
    }

    void RESTAction::ThrowRESTError(const std::string& in_detail)
    {
        KELVO_LOG_ERROR(m_logger, REST_ACTION_LOG_NAMESPACE, REST_ACTION_LOG_CLASS, "REST request failed: %s",
                        in_detail.c_str());
        throw Support::ErrorException(
            Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaRESTErr"),
            {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(m_label)),
             Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(in_detail))});
    }

    void RESTAction::ConfigureSSL(const DriverSupport::DSSSLSettings& in_settings)
    {
        // With TLS settings off, the checks of ApplyDefaults stay in force for any https address.
        if (!in_settings.m_enableSSL)
        {
            return;
        }
        // Copied into the member because the handle keeps a pointer to it for SslCtxFunction,
        // which runs during the transfer, after the caller's object may be gone.
        m_sslSettings = in_settings;
        // Set before the options, so that a failure from here on is reported as a TLS error.
        m_sslEnabled = true;
        Check(curl_easy_setopt(m_curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1)));
        Check(curl_easy_setopt(m_curl, CURLOPT_SSL_CTX_FUNCTION, &DriverSupport::DSCURLSSLUtils::SslCtxFunction));
        Check(curl_easy_setopt(m_curl, CURLOPT_SSL_CTX_DATA, &m_sslSettings));
        Check(curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L));
        // CAINFO is set only for a named file that is to be used; otherwise libcurl's own default
        // stays.
        if (!m_sslSettings.m_useSystemTrustStore && !m_sslSettings.m_trustedCaCertsPemFile.empty())
        {
            Check(curl_easy_setopt(m_curl, CURLOPT_CAINFO, m_sslSettings.m_trustedCaCertsPemFile.c_str()));
        }
        // 2 requires the certificate to match the host name and 0 drops that check only; the
        // certificate chain is still verified.
        Check(curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, m_sslSettings.m_allowHostNameCnMismatch ? 0L : 2L));
    }

    void RESTAction::ConfigureProxy(const DriverSupport::Proxy* in_proxy,
                                    DriverSupport::IDSKerberosTokenFactory* in_tokenFactory)
    {
        if (nullptr == in_proxy)
        {
            return;
        }
        const std::string url = in_proxy->ToString(false);
        Check(curl_easy_setopt(m_curl, CURLOPT_PROXY, url.c_str()));
        // Tunnels plain http through CONNECT as well, not only https.
        Check(curl_easy_setopt(m_curl, CURLOPT_HTTPPROXYTUNNEL, 1L));
        // The starting choice; type 1 narrows it to Basic below.
        Check(curl_easy_setopt(m_curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY)));
        switch (in_proxy->GetAuthType())
        {
            case 1:
                // Basic is what the settings name: sent with the first CONNECT instead of after
                // a refusal that many proxies answer by closing the connection.
                Check(curl_easy_setopt(m_curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC)));
                // Separate fields: a ":" in the user name cannot shift the split.
                Check(curl_easy_setopt(m_curl, CURLOPT_PROXYUSERNAME, in_proxy->GetUser().c_str()));
                Check(curl_easy_setopt(m_curl, CURLOPT_PROXYPASSWORD, in_proxy->GetPassword().c_str()));
                break;
            case 2:
            {
                // The token can come only from the factory, so a missing one is refused before any
                // header is built.
                if (nullptr == in_tokenFactory)
                {
                    ThriftExtension::ThrowTEError(u"TEProxyKrbTokenFactoryNotInitialized");
                }
                std::string token;
                DriverSupport::DSCryptoUtils::GetBase64KerberosToken(*in_tokenFactory, token);
                curl_slist* headers = curl_slist_append(nullptr, ("Proxy-Authorization: Negotiate " + token).c_str());
                if (nullptr == headers)
                {
                    ThrowRESTError(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
                }
                curl_slist_free_all(m_proxyHeaders);
                // libcurl keeps the pointer and does not copy the list, so the member must hold it
                // until Reset or the destructor.
                m_proxyHeaders = headers;
                // Separate lists keep the proxy token out of the headers sent to the target
                // server.
                Check(curl_easy_setopt(m_curl, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE)));
                Check(curl_easy_setopt(m_curl, CURLOPT_PROXYHEADER, m_proxyHeaders));
                break;
            }
            default:
                break;
        }
        if (!in_proxy->GetNonProxyHosts().empty())
        {
            Check(curl_easy_setopt(m_curl, CURLOPT_NOPROXY, in_proxy->GetNonProxyHosts().c_str()));
        }
    }

    // User and password are separate options, so a colon in the name is harmless, and naming Basic
    // alone lets libcurl send them with the first request. The login is lost on Reset.
    void RESTAction::SetBasicAuth(const std::string& in_user, const std::string& in_password)
    {
        Check(curl_easy_setopt(m_curl, CURLOPT_USERNAME, in_user.c_str()));
        Check(curl_easy_setopt(m_curl, CURLOPT_PASSWORD, in_password.c_str()));
        Check(curl_easy_setopt(m_curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)));
    }

    // Stored for the next verb call: POST and PUT send it as the body, while GET appends it to the
    // URL as the query. DELETE and file uploads do not read it.
    void RESTAction::SetRequestBody(const std::string& in_body)
    {
        m_requestBody = in_body;
    }

    // Prepares the action for another path under the same base URL. TLS, proxy and login options
    // are gone afterwards and must be configured again; the retry policy, extra headers and
    // time-out stay.
    void RESTAction::Reset(const std::string& in_path)
    {
        m_requestBody.clear();
        // Before the list below is freed, so the handle never refers to released proxy headers.
        curl_easy_reset(m_curl);
        curl_slist_free_all(m_proxyHeaders);
        m_proxyHeaders = nullptr;
        ApplyDefaults();
        m_location.clear();
        m_responseCode = 0;
        m_path = in_path;
    }

    // For example, "a b" becomes "a%20b". The text libcurl returns is its own allocation, so it is
    // copied and given back with curl_free.
    std::string RESTAction::UrlEncode(const std::string& in_text)
    {
        char* escaped = curl_easy_escape(m_curl, in_text.data(), static_cast<int>(in_text.size()));
        if (nullptr == escaped)
        {
            ThrowRESTError(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        }
        std::string result(escaped);
        curl_free(escaped);
        return result;
    }

    void RESTAction::Get(std::string& out_response)
    {
        out_response.clear();
        // The body goes straight into the caller's string. The pointer stays set after the call,
        // which does no harm because each verb method chooses m_sink anew.
        m_sink = &out_response;
        DoActionWithRetry(REST_GET, "*/*", "", true);
    }

    // Hands the body to the caller chunk by chunk, without the size limit. The status is known
    // only after the transfer, so the body of an error answer reaches m_write too, and m_restart
    // is called before each attempt.
    void RESTAction::GetStreamed(const BodyStream& in_stream)
    {
        m_sink = nullptr;
        m_stream = &in_stream;
        try
        {
            DoActionWithRetry(REST_GET, "*/*", "", true);
        }
        catch (...)
        {
            // Cleared on both ways out: the write callback prefers m_stream, so a leftover pointer
            // would draw the next response into a stream that may no longer exist.
            m_stream = nullptr;
            throw;
        }
        m_stream = nullptr;
    }

    void RESTAction::Post(const std::string& in_contentType, const std::string& in_accept)
    {
        m_response.clear();
        m_sink = &m_response;
        DoActionWithRetry(REST_POST, in_contentType, in_accept, true);
    }

    void RESTAction::Put(const std::string& in_contentType, const std::string& in_accept)
    {
        // No sink: DoAction reads the response into a scratch string and drops it, still under the
        // size limit.
        m_sink = nullptr;
        DoActionWithRetry(REST_PUT, in_contentType, in_accept, true);
    }

    void RESTAction::Delete()
    {
        m_sink = nullptr;
        DoActionWithRetry(REST_DELETE, "*/*", "*/*", true);
    }

    void RESTAction::Upload(const std::string& in_contentType, const std::string& in_accept, const std::string& in_filePath)
    {
        m_sink = nullptr;
        // Lives in this frame and is opened once for all attempts, so a retry reads the same file
        // even if the path has since come to name another.
        RESTUploadSource source;
        RESTActionOpenUpload(in_filePath, source);
        m_upload = &source;
        try
        {
            DoActionWithRetry(REST_UPLOAD, in_contentType, in_accept, true);
        }
        catch (...)
        {
            m_upload = nullptr;
            throw;
        }
        m_upload = nullptr;
    }

    void RESTAction::DoActionWithRetry(int in_type, const std::string& in_contentType, const std::string& in_accept,
                                       bool in_notFoundIsError)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, REST_ACTION_LOG_NAMESPACE, REST_ACTION_LOG_CLASS);
        if ((nullptr == m_retryPolicy) || m_retryPolicy->m_retriableCodes.empty())
        {
            DoAction(in_type, in_contentType, in_accept, in_notFoundIsError);
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        std::int64_t waitedMilliseconds = 0;
        // Starting from an interval of 2, the waits run 2, 4, 8 and so on up to the cap; an
        // interval of 0 stays 0 when doubled.
        std::int64_t wait = std::clamp<std::int64_t>(m_retryPolicy->m_retryInterval, 0, MAX_RETRY_WAIT_SECONDS);
        for (int attempt = 1;; ++attempt)
        {
            try
            {
                DoAction(in_type, in_contentType, in_accept, in_notFoundIsError);
                return;
            }
            catch (const Support::ErrorException&)
            {
                const std::vector<std::string>& codes = m_retryPolicy->m_retriableCodes;
                // The status is compared as text, so 503 matches the entry "503". A transfer that
                // failed before a status arrived leaves 0 and is retried only if the list holds
                // "0".
                if (codes.end() == std::find(codes.begin(), codes.end(), std::to_string(m_responseCode)))
                {
                    throw;
                }
                // Without a budget the attempts are counted instead, so a server that stays
                // busy cannot hold the caller forever.
                if ((0 == m_retryPolicy->m_retryTimeout) && (attempt >= MAX_ATTEMPTS_WITHOUT_BUDGET))
                {
                    throw;
                }
                curl_off_t retryAfter = 0;
                if (CURLE_OK != curl_easy_getinfo(m_curl, CURLINFO_RETRY_AFTER, &retryAfter))
                {
                    retryAfter = 0;
                }
                std::int64_t sleepSeconds = wait;
                // A wait named by the server replaces the own one for this round, capped, and does
                // not advance the doubling.
                if (0 < retryAfter)
                {
                    sleepSeconds = std::min<std::int64_t>(retryAfter, MAX_RETRY_WAIT_SECONDS);
                }
                else
                {
                    wait = std::min<std::int64_t>(wait * 2, MAX_RETRY_WAIT_SECONDS);
                }
                if (0 < m_retryPolicy->m_retryTimeout)
                {
                    // The budget is in milliseconds. The time spent counts at least the waits
                    // already taken (a sleeper need not take real time).
                    const std::int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now() - start)
                                                     .count();
                    const std::int64_t spent = std::max(elapsed, waitedMilliseconds);
                    // With a budget of 10000 and an interval of 2, quick failures wait 2 and then
                    // 4 seconds. The third would wait 8, and 6000 + 8000 exceeds 10000, so its
                    // error is raised at once instead of after a useless sleep.
                    if ((spent + sleepSeconds * 1000) > m_retryPolicy->m_retryTimeout)
                    {
                        throw;
                    }
                }
                waitedMilliseconds += sleepSeconds * 1000;
                KELVO_LOG_DEBUG(m_logger, REST_ACTION_LOG_NAMESPACE, REST_ACTION_LOG_CLASS,
                                "Status %ld is retriable; retrying in %lld seconds.", m_responseCode,
                                static_cast<long long>(sleepSeconds));
                m_sleeper(sleepSeconds);
            }
        }
    }

    void RESTAction::DoAction(int in_type, const std::string& in_contentType, const std::string& in_accept,
                              bool in_notFoundIsError)
    {
        // The range test relies on REST_DELETE being the lowest value and REST_UPLOAD the highest.
        // A new type inside the range needs its own case below, as the default branch treats it as
        // a file upload.
        if ((in_type < REST_DELETE) || (in_type > REST_UPLOAD))
        {
            throw Support::ErrorException(
                Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaUnknownHttpRequestType"),
                {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(std::to_string(in_type)))});
        }
        // A status of an earlier attempt must not stand for a transfer that got none.
        m_responseCode = 0;
        m_location.clear();

        RESTActionHeaderList headers;
        std::vector<std::string> lines{"Content-Type: " + in_contentType, "Accept: " + in_accept};
        if (nullptr != m_extraHeaders)
        {
            lines.insert(lines.end(), m_extraHeaders->begin(), m_extraHeaders->end());
        }
        for (const std::string& line : lines)
        {
            if (RESTActionHasLineBreak(line))
            {
                // A line break in a value would start a header or request of its own.
                ThrowRESTError("header value contains a line break");
            }
            if (!headers.Add(line))
            {
                ThrowRESTError(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
            }
        }

        Check(curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &RESTActionHeaderCallback));
        Check(curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &m_location));

        std::string url = m_url + m_path;
        if ((REST_GET == in_type) && !m_requestBody.empty())
        {
            // The text is added as it is, so the caller must have escaped its values, for instance
            // with UrlEncode.
            url += "?" + m_requestBody;
        }
        Check(curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str()));

        // Created anew in each call, so a repeated PUT starts at the first byte.
        std::pair<const std::string*, size_t> putSource(&m_requestBody, 0);
        switch (in_type)
        {
            case REST_DELETE:
                Check(curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, "DELETE"));
                break;
            case REST_GET:
                // Removes a "DELETE" left on the handle by an earlier request, which would
                // otherwise replace the method word of this one.
                Check(curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, nullptr));
                Check(curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L));
                break;
            case REST_POST:
                Check(curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, nullptr));
                Check(curl_easy_setopt(m_curl, CURLOPT_POST, 1L));
                // libcurl keeps this pointer without copying, so m_requestBody must not change
                // until the transfer is over. The explicit size below lets a body with zero bytes
                // go out whole.
                Check(curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, m_requestBody.c_str()));
                Check(curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE,
                                       static_cast<curl_off_t>(m_requestBody.size())));
                break;
            case REST_PUT:
                Check(curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, nullptr));
                Check(curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L));
                Check(curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, &RESTActionReadCallback));
                Check(curl_easy_setopt(m_curl, CURLOPT_READDATA, &putSource));
                Check(curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE,
                                       static_cast<curl_off_t>(m_requestBody.size())));
                break;
            default:
                if (nullptr == m_upload)
                {
                    ThrowRESTError("no file to upload");
                }
                // Each attempt sends the file from its start.
                m_upload->m_offset = 0;
                Check(curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, nullptr));
                Check(curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L));
                Check(curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, &RESTActionFileReadCallback));
                Check(curl_easy_setopt(m_curl, CURLOPT_READDATA, m_upload));
                Check(curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(m_upload->m_size)));
                break;
        }

        std::string scratch;
        m_bodyTooLarge = false;
        RESTActionWriteState writeState{(nullptr != m_sink) ? m_sink : &scratch, &m_bodyTooLarge, m_stream};
        // Drops what an earlier attempt received, so the error body of a failed try is not joined
        // to the final answer.
        writeState.m_sink->clear();
        if (nullptr != m_stream)
        {
            m_stream->m_restart();
        }
        Check(curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &RESTActionWriteCallback));
        Check(curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &writeState));
        Check(curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers.m_list));
        if (m_isHttpsOnly)
        {
            // Narrows the pair of schemes set by ApplyDefaults, for redirects too, and is applied
            // on each attempt, so it also holds after Reset.
            Check(curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "https"));
            Check(curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
        }
        if (m_abortCheck)
        {
            Check(curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &RESTActionProgressCallback));
            Check(curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, &m_abortCheck));
            // libcurl calls the progress function only when progress reporting is switched on.
            Check(curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L));
        }

        const CURLcode performed = curl_easy_perform(m_curl);
        // The handle must not keep pointers into this frame.
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_READDATA, nullptr);
        // The results of these calls are not checked, so that they cannot hide the outcome of the
        // transfer, which is examined next.
        curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 0L);
        // Tested before the transfer code, because stopping an oversized body also makes the
        // transfer fail, with a less telling message.
        if (m_bodyTooLarge)
        {
            ThrowRESTError("response body exceeds " + std::to_string(MAX_RESPONSE_BYTES) + " bytes");
        }
        Check(performed);
        // Reached only after a completed transfer; a failed one keeps the 0 set above, which the
        // retry loop looks up.
        Check(curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &m_responseCode));

        // 307 counts as success so that the caller can use the address kept in m_location. 404
        // passes only when the caller asked for that; the verb methods above do not.
        const bool success = ((200 <= m_responseCode) && (m_responseCode <= 299)) || (307 == m_responseCode) ||
                             ((404 == m_responseCode) && !in_notFoundIsError);
        if (!success)
        {
            ThrowRESTError(std::to_string(m_responseCode));
        }
        // Cleared only on success: after a failure the retry loop still needs the body for the
        // next attempt.
        m_requestBody.clear();
    }
}

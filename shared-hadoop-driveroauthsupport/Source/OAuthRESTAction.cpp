#include "shared-hadoop-driveroauthsupport/Source/OAuthRESTAction.h"

#include <algorithm>
#include <thread>

#include "Support/ILogger.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-driversupport/Source/SSL/DSCURLSSLUtils.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const char* OAUTH_REST_ACTION_CLASS = "OAuthRESTAction";
        constexpr const char* OAUTH_REST_COMPONENT = "DriverOAuthSupport";

        /// The real clock: steady time and a sleep of the calling thread.
        class SteadyRetryClock : public IOAuthRetryClock
        {
        public:
            std::chrono::steady_clock::time_point Now() override
            {
                return std::chrono::steady_clock::now();
            }

            void Sleep(std::chrono::seconds in_duration) override
            {
                std::this_thread::sleep_for(in_duration);
            }
        };

        IOAuthRetryClock& GetSteadyRetryClock()
        {
            // Never destroyed: it has no state, and requests may run while the process ends.
            static IOAuthRetryClock* const s_clock = new SteadyRetryClock();
            return *s_clock;
        }

        /// Where the write callback collects the body; it stops the transfer at the limit.
        struct OAuthResponseSink
        {
            std::string* m_body;
            bool m_tooLarge = false;
        };

        std::size_t OAuthWriteCallback(char* in_data, std::size_t in_size, std::size_t in_count, void* io_sink)
        {
            OAuthResponseSink& sink = *static_cast<OAuthResponseSink*>(io_sink);
            const std::size_t length = in_size * in_count;
            if (length > OAuthRESTAction::MAX_RESPONSE_BYTES - sink.m_body->size())
            {
                sink.m_tooLarge = true;
                return 0;
            }
            sink.m_body->append(in_data, length);
            return length;
        }

        std::size_t OAuthDiscardHeaderCallback(char*, std::size_t in_size, std::size_t in_count, void*)
        {
            return in_size * in_count;
        }

        /// Owns a libcurl header list.
        struct OAuthHeaderList
        {
            ~OAuthHeaderList()
            {
                curl_slist_free_all(m_list);
            }

            void Append(const std::string& in_line)
            {
                curl_slist* const list = curl_slist_append(m_list, in_line.c_str());
                if (nullptr == list)
                {
                    ThrowOAuthError(Support::DIAG_GENERAL_ERROR, u"OAuthAPIErr", {curl_easy_strerror(CURLE_OUT_OF_MEMORY)});
                }
                m_list = list;
            }

            curl_slist* m_list = nullptr;
        };

        /// A header line with a CR, LF or NUL would let a value start a header or a request
        /// of its own: such a line is refused before anything is sent.
        void CheckHeaderLine(const std::string& in_line)
        {
            if (std::string::npos != in_line.find_first_of(std::string("\r\n\0", 3)))
            {
                const std::size_t colon = in_line.find(':');
                ThrowOAuthError(Support::DIAG_GENERAL_ERROR, u"OAuthInvalidHTTPHeader",
                                {in_line.substr(0, std::min(colon, in_line.find_first_of(std::string("\r\n\0", 3))))});
            }
        }
    }

    OAuthRESTAction::OAuthRESTAction(
        const std::string& in_baseUrl,
        std::shared_ptr<DriverSupport::Proxy> in_proxySettings,
        DriverSupport::IDSKerberosTokenFactory* in_proxyKerberosTokenFactory,
        const DriverSupport::DSSSLSettings& in_sslSettings,
        Support::ILogger* in_log) :
        m_log(in_log),
        m_proxySettings(std::move(in_proxySettings)),
        m_proxyKerberosTokenFactory(in_proxyKerberosTokenFactory),
        m_sslSettings(in_sslSettings),
        m_baseUrl(in_baseUrl),
        m_curl(nullptr),
        m_httpCode(0),
        m_retryDelay(3),
        m_retryTimeout(120),
        m_verbose((nullptr != in_log) && (in_log->GetLogLevel() > Support::LOG_INFO)),
        m_allowPlainHttp(false),
        m_clock(nullptr),
        m_errorBuffer()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS);
        m_debugContext.m_logger = m_log;
        m_debugContext.m_sensitiveHeaderNames = &DriverSupport::DSCURLUtils::GetSensitiveHeaderNames();
        m_debugContext.m_isLogDataSizeOnly = true;
        m_userAgent = DriverSupport::DSProductSettings::BuildUserAgent(Support::kelvo_wstring(u""), Support::kelvo_wstring(u""))
                          .GetAsUTF8();
        m_curl = curl_easy_init();
        if (nullptr == m_curl)
        {
            ThrowOAuthError(Support::DIAG_GENERAL_ERROR, u"OAuthAPIErr", {curl_easy_strerror(CURLE_FAILED_INIT)});
        }
        try
        {
            Reset();
        }
        catch (...)
        {
            curl_easy_cleanup(m_curl);
            throw;
        }
    }

    OAuthRESTAction::~OAuthRESTAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS);
        curl_easy_cleanup(m_curl);
    }

    void OAuthRESTAction::SetRetryClock(IOAuthRetryClock* in_clock)
    {
        m_clock = in_clock;
    }

    void OAuthRESTAction::Check(CURLcode in_code, const DriverSupport::DSSSLSettings& in_transferSettings)
    {
        if (CURLE_OK == in_code)
        {
            return;
        }
        DriverSupport::DSCURLSSLUtils::CheckAndThrowStandardizedError(in_code, in_transferSettings, m_log,
                                                                       ('\0' == m_errorBuffer[0]) ? nullptr : m_errorBuffer,
                                                                       m_curl);
        ThrowOAuthError(Support::DIAG_GENERAL_ERROR, u"OAuthAPIErr", {curl_easy_strerror(in_code)});
    }

    void OAuthRESTAction::Reset()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS);
        m_body.clear();
        m_httpCode = 0;
        m_allowPlainHttp = false;
        curl_easy_reset(m_curl);
        Check(curl_easy_setopt(m_curl, CURLOPT_TCP_KEEPALIVE, 1L), m_sslSettings);
        if (m_verbose)
        {
            Check(curl_easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &DriverSupport::DSCURLUtils::DSCURLDebugCallback),
                  m_sslSettings);
            Check(curl_easy_setopt(m_curl, CURLOPT_DEBUGDATA, &m_debugContext), m_sslSettings);
            Check(curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 1L), m_sslSettings);
        }
        Check(curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &OAuthDiscardHeaderCallback), m_sslSettings);
    }

    void OAuthRESTAction::SetEndpoint(const std::string& in_path)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS);
        Reset();
        m_endpoint = in_path;
    }

    void OAuthRESTAction::SetAuthorizationHeader(const std::string& in_value)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS);
        m_authorizationHeader = in_value.empty() ? std::string() : ("Authorization: " + in_value);
    }

    void OAuthRESTAction::SetHeader(const std::vector<std::string>& in_headers)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS);
        m_extraHeaders = in_headers;
    }

    void OAuthRESTAction::Get(std::string& out_response)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS);
        Run(REQUEST_GET, "*/*", out_response);
    }

    void OAuthRESTAction::Post(const std::string& in_contentType, std::string& out_response)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS);
        Run(REQUEST_POST, in_contentType, out_response);
    }

    void OAuthRESTAction::Run(RequestKind in_kind, const std::string& in_contentType, std::string& out_response)
    {
        if (m_retriableCodes.empty())
        {
            DoAction(in_kind, in_contentType, out_response);
        }
        else
        {
            DoActionWithRetry(in_kind, in_contentType, out_response);
        }
    }

    void OAuthRESTAction::DoAction(RequestKind in_kind, const std::string& in_contentType, std::string& out_response)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS);
        // Each transfer records its handshake's verification status in a copy of its own.
        DriverSupport::DSSSLSettings transfer = m_sslSettings;
        m_errorBuffer[0] = '\0';
        std::string url = m_baseUrl + m_endpoint;
        if ((REQUEST_GET == in_kind) && !m_body.empty())
        {
            url += "?" + m_body;
        }
        const char* const protocols = m_allowPlainHttp ? "http" : "https";
        Check(curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer), transfer);
        Check(curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str()), transfer);
        // Only the scheme the endpoint needs, and no redirect: a token request never goes
        // anywhere but where it was sent, nor reads a local file.
        Check(curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, protocols), transfer);
        Check(curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols), transfer);
        Check(curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, 0L), transfer);
        Check(curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L), transfer);
        Check(curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_SECONDS), transfer);
        Check(curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, REQUEST_TIMEOUT_SECONDS), transfer);
        Check(curl_easy_setopt(m_curl, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4)), transfer);
        Check(curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L), transfer);
        Check(curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, transfer.m_allowHostNameCnMismatch ? 0L : 2L), transfer);
        if (transfer.m_useSystemTrustStore)
        {
            KELVO_LOG_DEBUG(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS, "Using truststore");
        }
        else
        {
            KELVO_LOG_DEBUG(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS, "Using pem file: %s",
                            transfer.m_trustedCaCertsPemFile.c_str());
            if (!transfer.m_trustedCaCertsPemFile.empty())
            {
                Check(curl_easy_setopt(m_curl, CURLOPT_CAINFO, transfer.m_trustedCaCertsPemFile.c_str()), transfer);
            }
        }

        out_response.clear();
        if (REQUEST_GET == in_kind)
        {
            Check(curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L), transfer);
            KELVO_LOG_INFO(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS, "Sending GET request to %s", url.c_str());
        }
        else if (REQUEST_POST == in_kind)
        {
            Check(curl_easy_setopt(m_curl, CURLOPT_POST, 1L), transfer);
            if (!m_body.empty())
            {
                Check(curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, m_body.c_str()), transfer);
                Check(curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size())),
                      transfer);
            }
            else
            {
                Check(curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0)), transfer);
            }
            KELVO_LOG_INFO(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS, "Sending POST request to %s", url.c_str());
        }
        else
        {
            ThrowOAuthError(Support::DIAG_GENERAL_ERROR, u"OAuthAPIUnknownRequestType",
                            {Support::NumberConverter::ConvertInt32ToString(in_kind)});
        }

        OAuthResponseSink sink{&out_response};
        Check(curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &OAuthWriteCallback), transfer);
        Check(curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink), transfer);

        OAuthHeaderList proxyHeaders;
        ConfigureProxy(proxyHeaders.m_list, transfer);

        OAuthHeaderList headers;
        std::vector<std::string> lines{"Content-Type: " + in_contentType};
        if (!m_authorizationHeader.empty())
        {
            lines.push_back(m_authorizationHeader);
        }
        lines.insert(lines.end(), m_extraHeaders.begin(), m_extraHeaders.end());
        for (const std::string& line : lines)
        {
            CheckHeaderLine(line);
            headers.Append(line);
        }
        Check(curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers.m_list), transfer);
        if (!m_userAgent.empty())
        {
            Check(curl_easy_setopt(m_curl, CURLOPT_USERAGENT, m_userAgent.c_str()), transfer);
        }

        KELVO_LOG_TRACE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS, "Send REST request.");
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        Check(curl_easy_setopt(m_curl, CURLOPT_SSL_CTX_DATA, &transfer), transfer);
        Check(curl_easy_setopt(m_curl, CURLOPT_SSL_CTX_FUNCTION, &DriverSupport::DSCURLSSLUtils::SslCtxFunction), transfer);
        const CURLcode performed = curl_easy_perform(m_curl);
        // The options point at locals of this call: none may outlive it.
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_PROXYHEADER, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_SSL_CTX_DATA, nullptr);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        KELVO_LOG_TRACE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS, "Received REST response in %f seconds.", seconds);
        if (sink.m_tooLarge)
        {
            out_response.clear();
            ThrowOAuthError(Support::DIAG_GENERAL_ERROR, u"OAuthAPIErr",
                            {"The response body is larger than " + std::to_string(MAX_RESPONSE_BYTES) + " bytes."});
        }
        Check(performed, transfer);
        long code = 0;
        Check(curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &code), transfer);
        m_httpCode = code;
        KELVO_LOG_TRACE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS, "Received REST response with response code: %ld",
                        m_httpCode);
    }

    void OAuthRESTAction::ConfigureProxy(curl_slist*& io_proxyHeaders, const DriverSupport::DSSSLSettings& in_transferSettings)
    {
        if (!m_proxySettings)
        {
            return;
        }
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS);
        const std::string proxy = m_proxySettings->ToString(false);
        KELVO_LOG_INFO(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS, "Using proxy to %s", proxy.c_str());
        Check(curl_easy_setopt(m_curl, CURLOPT_PROXY, proxy.c_str()), in_transferSettings);
        if (!m_proxySettings->GetNonProxyHosts().empty())
        {
            Check(curl_easy_setopt(m_curl, CURLOPT_NOPROXY, m_proxySettings->GetNonProxyHosts().c_str()), in_transferSettings);
        }
        if (2 == m_proxySettings->GetAuthType())
        {
            if (nullptr == m_proxyKerberosTokenFactory)
            {
                ThrowOAuthError(Support::DIAG_GENERAL_ERROR, u"OAuthKrbTokenFactoryNotInitialized");
            }
            std::string token;
            DriverSupport::DSCryptoUtils::GetBase64KerberosToken(*m_proxyKerberosTokenFactory, token);
            curl_slist* const list = curl_slist_append(io_proxyHeaders, ("Proxy-Authorization: Negotiate " + token).c_str());
            if (nullptr == list)
            {
                Check(CURLE_OUT_OF_MEMORY, in_transferSettings);
            }
            io_proxyHeaders = list;
            Check(curl_easy_setopt(m_curl, CURLOPT_PROXYHEADER, io_proxyHeaders), in_transferSettings);
            return;
        }
        if (!m_proxySettings->GetUser().empty())
        {
            Check(curl_easy_setopt(m_curl, CURLOPT_PROXYUSERNAME, m_proxySettings->GetUser().c_str()), in_transferSettings);
        }
        if (!m_proxySettings->GetPassword().empty())
        {
            Check(curl_easy_setopt(m_curl, CURLOPT_PROXYPASSWORD, m_proxySettings->GetPassword().c_str()), in_transferSettings);
        }
    }

    void OAuthRESTAction::DoActionWithRetry(RequestKind in_kind, const std::string& in_contentType, std::string& out_response)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS);
        IOAuthRetryClock& clock = (nullptr == m_clock) ? GetSteadyRetryClock() : *m_clock;
        const std::chrono::steady_clock::time_point start = clock.Now();
        std::int64_t delay = std::clamp<std::int64_t>(m_retryDelay, 0, MAX_RETRY_WAIT_SECONDS);
        int attempts = 0;
        while (true)
        {
            // The first attempt is always sent, whatever the time-out says: a request that
            // sends nothing could only report an empty answer.
            DoAction(in_kind, in_contentType, out_response);
            ++attempts;
            const std::string code = std::to_string(m_httpCode);
            if (m_retriableCodes.end() == std::find(m_retriableCodes.begin(), m_retriableCodes.end(), code))
            {
                return;
            }
            curl_off_t retryAfter = 0;
            Check(curl_easy_getinfo(m_curl, CURLINFO_RETRY_AFTER, &retryAfter), m_sslSettings);
            std::int64_t wait = delay;
            if (retryAfter > 0)
            {
                wait = std::min<std::int64_t>(retryAfter, MAX_RETRY_WAIT_SECONDS);
            }
            else
            {
                delay = std::min<std::int64_t>(delay * 2, MAX_RETRY_WAIT_SECONDS);
            }
            if (m_retryTimeout < 0)
            {
                return;
            }
            if (0 == m_retryTimeout)
            {
                if (attempts >= MAX_ATTEMPTS_WITHOUT_TIMEOUT)
                {
                    KELVO_LOG_WARNING(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS,
                                      "Giving up after %d attempts answered with response code %s.", attempts, code.c_str());
                    return;
                }
            }
            else
            {
                const std::int64_t elapsed =
                    std::chrono::duration_cast<std::chrono::seconds>(clock.Now() - start).count();
                // An attempt that would start at or after the time-out is not sent: no wait
                // for it either.
                if (elapsed + wait >= m_retryTimeout)
                {
                    return;
                }
            }
            KELVO_LOG_INFO(m_log, OAUTH_REST_COMPONENT, OAUTH_REST_ACTION_CLASS,
                           "Response code %s is retriable; retrying in %lld seconds.", code.c_str(),
                           static_cast<long long>(wait));
            clock.Sleep(std::chrono::seconds(wait));
        }
    }
}

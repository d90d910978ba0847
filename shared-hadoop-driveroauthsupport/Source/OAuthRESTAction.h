#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/SSL/DSCURLUtils.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    class IDSKerberosTokenFactory;
    class Proxy;
}

namespace Kelvo::DriverOAuthSupport
{
    /// The time source of the retry loop: a monotonic clock and the wait between attempts.
    /// Tests put one in that records the waits instead of sleeping.
    class IOAuthRetryClock
    {
    public:
        virtual ~IOAuthRetryClock() = default;
        virtual std::chrono::steady_clock::time_point Now() = 0;
        virtual void Sleep(std::chrono::seconds in_duration) = 0;
    };

    /// One HTTPS request object of a token provider: a libcurl easy handle for its whole
    /// life, reset between requests. Every request checks the peer with the connection's TLS
    /// settings for OAuth endpoints, goes through the connection's proxy (Basic or a Kerberos
    /// "Negotiate" token), follows no redirect, speaks only "https" (plain "http" only when a
    /// request asks for it), and is bounded in time and body size. Statuses of the retriable
    /// list are retried with a growing delay that honours Retry-After.
    ///
    /// HTTP error statuses are not errors here: callers read GetHttpResponseCode. libcurl
    /// failures become the standardized TLS errors or "OAuthAPIErr". Bodies are never logged;
    /// header lines are logged masked.
    ///
    /// One thread at a time.
    class OAuthRESTAction
    {
    public:
        enum RequestKind : std::int32_t
        {
            REQUEST_GET = 0,
            REQUEST_POST = 1
        };

        /// The largest response body taken; a larger one fails the request.
        static constexpr std::size_t MAX_RESPONSE_BYTES = 1024 * 1024;
        /// Seconds a connection may take to open, and a whole request to finish.
        static constexpr long CONNECT_TIMEOUT_SECONDS = 30;
        static constexpr long REQUEST_TIMEOUT_SECONDS = 120;
        /// The longest single wait between attempts, whatever Retry-After or the delay say.
        static constexpr std::int64_t MAX_RETRY_WAIT_SECONDS = 60;
        /// Attempts of one request when the retry timeout is 0 (no time limit).
        static constexpr int MAX_ATTEMPTS_WITHOUT_TIMEOUT = 10;

        /// Takes copies of the proxy holder (may be null), the Kerberos token factory (not
        /// owned, may be null) and the TLS settings. The logger may be null.
        OAuthRESTAction(
            const std::string& in_baseUrl,
            std::shared_ptr<DriverSupport::Proxy> in_proxySettings,
            DriverSupport::IDSKerberosTokenFactory* in_proxyKerberosTokenFactory,
            const DriverSupport::DSSSLSettings& in_sslSettings,
            Support::ILogger* in_log);

        ~OAuthRESTAction();

        OAuthRESTAction(const OAuthRESTAction&) = delete;
        OAuthRESTAction& operator=(const OAuthRESTAction&) = delete;

        /// A GET of the base URL, the endpoint and, with a body, "?" and the body.
        void Get(std::string& out_response);

        /// A POST of the body with the content type.
        void Post(const std::string& in_contentType, std::string& out_response);

        /// "Authorization: " + the value; an empty value removes the line. Survives Reset.
        void SetAuthorizationHeader(const std::string& in_value);

        /// Complete header lines sent with every request; an empty list removes them.
        /// Survives Reset.
        void SetHeader(const std::vector<std::string>& in_headers);

        /// Reset, then the path appended to the base URL.
        void SetEndpoint(const std::string& in_path);

        /// Clears the body, the status and every libcurl option; the next request speaks
        /// "https" only.
        void Reset();

        void SetBaseUrl(const std::string& in_baseUrl)
        {
            m_baseUrl = in_baseUrl;
        }

        const std::string& GetBaseUrl() const
        {
            return m_baseUrl;
        }

        /// The form body of a POST or the query of a GET; cleared by Reset.
        void SetBody(const std::string& in_body)
        {
            m_body = in_body;
        }

        /// Plain "http" for the next request (until Reset): only the instance-metadata
        /// endpoint of managed identities, which answers nothing else, asks for it.
        void AllowPlainHttpForNextRequest()
        {
            m_allowPlainHttp = true;
        }

        /// The status of the last response; 0 before one and after Reset.
        long GetHttpResponseCode() const
        {
            return m_httpCode;
        }

        /// Statuses in decimal text; empty: no retrying.
        void SetRetriableCodes(std::vector<std::string> in_codes)
        {
            m_retriableCodes = std::move(in_codes);
        }

        /// Seconds before the second attempt; doubled after each wait it was used for.
        void SetRetryDelay(std::int32_t in_seconds)
        {
            m_retryDelay = in_seconds;
        }

        /// Seconds after the first attempt after which no attempt starts: 0 no limit (then
        /// at most MAX_ATTEMPTS_WITHOUT_TIMEOUT attempts), negative no retry.
        void SetRetryTimeout(std::int32_t in_seconds)
        {
            m_retryTimeout = in_seconds;
        }

        /// Replaces the clock of the retry loop; null restores the real one. Not owned.
        void SetRetryClock(IOAuthRetryClock* in_clock);

    private:
        void DoAction(RequestKind in_kind, const std::string& in_contentType, std::string& out_response);
        void DoActionWithRetry(RequestKind in_kind, const std::string& in_contentType, std::string& out_response);
        void ConfigureProxy(curl_slist*& io_proxyHeaders, const DriverSupport::DSSSLSettings& in_transferSettings);
        void Run(RequestKind in_kind, const std::string& in_contentType, std::string& out_response);

        /// The failure rule: the standardized TLS error, else "OAuthAPIErr".
        void Check(CURLcode in_code, const DriverSupport::DSSSLSettings& in_transferSettings);

        Support::ILogger* m_log;
        std::shared_ptr<DriverSupport::Proxy> m_proxySettings;
        DriverSupport::IDSKerberosTokenFactory* m_proxyKerberosTokenFactory;
        DriverSupport::DSSSLSettings m_sslSettings;
        std::string m_baseUrl;
        std::string m_endpoint;
        std::string m_body;
        std::string m_authorizationHeader;
        std::vector<std::string> m_extraHeaders;
        std::vector<std::string> m_retriableCodes;
        std::string m_userAgent;
        CURL* m_curl;
        long m_httpCode;
        std::int32_t m_retryDelay;
        std::int32_t m_retryTimeout;
        bool m_verbose;
        bool m_allowPlainHttp;
        IOAuthRetryClock* m_clock;
        DriverSupport::DSCURLDebugCallbackData m_debugContext;
        char m_errorBuffer[CURL_ERROR_SIZE];
    };
}

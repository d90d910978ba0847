#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "shared-driversupport/Source/Core/DSSSLSettings.h"

namespace Kelvo::Support
{
    class ILogger;
}
namespace Kelvo::DriverSupport
{
    class IDSKerberosTokenFactory;
    class Proxy;
    struct DSCURLDebugCallbackData;
}

namespace Kelvo::Tolva
{
    /// Retry rules of one kind of REST call; an action only borrows them.
    /// The open file of an upload and how far an attempt has read it.
    struct RESTUploadSource;

    struct RESTRetryPolicy
    {
        /// Status codes as decimal text; empty means never retry.
        std::vector<std::string> m_retriableCodes;
        /// First wait in seconds when the server names none; doubled after each such wait.
        std::int32_t m_retryInterval = 30;
        /// Budget in milliseconds from the first attempt, as the retry-timeout settings give
        /// it; 0 means no budget. A wait that would end past it is not taken.
        std::int32_t m_retryTimeout = 900000;
    };

    enum RESTRequestType
    {
        REST_DELETE = 0,
        REST_GET = 1,
        REST_POST = 2,
        REST_PUT = 3,
        REST_UPLOAD = 4
    };

    /// One plain HTTP(S) request at a time over one libcurl handle kept for the action's
    /// life. Speaks http and https only, also when it follows a redirect (a server-given
    /// Location could name any scheme, a local file among them); checks certificates unless
    /// the TLS settings relax them; caps the response body and the time of a transfer;
    /// refuses CR or LF in header values; traces libcurl with secret header values masked.
    /// Belongs to one thread.
    class RESTAction
    {
    public:
        /// Waits the given seconds between retries; tests replace it.
        using Sleeper = std::function<void(std::int64_t)>;

        /// Largest response body kept; a longer one fails the request.
        static constexpr std::size_t MAX_RESPONSE_BYTES = 64u * 1024u * 1024u;
        /// Longest wait between two attempts, so the doubling stays bounded.
        static constexpr std::int64_t MAX_RETRY_WAIT_SECONDS = 3600;
        /// Attempts of one call when the policy sets no budget.
        static constexpr int MAX_ATTEMPTS_WITHOUT_BUDGET = 10;
        /// Redirects followed in one request at most.
        static constexpr long MAX_REDIRECTS = 10;

        /// The time-out (0: none), redirect following and libcurl tracing (written at DEBUG)
        /// hold for every request of the action, also after Reset.
        RESTAction(const std::string& in_url,
                   const std::string& in_label,
                   Support::ILogger* in_logger,
                   std::int32_t in_timeoutMs,
                   bool in_followLocation,
                   bool in_verbose,
                   const RESTRetryPolicy* in_retryPolicy,
                   const std::vector<std::string>* in_extraHeaders);
        ~RESTAction();

        RESTAction(const RESTAction&) = delete;
        RESTAction& operator=(const RESTAction&) = delete;

        /// Turns certificate and host checks on when the record enables TLS; the record is
        /// copied, the TLS context callback records the handshake status in the copy.
        void ConfigureSSL(const DriverSupport::DSSSLSettings& in_settings);
        /// Sends the requests through the HTTP proxy (tunnelled), with its Basic credentials or
        /// a Kerberos token from the factory; both may be null (no proxy). The proxy's own
        /// header never reaches the server.
        void ConfigureProxy(const DriverSupport::Proxy* in_proxy, DriverSupport::IDSKerberosTokenFactory* in_tokenFactory);
        void SetBasicAuth(const std::string& in_user, const std::string& in_password);
        void SetRequestBody(const std::string& in_body);
        /// Prepares a new request to the base URL plus the path; every option goes back to
        /// the action's defaults: certificate checks against the default trust store, no
        /// proxy, no basic authentication.
        void Reset(const std::string& in_path);
        std::string UrlEncode(const std::string& in_text);

        void Get(std::string& out_response);
        /// What a streamed GET does with the body: Restart before each attempt (a retry
        /// delivers the body again from its start), Write for each piece; false from Write
        /// ends the transfer as failed.
        struct BodyStream
        {
            std::function<void()> m_restart;
            std::function<bool(const char*, std::size_t)> m_write;
        };
        /// A GET whose body goes to the stream as it arrives, without the size cap of Get.
        void GetStreamed(const BodyStream& in_stream);
        void Post(const std::string& in_contentType, const std::string& in_accept);
        void Put(const std::string& in_contentType, const std::string& in_accept);
        void Delete();
        /// Streams the file's bytes as a PUT body; a retry sends the file again from its start.
        /// The path is absolute and free of links (as the staging path check returns it): the
        /// file is opened once, never through a link, must be a regular file and must be the
        /// file the path names; anything else raises "CannotOpenFile" before a byte is sent.
        void Upload(const std::string& in_contentType, const std::string& in_accept, const std::string& in_filePath);

        void DoActionWithRetry(int in_type, const std::string& in_contentType, const std::string& in_accept,
                               bool in_notFoundIsError);
        void DoAction(int in_type, const std::string& in_contentType, const std::string& in_accept,
                      bool in_notFoundIsError);

        long GetResponseCode() const { return m_responseCode; }
        const std::string& GetLocation() const { return m_location; }
        const std::string& GetResponse() const { return m_response; }

        void SetSleeper(Sleeper in_sleeper) { m_sleeper = std::move(in_sleeper); }

        /// Asked while a transfer runs (about once a second, and whenever data moves); true
        /// aborts the transfer, which then fails. Null: transfers run to their time-out.
        using AbortCheck = std::function<bool()>;
        void SetAbortCheck(AbortCheck in_check) { m_abortCheck = std::move(in_check); }

        /// Speaks https alone from now on: an http URL fails before anything is sent (for
        /// requests that carry credentials).
        void SetHttpsOnly() { m_isHttpsOnly = true; }

    private:
        void ApplyDefaults();
        void Check(CURLcode in_code);
        [[noreturn]] void ThrowRESTError(const std::string& in_detail);

        const RESTRetryPolicy* m_retryPolicy;
        const std::vector<std::string>* m_extraHeaders;
        std::string m_url;
        std::string m_path;
        std::string m_location;
        std::string m_requestBody;
        /// The file of the running Upload (null otherwise); not owned.
        RESTUploadSource* m_upload = nullptr;
        std::string m_label;
        CURL* m_curl;
        Support::ILogger* m_logger;
        std::int32_t m_timeoutMs;
        bool m_followLocation;
        std::unique_ptr<DriverSupport::DSCURLDebugCallbackData> m_debugContext;
        curl_slist* m_proxyHeaders = nullptr;
        long m_responseCode = 0;
        std::string m_response;
        DriverSupport::DSSSLSettings m_sslSettings;
        bool m_sslEnabled = false;
        std::string* m_sink = nullptr;
        const BodyStream* m_stream = nullptr;
        bool m_bodyTooLarge = false;
        Sleeper m_sleeper;
        AbortCheck m_abortCheck;
        bool m_isHttpsOnly = false;
    };
}

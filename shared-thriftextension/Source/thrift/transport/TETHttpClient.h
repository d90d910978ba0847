#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "Support/kelvo_wstring.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpTransport.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_string;

    class TEHTTPSettings;
    class TESettings;
    struct TEHttpCookie;
    struct TERetryAfterSetting;

    /// The HTTP client transport: each Thrift call is one HTTP/1.1 POST to the settings' HTTP
    /// path carrying the connection's credentials (Basic, Negotiate, bearer token or an Oracle
    /// Cloud request signature), the tracked cookies and the custom headers. Reading the
    /// response decides between the body, a token expiry, an authentication or server error
    /// and the Retry-After policy, through hooks the driver's subclass overrides.
    ///
    /// No header line is sent that holds a CR, LF or NUL in a name or value: such a request
    /// is refused before a byte goes out ("TEInvalidHTTPHeader").
    ///
    /// The settings, HTTP settings and logger are not owned. One thread at a time.
    class TETHttpClient : public TETHttpTransport
    {
    public:
        /// Owns the inner transport. Without in_httpSettings the settings' own are used.
        TETHttpClient(
            std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
            const kelvo_string& in_host,
            const kelvo_string& in_port,
            TESettings* in_settings,
            Support::ILogger* in_log,
            TEHTTPSettings* in_httpSettings = nullptr);

        /// Borrows the inner transport, which the caller keeps alive.
        TETHttpClient(
            apache::thrift::transport::TTransport* in_transport,
            const kelvo_string& in_host,
            const kelvo_string& in_port,
            TESettings* in_settings,
            Support::ILogger* in_log,
            TEHTTPSettings* in_httpSettings = nullptr);

        ~TETHttpClient() override;

        void open() override;
        void flush() override;

        // Proxy tunnel ----------------------------------------------------------------------

        /// Asks the proxy at the other end of the connected socket (borrowed) to open a tunnel
        /// to the server, with the credentials of the settings' proxy; returns once the proxy
        /// answered 200 and raises otherwise. The socket is left at the first tunnel byte.
        static void ProxyConnectOverSocket(
            apache::thrift::transport::TTransport& io_socket,
            const kelvo_string& in_host,
            const kelvo_string& in_port,
            const TESettings& in_settings);

        /// Writes the CONNECT request for the client's host and port, flushes it and reads the
        /// proxy's status line and headers.
        void WriteProxyConnect();

        // Cookies ---------------------------------------------------------------------------

        /// A new, empty record for every name of the settings' tracked-cookie list.
        static void SeedAuthCookies(TESettings& io_settings, TEHTTPSettings* io_httpSettings = nullptr);

        /// Empties the cookie map and seeds it again.
        static void ResetAuthCookies(TESettings& io_settings, TEHTTPSettings* io_httpSettings = nullptr);

        /// Takes one Set-Cookie value (after the name and "=") into the record; false when
        /// the cookie is refused (the record is then unchanged).
        static bool ParseCookieValue(
            const kelvo_string& in_value,
            TEHttpCookie& io_cookie,
            Support::ILogger* in_log,
            const TESettings& in_settings);

        /// The live cookies for the host as one "Cookie: " line with CR LF (empty when none
        /// is live); expired values are cleared. A cookie that another host set is not sent
        /// (clients of discovered servers and other endpoints share the HTTP settings).
        /// out_isAuthCookie tells whether a cookie that stands in for the Authorization header
        /// was written.
        static kelvo_string BuildCookieHeader(
            TEHTTPSettings& io_httpSettings,
            const kelvo_string& in_host,
            bool& out_isAuthCookie);

        /// The delay of a Retry-After value: decimal seconds (blanks around allowed). Any other
        /// text, an HTTP date included, raises the number-conversion error.
        static std::int32_t ParseRetryAfterValue(const kelvo_string& in_value);

        /// The Oracle Cloud request signature: the date line and the Authorization line (no
        /// CR LF) for a body of the given digest and length.
        void CreateSignature(
            const kelvo_string& in_bodyDigest,
            std::size_t in_bodyLength,
            kelvo_string& out_dateHeader,
            kelvo_string& out_authorizationHeader);

        /// Whether the last response read ended with a request to reset the connection.
        const kelvo_string& GetHost() const
        {
            return m_host;
        }

    protected:
        // Response side ---------------------------------------------------------------------

        bool parseStatusLine(char* in_status) override;
        void parseHeader(char* in_header) override;
        void CheckResponseHeaderIntegrity() override;
        void OnResponseReadError() override;

        // Hooks -----------------------------------------------------------------------------

        /// Runs before an OAuth bearer header is written; the driver refreshes the token here.
        virtual void CheckOAuthAccessToken();

        /// A header or status line reported an expired token; the driver refreshes and raises.
        virtual void HandleAccessTokenExpired(const kelvo_string& in_text);

        /// An X-ThriftServer-Error-Message value.
        virtual void HandleThriftServerError(const kelvo_string& in_text);

        virtual void CheckAndHandleRetryAfterValues();
        virtual void ExtractRetryAfterHeaderValue(const kelvo_string& in_value);
        virtual void HandleDisabledRetryAfter(TERetryAfterSetting& io_setting);
        virtual void HandleMissingRetryAfterValues(TERetryAfterSetting& io_setting);
        virtual void HandleRetryAfterValues(TERetryAfterSetting& io_setting);
        virtual void HandleRetryException(TERetryAfterSetting& io_setting);
        virtual void HandleTimeout(TERetryAfterSetting& io_setting);
        virtual bool IsHandleResponseAsRetry(const kelvo_string& in_statusCode);

        /// Asks for a connection reset and raises a transport error of kind unknown.
        [[noreturn]] virtual void ThrowTransportExceptionMidBuffer(const kelvo_string& in_message);

        /// Writes the request to the inner transport; a TLS error while writing (never one of
        /// the flush) reopens the inner transport and sends the request once more with freshly
        /// built headers.
        void SendRequest();

        /// The header block of the request in the write buffer.
        kelvo_string BuildRequestHeaders();

        kelvo_string m_host;
        kelvo_string m_portSuffix;
        kelvo_string m_path;
        TESettings* m_settings;
        TEHTTPSettings* m_httpSettings;
        Support::ILogger* m_log;
        kelvo_string m_userAgent;
        /// A secret.
        kelvo_string m_proxyBasicCredentials;

    private:
        void Initialize();
        void AccountSingleSignOnTime(std::chrono::steady_clock::time_point in_openStart);
        bool IsSAML() const;
        /// True for OAuth flows 1 and 3 (mechanism 0).
        bool IsOAuthFlow1Or3() const;
    };
}

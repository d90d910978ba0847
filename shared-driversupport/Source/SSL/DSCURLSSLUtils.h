#pragma once

#include <curl/curl.h>

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    struct DSSSLSettings;

    /// The TLS set-up of libcurl transfers with the driver's certificate checks, and the
    /// driver's standardized errors for their TLS failures. Every libcurl user of the driver
    /// goes through these two.
    class DSCURLSSLUtils
    {
    public:
        /// The CURLOPT_SSL_CTX_FUNCTION callback; its data is the DSSSLSettings of the
        /// transfer. Give each transfer its own copy of the settings: the verification status
        /// is recorded there. Applies the minimum TLS version and the trust and revocation
        /// checks; the CA file of the CA-file mode is the transfer's CURLOPT_CAINFO.
        static CURLcode SslCtxFunction(CURL* in_curl, void* io_sslContext, void* io_settings);

        /// Maps a TLS-related libcurl failure onto the driver-support TLS messages (HY000,
        /// component 110) when error-message standardization is on; returns for every other
        /// code (and always when standardization is off). The settings are the transfer's
        /// copy, holding the status its handshake recorded; the detail (may be null) is
        /// libcurl's own text of the failure. With the transfer's handle, a refused server
        /// certificate is named with libcurl's verification result (CURLINFO_SSL_VERIFYRESULT)
        /// and the host of the URL it went to.
        static void CheckAndThrowStandardizedError(
            CURLcode in_code,
            const DSSSLSettings& in_settings,
            Support::ILogger* in_logger,
            const char* in_detail,
            CURL* in_curl = nullptr);
    };
}

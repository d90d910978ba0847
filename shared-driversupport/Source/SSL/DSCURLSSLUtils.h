#pragma once

#include <curl/curl.h>

namespace Kelvo::DriverSupport
{
    /// The TLS set-up of libcurl transfers with the driver's certificate checks.
    class DSCURLSSLUtils
    {
    public:
        /// The CURLOPT_SSL_CTX_FUNCTION callback; its data is the DSSSLSettings of the
        /// transfer. Give each transfer its own copy of the settings: the verification status
        /// is recorded there. Applies the minimum TLS version and the trust and revocation
        /// checks; the CA file of the CA-file mode is the transfer's CURLOPT_CAINFO.
        static CURLcode SslCtxFunction(CURL* in_curl, void* io_sslContext, void* io_settings);
    };
}

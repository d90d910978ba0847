#pragma once

#include <cstdint>

#include <openssl/types.h>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;

    struct DSSSLSettings;

    /// What the verification callbacks share: finding a connection's TLS settings from inside
    /// OpenSSL, recording why a certificate was refused, and names as text.
    class DSCommonSSLUtils
    {
    public:
        /// The settings of the connection whose handshake runs: the copy attached to its SSL
        /// object, else the record attached to its SSL_CTX; null when neither exists.
        static DSSSLSettings* FindSettings(const X509_STORE_CTX* in_storeContext);

        /// Records the status in the connection's settings (the last one wins) and logs the
        /// chain at DEBUG when the settings have a logger.
        static void CheckAndCacheSSLErrorStatusCode(X509_STORE_CTX* in_storeContext, std::uint32_t in_status);

        /// The name in RFC 2253 form; empty for a null name or a print failure.
        static kelvo_string X509NameToText(const X509_NAME* in_name);
    };
}

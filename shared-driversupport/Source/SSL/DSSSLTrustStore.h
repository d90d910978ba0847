#pragma once

#include <openssl/types.h>

namespace Kelvo::DriverSupport
{
    /// The system trust store: OpenSSL's default certificate file and folder (the system CA
    /// bundle, or the files that SSL_CERT_FILE and SSL_CERT_DIR name).
    class DSSSLTrustStore
    {
    public:
        /// Adds the system trust anchors to the store; false when they cannot be loaded.
        static bool LoadSystemRootStore(X509_STORE* io_store);
    };
}

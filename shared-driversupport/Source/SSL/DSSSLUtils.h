#pragma once

#include <chrono>
#include <cstdint>

#include <openssl/types.h>
#include <openssl/x509v3.h>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;

    struct DSSSLSettings;

    /// The time source of CRL downloads; tests put one in that needs no waiting.
    class DSCrlDownloadClock
    {
    public:
        virtual ~DSCrlDownloadClock() = default;
        virtual std::chrono::steady_clock::time_point Now() = 0;
        virtual void Sleep(std::chrono::milliseconds in_duration) = 0;
    };

    /// Which server certificates a TLS settings record trusts, and the certificate revocation
    /// lists (CRLs) its checks fetch.
    ///
    /// Trust modes: the CA file of the record (revocation is not checked), or the system trust
    /// store with CRLs from the certificates' HTTP distribution points when revocation checking
    /// is on. The refusal reason is recorded in the settings the handshake carries.
    class DSSSLUtils
    {
    public:
        /// The most CRLs the memory cache keeps; a new one first displaces the expired ones,
        /// then the one that expires first.
        static constexpr std::size_t MAX_CACHED_CRLS = 256;

        /// The largest CRL body taken, in bytes.
        static constexpr std::size_t MAX_CRL_SIZE = 16 * 1024 * 1024;

        /// Attaches the settings to the context (they must outlive it), chooses the trust
        /// source and installs the verification callback (peer verification on). The caller
        /// loads the CA file of the CA-file mode.
        static void ConfigureCertificateVerification(DSSSLSettings& io_settings, SSL_CTX* io_context);

        /// The OpenSSL verification callback that applies the record's relaxations.
        static int SslVerifyCertCallback(int in_preverify, X509_STORE_CTX* io_storeContext);

        /// The CRL lookup of the store: one CRL for the current certificate, or null.
        static STACK_OF(X509_CRL)* crls_http_cb(const X509_STORE_CTX* in_storeContext, const X509_NAME* in_issuer);

        /// The first CRL the HTTP distribution points give (owned by the caller), or null.
        static X509_CRL* load_crl_crldp(STACK_OF(DIST_POINT)* in_points, DSSSLSettings& in_settings);

        /// Fetches a DER CRL with up to six attempts, all within the settings' time limit and
        /// each within in_timeoutSeconds; null when none succeeds. Plain HTTP only, no
        /// redirects, bodies up to MAX_CRL_SIZE.
        static X509_CRL* Download_http_CRL_withproxy(
            const kelvo_string& in_url,
            std::uint32_t in_timeoutSeconds,
            DSSSLSettings& in_settings);

        /// A reference to the cached CRL of the URL (the caller frees it) while it is still
        /// valid; null otherwise.
        static X509_CRL* LoadCRLFromMemoryCache(const kelvo_string& in_url, const DSSSLSettings& in_settings);

        /// Puts a CRL into the memory cache, which takes it over (freed when there is no cache
        /// or when the cached list of the URL is still current and not older).
        static void StoreCRLInMemoryCache(const kelvo_string& in_url, X509_CRL* in_crl, const DSSSLSettings& in_settings);

        /// Replaces the clock of CRL downloads; null restores the real one.
        static void SetCrlDownloadClock(DSCrlDownloadClock* in_clock);
    };
}

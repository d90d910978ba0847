/*
 * Decides whether a server certificate is trusted and, with the system store and revocation
 * checking on, fetches the CRLs that decision needs. ConfigureCertificateVerification puts the
 * settings record and SslVerifyCertCallback on an SSL_CTX, and crls_http_cb on its store. During a
 * handshake OpenSSL calls crls_http_cb for a certificate's CRL; load_crl_crldp answers from the
 * memory cache or by download. A null answer comes back to SslVerifyCertCallback as
 * X509_V_ERR_UNABLE_TO_GET_CRL, where the settings can relax it. Handshakes share the cache, so it
 * is read and changed under m_crlCacheLock, and each CRL handed out carries its own reference.
 */
#include "shared-driversupport/Source/SSL/DSSSLUtils.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <thread>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "shared-driversupport/Include/DSSSLHelperMethods.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-driversupport/Source/SSL/DSCommonSSLUtils.h"
#include "shared-driversupport/Source/SSL/DSSSLTrustStore.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* SSL_UTILS_CLASS = "DSSSLUtils";

        /// Attempts of one CRL download, and the per-attempt time-out without a cache.
        constexpr int SSL_UTILS_CRL_ATTEMPTS = 6;
        // Applies with the cache on or off; the remainder of the settings' overall time limit
        // shortens it when that is smaller.
        constexpr std::uint32_t SSL_UTILS_CRL_TIMEOUT_SECONDS = 300;

        // Reads the steady clock, so a change of the system's wall-clock time neither stretches
        // nor cuts a download's deadline.
        class SystemCrlDownloadClock : public DSCrlDownloadClock
        {
        public:
            std::chrono::steady_clock::time_point Now() override
            {
                return std::chrono::steady_clock::now();
            }

            void Sleep(std::chrono::milliseconds in_duration) override
            {
                std::this_thread::sleep_for(in_duration);
            }
        };

        // Holds the replacement clock, null meaning none. It is atomic because handshake threads
        // may read it while SetCrlDownloadClock writes, and function-local so that it is
        // initialised on first use, whatever the order of static initialisation.
        std::atomic<DSCrlDownloadClock*>& SslUtilsClockOverride()
        {
            static std::atomic<DSCrlDownloadClock*> s_clock{nullptr};
            return s_clock;
        }

        DSCrlDownloadClock& SslUtilsClock()
        {
            // Allocated once and never deleted, so a download still running while the process
            // shuts down does not meet a destroyed clock.
            static SystemCrlDownloadClock* const s_system = new SystemCrlDownloadClock();
            DSCrlDownloadClock* const injected = SslUtilsClockOverride().load();
            return (nullptr != injected) ? *injected : *s_system;
        }

        /// True when the CRL names a next update that is still ahead.
        bool SslUtilsIsCrlCurrent(const X509_CRL* in_crl)
        {
            // A CRL without a nextUpdate counts as not current. It can be stored in the cache, but
            // a lookup will not serve it.
            const ASN1_TIME* const nextUpdate = X509_CRL_get0_nextUpdate(in_crl);
            // A null second argument makes X509_cmp_time compare with the present time. It returns
            // 0 on an unreadable time, so "> 0" also treats that as expired.
            return (nullptr != nextUpdate) && (X509_cmp_time(nextUpdate, nullptr) > 0);
        }

        // State of one transfer, which libcurl hands back to the write callback through
        // CURLOPT_WRITEDATA. The flag lets the log tell a size refusal from other transfer errors.
        struct SslUtilsBody
        {
            kelvo_string m_bytes;
            bool m_tooLarge = false;
        };

        // libcurl calls this once per received chunk, so the limit is enforced while data arrives
        // and does not depend on a Content-Length header.
        size_t SslUtilsWriteBody(char* in_data, size_t in_size, size_t in_count, void* io_body)
        {
            SslUtilsBody& body = *static_cast<SslUtilsBody*>(io_body);
            const size_t length = in_size * in_count;
            // The limit itself is allowed: with 16777000 bytes held, a chunk of 216 reaches
            // 16777216 and is taken, while one of 217 is refused.
            if (body.m_bytes.size() + length > DSSSLUtils::MAX_CRL_SIZE)
            {
                // Returning less than given makes the transfer fail.
                body.m_tooLarge = true;
                return 0;
            }
            body.m_bytes.append(in_data, length);
            return length;
        }

        // Lets unique_ptr release the handle on each return path of the download.
        struct SslUtilsCurlDeleter
        {
            void operator()(CURL* in_handle) const
            {
                curl_easy_cleanup(in_handle);
            }
        };

        /// One GET of the CRL; true when the request ran and a status was read.
        bool SslUtilsPerformDownload(
            const kelvo_string& in_url,
            long in_timeoutMs,
            const DSSSLSettings& in_settings,
            SslUtilsBody& out_body,
            long& out_status)
        {
            Support::ILogger* const log = in_settings.m_log;
            std::unique_ptr<CURL, SslUtilsCurlDeleter> handle(curl_easy_init());
            if (!handle)
            {
                KELVO_LOG_WARNING(log, DS_NAMESPACE, SSL_UTILS_CLASS, "Failed to download CRL: no CURL handle.");
                return false;
            }
            CURL* const curl = handle.get();
            // Pairs the result of one curl_easy_setopt call with its log text, so one loop can
            // check them all.
            struct Option
            {
                CURLcode m_code;
                const char* m_failure;
            };
            const std::shared_ptr<Proxy>& proxy = in_settings.m_proxy;
            // Without a proxy this is an empty string, which tells libcurl to use none. Leaving
            // the option unset would let it read the proxy environment variables.
            const kelvo_string proxyText = proxy ? proxy->ToString(false) : kelvo_string();
            const bool basic = proxy && (1 == proxy->GetAuthType());
            const bool noProxy = proxy && !proxy->GetNonProxyHosts().empty();
            // The calls run while this array is initialised, in the order written; the loop below
            // only examines their results. libcurl copies the string options but keeps the bare
            // pointer to out_body, which must therefore live until the transfer ends.
            const Option options[] = {
                {curl_easy_setopt(curl, CURLOPT_URL, in_url.c_str()), "failed to set CURL URL"},
                {curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L), "failed to set CURL HTTP GET"},
                // A CRL comes over plain HTTP; a redirect to another scheme or host is refused.
                {curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http"), "failed to set CURL protocols"},
                {curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L), "failed to set CURL redirects"},
                {curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L), "failed to set CURL no signal"},
                {curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, in_timeoutMs), "failed to set CURL timeout"},
                // The connection's proxy decides, never the environment of the application.
                {curl_easy_setopt(curl, CURLOPT_PROXY, proxyText.c_str()), "failed to set CURL proxy"},
                // Credentials travel apart from the address, so they never show in a log line.
                {basic ? curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy->GetUser().c_str()) : CURLE_OK,
                 "failed to set CURL proxy"},
                {basic ? curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy->GetPassword().c_str()) : CURLE_OK,
                 "failed to set CURL proxy"},
                {noProxy ? curl_easy_setopt(curl, CURLOPT_NOPROXY, proxy->GetNonProxyHosts().c_str()) : CURLE_OK,
                 "failed to set CURL no_proxy"},
                {curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &SslUtilsWriteBody), "failed to set CURL write function"},
                {curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out_body), "failed to set CURL write data"},
            };
            for (const Option& option : options)
            {
                if (CURLE_OK != option.m_code)
                {
                    KELVO_LOG_WARNING(log, DS_NAMESPACE, SSL_UTILS_CLASS, "Failed to download CRL: %s. CURL error code: %d",
                                      option.m_failure, static_cast<int>(option.m_code));
                    return false;
                }
            }
            CURLcode code = curl_easy_perform(curl);
            // An HTTP error such as 404 still gives CURLE_OK here, since the request itself ran.
            // Failures caught here are those of the transfer: time-out, refused connection, or a
            // body the write callback rejected.
            if (CURLE_OK != code)
            {
                KELVO_LOG_WARNING(log, DS_NAMESPACE, SSL_UTILS_CLASS,
                                  "Failed to download CRL: failed to perform CURL GET. CURL error code: %d%s",
                                  static_cast<int>(code), out_body.m_tooLarge ? " (CRL too large)" : "");
                return false;
            }
            code = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out_status);
            if (CURLE_OK != code)
            {
                KELVO_LOG_WARNING(log, DS_NAMESPACE, SSL_UTILS_CLASS,
                                  "Failed to download CRL: failed to get HTTP response code. CURL error code: %d",
                                  static_cast<int>(code));
                return false;
            }
            // True says nothing about the status value; the caller must still compare it with 200.
            return true;
        }

        /// The URI names of a full-name distribution point that start with "http://".
        std::vector<kelvo_string> SslUtilsHttpNames(const DIST_POINT* in_point)
        {
            std::vector<kelvo_string> names;
            // The name member is a union whose fullname is valid only for type 0; reading it for
            // the other type would treat a relative name as a list.
            if ((nullptr == in_point->distpoint) || (0 != in_point->distpoint->type))
            {
                return names;
            }
            GENERAL_NAMES* const fullName = in_point->distpoint->name.fullname;
            for (int i = 0; i < sk_GENERAL_NAME_num(fullName); ++i)
            {
                const GENERAL_NAME* const name = sk_GENERAL_NAME_value(fullName, i);
                if (GEN_URI != name->type)
                {
                    continue;
                }
                // The string is taken with its stated length, because ASN.1 data may contain zero
                // bytes.
                const ASN1_IA5STRING* const uri = name->d.uniformResourceIdentifier;
                const kelvo_string text(reinterpret_cast<const char*>(ASN1_STRING_get0_data(uri)),
                                        static_cast<std::size_t>(ASN1_STRING_length(uri)));
                if ((text.size() > 6) && (0 == text.compare(0, 7, "http://")) &&
                    (kelvo_string::npos == text.find('\0')))
                {
                    names.push_back(text);
                }
            }
            return names;
        }
    }

    // Only the pointer is kept. A download fetches its clock once at the start, so a replaced
    // clock must stay alive until the downloads that began with it have ended.
    void DSSSLUtils::SetCrlDownloadClock(DSCrlDownloadClock* in_clock)
    {
        SslUtilsClockOverride().store(in_clock);
    }

    // Call it before handshakes start on the context. In the system-store mode it replaces the
    // context's certificate store, so anchors added to the earlier store are lost; in the CA-file
    // mode that store stays.
    void DSSSLUtils::ConfigureCertificateVerification(DSSSLSettings& io_settings, SSL_CTX* io_context)
    {
        // Stores the bare pointer under the index that the callbacks' settings lookup relies on;
        // without it they would find no record on the context and could apply no relaxation.
        SSL_CTX_set_ex_data(io_context, DSSSLHelperMethods::GetSslExDataIndex(), &io_settings);
        if (io_settings.m_useSystemTrustStore)
        {
            // One OpenSSL mode serves the system store, whatever "UseWincrypt" says.
            X509_STORE* const store = X509_STORE_new();
            if (nullptr != store)
            {
                // A load failure is only logged. The store is still installed, so a chain that
                // finds no anchor in it is refused during the handshake.
                if (!DSSSLTrustStore::LoadSystemRootStore(store))
                {
                    KELVO_LOG_WARNING(io_settings.m_log, DS_NAMESPACE, SSL_UTILS_CLASS,
                                      "The system trust store could not be loaded.");
                }
                if (io_settings.m_checkCertRevocation)
                {
                    X509_VERIFY_PARAM* const parameters = X509_VERIFY_PARAM_new();
                    if (nullptr != parameters)
                    {
                        // CRL_CHECK alone covers just the server's own certificate, and
                        // CRL_CHECK_ALL extends it to the whole chain. The second has no effect
                        // without the first, so both are set.
                        X509_VERIFY_PARAM_set_flags(parameters, X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
                        // set1 copies the parameters into the store, which is why the local object
                        // is freed right after.
                        X509_STORE_set1_param(store, parameters);
                        X509_VERIFY_PARAM_free(parameters);
                    }
                    // Replaces the store's own CRL lookup, so the lists come from the
                    // certificates' distribution points.
                    X509_STORE_set_lookup_crls(store, &DSSSLUtils::crls_http_cb);
                }
                // The context takes over the store and frees the one it had, so the store must not
                // be freed here.
                SSL_CTX_set_cert_store(io_context, store);
            }
        }
        else if (io_settings.m_checkCertRevocation)
        {
            // A private CA seldom publishes CRLs: its file decides alone, as it always did.
            KELVO_LOG_INFO(io_settings.m_log, DS_NAMESPACE, SSL_UTILS_CLASS,
                           "Certificate revocation is not checked against a trusted CA file.");
        }
        // Installed in both trust modes. On a client, SSL_VERIFY_PEER ends the handshake when the
        // callback returns 0.
        SSL_CTX_set_verify(io_context, SSL_VERIFY_PEER, &DSSSLUtils::SslVerifyCertCallback);
        // OpenSSL caches a certificate's decoded extensions on first use; done here, before
        // handshakes on several threads share the trust anchors.
        X509_STORE* const store = SSL_CTX_get_cert_store(io_context);
        // The stack belongs to the store and is only read. When it is null the count is -1, so the
        // loop below does not run.
        STACK_OF(X509_OBJECT)* const objects = (nullptr == store) ? nullptr : X509_STORE_get0_objects(store);
        for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i)
        {
            // A store can also hold CRLs; for those X509_OBJECT_get0_X509 returns null and the
            // entry is skipped. Purpose -1 asks for no particular use, only for the extensions to
            // be decoded.
            if (X509* const anchor = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i)))
            {
                (void)X509_check_purpose(anchor, -1, 0);
            }
        }
    }

    // OpenSSL calls this for each problem it finds, with in_preverify 0, and for certificates that
    // pass, with 1. Returning 1 after a problem forgives that one problem: checking goes on, and
    // the next one brings another call.
    int DSSSLUtils::SslVerifyCertCallback(int in_preverify, X509_STORE_CTX* io_storeContext)
    {
        const int error = X509_STORE_CTX_get_error(io_storeContext);
        if (0 != error)
        {
            // Recorded before the relaxations below, since they reset the error to X509_V_OK. The
            // recorded status can therefore belong to a problem that was then accepted.
            DSCommonSSLUtils::CheckAndCacheSSLErrorStatusCode(io_storeContext, static_cast<std::uint32_t>(error));
        }
        const DSSSLSettings* const settings = DSCommonSSLUtils::FindSettings(io_storeContext);
        // Without a settings record there is nothing to relax by, so OpenSSL's own verdict stands.
        if (nullptr == settings)
        {
            return in_preverify;
        }
        Support::ILogger* const log = settings->m_log;
        KELVO_LOG_DEBUG(log, DS_NAMESPACE, SSL_UTILS_CLASS, "The X509_STORE_CTX_get_error of SSL verification is: %d", error);
        KELVO_LOG_DEBUG(log, DS_NAMESPACE, SSL_UTILS_CLASS, "Error depth: %d", X509_STORE_CTX_get_error_depth(io_storeContext));
        // This is where a failed CRL lookup ends up: crls_http_cb gave null, so the revocation
        // status is unknown. A certificate that a CRL lists as revoked has a different error code
        // and does not enter this branch.
        if (X509_V_ERR_UNABLE_TO_GET_CRL == error)
        {
            if (settings->m_acceptUndeterminedRevocation)
            {
                KELVO_LOG_DEBUG(log, DS_NAMESPACE, SSL_UTILS_CLASS,
                                "AcceptUnderterminedREvocation is enabled. Accepted a cert with undeterminded revocation status");
                // Returning 1 does not clear the error. Left in place, it would still show up as
                // the connection's verify result after a successful handshake.
                X509_STORE_CTX_set_error(io_storeContext, X509_V_OK);
                return 1;
            }
            // A trust anchor vouches for itself; nobody publishes a CRL about it.
            X509* const current = X509_STORE_CTX_get_current_cert(io_storeContext);
            X509* issuer = nullptr;
            // The issuer is looked up in the trust store. If the certificate found is identical to
            // the current one, that certificate is itself a trusted self-signed root. The lookup
            // returns an owned reference, so the comparison is made first and the issuer freed
            // straight after.
            if ((nullptr != current) && (1 == X509_STORE_CTX_get1_issuer(&issuer, io_storeContext, current)))
            {
                const bool selfIssued = (0 == X509_cmp(issuer, current));
                X509_free(issuer);
                if (selfIssued)
                {
                    X509_STORE_CTX_set_error(io_storeContext, X509_V_OK);
                    return 1;
                }
            }
            // For any other certificate a missing CRL keeps the failing verdict, and the handshake
            // is refused.
            return in_preverify;
        }
        // Forgives just these two codes, which concern whether a certificate may act as a CA or
        // serve the purpose asked of it.
        if (settings->m_allowInvalidCaCert && ((X509_V_ERR_INVALID_CA == error) || (X509_V_ERR_INVALID_PURPOSE == error)))
        {
            X509_STORE_CTX_set_error(io_storeContext, X509_V_OK);
            return 1;
        }
        // Covers a self-signed server certificate (depth zero) and an untrusted self-signed root
        // further up the chain.
        if (settings->m_allowSelfSigned &&
            ((X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT == error) || (X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN == error)))
        {
            X509_STORE_CTX_set_error(io_storeContext, X509_V_OK);
            return 1;
        }
        // Other errors keep OpenSSL's verdict, so an expired or revoked certificate is refused
        // even with the three relaxations above switched on.
        return in_preverify;
    }

    // Runs inside the handshake, so a download here holds up the connection for as long as the
    // settings' time limit allows. The issuer name is not used; the URLs come from the certificate
    // being checked.
    STACK_OF(X509_CRL)* DSSSLUtils::crls_http_cb(const X509_STORE_CTX* in_storeContext, const X509_NAME*)
    {
        DSSSLSettings* const settings = DSCommonSSLUtils::FindSettings(in_storeContext);
        if (nullptr == settings)
        {
            return nullptr;
        }
        KELVO_LOG_DEBUG(settings->m_log, DS_NAMESPACE, SSL_UTILS_CLASS, "Error depth: %d",
                        X509_STORE_CTX_get_error_depth(in_storeContext));
        STACK_OF(X509_CRL)* const crls = sk_X509_CRL_new_null();
        if (nullptr == crls)
        {
            return nullptr;
        }
        X509* const certificate = X509_STORE_CTX_get_current_cert(in_storeContext);
        // Null when the certificate lacks the extension or it cannot be decoded. load_crl_crldp
        // then sees a count of -1, tries no URL and returns null.
        STACK_OF(DIST_POINT)* const points = (nullptr == certificate)
                                                 ? nullptr
                                                 : static_cast<STACK_OF(DIST_POINT)*>(
                                                       X509_get_ext_d2i(certificate, NID_crl_distribution_points, nullptr, nullptr));
        X509_CRL* const crl = load_crl_crldp(points, *settings);
        sk_DIST_POINT_pop_free(points, DIST_POINT_free);
        // A successful push moves the CRL reference into the stack, and OpenSSL frees both after
        // use. Push returns the new element count, so 0 means failure.
        if ((nullptr != crl) && (0 < sk_X509_CRL_push(crls, crl)))
        {
            return crls;
        }
        // Reached with a null CRL, which X509_CRL_free ignores, or with one that could not be
        // pushed and is still owned here.
        X509_CRL_free(crl);
        sk_X509_CRL_free(crls);
        return nullptr;
    }

    // Points are tried in certificate order, and within a point its HTTP names in order. The
    // returned CRL carries a reference that the caller must release.
    X509_CRL* DSSSLUtils::load_crl_crldp(STACK_OF(DIST_POINT)* in_points, DSSSLSettings& in_settings)
    {
        Support::ILogger* const log = in_settings.m_log;
        for (int i = 0; i < sk_DIST_POINT_num(in_points); ++i)
        {
            for (const kelvo_string& url : SslUtilsHttpNames(sk_DIST_POINT_value(in_points, i)))
            {
                if (!in_settings.m_enableCrlCache)
                {
                    const std::shared_ptr<Proxy>& proxy = in_settings.m_proxy;
                    KELVO_LOG_DEBUG(log, DS_NAMESPACE, SSL_UTILS_CLASS,
                                    "Trying to download the CRL from %s, proxy is %s, proxyIgnoreList is: %s", url.c_str(),
                                    proxy ? proxy->ToString(false).c_str() : "",
                                    proxy ? proxy->GetNonProxyHosts().c_str() : "");
                    X509_CRL* const crl = Download_http_CRL_withproxy(url, SSL_UTILS_CRL_TIMEOUT_SECONDS, in_settings);
                    KELVO_LOG_DEBUG(log, DS_NAMESPACE, SSL_UTILS_CLASS, "%s",
                                    (nullptr != crl) ? "CRL downloaded" : "Failed to download the CRL");
                    return crl;
                }
                KELVO_LOG_DEBUG(log, DS_NAMESPACE, SSL_UTILS_CLASS, "CRL cache is enabled");
                // Holds a reference of its own, so it stays valid even if another handshake
                // replaces the cache entry meanwhile.
                if (X509_CRL* const cached = LoadCRLFromMemoryCache(url, in_settings))
                {
                    return cached;
                }
                KELVO_LOG_DEBUG(log, DS_NAMESPACE, SSL_UTILS_CLASS, "Trying to download the CRL");
                X509_CRL* const downloaded = Download_http_CRL_withproxy(url, SSL_UTILS_CRL_TIMEOUT_SECONDS, in_settings);
                if (nullptr == downloaded)
                {
                    // The other names of this point lead to the same list: try the next point.
                    break;
                }
                KELVO_LOG_DEBUG(log, DS_NAMESPACE, SSL_UTILS_CLASS, "CRL downloaded");
                // The download gives one reference and this adds a second: one for the cache, one
                // for the caller. StoreCRLInMemoryCache may free its reference at once, and
                // without the second the returned pointer would then dangle.
                X509_CRL_up_ref(downloaded);
                StoreCRLInMemoryCache(url, downloaded, in_settings);
                return downloaded;
            }
        }
        return nullptr;
    }

    X509_CRL* DSSSLUtils::Download_http_CRL_withproxy(
        const kelvo_string& in_url,
        std::uint32_t in_timeoutSeconds,
        DSSSLSettings& in_settings)
    {
        Support::ILogger* const log = in_settings.m_log;
        DSCrlDownloadClock& clock = SslUtilsClock();
        // Fixed once for the whole call, so attempts and pauses draw on the same budget. A limit
        // of 0 leaves nothing remaining, and the function returns null without sending a request.
        const std::chrono::steady_clock::time_point deadline =
            clock.Now() + std::chrono::seconds(in_settings.m_crlDownloadTimeLimit);
        for (int attempt = 0; attempt < SSL_UTILS_CRL_ATTEMPTS; ++attempt)
        {
            if (attempt > 0)
            {
                // The pauses grow from 500 ms to 2500 ms, 7.5 seconds over all six attempts. With
                // a limit of 5 seconds and attempts that fail at once, retries start at 0.5, 1.5
                // and 3 seconds; the next pause of 2 seconds would reach the deadline, so the
                // function gives up after four attempts.
                const std::chrono::milliseconds pause(500 * attempt);
                if (clock.Now() + pause >= deadline)
                {
                    KELVO_LOG_WARNING(log, DS_NAMESPACE, SSL_UTILS_CLASS,
                                      "Failed to download CRL: the time limit of %u seconds is reached.",
                                      in_settings.m_crlDownloadTimeLimit);
                    return nullptr;
                }
                clock.Sleep(pause);
            }
            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.Now()).count();
            // Also catches a remainder below one millisecond, which the cast cuts to 0. libcurl
            // reads a time-out of 0 as no limit, so that value must not reach it.
            if (remaining <= 0)
            {
                return nullptr;
            }
            const std::int64_t attemptMs = static_cast<std::int64_t>(in_timeoutSeconds) * 1000;
            // The smaller of the two limits applies, and in_timeoutSeconds 0 means just the
            // overall one. With 300 seconds per attempt and 60 seconds remaining, the attempt gets
            // 60000 ms.
            const long timeoutMs = static_cast<long>(((0 == attemptMs) || (remaining < attemptMs)) ? remaining : attemptMs);
            KELVO_LOG_DEBUG(log, DS_NAMESPACE, SSL_UTILS_CLASS, "Downloading CRL using CURL. Retry: %d", attempt);
            // New for each attempt, so bytes from a broken transfer do not end up in front of the
            // next one's.
            SslUtilsBody body;
            long status = 0;
            if (!SslUtilsPerformDownload(in_url, timeoutMs, in_settings, body, status))
            {
                continue;
            }
            // A 200 answer is final: if its body does not parse as DER, the result is null and no
            // further attempt follows. Other statuses are logged and retried.
            if (200 == status)
            {
                // d2i_X509_CRL moves the pointer it is given, so it gets a local one.
                const unsigned char* data = reinterpret_cast<const unsigned char*>(body.m_bytes.data());
                return d2i_X509_CRL(nullptr, &data, static_cast<long>(body.m_bytes.size()));
            }
            // The body of an error page is the server's text; a short head of it is enough.
            const kelvo_string detail = body.m_bytes.substr(0, 256);
            KELVO_LOG_WARNING(log, DS_NAMESPACE, SSL_UTILS_CLASS, "Failed to download CRL, the http response is: %d, detail: %s",
                              static_cast<int>(status), detail.c_str());
        }
        return nullptr;
    }

    X509_CRL* DSSSLUtils::LoadCRLFromMemoryCache(const kelvo_string& in_url, const DSSSLSettings& in_settings)
    {
        if ((nullptr == in_settings.m_crlCache) || (nullptr == in_settings.m_crlCacheLock))
        {
            return nullptr;
        }
        Support::CriticalSectionLock lock(*in_settings.m_crlCacheLock);
        KELVO_LOG_DEBUG(in_settings.m_log, DS_NAMESPACE, SSL_UTILS_CLASS, "Trying to get the CRL %s from memory cache",
                        in_url.c_str());
        const auto found = in_settings.m_crlCache->find(in_url);
        // An expired entry is treated as a miss but left in place; the download that follows
        // replaces it, or a later store into a full cache removes it.
        if ((in_settings.m_crlCache->end() == found) || !SslUtilsIsCrlCurrent(found->second.get()))
        {
            return nullptr;
        }
        KELVO_LOG_DEBUG(in_settings.m_log, DS_NAMESPACE, SSL_UTILS_CLASS, "CRL %s loaded from memory cache", in_url.c_str());
        // The reference is taken under the lock: a store replacing the entry cannot free it.
        X509_CRL_up_ref(found->second.get());
        return found->second.get();
    }

    void DSSSLUtils::StoreCRLInMemoryCache(const kelvo_string& in_url, X509_CRL* in_crl, const DSSSLSettings& in_settings)
    {
        // Takes ownership before any check, so each early return frees the CRL. Being declared
        // ahead of the lock, it is destroyed after the lock is released.
        std::shared_ptr<X509_CRL> crl(in_crl, &X509_CRL_free);
        if ((nullptr == in_crl) || (nullptr == in_settings.m_crlCache) || (nullptr == in_settings.m_crlCacheLock))
        {
            return;
        }
        Support::CriticalSectionLock lock(*in_settings.m_crlCacheLock);
        DSCrlMemoryCache& cache = *in_settings.m_crlCache;
        const auto existing = cache.find(in_url);
        // Equal next updates compare as 0, so the cached list stays; a later one gives 1 and goes
        // on to replace it. An expired entry is replaced without this comparison.
        if ((cache.end() != existing) && SslUtilsIsCrlCurrent(existing->second.get()) &&
            (ASN1_TIME_compare(X509_CRL_get0_nextUpdate(in_crl), X509_CRL_get0_nextUpdate(existing->second.get())) <= 0))
        {
            // Two handshakes fetched the same list: the one cached first stays.
            return;
        }
        // Replacing the entry of a known URL does not make the cache grow, so room is made only
        // for a new URL.
        if ((cache.size() >= MAX_CACHED_CRLS) && (cache.end() == existing))
        {
            // Expired lists go first, as they would not be served anyway. If 3 of 256 have
            // expired, 253 remain and no current list has to go.
            for (auto entry = cache.begin(); entry != cache.end();)
            {
                entry = SslUtilsIsCrlCurrent(entry->second.get()) ? std::next(entry) : cache.erase(entry);
            }
            if (cache.size() >= MAX_CACHED_CRLS)
            {
                // Entries without a nextUpdate were removed by the pass above, so both sides of
                // this comparison have one.
                const auto first = std::min_element(cache.begin(), cache.end(), [](const auto& a, const auto& b) {
                    return ASN1_TIME_compare(X509_CRL_get0_nextUpdate(a.second.get()),
                                             X509_CRL_get0_nextUpdate(b.second.get())) < 0;
                });
                cache.erase(first);
            }
        }
        // A replaced CRL loses only the cache's reference; handshakes still using it hold their
        // own.
        cache[in_url] = std::move(crl);
    }
}

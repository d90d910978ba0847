/*
 * Ties libcurl transfers to the driver's TLS settings at two points. While a connection is being
 * set up, the context callback applies the minimum protocol version and the certificate checks to
 * libcurl's OpenSSL context; after a failure, the checker turns the libcurl code into a driver
 * error. The link between the two is the transfer's DSSSLSettings copy, which has to outlive both
 * calls. The checker also asks the curl handle for the verification result and the URL, so it must
 * run before that handle is cleaned up or reused.
 */
#include "shared-driversupport/Source/SSL/DSCURLSSLUtils.h"

#include <cstdio>

#include <openssl/ssl.h>

#include "Support/KelvoLogging.h"
#include "shared-driversupport/Include/DSSSLHelperMethods.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/SSL/DSSSLUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* DSCURL_SSL_UTILS_CLASS = "DSCURLSSLUtils";

        // An empty path counts as unreadable without touching the disk. The file is really opened,
        // so a missing read permission gives false just as a missing file does.
        bool IsReadableFile(const kelvo_string& in_path)
        {
            std::FILE* const file = in_path.empty() ? nullptr : std::fopen(in_path.c_str(), "rb");
            if (nullptr == file)
            {
                return false;
            }
            std::fclose(file);
            return true;
        }

        /// The transfer's settings with what its handle knows of a refused certificate: the
        /// verification result and the host of the URL the transfer went to (empty when
        /// unknown).
        DSSSLSettings RefusalOfTransfer(const DSSSLSettings& in_settings, CURL* in_curl, kelvo_string& out_host)
        {
            // Works on a copy because the caller's settings are const. Only the status is replaced
            // below; the rest, such as the recorded certificate subject, passes through unchanged.
            DSSSLSettings recorded = in_settings;
            if (nullptr == in_curl)
            {
                return recorded;
            }
            // The transfer's own result decides (the settings may hold an earlier transfer's).
            // libcurl reports "unspecified" for a handshake that ended before or beside the
            // chain's check (its own host-name check, a protocol refused): no cause to name.
            long result = 0;
            const bool isKnown = CURLE_OK == curl_easy_getinfo(in_curl, CURLINFO_SSL_VERIFYRESULT, &result);
            // OpenSSL's numbering is kept: an expired certificate reported as 10 stays 10, while 1
            // (unspecified) or a failed query becomes 0.
            recorded.m_verifyStatus =
                (isKnown && (X509_V_ERR_UNSPECIFIED != result)) ? static_cast<std::uint32_t>(result) : 0;
            const char* url = nullptr;
            // The handle owns the URL text, but the parser and the host string belong to this
            // function. Both release calls accept null, so a step that fails midway needs no
            // branch of its own.
            CURLU* const parsed = curl_url();
            char* host = nullptr;
            if ((CURLE_OK == curl_easy_getinfo(in_curl, CURLINFO_EFFECTIVE_URL, &url)) && (nullptr != url) &&
                (nullptr != parsed) && (CURLUE_OK == curl_url_set(parsed, CURLUPART_URL, url, 0)) &&
                (CURLUE_OK == curl_url_get(parsed, CURLUPART_HOST, &host, 0)))
            {
                out_host = host;
            }
            curl_free(host);
            curl_url_cleanup(parsed);
            return recorded;
        }
    }

    CURLcode DSCURLSSLUtils::SslCtxFunction(CURL*, void* io_sslContext, void* io_settings)
    {
        if ((nullptr == io_sslContext) || (nullptr == io_settings))
        {
            return CURLE_OK;
        }
        SSL_CTX* const context = static_cast<SSL_CTX*>(io_sslContext);
        DSSSLSettings& settings = *static_cast<DSSSLSettings*>(io_settings);
        const std::uint32_t options = DSSSLHelperMethods::GetMinTlsOptions(settings.m_minTlsVersion);
        if (0 != options)
        {
            // OpenSSL adds these bits to the ones already set, so options libcurl chose for the
            // context stay in force.
            SSL_CTX_set_options(context, options);
        }
        DSSSLUtils::ConfigureCertificateVerification(settings, context);
        return CURLE_OK;
    }

    void DSCURLSSLUtils::CheckAndThrowStandardizedError(
        CURLcode in_code,
        const DSSSLSettings& in_settings,
        Support::ILogger* in_logger,
        const char* in_detail,
        CURL* in_curl)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, DSCURL_SSL_UTILS_CLASS);
        if (!in_settings.m_enableErrorMessageStandardization)
        {
            return;
        }
        // The cases carry no break: each is closed by a return or a throwing call, and one that
        // came back would run into the next case.
        switch (in_code)
        {
            case CURLE_SSL_CONNECT_ERROR:
            {
                // A refused certificate the handshake recorded, else a protocol the server
                // and the minimum version did not agree on.
                kelvo_string host;
                DSSSLHelperMethods::ThrowIfCertificateRefused(RefusalOfTransfer(in_settings, in_curl, host), host);
                DSSSLHelperMethods::ThrowMinTlsConnectError(in_settings);
            }
            case CURLE_GOT_NOTHING:
            case CURLE_RECV_ERROR:
                // With TLS on, a lost reply is left to the caller as the plain libcurl code; only
                // a connection without TLS gets the receive message.
                if (in_settings.m_enableSSL)
                {
                    return;
                }
                ThrowDSError(kelvo_wstring(u"DSCurlRecvError"));
            case CURLE_SSL_CERTPROBLEM:
                ThrowDSError(kelvo_wstring(u"DSClientCertOrKeyFileLoadError"));
            case CURLE_PEER_FAILED_VERIFICATION:
            {
                // Tested before the other causes, because an unreadable CA file makes any server
                // certificate fail. It applies only in CA-file mode with a path set.
                if (!in_settings.m_useSystemTrustStore && !in_settings.m_trustedCaCertsPemFile.empty() &&
                    !IsReadableFile(in_settings.m_trustedCaCertsPemFile))
                {
                    ThrowDSError(kelvo_wstring(u"DSSslNoCaError"));
                }
                if (in_settings.m_allowSslNewErrorMessage && (nullptr != in_detail))
                {
                    ThrowDSError(kelvo_wstring(u"DSSLError"), {kelvo_wstring::CreateFromUTF8(in_detail)});
                }
                // The cause in words, the certificate and the host meant.
                kelvo_string host;
                DSSSLHelperMethods::ThrowIfCertificateRefused(RefusalOfTransfer(in_settings, in_curl, host), host);
                ThrowDSError(kelvo_wstring(u"DSSLError"), {kelvo_wstring(u"undetermined error.")});
            }
            case CURLE_SSL_CACERT_BADFILE:
                ThrowDSError(kelvo_wstring(u"DSCaCertsFileLoadError"));
            default:
                return;
        }
    }
}

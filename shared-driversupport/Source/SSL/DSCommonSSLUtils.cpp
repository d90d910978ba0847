/*
 * Records why a certificate check failed, in the settings of the connection it belongs to. From
 * OpenSSL's store context the code finds the SSL object and from there the DSSSLSettings attached
 * to it or to its context, then stores the status and the subject there for later error messages.
 * With a logger set, the certificate chain is also written out at DEBUG.
 */
#include "shared-driversupport/Source/SSL/DSCommonSSLUtils.h"

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "Support/KelvoLogging.h"
#include "shared-driversupport/Include/DSSSLHelperMethods.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    DSSSLSettings* DSCommonSSLUtils::FindSettings(const X509_STORE_CTX* in_storeContext)
    {
        if (nullptr == in_storeContext)
        {
            return nullptr;
        }
        SSL* const ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(in_storeContext, SSL_get_ex_data_X509_STORE_CTX_idx()));
        if (nullptr == ssl)
        {
            return nullptr;
        }
        const int index = DSSSLHelperMethods::GetSslExDataIndex();
        // Settings attached to the single connection win over those of the SSL_CTX, which several
        // connections can share. Both are looked up under the same index, and null comes back when
        // neither is set.
        if (void* const own = SSL_get_ex_data(ssl, index))
        {
            return static_cast<DSSSLSettings*>(own);
        }
        return static_cast<DSSSLSettings*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), index));
    }

    void DSCommonSSLUtils::CheckAndCacheSSLErrorStatusCode(X509_STORE_CTX* in_storeContext, std::uint32_t in_status)
    {
        DSSSLSettings* const settings = FindSettings(in_storeContext);
        if (nullptr == settings)
        {
            return;
        }
        // Stored before the log check below, so the status and subject are kept even without a
        // logger. A later call overwrites both.
        settings->m_verifyStatus = in_status;
        // The certificate the server presented (the chain's first), whichever link failed.
        const X509* const presented = X509_STORE_CTX_get0_cert(in_storeContext);
        settings->m_verifySubject =
            (nullptr == presented) ? kelvo_string() : X509NameToText(X509_get_subject_name(presented));
        // The get0 calls lend pointers that the store context still owns, so neither the
        // certificate nor the chain is freed here.
        STACK_OF(X509)* const chain = X509_STORE_CTX_get0_chain(in_storeContext);
        if ((nullptr == settings->m_log) || (nullptr == chain))
        {
            return;
        }
        kelvo_string text = "Certificate chain:";
        for (int i = 0; i < sk_X509_num(chain); ++i)
        {
            X509* const certificate = sk_X509_value(chain, i);
            text.append("\n\tCert chain[").append(std::to_string(i)).append("]\n\t\tsubject: ");
            text.append(X509NameToText(X509_get_subject_name(certificate)));
            text.append(",\n\t\tissuer: ").append(X509NameToText(X509_get_issuer_name(certificate)));
        }
        KELVO_LOG_DEBUG(settings->m_log, DS_NAMESPACE, "DSCommonSSLUtils", "%s", text.c_str());
    }

    kelvo_string DSCommonSSLUtils::X509NameToText(const X509_NAME* in_name)
    {
        if (nullptr == in_name)
        {
            return kelvo_string();
        }
        BIO* const bio = BIO_new(BIO_s_mem());
        if (nullptr == bio)
        {
            return kelvo_string();
        }
        kelvo_string text;
        // RFC 2253 style puts the last name part first: a name encoded as C, O, CN reads
        // "CN=...,O=...,C=...". A negative result means failure and leaves the text empty.
        if (X509_NAME_print_ex(bio, in_name, 0, XN_FLAG_RFC2253) >= 0)
        {
            char* data = nullptr;
            const long length = BIO_get_mem_data(bio, &data);
            if ((length > 0) && (nullptr != data))
            {
                // The BIO's memory has no terminating zero, hence the length, and it goes away
                // with BIO_free, so the text must be copied before that.
                text.assign(data, static_cast<std::size_t>(length));
            }
        }
        BIO_free(bio);
        return text;
    }
}

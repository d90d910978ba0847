/*
 * Turns the minimum TLS setting from text into a numeric code, the code into OpenSSL option bits,
 * and failed handshakes or refused certificates into driver errors. Codes 0 to 3 stand for TLS 1.0
 * to 1.3 and 4 for unrestricted; parsing, naming, option building and error texts all rely on this
 * numbering. Product settings can replace the default minimum and permit SSLv3. The certificate
 * functions work from the verify status and subject recorded in the settings object, where status
 * 0 means that nothing is to be reported.
 */
#include "shared-driversupport/Include/DSSSLHelperMethods.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "Support/KelvoStringUtils.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "tools/LogText.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        // One accepted spelling of the setting: the full text, an optional one-digit short form,
        // which is null if there is none, and the resulting code.
        struct MinTlsName
        {
            const char* m_text;
            const char* m_digit;
            std::int32_t m_code;
        };

        // Each entry's position must equal its code, because GetMinTlsText uses the code as an
        // index.
        constexpr MinTlsName MIN_TLS_NAMES[] = {
            {"1.0", "0", 0}, {"1.1", "1", 1}, {"1.2", "2", 2}, {"1.3", "3", 3}, {"unrestricted", nullptr, 4}};

        [[noreturn]] void ThrowWithComponent(std::int32_t in_componentId, const char16_t* in_key,
                                             const std::vector<kelvo_wstring>& in_parameters)
        {
            // The exception takes its message parameters as LocalizableString, so the plain
            // strings are wrapped first.
            std::vector<Support::LocalizableString> parameters;
            for (const kelvo_wstring& parameter : in_parameters)
            {
                parameters.emplace_back(parameter);
            }
            KELVO_THROW(Support::ErrorException(Support::DIAG_GENERAL_ERROR, in_componentId, kelvo_wstring(in_key), parameters));
        }
    }

    // Writes io_code only on a match. Null, empty or unknown text such as "1.4" leaves the
    // caller's value in place, so callers put their default there first. Both " 1.2 " and "2" give
    // 2.
    void DSSSLHelperMethods::ParseMinTls(const kelvo_wstring& in_text, std::int32_t& io_code)
    {
        if (in_text.IsNull())
        {
            return;
        }
        kelvo_string text = in_text.GetAsUTF8();
        Support::TrimLeft(text);
        Support::TrimRight(text);
        // ASCII folding: a Turkish default locale would turn "UNRESTRICTED" into a dotless i.
        Support::ToLowerAscii(text);
        for (const MinTlsName& name : MIN_TLS_NAMES)
        {
            // The null check has to come first, since comparing a string with a null character
            // pointer is undefined behavior.
            if ((text == name.m_text) || ((nullptr != name.m_digit) && (text == name.m_digit)))
            {
                io_code = name.m_code;
                return;
            }
        }
    }

    void DSSSLHelperMethods::GetProductMinTls(std::int32_t& io_code)
    {
        const kelvo_wstring& value = DSProductSettings::GetSetting(kelvo_wstring(u"min-tls"));
        if (!value.IsNull() && (value.GetLength() > 0))
        {
            ParseMinTls(value, io_code);
        }
    }

    kelvo_wstring DSSSLHelperMethods::GetDefaultMinTlsText()
    {
        // Without a usable product setting the default is code 2, TLS 1.2.
        std::int32_t code = 2;
        GetProductMinTls(code);
        // GetMinTlsText returns an empty string for code 4, so the unrestricted case is named
        // here.
        return kelvo_wstring::CreateFromUTF8((4 == code) ? kelvo_string("unrestricted") : GetMinTlsText(code));
    }

    kelvo_string DSSSLHelperMethods::GetMinTlsText(std::int32_t in_code)
    {
        // The range check protects the array index. Code 4 and unknown codes give an empty string,
        // which ThrowMinTlsConnectError uses to tell them from real versions.
        return ((in_code >= 0) && (in_code <= 3)) ? kelvo_string(MIN_TLS_NAMES[in_code].m_text) : kelvo_string();
    }

    bool DSSSLHelperMethods::IsSsl2AndSsl3Allowed()
    {
        // Only the exact text "1" turns this on; an absent setting or a word such as "true" does
        // not.
        return kelvo_wstring(u"1") == DSProductSettings::GetSetting(kelvo_wstring(u"allow-ssl2-and-ssl3"));
    }

    // The options disable protocols, so a higher minimum sets more bits. Code 2 gives the bits
    // against SSLv3, TLS 1.0 and TLS 1.1, and leaves TLS 1.2 and later available.
    std::uint32_t DSSSLHelperMethods::GetMinTlsOptions(std::int32_t in_code)
    {
        std::uint64_t options = 0;
        // SSLv3 stays available only if the minimum is unrestricted and the product setting also
        // permits it. Either condition alone is not enough.
        if (!((4 == in_code) && IsSsl2AndSsl3Allowed()))
        {
            options |= SSL_OP_NO_SSLv3;
        }
        // The upper bound matters: 4 is the largest code but means no minimum. Without the bound,
        // unrestricted would switch off TLS 1.0, and likewise TLS 1.1 in the next check.
        if (in_code >= 1 && in_code <= 3)
        {
            options |= SSL_OP_NO_TLSv1;
        }
        if (in_code >= 2 && in_code <= 3)
        {
            options |= SSL_OP_NO_TLSv1_1;
        }
        if (3 == in_code)
        {
            options |= SSL_OP_NO_TLSv1_2;
        }
        return static_cast<std::uint32_t>(options);
    }

    void DSSSLHelperMethods::ThrowMinTlsConnectError(std::int32_t in_code, std::int32_t in_componentId)
    {
        // With no minimum, a version that is too low can't be the explanation, so the message
        // depends on whether SSLv3 was permitted.
        if (4 == in_code)
        {
            ThrowWithComponent(in_componentId,
                               IsSsl2AndSsl3Allowed() ? u"DSSslConnectionToNonSslServerError"
                                                      : u"DSSslConnectErrorSsl2AndSsl3NotAllowed",
                               {});
        }
        const kelvo_string text = GetMinTlsText(in_code);
        // A code without a name is still reported: 7 becomes "Internal TLS version 7", while 2
        // becomes "TLS 1.2".
        const kelvo_string version =
            text.empty() ? "Internal TLS version " + Support::NumberConverter::ConvertInt32ToString(in_code) : "TLS " + text;
        ThrowWithComponent(in_componentId, u"DSSslConnectErrorLowerThanMinTls", {kelvo_wstring::CreateFromUTF8(version)});
    }

    void DSSSLHelperMethods::ThrowMinTlsConnectError(const DSSSLSettings& in_settings)
    {
        ThrowMinTlsConnectError(in_settings.m_minTlsVersion, DS_ERROR);
    }

    void DSSSLHelperMethods::BuildSslErrorMessage(const DSSSLSettings& in_settings)
    {
        // Only OpenSSL verifies certificates here: the status is always its result.
        if (0 == in_settings.m_verifyStatus)
        {
            return;
        }
        // Translates the numeric verify status into OpenSSL's own description. A null result
        // becomes an empty text, because a string can't be built from a null pointer.
        const char* const text = X509_verify_cert_error_string(static_cast<long>(in_settings.m_verifyStatus));
        ThrowDSError(kelvo_wstring(u"DSSslErrorMessage"), {kelvo_wstring::CreateFromUTF8((nullptr != text) ? text : "")});
    }

    // Returns exactly three parts in a fixed order: subject, host and reason.
    // DescribeRefusedCertificate picks them by index, and ThrowIfCertificateRefused passes them on
    // in this order as message parameters.
    std::vector<kelvo_string> DSSSLHelperMethods::RefusedCertificateParameters(const DSSSLSettings& in_recorded,
                                                                               const kelvo_string& in_host)
    {
        std::vector<kelvo_string> parameters(3);
        // The subject and the host are escaped before they go into a log line or message. The
        // reason is OpenSSL's text and is added as it is.
        AppendEscapedLogText(in_recorded.m_verifySubject.empty() ? "(unknown)" : in_recorded.m_verifySubject,
                             parameters[0]);
        AppendEscapedLogText(in_host, parameters[1]);
        const char* const text = X509_verify_cert_error_string(static_cast<long>(in_recorded.m_verifyStatus));
        parameters[2] = (nullptr != text) ? text : ("verification error " + std::to_string(in_recorded.m_verifyStatus));
        return parameters;
    }

    // Does not check the status itself, so call it only after a refusal; with status 0 it would
    // still say that the certificate was refused.
    kelvo_string DSSSLHelperMethods::DescribeRefusedCertificate(const DSSSLSettings& in_recorded, const kelvo_string& in_host)
    {
        const std::vector<kelvo_string> parts = RefusedCertificateParameters(in_recorded, in_host);
        return "the server certificate \"" + parts[0] + "\" for the host \"" + parts[1] + "\" was refused: " + parts[2];
    }

    // Does nothing when the recorded status is 0. Otherwise it raises the error from the same
    // three parts the description uses, so the log text and the error agree.
    void DSSSLHelperMethods::ThrowIfCertificateRefused(const DSSSLSettings& in_recorded, const kelvo_string& in_host)
    {
        if (0 == in_recorded.m_verifyStatus)
        {
            return;
        }
        std::vector<kelvo_wstring> parameters;
        for (const kelvo_string& part : RefusedCertificateParameters(in_recorded, in_host))
        {
            parameters.push_back(kelvo_wstring::CreateFromUTF8(part));
        }
        ThrowDSError(kelvo_wstring(u"DSSslCertificateRefusedError"), parameters);
    }

    std::int32_t DSSSLHelperMethods::GetSslExDataIndex()
    {
        // The index is requested once per process and then reused. Each request to OpenSSL
        // reserves a new slot, so asking on every call would give different indexes, and data
        // stored under one would not be found under another. No callbacks are registered, so
        // OpenSSL does not free what is stored there.
        static const std::int32_t s_index = CRYPTO_get_ex_new_index(
            CRYPTO_EX_INDEX_SSL, 0, const_cast<char*>("sslConn index"), nullptr, nullptr, nullptr);
        return s_index;
    }
}

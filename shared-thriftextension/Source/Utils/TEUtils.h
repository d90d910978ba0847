#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string_view>
#include <vector>

#include <openssl/types.h>

#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringUtils.h"

namespace apache::thrift::transport
{
    class TTransportException;
    class TETSSLException;
}

namespace Kelvo::Support
{
    class ILogger;
    class SharedLibrary;
}

namespace Kelvo::DriverSupport
{
    class IDSKerberosTokenFactory;
    struct DSUidPwdSettingKeys;
}

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_string;

    class TEAutoEVPPKey;
    class TESettings;
    struct TERetryAfterSetting;

    /// Owns one OpenSSL digest context.
    class TEAutoRSASignCtx
    {
    public:
        TEAutoRSASignCtx();
        virtual ~TEAutoRSASignCtx();

        TEAutoRSASignCtx(const TEAutoRSASignCtx&) = delete;
        TEAutoRSASignCtx& operator=(const TEAutoRSASignCtx&) = delete;

        EVP_MD_CTX* Get() const noexcept
        {
            return m_context;
        }

    private:
        EVP_MD_CTX* m_context;
    };

    /// Helpers shared by the transports, the service client and the sign-in code.
    class TEUtils
    {
    public:
        /// The soname of the MIT Kerberos GSSAPI library.
        static constexpr const char* GSSAPI_LIBRARY_NAME = "libgssapi_krb5.so.2";

        // Transport errors ----------------------------------------------------------------

        /// Maps a transport failure to a driver error by the transport mode (0 binary, 1 SASL,
        /// 2 HTTP); returns when none applies.
        static void HandleTransportException(
            const apache::thrift::transport::TTransportException& in_exception,
            const TESettings& in_settings,
            std::int32_t in_transportMode);

        static void HandleSaslOrSslMismatch(
            const apache::thrift::transport::TTransportException& in_exception,
            bool in_isSaslUsed,
            const TESettings& in_settings);

        static void HandleSSLTransportException(
            const apache::thrift::transport::TETSSLException& in_exception,
            bool in_isSaslUsed);

        /// Raises "TESaslError" (28000) with the SASL failure's text.
        [[noreturn]] static void ThrowSaslError(const std::exception& in_exception);

        /// Raises TETSSLException with the message and, when error-message standardization is
        /// on, the driver-support error of the key (with the parameters, UTF-8) as its detail.
        [[noreturn]] static void ThrowSSLException(
            const kelvo_string& in_message,
            const kelvo_string& in_messageKey,
            const TESettings& in_settings,
            const std::vector<kelvo_string>& in_parameters = {});

        // Text ----------------------------------------------------------------------------

        /// DriverSupport::DSStringUtils::RegexReplace, under the transports' name.
        static void RegexReplace(
            const char* in_pattern,
            const char* in_replacement,
            kelvo_string& io_text,
            Support::ILogger* in_logger)
        {
            DriverSupport::DSStringUtils::RegexReplace(in_pattern, in_replacement, io_text, in_logger);
        }

        /// Drops a qualifier named by the fragment (such as the temporary schema) from the
        /// query: the name, bare or in backquotes, double quotation marks or brackets, and a
        /// period, where it follows a blank (the blank stays as it is, a line break too), an
        /// opening parenthesis (" (" stays) or, with in_removeMiddle, a period (the period
        /// stays). Literals in single or double quotation marks (with backslash escapes),
        /// backquoted names and comments ("--" to the end of the line, "/*" to its "*/",
        /// nested) stay as they are. The fragment is the name's characters, a backslash before
        /// punctuation, and bracketed classes such as "[Tt]"; any other form raises
        /// std::invalid_argument. Each fragment is compiled on its first use and kept; a query
        /// with no place where a qualifier of it may stand is left without a scan. One pass
        /// over the query, in place.
        static void RemoveCatalogOrTempSchemaFromQueryString(
            std::string_view in_nameFragment,
            kelvo_string& io_query,
            bool in_removeMiddle,
            Support::ILogger* in_logger);

        /// The temporary schema's qualifiers (between two periods too), then the catalog's (not
        /// there): what RemoveCatalogOrTempSchemaFromQueryString leaves run with the one and then
        /// the other, in one pass over the query when no character of either name is a blank,
        /// a parenthesis, a period, a quotation mark, a bracket, a backslash, "-", "/" or "*"
        /// (else in two). Both fragments are checked before the query changes.
        static void RemoveTempSchemaAndCatalogFromQueryString(
            std::string_view in_tempSchemaFragment,
            std::string_view in_catalogFragment,
            kelvo_string& io_query,
            Support::ILogger* in_logger);

        /// The end of the literal (single or double quotation marks, backslash escapes), the
        /// backquoted name or the comment ("--" to before its line break, "/*" to after its
        /// "*/", nested) that begins at in_position, as the removals above read them;
        /// in_position when none begins there. An unclosed one runs to the end of the text.
        static std::size_t EndOfLiteralOrComment(std::string_view in_text, std::size_t in_position);

        /// The same removal over a piece of text known to hold no literal, quoted name or
        /// comment: every qualifier in it goes.
        static void RemoveCatalogOrTempSchemaFromQueryStringInternal(
            std::string_view in_nameFragment,
            kelvo_string& io_query,
            bool in_removeMiddle,
            Support::ILogger* in_logger);

        /// The host for the Kerberos service principal, in lower case: the host itself when
        /// the configured FQDN is "_HOST".
        static kelvo_string DeriveKerberosHostFQDN(
            const kelvo_string& in_host,
            const kelvo_string& in_configuredFqdn,
            Support::ILogger* in_logger);

        static kelvo_string GetFileNameWithoutExtension(const kelvo_string& in_path);

        /// "+" and "%XX" (upper-case hexadecimal) decoded; the URL never reaches the log.
        static kelvo_string UrlDecode(const kelvo_string& in_encoded, Support::ILogger* in_logger);

        static bool GetCookieAttribute(
            const kelvo_string& in_cookie,
            const kelvo_string& in_attribute,
            kelvo_string& out_value);

        static bool GetCookieAttributeAsInt64(
            const kelvo_string& in_cookie,
            const kelvo_string& in_attribute,
            std::int64_t& out_value);

        // Encoding, digests, signatures, tokens ---------------------------------------------

        static void Base64Encode(const std::uint8_t* in_bytes, std::size_t in_length, kelvo_string& out_text);

        /// Replaces a non-empty text by its Base64 encoding.
        static void Base64EncodeString(kelvo_string& io_text);

        static kelvo_string GetSHA256Base64Digest(const kelvo_string& in_text);

        /// The Base64 RSA-SHA256 (PKCS #1 v1.5) signature of the text; failures raise
        /// "TERSASignatureError".
        static void SignRSASHA256(const TEAutoEVPPKey& in_key, const kelvo_string& in_text, kelvo_string& out_signature);

        /// True when the token's "exp" lies less than 30 seconds ahead (or has passed).
        static bool IsJWTExpired(const kelvo_string& in_token);

        static std::int64_t GetJWTExpirationMs(const kelvo_string& in_token);

        /// The "exp" claim, in seconds since 1970, read without verifying the token. A token
        /// without a payload part raises "TEInvalidJWTFormatError", an "exp" that is not an
        /// integer "TEInvalidJWTExpirationError".
        static std::int64_t GetJWTExpirationTime(const kelvo_string& in_token);

        /// The current time as an HTTP date, with English names whatever the locale.
        static kelvo_string GetCurrentHttpDate();

        /// The HTTP date of a time (seconds since 1970).
        static kelvo_string FormatHttpDate(std::int64_t in_secondsSinceEpoch);

        static kelvo_string GetOpenSSLErrorString();

        /// The key set of the Oracle Cloud key-file pass phrase ("keyFilePassword",
        /// "EncryptedKeyFilePassword", no user key, nothing required) with the encryption
        /// settings of the given set; the caller owns the result.
        static void CreateOCIKeyFilePasswordKeys(
            const DriverSupport::DSUidPwdSettingKeys& in_keys,
            DriverSupport::DSUidPwdSettingKeys*& out_keys);

        // State ---------------------------------------------------------------------------

        static void ResetHttpRetryStates(std::map<std::int32_t, TERetryAfterSetting>& io_retryAfterSettings);

        /// Loads the MIT Kerberos GSSAPI library once per process; whether it is loaded.
        static bool IsMITKerberosInstalled();

        /// The loaded GSSAPI library, null when it could not be loaded.
        static Support::SharedLibrary* GetMITKerberosLibrary();

        /// Sends the Thrift runtime's own diagnostics to the driver log at DEBUG instead of
        /// the standard error stream; once per process.
        static void DisableThriftGlobalOutput();
    };
}

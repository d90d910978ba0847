#pragma once

#include <cstdint>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    struct DSSSLSettings;

    /// The minimum TLS version (codes 0 TLS 1.0, 1 TLS 1.1, 2 TLS 1.2, 3 TLS 1.3, 4
    /// unrestricted), the handshake error below it, the text of a failed certificate check and
    /// the OpenSSL ex-data index of a connection's TLS settings.
    class DSSSLHelperMethods
    {
    public:
        /// "1.0"/"0", "1.1"/"1", "1.2"/"2", "1.3"/"3" or "unrestricted" (blanks trimmed, ASCII
        /// letters in any case) set the code; any other text leaves it.
        static void ParseMinTls(const kelvo_wstring& in_text, std::int32_t& io_code);

        /// The product setting "min-tls" when present.
        static void GetProductMinTls(std::int32_t& io_code);

        /// "unrestricted", or the text of the product (else default) minimum.
        static kelvo_wstring GetDefaultMinTlsText();

        /// "1.0" to "1.3" for 0 to 3; empty otherwise.
        static kelvo_string GetMinTlsText(std::int32_t in_code);

        /// The OpenSSL options that switch off every protocol below the minimum (SSLv3 too,
        /// unless the code is 4 and the product allows SSL 2 and 3). OpenSSL's default
        /// security level stays in force whatever the options say.
        static std::uint32_t GetMinTlsOptions(std::int32_t in_code);

        /// The product setting "allow-ssl2-and-ssl3" is exactly "1".
        static bool IsSsl2AndSsl3Allowed();

        /// The handshake failed below the minimum.
        [[noreturn]] static void ThrowMinTlsConnectError(std::int32_t in_code, std::int32_t in_componentId);
        [[noreturn]] static void ThrowMinTlsConnectError(const DSSSLSettings& in_settings);

        /// "DSSslErrorMessage" with the OpenSSL text of a non-zero verification status;
        /// nothing for 0.
        static void BuildSslErrorMessage(const DSSSLSettings& in_settings);

        /// The words for a server certificate the check refused, from a non-zero status the
        /// handshake recorded: the certificate's subject, the host meant and OpenSSL's text of
        /// the cause ("the server certificate "CN=a" for the host "h" was refused: certificate
        /// has expired"). Control bytes are escaped as the log sinks write them.
        static kelvo_string DescribeRefusedCertificate(const DSSSLSettings& in_recorded, const kelvo_string& in_host);

        /// The parameters of "DSSslCertificateRefusedError": subject, host and cause, each
        /// escaped as DescribeRefusedCertificate writes them.
        static std::vector<kelvo_string> RefusedCertificateParameters(const DSSSLSettings& in_recorded,
                                                                      const kelvo_string& in_host);

        /// "DSSslCertificateRefusedError" (subject, host, cause) for a non-zero recorded
        /// status; nothing for 0.
        static void ThrowIfCertificateRefused(const DSSSLSettings& in_recorded, const kelvo_string& in_host);

        /// The index under which a connection's settings travel with an OpenSSL connection.
        static std::int32_t GetSslExDataIndex();
    };
}

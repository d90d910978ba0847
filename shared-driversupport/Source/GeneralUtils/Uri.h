#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "Support/ErrorException.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;

    /// An exception that can stand for a driver diagnostic.
    class ITranslatableException
    {
    public:
        virtual ~ITranslatableException() = default;

        /// Raises the equivalent ErrorException.
        [[noreturn]] virtual void Translate() const = 0;

        /// The English message text.
        virtual kelvo_string BuildMessage() const = 0;
    };

    /// A standard exception type that is also translatable; what() is the message text,
    /// built on first use and kept.
    template <typename TStdException>
    class AbstractTranslatableException : public TStdException, public ITranslatableException
    {
    public:
        AbstractTranslatableException() : TStdException("")
        {
        }

        const char* what() const noexcept override
        {
            const char* const base = TStdException::what();
            if ((nullptr != base) && ('\0' != base[0]))
            {
                return base;
            }
            if (m_message.empty())
            {
                try
                {
                    m_message = BuildMessage();
                }
                catch (...)
                {
                    // what() may not throw: a fixed text stands in.
                    return "{Unable to build the message.}";
                }
            }
            return m_message.c_str();
        }

    private:
        mutable kelvo_string m_message;
    };

    /// The scheme and authority of an address: scheme, host, port, user name and password.
    /// Schemes: 0 none, 1 "http", 2 "https", 3 "socks5" (exact, lower case).
    ///
    /// Texts that may hold credentials are never shown whole: the user information of a text
    /// quoted by a ParseException is masked, and ToString(true) is for building requests,
    /// never for logs.
    class Uri
    {
    public:
        /// Host, port, user name and password as the parser fills them.
        struct Authority
        {
            kelvo_string m_host;
            std::uint32_t m_port = 0;
            kelvo_string m_user;
            kelvo_string m_password;
        };

        /// A text that is not an address of the accepted form.
        class ParseException : public AbstractTranslatableException<std::runtime_error>
        {
        public:
            /// in_uri is quoted with its user information masked.
            ParseException(const kelvo_string& in_uri, const kelvo_string& in_reason);

            /// "UriParseExceptionErrWithReason" (URI, reason), or "UriParseExceptionErr"
            /// (URI) without a reason.
            [[noreturn]] void Translate() const override;

            /// "Invalid URI: " + URI + "." [+ " Reason: " + reason + "."]
            kelvo_string BuildMessage() const override;

            const kelvo_string& GetUri() const
            {
                return m_uri;
            }

            const kelvo_string& GetReason() const
            {
                return m_reason;
            }

        private:
            kelvo_string m_uri;
            kelvo_string m_reason;
        };

        /// A scheme outside the table.
        class UnsupportedSchemeError : public AbstractTranslatableException<std::runtime_error>
        {
        public:
            explicit UnsupportedSchemeError(const kelvo_string& in_scheme);

            /// "UnsupportedUriSchemeErr" (scheme).
            [[noreturn]] void Translate() const override;

            /// "Unsupported scheme: " + scheme.
            kelvo_string BuildMessage() const override;

        private:
            kelvo_string m_scheme;
        };

        static constexpr std::int32_t SCHEME_NONE = 0;
        static constexpr std::int32_t SCHEME_HTTP = 1;
        static constexpr std::int32_t SCHEME_HTTPS = 2;
        static constexpr std::int32_t SCHEME_SOCKS5 = 3;

        /// Scheme https, no host, port 0, no credentials.
        Uri();
        virtual ~Uri() = default;

        /// The position after the scheme's colon, or -1 when the text has no scheme there (no
        /// colon, or a bracketed IPv6 host first). Sets the scheme; an unknown one throws
        /// UnsupportedSchemeError.
        std::int64_t ParseScheme(const kelvo_string& in_text, std::size_t in_start);

        void SetScheme(const kelvo_string& in_scheme);

        /// Parses "[//][user[:password]@]host[:port]" (a host may be a bracketed IPv6
        /// literal) into out_authority; the position where the authority ends, or -1 when it
        /// runs to the end of the text. Throws ParseException for too many "@", an empty user
        /// name before ":", an empty host or a port above 65535; a port field without leading
        /// digits throws std::invalid_argument.
        std::int64_t ParseAuthority(const kelvo_string& in_text, std::size_t in_start, Authority& out_authority);

        void SetAuthority(const Authority& in_authority);

        /// "scheme:" (when there is one), then "//" [user[:password]@] host [":" port] when
        /// there is a host. Credentials only with in_includeCredentials.
        kelvo_string ToString(bool in_includeCredentials) const;

        std::int32_t GetScheme() const
        {
            return m_scheme;
        }

        const kelvo_string& GetHost() const
        {
            return m_host;
        }

        std::uint32_t GetPort() const
        {
            return m_port;
        }

        const kelvo_string& GetUser() const
        {
            return m_user;
        }

        const kelvo_string& GetPassword() const
        {
            return m_password;
        }

        /// The text with the user information of its authority replaced by "*****".
        static kelvo_string MaskUserInfo(const kelvo_string& in_text);

    protected:
        std::int32_t m_scheme;
        kelvo_string m_host;
        std::uint32_t m_port;
        kelvo_string m_user;
        kelvo_string m_password;
    };

    /// The HTTP proxy of a connection: its address, the hosts that bypass it, the
    /// authentication type (0 none, 1 Basic, 2 Kerberos) and the Kerberos names.
    class Proxy : public Uri
    {
    public:
        /// Scheme http unless the host text names one; host (and credentials) from the text;
        /// the port argument replaces any port of the text.
        Proxy(const kelvo_string& in_hostText, std::uint16_t in_port);

        void SetAuthType(std::int32_t in_authType)
        {
            m_authType = in_authType;
        }

        void SetNonProxyHosts(kelvo_string in_hosts)
        {
            m_nonProxyHosts = std::move(in_hosts);
        }

        void SetKerberosServiceName(kelvo_string in_name)
        {
            m_krbServiceName = std::move(in_name);
        }

        void SetKerberosRealm(kelvo_string in_realm)
        {
            m_krbRealm = std::move(in_realm);
        }

        void SetKerberosHostFqdn(kelvo_string in_host)
        {
            m_krbHostFqdn = std::move(in_host);
        }

        /// User name and password; auth type 1 with a user name, 0 without.
        void SetCredentials(const std::pair<kelvo_string, kelvo_string>& in_credentials);

        /// Credentials only when asked for and the auth type is Basic.
        kelvo_string ToString(bool in_includeCredentials) const;

        std::int32_t GetAuthType() const
        {
            return m_authType;
        }

        const kelvo_string& GetNonProxyHosts() const
        {
            return m_nonProxyHosts;
        }

        const kelvo_string& GetKerberosServiceName() const
        {
            return m_krbServiceName;
        }

        const kelvo_string& GetKerberosRealm() const
        {
            return m_krbRealm;
        }

        const kelvo_string& GetKerberosHostFqdn() const
        {
            return m_krbHostFqdn;
        }

    private:
        kelvo_string m_nonProxyHosts;
        kelvo_string m_krbServiceName;
        kelvo_string m_krbRealm;
        kelvo_string m_krbHostFqdn;
        std::int32_t m_authType;
    };
}

#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace Kelvo::ThriftExtension
{
    class TESettings;
}

namespace apache::thrift::transport
{
    /// Decides whether the peer of a TLS connection is the one that was meant, from its
    /// address and the names of its certificate.
    class AccessManager
    {
    public:
        enum AccessDecision
        {
            Deny = -1,
            /// No decision: ask the next source.
            Skip = 0,
            Allow = 1
        };

        virtual ~AccessManager() = default;

        /// An IP address of the certificate (in_data, in_size bytes) against the address the
        /// connection was meant for.
        virtual AccessDecision verify(const sockaddr_storage& in_address, const char* in_data, int in_size) noexcept;

        /// A DNS name or common name of the certificate against the host name dialled.
        virtual AccessDecision verify(const std::string& in_host, const char* in_name, int in_size) noexcept;

        /// The peer alone.
        virtual AccessDecision verify(const sockaddr_storage& in_address) noexcept;
    };

    /// The client's check: a certificate name must name the host dialled (RFC 6125), an IP
    /// name must equal the IP literal dialled; "AllowHostNameCNMismatch" accepts any name.
    class TEDefaultClientAccessManager : public AccessManager
    {
    public:
        explicit TEDefaultClientAccessManager(const Kelvo::ThriftExtension::TESettings& in_settings);

        AccessDecision verify(const sockaddr_storage& in_address, const char* in_data, int in_size) noexcept override;
        AccessDecision verify(const std::string& in_host, const char* in_name, int in_size) noexcept override;
        AccessDecision verify(const sockaddr_storage& in_address) noexcept override;

        /// Whether the certificate name (in_size bytes) names the host, by RFC 6125: letters
        /// in any case, a wildcard only as the whole first label of a name with at least two
        /// more labels, matching exactly one label. An IP-literal host matches no name.
        static bool MatchHostName(const std::string& in_host, const char* in_pattern, int in_size);

        /// The address of an IPv4 or IPv6 literal (brackets allowed); false for any other text.
        static bool ParseIpLiteral(const std::string& in_host, sockaddr_storage& out_address);

    protected:
        /// The name check shared with the proxy's manager.
        AccessDecision VerifyName(const std::string& in_host, const char* in_name, int in_size) const noexcept;

        const Kelvo::ThriftExtension::TESettings& m_settings;
    };
}

#include "shared-thriftextension/Source/thrift/transport/AccessManager.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "Support/KelvoStringUtils.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace apache::thrift::transport
{
    namespace
    {
        /// The name without one trailing dot, letters in lower case.
        std::string AccessManagerCanonicalName(std::string in_name)
        {
            if (!in_name.empty() && ('.' == in_name.back()))
            {
                in_name.pop_back();
            }
            Kelvo::Support::ToLowerAscii(in_name);
            return in_name;
        }
    }

    AccessManager::AccessDecision AccessManager::verify(const sockaddr_storage&, const char*, int) noexcept
    {
        return Deny;
    }

    AccessManager::AccessDecision AccessManager::verify(const std::string&, const char*, int) noexcept
    {
        return Deny;
    }

    AccessManager::AccessDecision AccessManager::verify(const sockaddr_storage&) noexcept
    {
        return Deny;
    }

    TEDefaultClientAccessManager::TEDefaultClientAccessManager(const Kelvo::ThriftExtension::TESettings& in_settings) :
        m_settings(in_settings)
    {
    }

    AccessManager::AccessDecision TEDefaultClientAccessManager::verify(
        const sockaddr_storage& in_address, const char* in_data, int in_size) noexcept
    {
        if ((AF_INET == in_address.ss_family) && (4 == in_size))
        {
            const sockaddr_in& address = reinterpret_cast<const sockaddr_in&>(in_address);
            return (0 == std::memcmp(&address.sin_addr, in_data, 4)) ? Allow : Skip;
        }
        if ((AF_INET6 == in_address.ss_family) && (16 == in_size))
        {
            const sockaddr_in6& address = reinterpret_cast<const sockaddr_in6&>(in_address);
            return (0 == std::memcmp(&address.sin6_addr, in_data, 16)) ? Allow : Skip;
        }
        return Skip;
    }

    AccessManager::AccessDecision TEDefaultClientAccessManager::verify(
        const std::string& in_host, const char* in_name, int in_size) noexcept
    {
        return VerifyName(in_host, in_name, in_size);
    }

    AccessManager::AccessDecision TEDefaultClientAccessManager::verify(const sockaddr_storage&) noexcept
    {
        return Skip;
    }

    AccessManager::AccessDecision TEDefaultClientAccessManager::VerifyName(
        const std::string& in_host, const char* in_name, int in_size) const noexcept
    {
        if (m_settings.m_sslSettings.m_allowHostNameCnMismatch)
        {
            return Allow;
        }
        if (in_host.empty() || (nullptr == in_name) || (in_size <= 0))
        {
            return Skip;
        }
        try
        {
            return MatchHostName(in_host, in_name, in_size) ? Allow : Skip;
        }
        catch (...)
        {
            // A name that cannot be compared does not match: never Allow on a failure.
            return Skip;
        }
    }

    bool TEDefaultClientAccessManager::ParseIpLiteral(const std::string& in_host, sockaddr_storage& out_address)
    {
        std::memset(&out_address, 0, sizeof(out_address));
        std::string text = in_host;
        if ((text.size() > 2) && ('[' == text.front()) && (']' == text.back()))
        {
            text = text.substr(1, text.size() - 2);
        }
        sockaddr_in& v4 = reinterpret_cast<sockaddr_in&>(out_address);
        if (1 == inet_pton(AF_INET, text.c_str(), &v4.sin_addr))
        {
            v4.sin_family = AF_INET;
            return true;
        }
        sockaddr_in6& v6 = reinterpret_cast<sockaddr_in6&>(out_address);
        if (1 == inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr))
        {
            v6.sin6_family = AF_INET6;
            return true;
        }
        out_address.ss_family = AF_UNSPEC;
        return false;
    }

    bool TEDefaultClientAccessManager::MatchHostName(const std::string& in_host, const char* in_pattern, int in_size)
    {
        if ((nullptr == in_pattern) || (in_size <= 0))
        {
            return false;
        }
        const std::string rawPattern(in_pattern, static_cast<std::size_t>(in_size));
        sockaddr_storage address;
        if ((std::string::npos != rawPattern.find('\0')) || ParseIpLiteral(in_host, address))
        {
            return false;
        }
        const std::string host = AccessManagerCanonicalName(in_host);
        const std::string pattern = AccessManagerCanonicalName(rawPattern);
        if (host.empty() || pattern.empty() || (std::string::npos != host.find('*')))
        {
            return false;
        }
        if (std::string::npos == pattern.find('*'))
        {
            return host == pattern;
        }
        // Only "*." followed by at least two labels; "f*.db.test" and "*.test" match nothing.
        const std::string suffix = pattern.substr(1);
        if ((0 != pattern.compare(0, 2, "*.")) || (std::string::npos != suffix.find('*')) ||
            (std::string::npos == suffix.find('.', 1)))
        {
            return false;
        }
        const std::size_t firstDot = host.find('.');
        return (std::string::npos != firstDot) && (firstDot > 0) && (host.compare(firstDot, std::string::npos, suffix) == 0);
    }
}

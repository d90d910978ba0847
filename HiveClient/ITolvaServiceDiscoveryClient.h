#pragma once
// What a service discovery run hands the connection factory: the servers found, one at a time.
#include <cstdint>
#include <memory>
#include <string>

namespace Kelvo::Tolva
{
    /// One discovered server.
    class TolvaServerCxnInfo
    {
    public:
        TolvaServerCxnInfo(std::string in_host, std::uint16_t in_port) : m_host(std::move(in_host)), m_port(in_port)
        {
        }

        virtual ~TolvaServerCxnInfo() = default;

        std::string m_host;
        std::uint16_t m_port = 0;
    };

    class ITolvaServiceDiscoveryClient
    {
    public:
        virtual ~ITolvaServiceDiscoveryClient() = default;

        /// The next server to try, or null when none is left. Failures of the status
        /// requests are appended to io_errorText, never raised.
        virtual std::unique_ptr<TolvaServerCxnInfo> GetNextServer(std::string& io_errorText) = 0;
    };
}

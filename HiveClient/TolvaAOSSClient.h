#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "HiveClient/ITolvaServiceDiscoveryClient.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    struct TolvaSettings;

    /// The member's value; a missing member (or a value that is no object) raises
    /// "JSONMemberNotFoundError" (driver support) with the member's name. Shared by the JSON
    /// readers of the service's REST answers.
    const rapidjson::Value& GetRequiredJSONMember(const rapidjson::Value& in_object, const char* in_name);

    /// Finds servers through the status endpoints named in the host setting: each answers
    /// "/status/json/" with the back-end services; those with status 1 are handed out in the
    /// order of the endpoints and of each response. Failures are collected, never raised.
    class TolvaAOSSClient : public ITolvaServiceDiscoveryClient
    {
    public:
        TolvaAOSSClient(const TolvaSettings& in_settings, Support::ILogger* in_logger);

        std::unique_ptr<TolvaServerCxnInfo> GetNextServer(std::string& io_errorText) override;

    private:
        void DiscoverServers(const std::string& in_endpoint, std::string& io_errorText);
        static void AppendStatusError(std::string& io_errorText, const std::string& in_message,
                                      const std::string& in_endpoint);

        /// Endpoints not yet queried, the next at the back.
        std::vector<std::string> m_endpoints;
        std::deque<std::unique_ptr<TolvaServerCxnInfo>> m_servers;
        const TolvaSettings& m_settings;
        Support::ILogger* m_logger;
    };
}

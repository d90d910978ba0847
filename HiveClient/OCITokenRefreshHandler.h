#pragma once
// Keeps an Oracle Cloud session token alive: a heartbeat that, shortly before the token
// expires, posts it to the refresh endpoint signed with the connection's private key and
// stores the new token and its expiry.

#include <cstdint>
#include <string>
#include <vector>

#include "shared-driversupport/Source/GeneralUtils/DSHeartbeatManager.h"

namespace Kelvo::Tolva
{
    class TolvaSettings;

    class OCITokenRefreshHandler : public DriverSupport::DSHeartbeatHandler
    {
    public:
        /// The seconds answered once the retries are used up: no further refresh.
        static constexpr std::uint64_t NO_FURTHER_REFRESH_SECONDS = 2147483647;

        /// The settings are the connection's and outlive the handler.
        OCITokenRefreshHandler(TolvaSettings& in_settings, Support::ILogger* in_logger);
        ~OCITokenRefreshHandler() override;

        kelvo_string GetUniqueId() override;

        /// The retry interval after a failure; otherwise the time left before the refresh
        /// buffer ahead of the token's expiry (0: at once).
        std::uint64_t GetHeartbeatInterval() override;

        /// One refresh attempt. A failure is counted and retried after the retry interval;
        /// once the retries are used up the handler logs that once and stops refreshing, so
        /// that requests fail with the expired token's own error.
        void HandleSendHeartbeat() override;

        /// The signed header lines of a request with this body to the refresh URL.
        std::vector<std::string> CreateHttpHeaders(const std::string& in_body);

        /// {"currentToken": <token>} with the token escaped as JSON text.
        static std::string BuildRequestBody(const std::string& in_token);

        /// Splits an URL into its scheme and host part and its path.
        static void SplitRefreshUrl(const std::string& in_url, std::string& out_hostPart, std::string& out_path);

    private:
        /// Posts the current token and stores the answer; raises on any failure.
        void Refresh();

        /// Stores the token of the response body and its expiry.
        void ParseToken(const std::string& in_response);

        TolvaSettings& m_settings;
        Support::ILogger* m_logger;
        std::string m_uniqueId;
        std::string m_hostPart;
        std::string m_urlPath;
    };
}

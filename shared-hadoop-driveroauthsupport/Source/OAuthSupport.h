#pragma once

#include <cstdint>

namespace Kelvo::DriverOAuthSupport
{
    /// The namespace text of the OAuth support's log lines.
    inline constexpr const char* OAUTH_NAMESPACE = "Kelvo::DriverOAuthSupport";

    /// The OAuth flow types of the providers and of the OAuth settings.
    enum OAuthFlowType : std::int32_t
    {
        OAUTH_FLOW_JWT_ASSERTION = 0,
        OAUTH_FLOW_ACCESS_TOKEN = 2,
        OAUTH_FLOW_CLIENT_CREDENTIALS = 5,
        OAUTH_FLOW_BROWSER = 6,
        OAUTH_FLOW_MANAGED_IDENTITY = 7,
        OAUTH_FLOW_TOKEN_EXCHANGE = 8
    };
}

#pragma once

#include "shared-hadoop-driveroauthsupport/Source/OAuthProvider.h"

namespace Kelvo::DriverOAuthSupport
{
    /// The OAuth 2.0 client-credentials grant: one form POST to the token endpoint
    /// ("AuthorizationUrl") with the client ID and secret as form fields or, when the
    /// settings ask for it, as an HTTP Basic header. There is no refresh token: a new token
    /// is a new grant.
    ///
    /// Token map: 3 the granted scope (only when non-empty), 4 the access token, 5 the token
    /// type, 6 the remaining lifetime in 100-nanosecond units.
    class ClientCredentialAuth : public OAuthProvider
    {
    public:
        static constexpr std::uint16_t TOKEN_SCOPE = 3;
        static constexpr std::uint16_t TOKEN_ACCESS_TOKEN = 4;
        static constexpr std::uint16_t TOKEN_TYPE = 5;
        static constexpr std::uint16_t TOKEN_EXPIRES_IN = 6;

        ClientCredentialAuth(OAuthSettings& in_settings, Support::ILogger* in_log);
        ~ClientCredentialAuth() override;

        void DoAuth(OAuthTokenMap& io_tokens) override;

        /// The held token, without refresh or expiry check.
        const std::string& GetAccessToken() override;

    private:
        bool m_useBasicAuth;
    };
}

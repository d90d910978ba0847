#pragma once

#include "shared-hadoop-driveroauthsupport/Source/OAuthProvider.h"

namespace Kelvo::DriverOAuthSupport
{
    /// Keeps a token the application supplied usable for the life of a connection: the
    /// token comes in with SetAccessToken (and may be exchanged for one the service issues);
    /// DoAuth renews it at the OpenID Connect token endpoint ("AuthorizationUrl") with the
    /// refresh token when one is held, else by presenting the token as a JWT-bearer
    /// assertion (RFC 7523) when "TokenRenewLimit" is positive. Writes nothing into the
    /// token map.
    class TokenExchange : public OAuthProvider
    {
    public:
        TokenExchange(OAuthSettings& in_settings, Support::ILogger* in_log);
        ~TokenExchange() override;

        void DoAuth(OAuthTokenMap& io_tokens) override;

        /// The held token, without refresh.
        const std::string& GetAccessToken() override;

        /// Holds the token, then exchanges it when the mandatory exchange asks for it.
        void SetAccessToken(std::string in_token) override;

        /// The body of the JWT-bearer grant presenting the held token.
        std::string GetExchangeTokenData();

        /// The body of the refresh grant.
        std::string GetRefreshTokenData();
    };
}

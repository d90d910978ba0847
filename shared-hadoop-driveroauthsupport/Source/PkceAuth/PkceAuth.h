#pragma once

#include "shared-hadoop-driveroauthsupport/Source/OAuthProvider.h"

namespace Kelvo::DriverOAuthSupport
{
    /// The token leg of the authorization-code flow with PKCE (RFC 7636). The browser leg
    /// leaves the authorization code (the password of the settings' browser credential), the
    /// code verifier ("Auth_Token_Secret") and the exact redirect URI
    /// ("Auth_CompletedRedirectUri"); this provider trades the code for tokens, refreshes
    /// them, and reuses a cached token ("Auth_AccessToken", "Auth_RefreshToken",
    /// "Auth_Expires" as a file time) while it is valid.
    ///
    /// Token map: 5 the refresh token (may be empty), 6 the access token, 7 the expiry as an
    /// absolute file time in decimal (the form cached as "Auth_Expires").
    class PkceAuth : public OAuthProvider
    {
    public:
        static constexpr std::uint16_t TOKEN_REFRESH_TOKEN = 5;
        static constexpr std::uint16_t TOKEN_ACCESS_TOKEN = 6;
        static constexpr std::uint16_t TOKEN_EXPIRES = 7;

        PkceAuth(OAuthSettings& in_settings, Support::ILogger* in_log);
        ~PkceAuth() override;

        /// A valid token is reused without a request; an expired one is refreshed, and when
        /// that fails (or no refresh token is held) the authorization code is traded.
        void DoAuth(OAuthTokenMap& io_tokens) override;

        /// The refresh grant; a returned refresh token replaces the held one.
        void ObtainAccessTokenFromRefreshToken() override;

        /// The code grant; true when an access token came back. Raises
        /// "OAuthCodetoTokenFailure" with the body for a status other than 200.
        bool GetTokensFromAuthCode(const std::string& in_code);
    };
}

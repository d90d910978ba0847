#pragma once

#include <map>
#include <memory>
#include <string>

#include "shared-hadoop-driveroauthsupport/Source/OAuthProvider.h"
#include "shared-hadoop-driveroauthsupport/Source/ServiceAuthJWT/JWTBuilder.h"

namespace Kelvo::DriverOAuthSupport
{
    /// The client-credentials grant with private-key JWT client authentication (RFC 7523):
    /// each DoAuth signs a new assertion with the PEM key ("Auth_JWT_Key_File", pass phrase
    /// "Auth_JWT_Key_Passphrase" or its encrypted form) over the claims and header members
    /// of the settings, and posts it to "OAuth2TokenEndPoint". The assertion never reaches a
    /// log.
    ///
    /// Token map: 9 empty, 10 the access token, 11 the remaining lifetime in 100-nanosecond
    /// units.
    class StandardizedServiceAuthJWT : public OAuthProvider
    {
    public:
        static constexpr std::uint16_t TOKEN_EMPTY = 9;
        static constexpr std::uint16_t TOKEN_ACCESS_TOKEN = 10;
        static constexpr std::uint16_t TOKEN_EXPIRES_IN = 11;

        StandardizedServiceAuthJWT(OAuthSettings& in_settings, Support::ILogger* in_log);
        ~StandardizedServiceAuthJWT() override;

        void DoAuth(OAuthTokenMap& io_tokens) override;

        /// Nothing to refresh with: "OAuthNoRefreshToken" when forced or without a token.
        void RefreshAccessToken(bool in_force) override;

        /// The form body of the token request.
        virtual std::string GetHttpRequestParameters();

        /// Posts the assertion and keeps the token.
        void DoPrivateKeyServiceAuth();

        /// The assertion of the last DoAuth; null before.
        const SignedJWT* GetSignedJWT() const
        {
            return m_jwt.get();
        }

    private:
        std::unique_ptr<SignedJWT> m_jwt;
        std::map<std::string, std::string> m_claims;
        std::map<std::string, std::string> m_headers;
        std::string m_signingAlgorithm;
        std::string m_keyFile;
        /// A secret.
        std::string m_keyPassphrase;
    };
}

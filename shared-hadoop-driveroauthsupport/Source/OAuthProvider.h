#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "shared-hadoop-driveroauthsupport/Source/OAuthRESTAction.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverOAuthSupport
{
    class OAuthSettings;

    /// What a provider's DoAuth obtained, under the provider's own keys.
    using OAuthTokenMap = std::map<std::uint16_t, std::string>;

    /// Obtains, keeps and renews the access token of one connection for one OAuth flow: the
    /// token state (access and refresh token, token type, expiry with its renewal margin),
    /// the request object of the token endpoint, the refresh-token grant and the mandatory
    /// exchange of a foreign identity provider's token for one issued for the service host.
    ///
    /// Expiry is a file time: 100-nanosecond intervals since 1601-01-01 UTC, 0 when none is
    /// known; its arithmetic saturates instead of wrapping. Tokens, codes and secrets never
    /// reach a log. Used by one connection at a time; takes no lock.
    class OAuthProvider
    {
    public:
        /// Seconds from 1601-01-01 to 1970-01-01, and file-time units per second.
        static constexpr std::uint64_t UNIX_EPOCH_FILE_TIME_SECONDS = 11644473600ULL;
        static constexpr std::uint64_t FILE_TIME_UNITS_PER_SECOND = 10000000ULL;
        /// The lifetime of a token whose response gives none.
        static constexpr std::int32_t DEFAULT_EXPIRES_IN_SECONDS = 3600;

        /// The provider of the flow (0, 5, 6, 7 or 8) over the settings, which must outlive
        /// it; any other flow raises "OAuthUnknownMech".
        static std::unique_ptr<OAuthProvider> CreateProvider(
            std::int32_t in_flowType,
            OAuthSettings& in_settings,
            Support::ILogger* in_log);

        virtual ~OAuthProvider();

        OAuthProvider(const OAuthProvider&) = delete;
        OAuthProvider& operator=(const OAuthProvider&) = delete;

        /// Obtains a token for the flow and writes what it obtained into the map.
        virtual void DoAuth(OAuthTokenMap& io_tokens) = 0;

        /// RefreshAccessToken without force, then the access token.
        virtual const std::string& GetAccessToken();

        /// Not supported by the base: "OAuthErrorSetAccessTokenNotSupported".
        virtual void SetAccessToken(std::string in_token);

        /// Refreshes when forced, when no token is held, or when the provider refreshes
        /// expired tokens and the held one is expired; "OAuthNoRefreshToken" without a
        /// refresh token.
        virtual void RefreshAccessToken(bool in_force);

        /// The form body of the exchange request.
        virtual std::string GetMandatoryTokenExchangeData();

        /// The refresh-token grant; a returned refresh token replaces the held one.
        virtual void ObtainAccessTokenFromRefreshToken();

        /// Extra header lines of the exchange request; none in the base.
        virtual void AddRequestHeaders();

        /// Expiry = now + the seconds.
        void SetExpireTime(std::int64_t in_secondsFromNow);

        /// Expiry = the Unix time in seconds.
        void SetExpireTimestamp(std::uint64_t in_unixSeconds);

        /// 100-nanosecond intervals from now to the expiry; 0 when it passed or none is
        /// known.
        std::uint64_t GetExpireTime() const;

        /// The absolute expiry (file time; 0 when none is known).
        std::uint64_t GetExpireFileTime() const
        {
            return m_expireTime;
        }

        /// True without an expiry, or when now is past the expiry less the renewal margin.
        bool IsExpired() const;

        void EnableMandatoryTokenExchange(bool in_enable)
        {
            m_mandatoryTokenExchange = in_enable;
        }

        /// Trades the access token at "https://" + host + "/oidc/v1/token" when the mandatory
        /// exchange is on and the token's issuer is not the host; true when the token was
        /// replaced. A failed exchange falls back to the held token unless
        /// "Fallback_To_Original_Token" says otherwise; transport errors always propagate.
        bool ExchangeTokenIfNeeded(const std::string& in_host);

        /// Whether the token's "iss" is an http(s) address whose authority is exactly the
        /// host. The token is read without checking its signature; an unreadable one is
        /// false.
        static bool IsJWTIssuerSameAsHost(const std::string& in_token, const std::string& in_host, Support::ILogger* in_log);

        /// The member's string; empty when absent or not a string.
        static std::string GetJsonString(const rapidjson::Document& in_document, const char* in_name);

        /// "expires_in" as an integer, or its text converted strictly; 3600 otherwise.
        static std::int32_t GetExpiresIn(const rapidjson::Document& in_document);

        /// "error", then ":" and "error_description" when that is non-empty.
        static std::string GetJsonErrorText(const rapidjson::Document& in_document);

        /// The current time as a file time.
        static std::uint64_t GetCurrentFileTime();

        const std::string& GetRefreshToken() const
        {
            return m_refreshToken;
        }

        const std::string& GetTokenType() const
        {
            return m_tokenType;
        }

        /// The provider's request object (its retry clock can be replaced for tests).
        OAuthRESTAction& GetRESTAction()
        {
            return m_restAction;
        }

    protected:
        /// Builds the request object over the settings' TLS and proxy and reads the renewal
        /// margin ("TokenRenewLimit", minutes) and the retry settings.
        OAuthProvider(OAuthSettings& in_settings, bool in_refreshWhenExpired, Support::ILogger* in_log);

        /// The settings value of the key as UTF-8; empty when absent.
        std::string GetSettingValue(const char16_t* in_key) const;

        /// The body parsed as JSON; a parse error raises its driver-support error.
        static void ParseJson(const std::string& in_body, rapidjson::Document& out_document);

        /// Replaces the access token by the response's "access_token"; when that is non-empty
        /// and the status was 200 also sets the expiry from "expires_in" and answers true.
        bool TakeAccessToken(const rapidjson::Document& in_document);

        /// A non-empty "refresh_token" of the response replaces the held one: a server that
        /// rotates refresh tokens has just retired it. An absent one keeps it.
        void TakeRefreshToken(const rapidjson::Document& in_document);

        /// Sets the request's URL and form body, posts it and returns the response.
        std::string PostForm(const std::string& in_url, const std::string& in_body);

        OAuthSettings* m_settings;
        OAuthRESTAction m_restAction;
        Support::ILogger* m_log;
        std::string m_tokenEndpoint;
        std::string m_scope;
        std::string m_audience;
        std::string m_clientId;
        std::string m_clientSecret;
        std::string m_tokenType;
        std::string m_accessToken;
        std::string m_refreshToken;
        std::uint64_t m_expireTime;
        std::int64_t m_expireBuffer;
        bool m_refreshWhenExpired;
        bool m_mandatoryTokenExchange;
    };
}

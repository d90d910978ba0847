/*
 * Keeps a token supplied through SetAccessToken usable by renewing it at the configured endpoint.
 * DoAuth uses the refresh grant when a refresh token is held, and otherwise may present the
 * current access token as a JWT assertion, so that path needs SetAccessToken first. Both
 * SetAccessToken and a completed renewal finish with ExchangeTokenIfNeeded for the host. Results
 * live in the members inherited from the provider, not in the token map.
 */
#include "shared-hadoop-driveroauthsupport/Source/TokenExchange/TokenExchange.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"

#include "Support/KelvoLogging.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const char* TOKEN_EXCHANGE_CLASS = "TokenExchange";
    }

    TokenExchange::TokenExchange(OAuthSettings& in_settings, Support::ILogger* in_log) : OAuthProvider(in_settings, false, in_log)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, TOKEN_EXCHANGE_CLASS);
        m_tokenEndpoint = GetSettingValue(Keys::AuthorizationUrl.m_name);
        m_scope = GetSettingValue(Keys::Auth_Scope.m_name);
        m_clientId = in_settings.m_clientCredential.m_uid;
        m_clientSecret = in_settings.m_clientCredential.m_pwd;
        const std::string refreshToken = GetSettingValue(Keys::Auth_RefreshToken.m_name);
        // An empty setting does not overwrite the member.
        if (!refreshToken.empty())
        {
            m_refreshToken = refreshToken;
        }
    }

    TokenExchange::~TokenExchange()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, TOKEN_EXCHANGE_CLASS);
    }

    // Returns a reference to the member without renewing it; a later SetAccessToken or DoAuth
    // changes what it refers to.
    const std::string& TokenExchange::GetAccessToken()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, TOKEN_EXCHANGE_CLASS);
        return m_accessToken;
    }

    void TokenExchange::SetAccessToken(std::string in_token)
    {
        // Stored first, because the call below is given only the host and not the token.
        m_accessToken = std::move(in_token);
        ExchangeTokenIfNeeded(GetSettingValue(Keys::Host.m_name));
    }

    std::string TokenExchange::GetRefreshTokenData()
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, TOKEN_EXCHANGE_CLASS, "GetRefreshTokenData");
        OAuthFormFields fields{{"grant_type", "refresh_token"}, {"refresh_token", m_refreshToken}, {"client_id", m_clientId}};
        // A client without a secret identifies itself by "client_id" alone, and no empty
        // "client_secret" is sent.
        if (!m_clientSecret.empty())
        {
            fields.emplace_back("client_secret", m_clientSecret);
        }
        return OAuthFormBody(fields);
    }

    std::string TokenExchange::GetExchangeTokenData()
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, TOKEN_EXCHANGE_CLASS, "GetExchangeTokenData");
        // The current access token itself is the assertion; no client id or secret goes with it.
        return OAuthFormBody({{"grant_type", "urn:ietf:params:oauth:grant-type:jwt-bearer"}, {"assertion", m_accessToken}});
    }

    void TokenExchange::DoAuth(OAuthTokenMap&)
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, TOKEN_EXCHANGE_CLASS, "DoAuth");
        // Not an error: the token in hand stays in use.
        if (m_tokenEndpoint.empty())
        {
            KELVO_LOG_WARNING(m_log, OAUTH_NAMESPACE, TOKEN_EXCHANGE_CLASS,
                              "The OIDC endpoint is not set, the token won't be renewed");
            return;
        }
        std::string body;
        // The refresh grant comes first whenever it is possible; the expiry buffer matters only
        // without a refresh token.
        if (!m_refreshToken.empty())
        {
            KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, TOKEN_EXCHANGE_CLASS, "Refreshing the token.");
            body = GetRefreshTokenData();
        }
        else if (0 == m_expireBuffer)
        {
            // With no refresh token and a buffer of 0 there is no request, and the current token
            // is kept.
            return;
        }
        else
        {
            KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, TOKEN_EXCHANGE_CLASS, "Exchanging the token.");
            body = GetExchangeTokenData();
        }
        const std::string response = PostForm(m_tokenEndpoint, body);
        // Read straight after the post, before any later request can replace the code.
        const long status = m_restAction.GetHttpResponseCode();
        if (200 != status)
        {
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthAuthFail",
                            {"response code: " + std::to_string(status) + ". The server response is:" + response});
        }
        rapidjson::Document document;
        ParseJson(response, document);
        m_accessToken = GetJsonString(document, "access_token");
        m_tokenType = GetJsonString(document, "token_type");
        // A 200 answer may still lack either member, so both are required before the expiry and
        // refresh token are taken.
        if (m_accessToken.empty() || m_tokenType.empty())
        {
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthAuthFail", {"Could not get access token or/and token type."});
        }
        SetExpireTime(GetExpiresIn(document));
        TakeRefreshToken(document);
        ExchangeTokenIfNeeded(GetSettingValue(Keys::Host.m_name));
    }
}

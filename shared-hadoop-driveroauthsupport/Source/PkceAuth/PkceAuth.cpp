/*
 * Obtains access tokens for the browser sign-in, starting from tokens already held in the
 * settings. While the access token is valid no sign-in request is sent; once it has expired, the
 * refresh token is tried first and the authorization code second. Both paths post a form to the
 * same token endpoint and store the reply in the token members, which DoAuth finally copies into
 * the caller's map. A failure of both paths leaves as an exception, before the map is touched.
 */
#include "shared-hadoop-driveroauthsupport/Source/PkceAuth/PkceAuth.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const char* PKCE_AUTH_CLASS = "PkceAuth";
        constexpr const char16_t* PKCE_EMPTY_REFRESH_TOKEN_TEST_KEY = Keys::OAuth2EnableEmptyRefreshTokenTest.m_name;
    }

    PkceAuth::PkceAuth(OAuthSettings& in_settings, Support::ILogger* in_log) : OAuthProvider(in_settings, true, in_log)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, PKCE_AUTH_CLASS);
        m_tokenEndpoint = GetSettingValue(Keys::AuthorizationUrl.m_name);
        // The client ID comes from the browser credential but the secret from the client
        // credential. The secret may be empty, in which case both requests leave the
        // "client_secret" field out.
        m_clientId = in_settings.m_browserCredential.m_uid;
        m_clientSecret = in_settings.m_clientCredential.m_pwd;
        const std::string accessToken = GetSettingValue(Keys::Auth_AccessToken.m_name);
        // An empty setting leaves the member as the base class set it; for the expiry below, the
        // test also keeps empty text away from the number conversion.
        if (!accessToken.empty())
        {
            m_accessToken = accessToken;
        }
        const std::string refreshToken = GetSettingValue(Keys::Auth_RefreshToken.m_name);
        if (!refreshToken.empty())
        {
            m_refreshToken = refreshToken;
        }
        const std::string expires = GetSettingValue(Keys::Auth_Expires.m_name);
        if (!expires.empty())
        {
            m_expireTime = Support::NumberConverter::ConvertStringToUInt64(expires, true);
        }
    }

    PkceAuth::~PkceAuth()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, PKCE_AUTH_CLASS);
    }

    void PkceAuth::DoAuth(OAuthTokenMap& io_tokens)
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, PKCE_AUTH_CLASS, "DoAuth");
        if (IsExpired())
        {
            // Stays false both when there is no refresh token and when the refresh throws, so
            // either case falls through to the authorization code. Exceptions of other types than
            // ErrorException are not caught and end the call.
            bool refreshed = false;
            if (!m_refreshToken.empty())
            {
                try
                {
                    ObtainAccessTokenFromRefreshToken();
                    refreshed = true;
                }
                catch (const Support::ErrorException& e)
                {
                    // The authorization code may still be traded; the reason stays in the
                    // log for whoever wonders why the sign-in was asked for again.
                    KELVO_LOG_WARNING(m_log, OAUTH_NAMESPACE, PKCE_AUTH_CLASS,
                                      "Refreshing the access token failed, using the authorization code instead: %s",
                                      DriverSupport::GetErrorExceptionLogText(e).c_str());
                }
            }
            if (!refreshed)
            {
                // Read from the settings at call time, not copied in the constructor, so a code
                // stored there later is still seen.
                const std::string code = m_settings->m_browserCredential.m_pwd;
                // Without a code there is nothing to trade: no request goes out.
                if (code.empty() || !GetTokensFromAuthCode(code))
                {
                    ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthCodetoTokenFailure", {""});
                }
            }
        }
        // Runs even when the token had not expired, and before the map is filled, so the caller
        // receives whatever the members hold after this step.
        ExchangeTokenIfNeeded(GetSettingValue(Keys::Host.m_name));
        io_tokens[TOKEN_REFRESH_TOKEN] = m_refreshToken;
        io_tokens[TOKEN_ACCESS_TOKEN] = m_accessToken;
        io_tokens[TOKEN_EXPIRES] = std::to_string(m_expireTime);
    }

    // Returns false when the server answers 200 without an access token, which DoAuth turns into
    // an error; any other status throws here with the server's reply as the parameter.
    bool PkceAuth::GetTokensFromAuthCode(const std::string& in_code)
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, PKCE_AUTH_CLASS, "GetTokensFromAuthCode");
        // The server checks the verifier against the challenge sent when the browser sign-in
        // began, and the redirect URI against the one used then. Both must therefore be the values
        // of that same sign-in.
        const std::string verifier = GetSettingValue(Keys::Auth_Token_Secret.m_name);
        const std::string redirectUri = GetSettingValue(Keys::Auth_CompletedRedirectUri.m_name);
        OAuthFormFields fields{{"grant_type", "authorization_code"},
                               {"code", in_code},
                               {"client_id", m_clientId},
                               {"redirect_uri", redirectUri},
                               {"code_verifier", verifier}};
        if (!m_clientSecret.empty())
        {
            fields.emplace_back("client_secret", m_clientSecret);
        }
        const std::string response = PostForm(m_tokenEndpoint, OAuthFormBody(fields));
        // Tested before parsing, so an error page that is not JSON is still reported with its own
        // text rather than as a parse error.
        if (200 != m_restAction.GetHttpResponseCode())
        {
            KELVO_LOG_INFO(m_log, OAUTH_NAMESPACE, PKCE_AUTH_CLASS, "Server Response: %s", response.c_str());
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthCodetoTokenFailure", {response});
        }
        rapidjson::Document document;
        ParseJson(response, document);
        // A new authorization starts a new session: a refresh token of an earlier one goes.
        m_refreshToken = GetJsonString(document, "refresh_token");
        // Needs exactly "1"; "true" does not switch it on. With the refresh token emptied, the
        // next DoAuth on this object after expiry skips the refresh and goes straight to the
        // authorization code.
        if ("1" == GetSettingValue(PKCE_EMPTY_REFRESH_TOKEN_TEST_KEY))
        {
            KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, PKCE_AUTH_CLASS,
                            "The %s key is setting to 1, the driver will simulate an empty refresh token. This is only for "
                            "testing purpose",
                            "OAuth2EnableEmptyRefreshTokenTest");
            m_refreshToken.clear();
        }
        m_accessToken = GetJsonString(document, "access_token");
        SetExpireTime(GetExpiresIn(document));
        // By now the refresh token and expiry have already been replaced, even when the result is
        // false.
        return !m_accessToken.empty();
    }

    void PkceAuth::ObtainAccessTokenFromRefreshToken()
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, PKCE_AUTH_CLASS, "ObtainAccessTokenFromRefreshToken");
        // DoAuth has tested this already; the check here keeps the method from posting an empty
        // token whoever calls it.
        if (m_refreshToken.empty())
        {
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthEmptyTokenError");
        }
        OAuthFormFields fields{{"client_id", m_clientId}, {"refresh_token", m_refreshToken}, {"grant_type", "refresh_token"}};
        if (!m_clientSecret.empty())
        {
            fields.emplace_back("client_secret", m_clientSecret);
        }
        const std::string response = PostForm(m_tokenEndpoint, OAuthFormBody(fields));
        const long status = m_restAction.GetHttpResponseCode();
        KELVO_LOG_INFO(m_log, OAUTH_NAMESPACE, PKCE_AUTH_CLASS, "Server response code : %s", std::to_string(status).c_str());
        rapidjson::Document document;
        ParseJson(response, document);
        // Success is decided by the access token in the reply, not by the HTTP status, which is
        // merely logged and quoted in the error. The refresh token is looked at after that, so a
        // reply without an access token does not reach that step.
        if (TakeAccessToken(document))
        {
            TakeRefreshToken(document);
            return;
        }
        // DoAuth catches this error, logs it as a warning and tries the authorization code.
        ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthAuthFail",
                        {GetJsonErrorText(document) + ". Server response code: " + std::to_string(status)});
    }
}

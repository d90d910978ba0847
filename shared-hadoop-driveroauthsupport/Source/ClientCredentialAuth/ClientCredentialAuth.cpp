/*
 * Gets an access token with the OAuth 2.0 client credentials grant, where the client signs in as
 * itself and no user takes part. The constructor copies endpoint, scope, audience and client
 * credentials out of the settings; DoAuth sends them in one form POST, keeps the token from the
 * reply, runs the exchange step and fills the caller's token map. GetAccessToken then returns the
 * stored token without a request.
 */
#include "shared-hadoop-driveroauthsupport/Source/ClientCredentialAuth/ClientCredentialAuth.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"

#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const char* CLIENT_CREDENTIAL_AUTH_CLASS = "ClientCredentialAuth";
    }

    ClientCredentialAuth::ClientCredentialAuth(OAuthSettings& in_settings, Support::ILogger* in_log) :
        OAuthProvider(in_settings, false, in_log), m_useBasicAuth(in_settings.m_useBasicAuth)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, CLIENT_CREDENTIAL_AUTH_CLASS);
        // The token endpoint is read from the AuthorizationUrl setting, and DoAuth posts straight
        // to it.
        m_tokenEndpoint = GetSettingValue(Keys::AuthorizationUrl.m_name);
        m_scope = GetSettingValue(Keys::Auth_Scope.m_name);
        m_audience = GetSettingValue(Keys::Auth_Audience.m_name);
        m_clientId = in_settings.m_clientCredential.m_uid;
        m_clientSecret = in_settings.m_clientCredential.m_pwd;
    }

    ClientCredentialAuth::~ClientCredentialAuth()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, CLIENT_CREDENTIAL_AUTH_CLASS);
    }

    // Returns a reference to the member, so its text changes when a later DoAuth stores another
    // token.
    const std::string& ClientCredentialAuth::GetAccessToken()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, CLIENT_CREDENTIAL_AUTH_CLASS);
        return m_accessToken;
    }

    void ClientCredentialAuth::DoAuth(OAuthTokenMap& io_tokens)
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, CLIENT_CREDENTIAL_AUTH_CLASS, "DoAuth");
        // Optional fields are added only when set. With scope "read", no audience and Basic
        // authentication off, the form holds grant_type, scope, client_id and client_secret.
        OAuthFormFields fields{{"grant_type", "client_credentials"}};
        if (!m_scope.empty())
        {
            fields.emplace_back("scope", m_scope);
        }
        if (!m_audience.empty())
        {
            fields.emplace_back("audience", m_audience);
        }
        // The credentials travel in one place only: here in the form, or below in the
        // Authorization header.
        if (!m_useBasicAuth)
        {
            fields.emplace_back("client_id", m_clientId);
            fields.emplace_back("client_secret", m_clientSecret);
        }
        m_restAction.SetBaseUrl(m_tokenEndpoint);
        // Cleared so that the address is the base URL alone, whatever an earlier request left in
        // the shared request object.
        m_restAction.SetEndpoint("");
        m_restAction.SetBody(OAuthFormBody(fields));
        if (m_useBasicAuth)
        {
            const std::string credentials = m_clientId + ":" + m_clientSecret;
            std::string encoded;
            DriverSupport::DSCryptoUtils::Base64Encode(reinterpret_cast<const std::uint8_t*>(credentials.data()),
                                                       credentials.size(), encoded);
            m_restAction.SetAuthorizationHeader("Basic " + encoded);
        }
        std::string response;
        try
        {
            m_restAction.Post("application/x-www-form-urlencoded", response);
        }
        catch (...)
        {
            // The request object outlives this call, so the header is cleared on failure too
            // before the exception passes on unchanged.
            m_restAction.SetAuthorizationHeader("");
            throw;
        }
        // The client's credentials are for the token endpoint only: the exchange request that
        // may follow goes to the service host through the same request object.
        m_restAction.SetAuthorizationHeader("");

        rapidjson::Document document;
        // Parsed before the status is looked at, because the error branch also takes its text from
        // the JSON.
        ParseJson(response, document);
        const long status = m_restAction.GetHttpResponseCode();
        if (200 == status)
        {
            m_accessToken = GetJsonString(document, "access_token");
            m_tokenType = GetJsonString(document, "token_type");
            // A 200 reply counts as success only with both values present.
            if (m_accessToken.empty() || m_tokenType.empty())
            {
                ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthAuthFail",
                                {"Could not get access token or/and token type."});
            }
            std::string grantedScope = GetJsonString(document, "scope");
            // A server may leave out the scope when it grants what was asked, so the requested one
            // is reported instead.
            if (grantedScope.empty())
            {
                grantedScope = m_scope;
            }
            SetExpireTime(GetExpiresIn(document));
            // Runs before the map is filled, so the map receives the token, type and expiry as the
            // members stand after this step.
            ExchangeTokenIfNeeded(GetSettingValue(Keys::Host.m_name));
            io_tokens[TOKEN_ACCESS_TOKEN] = m_accessToken;
            io_tokens[TOKEN_TYPE] = m_tokenType;
            io_tokens[TOKEN_EXPIRES_IN] = std::to_string(GetExpireTime());
            if (!grantedScope.empty())
            {
                io_tokens[TOKEN_SCOPE] = grantedScope;
            }
            return;
        }
        std::string text = GetJsonErrorText(document);
        // A 503 without error text is reported as "response code: 503"; a 400 keeps the text from
        // the JSON as it is.
        if ((400 != status) && text.empty())
        {
            text = "response code: " + std::to_string(status);
        }
        ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthAuthFail", {text});
    }
}

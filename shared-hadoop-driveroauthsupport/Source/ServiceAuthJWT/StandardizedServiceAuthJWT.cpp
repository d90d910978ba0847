/*
 * Gets an access token by authenticating with a freshly signed JWT in place of a client secret.
 * The constructor copies what it needs from the settings; DoAuth then checks the key file's name,
 * signs the JWT, posts it and lets ExchangeTokenIfNeeded act for the host before it fills the
 * token map. The JWT has to be in m_jwt before the request body is built, or the body carries an
 * empty assertion.
 */
#include "shared-hadoop-driveroauthsupport/Source/ServiceAuthJWT/StandardizedServiceAuthJWT.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"

#include <openssl/crypto.h>

#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const char* SERVICE_AUTH_JWT_CLASS = "StandardizedServiceAuthJWT";
        constexpr const char* SERVICE_AUTH_JWT_FORMAT_ERROR = "Wrong file format, the driver only supports pem file";
    }

    StandardizedServiceAuthJWT::StandardizedServiceAuthJWT(OAuthSettings& in_settings, Support::ILogger* in_log) :
        OAuthProvider(in_settings, false, in_log),
        m_claims(in_settings.m_jwtClaims),
        m_headers(in_settings.m_jwtHeaders),
        m_signingAlgorithm(GetSettingValue(Keys::Auth_JWT_Alg.m_name)),
        m_keyFile(GetSettingValue(Keys::Auth_JWT_Key_File.m_name)),
        m_keyPassphrase(GetSettingValue(Keys::Auth_JWT_Key_Passphrase.m_name))
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, SERVICE_AUTH_JWT_CLASS);
        // A plain pass phrase wins, and the encrypted setting is read only when there is none.
        // With neither set it stays empty, which suits an unencrypted key.
        if (m_keyPassphrase.empty())
        {
            const std::string encrypted = GetSettingValue(Keys::Encrypted_Auth_JWT_Key_Passphrase.m_name);
            if (!encrypted.empty())
            {
                DriverSupport::DSCryptoUtils::DecryptValue(encrypted, m_keyPassphrase,
                                                           DriverSupport::DSEncryptionSettings::ForStoredPasswords());
            }
        }
        m_clientId = in_settings.m_clientCredential.m_uid;
        m_scope = GetSettingValue(Keys::Auth_Scope.m_name);
        if (m_scope.empty())
        {
            KELVO_LOG_WARNING(m_log, OAUTH_NAMESPACE, SERVICE_AUTH_JWT_CLASS, "No Auth_Scope provided, using default value \"sql\"");
            m_scope = "sql";
        }
        m_tokenEndpoint = GetSettingValue(Keys::OAuth2TokenEndPoint.m_name);
        m_restAction.SetBaseUrl(m_tokenEndpoint);
    }

    StandardizedServiceAuthJWT::~StandardizedServiceAuthJWT()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, SERVICE_AUTH_JWT_CLASS);
        // Wipes this object's copy; the builder in DoAuth holds its own and wipes that itself.
        OPENSSL_cleanse(m_keyPassphrase.data(), m_keyPassphrase.size());
    }

    void StandardizedServiceAuthJWT::RefreshAccessToken(bool in_force)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, SERVICE_AUTH_JWT_CLASS);
        // With a token held and no force, this returns and leaves the token alone. A new token
        // comes from DoAuth, which signs a new assertion.
        if (m_accessToken.empty() || in_force)
        {
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthNoRefreshToken");
        }
    }

    void StandardizedServiceAuthJWT::DoAuth(OAuthTokenMap& io_tokens)
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, SERVICE_AUTH_JWT_CLASS, "DoAuth");
        // The last dot decides, so "my.key.pem" counts as "pem". At least two characters must
        // precede it: "ab.pem" has its dot at index 2 and passes, while "a.pem" has it at 1 and is
        // refused.
        const std::size_t dot = m_keyFile.rfind('.');
        if ((std::string::npos == dot) || (dot < 2))
        {
            KELVO_LOG_ERROR(m_log, OAUTH_NAMESPACE, SERVICE_AUTH_JWT_CLASS, "%s", SERVICE_AUTH_JWT_FORMAT_ERROR);
            KELVO_TRACE(1, "%s", SERVICE_AUTH_JWT_FORMAT_ERROR);
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthKeyOpenFail", {m_keyFile});
        }
        // Judges the name alone, in any case, so "PEM" passes; the contents are first read when
        // the builder loads the key.
        if (!Support::EqualsNoCase(m_keyFile.substr(dot + 1), "pem"))
        {
            KELVO_LOG_ERROR(m_log, OAUTH_NAMESPACE, SERVICE_AUTH_JWT_CLASS, "%s", SERVICE_AUTH_JWT_FORMAT_ERROR);
            KELVO_TRACE(1, "%s", SERVICE_AUTH_JWT_FORMAT_ERROR);
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthUnsupportKeyFileFormat", {m_keyFile});
        }
        {
            // The inner block ends the builder's life, and wipes its pass phrase, before any
            // request is sent. The algorithm is assigned first because the header names it. The
            // claim map is not modified, so empty time and "jti" claims are filled anew on each
            // DoAuth.
            JWTBuilderFromPem builder(m_log, m_keyFile, m_keyPassphrase);
            builder.AssignSigningAlgorithm(m_signingAlgorithm);
            m_jwt = builder.BuildJWT(m_headers, m_claims);
        }
        DoPrivateKeyServiceAuth();
        // Runs before the map is filled, so the map receives the token as it stands after this
        // call.
        ExchangeTokenIfNeeded(GetSettingValue(Keys::Host.m_name));
        io_tokens[TOKEN_EMPTY] = std::string();
        io_tokens[TOKEN_ACCESS_TOKEN] = m_accessToken;
        io_tokens[TOKEN_EXPIRES_IN] = std::to_string(GetExpireTime());
    }

    std::string StandardizedServiceAuthJWT::GetHttpRequestParameters()
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, SERVICE_AUTH_JWT_CLASS, "GetHttpRequestParameters");
        OAuthFormFields fields{{"client_assertion_type", "urn:ietf:params:oauth:client-assertion-type:jwt-bearer"},
                               {"grant_type", "client_credentials"},
                               {"client_id", m_clientId},
                               {"scope", m_scope}};
        // The body is rendered once for the log while the assertion is not yet among the fields.
        // Adding the assertion earlier would write a usable credential to the log.
        const std::string visible = OAuthFormBody(fields);
        KELVO_LOG_DEBUG(m_log, OAUTH_NAMESPACE, SERVICE_AUTH_JWT_CLASS, "Token request: %s&client_assertion=**********",
                        visible.c_str());
        fields.emplace_back("client_assertion", (nullptr == m_jwt) ? std::string() : m_jwt->m_token);
        return OAuthFormBody(fields);
    }

    void StandardizedServiceAuthJWT::DoPrivateKeyServiceAuth()
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, SERVICE_AUTH_JWT_CLASS, "DoPrivateKeyServiceAuth");
        // The token endpoint again each time: an exchange after the last grant pointed the
        // request object at the service host.
        const std::string response = PostForm(m_tokenEndpoint, GetHttpRequestParameters());
        rapidjson::Document document;
        ParseJson(response, document);
        // Success is judged here by whether the body yields an access token.
        if (TakeAccessToken(document))
        {
            return;
        }
        KELVO_LOG_ERROR(m_log, OAUTH_NAMESPACE, SERVICE_AUTH_JWT_CLASS, "%s", response.c_str());
        KELVO_TRACE(1, "%s", response.c_str());
        std::string error = GetJsonString(document, "error");
        // Prefers the short error code: {"error":"invalid_client"} reports "invalid_client", while
        // a body without that member is reported whole.
        ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthAuthFail", {error.empty() ? response : error});
    }
}

/*
 * Puts OAuth token upkeep and Retry-After handling behind the hooks of the base HTTP client. The
 * token hooks share one provider, created on first need and reached through a reference that may
 * point into a slot outliving the transport; whatever token it yields is copied into the settings.
 * The mechanism and flow numbers in those settings pick the provider type and decide whether an
 * expired-token answer can be retried. The Retry-After hooks keep no state of their own: they
 * update the passed setting or the shared HTTP settings, then either return or report the outcome
 * by exception type.
 */
#include "HiveClient/TolvaTETHttpClient.h"

#include <string>
#include <vector>

#include "DriverCommon/TolvaSettingKeys.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/KelvoLogging.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthProvider.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/thrift/TEOAuthTokenExpiredException.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::Tolva
{
    using ThriftExtension::TERetryAfterSetting;

    namespace
    {
        constexpr const char* TET_HTTP_CLIENT_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* TET_HTTP_CLIENT_LOG_CLASS = "TolvaTETHttpClient";

        /// Provider types of OAuthProvider::CreateProvider.
        constexpr std::int32_t TET_HTTP_PROVIDER_JWT = 0;
        // Client credentials serve flow 2 and managed identity flow 4, both under mechanism 0; the
        // flow numbers in the settings are not these provider numbers.
        constexpr std::int32_t TET_HTTP_PROVIDER_CLIENT_CREDENTIALS = 5;
        constexpr std::int32_t TET_HTTP_PROVIDER_MANAGED_IDENTITY = 7;
        constexpr std::int32_t TET_HTTP_PROVIDER_TOKEN_EXCHANGE = 8;

    }

    // The provider member is a reference, bound here for good: to the caller's slot when one is
    // given, else to the transport's own pointer. A slot that already holds a provider is used as
    // it is, so no new token is fetched just because the transport is new.
    TolvaTETHttpClient::TolvaTETHttpClient(std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
                                           const kelvo_string& in_host,
                                           const kelvo_string& in_port,
                                           ThriftExtension::TESettings* in_settings,
                                           Support::ILogger* in_log,
                                           ThriftExtension::TEHTTPSettings* in_httpSettings,
                                           DriverOAuthSupport::OAuthSettings& in_oauthSettings,
                                           ProviderSlot* in_providerSlot) :
        ThriftExtension::TETHttpTestClient(std::move(in_transport), in_host, in_port, in_settings, in_log, in_httpSettings),
        m_oauthProvider((nullptr != in_providerSlot) ? *in_providerSlot : m_ownProvider),
        m_oauthSettings(in_oauthSettings)
    {
    }

    // Defaulted here rather than in the header, where OAuthProvider is only forward-declared:
    // destroying the owned unique_ptr needs the complete type.
    TolvaTETHttpClient::~TolvaTETHttpClient() = default;

    // Needs a provider to exist. The token map is only DoAuth's output argument; the token itself
    // is read back from the provider. If DoAuth throws, the settings keep the token they had.
    void TolvaTETHttpClient::ObtainToken()
    {
        DriverOAuthSupport::OAuthTokenMap tokens;
        m_oauthProvider->DoAuth(tokens);
        m_settings->SetAccessToken(m_oauthProvider->GetAccessToken());
    }

    void TolvaTETHttpClient::EnsureFlowProvider(std::int32_t in_providerType)
    {
        // An existing provider is left alone even if its token has expired, so callers check
        // expiry themselves.
        if (m_oauthProvider)
        {
            return;
        }
        m_oauthProvider = DriverOAuthSupport::OAuthProvider::CreateProvider(in_providerType, m_oauthSettings, m_log);
        // Set before ObtainToken, so that the first token operation already runs with this choice.
        m_oauthProvider->EnableMandatoryTokenExchange(m_settings->m_enableMandatoryTokenExchange);
        ObtainToken();
    }

    void TolvaTETHttpClient::CheckOAuthAccessToken()
    {
        if (3 != m_settings->m_httpAuthType)
        {
            return;
        }
        const std::int32_t mech = m_settings->m_oauthMech;
        const std::int32_t flow = m_settings->m_oauthFlow;
        // Flow 2 gives provider type 5 and flow 4 gives type 7. Other flows under mechanism 0 fall
        // through to the checks below, where only flow 1 is handled.
        if ((0 == mech) && ((2 == flow) || (4 == flow)))
        {
            EnsureFlowProvider((2 == flow) ? TET_HTTP_PROVIDER_CLIENT_CREDENTIALS : TET_HTTP_PROVIDER_MANAGED_IDENTITY);
            if (m_oauthProvider->IsExpired())
            {
                ObtainToken();
            }
            return;
        }
        if (2 == mech)
        {
            // The claims must be in place before EnsureFlowProvider, which creates the provider
            // and asks for a token at once. With a provider already in the slot they are not
            // written again.
            if (!m_oauthProvider)
            {
                const std::string clientId = m_oauthSettings.m_clientCredential.m_uid;
                m_oauthSettings.m_jwtClaims["aud"] = m_oauthSettings.GetValue(Keys::OAuth2TokenEndPoint.Name()).GetAsUTF8();
                m_oauthSettings.m_jwtClaims["iss"] = clientId;
                m_oauthSettings.m_jwtClaims["sub"] = clientId;
                m_oauthSettings.m_jwtClaims["exp"] = "";
                m_oauthSettings.m_jwtClaims["jti"] = "";
                m_oauthSettings.m_jwtHeaders["kid"] = m_oauthSettings.GetValue(Keys::Auth_KID.Name()).GetAsUTF8();
            }
            EnsureFlowProvider(TET_HTTP_PROVIDER_JWT);
            if (m_oauthProvider->IsExpired())
            {
                ObtainToken();
            }
            return;
        }
        // The user supplies the token in this flow. It goes into the settings and the provider
        // first, so requests have a token even if no exchange succeeds.
        if ((0 == mech) && (1 == flow))
        {
            if (!m_oauthProvider)
            {
                const std::string given = m_oauthSettings.m_accessTokenCredential.m_pwd;
                m_settings->SetAccessToken(given);
                m_oauthProvider = DriverOAuthSupport::OAuthProvider::CreateProvider(
                    TET_HTTP_PROVIDER_TOKEN_EXCHANGE, m_oauthSettings, m_log);
                m_oauthProvider->EnableMandatoryTokenExchange(m_settings->m_enableMandatoryTokenExchange);
                m_oauthProvider->SetAccessToken(given);
                m_settings->SetAccessToken(m_oauthProvider->GetAccessToken());
                try
                {
                    // Milliseconds become whole seconds, the fraction dropped: 5500 gives 5.
                    m_oauthProvider->SetExpireTimestamp(
                        static_cast<std::uint64_t>(ThriftExtension::TEUtils::GetJWTExpirationMs(given) / 1000));
                }
                catch (...)
                {
                    // A token whose expiry cannot be read does not stop the request; the provider
                    // just gets no expiry time from here.
                    KELVO_LOG_ERROR(m_log, TET_HTTP_CLIENT_LOG_NAMESPACE, TET_HTTP_CLIENT_LOG_CLASS,
                                    "Failed to set token expiry, please check if your token is valid.");
                }
            }
            if (m_oauthProvider->IsExpired())
            {
                // A failed exchange is logged and the request goes on with the token already in
                // the settings, since ObtainToken replaces it only after DoAuth succeeds.
                // Exceptions of other types still leave this method.
                try
                {
                    ObtainToken();
                }
                catch (const Support::ErrorException& e)
                {
                    KELVO_LOG_ERROR(m_log, TET_HTTP_CLIENT_LOG_NAMESPACE, TET_HTTP_CLIENT_LOG_CLASS,
                                    "Failed to exchange the token: %s", e.what());
                }
            }
        }
    }

    // Never returns normally. Flows 2 and 4 under mechanism 0 get a new token first and are marked
    // retriable; flow 3 is marked retriable without a token being fetched here. Mechanism 2 and
    // flow 1 get no such mark. If fetching the token fails, that error is thrown instead and the
    // two HTTP settings below stay unchanged.
    void TolvaTETHttpClient::HandleAccessTokenExpired(const kelvo_string& in_text)
    {
        const std::string message = in_text.empty() ? std::string("No error message from the server available") : in_text;
        ThriftExtension::TEOAuthTokenExpiredException expired(
            Support::DIAG_GENERAL_ERROR, m_oauthSettings.m_tokenRefreshSqlState, Support::LocalizableStringVecBuilder(1).AddParameter(message).GetParameters());
        if (3 == m_settings->m_httpAuthType && 0 == m_settings->m_oauthMech)
        {
            const std::int32_t flow = m_settings->m_oauthFlow;
            if ((2 == flow) || (4 == flow))
            {
                // With a provider present the token must be fetched explicitly, because
                // EnsureFlowProvider would return at once and leave the rejected token in place.
                // Without one, EnsureFlowProvider fetches it on creation.
                if (m_oauthProvider)
                {
                    ObtainToken();
                }
                else
                {
                    EnsureFlowProvider((2 == flow) ? TET_HTTP_PROVIDER_CLIENT_CREDENTIALS
                                                   : TET_HTTP_PROVIDER_MANAGED_IDENTITY);
                }
                expired.SetRetriable(true);
            }
            else if (3 == flow)
            {
                expired.SetRetriable(true);
            }
        }
        m_httpSettings->m_processAuthTokenErr = false;
        m_httpSettings->m_resetCxnWhenRetryOrException = true;
        throw expired;
    }

    std::string TolvaTETHttpClient::ServerErrorOrUnknown() const
    {
        const std::string text = m_httpSettings->m_serverErrorMessage.GetAsUTF8();
        return text.empty() ? std::string("Unknown") : text;
    }

    void TolvaTETHttpClient::HandleDisabledRetryAfter(TERetryAfterSetting& io_setting)
    {
        const std::string name = ThriftExtension::GetRetryAfterStatusName(io_setting.m_statusCode);
        KELVO_LOG_ERROR(m_log, TET_HTTP_CLIENT_LOG_NAMESPACE, TET_HTTP_CLIENT_LOG_CLASS,
                        "Retry after is disabled for %s, generic exception %sthrown", name.c_str(),
                        io_setting.m_isRetryAfterExpected ? "" : "not ");
        // When no exception is expected the setting is left untouched and control returns to the
        // caller.
        if (!io_setting.m_isRetryAfterExpected)
        {
            return;
        }
        io_setting.m_isCurrentResponse = false;
        // The parameters follow the order of the message: for status 503 they are the status name
        // with "Retry" appended, "503", and the server's text or "Unknown".
        throw Support::ErrorException(Support::DIAG_COMM_LINK_FAILURE, 100, Support::kelvo_wstring(u"TolvaDisabledRetryAfterError"),
                                      Support::LocalizableStringVecBuilder(3).AddParameter(name + "Retry").AddParameter(std::to_string(io_setting.m_statusCode)).AddParameter(ServerErrorOrUnknown()).GetParameters());
    }

    // Works like HandleDisabledRetryAfter, but its message takes two parameters, the status code
    // and the server text, without the status name.
    void TolvaTETHttpClient::HandleMissingRetryAfterValues(TERetryAfterSetting& io_setting)
    {
        const std::string name = ThriftExtension::GetRetryAfterStatusName(io_setting.m_statusCode);
        KELVO_LOG_ERROR(m_log, TET_HTTP_CLIENT_LOG_NAMESPACE, TET_HTTP_CLIENT_LOG_CLASS,
                        "Missing retry-after timeout occured for %s, generic exception %s thrown", name.c_str(),
                        io_setting.m_isRetryAfterExpected ? "" : "not");
        if (!io_setting.m_isRetryAfterExpected)
        {
            return;
        }
        io_setting.m_isCurrentResponse = false;
        throw Support::ErrorException(Support::DIAG_COMM_LINK_FAILURE, 100, Support::kelvo_wstring(u"TolvaMissingRetryAfterError"),
                                      Support::LocalizableStringVecBuilder(2).AddParameter(std::to_string(io_setting.m_statusCode)).AddParameter(ServerErrorOrUnknown()).GetParameters());
    }

    void TolvaTETHttpClient::HandleRetryException(TERetryAfterSetting& io_setting)
    {
        KELVO_LOG_TRACE(m_log, TET_HTTP_CLIENT_LOG_NAMESPACE, TET_HTTP_CLIENT_LOG_CLASS,
                        "RetryAfter exception needed for %s to signal retry",
                        ThriftExtension::GetRetryAfterStatusName(io_setting.m_statusCode).c_str());
        io_setting.m_isCurrentResponse = false;
        // Cleared even when nothing is thrown, so that a later timeout or error does not report
        // the text of this response as its own.
        m_httpSettings->m_serverErrorMessage = Support::kelvo_wstring();
        if (io_setting.m_isRetryAfterExpected)
        {
            throw TolvaRetryException("HTTP response with error code " + m_httpSettings->m_lastHttpStatusCode.GetAsUTF8());
        }
    }

    // Signals that waiting is over with a type unrelated to TolvaRetryException, so a handler for
    // the retry signal does not catch it. The setting is not modified.
    void TolvaTETHttpClient::HandleTimeout(TERetryAfterSetting& io_setting)
    {
        KELVO_LOG_DEBUG(m_log, TET_HTTP_CLIENT_LOG_NAMESPACE, TET_HTTP_CLIENT_LOG_CLASS, "Retry-after timeout occured for %s",
                        ThriftExtension::GetRetryAfterStatusName(io_setting.m_statusCode).c_str());
        if (!io_setting.m_isRetryAfterExpected)
        {
            return;
        }
        const std::string server = m_httpSettings->m_serverErrorMessage.GetAsUTF8();
        // The server's own text wins; without it, status 503 reads "Received 503 response".
        throw TolvaRetryTimeoutException(server.empty() ? "Received " + std::to_string(io_setting.m_statusCode) + " response"
                                                        : server);
    }
}

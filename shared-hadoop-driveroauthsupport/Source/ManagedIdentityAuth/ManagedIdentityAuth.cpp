#include "shared-hadoop-driveroauthsupport/Source/ManagedIdentityAuth/ManagedIdentityAuth.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const char* MANAGED_IDENTITY_AUTH_CLASS = "ManagedIdentityAuth";
        constexpr const char16_t* MANAGED_IDENTITY_WORKSPACE_KEY = Keys::azure_workspace_resource_id.m_name;
        constexpr const char16_t* MANAGED_IDENTITY_MANAGEMENT_TOKEN_KEY = Keys::AzureSPManagementToken.m_name;
    }

    ManagedIdentityAuth::ManagedIdentityAuth(OAuthSettings& in_settings, Support::ILogger* in_log) :
        OAuthProvider(in_settings, false, in_log)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, MANAGED_IDENTITY_AUTH_CLASS);
        m_tokenEndpoint = GetSettingValue(Keys::OAuth2TokenEndPoint.m_name);
        m_scope = GetSettingValue(Keys::Auth_Scope.m_name);
        m_clientId = in_settings.m_clientCredential.m_uid;
        const std::string managementEndpoint = GetSettingValue(Keys::OAuthAzureManagementEndpoint.m_name);
        if (!GetSettingValue(MANAGED_IDENTITY_WORKSPACE_KEY).empty() && !managementEndpoint.empty())
        {
            m_managementResource = managementEndpoint;
        }
    }

    ManagedIdentityAuth::~ManagedIdentityAuth()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, MANAGED_IDENTITY_AUTH_CLASS);
    }

    const std::string& ManagedIdentityAuth::GetAccessToken()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, MANAGED_IDENTITY_AUTH_CLASS);
        return m_accessToken;
    }

    void ManagedIdentityAuth::DoAuth(OAuthTokenMap&)
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, MANAGED_IDENTITY_AUTH_CLASS, "DoAuth");
        // Each DoAuth sets the expiry afresh from the tokens it fetches.
        m_expireTime = 0;
        if (!m_managementResource.empty())
        {
            const std::string token = GetAADToken(m_managementResource);
            m_settings->m_values[kelvo_wstring(MANAGED_IDENTITY_MANAGEMENT_TOKEN_KEY)] = kelvo_wstring::CreateFromUTF8(token);
        }
        m_accessToken = GetAADToken(m_scope);
        ExchangeTokenIfNeeded(GetSettingValue(Keys::Host.m_name));
    }

    std::string ManagedIdentityAuth::GetAADToken(const std::string& in_resource)
    {
        KELVO_LOG_TRACE(m_log, OAUTH_NAMESPACE, MANAGED_IDENTITY_AUTH_CLASS, "GetAADToken");
        OAuthFormFields fields{{"api-version", "2018-02-01"}, {"resource", in_resource}};
        if (!m_clientId.empty())
        {
            fields.emplace_back("client_id", m_clientId);
        }
        m_restAction.SetBaseUrl(m_tokenEndpoint);
        m_restAction.SetEndpoint("");
        // The instance-metadata endpoint answers plain HTTP on a link-local address only.
        m_restAction.AllowPlainHttpForNextRequest();
        m_restAction.SetBody(OAuthFormBody(fields));
        m_restAction.SetHeader({"Metadata: true"});
        std::string response;
        try
        {
            m_restAction.Get(response);
        }
        catch (const Support::ErrorException& e)
        {
            m_restAction.SetHeader({});
            const std::string text = DriverSupport::GetErrorExceptionLogText(e);
            KELVO_TRACE(1, "%s", text.c_str());
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthErrorGetTokenRESTError", {text});
        }
        m_restAction.SetHeader({});
        rapidjson::Document document;
        ParseJson(response, document);
        const long status = m_restAction.GetHttpResponseCode();
        if (200 != status)
        {
            std::string text = GetJsonErrorText(document);
            if (text.empty())
            {
                text = "response code: " + std::to_string(status);
            }
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthErrorGetTokenErrorInResponse", {text});
        }
        const std::string token = GetJsonString(document, "access_token");
        if (token.empty())
        {
            ThrowOAuthError(Support::DIAG_INVALID_AUTH_SPEC, u"OAuthErrorGetTokenErrorInResponse", {"The access token is empty"});
        }
        const std::int32_t lifetime = GetExpiresIn(document);
        if (0 == m_expireTime)
        {
            SetExpireTime(lifetime);
        }
        else
        {
            const std::uint64_t held = m_expireTime;
            SetExpireTime(lifetime);
            m_expireTime = std::min(held, m_expireTime);
        }
        return token;
    }

    void ManagedIdentityAuth::AddRequestHeaders()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, OAUTH_NAMESPACE, MANAGED_IDENTITY_AUTH_CLASS);
        const std::string workspace = GetSettingValue(MANAGED_IDENTITY_WORKSPACE_KEY);
        if (workspace.empty())
        {
            return;
        }
        m_restAction.SetHeader({"X-Quarventis-Azure-SP-Management-Token: " + GetSettingValue(MANAGED_IDENTITY_MANAGEMENT_TOKEN_KEY),
                                "X-Quarventis-Azure-Workspace-Resource-Id: " + workspace});
    }
}

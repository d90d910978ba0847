#include "shared-hadoop-driveroauthsupport/Source/OAuthConnection.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"

#include "Support/AttributeData.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const char* OAUTH_CONNECTION_CLASS = "OAuthConnection";

        constexpr const char16_t* OAUTH_ERROR_SQLSTATES_KEY = Keys::OAuthErrorSQLStates.m_name;

        /// The SQLSTATE an expired token is reported with unless the connection chose another.
        constexpr const char* OAUTH_DEFAULT_TOKEN_REFRESH_SQLSTATE = "08006";

        /// The SQLSTATEs a connection may choose for an expired token.
        bool IsAllowedTokenRefreshSqlState(const Support::SQLState& in_state)
        {
            return (Support::SQLState(Support::DIAG_INVALID_AUTH_SPEC) == in_state) ||
                   (Support::SQLState(OAUTH_DEFAULT_TOKEN_REFRESH_SQLSTATE) == in_state);
        }
    }

    OAuthConnection::OAuthConnection(DSI::IEnvironment* in_environment) :
        DSCommonConnection(in_environment),
        m_tokenRefreshSqlState(OAUTH_DEFAULT_TOKEN_REFRESH_SQLSTATE)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), OAUTH_NAMESPACE, OAUTH_CONNECTION_CLASS);
    }

    OAuthConnection::~OAuthConnection()
    {
        try
        {
            KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLogger(), OAUTH_NAMESPACE, OAUTH_CONNECTION_CLASS);
        }
        catch (...)
        {
            // A log line is never worth an exception out of a destructor.
        }
    }

    void OAuthConnection::Connect(const DSI::DSIConnSettingRequestMap& in_connectionSettings)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLogger(), OAUTH_NAMESPACE, OAUTH_CONNECTION_CLASS);
        const std::unique_ptr<DriverSupport::DSConnectionSettingProperties> properties =
            GetConnectionSettingProperties(in_connectionSettings);
        ReadTokenRefreshSqlState(in_connectionSettings, *properties);
        DSCommonConnection::Connect(in_connectionSettings);
    }

    Support::AttributeType OAuthConnection::GetCustomPropertyType(std::int32_t in_key)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLogger(), OAUTH_NAMESPACE, OAUTH_CONNECTION_CLASS);
        switch (in_key)
        {
            case CREDENTIALS_ATTRIBUTE:
                return Support::ATTR_WSTRING;
            case REFRESH_CONNECTION_ATTRIBUTE:
                return Support::ATTR_INT16;
            default:
                return DSCommonConnection::GetCustomPropertyType(in_key);
        }
    }

    bool OAuthConnection::IsCustomProperty(std::int32_t in_key)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLogger(), OAUTH_NAMESPACE, OAUTH_CONNECTION_CLASS);
        return (CREDENTIALS_ATTRIBUTE == in_key) || (REFRESH_CONNECTION_ATTRIBUTE == in_key);
    }

    bool OAuthConnection::IsSensitiveAttribute(const kelvo_wstring& in_key)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLogger(), OAUTH_NAMESPACE, OAUTH_CONNECTION_CLASS);
        const Support::CaseCompareMode mode = DriverSupport::GetSettingKeyCompareMode();
        for (const kelvo_string& key : GetSensitiveSettingKeys())
        {
            if (in_key.CaseInsensitiveEquals(kelvo_wstring::CreateFromUTF8(key), mode))
            {
                return true;
            }
        }
        return DSCommonConnection::IsSensitiveAttribute(in_key);
    }

    void OAuthConnection::UpdateConnectionSettings(
        const DSI::ConnectionSettingsRequest& in_connectionSettingsHelper,
        DSI::DSIConnSettingResponseMap& out_connectionSettings)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLogger(), OAUTH_NAMESPACE, OAUTH_CONNECTION_CLASS);
        VerifyTokenRefreshSqlState(in_connectionSettingsHelper.GetSettings(), out_connectionSettings);
        DSCommonConnection::UpdateConnectionSettings(in_connectionSettingsHelper, out_connectionSettings);
    }

    void OAuthConnection::VerifyTokenRefreshSqlState(
        const DSI::DSIConnSettingRequestMap& in_settings,
        DSI::DSIConnSettingResponseMap& io_response)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLogger(), OAUTH_NAMESPACE, OAUTH_CONNECTION_CLASS);
        VerifyOptionalSetting(kelvo_wstring(OAUTH_ERROR_SQLSTATES_KEY), in_settings, io_response, true);
    }

    void OAuthConnection::ReadTokenRefreshSqlState(
        const DSI::DSIConnSettingRequestMap& in_settings,
        const DriverSupport::DSConnectionSettingProperties& in_properties)
    {
        Support::ILogger* const log = GetConnectionLogger();
        KELVO_LOG_FUNCTION_ENTRANCE(log, OAUTH_NAMESPACE, OAUTH_CONNECTION_CLASS);
        m_tokenRefreshSqlState = Support::SQLState(OAUTH_DEFAULT_TOKEN_REFRESH_SQLSTATE);
        kelvo_wstring value;
        DriverSupport::DSConnectionUtils::ReadSetting(kelvo_wstring(OAUTH_ERROR_SQLSTATES_KEY), in_settings, value, log, false,
                                                      in_properties);
        const kelvo_string text = value.GetAsUTF8();
        if ((Support::SQLState::CHAR_SIZE == text.size()) && (kelvo_string::npos == text.find('\0')))
        {
            const Support::SQLState state(text);
            if (IsAllowedTokenRefreshSqlState(state))
            {
                m_tokenRefreshSqlState = state;
                return;
            }
        }
        KELVO_LOG_TRACE(log, OAUTH_NAMESPACE, OAUTH_CONNECTION_CLASS,
                        "Connection error SQLState is defaulting to SQLSTATE_CONN_FAILURE (08006)");
    }

    const std::vector<kelvo_string>& OAuthConnection::GetSensitiveSettingKeys()
    {
        static const std::vector<kelvo_string>* const s_keys =
            new std::vector<kelvo_string>{"Auth_AccessToken", "Auth_RefreshToken", "Auth_Client_Secret"};
        return *s_keys;
    }
}

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Support/SQLState.h"
#include "shared-driversupport/Source/Core/DSCommonConnection.h"

namespace Kelvo::DriverOAuthSupport
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    /// The connection layer of every OAuth-capable connection, between the driver-support
    /// connection and the product's connection: the SQLSTATE reported for an expired access
    /// token ("OAuthErrorSQLStates", "28000" or "08006"), the credential-refresh attributes
    /// 122 (a wide string) and 123 (a 16-bit integer) as custom attributes, and the OAuth
    /// secrets among the connection keys.
    class OAuthConnection : public DriverSupport::DSCommonConnection
    {
    public:
        /// The credential-refresh connection attributes of ODBC 4.0.
        static constexpr std::int32_t CREDENTIALS_ATTRIBUTE = 122;
        static constexpr std::int32_t REFRESH_CONNECTION_ATTRIBUTE = 123;

        explicit OAuthConnection(DSI::IEnvironment* in_environment);
        ~OAuthConnection() override;

        /// Reads the token-refresh SQLSTATE, then runs the driver-support connect.
        using DSCommonConnection::Connect;
        void Connect(const DSI::DSIConnSettingRequestMap& in_connectionSettings) override;

        /// 2 for 122, 5 for 123; the base's answer otherwise.
        Support::AttributeType GetCustomPropertyType(std::int32_t in_key) override;

        /// True for 122 and 123 only.
        bool IsCustomProperty(std::int32_t in_key) override;

        /// The OAuth secret keys in any letter case, then the driver-support rule.
        bool IsSensitiveAttribute(const kelvo_wstring& in_key) override;

        /// Records "OAuthErrorSQLStates" as optional, then the driver-support keys.
        using DSCommonConnection::UpdateConnectionSettings;
        void UpdateConnectionSettings(
            const DSI::ConnectionSettingsRequest& in_connectionSettingsHelper,
            DSI::DSIConnSettingResponseMap& out_connectionSettings) override;

        virtual void VerifyTokenRefreshSqlState(
            const DSI::DSIConnSettingRequestMap& in_settings,
            DSI::DSIConnSettingResponseMap& io_response);

        /// Sets the token-refresh SQLSTATE from "OAuthErrorSQLStates": an allowed value wins;
        /// anything else (absent, empty, another length, not allowed) gives "08006". Every
        /// read starts over, so an earlier connect's value never lingers.
        virtual void ReadTokenRefreshSqlState(
            const DSI::DSIConnSettingRequestMap& in_settings,
            const DriverSupport::DSConnectionSettingProperties& in_properties);

        const Support::SQLState& GetTokenRefreshSqlState() const
        {
            return m_tokenRefreshSqlState;
        }

        /// "Auth_AccessToken", "Auth_RefreshToken", "Auth_Client_Secret": the extra secret
        /// keys for the connection-settings log.
        static const std::vector<kelvo_string>& GetSensitiveSettingKeys();

    protected:
        Support::SQLState m_tokenRefreshSqlState;
    };
}

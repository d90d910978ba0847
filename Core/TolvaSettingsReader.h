#pragma once

#include <cstdint>

#include "DSI/ConnectionSettingsRequest.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    struct DSConnectionSettingProperties;
}

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    class TolvaSettings;

    /// The small readers the connect flow and the key negotiation share. Each reads through
    /// the driver-support readers with the connection's read options and keeps the value
    /// passed in when nothing valid is found.
    class TolvaSettingsReader
    {
    public:
        /// prefix + "AuthMech" (0 to 13), else "Auth_Type" ("OAuth_2.0" 11, "SAML_2.0" 12,
        /// exact).
        static void ReadAuthMech(
            const DSI::DSIConnSettingRequestMap& in_settings,
            std::int32_t& io_authMech,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            Support::ILogger* in_logger,
            const kelvo_wstring& in_keyPrefix);

        /// "SparkServerType": 1 to 5, or a server type name; 3 is stored as 2.
        static void ReadSparkServerType(
            const DSI::DSIConnSettingRequestMap& in_settings,
            std::int32_t& io_serverType,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            Support::ILogger* in_logger);

        /// "ThriftTransport": 0 to 2.
        static void ReadThriftTransport(
            const DSI::DSIConnSettingRequestMap& in_settings,
            std::int32_t& io_transportMode,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            Support::ILogger* in_logger);

        /// "ServiceDiscoveryMode" by number or name.
        static void ReadServiceDiscoveryMode(
            const DSI::DSIConnSettingRequestMap& in_settings,
            std::int32_t& io_mode,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            Support::ILogger* in_logger);

        /// "HTTPPath" appended to m_httpPath (after a "/" and without leading blanks and
        /// slashes when a path prefix was given), and the workspace number it names.
        static void AppendHTTPPath(
            const DSI::DSIConnSettingRequestMap& in_settings,
            TolvaSettings& io_settings,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            Support::ILogger* in_logger,
            bool in_hasHttpPathPrefix);
    };
}

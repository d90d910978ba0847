#pragma once

#include <cstdint>
#include <set>

#include "DSI/ConnectionSettingsRequest.h"
#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/Core/DSConnectionSettingProperties.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    class TEHTTPSettings;
    class TEHttpApiRetryEmulationTestSettings;
    class TEOCISettings;
    class TESettings;

    /// SASL mechanism names by TESettings::m_saslAuthMech: 0 "GSSAPI", 1 "PLAIN",
    /// 2 "MAPR-SECURITY".
    inline constexpr const char* const SaslMechanismNames[] = {"GSSAPI", "PLAIN", "MAPR-SECURITY"};

    /// SAML authentication flow names: 0 "browser", 1 "token".
    inline constexpr const char16_t* const SAMLAuthFlowNames[] = {u"browser", u"token"};

    /// Readers that fill the transport settings of a connection from its settings map (the
    /// connection string and DSN, with the driver-wide values behind them). An absent key, or
    /// one whose value does not convert, leaves its member as it was. Keys of test hooks
    /// (names holding "Test", "Emulation" or "ForTesting") write the test-hook warning when
    /// they are given.
    class TEConnectionUtils
    {
    public:
        /// The largest "MaxNumHttpApiRetries" taken; a larger value is lowered to it with a
        /// warning, so that a typo cannot make a failing call repeat for hours.
        static constexpr std::uint64_t MAX_NUM_HTTP_API_RETRIES = 100;

        static void ReadConnectionSetting(
            const DSI::DSIConnSettingRequestMap& in_settings,
            TESettings& io_settings,
            Support::ILogger* in_logger,
            const DriverSupport::DSConnectionSettingProperties& in_properties);

        static void ReadHTTPSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            TESettings& io_settings,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            Support::ILogger* in_logger);

        static void ReadMultiSocketFetchSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            TESettings& io_settings,
            Support::ILogger* in_logger,
            const DriverSupport::DSConnectionSettingProperties& in_properties);

        /// The per-API retry of HTTP calls. A negative "HttpApiRetryInterval" is refused
        /// (logged, the member kept); "MaxNumHttpApiRetries" is capped.
        static void ReadHttpApiRetrySettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            TESettings& io_settings,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            Support::ILogger* in_logger,
            const std::set<kelvo_string>& in_validApiNames,
            const std::set<kelvo_string>& in_defaultApiNames);

        /// Every "http.header." key (prefix in any case) as a custom header named by the rest
        /// of the key; the driver-wide value wins exactly when in_driverWideWins.
        static void ReadCustomHttpHeaders(
            const DSI::DSIConnSettingRequestMap& in_settings,
            TESettings& io_settings,
            bool in_driverWideWins);

        /// 0 "browser", 1 "token"; any other value raises "TEInvalidSAMLAuthFlow".
        static kelvo_wstring SAMLAuthFlowToString(std::int32_t in_flow);

        // HTTP status emulation (a test hook) ------------------------------------------------

        static void ReadHttpApiRetryEmulationTestSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            TESettings& io_settings,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            const std::set<kelvo_string>& in_validApiNames,
            const std::set<kelvo_string>& in_allApiNames,
            Support::ILogger* in_logger);

        static void ParseHttpStatusEmulationSettings(
            const kelvo_string& in_value,
            TEHttpApiRetryEmulationTestSettings& io_settings,
            const std::set<kelvo_string>& in_validApiNames,
            const std::set<kelvo_string>& in_allApiNames,
            Support::ILogger* in_logger);

        static void ParseHttpApiRetryEmulationTestSetting(
            const kelvo_string& in_item,
            TEHttpApiRetryEmulationTestSettings& io_settings,
            const std::set<kelvo_string>& in_validApiNames,
            const std::set<kelvo_string>& in_allApiNames,
            Support::ILogger* in_logger);

        /// Adds the codes of a text such as "400+402+404-406" to the set; errors raise
        /// "TEStatusRangesParsingError". A range may end at 65535.
        static void ParseHttpStatusRanges(
            const kelvo_string& in_text,
            std::set<std::uint16_t>& io_statuses,
            Support::ILogger* in_logger);

        // SAML, server-side properties, user agent, Retry-After ----------------------------------

        static void ReadSAMLSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            TESettings& io_settings,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            bool in_defaultRetryNonIdempotentOnTokenExpired,
            const std::set<kelvo_string>& in_apiCallsToRetryOnTokenExpired,
            Support::ILogger* in_logger,
            const kelvo_string& in_extraBoolKey);

        static void ReadSspSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            Support::ILogger* in_logger,
            TESettings& io_settings);

        static void ReadUserAgentSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            TESettings& io_settings,
            Support::ILogger* in_logger,
            const DriverSupport::DSConnectionSettingProperties& in_properties);

        static void ReadHTTPRetrySettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            DSI::DSIConnSettingResponseMap& io_response,
            TEHTTPSettings& io_settings,
            Support::ILogger* in_logger,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            const std::int32_t* in_statusCodes,
            std::int16_t in_statusCodeCount);

        static void ReadHTTPRetrySetting(
            const DSI::DSIConnSettingRequestMap& in_settings,
            DSI::DSIConnSettingResponseMap& io_response,
            TEHTTPSettings& io_settings,
            Support::ILogger* in_logger,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            std::int32_t in_statusCode);

        static void UpdateConnectionSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            DSI::DSIConnSettingResponseMap& io_response,
            Support::ILogger* in_logger,
            const DriverSupport::DSConnectionSettingProperties& in_properties);

        /// The user-agent text the Thrift runtime's HTTP client sends by itself.
        static kelvo_string GetThriftUserAgentBase();

        // Oracle Cloud ------------------------------------------------------------------------

        /// The Oracle Cloud settings of the connection, its configuration file, security
        /// token file and private key; turns the browser sign-in on when they give no usable
        /// credentials. A region that neither the settings nor the file give is taken from
        /// the host, else "TECouldNotExtractOCIRegion"; a malformed configuration file raises
        /// "IniParseError".
        static void ReadOCISettings(
            const kelvo_string& in_host,
            const DSI::DSIConnSettingRequestMap& in_settings,
            TESettings& io_settings,
            const DriverSupport::DSConnectionSettingProperties& in_properties,
            const DriverSupport::DSUidPwdSettingKeys& in_keys,
            Support::ILogger* in_logger);

        /// The profile's keys from "OCIConfigFile", else "$HOME/.oci/config", else the file
        /// named by "OCI_CLI_CONFIG_FILE". A leading "~/" of "key_file" and
        /// "security_token_file" is the home folder.
        static void ReadSettingsFromOciConfigFile(TEOCISettings& io_settings, Support::ILogger* in_logger);

        /// The security token file, trailing line breaks removed; a file above the maximum
        /// token size or holding no readable token is ignored. Never raises.
        static void ReadOCITokenFile(TEOCISettings& io_settings, Support::ILogger* in_logger);

        /// The PEM RSA private key, decrypted with the key-file pass phrase. Never raises.
        static void ReadOCIPrivateKeyFile(TEOCISettings& io_settings, Support::ILogger* in_logger);

        /// The environment variable's value; NULL when it is not set.
        static kelvo_wstring ReadEnvVar(const kelvo_wstring& in_name, Support::ILogger* in_logger);
    };
}

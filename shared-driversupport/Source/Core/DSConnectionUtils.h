#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DSI/ConnectionSettingsRequest.h"
#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/Core/DSConnectionSettingProperties.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    class DSSSLSettingKeys;
    class Proxy;
    struct DSEncryptedConfigSetting;
    struct DSProxySettingKeys;
    struct DSSSLSettings;
    struct DSUidPwdSettingKeys;
    struct DSUidPwdSettings;

    /// Reads connection settings by the precedence rules: the connection's settings map
    /// (keys ignore case, aliases from the read options), the driver-wide values, the
    /// product settings, and last the caller's default (the output's value before the
    /// call, which a reader leaves alone when it answers false).
    ///
    /// Secrets: a key is secret when it is a default sensitive key, a name SettingSecrets
    /// calls secret, any "http.header." or "SSP_" key, or one of the caller's extras (any
    /// letter case). Log lines never show a secret value; they print "*****".
    class DSConnectionUtils
    {
    public:
        static bool ReadSetting(
            const kelvo_wstring& in_key,
            const DSI::DSIConnSettingRequestMap& in_settings,
            kelvo_wstring& out_value,
            Support::ILogger* in_logger,
            bool in_isRequired,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring in_alias = kelvo_wstring());

        /// How a connection reads a switch: true for "1" or "true" (any case) only.
        static bool IsTrueSettingText(const kelvo_wstring& in_text);

        /// True for "1" or "true" (any case), false for any other text.
        static bool ReadBooleanSetting(
            const kelvo_wstring& in_key,
            const DSI::DSIConnSettingRequestMap& in_settings,
            bool& out_value,
            bool in_isRequired,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring in_alias = kelvo_wstring());

        // Strict numbers: an optional sign and decimal digits only, within the type.
        static bool ReadInt32Setting(
            const kelvo_wstring& in_key,
            const DSI::DSIConnSettingRequestMap& in_settings,
            std::int32_t& out_value,
            bool in_isRequired,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring in_alias = kelvo_wstring());

        static bool ReadUInt16Setting(
            const kelvo_wstring& in_key,
            const DSI::DSIConnSettingRequestMap& in_settings,
            std::uint16_t& out_value,
            bool in_isRequired,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring in_alias = kelvo_wstring());

        static bool ReadUInt32Setting(
            const kelvo_wstring& in_key,
            const DSI::DSIConnSettingRequestMap& in_settings,
            std::uint32_t& out_value,
            bool in_isRequired,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring in_alias = kelvo_wstring());

        static bool ReadUInt64Setting(
            const kelvo_wstring& in_key,
            const DSI::DSIConnSettingRequestMap& in_settings,
            std::uint64_t& out_value,
            bool in_isRequired,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring in_alias = kelvo_wstring());

        /// The platform's unsigned size type (64 bits here). A conversion error is logged and
        /// reported as absent, never propagated.
        static bool ReadUnsignedNativeSetting(
            const kelvo_wstring& in_key,
            const DSI::DSIConnSettingRequestMap& in_settings,
            std::size_t& out_value,
            bool in_isRequired,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring in_alias = kelvo_wstring());

        static bool ReadDouble64Setting(
            const kelvo_wstring& in_key,
            const DSI::DSIConnSettingRequestMap& in_settings,
            double& out_value,
            bool in_isRequired,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring in_alias = kelvo_wstring());

        static bool ReadUTF8StringSetting(
            const kelvo_wstring& in_key,
            const DSI::DSIConnSettingRequestMap& in_settings,
            kelvo_string& out_value,
            bool in_isRequired,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring in_alias = kelvo_wstring());

        /// A port 0 to 65535. An invalid text raises "DSInvalidPortError" naming the key
        /// unless "ThrowIfInvalidPort" is false; then it is logged and reported absent.
        static bool ReadPort(
            const DSI::DSIConnSettingRequestMap& in_settings,
            std::uint16_t& out_port,
            bool in_isRequired,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring in_portKey);

        /// "UserAgentEntry", trimmed and checked as product[/version] [(comment)...].
        static bool ReadUserAgentSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            kelvo_string& out_userAgent,
            bool in_isRequired,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties);

        /// The source selection for one key; a required key found nowhere raises
        /// "DSIReqSettingNotFound" (28000) naming it.
        static bool ReadSettingInternal(
            const kelvo_wstring& in_key,
            const DSI::DSIConnSettingRequestMap& in_settings,
            kelvo_wstring& out_value,
            Support::ILogger* in_logger,
            bool in_isRequired,
            const DSConnectionSettingProperties& in_properties);

        static bool ReadConnectionSetting(
            const kelvo_wstring& in_key,
            const DSI::DSIConnSettingRequestMap& in_settings,
            kelvo_wstring& out_value,
            const DSConnectionSettingProperties& in_properties,
            Support::ILogger* in_logger);

        static bool ReadDriverWideSetting(
            const kelvo_wstring& in_key,
            kelvo_wstring& out_value,
            const DSConnectionSettingProperties& in_properties,
            Support::ILogger* in_logger);

        /// "DriverConfigTakePrecedence" (connection settings, then driver-wide) is exactly
        /// "1".
        static bool IsDriverConfigTakePrecedence(
            const DSI::DSIConnSettingRequestMap& in_settings,
            Support::ILogger* in_logger,
            const DSSettingAliasMap& in_aliases);

        static void VerifyRequiredSetting(
            const kelvo_wstring& in_key,
            const DSI::DSIConnSettingRequestMap& in_settings,
            DSI::DSIConnSettingResponseMap& io_response,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring in_alias = kelvo_wstring());

        /// Every setting at DEBUG as "key: value", secrets as "*****", then the TLS library
        /// version.
        static void LogConnectionSettings(
            Support::ILogger* in_logger,
            const DSI::DSIConnSettingRequestMap& in_settings,
            const std::vector<kelvo_string>* in_extraSensitiveKeys,
            bool in_turkishLocale,
            bool in_includeDefaultKeys);

        /// The one secret rule (class comment); in_extraSensitiveKeys may be null.
        static bool IsSensitiveKey(
            const kelvo_wstring& in_key,
            const std::vector<kelvo_string>* in_extraSensitiveKeys,
            bool in_turkishLocale);

        /// "DelegationUID", changed to upper or lower case as "DelegationUserIDCase" asks;
        /// NULL when not set.
        static kelvo_wstring GetDelegationUID(
            Support::ILogger* in_logger,
            const DSI::DSIConnSettingRequestMap& in_settings,
            const DSConnectionSettingProperties& in_properties,
            bool in_turkishLocale);

        static void ApplyDelegationSettingAliases(DSSettingAliasMap& io_aliases);

        /// Every setting whose key starts with the prefix (ignoring case), from the settings
        /// map and the driver-wide values, in UTF-8; the later source wins (the driver-wide
        /// values when in_driverWideWins).
        static void CollectPrefixedSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            const kelvo_wstring& in_prefix,
            std::map<kelvo_string, kelvo_string>& out_settings,
            bool in_driverWideWins,
            bool in_toLower,
            bool in_toUpper,
            bool in_stripPrefix);

        /// What a data source stores a secret of a property list ("SSP_", "http.header.")
        /// under: its key behind ENCRYPTED_PROPERTY_PREFIX, the value encrypted.
        static constexpr const char16_t* ENCRYPTED_PROPERTY_PREFIX = u"Encrypted_";

        /// The key a property list's secret is stored under encrypted.
        static kelvo_wstring GetEncryptedPropertyKey(const kelvo_wstring& in_key);

        /// Every setting stored encrypted under a key of the prefix (GetEncryptedPropertyKey),
        /// decrypted, its name the rest after the prefix (changed to lower or upper case as
        /// asked), for each name out_settings does not hold yet: a value given in clear wins.
        /// A value that does not decrypt (another user's) raises "DSDecryptError".
        static void CollectEncryptedPrefixedSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            const kelvo_wstring& in_prefix,
            std::map<kelvo_string, kelvo_string>& io_settings,
            bool in_toLower,
            bool in_toUpper);

        /// "PWD", "PASSWORD", "ProxyPWD", "ClientPrivateKeyPWD", "KerberosPassword".
        static const std::vector<kelvo_string>& GetDefaultSensitiveKeys();

        /// Checks a user-agent entry; raises the user-agent errors.
        static void ValidateUserAgentEntry(const kelvo_string& in_entry);

        // TLS, proxy and credential settings, named by key sets ------------------------------

        /// The TLS settings of an endpoint. Without TLS ("SSL" false and not always on)
        /// nothing else is read. "UseWincrypt" is read and logged only: it has no meaning
        /// here. Without "TrustedCerts" the file "cacerts.pem" beside the driver is used when
        /// it exists, else the system CA bundle.
        static void ReadSslConnectionSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            DSSSLSettings& out_settings,
            Support::ILogger* in_logger,
            const DSSSLSettingKeys& in_keys,
            bool in_sslAlwaysOn,
            const DSConnectionSettingProperties& in_properties,
            const DSProxySettingKeys* in_proxyKeys);

        static void UpdateSslConnectionSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            DSI::DSIConnSettingResponseMap& io_response,
            Support::ILogger* in_logger,
            const DSSSLSettingKeys& in_keys,
            const DSConnectionSettingProperties& in_properties);

        /// The proxy, or an empty pointer when none is used, including when the proxy port is
        /// invalid and "ThrowIfInvalidPort" is off (a warning says so).
        static std::shared_ptr<Proxy> ReadHttpProxySettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            Support::ILogger* in_logger,
            const DSProxySettingKeys& in_keys,
            const DSConnectionSettingProperties& in_properties);

        static void UpdateHttpProxyConnectionSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            DSI::DSIConnSettingResponseMap& io_response,
            Support::ILogger* in_logger,
            const DSProxySettingKeys& in_keys,
            const DSConnectionSettingProperties& in_properties);

        static void ReadUidPwdConnectionSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            DSUidPwdSettings& out_settings,
            Support::ILogger* in_logger,
            const DSUidPwdSettingKeys& in_keys,
            const DSConnectionSettingProperties& in_properties);

        static void UpdateUidPwdConnectionSettings(
            const DSI::DSIConnSettingRequestMap& in_settings,
            DSI::DSIConnSettingResponseMap& io_response,
            const DSUidPwdSettingKeys& in_keys,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties);

        /// The plain key wins over the encrypted one, which is decrypted only when the plain
        /// one is absent. True when either was found.
        static bool ReadEncryptedConfigSetting(
            const DSI::DSIConnSettingRequestMap& in_settings,
            DSEncryptedConfigSetting& io_setting,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties);

        /// *in_aliasPrefix + key; NULL without an alias prefix.
        static kelvo_wstring MakeAliasKey(const kelvo_wstring& in_key, const kelvo_wstring* in_aliasPrefix);

        /// The alternate key set's prefixed UID key; NULL without one.
        static kelvo_wstring GetAliasUidKey(const DSUidPwdSettingKeys& in_keys);
    };
}

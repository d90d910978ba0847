#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <boost/regex.hpp>
#include <set>
#include <span>
#include <vector>

#include "Support/KelvoTextEscapes.h"
#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSEncryptionSettings.h"

namespace Kelvo::Support
{
    class ILogger;
    class SqlData;
}

namespace Kelvo::Tolva
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    class TolvaSettings;

    /// The keys of one stored secret: user, plain secret and encrypted secret, with prefix,
    /// linked set and required flags.
    using CredentialKeySet = DriverSupport::DSUidPwdSettingKeys;

    /// The proxy keys and the proxy credential keys.
    using ProxyKeySet = DriverSupport::DSProxySettingKeys;

    /// The TLS keys of one endpoint.
    using SSLKeySet = DriverSupport::DSSSLSettingKeys;

    using TolvaCharEscapeMap = Support::KelvoCharEscapeMap;

    /// One other name a connection's settings reader accepts for a key: the reader takes
    /// the alias's value when the key itself is not given.
    struct TolvaSettingAlias
    {
        const char16_t* m_key;
        const char16_t* m_alias;
    };

    /// The driver's static helpers: generated SQL text, catalog-function queries, parameter
    /// rendering, the keyword and setting-key tables, and the product rules. Nothing here
    /// keeps state except the tables and the product defaults, which are built once and
    /// never change; every helper may be called from any thread.
    class TolvaUtils
    {
    public:
        // Text, queries and parameters ------------------------------------------------------

        /// The information_schema query behind SQLProcedures. A NULL pattern omits its
        /// clause. Catalog and patterns are sent as UTF-8; the catalog doubles its backticks,
        /// the patterns their apostrophes and backslashes (the server's literals take
        /// backslash escapes), so a value cannot leave its literal.
        static kelvo_string BuildProceduresQuery(
            const kelvo_wstring& in_catalog,
            const kelvo_wstring& in_schemaPattern,
            const kelvo_wstring& in_procedurePattern);

        /// The information_schema query behind SQLProcedureColumns, as above.
        static kelvo_string BuildProcedureColumnsQuery(
            const kelvo_wstring& in_catalog,
            const kelvo_wstring& in_schemaPattern,
            const kelvo_wstring& in_procedurePattern,
            const kelvo_wstring& in_columnPattern);

        /// A LIKE pattern that matches only the value. NULL stays NULL. With an escape
        /// character (non-null, non-empty) it is doubled, then "_" and "%" are escaped with
        /// it; without one the backslash convention is used.
        static void EscapeLikePatternValue(
            kelvo_wstring& out_pattern,
            const kelvo_wstring& in_value,
            const kelvo_wstring& in_escapeChar);

        /// Rewrites a pattern from the application's escape character to backslash escapes,
        /// or, for an identifier argument, escapes it as a value.
        static void ConvertLikePatternEscape(
            kelvo_wstring& out_pattern,
            const kelvo_wstring& in_pattern,
            const kelvo_wstring& in_escapeChar,
            bool in_isIdentifier);

        /// The text inside the quote, every quote not already preceded by a backslash given
        /// one; an empty quote gives the text.
        static void QuoteWith(const kelvo_string& in_text, const kelvo_string& in_quote, kelvo_string& out_text);

        /// The text as a backtick identifier, every inner backtick doubled.
        static void QuoteIdentifier(const kelvo_string& in_text, kelvo_string& out_text);

        /// Appends in_text quoted as QuoteIdentifier quotes it; io_text must not be in_text.
        static void AppendQuotedIdentifier(const kelvo_string& in_text, kelvo_string& io_text);

        /// The runtime's escapes and hexadecimal text (Support/KelvoTextEscapes.h) under the
        /// driver's names.
        static void EscapeString(const TolvaCharEscapeMap& in_map, const kelvo_string& in_text, kelvo_string& out_text)
        {
            Support::EscapeString(in_map, in_text, out_text);
        }
        static void EscapeString(
            const TolvaCharEscapeMap& in_map,
            const char* in_text,
            std::size_t in_length,
            kelvo_string& out_text)
        {
            Support::EscapeString(in_map, in_text, in_length, out_text);
        }
        static const TolvaCharEscapeMap& GetStringLiteralEscapeMap()
        {
            return Support::GetStringLiteralEscapeMap();
        }
        static void BytesToHexString(const std::vector<std::uint8_t>& in_bytes, kelvo_string& out_text)
        {
            Support::BytesToHexString(in_bytes.data(), in_bytes.size(), out_text);
        }
        static void BytesToHexString(const std::uint8_t* in_bytes, std::size_t in_length, kelvo_string& out_text)
        {
            Support::BytesToHexString(in_bytes, in_length, out_text);
        }

        /// Appends the part to the base with one separator between them.
        static void CombinePath(kelvo_string& io_base, const kelvo_string& in_part, char in_separator);

        /// The next field of a text ending at in_last: its start and length; the cursor moves
        /// past the separator (or past in_last).
        static std::size_t GetNextToken(
            const char*& io_cursor,
            const char*& out_start,
            std::size_t& out_length,
            const char* in_last,
            char in_separator);

        /// The non-empty comma-separated pieces, appended (or put in front), untrimmed.
        static void SplitCommaList(const kelvo_wstring& in_text, std::vector<kelvo_wstring>& out_pieces, bool in_atFront);

        /// False for null or empty buffers and different lengths; else byte equality.
        static bool BytesEqual(const void* in_first, std::size_t in_firstLength, const void* in_second, std::size_t in_secondLength);

        /// Cuts the text to ErrMsgMaxLen bytes (0: never), never inside a UTF-8 sequence.
        static void TruncateToMaxLength(kelvo_string& io_text, const TolvaSettings& in_settings);

        /// The catalog name for generated statements (the synthetic catalog "SPARK" rules).
        static void RectifyCatalogName(
            const kelvo_wstring& in_catalogName,
            const kelvo_string& in_currentCatalog,
            kelvo_string& out_name,
            const TolvaSettings& in_settings,
            Support::ILogger* in_logger);

        /// The same for a catalog given (never NULL) in UTF-8, as if made wide first; an ASCII
        /// name is handled without the round trip.
        static void RectifyCatalogName(
            const kelvo_string& in_catalogName,
            const kelvo_string& in_currentCatalog,
            kelvo_string& out_name,
            const TolvaSettings& in_settings,
            Support::ILogger* in_logger);

        /// The server type name of a native parameter, by its SQL type: every binary type is
        /// BINARY, and an unsigned integer above its signed type's range takes the next wider
        /// type that holds it (the server's integers are signed).
        static void GetServerTypeNameForParameter(kelvo_string& out_typeName, const Support::SqlData& in_parameter);

        /// Whether the non-NULL parameter is an unsigned integer (TINYINT to BIGINT) above the
        /// largest value of the server's signed type of the same name.
        static bool IsAboveSignedRange(const Support::SqlData& in_parameter);

        /// The UTF-8 text of a non-NULL native parameter, by its SQL type: character data is
        /// decoded from the encoding its metadata names. A NULL gives the empty text (the
        /// caller sends no value). A type without a rendering raises "TolvaUnknownType".
        static void GetParameterValueAsString(kelvo_string& out_text, const Support::SqlData& in_parameter);

        /// Decrypts a stored setting in place with the default encryption parameters; empty
        /// stays empty. Always true; a failure raises the decryption error.
        static bool DecryptSetting(kelvo_string& io_value);

        static void Int32ToWString(kelvo_wstring& out_text, std::int32_t in_value);

        // Keyword and setting-key tables -------------------------------------------------

        /// The connection's keyword list for the server's Hive version, sorted, comma
        /// separated.
        static void GetSQLKeywords(const TolvaSettings& in_settings, kelvo_string& out_keywords);

        /// A user's keyword list without the ODBC reserved words, sorted and deduplicated.
        static void RemoveSQL92ReservedWords(kelvo_string& io_keywords);

        /// Trimmed comma-separated pieces into the set; an empty piece ends the list.
        static void SplitKeywordList(const kelvo_string& in_text, std::set<kelvo_string>& io_set);
        static void RemoveKeywords(std::set<kelvo_string>& io_set, const std::set<kelvo_string>& in_remove);
        static kelvo_string JoinKeywords(const std::set<kelvo_string>& in_set);

        /// The keyword tables as sets (byte order).
        static const std::set<kelvo_string>& GetHiveKeywords();
        static const std::set<kelvo_string>& GetHiveTypeNames();
        static const std::set<kelvo_string>& GetHive20Keywords();
        static const std::set<kelvo_string>& GetHive21Keywords();
        static const std::set<kelvo_string>& GetHive22Keywords();
        static const std::set<kelvo_string>& GetHive30Keywords();
        static const std::set<kelvo_string>& GetSQL92ReservedWords();

        /// The aliases every connection reads, in the order the reader tries them for a key.
        /// The DSN setup stores an alias of a secret as the secret's own key, so this one
        /// list decides what both sides treat as the same setting.
        static std::span<const TolvaSettingAlias> GetConnectionSettingAliases();

        /// The aliases the OAuth 2.0 client-credentials flow reads besides those: the client
        /// id and secret given as UID and PWD.
        static std::span<const TolvaSettingAlias> GetClientCredentialsSettingAliases();

        static const DriverSupport::DSEncryptionSettings* GetDefaultEncryptionParameters();
        static const CredentialKeySet* GetUidPwdKeySet();
        static const CredentialKeySet* GetAOSSUidPwdKeySet();
        static const CredentialKeySet* GetJWTKeyFileKeySet();
        static const CredentialKeySet* GetOAuthClientKeySet();
        static const CredentialKeySet* GetClientPrivateKeyKeySet();
        static const ProxyKeySet* GetProxyKeySet();
        static const SSLKeySet* GetSSLKeySet();
        static const SSLKeySet* GetAOSSSSLKeySet();

        /// "sql/protocolv1/o/([^/]+)/([^/]+)", searched for in the HTTP path.
        static const boost::regex& GetHttpPathPattern();

        /// The workspace number of an HTTP path: the first segment after
        /// "sql/protocolv1/o/" as a 64-bit integer; false when the path has none.
        static bool ParseWorkspaceId(const kelvo_string& in_httpPath, std::int64_t& out_workspaceId);

        /// The service call names that have their own HTTP retry settings (21 names).
        static const std::set<kelvo_string>& GetValidApiCallNames();

        /// The settings-log name of an authentication mechanism; "Unknown" outside 0 to 13.
        static const char* GetAuthMechName(std::int32_t in_authMech);

        // Product settings, server and authentication rules ----------------------------------

        static bool IsOCIDriver();
        static const kelvo_wstring& GetDefaultPort();
        static std::uint32_t GetDefaultAuthMech();
        static void GetDefaultAuthMechText(kelvo_wstring& out_text);
        static const kelvo_wstring& GetDefaultServerType();
        static std::int32_t GetDefaultStringColumnLength();
        /// "cacerts.pem" beside the driver library when it is there; otherwise empty, which
        /// means the system CA bundle.
        static const kelvo_wstring& GetDefaultTrustedCertsFile();
        static bool GetProductBoolSetting(const kelvo_wstring& in_key, bool& out_value);
        static bool IsMapRSaslSupported();
        static bool IsLocalFileSystemSupported();
        static bool IsAOSSSuppressed();
        static bool IsHDInsightSuppressed();
        static bool IsServiceDiscoverySuppressed();
        static bool IsNativeParameterizedQueryEnabledByDefault();
        static bool IsServiceDiscoveryModeSupported(std::int32_t in_mode);
        static void ApplyServiceDiscoverySuppression(std::int32_t& io_mode);
        static void ConvertStrToServerType(kelvo_string in_text, std::int32_t& out_serverType);
        static std::int32_t ConvertStrToServiceDiscoveryMode(
            const kelvo_wstring& in_text,
            Support::ILogger* in_logger,
            Support::CaseCompareMode in_caseMode);
        static std::uint32_t ConvertStrToAuthMech(const kelvo_wstring& in_text);
        static bool IsHiveServer2Type(std::int32_t in_serverType);
        static void MapLegacyAuthMech(
            std::int32_t in_serverType,
            std::int32_t& io_authMech,
            std::int32_t& io_transportMode,
            bool& io_enableSsl);
        static void AdjustTransportModeForAuthMech(
            std::int32_t in_serverType,
            std::int32_t in_authMech,
            std::int32_t& io_transportMode);
        static void MapHDInsightAuthMech(std::int32_t& io_authMech);
        static void ApplyProductAuthMechRestrictions(std::int32_t& io_authMech);
        static bool IsAsyncQueryCancellationEnabled(const TolvaSettings& in_settings);

        /// Host classification by the product's domain suffixes: the product settings
        /// "azure-service-host-suffixes" (three clouds) and "service-host-suffixes" (the
        /// other four), comma lists; the driver has none built in, so without them no host
        /// is a service host. A host matches a suffix only when it is longer and ends with it.
        static bool IsAzureServiceHost(const kelvo_string& in_host);
        static bool IsServiceHost(const kelvo_string& in_host);

        /// The OAuth product data, each a product setting with a documented default:
        /// "oauth-public-client-id" (the service's public client, default
        /// "ftschqvswm-bci-qjql"), "oauth-azure-application-id" (the service's application on
        /// the Azure identity provider; no default, so without it no Azure scope is derived),
        /// "oauth-instance-metadata-token-endpoint" (default the cloud's documented local
        /// address "http://169.254.169.254/metadata/identity/oauth2/token") and
        /// "oauth-management-resource" (default "https://management.core.windows.net/").
        static kelvo_string GetOAuthPublicClientId();
        static kelvo_string GetOAuthAzureApplicationId();
        static kelvo_string GetOAuthInstanceMetadataTokenEndpoint();
        static kelvo_string GetOAuthManagementResource();

        /// "Linux (release)" from uname(); "Linux (Unknown)" when it fails.
        static void GetOSVersion(kelvo_string& out_text);

        /// The processor of uname(): "x64", "x86", "ARM", "IA64" or "Unknown".
        static void GetProcessorArchitecture(kelvo_string& out_text);

        /// Tells the product store who the driver is; called once before any product read.
        static void InitializeProduct();

        /// InitializeProduct with another product file name (beside the driver library).
        static void InitializeProduct(const kelvo_wstring& in_productFileName);

        /// The pieces of InitializeProduct, exposed for the setup and tests.
        static constexpr const char16_t* PRODUCT_FILE_NAME = u"QuarventisODBC.did";
        static constexpr const char16_t* PRODUCT_DRIVER_NAME = u"Kelvo Quarventis ODBC Driver";
        static constexpr const char16_t* PRODUCT_VERSION = u"2.12.1.1001";
        static constexpr const char16_t* PRODUCT_VENDOR_NAME = u"Kelvo";
        static constexpr const char16_t* PRODUCT_INI_FILE_SUFFIX = u".quarventisodbc.ini";

        /// The names of the modes 0 to 2; "Unknown" otherwise.
        static const char* GetServiceDiscoveryModeName(std::int32_t in_mode);
    };
}

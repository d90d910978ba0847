#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <openssl/types.h>

#include "Support/CopyableAtomic.h"
#include "Support/EncodingType.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/SharedPtr.h"
#include "Support/ThreadSafeSharedObject.h"
#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"
#include "shared-thriftextension/Source/thrift/TEHttpApiRetryEmulationTestSettings.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    class IDSKerberosTokenFactory;
    class Proxy;
}

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    /// Status code to Retry-After time budget in seconds: 429 120, 503 900. Built once,
    /// never destroyed.
    const std::map<std::int32_t, std::uint32_t>& RetryAfterDefaultTimeouts();

    /// Status code to name: 429 "RateLimit", 503 "TemporarilyUnavailable".
    const std::map<std::int32_t, kelvo_string>& RetryAfterStatusNames();

    /// The name of a Retry-After status; empty for any other status.
    kelvo_string GetRetryAfterStatusName(std::int32_t in_status);

    /// The Retry-After policy of one HTTP status.
    struct TERetryAfterSetting
    {
        TERetryAfterSetting() = default;
        TERetryAfterSetting(std::int32_t in_statusCode, std::uint32_t in_retryTimeout) :
            m_statusCode(in_statusCode), m_retryTimeout(in_retryTimeout)
        {
        }

        std::int32_t m_statusCode = 0;
        /// Total time, in seconds, that retries of this status may take.
        std::uint32_t m_retryTimeout = 0;
        /// The last Retry-After header value for this status; -1 means none.
        std::int32_t m_retryAfterValue = -1;
        /// Retry time used so far, in seconds.
        std::uint32_t m_elapsedTime = 0;
        bool m_isRetryEnabled = true;
        bool m_isCurrentResponse = false;
        bool m_isRetryAfterExpected = true;
        bool m_isRetryTimedOut = false;
    };

    /// One tracked server cookie, as the HTTP client keeps it between requests. The value
    /// and the raw text are secrets.
    struct TEHttpCookie
    {
        /// The Set-Cookie value as received after the name and "=", attributes included.
        kelvo_string m_rawText;
        /// The text before the first ";"; empty when the cookie is not to be sent.
        kelvo_string m_value;
        /// Kept for the sign-in cookie cache; the HTTP client leaves them empty.
        kelvo_string m_domain;
        kelvo_string m_path;
        /// Seconds since 1970 after which the value is no longer sent; INT64_MAX for none.
        std::int64_t m_expiry = INT64_MAX;
        bool m_isPersistent = false;
    };

    /// The HTTP transport settings and the HTTP run-time state of one connection. Each
    /// transport works on its own copy or on the connection's record, one call at a time.
    class TEHTTPSettings
    {
    public:
        TEHTTPSettings();
        TEHTTPSettings(const TEHTTPSettings&) = default;
        TEHTTPSettings& operator=(const TEHTTPSettings&) = default;
        virtual ~TEHTTPSettings();

        /// The members at DEBUG (see TESettings::LogSettings); the logger may be null.
        void LogSettings(Support::ILogger* in_logger) const;

        std::set<kelvo_string> m_apiCallsAllowingDefaultRetryAfterVal;
        std::set<std::uint32_t> m_httpRespCodesAllowingDefaultRetryAfterVal;
        kelvo_wstring m_serverErrorMessage;
        std::map<std::int32_t, TERetryAfterSetting> m_retryAfterSettings;
        TEHttpStatusEmulation m_emulatedHttpStatus;
        TEHttpApiRetryEmulationTestSettings m_httpApiRetryEmulationTestSettings;
        std::set<kelvo_string> m_retriableHttpApiNames;
        std::set<std::uint16_t> m_retriableHttpStatusCodes;
        /// Secret values: never logged.
        std::map<kelvo_string, TEHttpCookie> m_cookies;
        std::vector<kelvo_string> m_expectedAuthCookiesForTesting;
        kelvo_string m_expectedSspForTesting;
        kelvo_string m_apiCallForHttpRespCodeEmulation;
        kelvo_string m_emulatedHttpRespCode;
        kelvo_string m_authorizationHeaderReplacementCookie;
        std::uint64_t m_maxNumHttpApiRtries = 3;
        /// Seconds between retries of a retriable API call; -1 when not set (then 1, 2, 3...).
        std::int64_t m_httpApiRetryInterval = -1;
        std::uint64_t m_httpEmulatedApiIdleTime = 35;
        std::uint64_t m_httpRequestCount = 0;
        std::uint64_t m_numHttpReqsToTriggerHttpCxnReset = 0;
        std::uint64_t m_resetHttpConnectionInterval = 25;
        std::int32_t m_defaultRetryAfterVal = 30;
        bool m_processAuthTokenErr = false;
        bool m_processRetryAfter = false;
        bool m_processThriftErrorMsg = false;
        kelvo_wstring m_lastHttpStatusCode;
        bool m_enableSessionTag = true;
        bool m_resetCxnWhenRetryOrException = false;
        bool m_enableHttpApiRetryEmulationTest = false;
        bool m_enableHttpApiRetry = false;
        bool m_enableHttpApiIdleEmulationTest = false;
        bool m_enableResetHttpConnectionWithApiInterval = true;
        bool m_enableRetryWithoutRetryAfterHeader = false;
        bool m_enableHttpConnectionResetWithHttpReqCount = false;
        bool m_isConnectionCloseReceived = false;
        bool m_isEnableRecreateThriftClientBeforeRetry = true;
        bool m_isUseDefaultRetryAfterVal = false;
        bool m_isHttpRespCodeEmulationEnabled = false;
        bool m_emulateNoRetryAfter = false;
    };

    /// Owns one OpenSSL key; copies of the settings share it through SharedPtr. The count is
    /// atomic: the token refresher signs with a key on its own thread while a browser sign-in
    /// replaces it.
    class TEAutoEVPPKey : public Support::ThreadSafeSharedObject
    {
    public:
        explicit TEAutoEVPPKey(EVP_PKEY* in_key) noexcept : m_key(in_key)
        {
        }

        ~TEAutoEVPPKey() override;

        TEAutoEVPPKey(const TEAutoEVPPKey&) = delete;
        TEAutoEVPPKey& operator=(const TEAutoEVPPKey&) = delete;

        EVP_PKEY* Get() const noexcept
        {
            return m_key;
        }

    private:
        EVP_PKEY* m_key;
    };

    /// The Oracle Cloud settings, key and session token. The token is read and written only
    /// under m_tokenLock: the token refresher replaces it while requests are signed.
    class TEOCISettings
    {
    public:
        TEOCISettings();
        TEOCISettings(const TEOCISettings& in_other);
        TEOCISettings& operator=(const TEOCISettings& in_other);
        ~TEOCISettings();

        kelvo_string GetSecurityToken() const;
        void SetSecurityToken(kelvo_string in_token);

        /// The signing key, read and replaced under the token lock.
        Support::SharedPtr<TEAutoEVPPKey> GetPrivateKey() const;
        void SetPrivateKey(Support::SharedPtr<TEAutoEVPPKey> in_key);

        /// The key and the token that belong together, read in one step: a sign-in replaces
        /// both, and a request signed with the new key must not carry the old token.
        void GetSigningCredentials(Support::SharedPtr<TEAutoEVPPKey>& out_key, kelvo_string& out_token) const;

        /// Replaces key and token in one step.
        void SetSigningCredentials(Support::SharedPtr<TEAutoEVPPKey> in_key, kelvo_string in_token);

        /// Set while the connection is configured; once backend connections exist it is
        /// replaced only through SetPrivateKey or SetSigningCredentials.
        Support::SharedPtr<TEAutoEVPPKey> m_privateKey;
        kelvo_string m_keyFile;
        /// The password is the key file's pass phrase (a secret).
        DriverSupport::DSUidPwdSettings m_keyFileCredentials;
        kelvo_string m_securityTokenFile;
        kelvo_string m_authUrl;
        kelvo_string m_authUrlQuery;
        kelvo_string m_configFile;
        kelvo_string m_profile;
        kelvo_string m_fingerprint;
        kelvo_string m_region;
        kelvo_string m_publicKeyJwk;
        kelvo_string m_tenancyId;
        kelvo_string m_tokenRefreshUrl;
        kelvo_string m_userId;
        std::int64_t m_tokenExpiry = 0;
        std::uint64_t m_tokenRefreshBuffer = 300;
        std::uint64_t m_maxTokenSize = 2147483647;
        std::int32_t m_webServerTimeout = 120;
        std::int32_t m_tokenRefreshMaxFailures = 5;
        std::int32_t m_tokenRefreshRetryInterval = 3;
        std::int32_t m_tokenRefreshFailureCount = 0;
        std::uint16_t m_webServerPort = 8181;
        bool m_useBrowserFlow = false;
        bool m_isBrowserTokenObtained = false;
        bool m_ignoreDriverNoPrompt = false;
        bool m_webServerTimeoutTakesPrecedence = false;

    private:
        void CopyFrom(const TEOCISettings& in_other);

        /// A secret.
        kelvo_string m_securityToken;
        mutable Support::CriticalSection m_tokenLock;
    };

    /// The SAML browser sign-in settings and the values captured from responses.
    struct TESAMLSettings
    {
        kelvo_string m_ssoClientIdentifierHeader = "X-Hive-Client-Identifier";
        kelvo_string m_ssoClientIdentifier;
        kelvo_string m_ssoTokenResponsePortHeader = "X-Hive-Token-Response-Port";
        kelvo_string m_ssoTokenResponsePort;
        kelvo_string m_ssoRedirectLocation;
        kelvo_string m_samlAuthCookieName;
        kelvo_string m_ssoCookieName;
        std::set<kelvo_string> m_apiCallsToRetryOnTokenExpired;
        std::int32_t m_ssoWebServerTimeout = 120;
        std::uint16_t m_ssoWebServerPort = 0;
        bool m_isBrowserAuthNeeded = true;
        bool m_ssoWebServerTimeoutTakesPrecedence = false;
        bool m_ssoTestingAllowNonSSL = false;
        bool m_ssoIgnoreDriverNoPrompt = true;
        bool m_ssoResetHttpTransportAfterBrowserAuth = true;
        bool m_enableSamlCookieCaching = false;
        bool m_extraSamlFlag = false;
    };

    /// The TLS-error emulation of the test RPC client.
    class TETCLIServiceIfTestClientSettings
    {
    public:
        TETCLIServiceIfTestClientSettings() = default;
        TETCLIServiceIfTestClientSettings(const TETCLIServiceIfTestClientSettings&) = default;
        TETCLIServiceIfTestClientSettings& operator=(const TETCLIServiceIfTestClientSettings&) = default;
        virtual ~TETCLIServiceIfTestClientSettings();

        void LogSettings(Support::ILogger* in_logger) const;

        kelvo_string m_thriftApiForSslErrorEmulation;
        std::uint32_t m_numThriftApiCallsToSkipBeforeSslErrorEmulation = 0;
        std::uint32_t m_numThriftApiCallsSkipped = 0;
        bool m_isEnableSslErrorEmulation = false;
        bool m_isEmulateSslError = false;
        bool m_isDisableSslErrorEmulationAtDestruction = false;
    };

    /// Multi-socket fetch; times in milliseconds.
    struct TEMultiSocketFetchSettings
    {
        void LogSettings(Support::ILogger* in_logger) const;

        bool m_EnableMultiSocketFetch = false;
        std::uint32_t m_maxNumMultiSocketFetchHandlers = 5;
        std::uint32_t m_maxNumMultiSocketFetchRowsetPerOperation = 10;
        std::uint32_t m_multiSocketFetchRowsetSempaphoreTimeout = 1000;
        std::uint32_t m_multiSocketFetchHandlerIdleTimeout = 60000;
        std::uint32_t m_cleanupSleepInterval = 100;
        std::uint32_t m_cleanupTimeout = 0;
    };

    /// Every setting the transports need for one connection, and their run-time state.
    /// A copy is deep except for the proxy and the OCI key, which it shares, and the token
    /// factories, which nobody owns here.
    ///
    /// Secrets (m_pwd, m_basicCredential, m_accessToken, the OCI token and key, cookie and
    /// custom header values) never reach a log.
    class TESettings
    {
    public:
        TESettings() = default;
        TESettings(const TESettings&) = default;
        TESettings& operator=(const TESettings&) = default;

        /// The current access token, read and replaced under the token lock: the backend
        /// connections of one connection refresh it from their own threads. Copies of the
        /// record share the lock.
        kelvo_string GetAccessToken() const;
        void SetAccessToken(const kelvo_string& in_token);

        /// The token with its expiry (seconds since 1970; 0 when unknown), read in one step.
        kelvo_string GetAccessToken(std::int64_t& out_expiry) const;

        /// Publishes a token with its expiry (0 when unknown); the one-argument form forgets
        /// the expiry.
        void SetAccessToken(const kelvo_string& in_token, std::int64_t in_expiry);

        /// Stores a new random session tag header when m_enableSessionTag is on. The logger
        /// may be null.
        void AddSessionTagHeader(Support::ILogger* in_logger);

        /// Erases the session tag header when m_enableSessionTag is on.
        void RemoveSessionTagHeader(Support::ILogger* in_logger);

        /// The whole record, secrets masked; the logger may be null.
        void LogSettings(Support::ILogger* in_logger) const;

        /// The header that carries the session tag.
        static constexpr const char* SESSION_TAG_HEADER = "X-Thriftserver-Session-Tag";

        DriverSupport::DSSSLSettings m_sslSettings;
        std::shared_ptr<DriverSupport::Proxy> m_proxySettings;
        TEHTTPSettings m_httpSettings;
        TEOCISettings m_ociSettings;
        TESAMLSettings m_samlSettings;
        DriverOAuthSupport::OAuthSettings m_oauthSettings;
        std::map<kelvo_string, kelvo_string> m_customHttpHeaders;
        std::map<kelvo_string, kelvo_string> m_serverSideProperties;
        TETCLIServiceIfTestClientSettings m_testClientSettings;
        std::vector<std::uint16_t> m_oauth2RedirectUrlPorts;
        kelvo_string m_krbServiceName;
        kelvo_string m_krbHostFQDN = "_HOST";
        kelvo_string m_krbRealm;
        kelvo_string m_uid;
        kelvo_string m_pwd;
        kelvo_string m_basicCredential;
        /// Written through SetAccessToken once backend connections exist.
        kelvo_string m_accessToken;
        std::shared_ptr<Support::CriticalSection> m_accessTokenLock = std::make_shared<Support::CriticalSection>();
        /// Expiry of m_accessToken in seconds since 1970, 0 when unknown; under the token lock.
        std::int64_t m_accessTokenExpiry = 0;
        /// Held by a browser sign-in of any backend connection of this connection, so that
        /// statements on several threads open one browser, not one each. Copies share it.
        std::shared_ptr<std::mutex> m_signInLock = std::make_shared<std::mutex>();
        kelvo_string m_httpPath;
        kelvo_string m_httpUserAgent;
        kelvo_string m_httpAuthCookies;
        kelvo_string m_sspiMaxOutputTokenBufferSize;
        kelvo_string m_sspiInitOutputTokenBufferSize;
        kelvo_string m_sspiOutputTokenBufferSizeIncrement;
        kelvo_string m_initialCatalog;
        kelvo_string m_host;
        kelvo_string m_dsn;
        kelvo_string m_kerberosPrincipalHost;
        std::uint64_t m_tcpKeepaliveTime = 10000;
        std::uint64_t m_tcpKeepaliveInterval = 3000;
        std::uint32_t m_ssoLoginTimeout = 0;
        /// The application's login timeout in seconds, and whether it set one.
        std::uint32_t m_loginTimeout = 0;
        bool m_isLoginTimeoutSet = false;
        std::uint32_t m_saslTransportBufSize = 2048;
        std::uint32_t m_fetchHeartbeatInterval = 30;
        std::uint32_t m_webServerSocketBindRetryInterval = 100;
        std::uint16_t m_oauth2RedirectUrlPort = 8020;
        std::uint16_t m_port = 0;
        std::uint32_t m_queryTimeoutOverride = 0;
        /// 0 KERBEROS, 1 PLAIN, 2 MAPR-SECURITY, 3 UNKNOWN.
        std::int32_t m_saslAuthMech = 3;
        /// 0 none, 1 Basic, 2 Negotiate, 3 OAuth bearer token, 4 OCI request signature.
        std::int32_t m_httpAuthType = 0;
        std::int32_t m_oauthMech = 0;
        std::int32_t m_oauthFlow = 2;
        /// 0 LOWER_CASE, 1 UPPER_CASE, 2 UNCHANGED.
        std::int32_t m_krbADUserNameCase = 2;
        /// 0 Binary, 1 SASL, 2 HTTP.
        std::int32_t m_transportMode = 1;
        std::int32_t m_appCharEncoding = 0;
        std::int32_t m_wCharEncoding = Support::ENC_UTF16_LE;
        std::int32_t m_charEncConversionStrategy = 0;
        DriverSupport::IDSKerberosTokenFactory* m_kerberosTokenFactory = nullptr;
        DriverSupport::IDSKerberosTokenFactory* m_proxyKerberosTokenFactory = nullptr;
        bool m_isCheckHttpConnectionHeader = true;
        bool m_isPromptAllowed = true;
        bool m_isEnableTcpKeepAlive = false;
        bool m_isTwoStepSocketShutdown = true;
        bool m_isEnableDebugLogging = false;
        bool m_isUseOnlySSPI = false;
        bool m_isHostInProxyIgnoreList = false;
        bool m_isDelegateKrbCreds = false;
        bool m_canonicalizePrincipalFqdn = true;
        bool m_krbSpnRdns = true;
        bool m_isEnableTlsSni = true;
        bool m_removeAuthHeader = false;
        bool m_isApplySSPWithQueries = false;
        bool m_isConnected = false;
        bool m_isConvertSspKeyToLCase = false;
        bool m_isConvertSspKeyToUCase = false;
        bool m_useLegacyBinaryDataRetrievalBehaivor = false;
        bool m_useLegacyCharacterDataRetrievalBehaivor = false;
        bool m_useAppNameAsDefaultUserAgentEntry = false;
        bool m_enableTStatusLogging = true;
        bool m_isPassMaxProtocolVerInOpenSessionReq = true;
        bool m_enableFetchHeartbeat = true;
        /// Rewritten by a session re-open while statements read it.
        Support::CopyableAtomic<bool> m_isServerSupportsCatalogs = false;
        bool m_isSyntheticCatalogAllowedInApiCalls = false;
        bool m_isSyntheticCatalogAllowedInQuery = false;
        bool m_isEnableSyntheticCatalogCheckOnMetadataQuery = true;
        bool m_isEnableCurrentCatalogCheckOnMetadataQuery = true;
        bool m_isExcludeEmptyStringCatalogInQuery = true;
        bool m_isTempTableAndViewsNotInCatalog = true;
        bool m_isEnableTempTableAndViewsEmptyStringCatalogCheck = true;
        bool m_isAllowEmptyStringCurrentCatalog = false;
        bool m_isConvertSyntheticCatalogFilterToNullFilter = true;
        bool m_isConvertSyntheticCatalogToCurrentCatalogForQuery = true;
        bool m_isSyntheticCatalogValidDriverSideCurrentCatalog = true;
        bool m_isSyntheticCatalogValidServerSideCurrentCatalog = false;
        /// Rewritten by a session re-open while statements read it.
        Support::CopyableAtomic<bool> m_isServerSupportsQuarventisCatalogSsp = false;
        bool m_isServerSupportsQuarventisCatalogSspSetByUser = false;
        bool m_isCatalogSetByUser = false;
        bool m_isForceQuarventisCatalogSspToConfOverlay = true;
        bool m_isValidateCatalogAgainstServer = false;
        bool m_isEnableUseCatalogFallback = false;
        bool m_isResolveSyntheticCatalogToCurrentCatalogWhenMetadataIdTrue = true;
        bool m_isGetMetadataWithQueryFromCurrentCatalogOnly = true;
        bool m_isEnableMultipleCatalogsSupport = true;
        bool m_isShowLocalTempSchemasInSQLTablesSchemasOnly = true;
        bool m_isShowGlobalTempSchemasInSQLTablesSchemasOnly = true;
        bool m_useSqlStateFromServer = true;
        bool m_useLegacyCatalogAndTempSchemaRemovalLogic = false;
        bool m_isEnableWebServerSocketBindRetry = true;
        bool m_isQueryTimeoutOverrideSet = false;
        bool m_isEnableTranslationForCTAS = true;
        bool m_isEnableRowSetMaterializationInFetchThread = false;
        bool m_enableMandatoryTokenExchange = false;
        bool m_isProxyConnectSent = false;
        bool m_useUnquotedUseCatalogQuery = false;
        bool m_isIgnoreTablesMetadataFromAllSchemas = false;
        TEMultiSocketFetchSettings m_multiSocketFetchSettings;
    };
}

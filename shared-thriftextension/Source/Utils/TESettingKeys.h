#pragma once

// The rows of the connection keys the transports read by their own rows (TEConnectionUtils),
// in the columns of Support/SettingKeyRow.h; the driver's key table joins them with its own.

#include <span>

#include "Support/SettingKeyRow.h"
#include "shared-driversupport/Source/Core/DSSettingKeys.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"

namespace Kelvo::ThriftExtension
{
    namespace SettingKeyNames
    {
        using namespace Support::SettingKeyNames;
    }

    // Id, spelling, type, DSN default, aliases, client-credentials aliases, allowed values,
    // reader, offer, log, encrypted key, sent. Sorted by spelling, case-blind.
#define KELVO_THRIFT_EXTENSION_SETTING_KEYS(X)                                                                         \
    X(AllowEmptyStringCurrentCatalog, u"AllowEmptyStringCurrentCatalog", FLAG, nullptr,                                \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ApiCallForHttpRespCodeEmulation, u"ApiCallForHttpRespCodeEmulation", TEXT, nullptr,                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ApiCallsAllowingDefaultRetryAfterVal, u"ApiCallsAllowingDefaultRetryAfterVal", TEXT, nullptr,                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(AuthorizationHeaderReplacementCookie, u"AuthorizationHeaderReplacementCookie", TEXT, nullptr,                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(Catalog, u"Catalog", TEXT, nullptr,                                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(CharacterEncodingConversionStrategy, u"CharacterEncodingConversionStrategy", UNSIGNED_16, nullptr,               \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(CheckHttpConnectionHeader, u"CheckHttpConnectionHeader", FLAG, nullptr,                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(CleanupSleepInterval, u"CleanupSleepInterval", UNSIGNED_32, nullptr,                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(CleanupTimeout, u"CleanupTimeout", UNSIGNED_32, nullptr,                                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ConvertSyntheticCatalogFilterToNullFilter, u"ConvertSyntheticCatalogFilterToNullFilter", FLAG, nullptr,          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ConvertSyntheticCatalogToCurrentCatalogForQuery, u"ConvertSyntheticCatalogToCurrentCatalogForQuery", FLAG, nullptr, \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(DefaultRetryAfterVal, u"DefaultRetryAfterVal", SIGNED_32, nullptr,                                               \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(DisableSslErrorEmulationAtDestruction, u"DisableSslErrorEmulationAtDestruction", FLAG, nullptr,                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EmulatedHttpRespCode, u"EmulatedHttpRespCode", TEXT, nullptr,                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EmulateNoRetryAfter, u"EmulateNoRetryAfter", FLAG, nullptr,                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableBdsSspHandling, u"EnableBdsSspHandling", FLAG, nullptr,                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableCurrentCatalogCheckOnMetadataQuery, u"EnableCurrentCatalogCheckOnMetadataQuery", FLAG, nullptr,            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableFetchHeartbeat, u"EnableFetchHeartbeat", FLAG, nullptr,                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableHttpApiIdleEmulationTest, u"EnableHttpApiIdleEmulationTest", FLAG, nullptr,                                \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableHttpApiRetry, u"EnableHttpApiRetry", FLAG, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableHttpApiRetryEmulationTest, u"EnableHttpApiRetryEmulationTest", FLAG, nullptr,                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableHttpConnectionResetWithHttpReqCount, u"EnableHttpConnectionResetWithHttpReqCount", FLAG, nullptr,          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableMultipleCatalogsSupport, u"EnableMultipleCatalogsSupport", FLAG, nullptr,                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableMultiSocketFetch, u"EnableMultiSocketFetch", FLAG, nullptr,                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableRecreateThriftClientBeforeRetry, u"EnableRecreateThriftClientBeforeRetry", FLAG, nullptr,                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableResetHttpConnectionWithApiInterval, u"EnableResetHttpConnectionWithApiInterval", FLAG, nullptr,            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableRetryWithoutRetryAfterHeader, u"EnableRetryWithoutRetryAfterHeader", FLAG, nullptr,                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableRowSetMaterializationInFetchThread, u"EnableRowSetMaterializationInFetchThread", FLAG, nullptr,            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableSamlCookieCaching, u"EnableSamlCookieCaching", FLAG, nullptr,                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                                          \
    X(EnableSslErrorEmulation, u"EnableSslErrorEmulation", FLAG, nullptr,                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableSyntheticCatalogCheckOnMetadataQuery, u"EnableSyntheticCatalogCheckOnMetadataQuery", FLAG, nullptr,        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableTcpKeepalive, u"EnableTcpKeepalive", FLAG, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableTEDebugLogging, u"EnableTEDebugLogging", FLAG, nullptr,                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableTLSSNI, u"EnableTLSSNI", FLAG, nullptr,                                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableTranslationForCTAS, u"EnableTranslationForCTAS", FLAG, u"1",                                               \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableTStatusLogging, u"EnableTStatusLogging", FLAG, nullptr,                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableUseCatalogFallback, u"EnableUseCatalogFallback", FLAG, nullptr,                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableWebServerSocketBindRetry, u"EnableWebServerSocketBindRetry", FLAG, nullptr,                                \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EncryptedKeyFilePassword, u"EncryptedKeyFilePassword", TEXT, nullptr,                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(ExcludeEmptyStringCatalogInQuery, u"ExcludeEmptyStringCatalogInQuery", FLAG, nullptr,                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ExpectedAuthCookiesForTesting, u"ExpectedAuthCookiesForTesting", TEXT, nullptr,                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ExpectedSspForTesting, u"ExpectedSspForTesting", TEXT, nullptr,                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(FetchHeartbeatInterval, u"FetchHeartbeatInterval", UNSIGNED_32, nullptr,                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ForceQuarventisCatalogSspToConfOverlay, u"ForceQuarventisCatalogSspToConfOverlay", FLAG, nullptr,                \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(GetMetadataWithQueryFromCurrentCatalogOnly, u"GetMetadataWithQueryFromCurrentCatalogOnly", FLAG, nullptr,        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(HttpApiRetryEmulationTestSettings, u"HttpApiRetryEmulationTestSettings", TEXT, nullptr,                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(HttpApiRetryInterval, u"HttpApiRetryInterval", TEXT, nullptr,                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(HttpEmulatedApiIdleTime, u"HttpEmulatedApiIdleTime", UNSIGNED_64, nullptr,                                       \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(HttpRespCodesAllowingDefaultRetryAfterVal, u"HttpRespCodesAllowingDefaultRetryAfterVal", TEXT, nullptr,          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(IgnoreTablesMetadataFromAllSchemas, u"IgnoreTablesMetadataFromAllSchemas", FLAG, u"0",                           \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(IsEnableTempTableAndViewsEmptyStringCatalogCheck, u"IsEnableTempTableAndViewsEmptyStringCatalogCheck", FLAG, nullptr, \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(IsSyntheticCatalogAllowedInApiCalls, u"IsSyntheticCatalogAllowedInApiCalls", FLAG, nullptr,                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(IsSyntheticCatalogAllowedInQuery, u"IsSyntheticCatalogAllowedInQuery", FLAG, nullptr,                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(IsSyntheticCatalogValidDriverSideCurrentCatalog, u"IsSyntheticCatalogValidDriverSideCurrentCatalog", FLAG, nullptr, \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(IsSyntheticCatalogValidServerSideCurrentCatalog, u"IsSyntheticCatalogValidServerSideCurrentCatalog", FLAG, nullptr, \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(IsTempTableAndViewsNotInCatalog, u"IsTempTableAndViewsNotInCatalog", FLAG, nullptr,                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(keyFilePassword, u"keyFilePassword", TEXT, nullptr,                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, u"EncryptedKeyFilePassword", LOCAL)                         \
    X(KrbSpnRdns, u"KrbSpnRdns", FLAG, nullptr,                                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(MaxNumHttpApiRetries, u"MaxNumHttpApiRetries", UNSIGNED_64, nullptr,                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(MultiSocketFetchHandlerIdleTimeout, u"MultiSocketFetchHandlerIdleTimeout", UNSIGNED_32, nullptr,                 \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(MultiSocketFetchRowsetSemaphoreTimeout, u"MultiSocketFetchRowsetSemaphoreTimeout", UNSIGNED_32, nullptr,         \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(NumHttpReqsToTriggerHttpCxnReset, u"NumHttpReqsToTriggerHttpCxnReset", UNSIGNED_64, nullptr,                     \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(NumThriftApiCallsToSkipBeforeSslErrorEmulation, u"NumThriftApiCallsToSkipBeforeSslErrorEmulation", UNSIGNED_32, nullptr, \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(OAuth2AuthorizationEndPoint, u"OAuth2AuthorizationEndPoint", TEXT, nullptr,                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(OAuth2CodeChallengeMethod, u"OAuth2CodeChallengeMethod", TEXT, nullptr,                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(OCIAuthURL, u"OCIAuthURL", TEXT, nullptr,                                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(OCIConfigFile, u"OCIConfigFile", TEXT, nullptr,                                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(OCIIgnoreDriverNoPrompt, u"OCIIgnoreDriverNoPrompt", FLAG, u"0",                                                 \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(OCIMaxTokenSize, u"OCIMaxTokenSize", UNSIGNED_64, nullptr,                                                       \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED_BY_NAME, nullptr, LOCAL)                                     \
    X(OCIProfile, u"OCIProfile", TEXT, nullptr,                                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(OCIRegion, u"OCIRegion", TEXT, nullptr,                                                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(OCITokenRefreshBuffer, u"OCITokenRefreshBuffer", UNSIGNED_64, nullptr,                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED_BY_NAME, nullptr, LOCAL)                                     \
    X(OCITokenRefreshURL, u"OCITokenRefreshURL", TEXT, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED_BY_NAME, nullptr, LOCAL)                                     \
    X(OCIWebServerTimeout, u"OCIWebServerTimeout", SIGNED_32, nullptr,                                                 \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(OCIWebServerTimeoutTakesPrecedence, u"OCIWebServerTimeoutTakesPrecedence", FLAG, nullptr,                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(PassMaxProtocolVerInOpenSessionReq, u"PassMaxProtocolVerInOpenSessionReq", FLAG, nullptr,                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(Port, u"Port", UNSIGNED_16, u"10000",                                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                                          \
    X(QueryTimeoutOverride, u"QueryTimeoutOverride", TEXT, u"",                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DSN, NONE, PLAIN, nullptr, LOCAL)                                                  \
    X(ResetHttpConnectionInterval, u"ResetHttpConnectionInterval", UNSIGNED_64, nullptr,                               \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ResolveSyntheticCatalogToCurrentCatalogWhenMetadataIdTrue, u"ResolveSyntheticCatalogToCurrentCatalogWhenMetadataIdTrue", FLAG, nullptr, \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(RetriableHttpApiNames, u"RetriableHttpApiNames", TEXT, nullptr,                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(RetriableHttpStatusCodeRanges, u"RetriableHttpStatusCodeRanges", TEXT, nullptr,                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ServerSupportsQuarventisCatalogSsp, u"ServerSupportsQuarventisCatalogSsp", FLAG, nullptr,                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ShowGlobalTempSchemasInSQLTablesSchemasOnly, u"ShowGlobalTempSchemasInSQLTablesSchemasOnly", FLAG, nullptr,      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ShowLocalTempSchemasInSQLTablesSchemasOnly, u"ShowLocalTempSchemasInSQLTablesSchemasOnly", FLAG, nullptr,        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(SSOClientIdentifierHeader, u"SSOClientIdentifierHeader", TEXT, nullptr,                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(SSOEnableNonIdempotentApiCallRetryOnTokenExpired, u"SSOEnableNonIdempotentApiCallRetryOnTokenExpired", FLAG, nullptr, \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED_BY_NAME, nullptr, LOCAL)                                     \
    X(SSOIgnoreDriverNoPrompt, u"SSOIgnoreDriverNoPrompt", FLAG, nullptr,                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(SSOResetHttpTransportAfterBrowserAuth, u"SSOResetHttpTransportAfterBrowserAuth", FLAG, nullptr,                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(SSOTestingAllowNonSSL, u"SSOTestingAllowNonSSL", FLAG, nullptr,                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(SSOTokenResponsePortHeader, u"SSOTokenResponsePortHeader", TEXT, nullptr,                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED_BY_NAME, nullptr, LOCAL)                                     \
    X(SSOWebServerPort, u"SSOWebServerPort", UNSIGNED_16, nullptr,                                                     \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(SSOWebServerTimeout, u"SSOWebServerTimeout", SIGNED_32, nullptr,                                                 \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(SSOWebServerTimeoutTakesPrecedence, u"SSOWebServerTimeoutTakesPrecedence", FLAG, nullptr,                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(StartHttpApiRetryEmulationAfterConnected, u"StartHttpApiRetryEmulationAfterConnected", FLAG, nullptr,            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(TcpKeepaliveInterval, u"TcpKeepaliveInterval", UNSIGNED_64, nullptr,                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(TcpKeepaliveTime, u"TcpKeepaliveTime", UNSIGNED_64, nullptr,                                                     \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ThriftApiForSslErrorEmulation, u"ThriftApiForSslErrorEmulation", TEXT, nullptr,                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(UCaseSspKeyName, u"UCaseSspKeyName", FLAG, nullptr,                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(UseAppNameAsDefaultUserAgentEntry, u"UseAppNameAsDefaultUserAgentEntry", FLAG, nullptr,                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(UseLegacyCatalogAndTempSchemaRemovalLogic, u"UseLegacyCatalogAndTempSchemaRemovalLogic", FLAG, nullptr,          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(UseLegacyUserAgent, u"UseLegacyUserAgent", FLAG, u"0",                                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, DSN, NONE, PLAIN, nullptr, LOCAL)                                                  \
    X(UseOnlySSPI, u"UseOnlySSPI", FLAG, u"0",                                                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                                          \
    X(UseSqlStateFromServer, u"UseSqlStateFromServer", FLAG, nullptr,                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(UseUnquotedUseCatalogQuery, u"UseUnquotedUseCatalogQuery", FLAG, nullptr,                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ValidateCatalogAgainstServer, u"ValidateCatalogAgainstServer", FLAG, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(WebServerSocketBindRetryInterval, u"WebServerSocketBindRetryInterval", UNSIGNED_32, nullptr,                     \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)

    /// The constant of every key of the list.
    namespace Keys
    {
        KELVO_THRIFT_EXTENSION_SETTING_KEYS(KELVO_SETTING_KEY_CONSTANT)
        // The rows of the libraries below, whose keys the transports read too.
        using namespace DriverOAuthSupport::Keys;
        using namespace DriverSupport::Keys;
    }

    /// Every row of the list, in its order.
    std::span<const Support::SettingKey* const> GetThriftExtensionSettingKeys();
}

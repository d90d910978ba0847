/*
 * Turns the request map of a connection into the typed fields of TESettings. The read methods pass
 * most keys through ConnRead, which hands the field itself to a typed reader; the code counts on
 * an absent key leaving the field alone, so defaults must be in place beforehand.
 * ReadConnectionSetting runs the HTTP and multi-socket readers itself, while the retry, SAML,
 * server-side property and user agent readers are separate entry points. Malformed status ranges,
 * API names and emulation texts raise errors, whereas some numbers out of range are replaced by
 * usable ones.
 */
#include "shared-thriftextension/Source/Utils/TEConnectionUtils.h"
#include "shared-thriftextension/Source/Utils/TESettingKeys.h"

#include <algorithm>
#include <limits>

#include <thrift/thrift-config.h>

#include "DSI/DSIConnection.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::ThriftExtension
{
    using DriverSupport::DSConnectionSettingProperties;
    using DriverSupport::DSConnectionUtils;
    using DSI::DSIConnSettingRequestMap;

    namespace
    {
        constexpr const char* CONN_UTILS_CLASS = "TEConnectionUtils";

        constexpr const char* CONN_TEST_HOOK_WARNING =
            "WARNING !!! The %s configuration has been passed in. This configuration should only used for testing "
            "purposes.";

        // Logs the name of the key but not its value.
        void ConnWarnTestHook(Support::ILogger* in_logger, const char* in_key)
        {
            KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS, CONN_TEST_HOOK_WARNING, in_key);
        }

        /// Keys of test hooks: their names hold "Test" or "Emulation" ("ForTesting" holds
        /// "Test").
        bool ConnIsTestHookKey(const char* in_key)
        {
            // A case-sensitive substring match: "ExpectedSspForTesting" and
            // "EnableSslErrorEmulation" match, but "HttpEmulatedApiIdleTime" does not, since
            // "Emulated" is not "Emulation".
            const std::string_view key(in_key);
            return (std::string_view::npos != key.find("Test")) || (std::string_view::npos != key.find("Emulation"));
        }

        /// The typed readers of the driver-support library with this reader's rules: no
        /// fallback, not required, and the test-hook warning for a given test-hook key.
        template <typename T, typename Reader>
        bool ConnRead(Reader in_reader, const char* in_key, const DSIConnSettingRequestMap& in_settings, T& io_value,
                      Support::ILogger* in_logger, const DSConnectionSettingProperties& in_properties,
                      bool in_warnTestHook = true)
        {
            // The result says whether the key was given. Callers use it to tell a value chosen by
            // the user from a default that was left in place.
            const bool found =
                in_reader(kelvo_wstring::CreateFromUTF8(in_key), in_settings, io_value, false, in_logger, in_properties,
                          kelvo_wstring());
            if (found && in_warnTestHook && ConnIsTestHookKey(in_key))
            {
                ConnWarnTestHook(in_logger, in_key);
            }
            return found;
        }

        /// The same for a key of the rows.
        template <typename T, typename Reader>
        bool ConnRead(Reader in_reader, const Support::SettingKey& in_key, const DSIConnSettingRequestMap& in_settings,
                      T& io_value, Support::ILogger* in_logger, const DSConnectionSettingProperties& in_properties,
                      bool in_warnTestHook = true)
        {
            // The pointer from c_str() is used only inside this expression, so a temporary name
            // lives long enough.
            return ConnRead<T>(in_reader, in_key.Utf8Name().c_str(), in_settings, io_value, in_logger, in_properties,
                               in_warnTestHook);
        }

// These macros pick up in_settings, in_logger and in_properties by name, so a function using them
// must have parameters with exactly those names. The key may be text or a SettingKey, as ConnRead
// has an overload for each. An optional last argument of false turns off ConnRead's own test-hook
// warning. The expression yields true when the key was given.
#define TE_READ_BOOL(key, member, ...) \
    ConnRead<bool>(&DSConnectionUtils::ReadBooleanSetting, key, in_settings, member, in_logger, in_properties, ##__VA_ARGS__)
#define TE_READ_UINT16(key, member, ...) \
    ConnRead<std::uint16_t>(&DSConnectionUtils::ReadUInt16Setting, key, in_settings, member, in_logger, in_properties, ##__VA_ARGS__)
#define TE_READ_UINT32(key, member, ...) \
    ConnRead<std::uint32_t>(&DSConnectionUtils::ReadUInt32Setting, key, in_settings, member, in_logger, in_properties, ##__VA_ARGS__)
#define TE_READ_INT32(key, member, ...) \
    ConnRead<std::int32_t>(&DSConnectionUtils::ReadInt32Setting, key, in_settings, member, in_logger, in_properties, ##__VA_ARGS__)
#define TE_READ_UINT64(key, member, ...) \
    ConnRead<std::uint64_t>(&DSConnectionUtils::ReadUInt64Setting, key, in_settings, member, in_logger, in_properties, ##__VA_ARGS__)
#define TE_READ_STRING(key, member, ...) \
    ConnRead<kelvo_string>(&DSConnectionUtils::ReadUTF8StringSetting, key, in_settings, member, in_logger, in_properties, ##__VA_ARGS__)

        /// The parts of a text between the separators, empty parts kept.
        std::vector<kelvo_string> ConnSplit(const kelvo_string& in_text, char in_separator)
        {
            // Keeping empty parts matters to the callers that refuse empty API names: "A--B"
            // reaches their check as three names with an empty one in the middle.
            std::vector<kelvo_string> parts;
            DriverSupport::DSStringUtils::Split(in_text.c_str(), in_separator, parts, true);
            return parts;
        }

        // Takes its argument by value, so the caller's text keeps its blanks.
        kelvo_string ConnTrimmed(kelvo_string in_text)
        {
            Support::TrimLeft(in_text);
            Support::TrimRight(in_text);
            return in_text;
        }

        // Accepts the characters 0 to 9 only, independent of locale. Empty text, "-1", "+5" and "
        // 5" all fail.
        bool ConnIsDigits(const kelvo_string& in_text)
        {
            return !in_text.empty() &&
                   (in_text.end() == std::find_if(in_text.begin(), in_text.end(), [](char in_char) {
                        return (in_char < '0') || (in_char > '9');
                    }));
        }

        /// A strict unsigned conversion (decimal digits only); on failure the message of the
        /// failed conversion, for the caller's error text.
        template <typename T>
        bool ConnToUnsigned(const kelvo_string& in_text, T& out_value, kelvo_string& out_error)
        {
            // Signs and blanks are refused here, before the converter sees the text. On each
            // failure out_value keeps what it held and out_error says why.
            if (!ConnIsDigits(in_text))
            {
                out_error = "the text is not an unsigned decimal number";
                return false;
            }
            try
            {
                const std::uint64_t value = Support::NumberConverter::ConvertStringToUInt64(in_text, true);
                // The limit is tested in 64 bits before narrowing. For a 16-bit target, "70000" is
                // refused; the cast alone would have turned it into 4464.
                if (value > std::numeric_limits<T>::max())
                {
                    out_error = "the number is larger than " + std::to_string(std::numeric_limits<T>::max());
                    return false;
                }
                out_value = static_cast<T>(value);
                return true;
            }
            catch (const Support::ErrorException& exception)
            {
                // The exception becomes text so that the caller can put it into an error that also
                // names the setting.
                out_error = DriverSupport::GetErrorExceptionLogText(exception);
                return false;
            }
        }

        // Returns whether the text was understood, not the value it stands for. For other text,
        // such as "yes" or " 1", it returns false and out_value stays as it was; there is no
        // trimming here.
        bool ConnParseSendToServer(const kelvo_string& in_text, bool& out_value)
        {
            if (("1" == in_text) || Support::EqualsNoCase(in_text, "true"))
            {
                out_value = true;
                return true;
            }
            if (("0" == in_text) || Support::EqualsNoCase(in_text, "false"))
            {
                out_value = false;
                return true;
            }
            return false;
        }
    }

    // Connection, HTTP and multi-socket settings -------------------------------------------------

    void TEConnectionUtils::ReadConnectionSetting(
        const DSIConnSettingRequestMap& in_settings,
        TESettings& io_settings,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties)
    {
        // Most reads below are independent of one another. The order matters at the end, where the
        // multi-socket result supplies the default for row set materialisation, which in turn
        // supplies the default for the conversion strategy.
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        TESettings& s = io_settings;
        TE_READ_STRING(Keys::DSN, s.m_dsn);
        TE_READ_STRING(Keys::Host, s.m_host);
        TE_READ_UINT16(Keys::Port, s.m_port);
        TE_READ_BOOL(Keys::KrbSpnRdns, s.m_krbSpnRdns);
        TE_READ_BOOL(Keys::CheckHttpConnectionHeader, s.m_isCheckHttpConnectionHeader);
        TE_READ_BOOL(Keys::EnableTLSSNI, s.m_isEnableTlsSni);
        TE_READ_BOOL(Keys::EnableTcpKeepalive, s.m_isEnableTcpKeepAlive);
        TE_READ_UINT64(Keys::TcpKeepaliveTime, s.m_tcpKeepaliveTime);
        // Zero is a valid choice here, not an error: the field keeps it and only an information
        // line is logged. The interval below works the same way.
        if (0 == s.m_tcpKeepaliveTime)
        {
            KELVO_LOG_INFO(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS, "m_tcpKeepaliveTime is 0, will use the system default");
        }
        TE_READ_UINT64(Keys::TcpKeepaliveInterval, s.m_tcpKeepaliveInterval);
        if (0 == s.m_tcpKeepaliveInterval)
        {
            KELVO_LOG_INFO(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS,
                           "m_tcpKeepaliveInterval is 0, will use the system default");
        }
        TE_READ_BOOL(Keys::EnableTStatusLogging, s.m_enableTStatusLogging);
        TE_READ_BOOL(Keys::EnableTEDebugLogging, s.m_isEnableDebugLogging);
        ReadHTTPSettings(in_settings, io_settings, in_properties, in_logger);
        TE_READ_BOOL(Keys::PassMaxProtocolVerInOpenSessionReq, s.m_isPassMaxProtocolVerInOpenSessionReq);
        TE_READ_BOOL(Keys::EnableFetchHeartbeat, s.m_enableFetchHeartbeat);
        TE_READ_UINT32(Keys::FetchHeartbeatInterval, s.m_fetchHeartbeatInterval);
        TE_READ_BOOL(Keys::EnableMultipleCatalogsSupport, s.m_isEnableMultipleCatalogsSupport);
        TE_READ_BOOL(Keys::IsSyntheticCatalogAllowedInApiCalls, s.m_isSyntheticCatalogAllowedInApiCalls);
        TE_READ_BOOL(Keys::IsSyntheticCatalogAllowedInQuery, s.m_isSyntheticCatalogAllowedInQuery);
        TE_READ_BOOL(Keys::EnableSyntheticCatalogCheckOnMetadataQuery, s.m_isEnableSyntheticCatalogCheckOnMetadataQuery);
        TE_READ_BOOL(Keys::EnableCurrentCatalogCheckOnMetadataQuery, s.m_isEnableCurrentCatalogCheckOnMetadataQuery);
        TE_READ_BOOL(Keys::ExcludeEmptyStringCatalogInQuery, s.m_isExcludeEmptyStringCatalogInQuery);
        TE_READ_BOOL(Keys::IsTempTableAndViewsNotInCatalog, s.m_isTempTableAndViewsNotInCatalog);
        TE_READ_BOOL(Keys::IsEnableTempTableAndViewsEmptyStringCatalogCheck, s.m_isEnableTempTableAndViewsEmptyStringCatalogCheck);
        TE_READ_BOOL(Keys::AllowEmptyStringCurrentCatalog, s.m_isAllowEmptyStringCurrentCatalog);
        TE_READ_BOOL(Keys::ConvertSyntheticCatalogFilterToNullFilter, s.m_isConvertSyntheticCatalogFilterToNullFilter);
        TE_READ_BOOL(Keys::ConvertSyntheticCatalogToCurrentCatalogForQuery, s.m_isConvertSyntheticCatalogToCurrentCatalogForQuery);
        TE_READ_BOOL(Keys::IsSyntheticCatalogValidDriverSideCurrentCatalog, s.m_isSyntheticCatalogValidDriverSideCurrentCatalog);
        TE_READ_BOOL(Keys::IsSyntheticCatalogValidServerSideCurrentCatalog, s.m_isSyntheticCatalogValidServerSideCurrentCatalog);
        // The value and the fact that the user gave it are kept apart, so an explicit false can be
        // told from the default. The local starts from the field's current value, so an absent key
        // writes the same value back.
        bool isCatalogSsp = s.m_isServerSupportsQuarventisCatalogSsp;
        s.m_isServerSupportsQuarventisCatalogSspSetByUser = TE_READ_BOOL(Keys::ServerSupportsQuarventisCatalogSsp, isCatalogSsp);
        s.m_isServerSupportsQuarventisCatalogSsp = isCatalogSsp;
        // Records that the key was present, whatever its text.
        s.m_isCatalogSetByUser = TE_READ_STRING(Keys::Catalog, s.m_initialCatalog);
        TE_READ_BOOL(Keys::ForceQuarventisCatalogSspToConfOverlay, s.m_isForceQuarventisCatalogSspToConfOverlay);
        TE_READ_BOOL(Keys::ValidateCatalogAgainstServer, s.m_isValidateCatalogAgainstServer);
        TE_READ_BOOL(Keys::EnableUseCatalogFallback, s.m_isEnableUseCatalogFallback);
        TE_READ_BOOL(Keys::ResolveSyntheticCatalogToCurrentCatalogWhenMetadataIdTrue,
                     s.m_isResolveSyntheticCatalogToCurrentCatalogWhenMetadataIdTrue);
        TE_READ_BOOL(Keys::GetMetadataWithQueryFromCurrentCatalogOnly, s.m_isGetMetadataWithQueryFromCurrentCatalogOnly);
        TE_READ_BOOL(Keys::ShowLocalTempSchemasInSQLTablesSchemasOnly, s.m_isShowLocalTempSchemasInSQLTablesSchemasOnly);
        TE_READ_BOOL(Keys::ShowGlobalTempSchemasInSQLTablesSchemasOnly, s.m_isShowGlobalTempSchemasInSQLTablesSchemasOnly);
        TE_READ_BOOL(Keys::UseSqlStateFromServer, s.m_useSqlStateFromServer);
        TE_READ_BOOL(Keys::UseLegacyCatalogAndTempSchemaRemovalLogic, s.m_useLegacyCatalogAndTempSchemaRemovalLogic);
        TE_READ_BOOL(Keys::EnableWebServerSocketBindRetry, s.m_isEnableWebServerSocketBindRetry);
        TE_READ_UINT32(Keys::WebServerSocketBindRetryInterval, s.m_webServerSocketBindRetryInterval);
        // Presence has its own flag, so an override of 0 can be told from no override. The flag is
        // only ever set here, not cleared.
        if (TE_READ_UINT32(Keys::QueryTimeoutOverride, s.m_queryTimeoutOverride))
        {
            s.m_isQueryTimeoutOverrideSet = true;
        }
        TE_READ_BOOL(Keys::EnableRecreateThriftClientBeforeRetry, s.m_httpSettings.m_isEnableRecreateThriftClientBeforeRetry);
        // The names of these four keys contain "Emulation", so ConnRead logs the test-hook warning
        // for each one that is given.
        TE_READ_BOOL(Keys::EnableSslErrorEmulation, s.m_testClientSettings.m_isEnableSslErrorEmulation);
        TE_READ_STRING(Keys::ThriftApiForSslErrorEmulation, s.m_testClientSettings.m_thriftApiForSslErrorEmulation);
        TE_READ_UINT32(Keys::NumThriftApiCallsToSkipBeforeSslErrorEmulation,
                       s.m_testClientSettings.m_numThriftApiCallsToSkipBeforeSslErrorEmulation);
        TE_READ_BOOL(Keys::DisableSslErrorEmulationAtDestruction, s.m_testClientSettings.m_isDisableSslErrorEmulationAtDestruction);
        TE_READ_BOOL(Keys::EnableTranslationForCTAS, s.m_isEnableTranslationForCTAS);
        TE_READ_BOOL(Keys::UseUnquotedUseCatalogQuery, s.m_useUnquotedUseCatalogQuery);
        TE_READ_BOOL(Keys::IgnoreTablesMetadataFromAllSchemas, s.m_isIgnoreTablesMetadataFromAllSchemas);
        // Must run before the block below, which tests the m_EnableMultiSocketFetch flag that this
        // call reads.
        ReadMultiSocketFetchSettings(in_settings, io_settings, in_logger, in_properties);

        // Multi-socket fetch materialises row sets on the fetch thread unless the key says
        // otherwise; that in turn asks for conversion strategy 2.
        if (s.m_multiSocketFetchSettings.m_EnableMultiSocketFetch)
        {
            s.m_isEnableRowSetMaterializationInFetchThread = true;
        }
        // Read after the default has been raised, so an explicit false still switches
        // materialisation off while multi-socket fetch is on.
        TE_READ_BOOL(Keys::EnableRowSetMaterializationInFetchThread, s.m_isEnableRowSetMaterializationInFetchThread);
        if (s.m_isEnableRowSetMaterializationInFetchThread)
        {
            s.m_charEncConversionStrategy = 2;
        }
        // The text is read into a local first, so a number above 2 never reaches the field. With
        // materialisation on, a given 3 is ignored and the strategy stays 2, while a given 0 or 1
        // replaces that 2. Without the key, the strategy chosen above stands.
        std::uint16_t strategy = static_cast<std::uint16_t>(s.m_charEncConversionStrategy);
        if (TE_READ_UINT16(Keys::CharacterEncodingConversionStrategy, strategy) && (strategy <= 2))
        {
            s.m_charEncConversionStrategy = strategy;
        }
    }

    // Fills the connection reset, idle emulation and test cookie fields of m_httpSettings.
    // ReadConnectionSetting calls it, whereas the API retry fields of the same structure are read
    // by ReadHttpApiRetrySettings.
    void TEConnectionUtils::ReadHTTPSettings(
        const DSIConnSettingRequestMap& in_settings,
        TESettings& io_settings,
        const DSConnectionSettingProperties& in_properties,
        Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        TEHTTPSettings& http = io_settings.m_httpSettings;
        TE_READ_BOOL(Keys::EnableResetHttpConnectionWithApiInterval, http.m_enableResetHttpConnectionWithApiInterval);
        TE_READ_UINT64(Keys::ResetHttpConnectionInterval, http.m_resetHttpConnectionInterval);
        TE_READ_BOOL(Keys::EnableHttpConnectionResetWithHttpReqCount, http.m_enableHttpConnectionResetWithHttpReqCount);
        TE_READ_UINT64(Keys::NumHttpReqsToTriggerHttpCxnReset, http.m_numHttpReqsToTriggerHttpCxnReset);
        TE_READ_BOOL(Keys::EnableHttpApiIdleEmulationTest, http.m_enableHttpApiIdleEmulationTest);
        TE_READ_UINT64(Keys::HttpEmulatedApiIdleTime, http.m_httpEmulatedApiIdleTime);
        // The warning needs both the switch and a time other than 0, since a time of 0 adds no
        // wait to announce.
        if (http.m_enableHttpApiIdleEmulationTest && (0 != http.m_httpEmulatedApiIdleTime))
        {
            KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS,
                              "Idle emulation is enabled!!!, there driver will enable a waiting time of %s seconds "
                              "before sending an API call.",
                              std::to_string(http.m_httpEmulatedApiIdleTime).c_str());
        }
        kelvo_string cookies;
        // The last argument silences ConnRead's warning, as the key is reported by hand just
        // below.
        if (TE_READ_STRING(Keys::ExpectedAuthCookiesForTesting, cookies, false))
        {
            ConnWarnTestHook(in_logger, "ExpectedAuthCookiesForTesting");
            for (const kelvo_string& cookie : ConnSplit(cookies, ','))
            {
                // Cookies are added to what the list already holds and keep their blanks, so "a,
                // b" gives "a" and " b".
                http.m_expectedAuthCookiesForTesting.push_back(cookie);
            }
        }
        if (TE_READ_STRING(Keys::ExpectedSspForTesting, http.m_expectedSspForTesting, false))
        {
            KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS,
                              "WARNING !!! The %s configuration has been passed in. This configuration should only "
                              "used for testing purposed.",
                              "ExpectedSspForTesting");
        }
        TE_READ_STRING(Keys::AuthorizationHeaderReplacementCookie, http.m_authorizationHeaderReplacementCookie);
    }

    // Reads the switch first and the limits only when it is on. ReadConnectionSetting relies on
    // the switch having its final value once this returns.
    void TEConnectionUtils::ReadMultiSocketFetchSettings(
        const DSIConnSettingRequestMap& in_settings,
        TESettings& io_settings,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        TEMultiSocketFetchSettings& multi = io_settings.m_multiSocketFetchSettings;
        TE_READ_BOOL(Keys::EnableMultiSocketFetch, multi.m_EnableMultiSocketFetch);
        if (!multi.m_EnableMultiSocketFetch)
        {
            // With the feature off, the remaining keys are neither read nor checked, and their
            // fields keep their earlier values.
            return;
        }
        // Reads a count for which 0 is not allowed and puts in_default in its place. The test
        // looks at the field, not at whether the key was given, so a field that was already 0 is
        // repaired too. An absent key otherwise keeps the field's own value, not in_default. The
        // key is passed as text because the warning prints it as well.
        const auto readNonZero = [&](const char* in_key, std::uint32_t& io_member, std::uint32_t in_default) {
            TE_READ_UINT32(in_key, io_member);
            if (0 == io_member)
            {
                KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS,
                                  "The passed in configuration %s = %u is out of valid range, changing to the default "
                                  "value %u",
                                  in_key, 0u, in_default);
                io_member = in_default;
            }
        };
        readNonZero("MaxNumMultiSocketFetchHandlers", multi.m_maxNumMultiSocketFetchHandlers, 5);
        readNonZero("MaxNumMultiSocketFetchRowsetPerOperation", multi.m_maxNumMultiSocketFetchRowsetPerOperation, 10);
        // Unlike the two counts above, these four values are taken as given, 0 included.
        TE_READ_UINT32(Keys::MultiSocketFetchRowsetSemaphoreTimeout, multi.m_multiSocketFetchRowsetSempaphoreTimeout);
        TE_READ_UINT32(Keys::MultiSocketFetchHandlerIdleTimeout, multi.m_multiSocketFetchHandlerIdleTimeout);
        TE_READ_UINT32(Keys::CleanupSleepInterval, multi.m_cleanupSleepInterval);
        TE_READ_UINT32(Keys::CleanupTimeout, multi.m_cleanupTimeout);
    }

    // Reads the retry rules for HTTP API calls: how often, how long to wait, for which status
    // codes and for which calls. in_validApiNames limits what the user may list, and
    // in_defaultApiNames applies when nothing is listed. A wrong number of retries or a bad
    // interval is tolerated, but a bad status range or API name raises an error.
    void TEConnectionUtils::ReadHttpApiRetrySettings(
        const DSIConnSettingRequestMap& in_settings,
        TESettings& io_settings,
        const DSConnectionSettingProperties& in_properties,
        Support::ILogger* in_logger,
        const std::set<kelvo_string>& in_validApiNames,
        const std::set<kelvo_string>& in_defaultApiNames)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        TEHTTPSettings& http = io_settings.m_httpSettings;
        TE_READ_BOOL(Keys::EnableHttpApiRetry, http.m_enableHttpApiRetry);
        if (!http.m_enableHttpApiRetry)
        {
            // With retry off, the texts below are not parsed, so a malformed range or an unknown
            // API name raises no error.
            return;
        }
        TE_READ_UINT64(Keys::MaxNumHttpApiRetries, http.m_maxNumHttpApiRtries);
        // The cap also applies to a value that was already in the field. The warning is logged
        // before the overwrite so that it shows the number asked for.
        if (http.m_maxNumHttpApiRtries > MAX_NUM_HTTP_API_RETRIES)
        {
            KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS,
                              "MaxNumHttpApiRetries of %llu is more than the largest allowed value %llu; %llu is used.",
                              static_cast<unsigned long long>(http.m_maxNumHttpApiRtries),
                              static_cast<unsigned long long>(MAX_NUM_HTTP_API_RETRIES),
                              static_cast<unsigned long long>(MAX_NUM_HTTP_API_RETRIES));
            http.m_maxNumHttpApiRtries = MAX_NUM_HTTP_API_RETRIES;
        }

        kelvo_string interval;
        // The interval is read as text so that a bad value can be logged and passed over. Neither
        // handler below rethrows: the field keeps its earlier value and the remaining retry
        // settings are still read.
        TE_READ_STRING(Keys::HttpApiRetryInterval, interval);
        try
        {
            const std::int64_t value = Support::NumberConverter::ConvertStringToInt64(interval, true);
            if (value < 0)
            {
                // A negative pause would make the service client retry without waiting.
                KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS,
                                  "The value, %s, for the HttpApiRetryInterval configuration is negative and is "
                                  "ignored.",
                                  interval.c_str());
            }
            else
            {
                // Zero is accepted as well; only negative values are turned away.
                http.m_httpApiRetryInterval = value;
            }
        }
        catch (const Support::ErrorException& exception)
        {
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS,
                            "Unable to convert the value, %s, for the HttpApiRetryInterval configuration into a 64-bit "
                            "integer. Error detail: %s",
                            interval.c_str(), DriverSupport::GetErrorExceptionLogText(exception).c_str());
        }
        catch (...)
        {
            // Not a number: the default interval, logged.
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS,
                            "Unable to convert the value, %s, for the HttpApiRetryInterval configuration into a 64-bit "
                            "integer. An unknown error occurred while performing the conversion.",
                            interval.c_str());
        }

        // The default expands to 400, 402, 404 to 406 and 408 to 599, which leaves out 401, 403
        // and 407. A given value replaces this text as a whole. The parser only adds codes, so
        // those already in the set remain.
        kelvo_string ranges = "400+402+404-406+408-599";
        TE_READ_STRING(Keys::RetriableHttpStatusCodeRanges, ranges);
        ParseHttpStatusRanges(ranges, http.m_retriableHttpStatusCodes, in_logger);

        kelvo_string names;
        if (TE_READ_STRING(Keys::RetriableHttpApiNames, names))
        {
            // Names are joined by '-', so "A-B" lists two calls. The same separator is used for
            // the names in an emulation setting.
            const std::vector<kelvo_string> parts = ConnSplit(names, '-');
            if (parts.empty())
            {
                ThrowTEError(u"TEEmptyApiCallNameError", {"RetriableHttpApiNames"});
            }
            for (const kelvo_string& name : parts)
            {
                if (name.empty())
                {
                    ThrowTEError(u"TEEmptyApiCallNameError", {"RetriableHttpApiNames"});
                }
                // Names are compared exactly, without trimming, so a blank beside a name makes it
                // unknown. The error leaves the names before it already inserted.
                if (0 == in_validApiNames.count(name))
                {
                    ThrowTEError(u"TEInvalidApiCallNameError", {name, "RetriableHttpApiNames"});
                }
                http.m_retriableHttpApiNames.insert(name);
            }
        }
        else
        {
            // The default set replaces the field's content, while names given by the user are
            // added to it.
            http.m_retriableHttpApiNames = in_defaultApiNames;
        }
        // Tested after both branches, so the warning also appears when the call comes from the
        // default set.
        if (0 != http.m_retriableHttpApiNames.count("ExecuteStatement"))
        {
            KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS,
                              "HTTP API retry is enabled for ExecuteStatement: a statement whose response is lost may "
                              "run twice on the server.");
        }
    }

    // Collects settings whose keys start with "http.header." into the custom header map, plain
    // ones first and then encrypted ones. Both case conversions are off, so header names keep the
    // case in which they were written.
    void TEConnectionUtils::ReadCustomHttpHeaders(
        const DSIConnSettingRequestMap& in_settings,
        TESettings& io_settings,
        bool in_driverWideWins)
    {
        DSConnectionUtils::CollectPrefixedSettings(in_settings, u"http.header.", io_settings.m_customHttpHeaders,
                                                   in_driverWideWins, false, false, true);
        DSConnectionUtils::CollectEncryptedPrefixedSettings(in_settings, u"http.header.", io_settings.m_customHttpHeaders,
                                                            false, false);
    }

    // Maps a flow number to its name by index. A negative or too large number raises an error.
    // Nothing is returned after ThrowTEError, so that function must not come back.
    kelvo_wstring TEConnectionUtils::SAMLAuthFlowToString(std::int32_t in_flow)
    {
        if ((0 <= in_flow) && (in_flow < static_cast<std::int32_t>(std::size(SAMLAuthFlowNames))))
        {
            return kelvo_wstring(SAMLAuthFlowNames[in_flow]);
        }
        ThrowTEError(u"TEInvalidSAMLAuthFlow", {std::to_string(in_flow)});
    }

    // HTTP status emulation ----------------------------------------------------------------

    void TEConnectionUtils::ReadHttpApiRetryEmulationTestSettings(
        const DSIConnSettingRequestMap& in_settings,
        TESettings& io_settings,
        const DSConnectionSettingProperties& in_properties,
        const std::set<kelvo_string>& in_validApiNames,
        const std::set<kelvo_string>& in_allApiNames,
        Support::ILogger* in_logger)
    {
        // The switch and the settings text must come as a pair. With both, the text is parsed;
        // with only one of them, an error is raised that names the other; with neither, nothing
        // happens.
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        TEHTTPSettings& http = io_settings.m_httpSettings;
        TE_READ_BOOL(Keys::EnableHttpApiRetryEmulationTest, http.m_enableHttpApiRetryEmulationTest);
        kelvo_string value;
        // Read before the switch is tested, so that a mismatch can be reported in either
        // direction.
        const bool given = TE_READ_STRING(Keys::HttpApiRetryEmulationTestSettings, value);
        if (given && http.m_enableHttpApiRetryEmulationTest)
        {
            http.m_emulatedHttpStatus.m_isConfigured = true;
            TE_READ_BOOL(Keys::StartHttpApiRetryEmulationAfterConnected,
                         http.m_httpApiRetryEmulationTestSettings.m_isStartAfterConnected);
            // Stored ahead of parsing; the logger must live as long as these settings use it.
            http.m_httpApiRetryEmulationTestSettings.m_log = in_logger;
            ParseHttpStatusEmulationSettings(value, http.m_httpApiRetryEmulationTestSettings, in_validApiNames,
                                             in_allApiNames, in_logger);
        }
        else if (given)
        {
            ThrowTETestError(
                "The HttpApiRetryEmulationTestSettings is passed in via the connection string/DSN but the "
                "EnableHttpApiRetryEmulationTest is not enabled. Please check your configuration.");
        }
        else if (http.m_enableHttpApiRetryEmulationTest)
        {
            ThrowTETestError(
                "The EnableHttpApiRetryEmulationTest is enabled but the HttpApiRetryEmulationTestSettings is not passed "
                "in. Please check your configuration.");
        }
    }

    // Splits the whole text at commas and hands each item to
    // ParseHttpApiRetryEmulationTestSetting. For example, "A:1:503,B-C:2:500-502:0" holds two
    // items. An error in a later item leaves the earlier ones already added to io_settings.
    void TEConnectionUtils::ParseHttpStatusEmulationSettings(
        const kelvo_string& in_value,
        TEHttpApiRetryEmulationTestSettings& io_settings,
        const std::set<kelvo_string>& in_validApiNames,
        const std::set<kelvo_string>& in_allApiNames,
        Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        KELVO_LOG_TRACE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS,
                        "Parsing HttpApiRetryEmulationTestSettings configuration value: %s", in_value.c_str());
        // Trimmed before the emptiness test, so a value made of blanks alone is refused too.
        const kelvo_string value = ConnTrimmed(in_value);
        if (value.empty())
        {
            ThrowTETestError(
                "The value of HttpApiRetryEmulationTestSettings does not contain any valid emulation settings. Please "
                "check your configuration.");
        }
        for (const kelvo_string& item : ConnSplit(value, ','))
        {
            ParseHttpApiRetryEmulationTestSetting(item, io_settings, in_validApiNames, in_allApiNames, in_logger);
        }
    }

    // Parses one item of the form names:count:statuses, with an optional fourth part that says
    // whether to send to the server. For example, "A-B:2:500-502+504:0" applies to A and B with a
    // count of 2, the statuses 500, 501, 502 and 504, and sending switched off. The names are
    // joined by '-', and the statuses follow the grammar of ParseHttpStatusRanges.
    void TEConnectionUtils::ParseHttpApiRetryEmulationTestSetting(
        const kelvo_string& in_item,
        TEHttpApiRetryEmulationTestSettings& io_settings,
        const std::set<kelvo_string>& in_validApiNames,
        const std::set<kelvo_string>& in_allApiNames,
        Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        KELVO_LOG_TRACE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS,
                        "Parsing HTTP API retry test emulation setting string: %s", in_item.c_str());
        // The item is trimmed as a whole. Of its pieces, only the names are trimmed again later,
        // so a blank in front of the count makes the conversion fail.
        const std::vector<kelvo_string> pieces = ConnSplit(ConnTrimmed(in_item), ':');
        if ((pieces.size() < 3) || (pieces.size() > 4))
        {
            ThrowTETestError("The expected number of components in an emulation setting is 3 to 4 but the actual "
                             "number of components is " +
                             std::to_string(pieces.size()) + ". Please check your configuration.");
        }
        const std::vector<kelvo_string> apiNames = ConnSplit(pieces[0], '-');

        std::uint32_t count = 0;
        kelvo_string error;
        if (!ConnToUnsigned(pieces[1], count, error))
        {
            ThrowTETestError("Unable to convert the emulation count string '" + pieces[1] +
                             "' into an unsigned integer. Please check your configuration. Detailed error: " + error +
                             ".");
        }

        std::set<std::uint16_t> statuses;
        // Uses the same parser as the retry settings, so a bad range here raises
        // TEStatusRangesParsingError rather than a test error.
        ParseHttpStatusRanges(pieces[2], statuses, in_logger);

        // The names are checked after the count and the statuses, so when several parts are wrong,
        // the count is reported first.
        if (apiNames.empty())
        {
            ThrowTEError(u"TEEmptyApiCallNameError", {"HttpApiRetryEmulationTestSettings"});
        }
        std::vector<kelvo_string> trimmedNames;
        for (const kelvo_string& name : apiNames)
        {
            trimmedNames.push_back(ConnTrimmed(name));
        }
        // Needed in both loops: the first one can stop at a name outside in_allApiNames, leaving
        // the names after it unchecked until the second loop.
        const auto checkName = [](const kelvo_string& in_name) {
            if (in_name.empty())
            {
                ThrowTEError(u"TEEmptyApiCallNameError", {"HttpApiRetryEmulationTestSettings"});
            }
        };
        // The default is to send, unless some name is missing from in_allApiNames; one such name
        // turns sending off for the whole item. An explicit fourth part then overrides this in
        // either direction.
        bool sendToServer = true;
        for (const kelvo_string& name : trimmedNames)
        {
            checkName(name);
            if (0 == in_allApiNames.count(name))
            {
                sendToServer = false;
                break;
            }
        }
        // With three pieces the first test ends the condition, so pieces[3] is not touched and the
        // default stands. With four, the parser writes straight into sendToServer.
        if ((4 == pieces.size()) && !ConnParseSendToServer(pieces[3], sendToServer))
        {
            ThrowTETestError("Unable to convert the send to server string '" + pieces[3] +
                             "' into boolean. The valid value is 0 or 1. Please check your configuration.");
        }

        // Built once for each item, so its names all start from the same statuses, count and send
        // choice.
        const TEHttpApiRetryEmulationTestSetting setting(statuses, count, in_logger, sendToServer);
        for (const kelvo_string& name : trimmedNames)
        {
            checkName(name);
            io_settings.AddEmulationSetting(name, setting, in_validApiNames, in_allApiNames);
        }
    }

    // Adds the codes of a text such as "404-406+500" to the set, here 404, 405, 406 and 500.
    // Ranges are joined by '+' and include both ends. Overlaps and repeats collapse in the set,
    // and codes already there stay. Numbers up to 65535 are accepted, with no test that they are
    // real HTTP statuses. An error in a later range leaves the earlier ones added.
    void TEConnectionUtils::ParseHttpStatusRanges(
        const kelvo_string& in_text,
        std::set<std::uint16_t>& io_statuses,
        Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        KELVO_LOG_TRACE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS, "Parsing HTTP status code ranges string: %s",
                        in_text.c_str());
        const std::vector<kelvo_string> ranges = ConnSplit(in_text, '+');
        if (ranges.empty())
        {
            ThrowTEError(u"TEStatusRangesParsingError",
                         {"Unable to find any valid HTTP status code ranges. Please check your configuration."});
        }
        for (const kelvo_string& range : ranges)
        {
            KELVO_LOG_TRACE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS, "Parsing HTTP status code range string: %s",
                            range.c_str());
            const std::vector<kelvo_string> parts = ConnSplit(range, '-');
            // "404--406" splits into three parts and is refused here, whereas an empty part within
            // the limit is refused by the number conversion below.
            if ((parts.size() < 1) || (parts.size() > 2))
            {
                ThrowTEError(u"TEStatusRangesParsingError",
                             {"The expected number of sub components in a HTTP status code range is either 1 or 2, but " +
                              std::to_string(parts.size()) + " was found. Please check your configuration."});
            }
            std::uint16_t codes[2] = {0, 0};
            for (std::size_t i = 0; i < parts.size(); ++i)
            {
                kelvo_string error;
                if (!ConnToUnsigned(parts[i], codes[i], error))
                {
                    ThrowTEError(u"TEStatusRangesParsingError",
                                 {"Unable to convert the HTTP status code string '" + parts[i] +
                                  "' into an unsigned integer. Please check your configuration. Detailed error: " +
                                  error + "."});
                }
            }
            // A single code must be finished here: codes[1] is still 0, and the order test below
            // would refuse it.
            if (1 == parts.size())
            {
                io_statuses.insert(codes[0]);
                continue;
            }
            // Equal ends are allowed, so "500-500" adds just 500.
            if (codes[1] < codes[0])
            {
                ThrowTEError(u"TEStatusRangesParsingError",
                             {"The second number in the HTTP status code range " + std::to_string(codes[1]) +
                              " should not be smaller than the first number in the HTTP status code range " +
                              std::to_string(codes[0]) + "."});
            }
            // A wider counter, so that a range ending at 65535 ends instead of wrapping.
            for (std::uint32_t code = codes[0]; code <= codes[1]; ++code)
            {
                // The cast loses nothing, as the loop bound is itself a 16-bit value.
                io_statuses.insert(static_cast<std::uint16_t>(code));
            }
        }
    }

    // SAML, server-side properties, user agent, Retry-After ------------------------------------

    void TEConnectionUtils::ReadSAMLSettings(
        const DSIConnSettingRequestMap& in_settings,
        TESettings& io_settings,
        const DSConnectionSettingProperties& in_properties,
        bool in_defaultRetryNonIdempotentOnTokenExpired,
        const std::set<kelvo_string>& in_apiCallsToRetryOnTokenExpired,
        Support::ILogger* in_logger,
        const kelvo_string& in_extraBoolKey)
    {
        // Fills m_samlSettings. The caller supplies the default for retrying calls that are not
        // idempotent, the set of calls this concerns and, optionally, the name of one more switch.
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        TESAMLSettings& saml = io_settings.m_samlSettings;
        TE_READ_STRING(Keys::SSOClientIdentifierHeader, saml.m_ssoClientIdentifierHeader);
        TE_READ_STRING(Keys::SSOTokenResponsePortHeader, saml.m_ssoTokenResponsePortHeader);
        // Only the connection's own settings name the listener port.
        DSConnectionUtils::ReadPort(in_settings, saml.m_ssoWebServerPort, false, in_logger,
                                    DSConnectionSettingProperties(), Keys::SSOWebServerPort.Name());
        TE_READ_INT32(Keys::SSOWebServerTimeout, saml.m_ssoWebServerTimeout);
        TE_READ_BOOL(Keys::SSOWebServerTimeoutTakesPrecedence, saml.m_ssoWebServerTimeoutTakesPrecedence);
        if (TE_READ_BOOL(Keys::SSOTestingAllowNonSSL, saml.m_ssoTestingAllowNonSSL))
        {
            ConnWarnTestHook(in_logger, "SSOTestingAllowNonSSL");
        }
        TE_READ_BOOL(Keys::SSOIgnoreDriverNoPrompt, saml.m_ssoIgnoreDriverNoPrompt);
        TE_READ_BOOL(Keys::SSOResetHttpTransportAfterBrowserAuth, saml.m_ssoResetHttpTransportAfterBrowserAuth);
        // The caller's default applies unless the key is given. If the result is on, the whole set
        // of calls is taken over; if it is off, the set in the settings is left as it was rather
        // than cleared.
        bool retryNonIdempotent = in_defaultRetryNonIdempotentOnTokenExpired;
        TE_READ_BOOL(Keys::SSOEnableNonIdempotentApiCallRetryOnTokenExpired, retryNonIdempotent);
        if (retryNonIdempotent)
        {
            saml.m_apiCallsToRetryOnTokenExpired = in_apiCallsToRetryOnTokenExpired;
        }
        TE_READ_BOOL(Keys::EnableSamlCookieCaching, saml.m_enableSamlCookieCaching);
        // Without an extra key the flag is forced to false, whatever it held before. With one, an
        // absent setting leaves the flag alone. The name is known only at run time, so it goes
        // through the text overload of ConnRead.
        if (in_extraBoolKey.empty())
        {
            saml.m_extraSamlFlag = false;
        }
        else
        {
            TE_READ_BOOL(in_extraBoolKey.c_str(), saml.m_extraSamlFlag);
        }
    }

    // Gathers the server-side properties into one map, from keys that start with "SSP_" and,
    // unless EnableBdsSspHandling is off, from keys that start with "BDS_". When that handling is
    // on, a working copy of the settings is made first, in which SSP_BDS_ keys are renamed.
    void TEConnectionUtils::ReadSspSettings(
        const DSIConnSettingRequestMap& in_settings,
        const DSConnectionSettingProperties& in_properties,
        Support::ILogger* in_logger,
        TESettings& io_settings)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        // The two case switches must be read before the collecting calls, which take them as
        // arguments.
        TE_READ_BOOL(Keys::ApplySSPWithQueries, io_settings.m_isApplySSPWithQueries);
        TE_READ_BOOL(Keys::LCaseSspKeyName, io_settings.m_isConvertSspKeyToLCase);
        TE_READ_BOOL(Keys::UCaseSspKeyName, io_settings.m_isConvertSspKeyToUCase);
        // The handling is on unless the key says otherwise.
        bool bdsHandling = true;
        TE_READ_BOOL(Keys::EnableBdsSspHandling, bdsHandling);

        const bool driverWideWins = in_properties.m_driverWideTakesPrecedence;
        if (!bdsHandling)
        {
            // With the handling off, a key such as SSP_BDS_x is collected like any other SSP_ key,
            // and plain BDS_ keys are not collected at all.
            DSConnectionUtils::CollectPrefixedSettings(in_settings, u"SSP_", io_settings.m_serverSideProperties,
                                                       driverWideWins, io_settings.m_isConvertSspKeyToLCase,
                                                       io_settings.m_isConvertSspKeyToUCase, true);
            DSConnectionUtils::CollectEncryptedPrefixedSettings(in_settings, u"SSP_", io_settings.m_serverSideProperties,
                                                                io_settings.m_isConvertSspKeyToLCase,
                                                                io_settings.m_isConvertSspKeyToUCase);
            return;
        }
        // SSP_BDS_x is the property BDS_x, unless BDS_x itself is given.
        DSIConnSettingRequestMap working;
        for (const auto& [key, value] : in_settings)
        {
            const kelvo_string utf8Key = key.GetAsUTF8();
            // rfind with position 0 can match only at the start, so this is a case-sensitive
            // prefix test.
            if (0 == utf8Key.rfind("SSP_BDS_", 0))
            {
                // Dropping four characters turns "SSP_BDS_x" into "BDS_x".
                const kelvo_wstring shortKey = kelvo_wstring::CreateFromUTF8(utf8Key.substr(4));
                // Looks in the full input, not in the half-built copy, so the result does not
                // depend on the order in which the map yields its keys.
                if (0 == in_settings.count(shortKey))
                {
                    working[shortKey] = value;
                }
                // The SSP_ form is left out of the copy, so the SSP_ pass below does not collect
                // the same property a second time.
                continue;
            }
            working[key] = value;
        }
        DSConnectionUtils::CollectPrefixedSettings(working, u"SSP_", io_settings.m_serverSideProperties, driverWideWins,
                                                   io_settings.m_isConvertSspKeyToLCase,
                                                   io_settings.m_isConvertSspKeyToUCase, true);
        // The renaming concerns the plain pass only; encrypted values are looked up in the
        // settings as given.
        DSConnectionUtils::CollectEncryptedPrefixedSettings(in_settings, u"SSP_", io_settings.m_serverSideProperties,
                                                            io_settings.m_isConvertSspKeyToLCase,
                                                            io_settings.m_isConvertSspKeyToUCase);
        // Runs last, into the same map, with both case conversions off: BDS_ names keep their case
        // even when the SSP_ switches ask for another.
        DSConnectionUtils::CollectPrefixedSettings(working, u"BDS_", io_settings.m_serverSideProperties, driverWideWins,
                                                   false, false, false);
    }

    // PACKAGE_VERSION comes from the Thrift configuration header, so the text names the version
    // the driver was compiled against. The first literal is made a string so that + joins text
    // rather than pointers.
    kelvo_string TEConnectionUtils::GetThriftUserAgentBase()
    {
        // What the runtime's own HTTP client writes: "Thrift/<version> (C++/THttpClient)".
        return kelvo_string("Thrift/") + PACKAGE_VERSION + " (C++/THttpClient)";
    }

    // Builds the final user agent in m_httpUserAgent, which may already hold a text on entry. The
    // usual form is "Driver/version Thrift/version (C++/THttpClient) extra", where the extra part
    // is optional. Because the field is both input and output, a second call would take the first
    // result as the extra part and repeat it.
    void TEConnectionUtils::ReadUserAgentSettings(
        const DSIConnSettingRequestMap& in_settings,
        TESettings& io_settings,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        bool legacy = false;
        TE_READ_BOOL(Keys::UseLegacyUserAgent, legacy);
        TE_READ_BOOL(Keys::UseAppNameAsDefaultUserAgentEntry, io_settings.m_useAppNameAsDefaultUserAgentEntry);

        const kelvo_string base = GetThriftUserAgentBase();
        if (legacy)
        {
            // The legacy form is the Thrift text alone, or that text, a semicolon and the earlier
            // value. It returns before the user agent entry and the driver name are looked at.
            io_settings.m_httpUserAgent =
                io_settings.m_httpUserAgent.empty() ? base : base + ";" + io_settings.m_httpUserAgent;
            return;
        }

        kelvo_string entry;
        DSConnectionUtils::ReadUserAgentSettings(in_settings, entry, false, in_logger, in_properties);

        kelvo_string product = DriverSupport::DSProductSettings::GetDriverName().GetAsUTF8();
        // A blank separates the parts of the user agent, so blanks inside the driver name are
        // removed: "My Driver" becomes "MyDriver".
        Support::RemoveAll(product, ' ');
        // Without a name the version is dropped as well, so the value cannot start with a lone
        // slash.
        if (!product.empty())
        {
            product += "/" + DriverSupport::DSProductSettings::GetVersionNumber().GetAsUTF8();
        }
        const kelvo_string appName =
            TEUtils::GetFileNameWithoutExtension(Support::Platform::GetProgramName().GetAsAnsiString());

        kelvo_string value = product.empty() ? base : product + " " + base;
        // At most one extra part is added. A text already in the field comes first, then the entry
        // from the settings, then the program name, and that last one only when its switch is on.
        if (!io_settings.m_httpUserAgent.empty())
        {
            value += " " + io_settings.m_httpUserAgent;
        }
        else if (!entry.empty())
        {
            value += " " + entry;
        }
        else if (io_settings.m_useAppNameAsDefaultUserAgentEntry && !appName.empty())
        {
            value += " " + appName;
        }
        io_settings.m_httpUserAgent = value;
    }

    // Reads what to do with responses that ask for a retry: first the switch and timeout of each
    // listed status code, then the fallback wait for responses without a Retry-After header, and
    // last the emulation hooks used in tests.
    void TEConnectionUtils::ReadHTTPRetrySettings(
        const DSIConnSettingRequestMap& in_settings,
        DSI::DSIConnSettingResponseMap& io_response,
        TEHTTPSettings& io_settings,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties,
        const std::int32_t* in_statusCodes,
        std::int16_t in_statusCodeCount)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        // The null test sits in the loop condition, so a null array skips the loop whatever the
        // count says.
        for (std::int16_t i = 0; (nullptr != in_statusCodes) && (i < in_statusCodeCount); ++i)
        {
            ReadHTTPRetrySetting(in_settings, io_response, io_settings, in_logger, in_properties, in_statusCodes[i]);
        }

        kelvo_string apiNames;
        if (TE_READ_STRING(Keys::ApiCallsAllowingDefaultRetryAfterVal, apiNames))
        {
            // A given list replaces the earlier set instead of adding to it. Names are trimmed but
            // not compared with a list of known calls.
            io_settings.m_apiCallsAllowingDefaultRetryAfterVal.clear();
            for (const kelvo_string& name : ConnSplit(apiNames, ','))
            {
                io_settings.m_apiCallsAllowingDefaultRetryAfterVal.insert(ConnTrimmed(name));
            }
        }

        TE_READ_BOOL(Keys::EnableRetryWithoutRetryAfterHeader, io_settings.m_enableRetryWithoutRetryAfterHeader);
        // The list of codes matters only while retry without the header is on. When it is off, the
        // set is emptied, so no status code is left in it.
        if (io_settings.m_enableRetryWithoutRetryAfterHeader)
        {
            kelvo_string codes;
            if (TE_READ_STRING(Keys::HttpRespCodesAllowingDefaultRetryAfterVal, codes))
            {
                io_settings.m_httpRespCodesAllowingDefaultRetryAfterVal.clear();
                for (const kelvo_string& code : ConnSplit(codes, ','))
                {
                    // A conversion error is not caught here and goes to the caller, with the set
                    // already cleared and holding only the codes read so far.
                    io_settings.m_httpRespCodesAllowingDefaultRetryAfterVal.insert(
                        Support::NumberConverter::ConvertStringToUInt32(code, true));
                }
            }
        }
        else
        {
            io_settings.m_httpRespCodesAllowingDefaultRetryAfterVal.clear();
        }

        TE_READ_INT32(Keys::DefaultRetryAfterVal, io_settings.m_defaultRetryAfterVal);
        // Values below -1 are folded into -1, so -5 becomes -1, while -1, 0 and positive values
        // stay as they are.
        if (io_settings.m_defaultRetryAfterVal < -1)
        {
            io_settings.m_defaultRetryAfterVal = -1;
        }

        if (TE_READ_STRING(Keys::ApiCallForHttpRespCodeEmulation, io_settings.m_apiCallForHttpRespCodeEmulation, false))
        {
            ConnWarnTestHook(in_logger, "ApiCallForHttpRespCodeEmulation");
        }
        // "EmulatedHttpRespCode" and "EmulateNoRetryAfter" do not contain "Emulation", so
        // ConnIsTestHookKey would not recognise them; their warnings are logged by hand.
        if (TE_READ_STRING(Keys::EmulatedHttpRespCode, io_settings.m_emulatedHttpRespCode, false))
        {
            ConnWarnTestHook(in_logger, "EmulatedHttpRespCode");
            // A text that is not three characters long is dropped without an error: "50" and
            // "5030" both leave the field empty.
            if (3 != io_settings.m_emulatedHttpRespCode.size())
            {
                io_settings.m_emulatedHttpRespCode.clear();
            }
            if (!io_settings.m_emulatedHttpRespCode.empty())
            {
                // The result is not used; the call is there so that the converter can object to
                // three characters that are not a number.
                Support::NumberConverter::ConvertStringToUInt16(io_settings.m_emulatedHttpRespCode, true);
            }
            // Looked at only when a response code was given. The warning needs the value true, not
            // merely the presence of the key.
            if (TE_READ_BOOL(Keys::EmulateNoRetryAfter, io_settings.m_emulateNoRetryAfter, false) &&
                io_settings.m_emulateNoRetryAfter)
            {
                ConnWarnTestHook(in_logger, "EmulateNoRetryAfter");
            }
        }
    }

    // Updates the retry entry of one status code. The entry must already be in
    // m_retryAfterSettings, as this method looks it up and does not create it; an unlisted code is
    // logged and skipped. The setting names are derived from the name of the status, with "Retry"
    // for the switch and "RetryTimeout" for the timeout.
    void TEConnectionUtils::ReadHTTPRetrySetting(
        const DSIConnSettingRequestMap& in_settings,
        DSI::DSIConnSettingResponseMap& io_response,
        TEHTTPSettings& io_settings,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties,
        std::int32_t in_statusCode)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        const auto found = io_settings.m_retryAfterSettings.find(in_statusCode);
        if (io_settings.m_retryAfterSettings.end() == found)
        {
            KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS,
                              "Attempting to read settings into an unsupported HTTP retry after response (%u)",
                              static_cast<unsigned>(in_statusCode));
            return;
        }
        const kelvo_string name = GetRetryAfterStatusName(in_statusCode);
        // Without a name no keys can be formed, so the entry stays as it was.
        if (name.empty())
        {
            return;
        }
        const kelvo_string retryKey = name + "Retry";
        const kelvo_string timeoutKey = name + "RetryTimeout";
        // Both keys go through VerifyOptionalSetting before the switch is read, so the timeout key
        // is covered even when retry turns out to be off.
        DSI::DSIConnection::VerifyOptionalSetting(kelvo_wstring::CreateFromUTF8(retryKey), in_settings, io_response, true);
        DSI::DSIConnection::VerifyOptionalSetting(kelvo_wstring::CreateFromUTF8(timeoutKey), in_settings, io_response,
                                                  true);
        // Starts as true, so an absent key means retry is on; it takes an explicit false to turn
        // it off.
        bool enabled = true;
        const bool given = TE_READ_BOOL(retryKey.c_str(), enabled);
        if (given && !enabled)
        {
            found->second.m_isRetryEnabled = false;
            // Leaves before the timeout is read, so the entry keeps its earlier timeout while
            // retry is off.
            return;
        }
        found->second.m_isRetryEnabled = true;
        TE_READ_UINT32(timeoutKey.c_str(), found->second.m_retryTimeout);
    }

    // Stores no values: it only passes five optional keys to VerifyOptionalSetting together with
    // the response map. The values of these keys are read elsewhere, by ReadConnectionSetting,
    // ReadSspSettings and ReadSAMLSettings, so adding a key here does not make it take effect.
    void TEConnectionUtils::UpdateConnectionSettings(
        const DSIConnSettingRequestMap& in_settings,
        DSI::DSIConnSettingResponseMap& io_response,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, CONN_UTILS_CLASS);
        for (const char16_t* key :
             {Keys::KrbSpnRdns.m_name, Keys::ApplySSPWithQueries.m_name, Keys::LCaseSspKeyName.m_name, Keys::UCaseSspKeyName.m_name,
              Keys::EnableSamlCookieCaching.m_name})
        {
            DSI::DSIConnection::VerifyOptionalSetting(kelvo_wstring(key), in_settings, io_response, true);
        }
    }
}

#undef TE_READ_BOOL
#undef TE_READ_UINT16
#undef TE_READ_UINT32
#undef TE_READ_INT32
#undef TE_READ_UINT64
#undef TE_READ_STRING

/*
 * Holds the driver's connection keys in one macro table that is expanded more than once: here into
 * a constant per row, and in the source file into an array of those constants' addresses.
 * GetTolvaSettingKeys hands out that array merged with the support libraries' rows, and
 * GetMaskedSettingKeys filters the merged table down to the secrets. Since both expansions read
 * the same list, one edit to it gives a key its constant and its table entry. The AOSS_ TLS rows
 * come from separate macros, which have to be expanded in both places. The alias and value arrays
 * come first because the rows refer to them by name.
 */
#pragma once

// One row per connection key: its spelling, the other names the connection reads for it, how
// its value is read, the value a new data source is written with, the values it may take
// where there is a fixed set, whether SQLBrowseConnect and the connection prompt offer it,
// how the connection's log shows it, whether it is a secret (and the key the data source
// keeps it under encrypted), and whether its value is sent to the server. Code names a key
// through its constant (`Keys::UseNativeQuery`), so a misspelt key does not compile; adding
// a key is adding its row to the list of the lowest part that reads it (here for the driver's
// own folders, beside the reader in a support library) and reading it where it takes effect.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Support/SettingKeyRow.h"
#include "shared-driversupport/Source/Core/DSSettingKeys.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"
#include "shared-thriftextension/Source/Utils/TESettingKeys.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Tolva
{
    using TolvaSettingType = Support::SettingType;
    using TolvaSettingOffer = Support::SettingOffer;
    using TolvaSettingReader = Support::SettingReader;
    using TolvaSettingLog = Support::SettingLog;
    using TolvaSettingSent = Support::SettingSent;
    using TolvaSettingKey = Support::SettingKey;

    namespace SettingKeyNames
    {
        using namespace Support::SettingKeyNames;
        // The fixed set for Auth_Flow. The entries are text although the row's type is
        // UNSIGNED_32, because the table holds values as they are written in a connection string
        // or data source. The row's data source default, u"0", is a member of the set, and a
        // changed default should stay one. The array's length is deduced, so a further value needs
        // no count to be updated, and inline lets the header be included in many source files
        // while they share one array.
        inline constexpr const char16_t* AUTH_FLOW_VALUES[] = {u"0", u"1", u"2", u"3"};
        // The fixed set for Auth_Type, whose row is TEXT, so the entries are whole words with
        // their underscore and dot rather than numbers as for Auth_Flow. The row has a null
        // default, so the table supplies no value to write into a new data source, and its offer
        // is NONE. These strings are data that users store in their own data sources: respelling
        // an entry here changes which stored values belong to the set.
        inline constexpr const char16_t* AUTH_TYPE_VALUES[] = {u"OAuth_2.0", u"SAML_2.0"};
        // Lets AuthMech be given as HS2AuthMech. The alias is not a row in this list: it gets no
        // constant and no table entry from it, and is reached through the AuthMech row, so code
        // goes on using Keys::AuthMech. The array belongs in the fifth column of the row. The two
        // columns after it, for client-credentials aliases and allowed values, take arrays of the
        // same element type, so the compiler may well accept one put in the wrong column, which
        // would turn another name for the key into a permitted value or the reverse.
        inline constexpr const char16_t* AUTHMECH_ALIASES[] = {u"HS2AuthMech"};
        // A second accepted name for EnableUniqueColumnName, with the letters "lb" in the other
        // order. The difference is the whole point of the entry: spelled like the row's own name
        // it would add nothing, and connection strings that use this form would lose their match.
        // Keep it letter for letter, and leave it out of any clean-up of spelling across the code.
        inline constexpr const char16_t* ENABLEUNIQUECOLUMNNAME_ALIASES[] = {u"EnalbeUniqueColumnName"};
        // The other name for KrbHostFQDN. It can't be derived by putting HS2 before the row's
        // spelling, as works for AuthMech, KrbRealm and KrbServiceName: here the Krb part is
        // dropped, giving HS2HostFQDN and not HS2KrbHostFQDN. That is why the aliases are listed
        // one by one and not built from the names. ProxyKrbHostFQDN is a separate row with no
        // aliases, so this name has no bearing on the proxy's host, even though both rows have the
        // default u"_HOST".
        inline constexpr const char16_t* KRBHOSTFQDN_ALIASES[] = {u"HS2HostFQDN"};
        // The other name for KrbRealm. Of the three Kerberos rows with aliases, this is the one
        // with a null default: the host and service name rows have values to write into a new data
        // source, while this one has none. Code that handles the three together has to allow for a
        // realm that was not given under either name. The alias shares the row's type, offer and
        // log setting, since those are stated once, on the row.
        inline constexpr const char16_t* KRBREALM_ALIASES[] = {u"HS2KrbRealm"};
        // The other name for KrbServiceName, whose default is u"spark". ProxyKrbServiceName has
        // its own row, the default u"HTTP" and no aliases, so a value given as HS2KrbServiceName
        // concerns the connection to the server and not the one to the proxy. A further old name
        // for the key would be added to this array, with no change to the row that refers to it.
        inline constexpr const char16_t* KRBSERVICENAME_ALIASES[] = {u"HS2KrbServiceName"};
        // The fixed set for ThriftTransport, held as text for an UNSIGNED_32 row in the same way
        // as the Auth_Flow set. Unlike Auth_Flow, the row has a null default, so the table names
        // none of the three as the value for a new data source, and code that reads the key has to
        // settle what applies when it is absent. The offer is BY_CHOICE, not NONE. A new transport
        // number needs an entry here as well as the code that acts on it.
        inline constexpr const char16_t* THRIFTTRANSPORT_VALUES[] = {u"0", u"1", u"2"};
    }

    /// The prefix of the AOSS status endpoints' keys (their credentials, mechanism and TLS
    /// keys), a literal so that the prefixed rows' spellings are made from it.
#define KELVO_AOSS_KEY_PREFIX u"AOSS_"

    // Id, spelling, type, DSN default, aliases, client-credentials aliases, allowed values,
    // reader, offer, log, encrypted key, sent. Sorted by spelling, case-blind.
#define KELVO_TOLVA_SETTING_KEYS(X)                                                                                    \
    X(ActivityId, u"ActivityId", TEXT, nullptr,                                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ADUserNameCase, u"ADUserNameCase", TEXT, nullptr,                                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(AdvertiseTransactionSupport, u"AdvertiseTransactionSupport", FLAG, nullptr,                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(AllowBasicAuthentication, u"AllowBasicAuthentication", FLAG, nullptr,                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(AOSS_AuthMech, u"AOSS_AuthMech", UNSIGNED_32, nullptr,                                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                                          \
    X(AOSS_EncryptedPWD, u"AOSS_EncryptedPWD", TEXT, nullptr,                                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(AOSS_PWD, u"AOSS_PWD", TEXT, nullptr,                                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, MASKED, u"AOSS_EncryptedPWD", LOCAL)                           \
    X(AOSS_UID, u"AOSS_UID", TEXT, nullptr,                                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(AOSSFollowRedirect, u"AOSSFollowRedirect", FLAG, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(AOSSStatusRequestTimeout, u"AOSSStatusRequestTimeout", SIGNED_32, nullptr,                                       \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(AOSSUseConnectionHost, u"AOSSUseConnectionHost", FLAG, nullptr,                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ApiCallForSqlStateEmulation, u"ApiCallForSqlStateEmulation", TEXT, nullptr,                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ApplyFastSQLPrepareToAllQueries, u"ApplyFastSQLPrepareToAllQueries", FLAG, nullptr,                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(AsyncExecPollInterval, u"AsyncExecPollInterval", UNSIGNED_32, u"100",                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, LATE, PLAIN, nullptr, LOCAL)                                               \
    X(Auth_EncryptedClient_Secret, u"Auth_EncryptedClient_Secret", TEXT, nullptr,                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(Auth_Flow, u"Auth_Flow", UNSIGNED_32, u"0",                                                                      \
      NO_NAMES, NO_NAMES, AUTH_FLOW_VALUES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                       \
    X(Auth_Type, u"Auth_Type", TEXT, nullptr,                                                                          \
      NO_NAMES, NO_NAMES, AUTH_TYPE_VALUES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                       \
    X(AuthMech, u"AuthMech", UNSIGNED_32, u"2",                                                                        \
      AUTHMECH_ALIASES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                      \
    X(AutoReconnect, u"AutoReconnect", FLAG, u"1",                                                                     \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(BinaryColumnLength, u"BinaryColumnLength", SIGNED_32, u"32767",                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(BulkFetchBatchSizeThreshold, u"BulkFetchBatchSizeThreshold", NATIVE_SIZE, nullptr,                               \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(BulkFetchColumnSizeThreshold, u"BulkFetchColumnSizeThreshold", NATIVE_SIZE, nullptr,                             \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(CancelTimeout, u"CancelTimeout", SIGNED_32, nullptr,                                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(CaseInsensitiveMetadataFilter, u"CaseInsensitiveMetadataFilter", FLAG, u"0",                                     \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(CheckResultFileLinkExpiry, u"CheckResultFileLinkExpiry", FLAG, nullptr,                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ConnectionTestTimeout, u"ConnectionTestTimeout", SIGNED_32, nullptr,                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(ConsiderAllResultFileDownloadErrorsRetriable, u"ConsiderAllResultFileDownloadErrorsRetriable", FLAG, nullptr,    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ConvertDeleteStmtToSelect1, u"ConvertDeleteStmtToSelect1", FLAG, nullptr,                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(DecimalAsArrow, u"DecimalAsArrow", FLAG, nullptr,                                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(DecimalColumnScale, u"DecimalColumnScale", SIGNED_32, u"10",                                                     \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(DefaultStringColumnLength, u"DefaultStringColumnLength", SIGNED_32, u"255",                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(DelegateKrbCreds, u"DelegateKrbCreds", FLAG, u"0",                                                               \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, KERBEROS, PLAIN, nullptr, LOCAL)                                           \
    X(DisableArrowDataRetriever, u"DisableArrowDataRetriever", FLAG, nullptr,                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(DisableHS1QueryCleanup, u"DisableHS1QueryCleanup", FLAG, nullptr,                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(DisableLimitZero, u"DisableLimitZero", FLAG, nullptr,                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(DisableTranslatedToOriginalQueryFallback, u"DisableTranslatedToOriginalQueryFallback", FLAG, nullptr,            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(DropExpiredTempTables, u"DropExpiredTempTables", FLAG, nullptr,                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EmulatedSqlState, u"EmulatedSqlState", TEXT, nullptr,                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableAdditionalHttpHeadersForLumbrel, u"EnableAdditionalHttpHeadersForLumbrel", FLAG, nullptr,                  \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableArrow, u"EnableArrow", FLAG, nullptr,                                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableAsyncExec, u"EnableAsyncExec", FLAG, u"0",                                                                 \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableAsyncMetadata, u"EnableAsyncMetadata", FLAG, u"1",                                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableAsyncQueryCancellation, u"EnableAsyncQueryCancellation", FLAG, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(EnableAsyncQueryResultDownload, u"EnableAsyncQueryResultDownload", FLAG, nullptr,                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableBulkFetch, u"EnableBulkFetch", FLAG, nullptr,                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableCurlErrorEmulationForLumbrel, u"EnableCurlErrorEmulationForLumbrel", FLAG, nullptr,                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableDirectResults, u"EnableDirectResults", FLAG, nullptr,                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableLogParameters, u"EnableLogParameters", FLAG, nullptr,                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableLumbrelResultFileSizeCheck, u"EnableLumbrelResultFileSizeCheck", TEXT, nullptr,                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableMandatoryTokenExchange, u"EnableMandatoryTokenExchange", FLAG, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, MASKED_BY_NAME, nullptr, LOCAL)                                      \
    X(EnableMaxRowsInResult, u"EnableMaxRowsInResult", FLAG, nullptr,                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableMetricViewMetadata, u"EnableMetricViewMetadata", FLAG, nullptr,                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableNativeParameterizedQuery, u"EnableNativeParameterizedQuery", FLAG, nullptr,                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableOIDCDiscovery, u"EnableOIDCDiscovery", FLAG, nullptr,                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnablePKFK, u"EnablePKFK", FLAG, nullptr,                                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableQueryResultDownload, u"EnableQueryResultDownload", FLAG, nullptr,                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableQueryResultLZ4Compression, u"EnableQueryResultLZ4Compression", FLAG, nullptr,                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableSqlScripting, u"EnableSqlScripting", FLAG, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableStragglerDownloadMitigation, u"EnableStragglerDownloadMitigation", FLAG, nullptr,                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(EnableSynchronousDownloadFallback, u"EnableSynchronousDownloadFallback", FLAG, nullptr,                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(EnableTelemetry, u"EnableTelemetry", FLAG, nullptr,                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableTestGetDirectResultsPkFk, u"EnableTestGetDirectResultsPkFk", FLAG, nullptr,                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableTestGetOperationStatusOnAsyncPkFk, u"EnableTestGetOperationStatusOnAsyncPkFk", FLAG, nullptr,              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableTestServerReturnsEmptyCatalog, u"EnableTestServerReturnsEmptyCatalog", FLAG, nullptr,                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableTestSetAsyncPkFk, u"EnableTestSetAsyncPkFk", FLAG, nullptr,                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableTestSetMaxRowsInResult, u"EnableTestSetMaxRowsInResult", FLAG, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableTestStopHeartbeat, u"EnableTestStopHeartbeat", FLAG, nullptr,                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableThriftSessionTag, u"EnableThriftSessionTag", FLAG, nullptr,                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableUniqueColumnName, u"EnableUniqueColumnName", FLAG, u"1",                                                   \
      ENABLEUNIQUECOLUMNNAME_ALIASES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                         \
    X(EnableZkRoundRobinStrategy, u"EnableZkRoundRobinStrategy", FLAG, nullptr,                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EncryptedOCIKeyFilePWD, u"EncryptedOCIKeyFilePWD", TEXT, nullptr,                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(EncryptedPWD, u"EncryptedPWD", TEXT, nullptr,                                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, MASKED, nullptr, LOCAL)                                              \
    X(ErrMsgMaxLen, u"ErrMsgMaxLen", UNSIGNED_32, nullptr,                                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ExecWithSameOpHdlAfterReconnect, u"ExecWithSameOpHdlAfterReconnect", FLAG, nullptr,                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ExpectedMaxBytesPerFetchRequest, u"ExpectedMaxBytesPerFetchRequest", TEXT, nullptr,                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(FastSQLPrepare, u"FastSQLPrepare", FLAG, u"0",                                                                   \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(FeatureFlagsEndpoint, u"FeatureFlagsEndpoint", TEXT, nullptr,                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(FetchErrEmulationInfo, u"FetchErrEmulationInfo", TEXT, nullptr,                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(FetchResultIdleTimeout, u"FetchResultIdleTimeout", SIGNED_32, nullptr,                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(FixUnquotedDefaultSchemaNameInQuery, u"FixUnquotedDefaultSchemaNameInQuery", FLAG, u"1",                         \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ForceSynchronousExec, u"ForceSynchronousExec", FLAG, nullptr,                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, LATE, PLAIN, nullptr, LOCAL)                                               \
    X(GetColumnsWithQuery, u"GetColumnsWithQuery", FLAG, nullptr,                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(GetProceduresWithShowFunctionsQuery, u"GetProceduresWithShowFunctionsQuery", FLAG, nullptr,                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(GetSchemasWithQuery, u"GetSchemasWithQuery", FLAG, nullptr,                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(GetTablesWithQuery, u"GetTablesWithQuery", FLAG, u"0",                                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, LATE, PLAIN, nullptr, LOCAL)                                               \
    X(GlobalTempViewSchemaName, u"GlobalTempViewSchemaName", TEXT, nullptr,                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(HDFSTempTableDir, u"HDFSTempTableDir", TEXT, nullptr,                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(HDFSUser, u"HDFSUser", TEXT, nullptr,                                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(HTTPAuthCookies, u"HTTPAuthCookies", TEXT, nullptr,                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(HttpPathPrefix, u"HttpPathPrefix", TEXT, nullptr,                                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(HTTPRetryRespEmulationInfo, u"HTTPRetryRespEmulationInfo", TEXT, nullptr,                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(InitOutputTokenBuffSize, u"InitOutputTokenBuffSize", TEXT, nullptr,                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, KERBEROS, MASKED_BY_NAME, nullptr, LOCAL)                                  \
    X(InsertStmtTTransportExceptionAtExecuteStatement, u"InsertStmtTTransportExceptionAtExecuteStatement",             \
      FLAG, nullptr,                                                                                                   \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(InsertStmtTTransportExceptionAtGetOperationStatus, u"InsertStmtTTransportExceptionAtGetOperationStatus",         \
      FLAG, nullptr,                                                                                                   \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(InvalidSessionAutoRecover, u"InvalidSessionAutoRecover", FLAG, u"1",                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, LATE, PLAIN, nullptr, LOCAL)                                               \
    X(Keywords, u"Keywords", TEXT, nullptr,                                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(KrbHostFQDN, u"KrbHostFQDN", TEXT, u"_HOST",                                                                     \
      KRBHOSTFQDN_ALIASES, NO_NAMES, NO_NAMES, DRIVER, KERBEROS, PLAIN, nullptr, LOCAL)                                \
    X(KrbRealm, u"KrbRealm", TEXT, nullptr,                                                                            \
      KRBREALM_ALIASES, NO_NAMES, NO_NAMES, DRIVER, KERBEROS, PLAIN, nullptr, LOCAL)                                   \
    X(KrbServiceName, u"KrbServiceName", TEXT, u"spark",                                                               \
      KRBSERVICENAME_ALIASES, NO_NAMES, NO_NAMES, DRIVER, KERBEROS, PLAIN, nullptr, LOCAL)                             \
    X(MaxBytesPerFetchRequest, u"MaxBytesPerFetchRequest", TEXT, u"300 MB",                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(MaxCommentLen, u"MaxCommentLen", UNSIGNED_16, nullptr,                                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(MaxConsecutiveResultFileDownloadRetries, u"MaxConsecutiveResultFileDownloadRetries", SIGNED_32, nullptr,         \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(MaximumStragglersPerQuery, u"MaximumStragglersPerQuery", UNSIGNED_64, nullptr,                                   \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(MaxNumIdleCxns, u"MaxNumIdleCxns", UNSIGNED_16, nullptr,                                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(MaxOutputTokenBuffSize, u"MaxOutputTokenBuffSize", TEXT, nullptr,                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, KERBEROS, MASKED_BY_NAME, nullptr, LOCAL)                                  \
    X(MinimumFileDownloadSpeed, u"MinimumFileDownloadSpeed", UNSIGNED_16, nullptr,                                     \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(MixedCaseIdentifier, u"MixedCaseIdentifier", FLAG, nullptr,                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(NumEmulationPerStraggler, u"NumEmulationPerStraggler", UNSIGNED_32, nullptr,                                     \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(NumStragglers, u"NumStragglers", UNSIGNED_32, nullptr,                                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(OAuth2RedirectUrlPort, u"OAuth2RedirectUrlPort", TEXT, nullptr,                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(OCIKeyFilePWD, u"OCIKeyFilePWD", TEXT, nullptr,                                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, u"EncryptedOCIKeyFilePWD", LOCAL)                           \
    X(OIDCDiscoveryEndpoint, u"OIDCDiscoveryEndpoint", TEXT, nullptr,                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(OutputTokenBuffSizeInc, u"OutputTokenBuffSizeInc", TEXT, nullptr,                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, KERBEROS, MASKED_BY_NAME, nullptr, LOCAL)                                  \
    X(PopulateParametersForNativeQuery, u"PopulateParametersForNativeQuery", FLAG, nullptr,                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ProxyAuthType, u"ProxyAuthType", TEXT, nullptr,                                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ProxyEncryptedPWD, u"ProxyEncryptedPWD", TEXT, nullptr,                                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(ProxyHost, u"ProxyHost", TEXT, nullptr,                                                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ProxyIgnoreList, u"ProxyIgnoreList", TEXT, nullptr,                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ProxyKrbHostFQDN, u"ProxyKrbHostFQDN", TEXT, u"_HOST",                                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ProxyKrbRealm, u"ProxyKrbRealm", TEXT, nullptr,                                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ProxyKrbServiceName, u"ProxyKrbServiceName", TEXT, u"HTTP",                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ProxyPort, u"ProxyPort", UNSIGNED_16, nullptr,                                                                   \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ProxyPWD, u"ProxyPWD", TEXT, nullptr,                                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, u"ProxyEncryptedPWD", LOCAL)                                \
    X(ProxyUID, u"ProxyUID", TEXT, nullptr,                                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(QueryCancellationTestMaxDuration, u"QueryCancellationTestMaxDuration", SIGNED_32, nullptr,                       \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ReexecuteInsertAfterReconnect, u"ReexecuteInsertAfterReconnect", FLAG, nullptr,                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(RemoveAuthHeader, u"RemoveAuthHeader", FLAG, nullptr,                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ResultFileLinkExpiryBuffer, u"ResultFileLinkExpiryBuffer", UNSIGNED_32, nullptr,                                 \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ResultFileUrlExpiryHttpCodeRanges, u"ResultFileUrlExpiryHttpCodeRanges", TEXT, nullptr,                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(RowsFetchedPerBlock, u"RowsFetchedPerBlock", SIGNED_32, u"10000",                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(Schema, u"Schema", TEXT, u"default",                                                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(ServerReportsCorrectStartRowOffset, u"ServerReportsCorrectStartRowOffset", FLAG, nullptr,                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ServiceDiscoveryMode, u"ServiceDiscoveryMode", TEXT, u"No Service Discovery",                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                                          \
    X(ServicePrincipalCanonicalization, u"ServicePrincipalCanonicalization", FLAG, u"1",                               \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, KERBEROS, PLAIN, nullptr, LOCAL)                                           \
    X(SetEqualsReturnsResults, u"SetEqualsReturnsResults", FLAG, nullptr,                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ShowSystemTable, u"ShowSystemTable", FLAG, u"0",                                                                 \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(ShowTablesIsTempTableColIdx, u"ShowTablesIsTempTableColIdx", UNSIGNED_16, nullptr,                               \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ShowTablesTableNameColIdx, u"ShowTablesTableNameColIdx", UNSIGNED_16, nullptr,                                   \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(SocketTimeout, u"SocketTimeout", SIGNED_32, u"60",                                                               \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(SocketTimeoutAfterConnected, u"SocketTimeoutAfterConnected", FLAG, nullptr,                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(SparkServerType, u"SparkServerType", TEXT, u"3",                                                                 \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(SslRequiredForResultDownload, u"SslRequiredForResultDownload", FLAG, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(StagingAllowedLocalPaths, u"StagingAllowedLocalPaths", TEXT, nullptr,                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(StagingDefaultRetryInterval, u"StagingDefaultRetryInterval", SIGNED_32, nullptr,                                 \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(StagingRetriableCode, u"StagingRetriableCode", TEXT, nullptr,                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(StagingRetryTimeout, u"StagingRetryTimeout", SIGNED_32, nullptr,                                                 \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(StagingTimeout, u"StagingTimeout", SIGNED_32, nullptr,                                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(StragglerDownloadMultiplier, u"StragglerDownloadMultiplier", REAL, nullptr,                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(StragglerDownloadPadding, u"StragglerDownloadPadding", UNSIGNED_64, nullptr,                                     \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(StragglerDownloadQuantile, u"StragglerDownloadQuantile", REAL, nullptr,                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(StragglerSleepDuration, u"StragglerSleepDuration", UNSIGNED_32, nullptr,                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(SupportsAtan2ScalarFuncNatively, u"SupportsAtan2ScalarFuncNatively", FLAG, nullptr,                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(SupportsCharScalarFuncNatively, u"SupportsCharScalarFuncNatively", FLAG, nullptr,                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(SupportsFetchFirst, u"SupportsFetchFirst", FLAG, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(SupportsFetchPrior, u"SupportsFetchPrior", FLAG, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(SupportsInsertValues, u"SupportsInsertValues", FLAG, nullptr,                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(SupportsLeftScalarFuncNatively, u"SupportsLeftScalarFuncNatively", FLAG, nullptr,                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(SupportsRightScalarFuncNatively, u"SupportsRightScalarFuncNatively", FLAG, nullptr,                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(SuppressReconnect, u"SuppressReconnect", FLAG, nullptr,                                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(SwallowSQLCancelErrors, u"SwallowSQLCancelErrors", FLAG, nullptr,                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(SysTblRowLimit, u"SysTblRowLimit", UNSIGNED_32, nullptr,                                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(TableFieldDelimiter, u"TableFieldDelimiter", TEXT, nullptr,                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(TableRowTerminator, u"TableRowTerminator", TEXT, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(TelemetryBatchSize, u"TelemetryBatchSize", SIGNED_32, nullptr,                                                   \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(TelemetryDefaultRetryInterval, u"TelemetryDefaultRetryInterval", SIGNED_32, nullptr,                             \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(TelemetryRetriableCode, u"TelemetryRetriableCode", TEXT, nullptr,                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(TelemetryRetryTimeout, u"TelemetryRetryTimeout", SIGNED_32, nullptr,                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(TelemetryTimeout, u"TelemetryTimeout", SIGNED_32, nullptr,                                                       \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(TelemetryTimer, u"TelemetryTimer", SIGNED_32, nullptr,                                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(TempTableTTL, u"TempTableTTL", UNSIGNED_32, nullptr,                                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(TestHeartbeatTransportError, u"TestHeartbeatTransportError", FLAG, nullptr,                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(ThriftTransport, u"ThriftTransport", UNSIGNED_32, nullptr,                                                       \
      NO_NAMES, NO_NAMES, THRIFTTRANSPORT_VALUES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                            \
    X(ThrowIfSetDashVUsed, u"ThrowIfSetDashVUsed", FLAG, nullptr,                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ThrowOnUnsupportedPkFkRestriction, u"ThrowOnUnsupportedPkFkRestriction", FLAG, nullptr,                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(TimestampNTZAsString, u"TimestampNTZAsString", FLAG, nullptr,                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(TruncateComments, u"TruncateComments", FLAG, nullptr,                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(TruncateCommentsWithInfo, u"TruncateCommentsWithInfo", FLAG, nullptr,                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(TSaslTransportBufSize, u"TSaslTransportBufSize", UNSIGNED_32, nullptr,                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(UpdatableColumns, u"UpdatableColumns", FLAG, nullptr,                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(UseBlockingExecuteStatementFor1stInsert, u"UseBlockingExecuteStatementFor1stInsert", FLAG, nullptr,              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(UseDefaultForEmptyInitCatalogName, u"UseDefaultForEmptyInitCatalogName", FLAG, nullptr,                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(UseHiveVersionFromSystemTable, u"UseHiveVersionFromSystemTable", FLAG, nullptr,                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(UseJWTAssertion, u"UseJWTAssertion", FLAG, nullptr,                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(UseLegacySocketTimeoutReset, u"UseLegacySocketTimeoutReset", FLAG, nullptr,                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(UseNativeQuery, u"UseNativeQuery", FLAG, u"0",                                                                   \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, SENT)                                               \
    X(UseProxy, u"UseProxy", FLAG, u"0",                                                                               \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, SENT)                                          \
    X(UseUnicodeSqlCharacterTypes, u"UseUnicodeSqlCharacterTypes", FLAG, u"0",                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, FIRST, PLAIN, nullptr, LOCAL)                                              \
    X(WdHttpUserAgent, u"WdHttpUserAgent", TEXT, nullptr,                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(WdSocketTimeout, u"WdSocketTimeout", SIGNED_32, nullptr,                                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(WebHDFSHost, u"WebHDFSHost", TEXT, nullptr,                                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(WebHDFSPort, u"WebHDFSPort", UNSIGNED_16, nullptr,                                                               \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKAuthCert, u"ZKAuthCert", TEXT, nullptr,                                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKAuthScheme, u"ZKAuthScheme", TEXT, nullptr,                                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKEmulatedAuthentication, u"ZKEmulatedAuthentication", TEXT, nullptr,                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKEmulatedNewServerList, u"ZKEmulatedNewServerList", TEXT, nullptr,                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKEmulatedOldServerList, u"ZKEmulatedOldServerList", TEXT, nullptr,                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKEmulatedOriginalServer, u"ZKEmulatedOriginalServer", TEXT, nullptr,                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZkEmulatedSSL, u"ZkEmulatedSSL", TEXT, nullptr,                                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKEmulatedTransportMode, u"ZKEmulatedTransportMode", TEXT, nullptr,                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKEnableEmulation, u"ZKEnableEmulation", FLAG, nullptr,                                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKForceActivePassiveHA, u"ZKForceActivePassiveHA", FLAG, nullptr,                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKNamespace, u"ZKNamespace", TEXT, nullptr,                                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                                          \
    X(ZKPrioritizeOriginalServerOnReconnect, u"ZKPrioritizeOriginalServerOnReconnect", FLAG, nullptr,                  \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKSessionTimeout, u"ZKSessionTimeout", SIGNED_32, nullptr,                                                       \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKSettingsTakePrecedence, u"ZKSettingsTakePrecedence", FLAG, nullptr,                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ZKUriLookupKey, u"ZKUriLookupKey", TEXT, nullptr,                                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)

    /// The constant of every key, named as the key is spelled.
    namespace Keys
    {
        // Declares one constant per row, so two rows with the same id in this list fail to
        // compile. The libraries' constants are brought in by using-directives, which behave
        // differently: a name declared directly in Keys hides a library's constant of the same
        // name without an error, while the same name in two libraries is ambiguous as soon as it
        // is used. Before adding a row, check that no library already has the key, because hiding
        // affects the constant and not the merged table, which would then list the spelling twice.
        KELVO_TOLVA_SETTING_KEYS(KELVO_SETTING_KEY_CONSTANT)
        // The TLS keys of the AOSS status endpoints' key set (TolvaUtils::GetAOSSSSLKeySet).
        KELVO_PREFIXED_TLS_SWITCH_SETTING_KEY(KELVO_SETTING_KEY_CONSTANT, AOSS_, KELVO_AOSS_KEY_PREFIX)
        KELVO_PREFIXED_TLS_SETTING_KEYS(KELVO_SETTING_KEY_CONSTANT, AOSS_, KELVO_AOSS_KEY_PREFIX)
        // The rows the support libraries own, named here as the driver's own are.
        using namespace DriverOAuthSupport::Keys;
        using namespace DriverSupport::Keys;
        using namespace ThriftExtension::Keys;
    }

    /// Every row: the driver's own and the support libraries', sorted by spelling, case-blind.
    std::span<const TolvaSettingKey* const> GetTolvaSettingKeys();

    /// The spellings of the secrets, whose values the connection's log masks (process-wide,
    /// never destroyed).
    const std::vector<Support::kelvo_string>& GetMaskedSettingKeys();
}

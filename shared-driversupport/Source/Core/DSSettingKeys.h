/*
 * Lists connection keys as macros that call a given macro X once per row, so that constants and
 * the table of pointers come from the same text. KELVO_SETTING_KEY_CONSTANT makes the constants in
 * Keys, and the definition of GetDriverSupportSettingKeys expands the same rows into addresses and
 * returns them as a span. X must take twelve arguments and supply its own separators or
 * terminators, because the rows stand side by side with nothing between them. The alias arrays
 * come before the expansion that names them. A prefixed TLS key set gets its rows from separate
 * lists, which its owner expands.
 */
#pragma once

// The rows of the connection keys the driver-support library reads by its own rows (the
// common connection's file-DSN, test, name-length and transaction keys, the logger's keys,
// the TLS keys without the prefix a key set may give them),
// in the columns of Support/SettingKeyRow.h; the driver's key table joins them with its own.

#include <span>

#include "Support/SettingKeyRow.h"

namespace Kelvo::DriverSupport
{
    namespace SettingKeyNames
    {
        using namespace Support::SettingKeyNames;
        // The AllowHostNameCNMismatch row passes this array in its aliases column, so a further
        // alias is one more element here and the row itself stays unchanged. C++ has no array of
        // zero elements, so a row that loses its last alias must name NO_NAMES instead. The alias
        // belongs to the bare key alone: for the prefix AOSS_ the list makes a row spelled
        // AOSS_AllowHostNameCNMismatch, and that row names NO_NAMES.
        inline constexpr const char16_t* ALLOWHOSTNAMECNMISMATCH_ALIASES[] = {u"CAIssuedCertNamesMismatch"};
        // This is another spelling of a secret, and it has no log marking of its own: the
        // ClientPrivateKeyPWD row that names the array carries MASKED. A new spelling of the
        // password belongs in this array or in a row that is MASKED too, as
        // ClientPrivateKeyEncryptedPWD and EncryptedClientPrivateKeyPWD are. Of those two, the row
        // names only EncryptedClientPrivateKeyPWD in its encrypted-key column; the other stands as
        // an independent key. The prefixed list has no client-key rows, so nothing there uses this
        // array.
        inline constexpr const char16_t* CLIENTPRIVATEKEYPWD_ALIASES[] = {u"ClientPrivateKeyPassword"};
        // The alias begins with the full spelling of a different key, DelegationUID, which has its
        // own row. Names must therefore be compared whole: a test of the beginning alone would
        // take DelegationUIDCase for DelegationUID and treat a case rule as a user id.
        inline constexpr const char16_t* DELEGATIONUSERIDCASE_ALIASES[] = {u"DelegationUIDCase"};
        // The locale key needs an array apart from the case key's, since every element counts as a
        // spelling of the row that names the array; one shared array would make DelegationUIDCase
        // a name of the locale as well. The two rows also differ in the offer column, FIRST for
        // the case and NONE for the locale, so one cannot be copied over the other.
        inline constexpr const char16_t* DELEGATIONUSERIDLOCALE_ALIASES[] = {u"DelegationUIDLocale"};
        // The PWD row covers this spelling with its MASKED marking, and its reader column says
        // DRIVER although the row is listed here. Its encrypted-key column names EncryptedPWD,
        // which has no row in this list, while the encrypted key named by ClientPrivateKeyPWD does
        // have one. As `inline constexpr` variables, these arrays are one object each across all
        // source files that include the header, so a pointer to one has the same value everywhere
        // and stays valid for the whole run.
        inline constexpr const char16_t* PWD_ALIASES[] = {u"Password"};
    }

    // Id, spelling, type, DSN default, aliases, client-credentials aliases, allowed values,
    // reader, offer, log, encrypted key, sent. Sorted by spelling, case-blind.
#define KELVO_DRIVER_SUPPORT_SETTING_KEYS(X)                                                                           \
    X(AcceptUndeterminedRevocation, u"AcceptUndeterminedRevocation", FLAG, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(AllowDetailedSSLErrorMessages, u"AllowDetailedSSLErrorMessages", FLAG, nullptr,                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(AllowHostNameCNMismatch, u"AllowHostNameCNMismatch", FLAG, u"0",                                                 \
      ALLOWHOSTNAMECNMISMATCH_ALIASES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                  \
    X(AllowInvalidCACert, u"AllowInvalidCACert", FLAG, u"0",                                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(AllowMissingCRLDistributionPoints, u"AllowMissingCRLDistributionPoints", FLAG, nullptr,                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(AllowSelfSignedServerCert, u"AllowSelfSignedServerCert", FLAG, u"0",                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(AllowSSlNewErrorMessage, u"AllowSSlNewErrorMessage", FLAG, nullptr,                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ApplySSPWithQueries, u"ApplySSPWithQueries", FLAG, u"1",                                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, DSN, BY_CHOICE, PLAIN, nullptr, LOCAL)                                             \
    X(CheckCertRevocation, u"CheckCertRevocation", FLAG, u"1",                                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(ClientCert, u"ClientCert", TEXT, nullptr,                                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ClientPrivateKey, u"ClientPrivateKey", TEXT, nullptr,                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ClientPrivateKeyEncryptedPWD, u"ClientPrivateKeyEncryptedPWD", TEXT, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(ClientPrivateKeyPWD, u"ClientPrivateKeyPWD", TEXT, nullptr,                                                      \
      CLIENTPRIVATEKEYPWD_ALIASES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, u"EncryptedClientPrivateKeyPWD", LOCAL)  \
    X(ConfigsFromFileDSN, u"ConfigsFromFileDSN", TEXT, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ConfigValToTest, u"ConfigValToTest", TEXT, nullptr,                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(DelegationUID, u"DelegationUID", TEXT, nullptr,                                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, FIRST_AND_LATE, PLAIN, nullptr, LOCAL)                                    \
    X(DelegationUserIDCase, u"DelegationUserIDCase", TEXT, nullptr,                                                    \
      DELEGATIONUSERIDCASE_ALIASES, NO_NAMES, NO_NAMES, SUPPORT, FIRST, PLAIN, nullptr, LOCAL)                         \
    X(DelegationUserIDLocale, u"DelegationUserIDLocale", TEXT, nullptr,                                                \
      DELEGATIONUSERIDLOCALE_ALIASES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                        \
    X(DriverConfigTakePrecedence, u"DriverConfigTakePrecedence", TEXT, u"0",                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                                          \
    X(DSN, u"DSN", TEXT, nullptr,                                                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableConnectionWarningTest, u"EnableConnectionWarningTest", FLAG, nullptr,                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableCRLCache, u"EnableCRLCache", FLAG, nullptr,                                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableDirectResultsTesting, u"EnableDirectResultsTesting", FLAG, nullptr,                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableErrorEmulation, u"EnableErrorEmulation", FLAG, nullptr,                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableErrorMessageStandardization, u"EnableErrorMessageStandardization", FLAG, nullptr,                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableOAuthConfigValueTest, u"EnableOAuthConfigValueTest", FLAG, nullptr,                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableQueryCancellationTest, u"EnableQueryCancellationTest", FLAG, nullptr,                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EnableStragglerDownloadEmulation, u"EnableStragglerDownloadEmulation", FLAG, nullptr,                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(EncryptedClientPrivateKeyPWD, u"EncryptedClientPrivateKeyPWD", TEXT, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(FetchPerformanceBaselineTest, u"FetchPerformanceBaselineTest", FLAG, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(FILEDSN, u"FILEDSN", TEXT, nullptr,                                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(FILEDSNPATH, u"FILEDSNPATH", TEXT, nullptr,                                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(HTTPPath, u"HTTPPath", TEXT, nullptr,                                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                                          \
    X(IgnoreTransactions, u"IgnoreTransactions", FLAG, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, FIRST, PLAIN, nullptr, LOCAL)                                             \
    X(IsSystemTrustStoreAlwaysAllowSelfSigned, u"IsSystemTrustStoreAlwaysAllowSelfSigned", FLAG, nullptr,              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(LCaseSspKeyName, u"LCaseSspKeyName", FLAG, nullptr,                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(LogFileCount, u"LogFileCount", TEXT, nullptr,                                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(LogFileSize, u"LogFileSize", TEXT, nullptr,                                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(LogLevel, u"LogLevel", TEXT, nullptr,                                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(LogPath, u"LogPath", TEXT, nullptr,                                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(LogType, u"LogType", TEXT, nullptr,                                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(MaxCatalogNameLen, u"MaxCatalogNameLen", UNSIGNED_16, nullptr,                                                   \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, FIRST, PLAIN, nullptr, LOCAL)                                             \
    X(MaxColumnNameLen, u"MaxColumnNameLen", UNSIGNED_16, nullptr,                                                     \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, FIRST, PLAIN, nullptr, LOCAL)                                             \
    X(MaxSchemaNameLen, u"MaxSchemaNameLen", UNSIGNED_16, nullptr,                                                     \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, FIRST, PLAIN, nullptr, LOCAL)                                             \
    X(MaxTableNameLen, u"MaxTableNameLen", UNSIGNED_16, nullptr,                                                       \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, FIRST, PLAIN, nullptr, LOCAL)                                             \
    X(Min_TLS, u"Min_TLS", TEXT, u"1.2",                                                                               \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(PWD, u"PWD", TEXT, nullptr,                                                                                      \
      PWD_ALIASES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, MASKED, u"EncryptedPWD", LOCAL)                              \
    X(SSL, u"SSL", FLAG, u"0",                                                                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                                          \
    X(TestOpenSessionReqMaxClientProtocolVer, u"TestOpenSessionReqMaxClientProtocolVer", FLAG, nullptr,                \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(ThrowIfInvalidPort, u"ThrowIfInvalidPort", FLAG, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(TrustedCerts, u"TrustedCerts", TEXT, nullptr,                                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(TwoWaySSL, u"TwoWaySSL", FLAG, u"0",                                                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(UseLogPrefix, u"UseLogPrefix", FLAG, nullptr,                                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(UserAgentEntry, u"UserAgentEntry", TEXT, nullptr,                                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(UseSystemTrustStore, u"UseSystemTrustStore", FLAG, u"0",                                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(UseWincrypt, u"UseWincrypt", FLAG, nullptr,                                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)

    // The one-way TLS keys as a key set reads them under its prefix (DSSSLSettingKeys): one
    // row each, in the list of the set's owner, which expands this list with its prefix as
    // the ids' start and as the spellings' (`AOSS_`, `u"AOSS_"`). The negotiation offers the
    // prefixed keys it offers bare; a DSN keeps them as given. A set that may turn TLS off
    // reads its switch too (KELVO_PREFIXED_TLS_SWITCH_SETTING_KEY). No prefixed set allows
    // two-way TLS.
#define KELVO_PREFIXED_TLS_SETTING_KEYS(X, in_prefix, in_prefixText)                                                   \
    X(in_prefix##AcceptUndeterminedRevocation, in_prefixText u"AcceptUndeterminedRevocation", FLAG, nullptr,           \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(in_prefix##AllowDetailedSSLErrorMessages, in_prefixText u"AllowDetailedSSLErrorMessages", FLAG, nullptr,         \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(in_prefix##AllowHostNameCNMismatch, in_prefixText u"AllowHostNameCNMismatch", FLAG, nullptr,                     \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(in_prefix##AllowInvalidCACert, in_prefixText u"AllowInvalidCACert", FLAG, nullptr,                               \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(in_prefix##AllowMissingCRLDistributionPoints, in_prefixText u"AllowMissingCRLDistributionPoints", FLAG, nullptr, \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(in_prefix##AllowSelfSignedServerCert, in_prefixText u"AllowSelfSignedServerCert", FLAG, nullptr,                 \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(in_prefix##AllowSSlNewErrorMessage, in_prefixText u"AllowSSlNewErrorMessage", FLAG, nullptr,                     \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(in_prefix##CheckCertRevocation, in_prefixText u"CheckCertRevocation", FLAG, nullptr,                             \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(in_prefix##EnableCRLCache, in_prefixText u"EnableCRLCache", FLAG, nullptr,                                       \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(in_prefix##EnableErrorMessageStandardization, in_prefixText u"EnableErrorMessageStandardization", FLAG, nullptr, \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(in_prefix##IsSystemTrustStoreAlwaysAllowSelfSigned, in_prefixText u"IsSystemTrustStoreAlwaysAllowSelfSigned", FLAG, nullptr, \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(in_prefix##Min_TLS, in_prefixText u"Min_TLS", TEXT, nullptr,                                                     \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(in_prefix##TrustedCerts, in_prefixText u"TrustedCerts", TEXT, nullptr,                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(in_prefix##UseSystemTrustStore, in_prefixText u"UseSystemTrustStore", FLAG, nullptr,                             \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(in_prefix##UseWincrypt, in_prefixText u"UseWincrypt", FLAG, nullptr,                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)

// With AOSS_ and u"AOSS_" the id is pasted to AOSS_SSL and the two adjacent literals join to
// u"AOSS_SSL". Operands of ## are not expanded first, so the prefix must be written out: a macro
// name passed there would itself become part of the id. The text must be a string literal, as a
// pointer constant cannot be joined. Unlike the bare SSL row, this one has no DSN default and
// names SUPPORT as its reader. Expanded before or after the other prefixed rows, it falls outside
// their spelling order, where it would stand between Min_TLS and TrustedCerts.
#define KELVO_PREFIXED_TLS_SWITCH_SETTING_KEY(X, in_prefix, in_prefixText)                                             \
    X(in_prefix##SSL, in_prefixText u"SSL", FLAG, nullptr,                                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)

    /// The constant of every key of the list.
    namespace Keys
    {
        KELVO_DRIVER_SUPPORT_SETTING_KEYS(KELVO_SETTING_KEY_CONSTANT)
    }

    /// Every row of the list, in its order.
    std::span<const Support::SettingKey* const> GetDriverSupportSettingKeys();
}

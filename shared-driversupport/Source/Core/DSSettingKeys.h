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
        inline constexpr const char16_t* ALLOWHOSTNAMECNMISMATCH_ALIASES[] = {u"CAIssuedCertNamesMismatch"};
        inline constexpr const char16_t* CLIENTPRIVATEKEYPWD_ALIASES[] = {u"ClientPrivateKeyPassword"};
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
    X(EnableCRLCache, u"EnableCRLCache", FLAG, nullptr,                                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EnableErrorMessageStandardization, u"EnableErrorMessageStandardization", FLAG, nullptr,                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(EncryptedClientPrivateKeyPWD, u"EncryptedClientPrivateKeyPWD", TEXT, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(FILEDSN, u"FILEDSN", TEXT, nullptr,                                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(FILEDSNPATH, u"FILEDSNPATH", TEXT, nullptr,                                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(IgnoreTransactions, u"IgnoreTransactions", FLAG, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, FIRST, PLAIN, nullptr, LOCAL)                                             \
    X(IsSystemTrustStoreAlwaysAllowSelfSigned, u"IsSystemTrustStoreAlwaysAllowSelfSigned", FLAG, nullptr,              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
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
    X(SSL, u"SSL", FLAG, u"0",                                                                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                                          \
    X(TrustedCerts, u"TrustedCerts", TEXT, nullptr,                                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(TwoWaySSL, u"TwoWaySSL", FLAG, u"0",                                                                             \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(UseLogPrefix, u"UseLogPrefix", FLAG, nullptr,                                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(UseSystemTrustStore, u"UseSystemTrustStore", FLAG, u"0",                                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(UseWincrypt, u"UseWincrypt", FLAG, nullptr,                                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)

    /// The constant of every key of the list.
    namespace Keys
    {
        KELVO_DRIVER_SUPPORT_SETTING_KEYS(KELVO_SETTING_KEY_CONSTANT)
    }

    /// Every row of the list, in its order.
    std::span<const Support::SettingKey* const> GetDriverSupportSettingKeys();
}

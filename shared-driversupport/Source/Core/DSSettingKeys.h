#pragma once

// The rows of the connection keys the driver-support library reads by its own rows (the
// common connection's file-DSN, test, name-length and transaction keys, the logger's keys),
// in the columns of Support/SettingKeyRow.h; the driver's key table joins them with its own.

#include <span>

#include "Support/SettingKeyRow.h"

namespace Kelvo::DriverSupport
{
    namespace SettingKeyNames
    {
        using namespace Support::SettingKeyNames;
    }

    // Id, spelling, type, DSN default, aliases, client-credentials aliases, allowed values,
    // reader, offer, log, encrypted key, sent. Sorted by spelling, case-blind.
#define KELVO_DRIVER_SUPPORT_SETTING_KEYS(X)                                                                           \
    X(ConfigsFromFileDSN, u"ConfigsFromFileDSN", TEXT, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(ConfigValToTest, u"ConfigValToTest", TEXT, nullptr,                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(FILEDSN, u"FILEDSN", TEXT, nullptr,                                                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(FILEDSNPATH, u"FILEDSNPATH", TEXT, nullptr,                                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(IgnoreTransactions, u"IgnoreTransactions", FLAG, nullptr,                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, FIRST, PLAIN, nullptr, LOCAL)                                             \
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
    X(UseLogPrefix, u"UseLogPrefix", FLAG, nullptr,                                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)

    /// The constant of every key of the list.
    namespace Keys
    {
        KELVO_DRIVER_SUPPORT_SETTING_KEYS(KELVO_SETTING_KEY_CONSTANT)
    }

    /// Every row of the list, in its order.
    std::span<const Support::SettingKey* const> GetDriverSupportSettingKeys();
}

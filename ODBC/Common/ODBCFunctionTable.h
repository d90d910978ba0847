#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <span>

namespace Kelvo::ODBC
{
    /// The ODBC function id of SQLCancelHandle in ODBC 3.8 (unixODBC's header numbers it
    /// 1022, which the driver manager checks instead).
    inline constexpr SQLUSMALLINT KELVO_API_SQLCANCELHANDLE = 1550;

    /// One ODBC function the driver library exports, advertises through SQLGetFunctions,
    /// or both.
    struct ODBCFunctionEntry
    {
        /// The plain (ANSI) name; the wide export adds "W".
        const char* m_name;
        SQLUSMALLINT m_functionId;
        bool m_hasWideForm;
        /// The library exports it.
        bool m_isExported;
        /// SQLGetFunctions reports it supported.
        bool m_isAdvertised;
    };

    /// Every function of either kind, one entry per function (its ANSI and wide exports
    /// share it), ordered by name: SQLSetPos is exported but not advertised (the driver
    /// manager answers it itself); SQLDataSources and SQLDrivers are advertised but belong
    /// to the driver manager. The export list and SQLGetFunctions's answers come from here.
    std::span<const ODBCFunctionEntry> GetODBCFunctions();
}

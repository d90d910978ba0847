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

    /// One ODBC function the driver library exports.
    struct ODBCFunctionEntry
    {
        /// The plain (ANSI) name; the wide export adds "W".
        const char* m_name;
        SQLUSMALLINT m_functionId;
        bool m_hasWideForm;
    };

    /// The functions the driver library exports, one entry per function (its ANSI and wide
    /// exports share it), ordered by name. SQLGetFunctions answers from this table.
    std::span<const ODBCFunctionEntry> GetExportedFunctions();
}

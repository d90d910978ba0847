#pragma once

#include <sql.h>
#include <sqlext.h>

namespace Kelvo::ODBC
{
    /// The answers of SQLGetFunctions, the same for every connection, from the one table of
    /// the driver's functions (ODBCFunctionTable): the ODBC 2 array, the ODBC 3 bitmap and
    /// the answer for one function.
    ///
    /// The bitmap also sets SQLCancelHandle under the driver manager's own number for it
    /// (1022), which the driver manager checks instead of the ODBC number (1550).
    class ODBCFunctionsHelper
    {
    public:
        /// Entries of the ODBC 2 array.
        static constexpr int ODBC2_ARRAY_SIZE = 100;

        ODBCFunctionsHelper() = delete;

        /// SQL_API_ALL_FUNCTIONS: 100 values, SQL_TRUE for each supported function below
        /// 100 and each ODBC 2 function.
        static void GetFunctionsODBC2(SQLUSMALLINT* io_supported);

        /// SQL_API_ODBC3_ALL_FUNCTIONS: SQL_API_ODBC3_ALL_FUNCTIONS_SIZE values, one bit per
        /// supported function.
        static void GetFunctionsODBC3(SQLUSMALLINT* io_supported);

        /// One function: SQL_TRUE when supported; an ODBC 2 function when the application is
        /// ODBC 2, or when the function that replaces it is supported.
        static void GetFunction(SQLUSMALLINT in_functionId, SQLUSMALLINT* io_supported, SQLINTEGER in_odbcVersion);

        /// True when SQLGetFunctions reports the function supported.
        static bool IsSupported(SQLUSMALLINT in_functionId);
    };
}

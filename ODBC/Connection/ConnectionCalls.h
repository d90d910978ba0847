#pragma once

#include <sql.h>
#include <sqlext.h>

#include "ODBC/Common/ApiForm.h"

namespace Kelvo::ODBC
{
    class Connection;

    /// The connection functions that never run as tasks, as the call frame receives them
    /// (ANSI or wide, the handle not yet looked up): the handle is found, ANSI text is
    /// converted to and from the wide form, and the connection's function runs. A handle
    /// that names no connection answers SQL_INVALID_HANDLE. The functions that may run as
    /// tasks reach the connection through their task kinds.
    class ConnectionCalls
    {
    public:
        ConnectionCalls() = delete;

        /// The connection a handle names, or null.
        static Connection* Find(SQLHDBC in_handle);

        static SQLRETURN CancelHandle(SQLHDBC in_connection);
        static SQLRETURN GetConnectAttr(ApiForm in_form, SQLHDBC in_connection, SQLINTEGER in_attribute, SQLPOINTER out_value,
                                        SQLINTEGER in_bufferLength, SQLINTEGER* out_length);
        static SQLRETURN GetFunctions(SQLHDBC in_connection, SQLUSMALLINT in_functionId, SQLUSMALLINT* out_supported);
        static SQLRETURN GetInfo(ApiForm in_form, SQLHDBC in_connection, SQLUSMALLINT in_infoType, SQLPOINTER out_value,
                                 SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length);
        static SQLRETURN NativeSql(ApiForm in_form, SQLHDBC in_connection, SQLPOINTER in_text, SQLINTEGER in_length,
                                   SQLPOINTER out_text, SQLINTEGER in_bufferLength, SQLINTEGER* out_length);
    };
}

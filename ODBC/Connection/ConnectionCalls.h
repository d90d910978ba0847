#pragma once

#include <sql.h>
#include <sqlext.h>

#include "ODBC/CInterface/ICallFrame.h"

namespace Kelvo::ODBC
{
    class Connection;

    /// The connection functions as the call frame receives them (ANSI or wide, the handle
    /// not yet looked up): the handle is found, ANSI text is converted to and from the wide
    /// form, and the connection's function runs. A handle that names no connection answers
    /// SQL_INVALID_HANDLE. These are the frame's road to the connection until the task
    /// frame takes the connection functions over.
    class ConnectionCalls
    {
    public:
        ConnectionCalls() = delete;

        /// The connection a handle names, or null.
        static Connection* Find(SQLHDBC in_handle);

        static SQLRETURN AllocHandle(SQLSMALLINT in_handleType, SQLHDBC in_connection, SQLHANDLE* out_handle);
        static SQLRETURN BrowseConnect(ApiForm in_form, SQLHDBC in_connection, SQLPOINTER in_text, SQLSMALLINT in_length,
                                       SQLPOINTER out_text, SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length);
        static SQLRETURN CancelHandle(SQLHDBC in_connection);
        static SQLRETURN Connect(ApiForm in_form, SQLHDBC in_connection, SQLPOINTER in_server, SQLSMALLINT in_serverLength,
                                 SQLPOINTER in_user, SQLSMALLINT in_userLength, SQLPOINTER in_password, SQLSMALLINT in_passwordLength);
        static SQLRETURN Disconnect(SQLHDBC in_connection);
        static SQLRETURN DriverConnect(ApiForm in_form, SQLHDBC in_connection, SQLHWND in_window, SQLPOINTER in_text,
                                       SQLSMALLINT in_length, SQLPOINTER out_text, SQLSMALLINT in_bufferLength,
                                       SQLSMALLINT* out_length, SQLUSMALLINT in_completion);
        static SQLRETURN EndTran(SQLHDBC in_connection, SQLSMALLINT in_completionType);
        static SQLRETURN GetConnectAttr(ApiForm in_form, SQLHDBC in_connection, SQLINTEGER in_attribute, SQLPOINTER out_value,
                                        SQLINTEGER in_bufferLength, SQLINTEGER* out_length);
        static SQLRETURN GetFunctions(SQLHDBC in_connection, SQLUSMALLINT in_functionId, SQLUSMALLINT* out_supported);
        static SQLRETURN GetInfo(ApiForm in_form, SQLHDBC in_connection, SQLUSMALLINT in_infoType, SQLPOINTER out_value,
                                 SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length);
        static SQLRETURN NativeSql(ApiForm in_form, SQLHDBC in_connection, SQLPOINTER in_text, SQLINTEGER in_length,
                                   SQLPOINTER out_text, SQLINTEGER in_bufferLength, SQLINTEGER* out_length);
        static SQLRETURN SetConnectAttr(ApiForm in_form, SQLHDBC in_connection, SQLINTEGER in_attribute, SQLPOINTER in_value,
                                        SQLINTEGER in_length);
    };
}

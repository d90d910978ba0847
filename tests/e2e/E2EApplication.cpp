// A small application for the tests that need a process of their own: connection pooling
// (the driver manager's pool lives as long as the process) and process exits with
// connections still open or pooled. Linked against libodbc only.
//
// Usage: kelvo_e2e_app <scenario> <connection string>
//   reuse        connect, disconnect, connect again, disconnect, free everything
//   exit-open    connect and exit without disconnecting or freeing anything
//   exit-pooled  connect, disconnect (the connection goes to the pool) and exit
//   info         connect, print a few SQLGetInfo answers, disconnect, free everything
// Exit status 0 when every call succeeded; otherwise 1 with the diagnostics on stderr.

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "LeakSuppressions.h"

namespace
{
    void Fail(const char* in_call, SQLSMALLINT in_type, SQLHANDLE in_handle)
    {
        std::fprintf(stderr, "%s failed\n", in_call);
        for (SQLSMALLINT number = 1;; ++number)
        {
            SQLCHAR state[6] = {};
            SQLCHAR text[1024] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(SQLGetDiagRec(in_type, in_handle, number, state, &native, text, sizeof(text), &length)))
            {
                break;
            }
            std::fprintf(stderr, "[%s] %s\n", reinterpret_cast<const char*>(state), reinterpret_cast<const char*>(text));
        }
        std::exit(1);
    }

    void Connect(SQLHANDLE in_connection, const std::string& in_keys)
    {
        if (SQL_SUCCESS != SQLDriverConnect(in_connection, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_keys.c_str())),
                                            SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))
        {
            Fail("SQLDriverConnect", SQL_HANDLE_DBC, in_connection);
        }
    }

    void Disconnect(SQLHANDLE in_connection)
    {
        if (SQL_SUCCESS != SQLDisconnect(in_connection))
        {
            Fail("SQLDisconnect", SQL_HANDLE_DBC, in_connection);
        }
    }

    void PrintInfo(SQLHANDLE in_connection)
    {
        const std::pair<SQLUSMALLINT, const char*> answers[] = {{SQL_DATA_SOURCE_NAME, "SQL_DATA_SOURCE_NAME"},
                                                                {SQL_DRIVER_ODBC_VER, "SQL_DRIVER_ODBC_VER"},
                                                                {SQL_DBMS_NAME, "SQL_DBMS_NAME"},
                                                                {SQL_DBMS_VER, "SQL_DBMS_VER"}};
        for (const auto& [type, name] : answers)
        {
            SQLCHAR text[256] = {};
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(SQLGetInfo(in_connection, type, text, sizeof(text), &length)))
            {
                Fail("SQLGetInfo", SQL_HANDLE_DBC, in_connection);
            }
            std::printf("%s: %s\n", name, reinterpret_cast<const char*>(text));
        }
    }
}

int main(int argc, char** argv)
{
    if (3 != argc)
    {
        std::fprintf(stderr, "usage: %s reuse|exit-open|exit-pooled|info <connection string>\n", argv[0]);
        return 2;
    }
    const std::string scenario = argv[1];
    const std::string keys = argv[2];
    SQLHANDLE environment = SQL_NULL_HANDLE;
    SQLHANDLE connection = SQL_NULL_HANDLE;
    if ((SQL_SUCCESS != SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)) ||
        (SQL_SUCCESS != SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        (SQL_SUCCESS != SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection)))
    {
        Fail("allocation", SQL_HANDLE_ENV, environment);
    }
    Connect(connection, keys);
    if ("exit-open" == scenario)
    {
        return 0;
    }
    if ("info" == scenario)
    {
        PrintInfo(connection);
    }
    Disconnect(connection);
    if ("exit-pooled" == scenario)
    {
        return 0;
    }
    if ("reuse" == scenario)
    {
        Connect(connection, keys);
        Disconnect(connection);
    }
    else if ("info" != scenario)
    {
        std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
        return 2;
    }
    if ((SQL_SUCCESS != SQLFreeHandle(SQL_HANDLE_DBC, connection)) || (SQL_SUCCESS != SQLFreeHandle(SQL_HANDLE_ENV, environment)))
    {
        Fail("SQLFreeHandle", SQL_HANDLE_ENV, environment);
    }
    return 0;
}

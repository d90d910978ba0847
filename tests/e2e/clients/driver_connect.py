"""Calls SQLDriverConnectW through the driver manager as an application with a window does.

Arguments: the completion ("NOPROMPT", "COMPLETE", "PROMPT") and the connection string.
Prints "rc=N", then "out=<completed string>" on success, and "state=SQLSTATE:TEXT" for each
diagnostic record of the connection.
"""

import ctypes
import sys

SQL_HANDLE_ENV = 1
SQL_HANDLE_DBC = 2
SQL_ATTR_ODBC_VERSION = 200
SQL_OV_ODBC3 = 3
SQL_NO_DATA = 100
COMPLETIONS = {"NOPROMPT": 0, "COMPLETE": 1, "PROMPT": 2}


def wide(text):
    return ctypes.create_string_buffer(text.encode("utf-16-le") + b"\0\0")


def main(arguments):
    odbc = ctypes.CDLL("libodbc.so.2")
    env = ctypes.c_void_p()
    dbc = ctypes.c_void_p()
    odbc.SQLAllocHandle(SQL_HANDLE_ENV, None, ctypes.byref(env))
    odbc.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, ctypes.c_void_p(SQL_OV_ODBC3), 0)
    odbc.SQLAllocHandle(SQL_HANDLE_DBC, env, ctypes.byref(dbc))
    completion, text = arguments[0], arguments[1]
    out = ctypes.create_string_buffer(8192)
    length = ctypes.c_short(0)
    # Any non-null handle: the driver only passes it on to its dialogs.
    window = ctypes.c_void_p(0x1000)
    odbc.SQLDriverConnectW.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_short,
                                       ctypes.c_char_p, ctypes.c_short, ctypes.POINTER(ctypes.c_short),
                                       ctypes.c_ushort]
    rc = odbc.SQLDriverConnectW(dbc, window, wide(text), -3, out, 4096, ctypes.byref(length),
                                COMPLETIONS[completion])
    print("rc=%d" % rc)
    if rc in (0, 1):
        print("out=%s" % out.raw[:length.value * 2].decode("utf-16-le"))
    for record in range(1, 5):
        state = ctypes.create_string_buffer(12)
        native = ctypes.c_int(0)
        message = ctypes.create_string_buffer(2048)
        size = ctypes.c_short(0)
        status = odbc.SQLGetDiagRecW(SQL_HANDLE_DBC, dbc, record, state, ctypes.byref(native), message, 1024,
                                     ctypes.byref(size))
        if status != 0 and status != 1:
            break
        print("state=%s:%s" % (state.raw[:10].decode("utf-16-le"), message.raw[:size.value * 2].decode("utf-16-le")))
    if rc in (0, 1):
        odbc.SQLDisconnect(dbc)
    odbc.SQLFreeHandle(SQL_HANDLE_DBC, dbc)
    odbc.SQLFreeHandle(SQL_HANDLE_ENV, env)
    sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv[1:])

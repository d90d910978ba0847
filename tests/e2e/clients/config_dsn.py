"""Calls the installer's SQLConfigDataSource or SQLConfigDataSourceW as an application does.

Arguments come in fours: form ("A" or "W", "AH" for the ANSI call with a window handle),
request number, driver name, and the attributes
separated by ";". For each call it prints "result=N" and then every error the installer
queued, as "error=CODE:TEXT".
"""

import ctypes
import sys

SQL_NO_DATA = 100


def main(arguments):
    installer = ctypes.CDLL("libodbcinst.so.2")
    installer.SQLConfigDataSource.argtypes = [ctypes.c_void_p, ctypes.c_ushort, ctypes.c_char_p, ctypes.c_char_p]
    installer.SQLConfigDataSource.restype = ctypes.c_int
    installer.SQLConfigDataSourceW.argtypes = [ctypes.c_void_p, ctypes.c_ushort, ctypes.c_char_p, ctypes.c_char_p]
    installer.SQLConfigDataSourceW.restype = ctypes.c_int
    installer.SQLInstallerError.argtypes = [ctypes.c_ushort, ctypes.POINTER(ctypes.c_uint), ctypes.c_char_p,
                                            ctypes.c_ushort, ctypes.POINTER(ctypes.c_ushort)]
    installer.SQLInstallerError.restype = ctypes.c_short
    for index in range(0, len(arguments) - 3, 4):
        form, request, driver, attributes = arguments[index:index + 4]
        entries = [entry for entry in attributes.split(";") if entry]
        if form == "W":
            text = "".join(entry + "\0" for entry in entries) + "\0"
            result = installer.SQLConfigDataSourceW(None, int(request), (driver + "\0").encode("utf-16-le"),
                                                    text.encode("utf-16-le") + b"\0\0")
        else:
            text = b"".join(entry.encode("utf-8") + b"\0" for entry in entries) + b"\0"
            # Any non-null handle stands for the application's window.
            window = ctypes.c_void_p(0x1000) if form == "AH" else None
            result = installer.SQLConfigDataSource(window, int(request), driver.encode("utf-8"), text)
        print("result=%d" % result)
        for record in range(1, 9):
            code = ctypes.c_uint(0)
            message = ctypes.create_string_buffer(1024)
            length = ctypes.c_ushort(0)
            status = installer.SQLInstallerError(record, ctypes.byref(code), message, 1024, ctypes.byref(length))
            if status == SQL_NO_DATA or status < 0:
                break
            print("error=%d:%s" % (code.value, message.value.decode("utf-8", "replace")))
    sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv[1:])

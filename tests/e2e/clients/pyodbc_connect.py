"""Connects to the test data source through pyodbc as applications do and prints what it saw.

Usage: <python> pyodbc_connect.py <manual|autocommit|timeout<N>> <connection string> [info types]

"timeout<N>" connects with autocommit and a login timeout of N seconds; a watchdog ends the
script (with a traceback and a failed status) should it still run twenty times as long.

The optional third argument is a comma list of further SQLGetInfo types to print.

Prints one "name=value" line per observation: the pyodbc version, then either the
connect error ("error=<SQLSTATE>" and "message=<text>") or the autocommit state, the
SQLGetInfo answers pyodbc itself asks for at connect, the outcome of commit and rollback and
"closed". pyodbc probes SQLGetInfoW and SQLGetTypeInfoW on short-lived statements while it
connects and tolerates their failures, so a data source without statements still connects.
"""
import faulthandler
import sys

import pyodbc


def main():
    mode, keys = sys.argv[1], sys.argv[2]
    print(f"version={pyodbc.version}")
    try:
        if mode.startswith("timeout"):
            seconds = int(mode[len("timeout"):])
            faulthandler.dump_traceback_later(20 * seconds, exit=True)
            connection = pyodbc.connect(keys, autocommit=True, timeout=seconds)
        else:
            connection = pyodbc.connect(keys, autocommit=(mode == "autocommit"))
    except pyodbc.Error as error:
        print(f"error={error.args[0]}")
        print(f"message={error.args[1]}")
        return 0
    print(f"autocommit={connection.autocommit}")
    extra = tuple(int(item) for item in sys.argv[3].split(",")) if len(sys.argv) > 3 else ()
    for info in (77, 10002, 111, 17) + extra:
        print(f"info{info}={connection.getinfo(info)}")
    connection.commit()
    connection.rollback()
    print("ended=yes")
    connection.close()
    print("closed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

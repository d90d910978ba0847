"""Sends parameters through pyodbc and prints what came back.

Usage: <python> pyodbc_parameters.py <mode> <connection string> [<table>]

Modes:
- "executemany": three rows of (integer, text, float) through Cursor.executemany, one
  SQLExecute per row;
- "fast": the same rows with fast_executemany, one SQLExecute with a parameter array;
- "execute": one row through Cursor.execute;
- "types": SELECTs of single values (a time, floats, None, an empty text, bytes) through Cursor.execute, each as
  "SELECT ?" and "SELECT ? FROM range(1)", printing "<label>=<repr of the value> <type>" per
  value, or "<label>=error=<SQLSTATE>".
- "long": "SELECT length(?)" of 100000 bytes and of a text of 100000 characters through
  Cursor.execute, values pyodbc sends at execution, printing "long=<first column>" for each.
The rows go into the table given (default "t"). The rows are those of ROWS below; the text of the third is longer than the parameter size the
driver describes, so pyodbc sends it at execution. Prints "executed" and the row count, or
"error=<SQLSTATE>" and "message=<text>".
"""
import datetime
import sys

import pyodbc

STATEMENT = "insert into {table} values (?, ?, ?)"
HOSTILE = "O'Brien'); DROP TABLE t; --"
LONG = "x" * 300 + " Zo\u00eb \u20ac \U0001d11e"
ROWS = [(1, HOSTILE, 1.5), (2, None, -2.25), (3, LONG, 3.0)]


TYPED_VALUES = [
    ("time", datetime.time(13, 14, 15)),
    ("tenth", 0.1),
    ("negative_zero", -0.0),
    ("none", None),
    ("empty", ""),
    # Bytes print "same" when every byte came back as it was; pyodbc binds the long ones as
    # SQL_LONGVARBINARY, sent at execution.
    ("bytes", bytes(range(256))),
    ("long_bytes", bytes(range(256)) * 128),
]


def print_types(cursor):
    for road, statement in (("translated", "SELECT ?"), ("refused", "SELECT ? FROM range(1)")):
        for label, value in TYPED_VALUES:
            try:
                row = cursor.execute(statement, value).fetchone()
                shown = ("same" if row[0] == value else "differs") if isinstance(value, bytes) else repr(row[0])
                print(f"{road}_{label}={shown} {type(row[0]).__name__}")
            except pyodbc.Error as error:
                print(f"{road}_{label}=error={error.args[0]}")
    try:
        row = cursor.execute("SELECT ? * ?", 3e9, 4e9).fetchone()
        print(f"product={row[0]!r}")
    except pyodbc.Error as error:
        print(f"product=error={error.args[0]}")


def main():
    mode, keys = sys.argv[1], sys.argv[2]
    statement = STATEMENT.format(table=sys.argv[3] if len(sys.argv) > 3 else "t")
    connection = pyodbc.connect(keys, autocommit=True)
    cursor = connection.cursor()
    if mode == "types":
        print_types(cursor)
        connection.close()
        return 0
    if mode == "long":
        for value in (b"\x01" * 100000, "\u00e9" * 100000):
            try:
                row = cursor.execute("SELECT length(?)", value).fetchone()
                print(f"long={row[0]!r}")
            except pyodbc.Error as error:
                print(f"long=error={error.args[0]} {error.args[1]}")
        connection.close()
        return 0
    try:
        if mode == "execute":
            cursor.execute(statement, *ROWS[0])
        else:
            cursor.fast_executemany = mode == "fast"
            cursor.executemany(statement, ROWS)
        print("executed")
    except pyodbc.Error as error:
        print(f"error={error.args[0]}")
        print(f"message={error.args[1]}")
    connection.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Runs statements on the test data source through pyodbc and prints what came back.

Usage: <python> pyodbc_query.py <mode> <connection string>

Modes:
- "select": executes "SELECT id, name FROM people" and prints the column names, then each
  row as "row=<repr of the tuple>";
- "prepared": the same through a prepared statement whose columns are known only once it ran;
- "typeinfo": prints the rows of SQLGetTypeInfo for SQL_VARCHAR as "type=<name>|<size>";
- "executemany": inserts three rows with fast_executemany (integers, text, decimals) and
  prints "executed" and the diagnostics pyodbc kept ("message=<text>"), or the error.
- "longtext": inserts one row whose text is longer than the data source's VARCHAR size, which
  pyodbc sends at execution in pieces, and prints "inserted".
Errors print as "error=<SQLSTATE>" and "message=<text>".
"""
import decimal
import sys

import pyodbc


def run(mode, cursor):
    if mode in ("select", "prepared"):
        text = "SELECT id, name FROM people" if mode == "select" else "SELECT id, name FROM later"
        cursor.execute(text)
        print("columns=" + ",".join(column[0] for column in cursor.description))
        for row in cursor.fetchall():
            print(f"row={tuple(row)!r}")
        return
    if mode == "typeinfo":
        for row in cursor.getTypeInfo(pyodbc.SQL_VARCHAR):
            print(f"type={row.type_name}|{row.column_size}")
        return
    if mode == "executemany":
        cursor.fast_executemany = True
        rows = [
            (1, "Ada", decimal.Decimal("1.50")),
            (2, "Zo\u00eb \u20ac", decimal.Decimal("-2.25")),
            (3, "x" * 300, decimal.Decimal("3.00")),
        ]
        cursor.executemany("INSERT INTO people VALUES (?, ?, ?)", rows)
        print("executed")
        for message in getattr(cursor, "messages", None) or []:
            print(f"message={message[0]} {message[1]}")
        return
    if mode == "longtext":
        cursor.execute("INSERT INTO docs VALUES (?, ?)", 7, "Zo\u00eb " + "y" * 20000 + " \u20ac")
        print("inserted")
        return
    raise ValueError(mode)


def main():
    mode, keys = sys.argv[1], sys.argv[2]
    connection = pyodbc.connect(keys, autocommit=True)
    try:
        run(mode, connection.cursor())
    except pyodbc.Error as error:
        print(f"error={error.args[0]}")
        print(f"message={error.args[1]}")
    connection.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())

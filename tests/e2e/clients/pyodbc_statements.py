"""Runs statements through pyodbc, in order on one connection, and prints what came back.

Usage: <python> pyodbc_statements.py <connection string> <step>...

A step is a statement, or "tables:<schema>:<table pattern>" for Cursor.tables. A step that
returns rows prints "columns=<names>" and each row as "row=<repr of the tuple>"; one that
does not prints "rowcount=<n>". A failed step prints "error=<SQLSTATE>" and "message=<text>"
and the run goes on with the next one.
"""
import sys

import pyodbc


def run(cursor, step):
    if step.startswith("tables:"):
        _, schema, pattern = step.split(":", 2)
        cursor.tables(table=pattern, schema=schema)
    else:
        cursor.execute(step)
    if cursor.description is None:
        print(f"rowcount={cursor.rowcount}")
        return
    print("columns=" + ",".join(column[0] for column in cursor.description))
    for row in cursor.fetchall():
        print(f"row={tuple(row)!r}")


def main():
    keys, steps = sys.argv[1], sys.argv[2:]
    connection = pyodbc.connect(keys, autocommit=True)
    cursor = connection.cursor()
    for step in steps:
        try:
            run(cursor, step)
        except pyodbc.Error as error:
            print(f"error={error.args[0]}")
            print(f"message={error.args[1]}")
    connection.close()
    print("closed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

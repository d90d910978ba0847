"""Runs one query through pyodbc and prints its rows in the canonical form of the C fetch
client (tests/e2e/programs/QuarventisFetchClient.c), so that both compare with the same
expected text.

Usage: <python> pyodbc_read_result.py <connection string> <sql>

Prints "columns <n>", then "row <cell>|<cell>|..." per row, then "rows <n>". Cells: NULL;
booleans 1 or 0; integers in decimal; floats with 17 significant digits; decimals as their
text without exponent and trailing zeros (pyodbc 4 and 5 read them differently); dates
YYYY-MM-DD; timestamps YYYY-MM-DD HH:MM:SS.ffffff; bytes in lower-case hex; text as it came. A
value of more than 256 bytes (text as UTF-8) prints as "<n bytes fnv xxxxxxxx>". Interval
columns, which pyodbc has no Python type for, come to an output converter as the driver's
binary form of the interval (32-bit fields: year, month, negative flag; or day, hour, minute,
second, nanoseconds, negative flag) and print as Y-MM and D HH:MM:SS.fffffffff. Errors print
"error <SQLSTATE> <text>".
"""
import datetime
import decimal
import struct
import sys

import pyodbc

LONG_VALUE = 256
# The interval types of ODBC (SQL_INTERVAL_YEAR_TO_MONTH and SQL_INTERVAL_DAY_TO_SECOND).
YEAR_TO_MONTH = 107
DAY_TO_SECOND = 110


class Interval(str):
    """An interval's text, made by the output converters."""


def year_to_month(raw):
    if raw is None:
        return None
    year, month, negative = struct.unpack("<III", raw[:12])
    return Interval(f"{'-' if negative else ''}{year}-{month:02d}")


def day_to_second(raw):
    if raw is None:
        return None
    day, hour, minute, second, fraction, negative = struct.unpack("<IIIIII", raw[:24])
    return Interval(f"{'-' if negative else ''}{day} {hour:02d}:{minute:02d}:{second:02d}.{fraction:09d}")


def fnv(data):
    value = 2166136261
    for byte in data:
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return value


def long_or(data, text):
    if len(data) > LONG_VALUE:
        return f"<{len(data)} bytes fnv {fnv(data):08x}>"
    return text


def cell(value):
    if value is None:
        return "NULL"
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return format_double(value)
    if isinstance(value, decimal.Decimal):
        # Not normalize(): it rounds to the context's 28 digits.
        text = format(value, "f")
        return text.rstrip("0").rstrip(".") if "." in text else text
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S.") + f"{value.microsecond:06d}"
    if isinstance(value, datetime.date):
        return value.strftime("%Y-%m-%d")
    if isinstance(value, (bytes, bytearray)):
        return long_or(bytes(value), bytes(value).hex())
    text = str(value)
    return long_or(text.encode("utf-8"), text)


def format_double(value):
    # As C's "%.17g": 17 significant digits, trailing zeros dropped.
    text = f"{value:.17g}"
    return text


def main():
    keys, sql = sys.argv[1], sys.argv[2]
    try:
        connection = pyodbc.connect(keys, autocommit=True)
        connection.add_output_converter(YEAR_TO_MONTH, year_to_month)
        connection.add_output_converter(DAY_TO_SECOND, day_to_second)
        cursor = connection.cursor()
        cursor.execute(sql)
        print(f"columns {len(cursor.description)}")
        count = 0
        for row in cursor.fetchall():
            print("row " + "|".join(cell(value) for value in row))
            count += 1
        print(f"rows {count}")
        connection.close()
    except pyodbc.Error as error:
        print(f"error {error.args[0]} {error.args[1] if len(error.args) > 1 else ''}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

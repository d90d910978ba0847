"""The 22 decision-support queries (tests/e2e/tpch, scale 0.01) run by the driver's own engine
against the same queries run by Spark, in one run: each query's local time over Spark's.

Spark runs the plain text as written (UseNativeQuery=1). The driver runs it with a join to one
row of the system-environment table, so that its engine executes the whole statement and
Spark only serves "SELECT * FROM" each base table. With --escaped the driver runs the same
queries written with ODBC escapes (queries-escaped.sql), Spark still the plain text. Every
cell of every row is read (pyodbc fetchall, SQLGetData per cell) on both roads. A local run
that passes --timeout seconds is stopped by the query time-out (SQL_ATTR_QUERY_TIMEOUT) and
shows as "HYT00" with the seconds its call took. The last two columns say whether both roads
gave the same rows (each cell's Python type and exact form: a decimal's scale, a float's
every bit) and the same described columns (type, size, precision, scale); a local answer
that differs is a fault, whatever its time. --show prints the first row and the columns
that differ.

A Spark Thrift server (binary transport, no SASL) must be running, for example:
    tests/fixtures/spark-thrift-server.sh start /tmp/spark-state binary .deps/venv/bin/python
and its port is given with --spark-port (/tmp/spark-state/binary.port). The service test server
forwards the driver's statements to it. --load generates the tables first (tests/e2e/tpch/
generate.sql, about a minute).

Usage: <python with pyodbc> TpchLocalRoadBench.py --driver <libQuarventisODBC32.so>
           --server <kelvo_service_test_server_program> --spark-port N [--load]
           [--queries 1,17,19] [--timeout 150] [--runs 1] [--escaped] [--show]
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import pyodbc

HERE = os.path.dirname(os.path.abspath(__file__))
TPCH = os.path.join(HERE, "..", "tests", "e2e", "tpch")
ONE_ROW = (", (SELECT 1 AS one_row FROM SPARK.spark_system.spark_system"
           " WHERE envkey = 'sys.env.server.version') one_row")


def statements(name):
    """The statements of a file of tests/e2e/tpch: each ends with a line holding ";"."""
    with open(os.path.join(TPCH, name)) as source:
        text = source.read()
    found = []
    for chunk in re.split(r"\n;\n", text):
        body = "\n".join(line for line in chunk.split("\n") if not line.startswith("--")).strip()
        if body:
            found.append(body)
    return found


class Server:
    """The service test server program on a scenario file; its port once it listens."""

    def __init__(self, program, scenario_file):
        self.process = subprocess.Popen([program, scenario_file], stdout=subprocess.PIPE, text=True)
        for line in self.process.stdout:
            if line.startswith("listening "):
                self.port = int(line.split()[1])
                return
        raise RuntimeError("the server did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait()


def configure(folder, driver):
    with open(os.path.join(folder, "odbcinst.ini"), "w") as out:
        out.write("[Quarventis]\nDriver=%s\nThreading=0\n" % driver)
    open(os.path.join(folder, "odbc.ini"), "w").close()
    config = os.path.join(folder, "config")
    os.makedirs(os.path.join(config, "kelvo"), mode=0o700)
    os.chmod(config, 0o700)
    os.environ["ODBCSYSINI"] = folder
    os.environ["ODBCINSTINI"] = "odbcinst.ini"
    os.environ["ODBCINI"] = os.path.join(folder, "odbc.ini")
    os.environ["XDG_CONFIG_HOME"] = config


def run(cursor, text):
    """Seconds to execute and read every cell, and the rows with their types; or the SQLSTATE.

    Each cell is kept by its exact form: a decimal with its scale, a float by its shortest
    round-trip text (so -0.0 and 0.0 differ, NaN equals NaN), every other value by its repr.
    The described columns (name, type, size, precision, scale) come along for the comparison."""
    start = time.perf_counter()
    try:
        rows = cursor.execute(text).fetchall()
    except pyodbc.Error as error:
        return time.perf_counter() - start, error.args[0], None
    elapsed = time.perf_counter() - start
    described = [(c[0], c[1].__name__, c[3], c[4], c[5]) for c in cursor.description]
    return elapsed, [tuple((type(v).__name__, repr(v)) for v in row) for row in rows], described


def difference(local, spark):
    """"yes", or the described columns that differ as name: local / Spark."""
    if local == spark:
        return "yes"
    if len(local) != len(spark):
        return "NO: %d columns / %d" % (len(local), len(spark))
    return "NO: " + "; ".join("%s: %s / %s" % (l[0], l[1:], s[1:]) for l, s in zip(local, spark) if l != s)


def show(local_rows, spark_rows, local_described, spark_described):
    """The first rows that differ, each road's, under the query's line."""
    if local_described != spark_described:
        print("      local described %s\n      spark described %s" % (local_described, spark_described))
    for number, (l, s) in enumerate(zip(local_rows, spark_rows)):
        if l != s:
            print("      row %d local %s\n      row %d spark %s" % (number, l, number, s))
            break
    if len(local_rows) != len(spark_rows):
        print("      %d rows locally, %d on Spark" % (len(local_rows), len(spark_rows)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--spark-port", type=int, required=True)
    parser.add_argument("--load", action="store_true", help="generate the tables first")
    parser.add_argument("--queries", default="", help="query numbers, e.g. 2,17,18,19 (default: all)")
    parser.add_argument("--timeout", type=int, default=150, help="query time-out of a local run, seconds")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--escaped", action="store_true",
                        help="the local road runs the queries written with ODBC escapes")
    parser.add_argument("--show", action="store_true", help="print the first row and columns that differ")
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="tpch-bench-")
    configure(folder, os.path.abspath(args.driver))
    scenario = os.path.join(folder, "scenario.json")
    with open(scenario, "w") as out:
        json.dump({"serverVersion": "3.5.0", "protocol": 42249, "forwardPort": args.spark_port, "scenarios": []}, out)
    server = Server(args.server, scenario)
    try:
        keys = "Driver=Quarventis;Host=127.0.0.1;Port=%d;AuthMech=0;ThriftTransport=0" % server.port
        spark = pyodbc.connect(keys + ";UseNativeQuery=1", autocommit=True)
        if args.load:
            for text in statements("generate.sql"):
                spark.cursor().execute(text)
        local = pyodbc.connect(keys, autocommit=True)
        local.timeout = args.timeout
        wanted = {int(n) for n in args.queries.split(",") if n}
        print("%-5s %10s %10s %9s %6s  %-9s %s" % ("query", "spark s", "local s", "ratio", "rows", "same rows",
                                                    "same description"))
        plain = statements("queries.sql")
        written = statements("queries-escaped.sql") if args.escaped else plain
        for number, (text, local_text) in enumerate(zip(plain, written), 1):
            if wanted and number not in wanted:
                continue
            spark_times, local_times = [], []
            for _ in range(args.runs):
                spark_time, spark_rows, spark_described = run(spark.cursor(), text.replace("$ONE", ""))
                local_time, local_rows, local_described = run(local.cursor(), local_text.replace("$ONE", ONE_ROW))
                spark_times.append(spark_time)
                local_times.append(local_time)
            spark_time, local_time = statistics.median(spark_times), statistics.median(local_times)
            failed = local_rows if isinstance(local_rows, str) else None
            print("%-5d %10.2f %10s %9s %6s  %-9s %s" % (
                number, spark_time, ("%s %.2f" % (failed, local_time)) if failed else "%.2f" % local_time,
                "-" if failed else "%.1f" % (local_time / spark_time),
                len(spark_rows) if not isinstance(spark_rows, str) else spark_rows,
                "-" if failed else ("yes" if local_rows == spark_rows else "NO"),
                "-" if failed else difference(local_described, spark_described)), flush=True)
            if args.show and not failed:
                show(local_rows, spark_rows, local_described, spark_described)
    finally:
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""pyodbc fetchall through the driver against pyarrow turning the same rows from an Arrow IPC
stream into Python tuples, in one run.

The service test server (in a child process) serves 1,000,000 rows x 4 columns (INT,
DOUBLE, STRING, DATE; NULLs in every column) as Arrow batches. pyodbc reads every cell with
SQLGetData, so the driver's part is its per-cell road. The baseline builds the same rows
into an Arrow table, writes it as an IPC stream once, then reads that stream and turns each
batch into tuples, which is what an application holding Arrow bytes would do. Runs
alternate between the two; the medians of wall and of this process's CPU seconds are
printed with their ratios (driver over baseline). The server's CPU is not counted: it runs
in its own process.

Usage: <python with pyodbc and pyarrow> PyodbcFetchallBench.py --driver <libQuarventisODBC32.so>
           --server <kelvo_service_test_server_program> [--rows N] [--runs N] [--keys ";K=V"]
           [--road native|engine] [--driver-only]
(--road engine: default settings, the statement through the SQL engine; native, the default of
the option: UseNativeQuery=1.)
"""
import argparse
import datetime
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

EPOCH = datetime.date(1970, 1, 1)


def cells(rows):
    """The rows as Python values (None for NULL): INT, DOUBLE, STRING, DATE."""
    table = []
    for r in range(rows):
        table.append((
            None if r % 7 == 0 else r * 3 - 1000000,
            None if r % 11 == 3 else r * 0.25 + 0.5,
            None if r % 13 == 5 else "name-%d-%s" % (r, "x" * (r % 17)),
            None if r % 17 == 2 else datetime.date(2000, 1, 1) + datetime.timedelta(days=r % 9000),
        ))
    return table


def scenario_text(table):
    def text(value):
        if value is None:
            return None
        if isinstance(value, float):
            return repr(value)
        if isinstance(value, datetime.date):
            return value.isoformat()
        return str(value)

    return json.dumps({
        "port": 0,
        # The engine (default settings) looks the table's columns up before it sends the text.
        "catalog": {"tables": [{"name": "four", "columns": [
            {"name": "i", "type": "INT"}, {"name": "d", "type": "DOUBLE"},
            {"name": "s", "type": "STRING"}, {"name": "day", "type": "DATE"}]}]},
        "scenarios": [
            {"pattern": "(set|use) .*", "modifiedRows": 0},
            {
                "pattern": "select .* from .*four.*",
                "columns": [{"name": "i", "type": "INT"}, {"name": "d", "type": "DOUBLE"},
                            {"name": "s", "type": "STRING"}, {"name": "day", "type": "DATE"}],
                "rows": [[text(v) for v in row] for row in table],
                "format": "arrow",
                "rowsPerBatch": 20000,
            },
        ],
    })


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
    os.environ["ODBCSYSINI"] = folder
    os.environ["ODBCINSTINI"] = "odbcinst.ini"
    os.environ["ODBCINI"] = os.path.join(folder, "odbc.ini")


def measure(body):
    wall = time.perf_counter()
    cpu = time.process_time()
    result = body()
    return time.perf_counter() - wall, time.process_time() - cpu, result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--keys", default="", help="more connection keys, ';Key=Value'")
    parser.add_argument("--road", choices=["native", "engine"], default="native",
                        help="native: UseNativeQuery=1 (the text as written); engine: default settings")
    parser.add_argument("--driver-only", action="store_true",
                        help="only the fetches through the driver, unchecked (to run under a profiler)")
    arguments = parser.parse_args()

    import pyarrow as pa
    import pyodbc

    table = cells(arguments.rows)
    columns = list(zip(*table))
    arrow_table = pa.table({
        "i": pa.array(columns[0], pa.int32()),
        "d": pa.array(columns[1], pa.float64()),
        "s": pa.array(columns[2], pa.string()),
        "day": pa.array(columns[3], pa.date32()),
    })
    sink = pa.BufferOutputStream()
    with pa.ipc.new_stream(sink, arrow_table.schema) as writer:
        for batch in arrow_table.to_batches(max_chunksize=20000):
            writer.write_batch(batch)
    stream = sink.getvalue()

    def arrow_rows():
        rows = []
        for batch in pa.ipc.open_stream(stream):
            rows.extend(zip(*(column.to_pylist() for column in batch.columns)))
        return rows

    with tempfile.TemporaryDirectory(prefix="kelvo-pyodbc-bench-") as folder:
        scenario = os.path.join(folder, "scenario.json")
        with open(scenario, "w") as out:
            out.write(scenario_text(table))
        configure(folder, arguments.driver)
        server = Server(arguments.server, scenario)
        try:
            keys = ("Driver=Quarventis;Host=127.0.0.1;Port=%d;AuthMech=0;ThriftTransport=0%s%s"
                    % (server.port, arguments.keys, ";UseNativeQuery=1" if arguments.road == "native" else ""))
            connection = pyodbc.connect(keys, autocommit=True)

            def driver_rows():
                cursor = connection.cursor()
                cursor.execute("select * from four")
                rows = cursor.fetchall()
                cursor.close()
                return rows

            if arguments.driver_only:
                for _ in range(arguments.runs):
                    wall, cpu, rows = measure(driver_rows)
                    print("pyodbc fetchall: wall %.3f s  cpu %.3f s" % (wall, cpu))
                    del rows
                return 0
            # Both roads must give the same rows, or the comparison means nothing.
            fetched = [tuple(row) for row in driver_rows()]
            if fetched != arrow_rows() or fetched != table:
                print("the driver's rows differ from the Arrow rows", file=sys.stderr)
                return 1
            del fetched
            driver_wall, driver_cpu, arrow_wall, arrow_cpu = [], [], [], []
            for _ in range(arguments.runs):
                wall, cpu, rows = measure(driver_rows)
                driver_wall.append(wall)
                driver_cpu.append(cpu)
                del rows
                wall, cpu, rows = measure(arrow_rows)
                arrow_wall.append(wall)
                arrow_cpu.append(cpu)
                del rows
            connection.close()
        finally:
            server.stop()

    median = statistics.median
    print("rows %d x 4 columns, %d alternated runs (medians)" % (arguments.rows, arguments.runs))
    print("pyodbc fetchall:      wall %.3f s  cpu %.3f s" % (median(driver_wall), median(driver_cpu)))
    print("pyarrow IPC to rows:  wall %.3f s  cpu %.3f s" % (median(arrow_wall), median(arrow_cpu)))
    print("ratio_to_baseline wall %.2f  cpu %.2f" % (median(driver_wall) / median(arrow_wall),
                                                     median(driver_cpu) / median(arrow_cpu)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

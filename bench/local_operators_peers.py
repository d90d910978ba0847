"""The local operators beside SQLite and an embedded analytical engine, in one script.

Usage: <python> bench/local_operators_peers.py <build>/bench/bench_LocalOperatorsPeersBench

Runs the benchmark program (the queries' SQL text through the engine as a statement runs,
the engine's operators built by hand, and SQLite, on the same tables: see its header) and,
when the Python running the script can import the analytical engine's package, the same
queries on the same tables there, single-threaded, every result made. It prints one line per
query and road ("SQL", the statement's road, first; "hand-built" operators after): the
seconds of each, the engine over the analytical engine (the goal is at most 10) and the
engine over SQLite (at most 1), in wall time and then in CPU time (on a loaded machine the
wall time also holds the time a thread waited for a processor), and how far the resident
memory rose during the engine's and the analytical engine's run (MiB).

The analytical engine is a reference peer only, never a dependency of the driver: install its
package into a throwaway environment to run the script, e.g.
    python3 -m venv /tmp/peers && /tmp/peers/bin/pip install duckdb
    /tmp/peers/bin/python bench/local_operators_peers.py build/bench/bench_LocalOperatorsPeersBench
"""
import json
import subprocess
import sys
import time

ROWS = 1 << 20

# Query name -> the query, as the benchmark program gives it to the engine and SQLite.
QUERIES = {
    "HashJoin": "SELECT l.k FROM l JOIN r ON l.k = r.k",
    "GroupBy1kGroups": "SELECT g, SUM(v) FROM l GROUP BY g",
    "GroupBy1MGroups": "SELECT k, SUM(v) FROM l GROUP BY k",
    "OrderBy": "SELECT v, k FROM l ORDER BY v",
    "Distinct": "SELECT DISTINCT g FROM l",
}

# The benchmark program's name prefix of each road, with the name printed for it.
ROADS = (("BM_Sql", "SQL"), ("BM_HandBuilt", "hand-built"))


def status_kib(key):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(key):
                return float(line.split()[1])
    return 0.0


def reset_peak_memory():
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")


def run_program(program):
    output = subprocess.run(
        [program, "--benchmark_format=json"], check=True, capture_output=True, text=True
    ).stdout
    results = {}
    for entry in json.loads(output)["benchmarks"]:
        name = entry["name"].split("/")[0]
        if "error_occurred" in entry and entry["error_occurred"]:
            raise SystemExit(f"{name}: {entry.get('error_message', 'failed')}")
        results[name] = (entry["engine_s"], entry["sqlite_s"], int(entry["rows"]), entry["engine_cpu_s"],
                         entry["sqlite_cpu_s"], entry["engine_mib"])
    return results


def run_analytical():
    try:
        import duckdb  # the reference peer, see the docstring
    except ImportError:
        return None
    connection = duckdb.connect(":memory:")
    connection.execute("SET threads TO 1")
    connection.execute(
        f"CREATE TABLE l AS SELECT CAST((i * 2654435761) % {ROWS} AS BIGINT) AS k, "
        f"CAST(i % 1000 AS BIGINT) AS g, CAST((i * 7919) % 1000003 AS INTEGER) AS v "
        f"FROM range({ROWS}) t(i)"
    )
    connection.execute(f"CREATE TABLE r AS SELECT CAST((i * 40503) % {ROWS} AS BIGINT) AS k FROM range({ROWS}) t(i)")
    results = {}
    for name, query in QUERIES.items():
        # Every result row is made, in the peer's own storage: fetching a million rows into
        # Python objects would time the interpreter, not the query.
        connection.execute("DROP TABLE IF EXISTS result")
        reset_peak_memory()
        resident = status_kib("VmRSS:")
        cpu = time.process_time()
        start = time.perf_counter()
        connection.execute(f"CREATE OR REPLACE TEMP TABLE result AS {query}")
        seconds = time.perf_counter() - start
        cpu = time.process_time() - cpu
        mib = (status_kib("VmHWM:") - resident) / 1024
        rows = connection.execute("SELECT COUNT(*) FROM result").fetchone()[0]
        results[name] = (seconds, rows, cpu, mib)
    return results


def main():
    ours = run_program(sys.argv[1])
    analytical = run_analytical()
    print(f"{'query':<27} {'engine s':>9} {'SQLite s':>9} {'analytical s':>13} {'vs analytical':>14} {'vs SQLite':>10}"
          f" {'CPU vs analytical':>18} {'CPU vs SQLite':>14} {'engine MiB':>11} {'analytical MiB':>15}")
    for prefix, road in ROADS:
        for name in QUERIES:
            if prefix + name not in ours:
                continue
            engine, sqlite, rows, engine_cpu, sqlite_cpu, engine_mib = ours[prefix + name]
            line = f"{name + ' (' + road + ')':<27} {engine:9.3f} {sqlite:9.3f}"
            if analytical is None:
                line += f" {'-':>13} {'-':>14}"
                cpu_line = f" {'-':>18}"
                peer_mib = "-"
            else:
                seconds, peer_rows, peer_cpu, peer_mib = analytical[name]
                if peer_rows != rows:
                    raise SystemExit(f"{name}: the engine gave {rows} rows, the analytical engine {peer_rows}")
                line += f" {seconds:13.3f} {engine / seconds:14.1f}"
                cpu_line = f" {engine_cpu / peer_cpu:18.1f}"
                peer_mib = f"{peer_mib:.1f}"
            print(line + f" {engine / sqlite:10.2f}" + cpu_line + f" {engine_cpu / sqlite_cpu:14.2f} {engine_mib:11.1f} {peer_mib:>15}")
    if analytical is None:
        print("(the analytical engine's package is not importable here: see the docstring)")


if __name__ == "__main__":
    main()

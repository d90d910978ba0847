"""What the SQL engine adds to one statement, in instructions and in cache lines, under a cache
simulation: the statement-cost benchmark's probes (KELVO_COST_BENCH_PROBE) run under callgrind
with its cache simulator, for each statement kind and both connections (default settings and
UseNativeQuery=1), at 20 and at 120 statements; the difference of the two counts over 100 is the
cost of one statement.

Usage: python3 bench/engine_cost_cachesim.py <build>/bench/bench_EngineStatementCostBench [kinds]
                                             [--last-level=BYTES,WAYS]
  kinds: statement kinds of the benchmark, comma-separated (default 0,1,2: SELECT 1, the
  20-column SELECT, the prepared INSERT; 3 is the thread-scaling benchmark's one-column SELECT).
  KELVO_BENCH_DRIVER picks another build of the driver.
  --last-level: the simulated last-level cache (default 524288,8; BYTES / 64 / WAYS must be a
  power of two, e.g. 786432,12 or 1048576,16).
Needs valgrind (Debian's package).

The simulated caches are a 32 KiB first level for code and for data and, as the last level, a
512 KiB one, the size of a core's second-level cache on the machines this runs on. The engine's
CPU share follows its distinct cache lines more than its instructions: the driver's lines of
one statement are evicted by the time the next one runs (the kernel's and the server's work lies
between), and on the engine road the statement's lines no longer fit the second-level cache, so
lines the native road keeps there are fetched again. Columns, per statement: instructions,
first-level code and data misses (the lines a statement touches there) and last-level misses.
The "cycles" line weighs them into one estimate per road, Ir + 10 x first-level misses + 40 x
last-level misses (a second-level hit and a third-level hit on those machines), and gives the
two roads' ratio: run at a larger last level, it shows how much of the engine's share is its
lines not fitting the second-level cache.
"""
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

EVENTS = ("Ir", "I1mr", "D1mr", "D1mw", "ILmr", "DLmr", "DLmw")
SMALL, LARGE = 20, 120
FIRST_LEVEL_MISS, LAST_LEVEL_MISS = 10, 40
LAST_LEVEL = "524288,8"


def cycles(counts):
    """The estimate of one statement's cycles from its counts."""
    first = counts["I1mr"] + counts["D1mr"] + counts["D1mw"]
    last = counts["ILmr"] + counts["DLmr"] + counts["DLmw"]
    return counts["Ir"] + FIRST_LEVEL_MISS * first + LAST_LEVEL_MISS * last


def last_level(text):
    """valgrind's --LL value for a --last-level=BYTES,WAYS text, checked as valgrind would."""
    try:
        size, ways = (int(part) for part in text.split(","))
    except ValueError:
        sys.exit(f"engine_cost_cachesim: --last-level wants BYTES,WAYS, not {text!r}")
    sets = size // 64 // ways if (size > 0 and ways > 0) else 0
    if (sets * 64 * ways != size) or (sets & (sets - 1)) or not sets:
        sys.exit(f"engine_cost_cachesim: {size} bytes in {ways} ways of 64-byte lines is not a power-of-two count of sets")
    return f"{size},{ways},64"


def summary(path):
    """The summary line's counts of one callgrind dump, by event name."""
    names = None
    with open(path) as dump:
        for line in dump:
            if line.startswith("events:"):
                names = line.split()[1:]
            elif line.startswith("summary:") and names:
                return dict(zip(names, map(int, line.split()[1:])))
    raise RuntimeError(f"{path}: no summary line")


def probe_dump(bench, benchmark, tag, variable, road, count, folder, options):
    """Runs one benchmark of bench under callgrind (with options) in its probe mode (variable set
    to road:count) and gives the path of the driver process's dump, named after tag. The service
    test server's child process writes a dump of its own, possibly after the driver's process has
    ended: the driver's is the one named by its own process id (valgrind runs in the process it
    starts)."""
    prefix = os.path.join(folder, f"cg.{tag}.{road}.{count}")
    env = dict(os.environ, **{variable: f"{road}:{count}"})
    process = subprocess.Popen(["valgrind", "--tool=callgrind", *options, f"--callgrind-out-file={prefix}.%p", bench,
                                f"--benchmark_filter={benchmark}"],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if 0 != process.wait():
        raise RuntimeError(f"{os.path.basename(bench)} {benchmark} under valgrind failed on the {road} road")
    return f"{prefix}.{process.pid}"


def run(bench, kind, road, count, folder, last):
    """The driver process's counts for count statements on one road, with the last level last."""
    return summary(probe_dump(bench, f"statement:{kind}/", kind, "KELVO_COST_BENCH_PROBE", road, count, folder,
                              ["--cache-sim=yes", "--I1=32768,8,64", "--D1=32768,8,64", f"--LL={last}"]))


def arguments(usage, script):
    """The command's arguments; ends the script with its usage when there are none, or when
    valgrind is missing."""
    if len(sys.argv) < 2:
        sys.exit(usage)
    if shutil.which("valgrind") is None:
        sys.exit(f"{script}: valgrind is not installed (apt-get install valgrind)")
    return sys.argv[1:]


def main():
    given = arguments(__doc__, "engine_cost_cachesim")
    options = [a for a in given if a.startswith("--last-level=")]
    positional = [a for a in given if not a.startswith("--last-level=")]
    if (len(positional) not in (1, 2)) or (len(options) > 1):
        sys.exit(__doc__)
    last = last_level(options[0].split("=", 1)[1] if options else LAST_LEVEL)
    bench = positional[0]
    kinds = positional[1].split(",") if len(positional) > 1 else ["0", "1", "2"]
    # A server process that outlives its driver's may still write into the folder as it goes.
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as folder:
        jobs = {}
        # Every run is a process of its own: they run side by side.
        with ThreadPoolExecutor(max_workers=min(12, os.cpu_count() or 1)) as pool:
            for kind in kinds:
                for road in ("engine", "native"):
                    for count in (SMALL, LARGE):
                        jobs[kind, road, count] = pool.submit(run, bench, kind, road, count, folder, last)
        print(f"last level {last.rsplit(',', 1)[0]} (bytes, ways)")
        print(f"{'kind':>4} {'road':>7} " + " ".join(f"{event:>9}" for event in EVENTS) + "   (per statement)")
        for kind in kinds:
            per = {}
            for road in ("engine", "native"):
                large, small = jobs[kind, road, LARGE].result(), jobs[kind, road, SMALL].result()
                per[road] = {event: (large[event] - small[event]) / (LARGE - SMALL) for event in EVENTS}
                print(f"{kind:>4} {road:>7} " + " ".join(f"{per[road][event]:9.0f}" for event in EVENTS))
            print(f"{kind:>4} {'adds':>7} " + " ".join(f"{per['engine'][e] - per['native'][e]:+9.0f}" for e in EVENTS))
            engine, native = cycles(per["engine"]), cycles(per["native"])
            print(f"{kind:>4} {'cycles':>7} engine {engine:9.0f}  native {native:9.0f}  ratio {engine / native:.3f}")


if __name__ == "__main__":
    main()

"""Writes the order in which the linker lays out the driver library's functions
(cmake/QuarventisODBC32.order): the functions that run for every statement first, next to each
other, the engine's own (those the UseNativeQuery=1 road never runs) in one block and the ones
both roads run in another, each by its instructions per statement.

A statement's code is spread over the library's 20 MB of text, a few functions to a page, and
between two statements the kernel's and the server's work evicts it: every statement fetches its
lines and walks its pages again. Laid out together, the same functions cover some 340 pages
instead of about a thousand. Functions the file does not name (new ones, renamed ones) keep the
compiler's order after the named ones, so a stale file costs speed, never correctness; run this
again after larger changes.

The functions come from the benchmarks' probe modes under callgrind: the statement-cost
benchmark (SELECT 1, the 20-column SELECT, the prepared INSERT, the thread-scaling benchmark's
one-column SELECT) at 20 and at 120 statements, and
the catalog browse at 1 and at 3 browses, each on both roads; a function runs per statement (or
per browse) when the larger count runs it more.

Usage: python3 bench/driver_text_order.py <build> [output]
  <build>: a build folder holding bench/bench_EngineStatementCostBench and
  bench/bench_EngineCatalogBrowseBench; the driver is the build's own library unless
  KELVO_BENCH_DRIVER names another. Output: cmake/QuarventisODBC32.order beside this script's
  folder unless given. Needs valgrind (Debian's package).
"""
import collections
import os
import re
import tempfile
from concurrent.futures import ThreadPoolExecutor

from engine_cost_cachesim import arguments, probe_dump

# (benchmark binary, filter, tag, probe variable, smaller count, larger count)
PROBES = [("bench_EngineStatementCostBench", f"statement:{kind}/", f"statement{kind}", "KELVO_COST_BENCH_PROBE", 20, 120)
          for kind in (0, 1, 2, 3)] + \
         [("bench_EngineCatalogBrowseBench", "", "browse", "KELVO_BROWSE_BENCH_PROBE", 1, 3)]
# A function counts as per statement from one instruction a statement (or browse) on.
MIN_PER_RUN = 1


def self_costs(path, library):
    """Instructions by function (mangled name) of one callgrind dump, the library's functions only.
    Names and objects are numbered at their first mention and referred to by number after; a
    "calls=" line is followed by the call's inclusive cost, which is not the caller's own."""
    names = {}
    objects = {}
    costs = collections.Counter()
    function = None
    in_library = False
    skip = False
    mention = re.compile(r"(c?(?:fn|ob))=\((\d+)\)(?: (.*))?")
    with open(path, errors="replace") as dump:
        for line in dump:
            if skip:
                skip = False
                continue
            match = mention.match(line)
            if match:
                kind, number, name = match.groups()
                table = objects if kind.endswith("ob") else names
                if name:
                    table[number] = name.strip()
                if "ob" == kind:
                    in_library = library in objects.get(number, "")
                elif "fn" == kind:
                    function = names[number]
                continue
            if line.startswith("calls="):
                skip = True
            elif function and in_library and line[:1] in "0123456789+-*":
                fields = line.split()
                if len(fields) >= 2:
                    costs[function] += int(fields[1])
    return costs


def main():
    given = arguments(__doc__, "driver_text_order")
    build = given[0]
    output = given[1] if len(given) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake",
                                                                 "QuarventisODBC32.order")
    driver = os.environ.get("KELVO_BENCH_DRIVER", os.path.join(build, "libQuarventisODBC32.so"))
    os.environ["KELVO_BENCH_DRIVER"] = os.path.abspath(driver)
    library = os.path.basename(driver)
    per_run = {"engine": collections.Counter(), "native": collections.Counter()}
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as folder:
        jobs = {}
        with ThreadPoolExecutor(max_workers=min(12, os.cpu_count() or 1)) as pool:
            for binary, benchmark, tag, variable, small, large in PROBES:
                for road in per_run:
                    for count in (small, large):
                        jobs[tag, road, count] = pool.submit(probe_dump, os.path.join(build, "bench", binary), benchmark, tag,
                                                             variable, road, count, folder, ["--demangle=no"])
        for binary, benchmark, tag, variable, small, large in PROBES:
            for road, counter in per_run.items():
                more = self_costs(jobs[tag, road, large].result(), library)
                fewer = self_costs(jobs[tag, road, small].result(), library)
                for function, cost in more.items():
                    each = (cost - fewer.get(function, 0)) / (large - small)
                    if each >= MIN_PER_RUN:
                        counter[function] += each
    engine, native = per_run["engine"], per_run["native"]
    # A function's cold part (name.cold) stays out: named, it would be moved in among the hot ones.
    hot = [function for function in engine | native if not function.endswith(".cold")]
    engine_only = sorted((f for f in hot if f not in native), key=lambda f: -engine[f])
    shared = sorted((f for f in hot if f in native), key=lambda f: -(engine[f] + native[f]))
    with open(output, "w") as order:
        order.write("# Written by bench/driver_text_order.py: the functions of a statement, in the order the link lays them out.\n")
        for function in engine_only + shared:
            order.write(function + "\n")
    print(f"{output}: {len(engine_only)} functions of the engine's road alone, {len(shared)} of both roads")


if __name__ == "__main__":
    main()

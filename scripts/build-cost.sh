#!/usr/bin/env bash
# Reports what each build directory's last build cost, from its .ninja_log: the
# summed job seconds of product objects, test objects (tests/ and bench/), links and
# everything else (code generation, checks). Every compile is one single-threaded
# job, so the sums are close to CPU seconds; compare runs made the same way
# (cold: empty ccache, fresh build directories).
# Usage: bash scripts/build-cost.sh [build-dir ...]   (default: build build-asan build-tsan)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=("$top/build" "$top/build-asan" "$top/build-tsan")

printf '%-12s %10s %10s %10s %10s %10s %6s\n' build product-s test-s link-s other-s total-s jobs
for d in "${dirs[@]}"; do
  log="$d/.ninja_log"
  [ -f "$log" ] || { printf '%-12s (no .ninja_log)\n' "$d"; continue; }
  # Only the newest record of each output counts: a rebuild replaces the old one.
  awk -v name="$(basename "$d")" '
    /^#/ { next }
    { dur[$4] = ($2 - $1) / 1000.0 }
    END {
      for (out in dur) {
        t = dur[out]; n++
        if (out ~ /\.o$/) {
          if (out ~ /^(tests|bench)\//) test += t; else prod += t
        } else if (out ~ /(\.so(\.[0-9]+)*|\.a)$/ || out ~ /^(tests|bench)\/(test|bench)_[A-Za-z0-9_]+$/ || out ~ /^[A-Za-z0-9_]+$/) {
          link += t
        } else other += t
      }
      printf "%-12s %10.0f %10.0f %10.0f %10.0f %10.0f %6d\n", name, prod, test, link, other, prod + test + link + other, n
    }' "$log"
done

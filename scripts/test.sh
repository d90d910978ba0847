#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: the layer check (scripts/check-layers.py),
# the normal build, the quick start's demo (scripts/run.sh --demo) on it, the
# AddressSanitizer+UndefinedBehaviorSanitizer build, and the concurrent tests under
# ThreadSanitizer. Usage: bash scripts/test.sh
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
source scripts/env.sh

t0=$SECONDS
bash scripts/install-deps.sh
t_install=$((SECONDS - t0))

status=0
summary=()
passed=0
failed=0
# CPU seconds (user + system) of every finished child of this shell so far. The
# builtin must run in this shell, not a subshell, hence the file.
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
# Sets cpu (no command substitution: a subshell would count only its own children).
children_cpu() {
  times >"$cpu_file"
  # Second line, "XmY.YYYs XmY.YYYs": minutes and seconds of user and system time.
  cpu=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] } printf "%.0f", t }' "$cpu_file")
}
run_build() {  # <dir> <sanitizer> <build target> <ctest args...>
  local dir=$1 san=$2 target=$3; shift 3
  local b0=$SECONDS c0 c1 c2
  children_cpu; c0=$cpu
  mkdir -p "$dir"
  cmake -S . -B "$dir" -G Ninja -DKELVO_SANITIZE="$san" >"$dir/configure.log" 2>&1 \
    || { cat "$dir/configure.log"; summary+=("$dir: configure failed"); return 1; }
  cmake --build "$dir" --target "$target" -j "$KELVO_JOBS" \
    || { summary+=("$dir: build failed after $((SECONDS - b0)) s"); return 1; }
  local b1=$SECONDS
  children_cpu; c1=$cpu
  local rc=0
  # PIPESTATUS is read before anything else runs: after "|| true" it would hold true's.
  set +e
  ctest --test-dir "$dir" --output-on-failure -j "$KELVO_JOBS" "$@" 2>&1 | tee "$dir/ctest.log"
  rc=${PIPESTATUS[0]}
  set -e
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$dir/ctest.log" | tail -n1 || true)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
  children_cpu; c2=$cpu
  summary+=("$dir: build $((b1 - b0)) s ($((c1 - c0)) CPU-s), tests $((SECONDS - b1)) s ($((c2 - c1)) CPU-s), ${line:-no tests}")
  # The names of the tests that failed go into the summary too: the summary is what a reader of a
  # long log's tail sees first.
  local name
  while IFS= read -r name; do
    summary+=("  $dir failed:$name")
  done < <(sed -n '/^The following tests FAILED:/,/^[^[:space:]]/{/^[[:space:]]/p}' "$dir/ctest.log")
  return $rc
}

# The layer check first: it reads the README's layer table and every include, in a second.
if python3 scripts/check-layers.py; then
  summary+=("check-layers: passed")
else
  summary+=("check-layers: FAILED (an include runs against the README's layer table)")
  status=1
fi
run_build build "" all || status=1
# The README's quick start without Java, on the normal build: the driver loaded by the driver
# manager, its message files, and the README's three rows through isql, prepared and direct.
d0=$SECONDS
if bash scripts/run.sh --demo 2>&1 | tee build/run-demo.log &&
   [ "$(grep -cxF -e '1|Zürich|12.5|2026-12-17' -e '2||0.25|2026-01-01' -e '3|北京||' build/run-demo.log)" -eq 6 ]; then
  summary+=("run.sh --demo: passed in $((SECONDS - d0)) s")
else
  summary+=("run.sh --demo: FAILED after $((SECONDS - d0)) s (build/run-demo.log)")
  status=1
fi
run_build build-asan address all || status=1
# ThreadSanitizer builds only the programs of concurrent code.
run_build build-tsan thread kelvo_concurrent_tests -L concurrent --no-tests=ignore || status=1

echo
echo "dependencies: ${t_install} s"
for line in "${summary[@]}"; do echo "$line"; done
children_cpu
echo "total time: $((SECONDS - t0)) s, $cpu CPU-s (user + system)"
echo "$passed passed, $failed failed"
exit $status

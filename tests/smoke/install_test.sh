#!/usr/bin/env bash
# The installed driver stands on its own: `cmake --install` into a scratch prefix, registered with
# `odbcinst -i -d` in a scratch unixODBC configuration, loaded by isql with the build's Arrow
# environment and the build tree hidden, answers the demo table's rows from the service test
# server, prepared and directly; so does a copy of the prefix in another folder, the original
# removed, once its own quarventis-register has registered it. The installed files name no folder
# of the build (readelf), carry no debug information of their own and link to the files that
# hold it, full and compressed; Setupdesk32 links the driver library rather than a copy of it.
#
# Usage: install_test.sh <build dir> <service test server program> <scenario file> <Arrow library dir>
set -euo pipefail
build=$1 server_program=$2 scenario=$3 arrow_dir=$4
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install test: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
driver="$prefix/lib/libQuarventisODBC32.so"
[ -f "$driver" ] || fail "no driver library at $driver"
compgen -G "$prefix/lib/libarrow.so.*" >/dev/null || fail "the Arrow library was not installed beside the driver"
compgen -G "$prefix/lib/en-US/*.xml" >/dev/null || fail "no message files beside the driver"
[ -x "$prefix/bin/Setupdesk32" ] || fail "Setupdesk32 was not installed"
[ -x "$prefix/bin/quarventis-register" ] || fail "quarventis-register was not installed"

# No installed file names the build: its RUNPATH is relative to the file.
real_build=$(cd "$build" && pwd -P)
real_source=$(cd "$source_dir" && pwd -P)
for file in "$driver" "$prefix/bin/Setupdesk32" "$prefix"/lib/libarrow.so.*; do
  dyn=$(readelf -d "$file")
  runpath=$(sed -n 's/.*(RUNPATH)[^[]*\[\(.*\)\]/\1/p; s/.*(RPATH)[^[]*\[\(.*\)\]/\1/p' <<<"$dyn")
  IFS=: read -r -a entries <<<"$runpath"
  for entry in "${entries[@]}"; do
    case "$entry" in
      '$ORIGIN' | '$ORIGIN/'*) ;;
      *) fail "$(basename "$file") has the run path entry '$entry' (RUNPATH '$runpath')" ;;
    esac
  done
  if grep -qF -e "$real_build" -e "$real_source" -e "$build" -e "$source_dir" <<<"$dyn"; then
    fail "$(basename "$file") names a build path: $dyn"
  fi
done

# The debug information lies apart, where the debug link sends a debugger.
for file in "$driver" "$prefix/bin/Setupdesk32"; do
  name=$(basename "$file")
  sections=$(readelf -S -W "$file")
  grep -q '\.debug_info' <<<"$sections" && fail "$name still carries its debug information"
  grep -q '\.gnu_debuglink' <<<"$sections" || fail "$name has no debug link"
  link=$(readelf -p .gnu_debuglink "$file" | sed -n 's/^ *\[ *0\] *//p')
  [ "$link" = "$name.debug" ] || fail "$name links to '$link', not $name.debug"
  debug="$(dirname "$file")/.debug/$name.debug"
  [ -f "$debug" ] || fail "no debug file at $debug"
  readelf -S -W "$debug" >"$work/debug-sections"
  grep -q '\.debug_info' "$work/debug-sections" || fail "$debug holds no debug information"
  # Compressed: the section's flags carry C.
  grep -Eq '\.debug_info .* [A-Z]*C[A-Z]* +[0-9]+ +[0-9]+ +[0-9]+$' "$work/debug-sections" ||
    fail "the debug information in $debug is not compressed: $(grep '\.debug_info' "$work/debug-sections")"
done
# The driver's debug information is full, not line tables alone: it describes parameters and
# local variables, which a debugger shows for a user's core file.
readelf --debug-dump=abbrev "$prefix/lib/.debug/libQuarventisODBC32.so.debug" >"$work/debug-abbrev" 2>/dev/null || true
grep -q 'DW_TAG_formal_parameter' "$work/debug-abbrev" && grep -q 'DW_TAG_variable' "$work/debug-abbrev" ||
  fail "the driver's debug information describes no parameters or variables (line tables only?)"
# One copy of the driver's code: Setupdesk32 links the driver library instead of carrying it.
readelf -d "$prefix/bin/Setupdesk32" | grep -qF '[libQuarventisODBC32.so]' ||
  fail "Setupdesk32 does not link the driver library"

# The service test server runs from the build; only the driver's side is hidden below.
"$server_program" "$scenario" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
port=
for _ in $(seq 1 1500); do
  port=$(sed -n 's/^listening \([0-9][0-9]*\)$/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.err" >&2; fail "the service test server ended"; }
  sleep 0.02
done
[ -n "$port" ] || fail "the service test server did not start"

# A scratch unixODBC configuration, the driver registered from the installed entry.
cfg="$work/odbc"
mkdir -p "$cfg" "$work/config"
mkdir -m 0700 "$work/config/kelvo"
: >"$cfg/odbcinst.ini"
printf '[demo]\nDriver=Quarventis\nHost=127.0.0.1\nPort=%s\nAuthMech=0\nThriftTransport=0\n' "$port" >"$cfg/odbc.ini"
export ODBCSYSINI="$cfg" ODBCINSTINI=odbcinst.ini ODBCINI="$cfg/odbc.ini" XDG_CONFIG_HOME="$work/config"
odbcinst -i -d -f "$prefix/share/quarventis/odbcinst.ini" >"$work/odbcinst.log" 2>&1 ||
  { cat "$work/odbcinst.log"; fail "odbcinst could not register the driver"; }
grep -qxF "Driver=$driver" "$cfg/odbcinst.ini" || { cat "$cfg/odbcinst.ini"; fail "odbcinst.ini does not name the installed driver"; }

# The build's Arrow environment and the build tree hidden from the driver: an empty folder over
# each, in a mount namespace of isql's own. Where no mount namespace can be made, the check of the
# run paths above stands for it.
empty="$work/empty"
mkdir -p "$empty"
hide=()
if unshare --mount true 2>/dev/null; then
  hide=(unshare --mount sh -c 'mount --bind "$1" "$2" && mount --bind "$1" "$3" && shift 3 && exec "$@"' sh
        "$empty" "$arrow_dir" "$real_build")
else
  echo "install test: no mount namespace here; the build's folders stay visible" >&2
fi
expected=$'1|Zürich|12.5|2026-12-17\n2||0.25|2026-01-01\n3|北京||'
demo_rows() {  # <what is tested>
  local mode flags out rows
  for mode in prepared direct; do
    flags=(-b -v -d'|')
    [ "$mode" = direct ] && flags+=(-e)
    out=$(echo "select id, name, price, day from demo" | "${hide[@]}" isql demo "${flags[@]}" 2>&1) ||
      fail "isql ($mode, $1) failed: $out"
    if grep -Eq '^\[ISQL\]ERROR|^\[(0[02-9A-Z]|[1-9A-Z][0-9A-Z])[0-9A-Z]{3}\]' <<<"$out"; then
      fail "isql ($mode, $1) reported an error: $out"
    fi
    rows=$(grep -E '^[0-9]\|' <<<"$out" || true)
    [ "$rows" = "$expected" ] || fail "isql ($mode, $1) answered:
$out"
  done
}
demo_rows "the installed driver"
echo "install test: the installed driver answered the demo rows, prepared and direct"

# A copy of the prefix in another folder, the original gone: its registration step writes the
# entry with the copy's path, and the copy answers the same rows.
copy="$work/elsewhere/quarventis"
mkdir -p "$work/elsewhere"
cp -a "$prefix" "$copy"
rm -rf "$prefix"
: >"$cfg/odbcinst.ini"
"$copy/bin/quarventis-register" >"$work/register.log" 2>&1 ||
  { cat "$work/register.log"; fail "the copy's quarventis-register could not register the driver"; }
copied_driver=$(cd "$copy/lib" && pwd -P)/libQuarventisODBC32.so
grep -qxF "Driver=$copied_driver" "$cfg/odbcinst.ini" ||
  { cat "$cfg/odbcinst.ini"; fail "odbcinst.ini does not name the copied driver $copied_driver"; }
demo_rows "a copied prefix"
# The copy's Setupdesk32 runs on the copy's driver library: Cancel ends it with 0, OK with 1.
mkdir -p "$work/machine"
for answer in "2 0" "1 1"; do
  read -r button code <<<"$answer"
  rc=0
  printf 'click %s\n' "$button" | KELVO_SYSTEM_CONFIG_DIR="$work/machine" "${hide[@]}" "$copy/bin/Setupdesk32" \
    >"$work/setupdesk32.out" 2>&1 || rc=$?
  [ "$rc" = "$code" ] || { cat "$work/setupdesk32.out"; fail "the copy's Setupdesk32 ended with $rc after 'click $button', not $code"; }
done
echo "install test: a copy of the prefix, registered by its own quarventis-register, answered the demo rows"

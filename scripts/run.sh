#!/usr/bin/env bash
# Sets everything up, builds the driver library, loads it as a driver manager would, and runs
# real SQL through it end to end: a local Spark Thrift server (from the project environment's
# pyspark, on Java) runs behind the service test server, which answers the driver as the
# service does (Arrow batches, direct results) and forwards every statement to Spark; the
# driver is registered in a temporary unixODBC configuration, and isql creates a table,
# fills it and reads it back (prepared, then directly). Every process it starts is stopped
# and every file it writes removed when it ends, however it ends.
#
# Usage: bash scripts/run.sh [--demo] [--serve]
#   --demo   no Spark: the service test server serves a small demo table of its own, and isql
#            runs a SELECT on it.
#   --serve  then keeps the server (and Spark) running until interrupted, and prints the
#            connection string and the environment an application needs to reach it: export
#            that environment in another shell and run, for example, the README's pyodbc
#            example. Ctrl-C (or the server's own end) stops every process it started.
# It ends non-zero when a step fails, isql's statements included.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

mode=spark
serve=
usage="usage: bash scripts/run.sh [--demo] [--serve]"
for arg in "$@"; do
  case "$arg" in
    --demo) mode=demo ;;
    --serve) serve=1 ;;
    -h | --help)
      sed -n '2,20p' "$0" | sed -n '/^#/!q; s/^# \{0,1\}//p'
      exit 0
      ;;
    *)
      echo "run: unknown option '$arg' ($usage)" >&2
      exit 2
      ;;
  esac
done

source scripts/env.sh
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target QuarventisODBC32 kelvo_load_driver kelvo_service_test_server_program -j "$KELVO_JOBS"
./build/tests/smoke/kelvo_load_driver "$top/build/libQuarventisODBC32.so"

cfg=$(mktemp -d)
server_pid=
spark_state="$cfg/spark"
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [ -f "$spark_state/binary.pid" ]; then
    tests/fixtures/spark-thrift-server.sh stop "$spark_state" binary >/dev/null
  fi
  rm -rf "$cfg"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# What the service test server answers: the demo table, or everything forwarded to Spark. It
# binds port 0 itself and prints "listening <port>".
if [ "$mode" = spark ]; then
  spark_note=" and Spark"
  echo "run: starting a local Spark Thrift server (this takes a while)"
  tests/fixtures/spark-thrift-server.sh start "$spark_state" binary "$top/.deps/venv/bin/python"
  if [ -f "$spark_state/binary.skip" ]; then
    echo "run: no Spark Thrift server here: $(cat "$spark_state/binary.skip"); 'bash scripts/run.sh --demo' runs without one" >&2
    exit 1
  fi
  cat >"$cfg/scenario.json" <<EOF
{"serverVersion": "$(cat "$spark_state/binary.version")", "protocol": 42249,
 "forwardPort": $(cat "$spark_state/binary.port"), "scenarios": []}
EOF
else
  # The SQL engine looks the table up in the catalog before it writes the server's text, so
  # the catalog holds the demo table; the scenarios answer the SELECT as the engine writes it
  # and as written (UseNativeQuery=1), and the column probe ("... LIMIT 0") with the columns.
  cp tests/fixtures/demo-scenario.json "$cfg/scenario.json"
fi
./build/tests/ServiceTestServer/kelvo_service_test_server_program "$cfg/scenario.json" >"$cfg/server.out" &
server_pid=$!
port=
while [ -z "$port" ]; do
  port=$(sed -n 's/^listening \([0-9][0-9]*\)$/\1/p' "$cfg/server.out")
  [ -n "$port" ] || kill -0 "$server_pid" 2>/dev/null || { echo "run: the service test server ended" >&2; exit 1; }
  [ -n "$port" ] || sleep 0.02
done

# The driver and a data source for the server, with the driver's messages and its logs in
# the temporary folder. The messages are every file the build puts beside the library (a
# folder per locale), so whichever part of the driver raises an error finds its text. The
# driver keeps its data-protection key in $XDG_CONFIG_HOME/kelvo and refuses that folder
# when others may read it.
mkdir -p "$cfg/config" "$cfg/logs" "$cfg/messages"
mkdir -m 0700 "$cfg/config/kelvo"
for locale_dir in build/[a-z][a-z]-[A-Z][A-Z]/; do
  if [ -d "$locale_dir" ]; then cp -R "${locale_dir%/}" "$cfg/messages/"; fi
done
if ! compgen -G "$cfg/messages/*/ODBCMessages.xml" >/dev/null; then
  echo "run: no message files beside the driver library in $top/build" >&2
  exit 1
fi
printf '[SOFTWARE\\Kelvo\\Kelvo Quarventis ODBC Driver\\Driver]\nLogLevel=4\nLogPath=%s/logs/\nERRORMESSAGESPATH=%s/messages/\n' \
  "$cfg" "$cfg" >"$cfg/config/kelvo/registry.ini"
printf '[Quarventis]\nDriver=%s\nSetup=%s\n' "$top/build/libQuarventisODBC32.so" "$top/build/libQuarventisODBC32.so" >"$cfg/odbcinst.ini"
printf '[demo]\nDriver=Quarventis\nHost=127.0.0.1\nPort=%s\nAuthMech=0\nThriftTransport=0\n' "$port" >"$cfg/odbc.ini"
export ODBCSYSINI="$cfg" ODBCINSTINI=odbcinst.ini ODBCINI="$cfg/odbc.ini" XDG_CONFIG_HOME="$cfg/config"

# isql on the data source, with the statements of standard input and the given options. isql
# ends with 0 after a failed statement too, so its output decides: an "[ISQL]ERROR" line or a
# diagnostic whose SQLSTATE is not a warning (class 01) fails the run.
run_isql() {
  local out status=0
  out=$(isql demo -b -v -d'|' "$@" 2>&1) || status=$?
  if [ -n "$out" ]; then printf '%s\n' "$out"; fi
  if [ "$status" -ne 0 ] || grep -Eq '^\[ISQL\]ERROR|^\[(0[02-9A-Z]|[1-9A-Z][0-9A-Z])[0-9A-Z]{3}\]' <<<"$out"; then
    echo "run: isql reported an error" >&2
    exit 1
  fi
}

if [ "$mode" = spark ]; then
  echo "isql: CREATE, INSERT and SELECT through the driver on Spark (prepared)"
  run_isql <<'EOF'
DROP TABLE IF EXISTS demo
CREATE TABLE demo (id INT, name STRING, price DOUBLE, day DATE) USING parquet
INSERT INTO demo VALUES (1, 'Zürich', 12.5, DATE'2026-12-17'), (2, NULL, 0.25, DATE'2026-01-01'), (3, '北京', NULL, NULL)
SELECT id, name, price, day FROM demo ORDER BY id
EOF
  echo "isql: the same SELECT executed directly"
  echo "SELECT id, name, price, day FROM demo ORDER BY id" | run_isql -e
else
  echo "isql: SELECT through the driver (prepared)"
  echo "select id, name, price, day from demo" | run_isql
  echo "isql: the same SELECT executed directly"
  echo "select id, name, price, day from demo" | run_isql -e
fi

if [ -n "$serve" ]; then
  connection="Driver=Quarventis;Host=127.0.0.1;Port=$port;AuthMech=0;ThriftTransport=0"
  cat <<EOF

run: serving until interrupted (Ctrl-C stops the service test server${spark_note:-})
Connection string: $connection
In another shell, to reach it through unixODBC (isql, pyodbc, ...):
export ODBCSYSINI='$cfg' ODBCINSTINI=odbcinst.ini ODBCINI='$cfg/odbc.ini' XDG_CONFIG_HOME='$cfg/config' QUARVENTIS_CONNECTION='$connection'
EOF
  # Returns when the server ends by itself; Ctrl-C ends the script through its trap. Either way
  # the cleanup stops everything this script started.
  status=0
  wait "$server_pid" || status=$?
  server_pid=
  echo "run: the service test server ended (status $status)" >&2
  exit 1
fi

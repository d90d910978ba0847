#!/usr/bin/env bash
# Sets everything up, builds the driver library, loads it as a driver manager would, and runs
# real SQL through it end to end: a local Spark Thrift server (from the project environment's
# pyspark, on Java) runs behind the service test server, which answers the driver as the
# service does (Arrow batches, direct results) and forwards every statement to Spark; the
# driver is registered in a temporary unixODBC configuration, and isql creates a table,
# fills it and reads it back (prepared, then directly). Every process it starts is stopped
# and every file it writes removed when it ends, however it ends.
#
# Usage: bash scripts/run.sh [--demo]
#   --demo  no Spark: the service test server serves a small demo table of its own, and isql
#           runs a SELECT on it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

mode=spark
case "${1:-}" in
  "") ;;
  --demo) mode=demo ;;
  -h | --help)
    sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
  *)
    echo "run: unknown option '$1' (usage: bash scripts/run.sh [--demo])" >&2
    exit 2
    ;;
esac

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
  cat >"$cfg/scenario.json" <<EOF
{"serverVersion": "3.5.0", "protocol": 42249,
 "scenarios": [{"pattern": "select id, name, price, day from demo",
   "columns": [{"name": "id", "type": "INT"}, {"name": "name", "type": "STRING"},
               {"name": "price", "type": "DOUBLE"}, {"name": "day", "type": "DATE"}],
   "rows": [["1", "Zürich", "12.5", "2026-12-17"], ["2", null, "0.25", "2026-01-01"],
            ["3", "北京", null, null]]}]}
EOF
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
# the temporary folder.
mkdir -p "$cfg/config/kelvo" "$cfg/logs" "$cfg/messages/en-US"
cp Core/Resources/Messages/en-US/FeldspireMessages.xml \
   shared-thriftextension/Resources/Messages/en-US/ThriftExtensionMessages.xml \
   shared-driversupport/Resources/Messages/en-US/DSMessages.xml \
   ODBC/Resources/Messages/en-US/*.xml "$cfg/messages/en-US/"
printf '[SOFTWARE\\Kelvo\\Kelvo Quarventis ODBC Driver\\Driver]\nLogLevel=4\nLogPath=%s/logs/\nERRORMESSAGESPATH=%s/messages/\n' \
  "$cfg" "$cfg" >"$cfg/config/kelvo/registry.ini"
printf '[Quarventis]\nDriver=%s\nSetup=%s\n' "$top/build/libQuarventisODBC32.so" "$top/build/libQuarventisODBC32.so" >"$cfg/odbcinst.ini"
printf '[demo]\nDriver=Quarventis\nHost=127.0.0.1\nPort=%s\nAuthMech=0\nThriftTransport=0\n' "$port" >"$cfg/odbc.ini"
export ODBCSYSINI="$cfg" ODBCINSTINI=odbcinst.ini ODBCINI="$cfg/odbc.ini" XDG_CONFIG_HOME="$cfg/config"

if [ "$mode" = spark ]; then
  echo "isql: CREATE, INSERT and SELECT through the driver on Spark (prepared)"
  isql demo -b -v -d'|' <<'EOF'
DROP TABLE IF EXISTS demo
CREATE TABLE demo (id INT, name STRING, price DOUBLE, day DATE) USING parquet
INSERT INTO demo VALUES (1, 'Zürich', 12.5, DATE'2026-12-17'), (2, NULL, 0.25, DATE'2026-01-01'), (3, '北京', NULL, NULL)
SELECT id, name, price, day FROM demo ORDER BY id
EOF
  echo "isql: the same SELECT executed directly"
  echo "SELECT id, name, price, day FROM demo ORDER BY id" | isql demo -b -v -e -d'|'
else
  echo "isql: SELECT through the driver (prepared)"
  echo "select id, name, price, day from demo" | isql demo -b -v -d'|'
  echo "isql: the same SELECT executed directly"
  echo "select id, name, price, day from demo" | isql demo -b -v -e -d'|'
fi

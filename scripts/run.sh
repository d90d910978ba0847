#!/usr/bin/env bash
# Sets everything up, builds the driver library, loads it as a driver manager would, and runs
# SQL through it end to end: the service test server serves a small demo table on a loopback
# port, the driver is registered in a temporary unixODBC configuration, and isql connects,
# runs a SELECT (prepared, then directly) and disconnects.
# Usage: bash scripts/run.sh
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
source scripts/env.sh
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target QuarventisODBC32 kelvo_load_driver kelvo_service_test_server_program -j "$KELVO_JOBS"
./build/tests/smoke/kelvo_load_driver "$top/build/libQuarventisODBC32.so"

cfg=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$cfg"
}
trap cleanup EXIT

# The demo table, served on a free loopback port.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$cfg/scenario.json" <<EOF
{"port": $port, "serverVersion": "3.5.0", "protocol": 42249,
 "scenarios": [{"pattern": "select id, name, price, day from demo",
   "columns": [{"name": "id", "type": "INT"}, {"name": "name", "type": "STRING"},
               {"name": "price", "type": "DOUBLE"}, {"name": "day", "type": "DATE"}],
   "rows": [["1", "Zürich", "12.5", "2026-12-17"], ["2", null, "0.25", "2026-01-01"],
            ["3", "北京", null, null]]}]}
EOF
./build/tests/ServiceTestServer/kelvo_service_test_server_program "$cfg/scenario.json" &
server_pid=$!
for _ in $(seq 1 250); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    break
  fi
  kill -0 "$server_pid" 2>/dev/null || { echo "run: the service test server ended" >&2; exit 1; }
  sleep 0.02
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
printf '[Quarventis]\nDriver=%s\n' "$top/build/libQuarventisODBC32.so" >"$cfg/odbcinst.ini"
printf '[demo]\nDriver=Quarventis\nHost=127.0.0.1\nPort=%s\nAuthMech=0\nThriftTransport=0\n' "$port" >"$cfg/odbc.ini"
export ODBCSYSINI="$cfg" ODBCINSTINI=odbcinst.ini ODBCINI="$cfg/odbc.ini" XDG_CONFIG_HOME="$cfg/config"

echo "isql: SELECT through the driver (prepared)"
echo "select id, name, price, day from demo" | isql demo -b -v -d'|'
echo "isql: the same SELECT executed directly"
echo "select id, name, price, day from demo" | isql demo -b -v -e -d'|'

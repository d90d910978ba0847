#!/usr/bin/env bash
# Sets everything up, builds the driver library and loads it as a driver manager would.
# Until the driver can connect to a server, it also registers the test data source (the
# same ODBC layer over a scripted data source) in a temporary configuration and connects
# to it through unixODBC: with isql, then reading SQLGetInfo answers.
# Usage: bash scripts/run.sh
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
source scripts/env.sh
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target QuarventisODBC32 kelvo_load_driver kelvo_e2e_datasource kelvo_e2e_app -j "$KELVO_JOBS"
./build/tests/smoke/kelvo_load_driver "$top/build/libQuarventisODBC32.so"

cfg=$(mktemp -d)
trap 'rm -rf "$cfg"' EXIT
mkdir -p "$cfg/config/kelvo" "$cfg/logs"
cp -r ODBC/Resources/Messages "$cfg/messages"
printf '[SOFTWARE\\Kelvo\\Driver]\nLogLevel=4\nLogPath=%s/logs/\nERRORMESSAGESPATH=%s/messages/\n' "$cfg" "$cfg" \
  >"$cfg/config/kelvo/registry.ini"
printf '[KelvoE2E]\nDriver=%s\n' "$top/build/tests/e2e/libkelvo_e2e_datasource.so" >"$cfg/odbcinst.ini"
printf '[e2e]\nDriver=KelvoE2E\nRequired=UID,PWD\nPassword=demo\n' >"$cfg/odbc.ini"
export ODBCSYSINI="$cfg" ODBCINSTINI=odbcinst.ini ODBCINI="$cfg/odbc.ini" XDG_CONFIG_HOME="$cfg/config"
echo "isql: connecting to the test data source"
isql e2e demo demo -b -v </dev/null
echo "isql: connected and disconnected"
./build/tests/e2e/kelvo_e2e_app info "DSN=e2e;UID=demo;PWD=demo"

#!/usr/bin/env bash
# Sets everything up, builds the driver library and loads it as a driver manager would.
# Usage: bash scripts/run.sh
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
source scripts/env.sh
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target QuarventisODBC32 kelvo_load_driver -j "$KELVO_JOBS"
./build/tests/smoke/kelvo_load_driver "$top/build/libQuarventisODBC32.so"

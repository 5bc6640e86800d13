#!/usr/bin/env bash
# Launch to window shown: the program against a bare winelib window program, in turns
# in one run (see startup_bench.cpp). Run: bench/startup.sh  (after scripts/build.sh)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
source "$top/scripts/test_session.sh"
trap end_test_session EXIT
start_test_session
echo "load before: $(uptime)"
wine "$build/bench/startup_bench.exe.so"
echo "load after: $(uptime)"

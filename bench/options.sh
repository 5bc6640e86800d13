#!/usr/bin/env bash
# Opening the Options dialog filled, against the bare dialog resource, in one run
# (see options_bench.cpp), on a headless display. Run: bench/options.sh  (after scripts/build.sh)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
source "$top/scripts/test_session.sh"
trap end_test_session EXIT
start_test_session
export WINEDLLPATH=$build
echo "load before: $(uptime)"
wine "$build/bench/options_bench.exe.so" --benchmark_repetitions=3 "$@"
echo "load after: $(uptime)"

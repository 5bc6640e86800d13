#!/usr/bin/env bash
# The effects chain over a whole file, every group doing real work (see
# effects_chain_bench.cpp). Run: bench/effects_chain.sh [SECONDS] [ROUNDS]
# (after scripts/build.sh effects_chain_bench).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
source "$top/scripts/test_session.sh"
trap 'end_test_session' EXIT
start_test_session
export WINEDLLPATH=$build
echo "load before: $(uptime)"
wine "$build/bench/effects_chain_bench.exe.so" "$@"
echo "load after: $(uptime)"

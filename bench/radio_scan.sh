#!/usr/bin/env bash
# The radio scanners against Python's json module on a 100-station and a 5 MB
# radio-browser answer, in one run (see radio_scan_bench.cpp for what is timed).
# Run: bench/radio_scan.sh  (after scripts/build.sh)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
work=$(mktemp -d /tmp/quorvelline-bench.XXXXXX)
source "$top/scripts/test_session.sh"
trap 'end_test_session; rm -rf "$work"' EXIT
start_test_session
export WINEDLLPATH=$build
echo "load before: $(uptime)"
wine "$build/bench/radio_scan_bench.exe.so" "$work"
echo "load after: $(uptime)"

#!/usr/bin/env bash
# From a real key to its line in the speech transcript, median of 200: Tab in Options to
# the READ line against the volume keys to SPEAK with the reader on and off (see
# focus_reader_bench.cpp). Run: bench/focus_reader.sh (after scripts/build.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
work=$(mktemp -d /tmp/quorvelline-bench.XXXXXX)
source "$top/scripts/test_session.sh"
trap 'end_test_session; rm -rf "$work"' EXIT
start_test_session
export WINEDLLPATH=$build
echo "load before: $(uptime)"
wine "$build/bench/focus_reader_bench.exe.so" "Z:${build//\//\\}\\Quorvelline.exe.so" "Z:${work//\//\\}"
echo "load after: $(uptime)"

#!/usr/bin/env bash
# From posting an effect key's command to its line in the speech transcript, median of
# 200, against the transport's volume keys in turns in one run (see
# effect_announce_bench.cpp). Run: bench/effect_announce.sh (after scripts/build.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
work=$(mktemp -d /tmp/quorvelline-bench.XXXXXX)
source "$top/scripts/test_session.sh"
trap 'end_test_session; rm -rf "$work"' EXIT
start_test_session
export WINEDLLPATH=$build
echo "load before: $(uptime)"
wine "$build/bench/effect_announce_bench.exe.so" "Z:${build//\//\\}\\Quorvelline.exe.so" "Z:${work//\//\\}"
echo "load after: $(uptime)"

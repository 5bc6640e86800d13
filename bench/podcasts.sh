#!/usr/bin/env bash
# The podcast feed parser against ElementTree on a 5,000-item 5 MB feed, and three
# parallel 50 MB downloads against curl, in one run (see podcasts_bench.cpp).
# Run: bench/podcasts.sh  (after scripts/build.sh)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
work=$(mktemp -d /tmp/quorvelline-bench.XXXXXX)
source "$top/scripts/test_session.sh"
trap 'end_test_session; rm -rf "$work"' EXIT
start_test_session
export WINEDLLPATH=$build
echo "load before: $(uptime)"
wine "$build/bench/podcasts_bench.exe.so" "$work"
echo "load after: $(uptime)"

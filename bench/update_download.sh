#!/usr/bin/env bash
# The update download against curl + sha256sum on a 100 MB asset from a local server
# (see update_download_bench.cpp). Run: bench/update_download.sh (after scripts/build.sh)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
source "$top/scripts/test_session.sh"
trap 'end_test_session' EXIT
start_test_session
export WINEDLLPATH=$build
echo "load before: $(uptime)"
wine "$build/bench/update_download_bench.exe.so"
echo "load after: $(uptime)"

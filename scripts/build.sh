#!/usr/bin/env bash
# Configures (once) and builds the program, the tests and the benchmarks, or only the
# targets named (QUORVELLINE_BUILD_JOBS sets the number of compilers at once).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=winegcc CXX=wineg++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"${QUORVELLINE_BUILD_JOBS:-$(nproc)}" -- --no-print-directory "$@"

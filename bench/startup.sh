#!/usr/bin/env bash
# Launch to window shown: the program against a bare winelib window program, in turns
# in one run (see startup_bench.cpp). The system's audio output is what Wine's default
# driver list finds in the test session: no PulseAudio server here, so after the pulse
# driver fails to connect the ALSA driver opens ALSA's null device (scripts/test_session.sh).
# Run: bench/startup.sh  (after scripts/build.sh)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
source "$top/scripts/test_session.sh"
trap end_test_session EXIT
start_test_session
# The wrapper DLLs are found as in an install of the program (a child takes this from
# the Unix environment, not from the block it is given).
export WINEDLLPATH=$build
echo "load before: $(uptime)"
wine "$build/bench/startup_bench.exe.so"
echo "load after: $(uptime)"

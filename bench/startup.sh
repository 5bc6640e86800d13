#!/usr/bin/env bash
# Launch to window shown: the program against a bare winelib window program, in turns
# in one run (see startup_bench.cpp). The system's audio output is what Wine's default
# driver list finds in the test session: no PulseAudio server here, so after the pulse
# driver fails to connect the ALSA driver opens ALSA's null device (scripts/test_session.sh).
# Run: bench/startup.sh  (after scripts/build.sh)
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/startup_bench.exe.so"
echo "load after: $(uptime)"

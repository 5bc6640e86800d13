#!/usr/bin/env bash
# The Signalsmith processor's sound and speed beside `rubberband` (default and -3) in one
# run (bench/stretch_quality.h, then the stretch rounds of signal_engines_bench.cpp): tones,
# transients, level and length, then rhythm (hats, a kick, a drum loop) through every
# tempo processor and Speedy's length on speech and music (bench/stretch_rhythm.h), with
# the machine's load before and after. Run: bench/stretch_quality.sh [ROUNDS [SECTION...]]
# (sections: partials, transients, level, duration, rhythm, speedy; after
# scripts/build.sh signal_engines_bench; rubberband-cli, espeak-ng and sox installed).
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/signal_engines_bench.exe.so" quality "$@"
echo "load after: $(uptime)"

#!/usr/bin/env bash
# The tempo processors beside their command-line peers (see audio_tempo_bench.cpp), with
# the machine's load before and after. Run: bench/audio_tempo.sh [--rounds N] [TEXT...]
# (after scripts/build.sh audio_tempo_bench).
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/audio_tempo_bench.exe.so" "$@"
echo "load after: $(uptime)"

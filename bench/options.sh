#!/usr/bin/env bash
# Opening the Options dialog filled, against the bare dialog resource, in one run
# (see options_bench.cpp), on a headless display. Run: bench/options.sh  (after scripts/build.sh)
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/options_bench.exe.so" --benchmark_repetitions=3 "$@"
echo "load after: $(uptime)"

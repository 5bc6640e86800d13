#!/usr/bin/env bash
# Download All's plan and enqueue at 5,000 and 50,000 episodes beside the floor and the
# earlier pairwise enqueue, in one run (see download_all_bench.cpp).
# Run: bench/download_all.sh  (after scripts/build.sh)
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/download_all_bench.exe.so"
echo "load after: $(uptime)"

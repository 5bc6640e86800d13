#!/usr/bin/env bash
# The effects chain over a whole file, every group doing real work (see
# effects_chain_bench.cpp). Run: bench/effects_chain.sh [SECONDS] [ROUNDS]
# (after scripts/build.sh effects_chain_bench).
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/effects_chain_bench.exe.so" "$@"
echo "load after: $(uptime)"

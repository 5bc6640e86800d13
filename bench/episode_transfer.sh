#!/usr/bin/env bash
# An episode's transfer over the client's own plain-http connection against the same read
# through WinHTTP and curl, with a length and in chunks (see episode_transfer_bench.cpp).
# Run: bench/episode_transfer.sh  (after scripts/build.sh)
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/episode_transfer_bench.exe.so"
echo "load after: $(uptime)"

#!/usr/bin/env bash
# The podcast feed parser against ElementTree on a 5,000-item 5 MB feed, and three
# parallel 50 MB downloads against curl, in one run (see podcasts_bench.cpp).
# Run: bench/podcasts.sh  (after scripts/build.sh)
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/podcasts_bench.exe.so" "$work"
echo "load after: $(uptime)"

#!/usr/bin/env bash
# The radio scanners against Python's json module on a 100-station and a 5 MB
# radio-browser answer, in one run (see radio_scan_bench.cpp for what is timed).
# Run: bench/radio_scan.sh  (after scripts/build.sh)
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/radio_scan_bench.exe.so" "$work"
echo "load after: $(uptime)"

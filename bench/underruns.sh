#!/usr/bin/env bash
# Gaps in the sound over SECONDS (default 600) of playback through the system's output
# while every core is busy: a load of twice the cores (busy shell loops at the usual
# priority) runs beside bench/underrun_bench.cpp, which counts the gaps at the device.
# Run: bench/underruns.sh [SECONDS]  (after scripts/build.sh underrun_bench)
source "$(dirname "$0")/session.sh"
seconds=${1:-600}
start_bench_session
load=()
stop_load() { for pid in "${load[@]}"; do kill "$pid" 2>/dev/null || true; done; load=(); }
trap 'stop_load; end_test_session; rm -rf "$work"' EXIT
for _ in $(seq $(( $(nproc) * 2 ))); do
  sh -c 'while :; do :; done' &
  load+=($!)
done
echo "load: ${#load[@]} busy loops on $(nproc) cores; before: $(uptime)"
rc=0
wine "$build/bench/underrun_bench.exe.so" "$seconds" || rc=$?
echo "after: $(uptime)"
stop_load
exit $rc

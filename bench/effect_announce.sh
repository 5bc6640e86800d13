#!/usr/bin/env bash
# From posting an effect key's command to its line in the speech transcript, median of
# 200, against the transport's volume keys in turns in one run (see
# effect_announce_bench.cpp). Run: bench/effect_announce.sh (after scripts/build.sh).
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/effect_announce_bench.exe.so" "Z:${build//\//\\}\\Quorvelline.exe.so" "Z:${work//\//\\}"
echo "load after: $(uptime)"

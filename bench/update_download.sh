#!/usr/bin/env bash
# The update download against curl + sha256sum on a 100 MB asset from a local server
# (see update_download_bench.cpp). Run: bench/update_download.sh (after scripts/build.sh)
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/update_download_bench.exe.so"
echo "load after: $(uptime)"

#!/usr/bin/env bash
# From a real key to its line in the speech transcript, median of 200: Tab in Options and
# Down/Up in the Open dialog's file list to the READ line, against the volume keys to
# SPEAK with the reader on and off (see focus_reader_bench.cpp).
# Run: bench/focus_reader.sh (after scripts/build.sh).
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/focus_reader_bench.exe.so" "Z:${build//\//\\}\\Quorvelline.exe.so" "Z:${work//\//\\}"
echo "load after: $(uptime)"

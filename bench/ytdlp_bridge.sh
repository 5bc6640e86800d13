#!/usr/bin/env bash
# The yt-dlp bridge's overhead against running the stand-in from the shell, in one run
# (see ytdlp_bridge_bench.cpp for what is timed).
# Run: bench/ytdlp_bridge.sh [RUNS]  (after scripts/build.sh; 50 runs by default)
source "$(dirname "$0")/session.sh"
start_bench_session
# The stand-in answers --version itself (at once) rather than handing it to the real tool.
export YTDLP_STANDIN_VERSION_DELAY=0
echo "load before: $(uptime)"
wine "$build/bench/ytdlp_bridge_bench.exe.so" "$top/tests/ytdlp_standin.py" "$@"
echo "load after: $(uptime)"

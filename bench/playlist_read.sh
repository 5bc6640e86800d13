#!/usr/bin/env bash
# Reading 10,000- and 200,000-entry M3U files against mpv, and gathering a 10,000-file
# tree against find | sort, in one run (see playlist_read_bench.cpp for what is timed).
# Run: bench/playlist_read.sh  (after scripts/build.sh; installs mpv when it is missing)
source "$(dirname "$0")/session.sh"
if ! command -v mpv >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends mpv >/dev/null
fi
start_bench_session
echo "load before: $(uptime)"
wine "$build/bench/playlist_read_bench.exe.so" "$work"
echo "load after: $(uptime)"

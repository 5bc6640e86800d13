#!/usr/bin/env bash
# Time from opening a local MP3 to its first sample: the player at its test device,
# and mpv (--no-config --ao=null --no-video, its log's "starting audio playback"),
# each the median of 20 runs on the same generated file. Needs a build and mpv.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
work=$(mktemp -d /tmp/quorvelline-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -c 2 "$work/tone.mp3" synth 5 sine 440 gain -6
source "$top/scripts/test_session.sh"
trap 'end_test_session; rm -rf "$work"' EXIT
start_test_session
export QUORVELLINE_AUDIO_DEVICES="Bench=$work/device.wav"
wine "$build/bench/open_latency_bench.exe.so" "Z:${work//\//\\}\\tone.mp3" "Z:${work//\//\\}\\device.wav"
for i in $(seq 20); do
  mpv --no-config --ao=null --no-video --log-file="$work/mpv.log" "$work/tone.mp3" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 200); do grep -q "starting audio playback" "$work/mpv.log" 2>/dev/null && break; sleep 0.02; done
  kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true
  grep -m1 "starting audio playback" "$work/mpv.log" | sed 's/^\[ *\([0-9.]*\)\].*/\1/'
  rm -f "$work/mpv.log"
done | sort -n | awk '{v[NR]=$1} END {printf "mpv --no-config --ao=null --no-video: median %.1f ms (min %.1f, max %.1f) of %d\n", (v[10]+v[11])/2*1000, v[1]*1000, v[NR]*1000, NR}'

#!/usr/bin/env bash
# From the open of a local MP3 to its first sample, each the median of 20 on the same
# generated file, in one run: the player (OpenAndPlayFile, first sample in its test
# device's WAV at real time) and mpv --no-config --ao=null --no-video (its own log, up to
# "starting audio playback"). mpv is timed twice: from its start (its log's 0) and from
# the open of the file (the end of its start-up, "Done loading scripts."); the second is
# the like-for-like figure, since the player is already running when a file is opened.
# Run: bench/open_latency.sh  (after scripts/build.sh; needs sox, ffmpeg and mpv)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
work=$(mktemp -d /tmp/quorvelline-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
# FFmpeg's LAME encoder writes the encoder delay into the header, so that both players
# decode a stream that starts with the tone.
sox -n -r 44100 -c 2 "$work/tone.wav" synth 5 sine 440 gain -6
ffmpeg -nostdin -loglevel error -i "$work/tone.wav" -c:a libmp3lame -b:a 192k -y "$work/tone.mp3"
source "$top/scripts/test_session.sh"
trap 'end_test_session; rm -rf "$work"' EXIT
start_test_session
echo "load before: $(uptime)"
export QUORVELLINE_AUDIO_DEVICES="Bench=$work/device.wav"
wine "$build/bench/open_latency_bench.exe.so" "Z:${work//\//\\}\\tone.mp3" "Z:${work//\//\\}\\device.wav"
for i in $(seq 20); do
  mpv --no-config --ao=null --no-video --log-file="$work/mpv.log" "$work/tone.mp3" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 500); do grep -q "starting audio playback" "$work/mpv.log" 2>/dev/null && break; sleep 0.01; done
  kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true
  # "[   0.128][v][cplayer] starting audio playback": seconds since mpv started.
  started=$(grep -m1 "Done loading scripts" "$work/mpv.log" | sed 's/^\[ *\([0-9.]*\)\].*/\1/')
  playing=$(grep -m1 "starting audio playback" "$work/mpv.log" | sed 's/^\[ *\([0-9.]*\)\].*/\1/')
  echo "$playing $started"
  rm -f "$work/mpv.log"
done > "$work/mpv.times"
median() { sort -n | awk '{v[NR]=$1} END {printf "median %.1f ms (min %.1f, max %.1f) of %d\n", (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)*1000, v[1]*1000, v[NR]*1000, NR}'; }
echo "mpv --no-config --ao=null --no-video, from its start: $(awk '{print $1}' "$work/mpv.times" | median)"
echo "mpv --no-config --ao=null --no-video, from the open of the file: $(awk '{print $1 - $2}' "$work/mpv.times" | median)"
echo "load after: $(uptime)"

#!/usr/bin/env bash
# Peak resident memory while playing an MP3: the whole program, playing into a test
# device, against mpv --no-config --ao=null --no-video on the same file; a three-minute
# file and a two-hour one (40 copies of it), each process measured after it has played
# a few seconds, in turns in one run, the median of RUNS (default 5).
# Run: bench/play_memory.sh  (after scripts/build.sh; needs ffmpeg and mpv)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVELLINE_BUILD_DIR:-$top/build}
runs=${RUNS:-5}
played=${PLAYED_SECONDS:-4}
work=$(mktemp -d /tmp/quorvelline-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:duration=180" -ac 2 -c:a libmp3lame -b:a 128k \
  "$work/song.mp3"
ffmpeg -nostdin -loglevel error -stream_loop 39 -i "$work/song.mp3" -c copy "$work/book.mp3"
source "$top/scripts/test_session.sh"
trap 'end_test_session; rm -rf "$work"' EXIT
start_test_session
export QUORVELLINE_AUDIO_DEVICES="Bench=$work/device.wav"

# The peak resident size of process $1 (kB) once it has run $played seconds; ends it.
peak_of() {
  local pid=$1 kb
  sleep "$played"
  kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$kb"
}

# The program from a fresh portable copy of its own, opening the file from its command line.
player_peak() {
  local copy=$work/player
  rm -rf "$copy" "$work/device.wav"
  mkdir -p "$copy/lib"
  cp "$build/Quorvelline.exe.so" "$copy/"
  cp "$build"/lib/*.dll "$copy/lib/"
  wine "$copy/Quorvelline.exe.so" "Z:${1//\//\\}" </dev/null >/dev/null 2>&1 &
  peak_of $!
  # A file that did not play (a message instead) would measure low: the device's
  # WAV must hold the tone, not only silence.
  sox "$work/device.wav" -n stat 2>&1 | awk '/Maximum amplitude/ && $3 < 0.01 {print "the player played nothing" > "/dev/stderr"; exit 1}'
}

mpv_peak() {
  mpv --no-config --ao=null --no-video "$1" </dev/null >/dev/null 2>&1 &
  peak_of $!
}

median() { tr ' ' '\n' | sort -n | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.1f MB (min %.1f, max %.1f)", m/1024, v[1]/1024, v[NR]/1024}'; }

echo "load before: $(uptime)"
declare -A peaks
for ((i = 0; i < runs; i++)); do
  for file in song book; do
    peaks[player_$file]+="$(player_peak "$work/$file.mp3") "
    peaks[mpv_$file]+="$(mpv_peak "$work/$file.mp3") "
  done
done
echo "peak resident memory, median of $runs, after $played s of playing:"
echo "  player, 3-minute MP3:                      $(echo ${peaks[player_song]} | median)"
echo "  player, 2-hour MP3:                        $(echo ${peaks[player_book]} | median)"
echo "  mpv --no-config --ao=null --no-video, 3-minute MP3: $(echo ${peaks[mpv_song]} | median)"
echo "  mpv --no-config --ao=null --no-video, 2-hour MP3:   $(echo ${peaks[mpv_book]} | median)"
echo "load after: $(uptime)"

#!/usr/bin/env bash
# Peak resident memory over the whole of an MP3: the whole program (with its video
# library where a real install has it) playing into an unpaced test device, against
# mpv --no-config --no-video --ao=null --ao-null-untimed on the same file; a three-minute
# file and a two-hour one (40 copies of it), in turns in one run, the median of RUNS
# (default 3). Both play the file to its end as fast as they can: the player's peak is
# its VmHWM once its device has taken the whole file, mpv's the maximum resident size
# GNU time reports when it ends.
# Run: bench/play_memory.sh  (after scripts/build.sh; needs ffmpeg, mpv and /usr/bin/time)
source "$(dirname "$0")/session.sh"
runs=${RUNS:-3}
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:duration=180" -ac 2 -c:a libmp3lame -b:a 128k \
  "$work/song.mp3"
ffmpeg -nostdin -loglevel error -stream_loop 39 -i "$work/song.mp3" -c copy "$work/book.mp3"
start_bench_session
# The device writes to /dev/null (two hours would make a 2.5 GB WAV); unpaced, it
# writes only what plays, so the bytes the process has written tell how far it got.
export QUORVELLINE_AUDIO_DEVICES="Bench=/dev/null" QUORVELLINE_AUDIO_SPEED=0
declare -A seconds=([song]=180 [book]=7200)
bytes_per_second=$((44100 * 8))

written() { awk '/^wchar:/ {print $2}' "/proc/$1/io"; }

# The program from a fresh portable copy of its own, opening the file from its command
# line; its peak (kB) once the device has taken all but the last 2 s of the file and has
# then been given nothing for a second. Fails when it never gets there.
player_peak() {
  local file=$1 copy=$work/player pid need last now kb
  rm -rf "$copy"
  mkdir -p "$copy/lib"
  cp "$build/Quorvelline.exe.so" "$copy/"
  cp "$build"/lib/*.dll "$copy/lib/"
  wine "$copy/Quorvelline.exe.so" "Z:${work//\//\\}\\$file.mp3" </dev/null >/dev/null 2>&1 &
  pid=$!
  need=$(((${seconds[$file]} - 2) * bytes_per_second))
  last=0
  for ((tick = 0; tick < 1800; ++tick)); do
    sleep 1
    now=$(written "$pid") || break
    if ((now >= need && now - last < bytes_per_second)); then
      kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
      break
    fi
    last=$now
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -z "${kb:-}" ]; then
    echo "the player did not play $file.mp3 to its end (wrote ${now:-0} of $need bytes)" >&2
    return 1
  fi
  echo "$kb"
}

mpv_peak() {
  /usr/bin/time -f %M -o "$work/mpv.kb" mpv --no-config --no-video --ao=null --ao-null-untimed "$work/$1.mp3" \
    </dev/null >/dev/null 2>&1
  cat "$work/mpv.kb"
}

# The median of the numbers given (kB), and the same in MB with the smallest and largest.
middle() { tr ' ' '\n' | sort -n | awk 'NF {v[++n]=$1} END {print n % 2 ? v[(n+1)/2] : (v[n/2]+v[n/2+1])/2}'; }
median() {
  local kb=$(echo "$@" | middle)
  echo "$@" | tr ' ' '\n' | sort -n | awk -v m="$kb" 'NF {v[++n]=$1} END {printf "%.1f MB (min %.1f, max %.1f)", m/1024, v[1]/1024, v[n]/1024}'
}
ratio() { awk -v a="$(echo $1 | middle)" -v b="$(echo $2 | middle)" 'BEGIN {printf "%.2f", a / b}'; }

echo "load before: $(uptime)"
declare -A peaks
for ((i = 0; i < runs; i++)); do
  for file in song book; do
    peaks[player_$file]+="$(player_peak "$file") "
    peaks[mpv_$file]+="$(mpv_peak "$file") "
  done
done
echo "peak resident memory over the whole file, median of $runs:"
echo "  player, 3-minute MP3:    $(median ${peaks[player_song]})"
echo "  mpv, 3-minute MP3:       $(median ${peaks[mpv_song]})"
echo "  player, 2-hour MP3:      $(median ${peaks[player_book]})"
echo "  mpv, 2-hour MP3:         $(median ${peaks[mpv_book]})"
echo "ratio of the medians, player to mpv: $(ratio "${peaks[player_song]}" "${peaks[mpv_song]}") (3 minutes)," \
  "$(ratio "${peaks[player_book]}" "${peaks[mpv_book]}") (2 hours)"
echo "load after: $(uptime)"

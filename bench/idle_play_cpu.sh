#!/usr/bin/env bash
# CPU the player burns while idle and while it plays, beside its peers, in interleaved
# rounds: whole-process CPU seconds over a window of SECONDS (default 60) of each
# program, and of its wine server over the same window (the session runs one program
# at a time, so the server's time in the window is that program's share).
#   idle:    the player's portable copy, window shown, nothing playing | bare_window
#            with "audio" (a winelib window that has opened the same output)
#   playing: the player playing an MP3 in real time | mpv --no-config --no-video on
#            the same file | waveout_floor: the same decoded PCM through waveOut in
#            the player's blocks (Wine's own audio path, nothing else) | client_floor:
#            the same through the shared-mode audio client, sleeping between blocks
#            ("timed") or woken by the client's event ("event")
#   effects: the player with EQ, compressor and echo on | mpv with equalizer,
#            acompressor and aecho
# The output is the session's: ALSA's null device (scripts/test_session.sh). That
# device takes samples faster than real time; mpv on it does not keep time (a minute
# of the file in about two seconds), so mpv's real-time rows use its own timed null
# output (--ao=null, which plays by the clock and writes nothing), and the row
# "mpv ALSA unpaced" gives what mpv spends on the whole minute on the ALSA device.
# Run: bench/idle_play_cpu.sh [ROUNDS]  (after scripts/build.sh; SECONDS_PER_RUN=N to change
# the window; BASELINE=another build's Quorvelline.exe.so adds its rows, "baseline")
source "$(dirname "$0")/session.sh"
rounds=${1:-3}
seconds=${SECONDS_PER_RUN:-60}
settle=4
tick=$(getconf CLK_TCK)
start_bench_session
echo "load before: $(uptime)"

# The file: a tone under pink noise, long enough for the settling time and the window.
length=$((seconds + settle + 10))
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=f=440:d=$length" -f lavfi -i "anoisesrc=d=$length:c=pink:a=0.1" \
  -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo" -ar 44100 -c:a libmp3lame -b:a 192k \
  -y "$work/music.mp3"
ffmpeg -nostdin -loglevel error -i "$work/music.mp3" -f f32le -ac 2 -ar 44100 -y "$work/music.pcm"
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# Portable copies of the player, plain and with the three effects on (and the baseline's).
players=(player)
[ -n "${BASELINE:-}" ] && players+=(baseline)
for who in "${players[@]}"; do
  exe=$build/Quorvelline.exe.so
  [ "$who" = baseline ] && exe=$BASELINE
  for copy in plain effects; do
    mkdir -p "$work/$who-$copy"
    cp "$exe" "$work/$who-$copy/Quorvelline.exe.so"
    [ -d "$build/lib" ] && cp -r "$build/lib" "$work/$who-$copy/"
  done
  # Update checks off, so no start of the window reaches for the network.
  printf '[Playback]\r\nCheckForUpdates=0\r\n' > "$work/$who-plain/Quorvelline.ini"
  cat > "$work/$who-effects/Quorvelline.ini" <<'EOF'
[Playback]
CheckForUpdates=0
[DSPEffects]
EQ=1
Compressor=1
Echo=1
[DSPParams]
EQBass=3
EQMid=-2
EQTreble=4
EOF
done
mpv_fx="equalizer=f=50:t=q:w=1:g=3,equalizer=f=1000:t=q:w=1:g=-2,equalizer=f=12000:t=q:w=1:g=4,acompressor,aecho=1:1:300:0.4"

server=""
for proc in /proc/[0-9]*; do
  [[ $(readlink "$proc/exe" 2>/dev/null) == *wineserver* ]] || continue
  tr '\0' '\n' < "$proc/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && server=${proc#/proc/}
done
[ -n "$server" ] || { echo "no wine server found"; exit 1; }

# CPU ticks (user + system, all threads) of a process.
ticks() { { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null || true; } | awk '{print $12 + $13}'; }

declare -A own=() srv=()
# measure NAME DIR COMMAND...: starts the command in DIR, lets it settle, and adds the
# CPU of the process and of the wine server over the window to NAME's lists.
measure() {
  local name=$1 dir=$2
  shift 2
  (cd "$dir" && exec "$@" >/dev/null 2>&1 </dev/null) &
  local pid=$!
  sleep "$settle"
  local p0 s0 p1 s1
  p0=$(ticks "$pid"); s0=$(ticks "$server")
  sleep "$seconds"
  p1=$(ticks "$pid"); s1=$(ticks "$server")
  if [ -z "$p0" ] || [ -z "$p1" ]; then
    echo "$name ended before the end of its window"
  else
    own[$name]+="$(( p1 - p0 )) "
    srv[$name]+="$(( s1 - s0 )) "
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 1
}

mp3=$(winpath "$work/music.mp3")
for round in $(seq "$rounds"); do
  echo "round $round of $rounds"
  measure "idle: bare_window audio" "$work" wine "$build/bench/bare_window.exe.so" audio
  for who in "${players[@]}"; do measure "idle: $who" "$work/$who-plain" wine "$work/$who-plain/Quorvelline.exe.so"; done
  measure "playing: waveout_floor" "$work" wine "$build/bench/waveout_floor.exe.so" "$work/music.pcm" $((seconds + settle + 5))
  for mode in timed event; do
    measure "playing: client_floor $mode" "$work" wine "$build/bench/audio_client_floor.exe.so" "$work/music.pcm" $((seconds + settle + 5)) $mode
  done
  measure "playing: mpv" "$work" mpv --no-config --no-video --ao=null "$work/music.mp3"
  for who in "${players[@]}"; do measure "playing: $who" "$work/$who-plain" wine "$work/$who-plain/Quorvelline.exe.so" "$mp3"; done
  measure "effects: mpv" "$work" mpv --no-config --no-video --ao=null --af="$mpv_fx" "$work/music.mp3"
  for who in "${players[@]}"; do measure "effects: $who" "$work/$who-effects" wine "$work/$who-effects/Quorvelline.exe.so" "$mp3"; done
done
# mpv on the ALSA null device, which does not keep time: the whole window's worth of the file.
/usr/bin/time -o "$work/alsa_plain" -f "%U %S %e" mpv --no-config --no-video --ao=alsa --length="$seconds" "$work/music.mp3" >/dev/null 2>&1 || true
/usr/bin/time -o "$work/alsa_fx" -f "%U %S %e" mpv --no-config --no-video --ao=alsa --af="$mpv_fx" --length="$seconds" "$work/music.mp3" >/dev/null 2>&1 || true
alsa_plain=$(tail -n1 "$work/alsa_plain"); alsa_fx=$(tail -n1 "$work/alsa_fx")

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{v[NR]=$1} END {if (NR==0) print -1; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
declare -A total=()
echo
printf '%-28s %10s %10s %10s   (CPU-s in %d s, median of %d rounds; per round: own+server)\n' what own server total "$seconds" "$rounds"
rows=("idle: bare_window audio")
for who in "${players[@]}"; do rows+=("idle: $who"); done
rows+=("playing: waveout_floor" "playing: client_floor timed" "playing: client_floor event" "playing: mpv")
for who in "${players[@]}"; do rows+=("playing: $who"); done
rows+=("effects: mpv")
for who in "${players[@]}"; do rows+=("effects: $who"); done
for name in "${rows[@]}"; do
  [ -n "${own[$name]:-}" ] || { printf '%-28s %10s\n' "$name" "(no run)"; continue; }
  o=$(echo "${own[$name]:-}" | median); s=$(echo "${srv[$name]:-}" | median)
  sums=""; read -ra os <<< "${own[$name]:-}"; read -ra ss <<< "${srv[$name]:-}"
  for i in "${!os[@]}"; do sums+="$(awk -v a="${os[$i]}" -v b="${ss[$i]}" -v t="$tick" 'BEGIN{printf "%.2f", (a+b)/t}') "; done
  t=$(echo "$sums" | median)
  total[$name]=$t
  printf '%-28s %10.2f %10.2f %10.2f   %s\n' "$name" "$(awk -v v="$o" -v t="$tick" 'BEGIN{print v/t}')" \
    "$(awk -v v="$s" -v t="$tick" 'BEGIN{print v/t}')" "$t" "$sums"
done
read -r u s e <<< "$alsa_plain"; printf '%-28s %10.2f %10s %10.2f   (%s s wall)\n' "playing: mpv ALSA unpaced" "$(awk -v a="$u" -v b="$s" 'BEGIN{print a+b}')" - "$(awk -v a="$u" -v b="$s" 'BEGIN{print a+b}')" "$e"
read -r u s e <<< "$alsa_fx"; printf '%-28s %10.2f %10s %10.2f   (%s s wall)\n' "effects: mpv ALSA unpaced" "$(awk -v a="$u" -v b="$s" 'BEGIN{print a+b}')" - "$(awk -v a="$u" -v b="$s" 'BEGIN{print a+b}')" "$e"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }
echo
for who in "${players[@]}"; do
  echo "idle: $who - bare_window: $(awk -v a="${total[idle: $who]:-0}" -v b="${total[idle: bare_window audio]:-0}" 'BEGIN{printf "%+.2f", a-b}') CPU-s (goal: at most +0.02)"
  echo "playing: $who / mpv: $(ratio "${total[playing: $who]:-0}" "${total[playing: mpv]:-0}") (goal: at most 0.9); $who / waveout_floor: $(ratio "${total[playing: $who]:-0}" "${total[playing: waveout_floor]:-0}"); $who / client_floor timed: $(ratio "${total[playing: $who]:-0}" "${total[playing: client_floor timed]:-0}")"
  echo "effects: $who / mpv: $(ratio "${total[effects: $who]:-0}" "${total[effects: mpv]:-0}") (goal: at most 1); $who / waveout_floor: $(ratio "${total[effects: $who]:-0}" "${total[playing: waveout_floor]:-0}")"
done
echo "load after: $(uptime)"

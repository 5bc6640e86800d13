#!/usr/bin/env bash
# A 720p clip inside the player against the mpv command with the same video output (x11,
# what the player's libmpv uses under Xvfb) and no sound, on the same display and file,
# in turns in one run: the time from opening to the first frame on the screen, and the
# CPU time of 30 s of playback (the player's process with the wineserver, or mpv, and the
# X server). The player's open is timed from its window showing, mpv's from its start;
# both launches to the first frame are shown too, and what the player costs idle.
# Run: bench/video_first_frame.sh [ROUNDS]  (after scripts/build.sh; needs ffmpeg and mpv)
source "$(dirname "$0")/session.sh"
rounds=${1:-3}
ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=30:duration=40 \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=40 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
  -c:a aac -shortest -y "$work/clip.mkv"
start_bench_session
app=$WINEPREFIX/drive_c/bench-player
mkdir -p "$app/lib"
cp "$build/Quorvelline.exe.so" "$app/"
cp "$build"/lib/*.dll "$app/lib/"
frames="python3 $top/bench/video_frames.py"
tick=$(getconf CLK_TCK)
xvfb=$XVFB_PID

cpu() {   # user + system ticks of the given processes
  local total=0 pid
  for pid in "$@"; do
    [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] || continue
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat")))
  done
  echo "$total"
}
now() { python3 -c 'import time; print("%.4f" % time.monotonic())'; }
# The process of this prefix whose command line matches $1.
prefix_pid() {
  local proc
  for proc in /proc/[0-9]*; do
    { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    { tr '\0' ' ' <"$proc/cmdline"; } 2>/dev/null | grep -q "$1" || continue
    echo "${proc#/proc/}"; return
  done
}

run_player() {
  local start window frame pid server c0 c1 launcher
  start=$(now)
  QUORVELLINE_VIDEO_AO=null wine "$app/Quorvelline.exe.so" "Z:${work//\//\\}\\clip.mkv" >/dev/null 2>&1 &
  launcher=$!
  window=$($frames wait-window 1280 1024)
  frame=$($frames wait-frame 1280 1024)
  pid=$(prefix_pid 'Quorvelline\.exe'); server=$(prefix_pid '^[^ ]*wineserver')
  c0=$(cpu "$pid" "$server" "$xvfb"); sleep 30; c1=$(cpu "$pid" "$server" "$xvfb")
  kill "$pid" 2>/dev/null || true; wait "$launcher" 2>/dev/null || true; sleep 1
  echo "player $(python3 -c "print('%.3f %.3f %.2f' % ($frame - $window, $frame - $start, ($c1 - $c0) / $tick))")"
}

# The player with nothing loaded: what it costs without video (timers, the audio output).
run_idle() {
  local pid server c0 c1 launcher
  QUORVELLINE_VIDEO_AO=null wine "$app/Quorvelline.exe.so" >/dev/null 2>&1 &
  launcher=$!
  $frames wait-window 1280 1024 >/dev/null
  sleep 2
  pid=$(prefix_pid 'Quorvelline\.exe'); server=$(prefix_pid '^[^ ]*wineserver')
  c0=$(cpu "$pid" "$server" "$xvfb"); sleep 30; c1=$(cpu "$pid" "$server" "$xvfb")
  kill "$pid" 2>/dev/null || true; wait "$launcher" 2>/dev/null || true; sleep 1
  echo "idle $(python3 -c "print('0 0 %.2f' % (($c1 - $c0) / $tick))")"
}

run_mpv() {
  local start frame pid c0 c1
  start=$(now)
  mpv --no-config --vo=x11 --ao=null --hwdec=auto --keep-open=yes --geometry=846x460+0+0 "$work/clip.mkv" \
    >/dev/null 2>&1 &
  pid=$!
  frame=$($frames wait-frame 1280 1024)
  c0=$(cpu "$pid" "$xvfb"); sleep 30; c1=$(cpu "$pid" "$xvfb")
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; sleep 1
  echo "mpv $(python3 -c "print('%.3f %.3f %.2f' % ($frame - $start, $frame - $start, ($c1 - $c0) / $tick))")"
}

echo "load before: $(uptime)"
run_player >/dev/null; run_mpv >/dev/null   # warm-up: caches and the prefix's first use
for _ in $(seq "$rounds"); do run_player; run_mpv; done | tee "$work/results"
run_idle | tee -a "$work/results"
echo "load after: $(uptime)"
python3 - "$work/results" <<'PY'
import sys, statistics
rows = {"player": [], "mpv": [], "idle": []}
for line in open(sys.argv[1]):
    name, *v = line.split()
    rows[name].append([float(x) for x in v])
med = {k: [statistics.median(c) for c in zip(*v)] for k, v in rows.items()}
p, m = med["player"], med["mpv"]
print("median of %d        open->frame  launch->frame  CPU s / 30 s" % len(rows["player"]))
print("player (libmpv)   %8.3f s   %8.3f s      %6.2f" % tuple(p))
print("mpv --vo=x11      %8.3f s   %8.3f s      %6.2f" % tuple(m))
print("ratio             %8.2fx                  %6.2fx   (goal <= 1.2x)" % (p[0] / m[0], p[2] / m[2]))
print("player idle, nothing loaded, CPU s / 30 s: %.2f (part of the player's figure)" % med["idle"][2])
PY

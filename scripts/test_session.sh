# Sourced by the test command: a private Xvfb display, wine prefix and persistent
# wineserver for one test run, stopped again by end_test_session.
start_test_session() {
  TEST_ROOT=$(mktemp -d /tmp/quorvelline-test.XXXXXX)
  export WINEPREFIX=$TEST_ROOT/prefix
  # Wine links the prefix's Documents, Music, Downloads and the like to the user's own
  # folders (their XDG folders, else the home folder itself). Folders of the session's
  # own keep what a test's program saves there (a recording, a download) out of them.
  export XDG_CONFIG_HOME=$TEST_ROOT/config
  # Wine's pulse driver, finding no server, would leave a /tmp/pulse-* folder for each
  # program without a runtime folder of the session's own.
  export XDG_RUNTIME_DIR=$TEST_ROOT/runtime
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  mkdir -p "$XDG_CONFIG_HOME"
  local dir
  for dir in DESKTOP DOCUMENTS DOWNLOAD MUSIC PICTURES VIDEOS TEMPLATES PUBLICSHARE; do
    mkdir -p "$TEST_ROOT/home/$dir"
    echo "XDG_${dir}_DIR=\"$TEST_ROOT/home/$dir\"" >> "$XDG_CONFIG_HOME/user-dirs.dirs"
  done
  export TZ=UTC LC_ALL=C.UTF-8
  source "$top/scripts/wine_env.sh"
  # One null ALSA device, so wine has an output even without a sound card.
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$TEST_ROOT/asound.conf"
  export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$TEST_ROOT/asound.conf
  # No speech server: tests hear the program through its speech transcript only,
  # and never speak aloud through a speech-dispatcher the machine may run.
  export SPEECHD_ADDRESS=unix_socket:$TEST_ROOT/no-speech-server.sock
  source "$top/scripts/private_display.sh"
  start_private_display "$TEST_ROOT/display" || echo "Xvfb gave no display" >&2
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  mkdir -p "$fonts"
  for f in tahoma tahomabd marlett; do
    [ -f /usr/share/wine/fonts/$f.ttf ] && cp /usr/share/wine/fonts/$f.ttf "$fonts/"
  done
  return 0
}

# A test program that dies leaves the players it started running, and every later
# start would hand its files to them. End every player of this session's prefix.
# It runs after every test program, so it reads /proc with shell builtins alone: two
# commands for each process on the machine took longer than most test programs.
end_leftover_players() {
  local proc pid ended=0 args vars var
  for proc in /proc/[0-9]*; do
    pid=${proc#/proc/}
    mapfile -d '' -t args 2>/dev/null <"$proc/cmdline" || continue
    [[ "${args[*]}" == *Quorvelline.exe* ]] || continue
    mapfile -d '' -t vars 2>/dev/null <"$proc/environ" || continue
    for var in "${vars[@]}"; do
      [ "$var" = "WINEPREFIX=$WINEPREFIX" ] || continue
      kill -9 "$pid" 2>/dev/null && ended=$((ended + 1))
      break
    done
  done
  [ "$ended" -eq 0 ] || echo "ended $ended player(s) left running"
}

end_test_session() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  # The ended server leaves its folder, named after the prefix's device and inode, in a
  # /tmp/wine-* folder of its own.
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    local server dir
    server=$(stat -c 'server-%D-%i' "$WINEPREFIX" | awk -F- '{printf "server-%s-%x", $2, $3}')
    for dir in /tmp/wine-*/"$server"; do
      [ -d "$dir" ] || continue
      rm -rf "$dir"
      rmdir "$(dirname "$dir")" 2>/dev/null || true
    done
  fi
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  [ -n "${TEST_ROOT:-}" ] && [ -z "${QUORVELLINE_KEEP_TEST_FILES:-}" ] && rm -rf "$TEST_ROOT"
  return 0
}

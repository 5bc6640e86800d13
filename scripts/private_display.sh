# Sourced: start_private_display FILE starts an Xvfb that picks a free display itself
# and writes its number into FILE once it takes connections; it sets XVFB_PID and
# DISPLAY, or fails when Xvfb ended or gave no number within 20 seconds.
start_private_display() {
  local file=$1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$file" >/dev/null 2>&1 &
  XVFB_PID=$!
  local _
  for _ in $(seq 400); do
    [ -s "$file" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || return 1
    sleep 0.05
  done
  [ -s "$file" ] || return 1
  export DISPLAY=:$(head -n1 "$file")
}

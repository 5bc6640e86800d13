#!/usr/bin/env bash
# Reads the build's output on standard input and prints one short line for each tenth
# of the work done ("Built 40 of 198 steps, 20 percent."), or that nothing needed
# building: a screen reader reads every line, and the compiler's own would be hundreds.
awk '
  function report(done, total,   tenth) {
    tenth = int(done * 10 / total)
    if (tenth > last) {
      last = tenth
      printf "Built %d of %d steps, %d percent.\n", done, total, int(done * 100 / total)
      fflush()
    }
  }
  BEGIN { last = 0; seen = 0; idle = 0 }
  /no work to do/ { idle = 1; next }
  # Ninja checking the source folders before the real work counts no step of it.
  /Re-checking globbed directories|Re-running CMake/ { next }
  # Ninja: "[12/198] Building CXX object ..."
  match($0, /^\[[0-9]+\/[0-9]+\]/) {
    split(substr($0, 2, RLENGTH - 2), n, "/")
    seen = 1
    report(n[1] + 0, n[2] + 0)
    next
  }
  # Make: "[ 42%] Building CXX object ..."
  match($0, /^\[ *[0-9]+%\]/) {
    seen = 1
    report(substr($0, 2, RLENGTH - 3) + 0, 100)
    next
  }
  END {
    if (!seen || (idle && last == 0)) print "The player is up to date."
    else if (last < 10) print "Build finished."
  }
'

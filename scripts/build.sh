#!/usr/bin/env bash
# Configures (once) and builds the program, the tests and the benchmarks, or only the
# targets named ("all" is the program and its tests, "benchmarks" the benchmarks) (QUORVELLINE_BUILD_JOBS sets the number of compilers at once). A new
# build folder uses Ninja where it is installed: with nothing to rebuild it answers in
# a fraction of a second, where the Makefiles' recursion takes several.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# winegcc splits a path with a space in it into two: a tree in such a folder is built
# through a link of its own whose path has none (the build folder is the same one).
if [[ $top == *" "* ]]; then
  links=${XDG_CACHE_HOME:-$HOME/.cache}/quorvelline-trees
  [[ $links == *" "* ]] && links=/tmp/quorvelline-trees-$(id -u)
  mkdir -p "$links"
  link=$links/$(printf '%s' "$top" | md5sum | cut -c1-12)
  ln -sfn "$top" "$link"
  top=$link
fi
build=${QUORVELLINE_BUILD_DIR:-$top/build}
jobs=${QUORVELLINE_BUILD_JOBS:-$(nproc)}
# One build of a folder at a time: ./run started while ./test builds the benchmarks, or
# two terminals, would otherwise run two ninjas over the same outputs and logs.
mkdir -p "$build"
exec 9>"$build/.build.lock"
if ! flock -n 9; then
  echo "Another build of $build is under way; this one waits for it to end."
  flock 9
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  CC=winegcc CXX=wineg++ cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
targets=(--target all benchmarks)
[ $# -gt 0 ] && targets=(--target "$@")
if grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build/CMakeCache.txt"; then
  cmake --build "$build" -j"$jobs" "${targets[@]}"
else
  cmake --build "$build" -j"$jobs" "${targets[@]}" -- --no-print-directory
fi

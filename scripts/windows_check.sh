#!/usr/bin/env bash
# Compiles every file of the program's own code (base/, window/, storage/, playback/, online/,
# updates/, and dsp/, the kernels it shares with the layers), platform/paths.cpp and
# platform/key_names.cpp, which a Windows build keeps, with the mingw-w64 Windows compiler, syntax only,
# against the headers of our platform layers and SQLite's. Prints one line per file
# that fails, with the compiler's first error, and a closing "windows check: N files,
# N failed".
# Exits 0 when every file compiles.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cxx=${WINDOWS_CXX:-x86_64-w64-mingw32-g++-posix}
work=$(mktemp -d /tmp/quorvelline-windows-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
# SQLite's header, libmpv's client header and FFTW's header are the outside headers a Windows build
# takes as they stand; they alone are taken from the system, not the whole native
# include folder.
mkdir -p "$work/include/mpv"
cp /usr/include/sqlite3.h "$work/include/"
cp /usr/include/mpv/client.h "$work/include/mpv/"
cp /usr/include/fftw3.h "$work/include/"
# The flags, made in a function of their own because each check below runs in a shell
# of its own, where an array cannot be handed over whole (and a path may hold spaces).
compile_flags() {
  flags=(-std=c++17 -DUNICODE -D_UNICODE -DNOMINMAX -Wall -Wextra -Wno-unused-parameter
         -I"$top" -I"$work/include")
}
compile_flags
# windows.h dominates the time: parse it once.
printf '#include <windows.h>\n#include <string>\n#include <vector>\n' >"$work/pch.h"
"$cxx" "${flags[@]}" -x c++-header "$work/pch.h" -o "$work/pch.h.gch" 2>"$work/pch.err" ||
  { echo "windows check: the compiler cannot build its header: $(head -n1 "$work/pch.err")"; exit 1; }
check_one() {
  local file=$1 out flags
  compile_flags
  out=$("$cxx" "${flags[@]}" -fsyntax-only -include "$work/pch.h" "$top/$file" 2>&1)
  if [ $? -ne 0 ]; then
    echo "FAIL $file: $(grep -m1 -E 'error|Error' <<<"$out" || head -n1 <<<"$out")"
  fi
}
export -f check_one compile_flags
export cxx work top
files=$(cd "$top" && { find base window storage playback online updates dsp -name '*.cpp'; echo platform/paths.cpp; echo platform/key_names.cpp; } | sort)
count=$(wc -l <<<"$files")
results=$(cd "$top" && xargs -P "$(nproc)" -I{} bash -c 'check_one "$1"' _ {} <<<"$files")
failed=$(grep -c '^FAIL' <<<"$results")
[ -n "$results" ] && echo "$results"
echo "windows check: $count files, $failed failed"
[ "$failed" -eq 0 ]

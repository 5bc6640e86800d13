#!/usr/bin/env bash
# Builds every libFuzzer target (tests/fuzz/*_fuzz.cpp) natively with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs each for SECONDS (default 60) on a copy of its seed
# corpus (tests/fuzz/corpus/TARGET). Prints one line per target: "TARGET runs=N findings=K".
#
#   bench/fuzz.sh [SECONDS] [TARGET ...]
#
# A target file names what it links in its opening comment, on a line
#   // sources: base/ini_text.cpp tests/fuzz/shim/win32_native.cpp
# (paths from the top of the tree) and, when it needs them, extra compiler flags on a line
#   // flags: -Itests/fuzz/shim
# Files without a sources line are not targets of this script.
#
# Environment: FUZZ_RUNS caps the executions of each target as well; FUZZ_BUILD_DIR (default
# build/fuzz) holds the objects, the programs, the corpus copies and each run's full log
# (TARGET.log); FUZZ_FINDINGS_DIR (default FUZZ_BUILD_DIR/findings) gets what a run finds, as
# TARGET/crash-*, leak-*, timeout-* or oom-* files; FUZZ_TIMEOUT (default 10) is the seconds one
# input may take; FUZZ_MAX_LEN, when set, the longest input tried; FUZZ_KEEP_CORPUS=1 goes on
# from the corpus a previous run grew instead of a fresh copy of the seeds.
# Exits with 1 when a target did not build, did not run or found something.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
build=${FUZZ_BUILD_DIR:-$top/build/fuzz}
findings=${FUZZ_FINDINGS_DIR:-$build/findings}
mkdir -p "$build" "$findings"
build=$(cd "$build" && pwd)
findings=$(cd "$findings" && pwd)
cxx=${FUZZ_CXX:-clang++}
common=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$top")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

header_value() {   # header_value FILE KEY: the text after "// KEY:" in the file's opening comment
  sed -n "1,40{s|^// $2:[[:space:]]*||p}" "$1" | head -n 1
}

# Compiles SOURCE into OBJECT with FLAGS when the object is missing, its command changed, or
# a file it was built from (the source or a header it included) is newer.
compile() {
  local source=$1 object=$2; shift 2
  local command="$cxx ${common[*]} $* -c $source"
  local stale=0
  if [ ! -f "$object" ] || [ "$(cat "$object.cmd" 2>/dev/null)" != "$command" ]; then
    stale=1
  else
    local dep
    for dep in $(sed -e 's/^[^:]*://' -e 's/\\$//' "$object.d" 2>/dev/null); do
      if [ ! -e "$dep" ] || [ "$dep" -nt "$object" ]; then stale=1; break; fi
    done
    [ -f "$object.d" ] || stale=1
  fi
  [ "$stale" -eq 0 ] && return 0
  mkdir -p "$(dirname "$object")"
  (cd "$top" && "$cxx" "${common[@]}" "$@" -MMD -MF "$object.d" -c "$source" -o "$object") || return 1
  printf '%s' "$command" > "$object.cmd"
}

build_target() {   # build_target NAME FILE: the program at $build/bin/NAME
  local name=$1 file=$2 sources flags objects=() source object
  sources=$(header_value "$file" sources)
  flags=$(header_value "$file" flags)
  # The libraries (-l) are for the link alone, the other flags for the compiles.
  local flag compile_flags=() link_flags=()
  for flag in $flags; do
    if [[ $flag == -l* ]]; then link_flags+=("$flag"); else compile_flags+=("$flag"); fi
  done
  # Targets compiled with the same flags share the objects of the sources they have in common.
  local flags_key=plain
  [ ${#compile_flags[@]} -gt 0 ] && flags_key=$(printf '%s' "${compile_flags[*]}" | md5sum | cut -c1-12)
  for source in "tests/fuzz/${name}_fuzz.cpp" $sources; do
    object=$build/obj/$flags_key/${source%.*}.o
    compile "$source" "$object" "${compile_flags[@]}" || return 1
    objects+=("$object")
  done
  mkdir -p "$build/bin"
  "$cxx" "${common[@]}" "${objects[@]}" "${link_flags[@]}" -o "$build/bin/$name"
}

run_target() {   # run_target NAME: prints the target's line, returns 1 on a finding
  local name=$1 corpus=$build/corpus/$name log=$build/$name.log stamp
  if [ "${FUZZ_KEEP_CORPUS:-0}" != 1 ] || [ ! -d "$corpus" ]; then
    rm -rf "$corpus"
    mkdir -p "$corpus"
    [ -d "$top/tests/fuzz/corpus/$name" ] && cp -r "$top/tests/fuzz/corpus/$name/." "$corpus/"
  fi
  mkdir -p "$findings/$name"
  stamp=$build/$name.started
  : > "$stamp"
  local options=(-max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048
                 -print_final_stats=1 -artifact_prefix="$findings/$name/")
  [ -n "${FUZZ_RUNS:-}" ] && options+=(-runs="$FUZZ_RUNS")
  [ -n "${FUZZ_MAX_LEN:-}" ] && options+=(-max_len="$FUZZ_MAX_LEN")
  (cd "$build" && "$build/bin/$name" "${options[@]}" "$corpus") >"$log" 2>&1
  local rc=$?
  local runs found
  runs=$(sed -n 's/^stat::number_of_executed_units:[[:space:]]*//p' "$log" | tail -n 1)
  found=$(find "$findings/$name" -maxdepth 1 -type f -newer "$stamp" \
            \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  # A run that ended badly without leaving an input behind still counts as one finding.
  [ "$rc" -ne 0 ] && [ "$found" -eq 0 ] && found=1
  echo "$name runs=${runs:-0} findings=$found"
  [ "$found" -eq 0 ] && [ "${runs:-0}" -gt 0 ]
}

wanted=("$@")
status=0
for file in "$top"/tests/fuzz/*_fuzz.cpp; do
  [ -e "$file" ] || continue
  name=$(basename "$file" _fuzz.cpp)
  if [ ${#wanted[@]} -gt 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then continue; fi
  grep -q '^// sources:' <(sed -n 1,40p "$file") || continue
  if ! build_target "$name" "$file" >"$build/$name.build.log" 2>&1; then
    cat "$build/$name.build.log" >&2
    echo "$name build failed"
    status=1
    continue
  fi
  run_target "$name" || { status=1; tail -n 40 "$build/$name.log" >&2; }
done
exit $status

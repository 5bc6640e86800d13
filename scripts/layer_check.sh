#!/usr/bin/env bash
# Fails when a file of the foundation or of a component under the window (storage/,
# playback/, online/, updates/, dsp/) includes one of the window's headers. The layers'
# paths are read from scripts/layers.conf. Prints each such include, then a count.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
declare -A held=()   # layer name -> its paths, blank-separated
order=()
while read -r name paths; do
  [[ -z $name || $name == \#* ]] && continue
  held[$name]=$paths
  order+=("$name")
done <scripts/layers.conf
for name in window lower foundation; do
  [ -n "${held[$name]:-}" ] || { echo "scripts/layers.conf names no $name layer"; exit 2; }
done

# The layer of a path: the first line of the file that holds it, or nothing.
layer_of() {
  local path=$1 name p
  for name in "${order[@]}"; do
    for p in ${held[$name]}; do
      [[ $path == "$p"* ]] && { echo "$name"; return; }
    done
  done
}

found=0
while IFS= read -r file; do
  file=${file#./}
  layer=$(layer_of "$file")
  [[ $layer == lower || $layer == foundation ]] || continue
  while IFS=: read -r line included; do
    [ "$(layer_of "$included")" = window ] || continue
    echo "$file:$line includes the window's $included"
    found=$((found + 1))
  done < <(grep -no '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" | sed 's/:.*"\(.*\)"$/:\1/')
done < <(find . -path ./build -prune -o -path './build-*' -prune -o -path ./.git -prune -o \
           -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print | sort)
echo "$found include(s) from below the window into it"
[ "$found" -eq 0 ]

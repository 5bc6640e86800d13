#!/usr/bin/env bash
# Fuzzes the audio library's readers with libFuzzer (clang), natively, each for
# FUZZ_SECONDS (default 60): the MIDI reader, the tag reader and the decoder around
# FFmpeg, from seeds made here. A hang past 10 s, a crash, an abort of a harness check
# or one allocation past 64 MB is a finding; it is left in the work folder named.
# (The decoder target allows 512 MB: FFmpeg's ID3v2 reader reserves a frame's stated
# size, up to 256 MB, and fills only what the file holds, so little of it is resident.)
# Not part of ./test. Run: tests/fuzz/run.sh [midi|tags|decoder ...]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${FUZZ_SECONDS:-60}
work=${FUZZ_WORK:-$(mktemp -d /tmp/quorvelline-fuzz.XXXXXX)}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(midi tags decoder)
ffmpeg_libs=$(pkg-config --cflags --libs libavformat libavcodec libswresample libavutil)
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$top/tests/fuzz/shim" -I"$top")
sources=("$top/tests/fuzz/audio_readers_fuzz.cpp")

seed() {   # seed NAME BYTES (printf format)
  printf "$2" > "$work/seeds-$target/$1"
}

for target in "${targets[@]}"; do
  mkdir -p "$work/seeds-$target" "$work/corpus-$target" "$work/findings-$target"
  case $target in
    midi)
      extra=("$top/platform/audio/midi_song.cpp")
      seed two-notes.mid 'MThd\0\0\0\6\0\1\0\2\1\340MTrk\0\0\0\13\0\377\121\3\7\241\40\0\377\57\0MTrk\0\0\0\20\0\300\0\0\220\74\144\203\140\200\74\0\0\377\57\0'
      seed rmid.rmi 'RIFF\0\0\0\0RMIDdata\41\0\0\0MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\13\0\220\74\144\140\74\0\0\377\57\0'
      seed sysex.mid 'MThd\0\0\0\6\0\0\0\1\347\50MTrk\0\0\0\20\0\360\5\176\177\11\1\367\0\220\74\144\0\377\57\0'
      ;;
    tags|decoder)
      extra=("$top/platform/audio/bass_tags.cpp")
      [ "$target" = decoder ] && extra+=("$top/platform/audio/bass_decoder.cpp")
      for format in "mp3:-c:a libmp3lame -b:a 32k" "ogg:-c:a libvorbis" "oga:-c:a flac -f ogg" "flac:-c:a flac" \
                  "wav:-c:a pcm_s16le" "opus:-c:a libopus" "m4a:-c:a aac"; do
        ext=${format%%:*}
        # shellcheck disable=SC2086
        ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=441:duration=0.3" -ac 1 -ar 22050 \
          -metadata title=Title -metadata artist=Artist ${format#*:} "$work/seeds-$target/tone.$ext" || true
      done
      ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
  esac
  malloc_limit=64
  [ "$target" = decoder ] && malloc_limit=512
  upper=$(echo "$target" | tr a-z A-Z)
  clang++ "${flags[@]}" -DFUZZ_"$upper" "${sources[@]}" "${extra[@]}" $ffmpeg_libs -o "$work/fuzz-$target"
  echo "== $target: $seconds s"
  (cd "$work/findings-$target" &&
   "$work/fuzz-$target" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb="$malloc_limit" -rss_limit_mb=1024 \
     -max_len=65536 -print_final_stats=1 "$work/corpus-$target" "$work/seeds-$target" 2>&1 | tail -n 12) || true
  ls "$work/findings-$target"
done
echo "work folder: $work"

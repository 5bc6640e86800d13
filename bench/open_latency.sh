#!/usr/bin/env bash
# From the open of a local MP3 to its first sample: the player at its test device
# against mpv --no-config --ao=null --no-video on the same generated file, freshly
# started and warm (kept idle, driven through its JSON IPC), each the median of 20,
# taken in turns in one run, with the ratios (see open_latency_bench.cpp for what is timed).
# Run: bench/open_latency.sh  (after scripts/build.sh; needs sox, ffmpeg and mpv)
source "$(dirname "$0")/session.sh"
# FFmpeg's LAME encoder writes the encoder delay into the header, so that both players
# decode a stream that starts with the tone.
sox -n -r 44100 -c 2 "$work/tone.wav" synth 5 sine 440 gain -6
ffmpeg -nostdin -loglevel error -i "$work/tone.wav" -c:a libmp3lame -b:a 192k -y "$work/tone.mp3"
trap 'end_test_session; rm -rf "$work"' EXIT
start_test_session
echo "load before: $(uptime)"
export QUORVELLINE_AUDIO_DEVICES="Bench=$work/device.wav"
wine "$build/bench/open_latency_bench.exe.so" "Z:${work//\//\\}\\tone.mp3" "Z:${work//\//\\}\\device.wav"
echo "load after: $(uptime)"

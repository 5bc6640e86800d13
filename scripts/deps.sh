#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when missing.
set -euo pipefail
packages=(
  wine wine64 wine64-tools xvfb fonts-wine cmake make pkg-config g++
  libgtest-dev libbenchmark-dev libsqlite3-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libsoundtouch-dev libfluidsynth-dev libmp3lame-dev libvorbis-dev libflac-dev
  libspeechd-dev speech-dispatcher timgm6mb-soundfont
  imagemagick xdotool x11-utils sox libsox-fmt-mp3 soundstretch python3 openssl ca-certificates ffmpeg
  g++-mingw-w64-x86-64-posix lame
  libsonic-dev libkissfft-dev librubberband-dev rubberband-cli libmysofa-dev
  libmpv-dev libmpv2 mpv libx11-dev clang libclang-rt-14-dev yt-dlp
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

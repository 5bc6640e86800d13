#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when missing.
set -euo pipefail
packages=(
  wine wine64 wine64-tools xvfb fonts-wine cmake make ninja-build pkg-config g++
  libgtest-dev libbenchmark-dev libsqlite3-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libsoundtouch-dev libfluidsynth-dev libmp3lame-dev libvorbis-dev libflac-dev
  libspeechd-dev speech-dispatcher timgm6mb-soundfont
  imagemagick xdotool x11-utils sox libsox-fmt-mp3 soundstretch espeak-ng python3 openssl ca-certificates ffmpeg
  g++-mingw-w64-x86-64-posix lame
  libsonic-dev libkissfft-dev libfftw3-dev rubberband-cli libmysofa-dev
  libmpv-dev libmpv2 mpv libx11-dev clang libclang-rt-14-dev yt-dlp
)
# One query for every package (one each took half a minute on a busy machine).
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

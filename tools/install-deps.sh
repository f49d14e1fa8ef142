#!/usr/bin/env bash
# Installs what building, running and testing the greeting needs (Debian 12),
# or only the packages named as arguments; what is installed already is left.
# Wine is the 64-bit one alone: wine32 (32-bit Linux programs) cannot run on
# every machine, and where it cannot it breaks wine for 64-bit programs too.
set -euo pipefail

packages=("$@")
[ $# -gt 0 ] || packages=(
  build-essential cmake pkg-config g++
  qt6-base-dev qt6-wayland libgl-dev libgl1-mesa-dri libxcb1-dev libegl-dev libegl-mesa0
  libgtest-dev libbenchmark-dev libstb-dev
  libavcodec-dev libavformat-dev libavfilter-dev libswscale-dev libavutil-dev libwebp-dev
  clang libclang-rt-14-dev
  xvfb xauth openbox xdotool x11-utils imagemagick xclip fonts-dejavu-core
  weston sway grim locales libc-l10n
  qt6-image-formats-plugins dpkg-dev desktop-file-utils appstream
  chromium
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix nsis zip unzip ffmpeg gifsicle
  wine64 wine fonts-wine
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# shellcheck source=tools/apt.sh
source "$(dirname "$0")/apt.sh"
echo "Installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

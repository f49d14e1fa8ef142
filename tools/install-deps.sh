#!/usr/bin/env bash
# Installs what the greeting needs on Debian 12, in two sets, or only the
# packages named as arguments; what is installed already is left.
#
#   install-deps.sh            what building and running the greeting needs
#                              (the desktop program, greeting-check,
#                              greeting-pictures; a virtual display where there
#                              is none): tools/run-greeting.sh
#   install-deps.sh --tests    that, and what the tests, greeting-record and the
#                              other editions add: tools/test.sh
#   install-deps.sh --list [--tests]   prints the set, installs nothing
#   install-deps.sh PACKAGE...
#
# Wine is the 64-bit one alone: wine32 (32-bit Linux programs) cannot run on
# every machine, and where it cannot it breaks wine for 64-bit programs too.
set -euo pipefail

run_set=(
  build-essential cmake pkg-config g++
  qt6-base-dev qt6-wayland qt6-image-formats-plugins libgl-dev libgl1-mesa-dri libxcb1-dev libegl-dev libegl-mesa0
  xvfb xauth openbox x11-utils imagemagick
)
tests_set=(
  "${run_set[@]}"
  libgtest-dev libbenchmark-dev libstb-dev
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev libwebp-dev
  clang libclang-rt-14-dev
  xdotool xclip fonts-dejavu-core
  weston sway grim locales libc-l10n
  dpkg-dev desktop-file-utils appstream
  chromium
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix nsis zip unzip ffmpeg gifsicle
  wine64 wine fonts-wine
)

list=false
[ "${1:-}" = "--list" ] && { list=true; shift; }
case "${1:-}" in
  "") packages=("${run_set[@]}") ;;
  --tests) packages=("${tests_set[@]}") ;;
  *) packages=("$@") ;;
esac
if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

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
